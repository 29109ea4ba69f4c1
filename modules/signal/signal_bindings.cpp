#include "modules/signal/signal_bindings.h"

#include "engine/module_binding.h"
#include "modules/signal/ug_adder.h"

void bind_signal_modules(ModuleRegistry& r) {
    // fan-in adder
    bind_dsp_class<ug_adder>(r, "Float Adder");
}
