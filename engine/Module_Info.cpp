/*
 * Holds what is known of a module type and makes its objects through factories given at
 * construction or bound later, where the first binding stays. Pins come from static records, or
 * from a lister whose result has its addresses cleared before it is kept. A type without a
 * document factory of its own uses a process-wide one, chosen by the virtual default_doc_factory,
 * so the plain and GUI defaults must be set before such types can make documents.
 */
#include "engine/Module_Info.h"

#include "engine/string_table.h"

namespace {
// Process-wide bindings made once by the document and panel libraries; no
// instance state.
doc_factory plain_doc_factory = nullptr;
doc_factory gui_doc_factory = nullptr;
void (*mark_visual_owned)(CVisualOb*) = nullptr;
} // namespace

Module_Info::Module_Info(const CString& unique_id, const CString& group_text, int32_t name_string_id,
                         int32_t group_string_id, doc_factory make_doc, dsp_factory make_dsp, int32_t flags,
                         const CString&, int32_t old_numeric_id, dsp_pin_lister list_pins)
    : make_doc_(make_doc), make_dsp_(make_dsp), unique_id_(unique_id), group_text_(group_text),
      name_string_id_(name_string_id), group_string_id_(group_string_id), flags_(flags | MT_LISTS_OWN_PINS),
      old_numeric_id_(old_numeric_id) {
    // A lister left out here cannot be supplied through BindDsp when make_dsp is given, because
    // BindDsp refuses a type that already has a factory.
    if (make_dsp_ && list_pins) list_pins_from(list_pins);
}

// The old numeric id stays at its default of -1, and MT_LISTS_OWN_PINS is set only if the record's
// flags hold it.
Module_Info::Module_Info(const ModuleDescription& r)
    : make_doc_(r.make_doc), make_dsp_(r.make_dsp), unique_id_(r.unique_id ? r.unique_id : ""),
      name_string_id_(r.name_string_id), group_string_id_(r.group_string_id), flags_(r.flags) {
    append_pins(r.pins, r.pin_count);
}

Module_Info::~Module_Info() = default;

void Module_Info::append_pins(const PinDescription* pins, int count) {
    for (int i = 0; pins && i < count; ++i) pins_.emplace_back(pins[i]);
}

void Module_Info::list_pins_from(dsp_pin_lister list_pins) {
    InterfaceObjectArray listed;
    list_pins(listed);
    set_pins(std::move(listed));
}

void Module_Info::set_pins(InterfaceObjectArray pins) {
    // The addresses belonged to the temporary object that listed them.
    for (InterfaceObject& p : pins) p.ForgetAddresses();
    pins_ = std::move(pins);
}

ug_base* Module_Info::CreateDspObject() {
    return make_dsp_ ? make_dsp_() : nullptr;
}

CString Module_Info::GetName() const {
    return name_string_id_ != 0 ? load_resource_string(name_string_id_) : unique_id_;
}

CString Module_Info::GetGroupName() const {
    return group_string_id_ != 0 ? load_resource_string(group_string_id_) : group_text_;
}

CDocOb* Module_Info::CreateDocObject() {
    // The default is looked up at each call and not stored in make_doc_, so one set after this
    // type was registered still takes effect and BindDoc can still succeed.
    doc_factory make = make_doc_ ? make_doc_ : default_doc_factory();
    return make ? make(this) : nullptr;
}

doc_factory Module_Info::default_doc_factory() const {
    return plain_doc_factory;
}

bool Module_Info::BindDsp(dsp_factory make, dsp_pin_lister list_pins) {
    if (!make || make_dsp_) return false;
    make_dsp_ = make;
    // Without MT_LISTS_OWN_PINS the pins from the static record stand and the lister is ignored,
    // though the factory is bound all the same.
    if (list_pins && (flags_ & MT_LISTS_OWN_PINS)) list_pins_from(list_pins);
    return true;
}

bool Module_Info::BindDoc(doc_factory make) {
    if (!make || make_doc_) return false;
    make_doc_ = make;
    return true;
}

void Module_Info::SetPlainDocFactory(doc_factory make) {
    plain_doc_factory = make;
}
doc_factory Module_Info::PlainDocFactory() {
    return plain_doc_factory;
}

Module_Info2::Module_Info2(const CString& unique_id, const CString& group_text, int32_t name_string_id,
                           int32_t group_string_id, doc_factory make_doc, dsp_factory make_dsp, int32_t flags,
                           const CString& text, int32_t old_numeric_id)
    : Module_Info(unique_id, group_text, name_string_id, group_string_id, make_doc, make_dsp, flags, text,
                  old_numeric_id) {}

CVisualOb* Module_Info2::CreateGuiObject() {
    if (!make_gui_) return nullptr;
    CVisualOb* v = make_gui_(this);
    // Until the panel library sets the marker, the object is returned unmarked.
    if (v && mark_visual_owned) mark_visual_owned(v);
    return v;
}

void Module_Info2::AppendGuiPins(const PinDescription* pins, int count) {
    for (int i = 0; pins && i < count; ++i) gui_pins_.emplace_back(pins[i]);
}

doc_factory Module_Info2::default_doc_factory() const {
    // Null while no GUI default is set; the plain factory is not tried instead.
    return gui_doc_factory;
}
void Module_Info2::SetGuiDocFactory(doc_factory make) {
    gui_doc_factory = make;
}
void Module_Info2::SetOwnedMarker(void (*mark_owned)(CVisualOb*)) {
    mark_visual_owned = mark_owned;
}
