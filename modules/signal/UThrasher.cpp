#include "modules/signal/UThrasher.h"

#include "framework/random.h"

#include <ctime>
#include <new>

UThrasher::~UThrasher() = default;

ug_base* UThrasher::create_instance() {
    return new (std::nothrow) UThrasher;
}

void UThrasher::list_interface(InterfaceObjectArray& pins) {
    pins.emplace_back(nullptr, pin_value_type::sample_block_ptr, "Signal in", DR_IN, DT_AUDIO, "0", "", 1, "",
                      nullptr);
    pins.emplace_back(nullptr, pin_value_type::sample_block_ptr, "Freq", DR_OUT, DT_AUDIO, "", "", 1, "",
                      nullptr);
    pins.emplace_back(nullptr, pin_value_type::sample_block_ptr, "Resonance", DR_OUT, DT_AUDIO, "", "", 1, "",
                      nullptr);
    pins.emplace_back(&test_points_, pin_value_type::float64, "Number of test points", DR_PARAMETER,
                      DT_DOUBLE, "20", "", 0, "", nullptr);
}

void UThrasher::open() {
    ug_base::open();
    qv::srand15(static_cast<uint32_t>(std::time(nullptr)));
}
