/*
 * Keeps one process-wide factory pointer, swapped and read atomically; it never deletes a factory.
 */
#include "document/widget_factory.h"

#include <atomic>

namespace {
std::atomic<widget_factory*> g_factory{nullptr};
}

widget_factory* set_widget_factory(widget_factory* factory) {
    return g_factory.exchange(factory);
}

widget_factory* current_widget_factory() {
    return g_factory.load();
}
