#pragma once
// Module types for container tests, registered once in the process
// registry: the plug tests' types and "Container Test Voices", a voice
// allocator and note source ("Midi to CV"'s type flags) whose DSP side is a
// plain note source, so that polyphonic containers need no MIDI module.

namespace container_test {

constexpr const char* voices_type = "Container Test Voices";

void register_container_test_types();

} // namespace container_test
