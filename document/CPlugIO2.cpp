/*
 * Carries a connection through a container's wall with two plugs, one on the container and one on
 * its IO module. The first wire on an unpaired plug makes Pair find or create the twin, link both
 * ways, set opposite directions and copy the far plug's type. Flags, lists and feature ends are
 * looked up at the module plug behind, and a query to an output passes to the twin. Loading
 * restores each side of the link separately, so Setup checks it before the base setup runs.
 */
#include "document/CPlugIO2.h"

#include "document/CLine2.h"
#include "document/CUG.h"
#include "document/control.h"
#include "document/document_file_version.h"
#include "document/wire_container.h"
#include "engine/Module_Info.h"
#include "framework/CArchive.h"

#include <algorithm>

QV_IMPLEMENT_SERIAL(CPlugIO2, CPlugNameable, 1)

namespace {

constexpr int first_version_with_io_datatype = 94962;
constexpr int32_t pass_through_flags = IO_RENAME | IO_AUTODUPLICATE | IO_VARIABLE; // 0x4C

bool held_by_its_module(const CPlug2* p) {
    return p && p->GetOwner() && p->GetOwner()->GetPlugIndex(p) >= 0;
}

// The first pass-through pin of a module's type, or -1.
int pass_through_pin(const CUG* module) {
    Module_Info* type = module ? module->GetModuleType() : nullptr;
    if (!type) return -1;
    const InterfaceObjectArray& pins = type->GetPinList();
    for (size_t i = 0; i < pins.size(); ++i)
        if (pins[i].GetDirection() == DR_CONTAINER_IO) return static_cast<int>(i);
    return -1;
}

template <class T, class Meta> generic_feature* new_relay() {
    return new control_relay<T, Meta>;
}

} // namespace

CPlugIO2::CPlugIO2(CUG* owner, int pin_index, const CString& value, const CString& name)
    : CPlugNameable(owner, pin_index, value, name), direction_(DR_CONTAINER_IO), datatype_(DT_AUDIO) {}

CPlugIO2::~CPlugIO2() {
    set_partner(nullptr);
    // Plugs that still point here are cleared, so none keeps a pointer to a deleted twin. partner_
    // is set directly, as the back entry is already popped.
    while (!partnered_by_.empty()) {
        CPlugIO2* p = partnered_by_.back();
        partnered_by_.pop_back();
        p->partner_ = nullptr;
    }
}

// Changes one side only, so a full pair needs a call on each plug. It keeps the rule that a plug
// stands in its partner's partnered_by_ exactly while partner_ points there.
void CPlugIO2::set_partner(CPlugIO2* twin) {
    if (partner_) {
        auto& list = partner_->partnered_by_;
        auto it = std::find(list.begin(), list.end(), this);
        if (it != list.end()) list.erase(it);
    }
    partner_ = twin;
    if (twin) twin->partnered_by_.push_back(this);
}

void CPlugIO2::Unpair() {
    // The twin goes first, since clearing this side loses the pointer to it, and only if it points
    // back here.
    if (partner_ && partner_->partner_ == this) partner_->set_partner(nullptr);
    set_partner(nullptr);
}

CPlug2* CPlugIO2::GetModuleEnd() {
    return ResolveModulePlug(this, DR_IN);
}

int32_t CPlugIO2::GetFlags() const {
    CPlug2* end = const_cast<CPlugIO2*>(this)->GetModuleEnd();
    // With no module plug behind it, the plug accepts other enum lists, so CanConnect does not
    // refuse it over a list.
    if (!end || end->IsPassThrough()) return IO_ACCEPT_OTHER_ENUM | pass_through_flags; // 0x404C
    return (end->GetFlags() & ~(IO_PATCH_STORE | IO_PATCH_PARAM_INPUT)) | pass_through_flags;
}

generic_feature* CPlugIO2::GetFeatureVariable() const {
    if (!IsFeaturePlug()) return nullptr;
    CPlug2* end = ResolveModulePlug(const_cast<CPlugIO2*>(this), DR_IN);
    return end && !end->IsPassThrough() ? end->GetFeatureVariable() : nullptr;
}

generic_control* CPlugIO2::GetFeatureControl() const {
    if (direction_ == DR_OUT) {
        CPlug2* end = ResolveModulePlug(const_cast<CPlugIO2*>(this), DR_OUT);
        if (!end || end == this) return nullptr;
        return dynamic_cast<generic_control*>(end->GetFeatureVariable());
    }
    return dynamic_cast<generic_control*>(GetFeatureVariable());
}

void CPlugIO2::Query(CPlug2* origin, int code) {
    if (direction_ == DR_IN) {
        CPlug2::Query(origin, code);
        return;
    }
    // A query that comes back while this one is still running is dropped, which stops endless
    // recursion.
    if (!partner_ || querying_) return;
    plug_reentry_guard guard(querying_);
    partner_->Query(origin, code);
}

CString CPlugIO2::GetEnumList() const {
    CPlug2* end = const_cast<CPlugIO2*>(this)->GetModuleEnd();
    if (!end || end->IsPassThrough() || end->GetDirection() != DR_IN) return CString();
    return end->GetEnumList();
}

CString CPlugIO2::GetFileFilter() const {
    CPlug2* end = const_cast<CPlugIO2*>(this)->GetModuleEnd();
    if (!end || end->IsPassThrough()) return CString();
    return end->GetFileFilter();
}

