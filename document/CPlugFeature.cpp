/*
 * Gives feature plugs their values, flags, names and stored records. A plain feature plug keeps no
 * end of its own and asks its owner for the feature's description on each call, while the panel
 * variant makes a value holder and the pin variant keeps pointers to its ends. Loading reads the
 * record first; Setup then pushes the stored value into the feature variable, which has to exist
 * by that time. The pin variant therefore gets its ends at the start of Setup, or at once for a
 * spare.
 */
#include "document/CPlugFeature.h"

#include "document/CUG.h"
#include "document/control.h"
#include "document/document_file_version.h"
#include "document/variable.h"
#include "framework/CArchive.h"

QV_IMPLEMENT_SERIAL(CPlugFeature, CPlug2, 1)
QV_IMPLEMENT_SERIAL(CPlugFeature2, CPlugFeature, 1)
QV_IMPLEMENT_SERIAL(CPlugFeature3, CPlugFeature, 1)
QV_IMPLEMENT_SERIAL(CPlugFeature4, CPlugFeature, 1)

namespace {

constexpr int first_version_with_extra_flags = 95162;

// False for a missing owner or a spare's index of -1; d may be read only when the result is true.
bool describe(CUG* owner, int index, feature_description& d) {
    return owner && index >= 0 && owner->GetFeature(index, d);
}

} // namespace

CPlugFeature::CPlugFeature() : CPlug2(nullptr, -1, CString()) {}

CPlugFeature::CPlugFeature(CUG* owner, int feature_index, int pin_index, const CString& value,
                           const CString& name, int direction, int datatype, const CString& list_text,
                           uint32_t extra_flags)
    : CPlug2(owner, pin_index, value), feature_index_(feature_index), name_(name), direction_(direction),
      datatype_(datatype), list_(list_text), extra_flags_(extra_flags) {}

generic_feature* CPlugFeature::GetFeatureVariable() const {
    feature_description d;
    return describe(GetOwner(), feature_index_, d) ? d.variable : nullptr;
}

generic_control* CPlugFeature::GetFeatureControl() const {
    feature_description d;
    return describe(GetOwner(), feature_index_, d) ? d.control : nullptr;
}

CPlug2* CPlugFeature::CreateSpare() {
    // Feature index -1 makes describe fail, so the spare has neither variable nor control until
    // SetFeatureIndex gives it a feature. The list handed on is the result of GetEnumList, not the
    // raw list_.
    auto* spare = new CPlugFeature(GetOwner(), -1, -1, GetHeldValueText(), "Spare", direction_, datatype_,
                                   GetEnumList(), extra_flags_);
    return spare;
}

void CPlugFeature::SetName(const CString& name) {
    // This test also ends the exchange between partners: a plug stores the new name before passing
    // it on, so when the name comes back it is already equal and nothing more happens.
    if (name == name_) return;
    name_ = name;
    Notify(NOTIFY_TEXT_CHANGED, reinterpret_cast<intptr_t>(&name_));
    if (CUG* owner = GetOwner()) {
        owner->OnPlugChanged(this);
        owner->MarkDocumentModified();
    }
    if (CPlug2* partner = GetPartner()) partner->SetName(name);
}

int32_t CPlugFeature::GetFlags() const {
    if (GetPinIndex() >= 0) return CPlug2::GetFlags();
    // Example: extra flags 0x4 on a text feature whose variable has a file filter give 0x4 + 0x400
    // + 0x10 = 0x414.
    int32_t f = static_cast<int32_t>(extra_flags_) | IO_UI_FEATURE;
    if (datatype_ == DT_TEXT) {
        auto* text = dynamic_cast<variable_base<CString, MetaData_filename>*>(GetFeatureVariable());
        if (text && !text->GetMetaData()->GetFileFilter().IsEmpty()) f |= IO_FILENAME;
    }
    return f;
}

// The automatic list is tried before the variable's own. Either goes through the owner's
// GetParameterSummary; without an owner the automatic case is empty and the variable's list is
// returned as it stands.
CString CPlugFeature::GetEnumList() const {
    if (direction_ == DR_OUT) return CPlug2::GetEnumList();
    CUG* owner = GetOwner();
    if (GetFlags() & IO_AUTO_ENUM) return owner ? owner->GetParameterSummary("{AUTO}") : CString();
    if (MetaData_enum* meta = enum_metadata_of(GetFeatureVariable())) {
        CString list = meta->GetEnumList();
        return owner ? owner->GetParameterSummary(list) : list;
    }
    return CString();
}

void CPlugFeature::Setup(bool loaded) {
    // The stored value first: a per-program parameter bound next puts its
    // own program value over it, not the other way round.
    if (loaded) PushValueToFeatureVariable();
    CPlug2::Setup(loaded);
}

