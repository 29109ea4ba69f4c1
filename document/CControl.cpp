/*
 * Keeps a panel control's value in per-program slots and passes changes to listeners and the DSP
 * twin. A UI edit goes through a setter that resolves the index, compares, stores, and then, for
 * the current slot, notifies listeners and sends the twin a command; the twin answers that command
 * by reading the slot back. Values coming from the DSP side or a file are stored directly, so they
 * are not sent out as new edits. SetDataType must run before Serialize or any slot access, since
 * it creates the storage that InSlots checks against. Setup finishes a load by spreading a single
 * stored value, and OnLineConnected configures the control from the input it is first wired to.
 */
#include "document/CControl.h"

#include "document/CLine2.h"
#include "document/CPlug2.h"
#include "document/current_program_source.h"
#include "document/document_file_version.h"
#include "engine/helpers.h"
#include "engine/ug_control.h"
#include "framework/CArchive.h"
#include "framework/CStringArray.h"

#include <algorithm>
#include <charconv>
#include <cmath>

QV_IMPLEMENT_SERIAL(CControl, CUG, 1)

namespace {

// Below this version Serialize reads no slots, so they keep the zeroes or empty texts SetDataType
// gave them.
constexpr int first_version_with_slots = 19;
constexpr int first_version_with_parameter_id = 84;
constexpr int first_version_with_hint = 61;

CControl::hint_parameter_maker make_hint_parameter = nullptr;

// Compared as an exact plug name in GetSlotCount, SendPlugValueToDsp and OnLineConnected; a
// different spelling of the plug would leave the control with one slot in use.
const char* const ignore_program_change = "Ignore Program Change";

// NaN never equals itself, so without the second test storing NaN over NaN would count as a change
// and notify every time.
bool same_value(double a, double b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

} // namespace

CControl::hint_parameter_maker CControl::SetHintParameterMaker(hint_parameter_maker make) {
    hint_parameter_maker previous = make_hint_parameter;
    make_hint_parameter = make;
    return previous;
}

// The maker receives a control whose derived part is not built yet and whose slots have no
// storage, so it may keep the pointer but virtual calls made now end in CControl.
CControl::CControl(Module_Info* type) : CUG(type) {
    if (make_hint_parameter) {
        if (generic_parameter* hint = make_hint_parameter(this)) AppendOwnParameter(hint);
    }
}

CControl::~CControl() {
    // The engine reads this object's slots on the audio thread: it must be
    // gone before the slots are.
    if (GetDspObject()) {
        application_services* app = GetApplication();
        if (app && app->IsEngineRunning()) app->StopEngine();
    }
}

// --- slots ------------------------------------------------------------------------

void CControl::SetDataType(int type) {
    // The old storage goes first, so after a return at capacity 0 StoredSlots answers 0 and
    // InSlots refuses every index.
    slot_type_ = type;
    doubles_.reset();
    ints_.reset();
    texts_.clear();
    engine_texts_.resize(0);
    if (capacity_ == 0) return;
    const auto n = static_cast<size_t>(capacity_);
    switch (type) {
    case SLOT_TEXT:
        texts_.assign(n, CString());
        engine_texts_.resize(capacity_);
        break;
    case SLOT_DOUBLE:
    case SLOT_FLOAT: // the slot texts treat it as a double: it needs the storage
        doubles_ = std::make_unique<std::atomic<double>[]>(n);
        for (size_t i = 0; i < n; ++i) doubles_[i].store(0.0, std::memory_order_relaxed);
        break;
    case SLOT_INT:
        ints_ = std::make_unique<std::atomic<int32_t>[]>(n);
        for (size_t i = 0; i < n; ++i) ints_[i].store(0, std::memory_order_relaxed);
        break;
    default:
        break;
    }
}

// Counts entries that really exist rather than trusting the capacity: before SetDataType the type
// is already double but the array is null, and texts_ can be shorter than the capacity.
int CControl::StoredSlots() const {
    switch (slot_type_) {
    case SLOT_TEXT:
        return static_cast<int>(texts_.size());
    case SLOT_DOUBLE:
    case SLOT_FLOAT:
        return doubles_ ? capacity_ : 0;
    case SLOT_INT:
        return ints_ ? capacity_ : 0;
    default:
        return 0;
    }
}

bool CControl::IsNumeric() const {
    return slot_type_ == SLOT_INT || slot_type_ == SLOT_DOUBLE || slot_type_ == SLOT_FLOAT;
}

// This is the number in use, not the number stored: a control of capacity 0 without the plug still
// answers 1. Access to storage must therefore be guarded by InSlots, not by this count.
int CControl::GetSlotCount() const {
    CPlug2* ignore = FindPlugByName(ignore_program_change);
    if (!ignore || ignore->GetHeldValueText() == "1") return 1;
    return capacity_;
}

int CControl::GetCurrentSlot() const {
    if (GetSlotCount() <= 1) return 0;
    doc_parent* parent = GetParent();
    auto* programs = parent ? dynamic_cast<current_program_source*>(parent->ParentObject()) : nullptr;
    if (!programs) return 0;
    // The cast makes the program a signed 16-bit number, so 65535 would become -1. With 128 slots,
    // program 200 gives slot 127, while -1 passes through min unchanged: setters then refuse it
    // and getters fall back to slot 0.
    const int program = static_cast<int16_t>(programs->GetCurrentPatch());
    return std::min(program, std::max(capacity_ - 1, 0));
}

// Chooses by which array exists, not by slot type, and reads the raw number without the virtual
// GetSlotDouble. Text slots have neither array and read as 0.
double CControl::ReadNumber(int index) const {
    if (!InSlots(index)) return 0.0;
    const auto i = static_cast<size_t>(index);
    if (ints_) return ints_[i].load(std::memory_order_acquire);
    if (doubles_) return doubles_[i].load(std::memory_order_acquire);
    return 0.0;
}

double CControl::GetSlotDouble(int index) const {
    int i = ResolveIndex(index);
    if (i < 0) i = 0;
    return ReadNumber(i);
}

int32_t CControl::GetSlotInt(int index) const {
    int i = ResolveIndex(index);
    if (i < 0) i = 0;
    if (InSlots(i) && ints_) return ints_[static_cast<size_t>(i)].load(std::memory_order_acquire);
    const double v = ReadNumber(i);
    // Converting an out-of-range double to int is undefined, hence the clamp first: 2.9 gives 2,
    // 3e9 gives 2147483647, and NaN or infinity gives 0.
    return std::isfinite(v) ? static_cast<int32_t>(std::clamp(v, -2147483648.0, 2147483647.0)) : 0;
}

CString CControl::GetSlotText(int index) const {
    int i = ResolveIndex(index);
    if (!InSlots(i)) {
        if (StoredSlots() == 0)
            return slot_type_ == SLOT_TEXT || IsNumeric() ? CString() : "UnSupported Datatype";
        i = 0;
    }
    switch (slot_type_) {
    case SLOT_INT:
        return CString::Formatted("%d", GetSlotInt(i));
    case SLOT_TEXT:
        return texts_[static_cast<size_t>(i)];
    case SLOT_DOUBLE:
    case SLOT_FLOAT: {
        // GetSlotDouble is virtual, so a kind that adjusts its value on reading shows the adjusted
        // one. The decimals depend on the signed value: 0.5 gets three, 50 two, 250 one, but -250
        // gets three because it is below 1.
        const float f = static_cast<float>(GetSlotDouble(i));
        return float_to_text(f, f < 1.0f ? 3 : f < 100.0f ? 2 : 1);
    }
    default:
        return "UnSupported Datatype";
    }
}

CString CControl::GetStoredSlotText(int index) const {
    const CString shown = GetSlotText(index);
    if (slot_type_ != SLOT_DOUBLE && slot_type_ != SLOT_FLOAT) return shown;
    const int i = ResolveIndex(index);
    if (!InSlots(i)) return shown;
    const double v = GetSlotDouble(i);
    // A stored 0.5 shows as 0.500, which reads back equal and is kept. A stored 0.12345 shows as
    // 0.123, which does not, so the digits are written out below.
    if (!std::isfinite(v) || text_to_double(shown) == v) return shown;
    char digits[32];
    // Without a precision to_chars writes the shortest text that reads back to the same double,
    // which fits in 32 characters. It adds no terminator, so the string is built from the range up
    // to r.ptr.
    const std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, v);
    return r.ec == std::errc() ? CString(std::string(digits, r.ptr).c_str()) : shown;
}

