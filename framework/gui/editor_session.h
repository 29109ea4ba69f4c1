#pragma once
// The editor session of this system's display, which a plug-in editor opens
// in the host's window: the X display's on Linux, the system's windows on
// Windows.
#if defined(_WIN32)
#include "framework/gui/win32/editor_session.h"
#else
#include "framework/gui/x11/editor_session.h"
#endif
