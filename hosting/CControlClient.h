#pragma once
// The client area of a hosted plug-in's panel view: a layer window that is
// also a window-owning visual object. It adds no message handlers of its
// own; the plug-in's own editor and the generic table build on it or
// beside it. UI thread only.

#include "panel/CVisualWnd.h"

class CControlClient : public CVisualWnd {
public:
    CControlClient() = default;
    // The window goes with the visual.
    ~CControlClient() override = default;
};
