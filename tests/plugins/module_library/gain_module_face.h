// The gain module's face (gain_module_face.cpp): the GUI instance its
// library's makeModule hands out for mode 2 (gain_module_make_face).
#pragma once

#include "tests/plugins/module_library/gain_module.h"

#include <cstdint>

// The face's size and what its click asks of the engine object.
constexpr int gain_face_width = 64, gain_face_height = 24;
constexpr int32_t gain_face_ask = 1;    // "sdk" value, no bytes: tell me the gain
constexpr int32_t gain_face_answer = 2; // "sdk" value of the answer: 4 bytes, a float
