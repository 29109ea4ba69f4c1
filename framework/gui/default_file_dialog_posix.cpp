/*
 * Builds the chooser service on the first call and answers that same object from then on.
 */
#include "framework/gui/default_file_dialog.h"

#include "framework/gui/chooser_file_dialog.h"
#include "framework/process_launcher.h"

namespace qv::gui {

file_dialog_service& default_file_dialog() {
    static chooser_file_dialog chooser(os_process_launcher(), &chooser_file_dialog::find_on_path);
    return chooser;
}

} // namespace qv::gui
