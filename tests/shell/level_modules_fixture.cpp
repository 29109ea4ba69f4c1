/*
 * Defines a module that multiplies an audio block by a level, and registers it with the factory
 * and pin list made from its class. The order in which list_interface() adds pins sets their
 * indices, which open() relies on.
 */
#include "tests/shell/level_modules_fixture.h"

#include "engine/ModuleRegistry.h"
#include "engine/Module_Info.h"
#include "engine/module_binding.h"

#include <mutex>
#include <new>

ug_test_level::ug_test_level() {
    set_process(&ug_test_level::process_level);
}

ug_base* ug_test_level::create_instance() {
    return new (std::nothrow) ug_test_level;
}

void ug_test_level::list_interface(InterfaceObjectArray& pins) {
    pins.emplace_back(nullptr, pin_value_type::sample_block_ptr, "Signal", DR_IN, DT_AUDIO, "0", "", 0, "",
                      &signal_);
    // Second in the list, hence plug 1 in open().
    pins.emplace_back(nullptr, pin_value_type::sample_block_ptr, "Out", DR_OUT, DT_AUDIO, "0", "", 0, "",
                      &out_);
    pins.emplace_back(&level_, pin_value_type::float32, "Level", DR_IN, DT_FLOAT, "1", "",
                      IO_UI_FEATURE | IO_PATCH_STORE, "", nullptr);
}

void ug_test_level::open() {
    ug_base::open();
    get_plug(1)->TransmitState(clock, ST_RUN);
}

// Writes only the part of the block from offset on, count samples long; without a signal buffer
// that part is filled with 0.
void ug_test_level::process_level(int offset, int count) {
    // Runs every block: the level may change between any two.
    for (int i = offset; i < offset + count; ++i) out_[i] = signal_ ? signal_[i] * level_ : 0.0f;
}

void register_level_test_modules() {
    static std::once_flag once;
    // Repeated or concurrent calls register the type once.
    std::call_once(once, [] {
        ModuleRegistry& r = ModuleRegistry::Instance();
        r.RegisterModule(new Module_Info("Test Level", "", 0, 0, nullptr, &make_dsp_object<ug_test_level>,
                                         MT_STRUCTURE_VIEW, "", -1, &list_dsp_pins<ug_test_level>));
    });
}
