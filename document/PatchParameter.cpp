/*
 * Stores a value for each program and keeps the bound control, the value variable and the DSP twin
 * in step with the active slot. A panel edit enters through OnControlChanged, is stored, shown
 * through value_ and sent as "ppc"; program changes, DSP messages and chunk data take other ways
 * in but end in the same slots. The flags binding_, from_dsp_ and host_quiet_, set for one scope
 * at a time, keep these paths from echoing into each other. Sending needs a manager with an engine
 * and otherwise does nothing. Chunk records are read in full before a slot changes.
 */
#include "document/PatchParameter.h"

#include "document/CPatchManager.h"
#include "document/CPlug2.h"
#include "document/CUG.h"
#include "document/document_file_version.h"
#include "document/outside_value.h"
#include "document/patch_value_codec.h"
#include "document/persistance_registry.h"
#include "engine/QvAudioMaster.h"
#include "engine/helpers.h"
#include "engine/it_enum_list.h"
#include "engine/my_msg_que_stream.h"
#include "framework/CArchive.h"

#include <algorithm>
#include <cmath>

namespace {

// Document versions from which the parameter record holds each field.
constexpr int version_with_plug = 95310;         // above
constexpr int version_with_name = 95390;         // above
constexpr int version_with_flags = 95400;        // above
constexpr int version_with_private_flag = 95600; // above

// Holds one chunk record between reading and applying. The type id lets ApplyProgramValues refuse
// a foreign record before ApplyValues casts back to this class without a check of its own.
template <class T> class program_values_of : public program_values {
public:
    explicit program_values_of(int type) : type_(type) {}
    int type_id() const override { return type_; }
    int size() const override { return static_cast<int>(values.size()); }
    std::vector<T> values;

private:
    int type_;
};

template <class T> T make_default() {
    return T{};
}

CString value_text(short v, const MetaData_enum& m) {
    return enum_value_to_text(m.GetEnumList(), v);
}
CString value_text(const CString& v, const MetaData_filename&) {
    return v;
}
CString value_text(bool v, const MetaData_none&) {
    return v ? "true" : "false";
}
CString value_text(float v, const MetaData_float&) {
    return float_to_text(v, -1);
}
CString value_text(int v, const MetaData_none&) {
    return int_to_text(v);
}

// Slot texts for tools and tests: numbers as numbers.
CString slot_text(short v) {
    return int_to_text(v);
}
CString slot_text(const CString& v) {
    return v;
}
CString slot_text(bool v) {
    return v ? "1" : "0";
}
CString slot_text(float v) {
    return double_to_text(v);
}
CString slot_text(int v) {
    return int_to_text(v);
}

} // namespace

// Ties each value type to its UI and DSP ids. A further value type needs at least a specialisation
// here, a registry entry below and an instantiation at the end of the file.
template <> struct patch_parameter_ids<short> {
    static constexpr int ui = PP_TYPE_ENUM, dsp = DSP_PP_TYPE_ENUM;
};
template <> struct patch_parameter_ids<CString> {
    static constexpr int ui = PP_TYPE_TEXT, dsp = DSP_PP_TYPE_TEXT;
};
template <> struct patch_parameter_ids<bool> {
    static constexpr int ui = PP_TYPE_BOOL, dsp = DSP_PP_TYPE_BOOL;
};
template <> struct patch_parameter_ids<float> {
    static constexpr int ui = PP_TYPE_FLOAT, dsp = DSP_PP_TYPE_FLOAT;
};
template <> struct patch_parameter_ids<int> { static constexpr int ui = PP_TYPE_INT, dsp = DSP_PP_TYPE_INT; };

// --- registry -------------------------------------------------------------------

