/*
 * Keeps one pin's value and answers questions about the pin by looking up its description in the
 * owner's module type. The value lives as text and, where present, also in a typed holder and a
 * typed feature variable; writes start at the text and are pushed outward to the others and to the
 * DSP side. Serialize must run before Setup, because Setup decides by flags that are found through
 * the pin index just read. Questions that concern the other end of a wire, such as enum lists and
 * feature binding, follow the wires, with a guard flag so that a looped document cannot recurse
 * for ever.
 */
#include "document/CPlug2.h"

#include "document/CLine2.h"
#include "document/CUG.h"
#include "document/document_file_version.h"
#include "document/document_visuals.h"
#include "document/value_text.h"
#include "document/variable.h"
#include "engine/Module_Info.h"
#include "engine/helpers.h"
#include "framework/CArchive.h"
#include "framework/number_text.h"

#include <algorithm>

QV_IMPLEMENT_SERIAL(CPlug2, CObject, 2 | VERSIONABLE_SCHEMA)

namespace {

// Records of version 35 and below end after the value text. Reading a wire count there would
// consume bytes that belong to whatever follows the plug.
constexpr int first_version_with_wire_lists = 36;
// Walks of ResolveModulePlug end after this many steps (a cycle of
// pass-through plugs in a corrupt document).
constexpr int max_resolve_steps = 1001;

CPlug2::patch_parameter_maker make_patch_parameter = nullptr;

using float_variable = variable_base<float, MetaData_float>;
using text_variable = variable_base<CString, MetaData_filename>;
using enum_variable = variable_base<short, MetaData_enum>;
using bool_variable = variable_base<bool, MetaData_none>;
using int_variable = variable_base<int, MetaData_none>;

} // namespace

// Tries each variable type in turn; a null variable fails every cast and gives the empty text. A
// bool is written as "1" or "0", which set_feature_value_text reads back as a number.
CString feature_value_text(generic_feature* v) {
    if (auto* f = dynamic_cast<float_variable*>(v)) return double_to_text(f->GetValue());
    if (auto* t = dynamic_cast<text_variable*>(v)) return t->GetValue();
    if (auto* e = dynamic_cast<enum_variable*>(v)) return int_to_text(e->GetValue());
    if (auto* b = dynamic_cast<bool_variable*>(v)) return int_to_text(b->GetValue() ? 1 : 0);
    if (auto* i = dynamic_cast<int_variable*>(v)) return int_to_text(i->GetValue());
    return CString();
}

bool set_feature_value_text(generic_feature* v, const CString& text) {
    if (auto* f = dynamic_cast<float_variable*>(v)) {
        f->SetValue(static_cast<float>(text_to_finite_double(text)));
    } else if (auto* t = dynamic_cast<text_variable*>(v)) {
        t->SetValue(text);
    } else if (auto* e = dynamic_cast<enum_variable*>(v)) {
        e->SetValue(static_cast<short>(qv::parse_long32(text.c_str())));
    } else if (auto* b = dynamic_cast<bool_variable*>(v)) {
        // Any non-zero number counts as true, so "2" is accepted but reads back as "1".
        b->SetValue(qv::parse_long32(text.c_str()) != 0);
    } else if (auto* i = dynamic_cast<int_variable*>(v)) {
        i->SetValue(qv::parse_long32(text.c_str()));
    } else {
        return false;
    }
    return true;
}

MetaData_enum* enum_metadata_of(generic_feature* v) {
    auto* e = dynamic_cast<enum_variable*>(v);
    return e ? e->GetMetaData() : nullptr;
}

CPlug2::CPlug2() = default;

CPlug2::CPlug2(CUG* owner, int pin_index, const CString& value)
    : owner_(owner), pin_index_(static_cast<int16_t>(pin_index)), value_(value) {}

CPlug2::~CPlug2() {
    RemoveAllLines();
    // Wires that name this plug without being listed here (a document that
    // does not agree with itself) lose that end.
    while (!named_by_.empty()) {
        CLine2* w = named_by_.back();
        // The entry is popped before the ends are compared, so the loop ends even for a wire that
        // names this plug at neither end.
        named_by_.pop_back();
        if (w->source_ == this)
            w->source_ = nullptr;
        else if (w->destination_ == this)
            w->destination_ = nullptr;
    }
    // Listeners detach while the plug is still whole.
    NotifyUntilDetached(NOTIFY_DESTROYED);
}

