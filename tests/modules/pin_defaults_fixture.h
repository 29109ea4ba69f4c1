#pragma once
// Gives every unwired input of a module its pin's default value, the way a
// document's plugs carry them (a hidden source on the container's I/O
// module). The module must be in a container; its plugs follow its pins.

#include "engine/ug_base.h"

void give_pin_defaults(ug_base& m);