// The index is not checked here or in the two stores below: callers test it first. The release
// store pairs with the acquire load in ReadNumber.
void CControl::StoreDouble(int index, double value) {
    doubles_[static_cast<size_t>(index)].store(value, std::memory_order_release);
}

void CControl::StoreInt(int index, int32_t value) {
    ints_[static_cast<size_t>(index)].store(value, std::memory_order_release);
}

// The UI reads texts_ and the engine reads engine_texts_, so both must change together; code that
// writes texts_ directly has to publish as well.
void CControl::StoreText(int index, const CString& text) {
    texts_[static_cast<size_t>(index)] = text;
    engine_texts_.publish(index, text);
}

void CControl::SetSlotDouble(int index, double value) {
    const int i = ResolveIndex(index);
    if (!InSlots(i) || !IsNumeric()) return;
    // SetSlotInt does its own comparing, storing and notifying, so this path returns right after
    // it to avoid a second notice.
    if (ints_) {
        // An int control given a number keeps its integer part.
        SetSlotInt(i, std::isfinite(value)
                          ? static_cast<int32_t>(std::clamp(value, -2147483648.0, 2147483647.0))
                          : 0);
        return;
    }
    if (same_value(ReadNumber(i), value)) return;
    StoreDouble(i, value);
    // The store must come before the notice, because the twin reads the slot back instead of
    // getting the value in the command.
    if (i == GetCurrentSlot()) NotifyValueChanged(true);
    MarkDocumentModified();
}