void CPlug2::SetPatchParameterMaker(patch_parameter_maker make) {
    make_patch_parameter = make;
}

void CPlug2::Serialize(CArchive& ar) {
    if (ar.IsStoring()) throw CArchiveException(CArchiveException::genericException, "plugs are only read");
    int16_t pin = 0;
    ar >> pin;
    pin_index_ = pin;
    ar >> value_;
    if (document_file_version() >= first_version_with_wire_lists) {
        const uint32_t n = ar.ReadCount(2);
        for (uint32_t i = 0; i < n; ++i) {
            CLine2* w = nullptr;
            ar.ReadReference(w);
            // Null references are skipped. The wire's ends are not checked here; DropForeignLines
            // does that once the module has been read.
            if (w) list_line(w);
        }
    }
}

void CPlug2::Setup(bool loaded) {
    if (loaded && IsFeaturePlug()) BindFeatureEnds();
    const int32_t f = GetFlags();
    // Both flags must be set, hence the comparison with the whole mask; a plain non-zero test
    // would also accept a plug with just one of them.
    const bool patch_plug = (f & (IO_UI_FEATURE | IO_PATCH_STORE)) == (IO_UI_FEATURE | IO_PATCH_STORE);
    const bool patch_input = IsFeaturePlug() && GetDirection() == DR_IN && (f & IO_PATCH_PARAM_INPUT);
    if ((patch_plug || patch_input) && owner_ && make_patch_parameter) {
        if (CPatchManager* m = owner_->GetPatchManager()) make_patch_parameter(m, this);
    }
}

bool CPlug2::IsFeaturePlug() const {
    return (GetFlags() & IO_UI_FEATURE) != 0;
}

CPlug2* CPlug2::CreateSpare() {
    return owner_ ? owner_->CreatePlug(pin_index_, GetPinDescription()) : nullptr;
}

int CPlug2::GetDirection() const {
    return GetPinDescription().GetDirection();
}

// The range comes from the module end, so a kind that overrides GetModuleEnd reports the limits of
// the pin behind it. When no end is found the plug's own description is used.
pin_range CPlug2::GetRange() const {
    CPlug2* end = const_cast<CPlug2*>(this)->GetModuleEnd();
    return parse_pin_range((end ? end : this)->GetPinDescription().GetRangeText());
}

int CPlug2::GetDatatype() const {
    return GetPinDescription().GetDatatype();
}

CString CPlug2::GetHint() const {
    return GetPinDescription().GetHint();
}

int32_t CPlug2::GetFlags() const {
    return GetPinDescription().GetFlags();
}

// Answers a valid reference in every case, so the getters built on it need no checks for a missing
// owner or type.
const InterfaceObject& CPlug2::GetPinDescription() const {
    Module_Info* type = owner_ ? owner_->GetModuleType() : nullptr;
    // A negative index from a document gets the fallback too: a stored
    // index is never trusted to name a pin.
    if (!type || pin_index_ < 0) return fallback_pin_description();
    const InterfaceObjectArray& pins = type->GetPinList();
    const auto k = static_cast<size_t>(pin_index_);
    // With three pins, indexes 0 to 2 name a pin and 3 or more get the fallback.
    return k < pins.size() ? pins[k] : fallback_pin_description();
}

void CPlug2::Query(CPlug2* origin, int code) {
    // A query that comes back to a plug it already passed (a loop of
    // pass-through plugs in a corrupt document) ends there.
    if (querying_) return;
    plug_reentry_guard guard(querying_);
    if (GetDirection() != DR_IN) {
        if (owner_) owner_->QueryPlug(this, origin, code);
        return;
    }
    // Walks a copy, because a query can lead to code that changes this plug's wires. Each wire is
    // looked up in the live list before it is dereferenced, so one that was dropped meanwhile is
    // skipped.
    const std::vector<CLine2*> wires = lines_;
    for (CLine2* w : wires) {
        if (!lists(w) || w->GetDestination() != this) continue;
        if (CPlug2* source = w->GetSource()) source->Query(origin, code);
    }
}

CString CPlug2::GetUnits() const {
    return GetDatatype() == DT_AUDIO ? CString("Volts") : CString();
}

bool CPlug2::HasOwnName() const {
    return (GetFlags() & IO_RENAME) && !IsUnusedSpare();
}

bool CPlug2::IsEditable() const {
    if (hidden_) return false;
    if (GetDirection() == DR_OUT && !(GetFlags() & IO_OUTPUT_VALUE)) return false;
    return !IsUnusedSpare();
}

