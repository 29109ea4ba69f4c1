#pragma once
// A user at the system's file dialog, on a thread of its own: it waits for
// the dialog of this process to show, notes what it shows, types a name
// into its file name box and presses its OK button (or Cancel). A dialog
// that stays after OK (a name it refuses) is cancelled, so no test waits
// for ever. Texts in UTF-8. No header of the system here.

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace qv::gui::test {

struct shown_file_dialog {
    bool found = false;
    uintptr_t owner = 0;         // its owner window
    bool owner_enabled = true;   // that window, while the dialog shows
    std::string title;
    std::string folder;          // the folder it shows
    std::string offered;         // the name in its file name box at first
    std::vector<std::string> filters; // its list of file types
    bool gone_after_ok = false;  // it closed once OK was pressed
};

class file_dialog_driver {
public:
    // An empty name cancels.
    explicit file_dialog_driver(std::string typed);
    ~file_dialog_driver();
    file_dialog_driver(const file_dialog_driver&) = delete;
    file_dialog_driver& operator=(const file_dialog_driver&) = delete;

    // Once the dialog has been answered.
    const shown_file_dialog& seen();

private:
    void run();

    std::string typed_;
    shown_file_dialog seen_;
    std::thread thread_;
};

// Whether a window of the system takes input now (IsWindowEnabled).
bool window_enabled(uintptr_t window);

} // namespace qv::gui::test
