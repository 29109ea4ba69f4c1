#include "framework/system_shell.h"

namespace qv {

// No shell of the system here: "System Command2" starts xdg-open.
system_shell* os_system_shell() {
    return nullptr;
}

} // namespace qv