void CControl::SetSlotInt(int index, int32_t value) {
    const int i = ResolveIndex(index);
    if (!InSlots(i) || !IsNumeric()) return;
    // The two numeric setters hand over to each other without looping: InSlots has passed, so if
    // ints_ is missing, doubles_ exists and SetSlotDouble stores the value itself.
    if (!ints_) {
        SetSlotDouble(i, value);
        return;
    }
    if (ints_[static_cast<size_t>(i)].load(std::memory_order_relaxed) == value) return;
    StoreInt(i, value);
    if (i == GetCurrentSlot()) NotifyValueChanged(true);
    MarkDocumentModified();
}

void CControl::SetSlotText(int index, const CString& text) {
    const int i = ResolveIndex(index);
    // Tested against the capacity alone; the numeric setters check the storage again, and the text
    // case does so itself.
    if (i < 0 || i >= capacity_) return;
    switch (slot_type_) {
    case SLOT_INT:
        SetSlotInt(i, text_to_int(text));
        return;
    case SLOT_TEXT:
        if (!InSlots(i) || texts_[static_cast<size_t>(i)] == text) return;
        StoreText(i, text);
        if (i == GetCurrentSlot()) NotifyValueChanged(true);
        MarkDocumentModified();
        return;
    case SLOT_DOUBLE:
    case SLOT_FLOAT:
        SetSlotDouble(i, text_to_double(text));
        return;
    default:
        return;
    }
}

void CControl::ParseSlotValue(int index, const CString& text) {
    const int i = ResolveIndex(index);
    if (!InSlots(i)) return;
    switch (slot_type_) {
    case SLOT_INT:
        StoreInt(i, text_to_int(text));
        return;
    case SLOT_TEXT:
        StoreText(i, text);
        return;
    case SLOT_DOUBLE:
    case SLOT_FLOAT:
        StoreDouble(i, text_to_double(text));
        return;
    default:
        return;
    }
}

void CControl::CopySlot(int source, int first, int last) {
    if (!InSlots(source)) return;
    first = std::max(first, 0);
    // With 128 slots a last of 500 becomes 127. With one slot, SetAllSlotsText asks for 1..0,
    // which is empty and returns below.
    last = std::min(last, StoredSlots() - 1);
    if (first > last) return;
    for (int i = first; i <= last; ++i) {
        const auto at = static_cast<size_t>(i);
        const auto from = static_cast<size_t>(source);
        if (ints_)
            ints_[at].store(ints_[from].load(std::memory_order_relaxed), std::memory_order_release);
        else if (doubles_)
            doubles_[at].store(doubles_[from].load(std::memory_order_relaxed), std::memory_order_release);
        else
            StoreText(i, texts_[from]);
    }
    // One notice after the whole copy, so listeners and the twin never act on a half-filled range.
    const int current = GetCurrentSlot();
    if (current >= first && current <= last) NotifyValueChanged(true);
}

