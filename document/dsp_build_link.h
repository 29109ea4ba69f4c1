#pragma once
// How the document side hands a module's DSP object to the DSP container it
// is built into (ug_container::add_module). Bound once at start-up by the
// code that builds DSP containers; until then a module's DSP object cannot
// join a container and BuildDsp deletes it again. Build thread (the UI
// thread), while no engine runs.

class ug_base;
class ug_container;

// Takes ownership of the module.
using dsp_module_adder = void (*)(ug_container* container, ug_base* module);

// Answers the adder it replaces.
dsp_module_adder set_dsp_module_adder(dsp_module_adder add);
dsp_module_adder current_dsp_module_adder();
