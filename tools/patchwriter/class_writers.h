#pragma once
// The families of class writers that the patch tool knows. Each family lives
// in a file of its own and adds its classes (and any top-level form) to the
// table in its registration function; default_class_writers() calls them all
// (class_writers.cpp). A new family: add its file, declare its function here
// and call it there.

#include "tools/patchwriter/patch_writer.h"

namespace qv::patch {

// The "content" form: generic fields in order (patch_writer.cpp).
void register_content_form(class_writer_table& t);
// CTestItem, CTestGroup, CTestVersioned: the archive's test classes.
void register_test_class_writers(class_writer_table& t);
// CDocOb: the document-object part (docob_writers.cpp).
void register_docob_class_writers(class_writer_table& t);
// CPlug2 and its kinds (plug_writers.cpp).
void register_plug_class_writers(class_writer_table& t);
// CLine2, CLine, CGraphicObject (wire_writers.cpp).
void register_wire_class_writers(class_writer_table& t);
// CUG (module_writers.cpp); classes derived from it write its part first.
void register_module_class_writers(class_writer_table& t);
void write_module_part(object_writer& w, const json::value& node);
// CFeedbackDelay, CSwitch: the module record (delay_switch_writers.cpp).
void register_delay_switch_class_writers(class_writer_table& t);
// CControl and the panel-control classes, Ctl_PatchSel: the panel-control
// part after the module record (control_writers.cpp).
void register_control_class_writers(class_writer_table& t);
void write_control_part(object_writer& w, const json::value& node);
// CPattSeq, CStepSeq2, CDrumSeq and the old CStepSeq (sequencer_writers.cpp).
void register_sequencer_class_writers(class_writer_table& t);
// The panel objects, the panel group and the tab box
// (panel_object_writers.cpp).
void register_panel_object_class_writers(class_writer_table& t);
// The "document" form (the plug-in document's header and root) and
// imbedded_file (document_writers.cpp).
void register_document_form(class_writer_table& t);
// CContainer, CPortal, CUG2 (container_writers.cpp).
void register_container_class_writers(class_writer_table& t);

// CAnimBitmap and SkinFontInfo, and the skins of a document's skin block
// (skin_writers.cpp).
void register_skin_class_writers(class_writer_table& t);
void write_skin_block(object_writer& w, const json::value& skins);

// CPatchManager with its parameter records, and the "fx" form of bank and
// program files (patch_manager_writers.cpp).
void register_patch_manager_class_writers(class_writer_table& t);
// Ctl_VST_Plugin: the hosted plug-in module (vst_plugin_writers.cpp).
void register_vst_plugin_class_writers(class_writer_table& t);
// CPlugin, CPlugin2: modules of external module libraries
// (external_module_writers.cpp).
void register_external_module_class_writers(class_writer_table& t);

} // namespace qv::patch