void CPlugFeature::Serialize(CArchive& ar) {
    CPlug2::Serialize(ar);
    ar >> direction_ >> datatype_ >> feature_index_ >> name_ >> list_;
    // The field is in the record only from that version on: at 95161 it is not read and
    // extra_flags_ keeps its initial 0, at 95162 it is. Reading it too early would consume bytes
    // of whatever follows.
    if (document_file_version() >= first_version_with_extra_flags) ar >> extra_flags_;
}

CPlugFeature3::CPlugFeature3(CUG* owner, int feature_index, const CString& value, const CString& name,
                             int direction, int datatype, bool relay, const CString& list_text)
    : CPlugFeature(owner, feature_index, -1, value, name, direction, datatype, list_text), relay_(relay) {}

void CPlugFeature3::Serialize(CArchive& ar) {
    CPlugFeature::Serialize(ar);
    uint8_t relay = 0;
    ar >> relay;
    relay_ = relay != 0;
    // Comes last because the holder depends on the relay byte, data type and list text just read.
    CreateBoundVariable();
}

void CPlugFeature3::CreateBoundVariable() {
    const CString& list = GetListText();
    // Stays null for a type without a case in its branch, and SetValueHolder is then given null.
    generic_feature* holder = nullptr;
    if (relay_) {
        switch (GetDatatype()) {
        case DT_ENUM:
            holder = new control_relay<short, MetaData_enum>;
            break;
        case DT_TEXT:
            holder = new control_relay<CString, MetaData_filename>;
            break;
        case DT_FLOAT:
            holder = new control_relay<float, MetaData_float>;
            break;
        case DT_INT:
            holder = new control_relay<int, MetaData_none>;
            break;
        default:
            break;
        }
    } else {
        switch (GetDatatype()) {
        case DT_ENUM: {
            auto* v = new variable<short, MetaData_enum>;
            v->SetEnumList(list);
            holder = v;
            break;
        }
        case DT_TEXT: {
            auto* v = new variable<CString, MetaData_filename>;
            v->SetFileFilter(list);
            holder = v;
            break;
        }
        case DT_BOOL:
            holder = new variable<bool, MetaData_none>;
            break;
        case DT_FLOAT:
            holder = new variable<float, MetaData_float>;
            break;
        case DT_INT:
            holder = new variable<int, MetaData_none>;
            break;
        default:
            break;
        }
    }
    SetValueHolder(holder);
}

CPlugFeature4::~CPlugFeature4() {
    // The wires go while the ends they bind still exist.
    RemoveAllLines();
    if (owns_ends_) {
        delete control_;
        delete variable_;
    }
}

CPlug2* CPlugFeature4::CreateSpare() {
    auto* spare = new CPlugFeature4(GetOwner(), -1, GetPinIndex(), GetHeldValueText(), "Spare",
                                    GetDirection(), GetDatatype(), GetEnumList(), GetExtraFlags());
    spare->CreateFeatureAddin();
    return spare;
}

void CPlugFeature4::Setup(bool loaded) {
    // The ends must exist first, because the base Setup pushes a loaded value into the feature
    // variable.
    CreateFeatureAddin();
    CPlugFeature::Setup(loaded);
}

namespace {

// An output's end is a control (on its placeholder until bound), any other
// direction's a variable; both tell the module when they change.
template <class T, class Meta>
void make_ends(has_features* owner, bool output, generic_feature*& variable_out,
               generic_control*& control_out) {
    if (output)
        control_out = new control_addin<T, Meta>(owner);
    else
        variable_out = new variable_addin<T, Meta>(owner);
}

} // namespace

// May run more than once, as for a spare that is set up later. The module is asked each time, but
// once either end exists no new one is made.
void CPlugFeature4::CreateFeatureAddin() {
    CUG* owner = GetOwner();
    if (owner) owner->PrepareFeaturePlug(GetPinIndex(), this);
    if (variable_ || control_) return;
    const bool output = GetDirection() == DR_OUT;
    has_features* features = owner;
    generic_feature* v = nullptr;
    generic_control* c = nullptr;
    switch (GetDatatype()) {
    case DT_ENUM:
        make_ends<short, MetaData_enum>(features, output, v, c);
        // v is null for an output, and the cast then gives null too, so only a variable receives
        // the list.
        if (auto* e = dynamic_cast<variable_base<short, MetaData_enum>*>(v))
            e->GetMetaData()->SetEnumList(GetListText());
        break;
    case DT_TEXT:
        make_ends<CString, MetaData_filename>(features, output, v, c);
        if (auto* t = dynamic_cast<variable_base<CString, MetaData_filename>*>(v))
            t->GetMetaData()->SetFileFilter(GetListText());
        break;
    case DT_BOOL:
        make_ends<bool, MetaData_none>(features, output, v, c);
        break;
    case DT_FLOAT:
        make_ends<float, MetaData_float>(features, output, v, c);
        break;
    case DT_INT:
        make_ends<int, MetaData_none>(features, output, v, c);
        break;
    default:
        // Leaves before owns_ends_ is set, with both ends still null.
        return;
    }
    owns_ends_ = true;
    variable_ = v;
    control_ = c;
}
