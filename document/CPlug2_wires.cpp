// A plug's wires: the rules for a new one, and the lists of wires kept
// both ways with the wires' ends.
#include "document/CPlug2.h"

#include "document/CLine2.h"
#include "document/CUG.h"
#include "document/wire_container.h"
#include "engine/Module_Info.h"
#include "engine/helpers.h"
#include "engine/it_enum_list.h"
#include "framework/message_box.h"

#include <algorithm>

namespace {

wire_container* container_of(CUG* module) {
    return module ? dynamic_cast<wire_container*>(module->GetParent()) : nullptr;
}

} // namespace

// The wire is listed before the module hears of it, and the count is read after that, so first is
// true when this wire is the plug's only one.
void CPlug2::OnLineAdded(CLine2* wire) {
    list_line(wire);
    if (owner_) owner_->OnLineConnected(wire);
    const int32_t f = GetFlags();
    const bool first = lines_.size() == 1;
    if ((f & IO_OUTPUT_VALUE) && first) {
        CPlug2* destination = wire->GetDestination();
        if (destination && destination != this) StoreValueText(destination->GetHeldValueText());
    }
    if ((f & IO_AUTODUPLICATE) && first) ApplyAutoDuplication(wire);
    if (GetDatatype() == DT_ENUM) Query(this, QUERY_ENUM_LIST_CHANGED);
    if (IsFeaturePlug()) BindFeatureEnds();
}

// Gives a self-duplicating plug its successor on the first wire: a spare for the twin's module,
// then one for its own. When the twin gets its own first wire later, it finds this plug already
// wired and returns at once, so it adds no further spares and renames nothing.
void CPlug2::ApplyAutoDuplication(CLine2* wire) {
    CPlug2* partner = GetPartner();
    if (partner && partner->HasWires()) return;
    if (partner && partner->owner_) {
        if (CPlug2* spare = partner->CreateSpare()) partner->owner_->AddPlug(spare);
    }
    if (GetFlags() & IO_RENAME) {
        if (CPlug2* far = FarEnd(wire)) SetName(far->GetName());
    }
    if (owner_) {
        if (CPlug2* spare = CreateSpare()) owner_->AddPlug(spare);
    }
}

// Tests the rules in turn and stops at the first that fails. A refusal with an empty message means
// a null plug or this plug itself; ConnectTo then shows no box.
bool CPlug2::CanConnect(CPlug2* other, CString& message) {
    message = CString();
    if (!other || other == this) return false;
    const int mine = GetDirection();
    const int theirs = other->GetDirection();
    if (mine == theirs) {
        message = "Can't connect. An output must go to an input (plugs on the left = Inputs, right = Outputs";
        return false;
    }
    // A plug still in the pass-through direction has no settled type: CPlugIO2::Pair copies it
    // from the far plug once the wire exists. Type and kind are therefore not compared here.
    if (mine != DR_CONTAINER_IO && theirs != DR_CONTAINER_IO) {
        if (!datatypes_compatible(GetDatatype(), other->GetDatatype())) {
            message = "Can't connect different plug types (eg you can't connect a voltage p_to a filename)";
            return false;
        }
        if (IsFeaturePlug() != other->IsFeaturePlug()) {
            message = "Can't connect different plug types";
            return false;
        }
    }
    if (!AcceptsAnotherLine()) {
        message = "This type of plug accepts only one output";
        return false;
    }
    if (!other->AcceptsAnotherLine()) {
        message = "This type of plug accepts only one input";
        return false;
    }
    if (theirs == DR_OUT && other->GetDatatype() == DT_ENUM && other->HasWires()) {
        if (!enum_lists_same_values(other->GetEnumList(), GetEnumList()) &&
            !(GetFlags() & IO_ACCEPT_OTHER_ENUM)) {
            message = "These plug's lists are not compatible";
            return false;
        }
    }
    // An output that already drives an input is measured by that input's list: if the first input
    // lists A and B, a second must offer the same values or accept other lists. Only the first
    // wire's far plug is compared.
    if (mine == DR_OUT && GetDatatype() == DT_ENUM && HasWires()) {
        CPlug2* driven = GetConnectedPlug();
        if (!enum_lists_same_values(other->GetEnumList(), driven ? driven->GetEnumList() : CString()) &&
            !(other->GetFlags() & IO_ACCEPT_OTHER_ENUM)) {
            message = "These plug's lists are not compatible";
            return false;
        }
    }
    if (IsConnectedTo(other)) {
        message = "These two plugs are already connected";
        return false;
    }
    if (!CanFindTwin() || !other->CanFindTwin()) {
        message = "Can't connect. This plug has no partner on the other side of the container";
        return false;
    }
    return true;
}

CLine2* CPlug2::ConnectTo(CPlug2* other) {
    CString message;
    if (!CanConnect(other, message)) {
        if (!message.IsEmpty()) qv::message_box(message, "Corvalune", qv::MB_OK);
        return nullptr;
    }
    wire_container* box = container_of(owner_);
    if (!box) return nullptr;
    owner_->MarkDocumentModified();
    application_services* app = owner_->GetApplication();
    // The engine is stopped while the wires change and restarted only if it was running before, so
    // connecting leaves an idle engine idle.
    const bool running = app && app->IsEngineRunning();
    if (running) app->StopEngine();
    CLine2* wire = box->CreateWire(this, other);
    if (running) app->RestartEngine();
    return wire;
}

