// The editor test plug-in and its patch tool know "Test Knob" before the
// first patch is read.
#include "tests/shell/test_knob_fixture.h"

namespace {
const bool registered = (register_test_knob(), true);
}