template <> persistance_registry<PatchParameter_base>& persistance_registry<PatchParameter_base>::instance() {
    // An object of the library, not of the heap: it goes when the library
    // unloads, and a host that loads and unloads the plug-in leaks nothing.
    static persistance_registry table;
    // The lambda runs once, when this static is initialised on the first call; later calls find
    // the table filled. The makers use nothrow new, so a failed allocation gives a null pointer.
    static const bool filled = [] {
        persistance_registry* r = &table;
        r->add(PP_TYPE_ENUM,
               [] { return static_cast<PatchParameter_base*>(new (std::nothrow) PatchParameterEnum); });
        r->add(PP_TYPE_TEXT,
               [] { return static_cast<PatchParameter_base*>(new (std::nothrow) PatchParameterText); });
        r->add(PP_TYPE_BOOL,
               [] { return static_cast<PatchParameter_base*>(new (std::nothrow) PatchParameterBool); });
        r->add(PP_TYPE_FLOAT,
               [] { return static_cast<PatchParameter_base*>(new (std::nothrow) PatchParameterFloat); });
        r->add(PP_TYPE_INT,
               [] { return static_cast<PatchParameter_base*>(new (std::nothrow) PatchParameterInt); });
        return true;
    }();
    (void)filled;
    return table;
}

PatchParameter_base* create_ui_patch_parameter(int type_id) {
    return ui_persistance_registry::instance().create(type_id);
}

// --- base -----------------------------------------------------------------------

PatchParameter_base::PatchParameter_base()
    : name_(this), ignore_program_change_(this), private_(this), controller_id_(this) {
    controller_id_.SetValueSilently(-1);
}

PatchParameter_base::~PatchParameter_base() {
    // Leaves the plug's listeners; otherwise the plug would later notify a watch_ that no longer
    // exists.
    SetPlug(nullptr);
}

void PatchParameter_base::plug_watch::OnNotify(Notifier* sender, int code, intptr_t) {
    if (code != NOTIFY_DESTROYED) return;
    // Leaves the list here and clears plug_ directly, so a later SetPlug or the destructor does
    // not reach for the plug that has gone.
    sender->RemoveListener(this);
    owner->plug_ = nullptr;
}

void PatchParameter_base::SetPlug(CPlug2* plug) {
    // Returning early for the same plug keeps watch_ from joining its list twice.
    if (plug == plug_) return;
    if (plug_) plug_->RemoveListener(&watch_);
    plug_ = plug;
    if (plug_) plug_->AddListener(&watch_);
}

void PatchParameter_base::OnFeatureChanged(generic_variable* v) {
    if (v == &controller_id_) {
        // One parameter learns at a time: the one asking now takes over.
        if (GetControllerId() == learn_request && manager_) manager_->EndLearnsBut(this);
        // A learn request goes out as well, as the id -2. The controller that answers it arrives
        // as "lern" in on_message.
        SendControllerId();
    }
    // Turning the flag off sends the values of all 128 programs; turning it on sends just the
    // short mark that SendProgramValues writes for that case.
    if (v == &ignore_program_change_) SendProgramValues(0, program_count - 1);
}

// The result indexes values_ without a further check, through ActiveSlot, so it has to stay within
// 0..127.
int PatchParameter_base::CurrentProgram() const {
    return manager_ ? CPatchManager::ClampProgram(manager_->GetCurrentProgram()) : 0;
}

QvAudioMaster* PatchParameter_base::Engine() const {
    return manager_ ? manager_->GetDspEngine() : nullptr;
}

void PatchParameter_base::SendToDsp(uint8_t flag) {
    QvAudioMaster* e = Engine();
    if (!e) return;
    my_msg_que_output_stream s(e->GetUiQueue(), get_handle(), fourcc("ppc"));
    // The flag goes before the value, in the order on_message reads it: 0 for a changed value, 1
    // for a program change.
    s.write(&flag, 1);
    WriteValue(s);
    s.send();
}

void PatchParameter_base::SendProgramValues(int first, int last) {
    QvAudioMaster* e = Engine();
    if (!e) return;
    if (IgnoresProgramChange()) {
        my_msg_que_output_stream s(e->GetUiQueue(), get_handle(), fourcc("ppv"));
        // First 0 with count -1 is the mark for a parameter that ignores program changes; no
        // values follow it.
        s.write_int(0);
        s.write_int(-1);
        s.send();
        return;
    }
    first = std::max(first, 0);
    last = std::min(last, program_count - 1);
    // Messages of a bounded size, however long the texts: a ring has room
    // for a few of them at any time.
    constexpr int message_room = 1024;
    // Counts what WriteSlotValue would write without storing it, since the size of a text is known
    // only once it is encoded.
    struct byte_count : my_output_stream {
        int n = 0;
        void write(const void*, int count) override { n += count; }
    };
    while (first <= last) {
        int end = first;
        // Each slot is measured before the test, so the one that passes the limit is left for the
        // next message. With values of 400 bytes, programs 0 and 1 make 800 and program 2 makes
        // 1200, so the message holds 0 and 1 and the next starts at 2. The first slot is taken
        // whatever its size; without that, a value above 1024 bytes would keep the loop from
        // moving on.
        for (byte_count size; end <= last; ++end) {
            WriteSlotValue(size, end);
            if (size.n > message_room && end > first) break;
        }
        my_msg_que_output_stream s(e->GetUiQueue(), get_handle(), fourcc("ppv"));
        s.write_int(first);
        s.write_int(end - first);
        for (int i = first; i < end; ++i) WriteSlotValue(s, i);
        s.send();
        first = end;
    }
}