// Slot 0 is written first and then copied over the rest. If slot 0 is current, SetSlotText gives
// the notice and the copy of 1..127 gives none; if slot 5 is current, it is the other way round.
void CControl::SetAllSlotsText(const CString& text) {
    if (capacity_ <= 0) return;
    SetSlotText(0, text);
    CopySlot(0, 1, capacity_ - 1);
}

void CControl::NotifyValueChanged(bool send) {
    // A count of 0 needs a capacity of 0 and an "Ignore Program Change" plug that does not hold
    // "1".
    if (GetSlotCount() == 0) return;
    if (!send) {
        NotifyParameter(NOTIFY_VALUE_CHANGED, 1);
        return;
    }
    NotifyParameter(NOTIFY_VALUE_CHANGED, 0);
    SendValueToDsp();
}

// The published slot must never be negative: slot_reader passes it to GetSlotInt, where a negative
// index would call GetCurrentSlot and walk plugs and the container on the audio thread. Slot 0 is
// also what the UI getters read for a negative program.
void CControl::PublishCurrentSlot() {
    dsp_slot_.store(std::max(GetCurrentSlot(), 0), std::memory_order_release);
}

void CControl::SendValueToDsp() {
    if (!dynamic_cast<ug_control*>(GetDspObject())) return;
    PublishCurrentSlot();
    NotifyDspClones(CONTROL_CMD_VALUE_CHANGED, 0);
}

void CControl::RebuildVisualsAndUpdate() {
    // The control has several bases, so it is cast to CUG before becoming a number; the address of
    // the CUG part may differ from that of the whole object.
    if (CUG* parent = ParentContainer())
        parent->Notify(NOTIFY_PLUGS_CHANGED, reinterpret_cast<intptr_t>(static_cast<CUG*>(this)));
    RefreshValue();
}

// --- the engine's reads (audio thread) ---------------------------------------------

int32_t CControl::slot_reader::GetSlotInt(int32_t slot) const {
    return control_->GetSlotInt(slot < 0 ? control_->dsp_slot_.load(std::memory_order_acquire) : slot);
}

double CControl::slot_reader::GetSlotDouble(int32_t slot) const {
    // Goes through EngineSlotDouble rather than the virtual GetSlotDouble, whose overrides may use
    // UI-thread state.
    return control_->EngineSlotDouble(slot < 0 ? control_->dsp_slot_.load(std::memory_order_acquire) : slot);
}

CString CControl::slot_reader::GetSlotText(int32_t slot) const {
    if (slot < 0) slot = control_->dsp_slot_.load(std::memory_order_acquire);
    // Outside the slots reads slot 0, as the UI side's text does.
    const published_texts& texts = control_->engine_texts_;
    return texts.read(slot < texts.size() ? slot : 0);
}

// --- document object ------------------------------------------------------------------

void CControl::Serialize(CArchive& ar) {
    CUG::Serialize(ar);
    const int v = document_file_version();
    if (v >= first_version_with_slots) {
        if (v >= first_version_with_parameter_id) ar >> parameter_id_;
        uint32_t n = 0;
        ar >> n;
        // A count above the capacity keeps what fits and skips the rest.
        switch (slot_type_) {
        case SLOT_INT:
            // Refuses an impossible count before any slot is written: with 100 bytes left, at most
            // 25 ints fit and a count of 26 throws.
            if (n > ar.GetBytesLeft() / 4)
                throw CArchiveException(CArchiveException::endOfFile, "slot count");
            for (uint32_t i = 0; i < n; ++i) {
                int32_t x = 0;
                ar >> x;
                // The number is read even when it has no slot, so that the panel rectangle after
                // the slots is read from the right place.
                if (InSlots(static_cast<int>(i))) StoreInt(static_cast<int>(i), x);
            }
            break;
        case SLOT_TEXT: {
            // The string array reads its own count from the archive; for texts, n serves just the
            // single-value test after the switch.
            CStringArray stored;
            stored.Serialize(ar);
            const int keep = std::min(stored.GetSize(), capacity_);
            texts_.assign(static_cast<size_t>(capacity_), CString());
            engine_texts_.resize(capacity_);
            for (int i = 0; i < keep; ++i) StoreText(i, stored[i]);
            break;
        }
        case SLOT_DOUBLE:
            if (n > ar.GetBytesLeft() / 8)
                throw CArchiveException(CArchiveException::endOfFile, "slot count");
            for (uint32_t i = 0; i < n; ++i) {
                double x = 0;
                ar >> x;
                if (InSlots(static_cast<int>(i))) StoreDouble(static_cast<int>(i), x);
            }
            break;
        default: // float slots and other types store nothing
            break;
        }
        // The spreading waits for Setup, so the rest of the record is read before any listener can
        // hear of the value.
        spread_after_load_ = n == 1 && capacity_ > 1;
    }
    ar >> panel_rect_.left >> panel_rect_.top >> panel_rect_.right >> panel_rect_.bottom;
    if (v >= first_version_with_hint) ar >> hint_;
}

