#pragma once
// Meters and analysers: LED, peak and volt meters, the spectrum analyser
// with its FFT, and the frequency-response display. Binds their classes to
// their registered types.

class ModuleRegistry;

void bind_meter_modules(ModuleRegistry& r);