void PatchParameter_base::SendControllerId() {
    QvAudioMaster* e = Engine();
    if (!e) return;
    my_msg_que_output_stream s(e->GetUiQueue(), get_handle(), fourcc("CCID"));
    s.write_int(GetControllerId());
    s.send();
}

// The order of the fields is the message format, so the reading side must change with it. Without
// a plug that has an owner, the module handle is 0 and the plug index -1.
void PatchParameter_base::WriteInit(my_output_stream& s) const {
    CUG* module = plug_ ? plug_->GetOwner() : nullptr;
    s.write_int(static_cast<int32_t>(get_handle()));
    s.write_int(module ? static_cast<int32_t>(module->GetHandle()) : 0);
    s.write_int(module ? module->GetPatchPlugIndex(plug_) : -1);
    s.write_int(GetControllerId());
    WriteValue(s);
    WriteMetadata(s);
}

void PatchParameter_base::on_message(int32_t id, my_input_stream& s) {
    if (id == fourcc("lern")) {
        const int32_t controller = s.read_int();
        // A message cut short leaves the controller id as it was.
        if (!s.failed()) SetControllerId(controller);
    } else if (id == fourcc("ppc")) {
        uint8_t flag = 0;
        if (s.read(&flag, 1) < 1) return s.mark_failed();
        // The sender's flag byte becomes host_quiet_ while the value is stored, so a change that
        // began as host automation is not reported to the host again. The old state returns at the
        // end of the scope, also on a throw.
        flag_scope quiet(host_quiet_, flag);
        OnDspValue(s);
    } else if (id == fourcc("ppca")) {
        float n = 0;
        if (s.read(&n, 4) < 4) return s.mark_failed();
        // from_dsp_ is not set on this path, so unlike "ppc" the resulting value does go to the
        // twin when it differs from the slot.
        SetNormalised(n);
    }
}

void PatchParameter_base::Serialize(CArchive& ar) {
    if (ar.IsStoring())
        throw CArchiveException(CArchiveException::genericException, "patch parameters are only read");
    const int v = document_file_version();
    int32_t key = 0;
    ar >> key;
    key_ = key;
    // Each gate is strict and adds the next field of the record. A document of version 95400 gives
    // key, plug and name, while the flags and the controller id keep what the constructor set.
    if (v > version_with_plug) {
        CPlug2* plug = nullptr;
        ar.ReadReference(plug);
        SetPlug(plug);
    }
    if (v > version_with_name) {
        CString name;
        ar >> name;
        name_.SetValueSilently(name);
    }
    if (v > version_with_flags) {
        uint8_t ignore = 0;
        int32_t controller = -1;
        ar >> ignore >> controller;
        // Set silently, because OnFeatureChanged would answer a change of this flag by sending
        // program values before SerializeValues has read them.
        ignore_program_change_.SetValueSilently(ignore != 0);
        controller_id_.SetValueSilently(controller);
        stored_controller_id_ = controller;
    }
    if (v > version_with_private_flag) {
        uint8_t hidden = 0;
        ar >> hidden;
        private_.SetValueSilently(hidden != 0);
    }
    SerializeValues(ar);
}

