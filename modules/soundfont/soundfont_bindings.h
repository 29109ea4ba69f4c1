#pragma once
// SoundFont playback: the RIFF and bank readers, zones, bank slots, the
// oscillator and the players. Binds their classes to their registered types.

class ModuleRegistry;

void bind_soundfont_modules(ModuleRegistry& r);