void CControl::Setup(bool loaded) {
    CUG::Setup(loaded);
    if (!loaded || !spread_after_load_) return;
    // Cleared so that a later Setup cannot overwrite slots that have been edited since.
    spread_after_load_ = false;
    // CopySlot limits itself to the stored entries: with one text and a capacity of 128 it would
    // copy nothing, so the list is grown first and each text published again.
    if (slot_type_ == SLOT_TEXT && static_cast<int>(texts_.size()) < capacity_) {
        texts_.resize(static_cast<size_t>(capacity_));
        engine_texts_.resize(capacity_);
        for (int i = 0; i < capacity_; ++i) engine_texts_.publish(i, texts_[static_cast<size_t>(i)]);
    }
    CopySlot(0, 1, capacity_ - 1);
}

CRect CControl::GetRect(int view_kind) {
    return view_kind == VIEW_PANEL ? panel_rect_ : CUG::GetRect(view_kind);
}

void CControl::SetRect(int view_kind, const CRect& r) {
    if (view_kind != VIEW_PANEL) {
        CUG::SetRect(view_kind, r);
        return;
    }
    if (r == panel_rect_) return;
    panel_rect_ = r;
    // Named with its base because generic_parameter has a Notify too.
    CUG::Notify(NOTIFY_MOVED, VIEW_PANEL);
}

void CControl::SetTitle(const CString& title) {
    CUG::SetTitle(title);
    RebuildVisualsAndUpdate();
}

ug_base* CControl::CreateDspObject() {
    ug_base* dsp = CUG::CreateDspObject();
    if (dsp) {
        // The slot is published before the command that makes the new object read it; when the
        // base creates nothing, there is nobody to tell.
        PublishCurrentSlot();
        NotifyDspClones(CONTROL_CMD_CREATED, 0);
    }
    return dsp;
}

void CControl::SendPlugValueToDsp(CPlug2* plug) {
    CUG::SendPlugValueToDsp(plug);
    if (!plug) return;
    const CString name = plug->GetName();
    if (name == "Appearance" || name == "Show Readout" || name == "Show Title On Panel") {
        RebuildVisualsAndUpdate();
    } else if (name == "MIDI Controller ID") {
        SendSettingToDsp(ug_control::cmd_controller_id, plug);
        NotifyParameter(NOTIFY_CONTROLLER_CHANGED, 0);
    } else if (name == "MIDI NRPN") {
        SendSettingToDsp(ug_control::cmd_nrpn, plug);
        NotifyParameter(NOTIFY_CONTROLLER_CHANGED2, 0);
    } else if (name == ignore_program_change) {
        // This plug decides how many slots are in use, so the current slot can move: with program
        // 5 active, a change to "1" moves it from 5 to 0. The new slot must be published before
        // the twin hears of the setting.
        PublishCurrentSlot();
        SendSettingToDsp(ug_control::cmd_ignore_program_change, plug);
    }
}

void CControl::SendSettingToDsp(int32_t command, CPlug2* plug) {
    // The engine's plugs are the audio thread's: the control takes the
    // setting as a command, with the value in it.
    if (dynamic_cast<ug_control*>(GetDspObject()))
        NotifyDspClones(command, text_to_int(plug->GetHeldValueText()));
}

// True when the plug has both flags, carries no wire but this one, and its partner, if it has one,
// carries none. A null wire matches nothing, so any connected line then gives false.
bool CControl::names_itself_by(const CPlug2& plug, const CLine2* wire) {
    constexpr int32_t renamed_spare = IO_AUTODUPLICATE | IO_RENAME;
    if ((plug.GetFlags() & renamed_spare) != renamed_spare) return false;
    for (const CLine2* other : plug.GetLines())
        if (other != wire) return false;
    const CPlug2* partner = plug.GetPartner();
    return !partner || partner->GetLineCount() == 0;
}

