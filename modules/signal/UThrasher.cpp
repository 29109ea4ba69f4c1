/*
 * Declares the tester's pins in the order of the pin enum, and seeds the random generator when the
 * module opens.
 */
#include "modules/signal/UThrasher.h"

#include "framework/random.h"

#include <ctime>
#include <new>

UThrasher::~UThrasher() = default;

// Answers null instead of throwing when memory runs out.
ug_base* UThrasher::create_instance() {
    return new (std::nothrow) UThrasher;
}

void UThrasher::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    pins.audio_in("Signal in").default_text("0");
    pins.audio_out("Freq").flags(IO_AUDIO_INPUT);
    pins.audio_out("Resonance").flags(IO_AUDIO_INPUT);
    pins.double_param("Number of test points", &test_points_).default_text("20");
}

void UThrasher::open() {
    ug_base::open();
    // The seed has a resolution of one second, so two opens within the same second start the same
    // sequence.
    qv::srand15(static_cast<uint32_t>(std::time(nullptr)));
}
