#pragma once
// Work for the UI thread that no window owns: a call from the next pump,
// and pollers that the pump runs every 50 ms of the layer's clock until
// they are done. Without a started layer a call runs at once and a poller
// is told to stop at once. When the layer stops, pending calls are dropped
// and pollers are told to stop. UI thread only.

#include <functional>

namespace qv::gui {

void run_from_pump(std::function<void()> call);
// The poller answers whether it wants more; stopping is true when it is
// asked to end (the layer stops) and its answer then does not count.
void add_poller(std::function<bool(bool stopping)> poller);

} // namespace qv::gui
