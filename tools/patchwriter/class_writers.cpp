/*
 * Builds the table of class writers and top-level forms: the registration functions fill a local
 * table in turn, and the finished table is then kept and handed out read-only.
 */
#include "tools/patchwriter/class_writers.h"

namespace qv::patch {

const class_writer_table& default_class_writers() {
    // Built on the first call, once even if several threads arrive together; later calls return
    // the same object.
    static const class_writer_table table = [] {
        class_writer_table t;
        register_content_form(t);
        register_test_class_writers(t);
        register_docob_class_writers(t);
        register_plug_class_writers(t);
        register_wire_class_writers(t);
        register_module_class_writers(t);
        register_delay_switch_class_writers(t);
        register_control_class_writers(t);
        register_sequencer_class_writers(t);
        register_panel_object_class_writers(t);
        register_document_form(t);
        register_container_class_writers(t);
        register_patch_manager_class_writers(t);
        register_skin_class_writers(t);
        register_vst_plugin_class_writers(t);
        register_external_module_class_writers(t);
        return t;
    }();
    return table;
}

} // namespace qv::patch
