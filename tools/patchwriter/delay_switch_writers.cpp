// Writers of the feedback delay and switch documents: the module record
// under a class name of their own (nothing else is stored).
#include "tools/patchwriter/class_writers.h"

namespace qv::patch {

void register_delay_switch_class_writers(class_writer_table& t) {
    t.add({"CFeedbackDelay", 1, &write_module_part});
    t.add({"CSwitch", 1, &write_module_part});
}

} // namespace qv::patch