CString CPlug2::GetValueText() const {
    if (generic_feature* v = GetFeatureVariable()) return feature_value_text(v);
    return value_;
}

void CPlug2::SetValueText(const CString& text) {
    StoreValueText(text);
    // StoreValueText returns early for an unchanged text, but this push and the notification still
    // happen. On a wired plug the feature variable keeps its value, and GetValueText goes on
    // answering that variable rather than the text just stored.
    if (!HasWires()) PushValueToFeatureVariable();
    NotifyValueChanged();
}

CString CPlug2::GetName() const {
    return GetPinDescription().GetName();
}

CString CPlug2::GetEnumList() const {
    if (GetDirection() != DR_OUT) {
        const CString& range = GetPinDescription().GetRangeText();
        return owner_ ? owner_->GetPlugEnumList(*this, range) : range;
    }
    // An output takes the list of the plug on its first wire; further wires have no say.
    CPlug2* far = GetConnectedPlug();
    // Two outputs wired in a loop (a corrupt document) would ask each other
    // for ever.
    if (!far || far == this || listing_) return CString();
    plug_reentry_guard guard(listing_);
    return far->GetEnumList();
}

CString CPlug2::GetFileFilter() const {
    return (GetFlags() & IO_FILENAME) ? GetEnumList() : CString();
}

bool CPlug2::IsFileName() const {
    return (GetFlags() & IO_FILENAME) != 0;
}

void CPlug2::StoreValueText(const CString& text) {
    // Stops an unchanged text from being sent to the DSP side or marking the document modified.
    if (text == value_) return;
    value_ = text;
    PushValueToHolder();
    if (owner_) {
        owner_->SendPlugValueToDsp(this);
        owner_->MarkDocumentModified();
    }
}

// With a holder present the stored text is not used: a holder whose type does not match the pin's
// datatype, or a datatype not listed here, gives the empty text.
CString CPlug2::GetHeldValueText() const {
    generic_feature* h = holder_.get();
    if (!h) return value_;
    switch (GetDatatype()) {
    case DT_ENUM:
        if (auto* e = dynamic_cast<enum_variable*>(h)) return CString::Formatted("%d", e->GetValue());
        return CString();
    case DT_TEXT:
        if (auto* t = dynamic_cast<text_variable*>(h)) return t->GetValue();
        return CString();
    case DT_AUDIO:
    case DT_FLOAT:
        // Fixed to three decimals, so a stored "0.5" comes back as "0.500"; the two texts can
        // differ while the value is the same.
        if (auto* f = dynamic_cast<float_variable*>(h))
            return CString::Formatted("%.3f", static_cast<double>(f->GetValue()));
        return CString();
    default:
        return CString();
    }
}

void CPlug2::PushValueToHolder() {
    generic_feature* h = holder_.get();
    if (!h) return;
    switch (GetDatatype()) {
    case DT_TEXT:
        if (auto* t = dynamic_cast<text_variable*>(h)) t->SetValue(value_);
        break;
    case DT_AUDIO:
    case DT_FLOAT:
        if (auto* f = dynamic_cast<float_variable*>(h))
            f->SetValue(static_cast<float>(text_to_finite_double(value_)));
        break;
    default:
        break;
    }
}

void CPlug2::PushValueToFeatureVariable() {
    if (generic_feature* v = GetFeatureVariable()) set_feature_value_text(v, value_);
}

bool CPlug2::UsesOwnValue() const {
    switch (GetDirection()) {
    case DR_IN:
    case DR_PARAMETER:
        // These plugs keep their own value even when wired. Other inputs and parameters give way
        // as soon as one live wire exists; a single wire from a switched-off module counts as
        // none, so the own value applies again.
        if ((GetFlags() & (IO_UI_FEATURE | IO_PATCH_STORE)) == (IO_UI_FEATURE | IO_PATCH_STORE)) return true;
        return CountLiveLines() == 0;
    case DR_OUT:
        return (GetFlags() & IO_OUTPUT_VALUE) != 0;
    default:
        return false;
    }
}

bool CPlug2::IsUnusedSpare() const {
    if (!(GetFlags() & IO_AUTODUPLICATE) || HasWires()) return false;
    // A plug with a twin across a container wall is in use when either side is wired, so both
    // sides are asked.
    CPlug2* partner = GetPartner();
    return !partner || !partner->HasWires();
}