void PatchParameter_base::WriteProgramValues(CArchive& ar, int first, int last) const {
    if (IgnoresProgramChange()) first = last = 0;
    first = std::clamp(first, 0, program_count - 1);
    // The lower bound first - 1 lets an empty range through as a count of 0: first 5 with last 2
    // makes last 4, and 4 - 5 + 1 is 0. Programs 0 to 200 become 0 to 127, a count of 128.
    last = std::clamp(last, first - 1, program_count - 1);
    ar << static_cast<int32_t>(last - first + 1);
    WriteValues(ar, first, last);
}

void PatchParameter_base::SerializePrograms(CArchive& ar, int first, int last) {
    if (ar.IsStoring()) {
        WriteProgramValues(ar, first, last);
        return;
    }
    // If reading throws, no slot has changed yet.
    std::unique_ptr<program_values> v = ReadProgramValues(ar);
    ApplyProgramValues(*v, first, last);
}

bool PatchParameter_base::ApplyProgramValues(const program_values& v, int first, int last, bool only_first) {
    // This test is what makes the unchecked cast in ApplyValues valid, so it has to come first.
    if (v.type_id() != GetTypeId()) return false;
    if (IgnoresProgramChange()) first = last = 0;
    ApplyValues(v, first, last, only_first);
    const int current = CurrentProgram();
    // When programs 10 to 20 are loaded while 15 is current, the new value of 15 is pushed to the
    // control end and value_ as well; while 30 is current, the slots and the twin are enough. A
    // parameter that ignores program changes uses slot 0 for every program, so it is pushed each
    // time.
    if (IgnoresProgramChange() || (current >= first && current <= last)) OnProgramChange(current);
    return true;
}

// --- typed ----------------------------------------------------------------------

template <class T, class Meta> PatchParameter<T, Meta>::PatchParameter() : value_(this), control_(this) {}

template <class T, class Meta>
PatchParameter<T, Meta>::PatchParameter(const T& initial) : value_(this), control_(this), initial_(initial) {
    values_.fill(initial);
    value_.SetValueSilently(initial);
}

template <class T, class Meta> PatchParameter<T, Meta>::~PatchParameter() {
    control_.Disconnect();
}

// Applied when a value is used as well as when it is stored, since loaded slots keep an enum value
// as it came, even one the bound list does not hold.
template <class T, class Meta> T PatchParameter<T, Meta>::Valid(const T& v) const {
    if constexpr (std::is_same_v<T, short>) {
        // Without a bound list there is nothing to check against.
        if (!control_.IsConnected()) return v;
        return static_cast<short>(enum_list_valid_value(CurrentMeta().GetEnumList(), v));
    } else {
        return v;
    }
}

template <class T, class Meta> void PatchParameter<T, Meta>::OnControlChanged(generic_control*) {
    // While BindControl connects, a change carries the plug's own value, which must not replace
    // the stored one.
    if (binding_) return;
    const T v = Valid(control_.GetValue());
    T& slot = values_[static_cast<size_t>(ActiveSlot())];
    // When SetProgramValue or OnProgramChange writes a value the slot already holds, the notice
    // ends here and nothing is sent a second time.
    if (same_feature_value(v, slot)) return;
    // Stored before value_ tells its listeners, so one that asks for the active value gets the new
    // one.
    slot = v;
    value_.SetValue(v);
    if (!from_dsp_) SendToDsp(0);
}

template <class T, class Meta> bool PatchParameter<T, Meta>::BindControl(generic_feature* variable) {
    if (control_.IsConnected()) return false;
    // Copied before connecting and written back afterwards, outside the binding_ scope. By then
    // the control has its metadata, so Valid can check an enum against the bound list.
    const T v = values_[static_cast<size_t>(ActiveSlot())];
    bool ok = false;
    {
        flag_scope binding(binding_, 1);
        ok = control_.Connect(variable);
    }
    control_.SetValue(Valid(v));
    value_.SetValue(ActiveValue());
    return ok;
}

template <class T, class Meta> void PatchParameter<T, Meta>::OnProgramChange(int) {
    flag_scope quiet(host_quiet_, 1);
    // The argument is not used: the slot follows from the manager's current program, so the
    // manager must have moved to the new program before it calls this.
    const T v = ActiveValue();
    control_.SetValue(v);
    value_.SetValue(v);
    // A program the engine selected is playing there already, with this
    // value or a newer one.
    CPatchManager* m = GetManager();
    if (!(m && m->IsFollowingEngine())) SendToDsp(1);
}

