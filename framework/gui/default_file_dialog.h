#pragma once
// The file dialog service of this system, which file_dialogs() answers
// until another is installed: the chooser program's on Linux
// (chooser_file_dialog.h), the system's own dialogs on Windows
// (win32/system_file_dialog.h). One for the process. UI thread only.

#include "framework/gui/file_dialog.h"

namespace qv::gui {

file_dialog_service& default_file_dialog();

} // namespace qv::gui
