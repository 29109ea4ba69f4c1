#pragma once
#include "framework/vst2/vst2_abi.h"

// A call of an effect's dispatcher with the arguments a test leaves out as 0.
inline VstIntPtr call(AEffect* e, VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                      void* ptr = nullptr, float opt = 0.0f) {
    return e->dispatcher(e, opcode, index, value, ptr, opt);
}