template <class T, class Meta> int PatchParameter<T, Meta>::GetTypeId() const {
    return patch_parameter_ids<T>::ui;
}

template <class T, class Meta> int PatchParameter<T, Meta>::GetDspTypeId() const {
    return patch_parameter_ids<T>::dsp;
}

template <class T, class Meta> int PatchParameter<T, Meta>::GetDatatype() const {
    return feature_datatype<T>::value;
}

template <class T, class Meta> void PatchParameter<T, Meta>::SendMetadata() {
    if constexpr (std::is_same_v<T, short>) {
        QvAudioMaster* e = Engine();
        if (!e) return;
        my_msg_que_output_stream s(e->GetUiQueue(), get_handle(), fourcc("meta"));
        s.write_string(CurrentMeta().GetEnumList());
        s.send();
    }
}

template <class T, class Meta> void PatchParameter<T, Meta>::WriteValue(my_output_stream& s) const {
    patch_value_codec<T>::write(s, ActiveValue());
}

template <class T, class Meta> void PatchParameter<T, Meta>::WriteMetadata(my_output_stream& s) const {
    patch_meta_codec<Meta>::write(s, CurrentMeta());
}

template <class T, class Meta> bool PatchParameter<T, Meta>::OnDspValue(my_input_stream& s) {
    T v = make_default<T>();
    // A message without a readable value returns before a slot is touched.
    if (!patch_value_codec<T>::read(s, v)) return false;
    // Covers both places that could send the value back: OnControlChanged, when the control is
    // bound, and SetProgramValue itself.
    flag_scope from_dsp(from_dsp_, 1);
    SetProgramValue(CurrentProgram(), v);
    return true;
}

template <class T, class Meta> void PatchParameter<T, Meta>::SetProgramValue(int program, const T& value) {
    if (!IsProgram(program)) return;
    // Another program's value goes only to its slot and the twin. The control end and value_ show
    // the current program and stay as they are.
    if (program != CurrentProgram()) {
        values_[static_cast<size_t>(program)] = value;
        SendProgramValues(program, program);
        return;
    }
    if (control_.IsConnected()) control_.SetValue(value);
    // Unbound, or the variable held the value already: the slot still
    // takes it, and so does the twin.
    T& slot = values_[static_cast<size_t>(ActiveSlot())];
    const T v = Valid(value);
    // With a bound control, OnControlChanged has usually stored and sent the value by now, so the
    // two are equal and it does not go out twice.
    if (!same_feature_value(slot, v)) {
        slot = v;
        if (!from_dsp_) SendToDsp(0);
    }
    value_.SetValue(v);
}

template <class T, class Meta> T PatchParameter<T, Meta>::GetProgramValue(int program) const {
    return IsProgram(program) ? values_[static_cast<size_t>(program)] : T{};
}

template <class T, class Meta> void PatchParameter<T, Meta>::SetNormalised(float n) {
    T v = make_default<T>();
    // A conversion that answers false leaves the slot alone; this is how int and text ignore the
    // call.
    if (!patch_value_scale<T, Meta>::from(n, CurrentMeta(), v)) return;
    SetProgramValue(CurrentProgram(), v);
}

template <class T, class Meta> float PatchParameter<T, Meta>::GetNormalised() const {
    return patch_value_scale<T, Meta>::to(ActiveValue(), CurrentMeta());
}

template <class T, class Meta> CString PatchParameter<T, Meta>::GetValueText() const {
    return value_text(ActiveValue(), CurrentMeta());
}

template <class T, class Meta> void PatchParameter<T, Meta>::CopyValue(int from, int first, int last) {
    if (!IsProgram(from) || last < first) return;
    const T v = values_[static_cast<size_t>(from)];
    // The range is cut to the existing slots: first -3 with last 2 fills programs 0 to 2.
    // SendProgramValues cuts its range in the same way.
    for (int i = std::max(first, 0); i <= std::min(last, program_count - 1); ++i)
        values_[static_cast<size_t>(i)] = v;
    SendProgramValues(first, last);
}

template <class T, class Meta> CString PatchParameter<T, Meta>::GetSlotValueText(int program) const {
    return IsProgram(program) ? slot_text(values_[static_cast<size_t>(program)]) : CString();
}

