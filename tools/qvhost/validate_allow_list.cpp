// Sources of heap allocations on the audio thread that are known and
// accepted for now: the allocations the system makes there by design when
// a text value changes. An allocation in the audio thread's calls whose
// call stack names a function containing one of these texts is reported as
// a warning naming that source; any other is a failure.
//
// Entries are substrings of demangled function names, such as
// "text_twin::send_utf16" (made up here; add the real names when the code
// that allocates exists).

#include "tools/qvhost/validate_check.h"

namespace qvhost {

const std::vector<std::string>& audio_allocation_allow_list() {
    static const std::vector<std::string> list = {};
    return list;
}

} // namespace qvhost
