#pragma once
// The effect's side of the headless display a host tool asks for
// (framework/vst2/test_display_abi.h): one per library, started by one
// effect and answering that effect only, refused while the window layer
// runs on another display. The effect that started it stops it when it
// goes. UI thread only.

#include "framework/vst2/vst2_abi.h"

class AEffEditor;

namespace qv::test_display {

// A request of the effect owner; its editor closes before the display stops.
VstIntPtr handle_request(const void* owner, AEffEditor* editor, VstIntPtr request, void* record);
// The owner goes: a display it started stops.
void release(const void* owner, AEffEditor* editor);

} // namespace qv::test_display
