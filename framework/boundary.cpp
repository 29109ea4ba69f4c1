/*
 * Shows a caught failure in an error box and swallows whatever that throws in turn.
 */
#include "framework/boundary.h"
#include "framework/message_box.h"

namespace qv {

void report_boundary_exception(const char* where, const char* what) noexcept {
    try {
        message_box(CString(where) + ": " + what, "Corvalune", MB_OK | MB_ICONERROR);
    } catch (...) {
    }
}

} // namespace qv
