#pragma once
// The body of the library's entry point: one new effect per call.

#include "framework/CString.h"
#include "framework/vst2/vst2_abi.h"

// Null when the host answers 0 to audioMasterVersion or the instance could
// not be built (the object made is deleted first). A failure leaves nothing
// behind that a later call would meet.
AEffect* corvalune_main(audioMasterCallback host);
// The same for the library at library_path (tests load patches from there).
AEffect* corvalune_main_for(audioMasterCallback host, const CString& library_path);