void CControl::OnLineConnected(CLine2* wire) {
    CPlug2* source = wire ? wire->GetSource() : nullptr;
    // A count other than 1 means the output already drives something, so a second wire leaves
    // title, range and values alone.
    if (!source || source->GetOwner() != this || source->GetLineCount() != 1 ||
        source->GetDatatype() == DT_MIDI)
        return;
    CPlug2* destination = wire->GetDestination();
    if (!destination) return;
    // The wire may end at a plug that merely leads on to a module. Title and value come from the
    // plug the wire touches; range, file filter and flags come from the module end.
    CPlug2* target = destination->GetModuleEnd();
    if (!target || target == source) return;
    // A spare this wire gives its name to has none of its own yet ("Spare"):
    // the control keeps its title.
    if (!names_itself_by(*destination, wire)) SetTitle(destination->GetName());
    hint_ = CString();
    SetRange(target->GetRange());
    SetFileFilter(target->GetFileFilter());
    RefreshValue();
    const CString value = destination->GetHeldValueText();
    // An input with no held value leaves the slots as they are.
    if (!value.IsEmpty()) SetAllSlotsText(value);
    if (target->GetFlags() & IO_SETTING) {
        // Set after the value has gone into all slots: from here on slot 0 is current, and it then
        // holds the same value as the slot used before.
        if (CPlug2* ignore = FindPlugByName(ignore_program_change)) ignore->StoreValueText("1");
    }
}

void CControl::DropDanglingPlug(CPlug2* plug) {
    // Inputs of a panel control are never dropped.
    if (plug && plug->GetDirection() != DR_IN && plug->GetLineCount() == 0) CUG::DropDanglingPlug(plug);
}

// The program passed in is ignored: the slot is worked out again from the parent container, which
// must already have switched. Listeners are told, but the twin gets no command and finds the new
// slot at its next read.
void CControl::OnPatchChange(int) {
    if (GetSlotCount() <= 1) return;
    PublishCurrentSlot();
    NotifyValueChanged(false);
}

void CControl::Refresh() {
    auto* dsp = dynamic_cast<ug_control*>(GetDspObject());
    if (!dsp) return;
    // The text rounds: a value a host or controller set would come back
    // changed.
    double precise = 0.0;
    const int i = ResolveIndex(-1);
    // Stored directly, not through SetSlotDouble, which would send the twin its own value back.
    // Float and other types, and a twin that offers no precise value, go through the text instead.
    if (GetDatatype() == SLOT_DOUBLE && InSlots(i) && dsp->get_value_precise(precise))
        StoreDouble(i, precise);
    else
        ParseSlotValue(-1, dsp->get_value_text());
    MarkDocumentModified();
    NotifyParameter(NOTIFY_VALUE_CHANGED, 1);
}

// --- parameter -------------------------------------------------------------------------

int CControl::GetMidiControllerId() const {
    // FindParameter is not const, hence the cast; -1 means the control has no such parameter.
    generic_parameter* p = const_cast<CControl*>(this)->FindParameter("MIDI Controller ID", false);
    return p ? text_to_int(p->GetValueText()) : -1;
}

int CControl::GetNrpn() const {
    generic_parameter* p = const_cast<CControl*>(this)->FindParameter("MIDI NRPN", false);
    return p ? text_to_int(p->GetValueText()) : -1;
}

void CControl::SetMidiControllerId(int id) {
    if (generic_parameter* p = FindParameter("MIDI Controller ID", false)) p->SetValueText(int_to_text(id));
    NotifyParameter(NOTIFY_CONTROLLER_CHANGED, 0);
}

void CControl::SetNrpn(int nrpn) {
    // An NRPN number is 14 bits, two 7-bit MIDI data bytes, so 20000 becomes 16383 and -1 becomes
    // 0. Listeners are told even when the parameter does not exist.
    nrpn = std::clamp(nrpn, 0, 16383);
    if (generic_parameter* p = FindParameter("MIDI NRPN", false)) p->SetValueText(int_to_text(nrpn));
    NotifyParameter(NOTIFY_CONTROLLER_CHANGED2, 0);
}