CUG* CPlugIO2::TwinModule() const {
    CUG* owner = GetOwner();
    if (!owner) return nullptr;
    // A plug on the IO module has its twin on the container around it; a plug on the container has
    // its twin on the IO module inside.
    if (owner->GetTypeFlags() & MT_IO_MODULE) return owner->GetParentModule();
    auto* box = dynamic_cast<wire_container*>(owner);
    return box ? box->GetIoModule() : nullptr;
}

CPlugIO2* CPlugIO2::FindOrMakeTwin(CUG* module) {
    if (!module) return nullptr;
    auto* found = dynamic_cast<CPlugIO2*>(module->FindContainerIoPlug());
    if (found && found != this && !found->partner_) return found;
    // No unpaired plug over there (a document that lost its spare): make
    // one of the module's pass-through pin.
    const int pin = pass_through_pin(module);
    if (pin < 0) return nullptr;
    CPlug2* spare = module->CreatePlug(pin, module->GetModuleType()->GetPinList()[static_cast<size_t>(pin)]);
    auto* twin = dynamic_cast<CPlugIO2*>(spare);
    if (!twin) {
        delete spare;
        return nullptr;
    }
    module->AddPlug(twin);
    return twin;
}

// Makes the same tests as FindOrMakeTwin but creates nothing, so CanConnect can ask without
// changing a module. The two must stay in step, or a permitted wire could end up unpaired.
bool CPlugIO2::CanFindTwin() {
    if (partner_) return true;
    CUG* module = TwinModule();
    if (!module) return false;
    auto* found = dynamic_cast<CPlugIO2*>(module->FindContainerIoPlug());
    if (found && found != this && !found->partner_) return true;
    return pass_through_pin(module) >= 0;
}

void CPlugIO2::Pair(CLine2* wire) {
    CPlug2* far = FarEnd(wire);
    if (!far) return;
    CPlugIO2* twin = FindOrMakeTwin(TwinModule());
    if (!twin) return;
    set_partner(twin);
    twin->set_partner(this);
    datatype_ = twin->datatype_ = far->GetDatatype();
    // Example: wired to an output, this plug becomes an input and the twin an output on the other
    // side. Wired to an input it is the reverse, and the twin, now the input, takes over that
    // plug's held value.
    if (far->GetDirection() != DR_IN) {
        direction_ = DR_IN;
        twin->direction_ = DR_OUT;
    } else {
        direction_ = DR_OUT;
        twin->direction_ = DR_IN;
        twin->StoreValueText(far->GetHeldValueText());
    }
    SetName(far->GetName());
}

void CPlugIO2::TakeModuleEndType() {
    // The input side is tried first; if neither side has a usable type, datatype_ stays as it was.
    for (int direction : {DR_IN, DR_OUT}) {
        CPlug2* end = ResolveModulePlug(this, direction);
        if (end && end != this && !end->IsPassThrough() && end->GetDatatype() >= 0) {
            datatype_ = end->GetDatatype();
            return;
        }
    }
}

void CPlugIO2::OnLineAdded(CLine2* wire) {
    // Read before Pair sets partner_. Pairing precedes the base call, which uses type, flags and
    // partner to make spares; the partner's name follows afterwards because that call may rename
    // this plug.
    const bool pairing = partner_ == nullptr;
    if (pairing) Pair(wire);
    CPlug2::OnLineAdded(wire);
    if (pairing && partner_) partner_->SetName(GetName());
}

void CPlugIO2::Setup(bool loaded) {
    if (loaded) {
        // The stored link is dropped if it points to this plug, is not returned by the twin, or
        // leads to a plug its module does not hold. Each side checks its own link.
        if (partner_ && (partner_ == this || partner_->partner_ != this || !held_by_its_module(partner_)))
            set_partner(nullptr);
        // Documents below version 94962 store no data type: the plug carries
        // what the module plug behind it carries.
        if (datatype_ < 0) TakeModuleEndType();
        // Has to follow the type lookup, as datatype_ chooses the relay.
        if (IsFeaturePlug() && direction_ == DR_IN) {
            switch (datatype_) {
            case DT_ENUM:
                SetValueHolder(new_relay<short, MetaData_enum>());
                break;
            case DT_TEXT:
                SetValueHolder(new_relay<CString, MetaData_filename>());
                break;
            case DT_BOOL:
                SetValueHolder(new_relay<bool, MetaData_none>());
                break;
            case DT_FLOAT:
                SetValueHolder(new_relay<float, MetaData_float>());
                break;
            case DT_INT:
                SetValueHolder(new_relay<int, MetaData_none>());
                break;
            default:
                break;
            }
        }
    }
    CPlug2::Setup(loaded);
}

void CPlugIO2::Serialize(CArchive& ar) {
    CPlugNameable::Serialize(ar);
    uint16_t direction = 0;
    ar >> direction;
    direction_ = direction;
    CPlugIO2* twin = nullptr;
    ar.ReadReference(twin);
    set_partner(twin);
    // At version 94961 no type is read, and Setup looks one up if datatype_ is negative; at 94962
    // it comes from the record.
    if (document_file_version() >= first_version_with_io_datatype) {
        uint16_t type = 0;
        ar >> type;
        datatype_ = type;
    }
}
