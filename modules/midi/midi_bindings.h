#pragma once
// MIDI routing and note sources: the device modules, filters, controllers,
// automation, MIDI to CV, the note source, drum trigger, keyboard, voice
// combiner and monitor, and the monitors. Binds their classes to their
// registered types.

class ModuleRegistry;

void bind_midi_modules(ModuleRegistry& r);
