#pragma once
// File players and recorders: the MIDI file player and recorder with their
// SMF code, and the WAV player and recorder with their file code. Binds
// their classes to their registered types.

class ModuleRegistry;

void bind_file_modules(ModuleRegistry& r);