// A first wire is always accepted, and MIDI and audio plugs take any number. Otherwise the kind
// decides: a signal output may feed many inputs while a signal input takes one wire, and for
// feature plugs it is the other way round, many wires into an input and one from an output.
bool CPlug2::AcceptsAnotherLine() const {
    if (!HasWires()) return true;
    const int type = GetDatatype();
    if (type == DT_MIDI || type == DT_AUDIO) return true;
    const bool input = GetDirection() == DR_IN;
    return IsFeaturePlug() ? input : !input;
}

bool CPlug2::IsConnectedTo(const CPlug2* other) const {
    for (const CLine2* w : lines_)
        if (w->GetSource() == other || w->GetDestination() == other) return true;
    return false;
}

// For a wire from this plug to itself the result is this plug, so callers compare it with this.
CPlug2* CPlug2::FarEnd(const CLine2* wire) const {
    if (!wire) return nullptr;
    return wire->GetSource() == this ? wire->GetDestination() : wire->GetSource();
}

CPlug2* CPlug2::GetConnectedPlug() const {
    return lines_.empty() ? nullptr : FarEnd(lines_.front());
}

int CPlug2::CountLiveLines() const {
    int n = 0;
    for (const CLine2* w : lines_) {
        CPlug2* far = FarEnd(w);
        if (far && far != this && far->owner_ && !far->owner_->IsSwitchedOff()) ++n;
    }
    return n;
}

// The binding is undone while the wire is still listed; unlisting comes last. A plug that is not
// an input drops its own control, and an input asks the wire's source to do so, naming itself as
// the origin.
void CPlug2::OnLineRemoved(CLine2* wire) {
    if (IsFeaturePlug()) {
        if (GetDirection() != DR_IN) {
            UnbindFeatureControl();
        } else if (CPlug2* source = wire->GetSource(); source && source != this) {
            source->Query(this, QUERY_UNBIND_FEATURE);
        }
    }
    UnlistLine(wire);
}

void CPlug2::RemoveAllLines() {
    // Walks a copy, since unlisting changes lines_. unlist_line compares pointers before it
    // touches the wire, so an entry already gone is passed over without being read.
    const std::vector<CLine2*> wires = lines_;
    for (CLine2* w : wires) {
        // Deleting one wire can take others with it (a spare dropped with
        // its twin): skip what is gone.
        if (!unlist_line(w)) continue;
        if (w->GetSource() != this && w->GetDestination() != this) continue; // not ours to delete
        w->ClearEnd(this);
        w->ClearEnd(this); // both ends, for a wire from this plug to itself
        // A wire is deleted here only as a container's child, which it
        // leaves. One without a parent belongs to whoever holds it (a
        // document being read, or freed after a failed read) and is only
        // detached.
        if (w->GetParent()) delete w;
    }
}

void CPlug2::CopyLinesFrom(CPlug2* other) {
    wire_container* box = container_of(owner_);
    if (!box || !other || other == this) return;
    const std::vector<CLine2*> wires = other->lines_;
    for (CLine2* w : wires) {
        CPlug2* far = other->FarEnd(w);
        if (far && far != other && far != this) box->CreateWire(this, far);
    }
}

void CPlug2::NotifyLines(int code, intptr_t datum) {
    // A wire's reaction may remove others from lines_. The copy keeps the walk valid, and lists(w)
    // leaves out wires no longer there.
    const std::vector<CLine2*> wires = lines_;
    for (CLine2* w : wires)
        if (lists(w)) w->Notify(code, datum);
}

void CPlug2::SetWirePoint(int x, int y) {
    wire_point_ = CPoint(x, y);
    NotifyLines(NOTIFY_MOVED);
}

// Keeps each wire that ends here once. unlist_line erases one entry per call, so the list A, A, B
// with B foreign becomes A, B at the second step and A at the third.
void CPlug2::DropForeignLines() {
    const std::vector<CLine2*> wires = lines_;
    std::vector<CLine2*> seen;
    for (CLine2* w : wires) {
        const bool ours = w->GetSource() == this || w->GetDestination() == this;
        if (ours && std::find(seen.begin(), seen.end(), w) == seen.end())
            seen.push_back(w);
        else
            unlist_line(w);
    }
}

// Unlike OnLineAdded this only makes the list entries: the module is not told and no spare is
// made. Null or an already listed wire changes nothing.
void CPlug2::ListLoadedLine(CLine2* wire) {
    if (wire && !lists(wire)) list_line(wire);
}

void CPlug2::UnlistLine(CLine2* wire) {
    unlist_line(wire);
}

// lines_ and listers_ must change together, one entry in each per listing. Duplicates are not
// tested for here.
void CPlug2::list_line(CLine2* wire) {
    lines_.push_back(wire);
    wire->listers_.push_back(this);
}

bool CPlug2::unlist_line(CLine2* wire) {
    auto it = std::find(lines_.begin(), lines_.end(), wire);
    if (it == lines_.end()) return false;
    lines_.erase(it);
    auto& listers = wire->listers_;
    auto me = std::find(listers.begin(), listers.end(), this);
    if (me != listers.end()) listers.erase(me);
    return true;
}

bool CPlug2::lists(const CLine2* wire) const {
    return std::find(lines_.begin(), lines_.end(), wire) != lines_.end();
}