template <class T, class Meta>
std::unique_ptr<program_values> PatchParameter<T, Meta>::ReadProgramValues(CArchive& ar) const {
    int32_t count = 0;
    ar >> count;
    if (count < 0)
        throw CArchiveException(CArchiveException::badIndex, CString::Formatted("value count %d", count));
    // Compares the count with the bytes left before looping, so a damaged count fails here. The
    // minimum size is used because a text has no fixed length.
    ar.EnsureAvailable(static_cast<uint64_t>(count), patch_value_codec<T>::min_archive_bytes);
    auto v = std::make_unique<program_values_of<T>>(GetTypeId());
    v->values.reserve(static_cast<size_t>(std::min(count, program_count)));
    for (int32_t i = 0; i < count; ++i) {
        T x = make_default<T>();
        patch_value_codec<T>::load(ar, x);
        if constexpr (std::is_floating_point_v<T>) {
            // The values are still in a local object, so throwing here leaves the parameter
            // unchanged.
            if (!std::isfinite(x))
                throw CArchiveException(CArchiveException::genericException, "a value that is not a number");
        }
        // Values past the last slot are read but not kept, which leaves the archive at the end of
        // the record: a count of 200 reads 200 values and keeps 128.
        if (i < program_count) v->values.push_back(x);
    }
    return v;
}

template <class T, class Meta>
void PatchParameter<T, Meta>::ApplyValues(const program_values& pv, int first, int, bool only_first) {
    const auto& v = static_cast<const program_values_of<T>&>(pv);
    // With only_first a record of several values fills a single slot; an empty record gives 0 and
    // fills none.
    const int n = only_first ? std::min(v.size(), 1) : v.size();
    int i = 0;
    for (; i < n; ++i) {
        const int slot = first + i;
        if (!IsProgram(slot)) break;
        // As stored: a value beyond the range a host sees (a module's value
        // past its top, a float whose range nobody set) is still the value,
        // and the next chunk holds it again.
        values_[static_cast<size_t>(slot)] = v.values[static_cast<size_t>(i)];
    }
    // Sends just the slots that were filled. Four values from program 126 on fill 126 and 127, i
    // stops at 2 and the range is 126 to 127. With no values the range ends before it starts, so
    // no values are sent.
    SendProgramValues(first, first + i - 1);
}

template <class T, class Meta>
void PatchParameter<T, Meta>::WriteSlotValue(my_output_stream& s, int program) const {
    patch_value_codec<T>::write(s, IsProgram(program) ? values_[static_cast<size_t>(program)] : T{});
}

template <class T, class Meta>
void PatchParameter<T, Meta>::WriteValues(CArchive& ar, int first, int last) const {
    // Has no bounds check: WriteProgramValues has already cut the range to existing slots, and an
    // empty range ends at first - 1, so the loop does not run.
    for (int i = first; i <= last; ++i) patch_value_codec<T>::store(ar, values_[static_cast<size_t>(i)]);
}

template <class T, class Meta> void PatchParameter<T, Meta>::SerializeValues(CArchive& ar) {
    int32_t type = 0, count = 0;
    ar >> type >> count;
    if (count < 0)
        throw CArchiveException(CArchiveException::badIndex, CString::Formatted("value count %d", count));
    ar.EnsureAvailable(static_cast<uint64_t>(count), patch_value_codec<T>::min_archive_bytes);
    for (int32_t i = 0; i < count; ++i) {
        T x = make_default<T>();
        patch_value_codec<T>::load(ar, x);
        // Extra values are read past to keep the archive in place; with fewer than 128, the
        // remaining slots keep what they held.
        if (i < program_count) values_[static_cast<size_t>(i)] = x;
    }
    // A loaded parameter takes program 0's value as its initial one.
    initial_ = values_[0];
    value_.SetValueSilently(values_[0]);
}

// The member templates are defined in this file, and the header's extern declarations keep other
// files from instantiating them, so these lines provide the code they link to.
template class PatchParameter<short, MetaData_enum>;
template class PatchParameter<CString, MetaData_filename>;
template class PatchParameter<bool, MetaData_none>;
template class PatchParameter<float, MetaData_float>;
template class PatchParameter<int, MetaData_none>;