bool CPlug2::IsVisible() const {
    // The order of these tests matters: a wired plug shows even when hidden, and for a
    // spare-option pin the owner alone decides, before the hidden flag is looked at.
    if (HasWires()) return true;
    const int32_t f = GetFlags();
    if (f & IO_SPARE_OPTION) return !(owner_ && owner_->HidesSparePlug());
    if (GetDirection() == DR_PARAMETER || hidden_) return false;
    return (f & (IO_HIDE_PIN | IO_MINIMISED)) == 0;
}

bool CPlug2::HasAutoEnumList() const {
    if (GetDatatype() != DT_ENUM) return false;
    if (IsFeaturePlug()) return (GetFlags() & IO_AUTO_ENUM) != 0;
    return GetPinDescription().GetRangeText() == "{AUTO}";
}

// An input cannot bind by itself: it sends a query to its sources, which pass it to their owners.
// Any other plug connects its own control to the far plug's variable, and leaves a control that is
// already connected alone.
void CPlug2::BindFeatureEnds() {
    if (GetDirection() == DR_IN) {
        Query(this, QUERY_BIND_FEATURE);
        return;
    }
    CPlug2* far = GetConnectedPlug();
    if (!far) return;
    generic_feature* v = far->GetFeatureVariable();
    generic_control* c = GetFeatureControl();
    if (v && c && !c->IsConnected()) c->Connect(v);
}

void CPlug2::UnbindFeatureControl() {
    if (generic_control* c = GetFeatureControl()) {
        // Disconnected first, so the control no longer holds the variable when it is told that the
        // feature is gone.
        c->Disconnect();
        c->OnFeatureGone();
    }
}

rgb_colour CPlug2::GetDatatypeColour(int datatype, bool highlighted) {
    switch (datatype) {
    case DT_ENUM:
        return highlighted ? rgb_colour{0, 200, 0} : rgb_colour{0, 100, 0};
    case DT_TEXT:
        return highlighted ? rgb_colour{200, 0, 0} : rgb_colour{100, 0, 0};
    case DT_MIDI:
        return highlighted ? rgb_colour{200, 200, 0} : rgb_colour{100, 100, 0};
    case DT_DOUBLE:
        return highlighted ? rgb_colour{0, 200, 200} : rgb_colour{0, 100, 100};
    case DT_AUDIO:
        return highlighted ? rgb_colour{0, 50, 255} : rgb_colour{50, 0, 150};
    // Highlighted like the other types: the normal colour brightened.
    case DT_FLOAT:
        return highlighted ? rgb_colour{0, 160, 255} : rgb_colour{0, 80, 140};
    case DT_INT:
        return highlighted ? rgb_colour{200, 200, 20} : rgb_colour{100, 100, 10};
    default:
        return rgb_colour{};
    }
}

UPlug* CPlug2::GetDspPin() const {
    return owner_ ? owner_->GetDspPin(this) : nullptr;
}

CVisualOb* CPlug2::CreateVisual(int view_kind) {
    document_visuals* v = current_document_visuals();
    return view_kind == VIEW_STRUCTURE && v ? v->create_plug_label(this) : nullptr;
}

// Alternates between crossing to the partner, when the plug's direction is the wanted one, and
// following the first wire otherwise. A direction of 0 is tried first as given and then again with
// 1; any other direction gets one pass. If no pass ends on a plug that is not pass-through, the
// answer is start itself, so callers can still receive a pass-through plug.
CPlug2* CPlug2::ResolveModulePlug(CPlug2* start, int direction) {
    if (!start) return nullptr;
    int steps = 0;
    for (int wanted = direction;; wanted = 1) {
        CPlug2* p = start;
        // The step count is not reset between passes, so the limit covers both together. Once it
        // is used up, a second pass stays at start.
        while (steps < max_resolve_steps) {
            CPlug2* next = p->GetDirection() == wanted ? p->GetPartner() : p->GetConnectedPlug();
            if (!next) break;
            ++steps;
            p = next;
            if (p == start || p->GetDirection() == DR_CONTAINER_IO) break;
        }
        if (!p->IsPassThrough()) return p;
        if (wanted != 0) return start;
    }
}

// Takes ownership and deletes the previous holder; null just clears it. The stored text is not
// copied into the new holder, which needs PushValueToHolder.
void CPlug2::SetValueHolder(generic_feature* holder) {
    holder_.reset(holder);
}
