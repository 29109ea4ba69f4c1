#pragma once
// Binds the MIDI, sequencing, playback and monitoring module classes to
// their registered types.

class ModuleRegistry;

void bind_midi_play_modules(ModuleRegistry& r);
