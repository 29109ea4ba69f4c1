/*
 * Holds one parameter's value on the DSP side and carries it between the UI, MIDI and the module's
 * plug. The untyped base reads messages and decides where a value goes next; the template below it
 * converts, stores and serialises the value for each type. A change is stored in value_ first,
 * then copied to the current program's slot, then sent on, because the sending methods read
 * value_. Module updates travel as events to the plug at the far end of the wire, and UI updates
 * as "ppc" messages.
 */
#include "document/dsp_patch_parameter.h"

#include "document/dsp_patch_manager.h"
#include "document/patch_value_codec.h"
#include "document/persistance_registry.h"
#include "document/variable.h"
#include "engine/QvAudioMaster.h"
#include "engine/UPlug.h"
#include "engine/automation_sender.h"
#include "engine/connector.h"
#include "engine/helpers.h"
#include "engine/my_msg_que_stream.h"
#include "engine/ug_container.h"

#include <new>
#include <string>

// --- registry -------------------------------------------------------------------

template <>
persistance_registry<dsp_patch_parameter_base>& persistance_registry<dsp_patch_parameter_base>::instance() {
    // An object of the library, not of the heap: it goes when the library
    // unloads, and a host that loads and unloads the plug-in leaks nothing.
    static persistance_registry table;
    // Initialising a local static runs the lambda once, even when two threads make the first call
    // together, so no type is added twice. It needs table to exist already, which the order of the
    // two statics ensures.
    static const bool filled = [] {
        persistance_registry* r = &table;
        r->add(DSP_PP_TYPE_TEXT, [] {
            return static_cast<dsp_patch_parameter_base*>(new (std::nothrow) dsp_patch_parameter_text);
        });
        r->add(DSP_PP_TYPE_ENUM, [] {
            return static_cast<dsp_patch_parameter_base*>(new (std::nothrow) dsp_patch_parameter_enum);
        });
        r->add(DSP_PP_TYPE_FLOAT, [] {
            return static_cast<dsp_patch_parameter_base*>(new (std::nothrow) dsp_patch_parameter_float);
        });
        r->add(DSP_PP_TYPE_BOOL, [] {
            return static_cast<dsp_patch_parameter_base*>(new (std::nothrow) dsp_patch_parameter_bool);
        });
        r->add(DSP_PP_TYPE_INT, [] {
            return static_cast<dsp_patch_parameter_base*>(new (std::nothrow) dsp_patch_parameter_int);
        });
        return true;
    }();
    (void)filled;
    return table;
}

dsp_patch_parameter_base* create_dsp_patch_parameter(int type_id) {
    return dsp_persistance_registry::instance().create(type_id);
}

// --- base -----------------------------------------------------------------------

dsp_patch_parameter_base::~dsp_patch_parameter_base() {
    // The engine remembered at registration is used, so this does not depend on the manager still
    // leading to one.
    if (registered_in_) registered_in_->UnregisterMsgTarget(this);
}

QvAudioMaster* dsp_patch_parameter_base::Engine() const {
    return manager_ ? manager_->GetEngine() : nullptr;
}

// The fields have to be read in the order they were written: handle, module handle, plug position,
// controller id, value, metadata. Registration comes last, so a twin whose record is cut short
// never enters the engine's handle map.
bool dsp_patch_parameter_base::Init(my_input_stream& s) {
    const auto handle = static_cast<qv::msg_handle>(s.read_int());
    module_handle_ = s.read_int();
    plug_position_ = s.read_int();
    controller_id_ = s.read_int();
    if (s.failed() || !ReadValue(s) || !ReadMetadata(s)) return false;
    if (QvAudioMaster* e = Engine()) {
        e->RegisterMsgTarget(this, handle);
        registered_in_ = e;
    } else {
        set_handle(handle);
    }
    return true;
}

void dsp_patch_parameter_base::on_message(int32_t id, my_input_stream& s) {
    if (id == fourcc("CCID")) {
        const int32_t midi_id = s.read_int();
        if (s.failed()) return;
        controller_id_ = midi_id;
        if (manager_) manager_->SetController(this, midi_id);
    } else if (id == fourcc("meta")) {
        ReadMetadata(s);
    } else if (id == fourcc("ppc")) {
        uint8_t flag = 0;
        if (s.read(&flag, 1) < 1) return s.mark_failed();
        if (!ReadValue(s)) return;
        // Stored in the program's slot before it is sent, so that leaving this program and coming
        // back brings the edited value, not the older one.
        KeepForCurrentProgram();
        SendToModule(flag);
    } else if (id == fourcc("ppv")) {
        if (!ReadProgramValues(s)) s.mark_failed();
    } else if (id == fourcc("ppca")) {
        float n = 0;
        if (s.read(&n, 4) < 4) return s.mark_failed();
        SetNormalised(n);
    }
}

void dsp_patch_parameter_base::KeepForCurrentProgram() {
    if (manager_) KeepForProgram(manager_->GetCurrentProgram());
}

void dsp_patch_parameter_base::OnProgramChange(int program) {
    // A twin that does not follow programs answers false here; its value stays and its module
    // hears nothing.
    if (TakeProgramValue(program)) SendToModule(1);
}

UPlug* dsp_patch_parameter_base::FarPlug() const {
    // Answers the other end of the first connector only, whichever way round that connector was
    // made; none while the plug is unwired.
    if (!plug_ || plug_->connectors.empty()) return nullptr;
    const connector* c = plug_->connectors.front();
    return c->source == plug_ ? c->destination : c->source;
}

void dsp_patch_parameter_base::SendToModule(int32_t flag) {
    if (!plug_ || plug_->direction == DR_OUT) return;
    UPlug* far = FarPlug();
    if (!far || !far->owner) return;
    far->owner->reactivate();
    // The clock is read after reactivate, so the event carries the time the owner has once it is
    // active again.
    PostValueEvent(far->owner->clock);
    const float x = GetNormalised();
    // Text has no normalised form and answers -1, so its changes reach the module but not the
    // automation sender.
    if (x < 0.0f || !manager_) return;
    if (ug_container* c = manager_->GetContainer())
        if (automation_sender* sender = c->get_automation_sender())
            sender->on_parameter_change(x, controller_id_, flag);
}

void dsp_patch_parameter_base::PostValueEvent(uint32_t time) {
    UPlug* far = FarPlug();
    if (!far || !far->owner) return;
    plug_owner* m = far->owner;
    // The destination plug travels in the event as an integer-sized pointer.
    ug_event* e = m->new_event(time, UET_SET_PIN, 0, 0, reinterpret_cast<intptr_t>(far));
    if (!e) return;
    // Fills just one of the two: parm2 for plain values, extra for text, whose new buffer goes
    // with the event and is not freed here.
    GetValueWords(e->parm2, e->extra);
    m->add_event(e, true);
}

void dsp_patch_parameter_base::SendToUi(uint8_t flag) {
    lock_free_fifo* q = manager_ ? manager_->GetUiQueue() : nullptr;
    if (!q) return;
    my_msg_que_output_stream s(*q, get_handle(), fourcc("ppc"));
    s.write(&flag, 1);
    WriteValue(s);
    s.send();
}

// Reports what the plug holds now, in the same layout as SendToUi, without touching value_ or the
// program slots.
void dsp_patch_parameter_base::SendValueToUi(const UPlug* plug) {
    lock_free_fifo* q = manager_ ? manager_->GetUiQueue() : nullptr;
    if (!q || !plug) return;
    my_msg_que_output_stream s(*q, get_handle(), fourcc("ppc"));
    const uint8_t flag = 0;
    s.write(&flag, 1);
    WritePlugValue(s, plug);
    s.send();
}

// --- typed ----------------------------------------------------------------------

namespace {

// Where a plug keeps its value: its variable, else its inline storage.
template <class T> const T* plug_value(const UPlug* p) {
    if constexpr (std::is_same_v<T, CString>) {
        // Text is never looked for in the inline storage; without a variable there is no value to
        // point at.
        return p->data ? static_cast<const CString*>(p->data) : nullptr;
    } else {
        if (p->data) return static_cast<const T*>(p->data);
        return reinterpret_cast<const T*>(&p->storage);
    }
}

} // namespace

template <class T, class Meta> void dsp_patch_parameter<T, Meta>::OnController(uint32_t time, float n) {
    if constexpr (std::is_same_v<T, int> || std::is_same_v<T, CString>) {
        (void)time;
        (void)n;
        return;
    } else {
        T v{};
        // When the scale cannot convert the position, the old value stays and nothing is sent.
        if (!patch_value_scale<T, Meta>::from(n, meta_, v)) return;
        // Floats post every move, even to the same value; enums and bools
        // only changes.
        if constexpr (!std::is_same_v<T, float>) {
            if (v == value_) return;
        }
        value_ = v;
        KeepForCurrentProgram();
        // Posts at the controller's own time and bypasses SendToModule, so a MIDI move is not
        // passed to the automation sender.
        PostValueEvent(time);
        SendToUi(0);
    }
}

template <class T, class Meta> void dsp_patch_parameter<T, Meta>::SetNormalised(float n) {
    if constexpr (std::is_same_v<T, int> || std::is_same_v<T, CString>) {
        (void)n;
        return;
    } else {
        T v{};
        if (!patch_value_scale<T, Meta>::from(n, meta_, v)) return;
        // Only enums stop at an unchanged value here; bools and floats are sent on again.
        if constexpr (std::is_same_v<T, short>) {
            if (v == value_) return;
        }
        value_ = v;
        KeepForCurrentProgram();
        SendToModule(0);
        SendToUi(1);
    }
}

// The message is the first program, a count, then that many values. A negative count ends program
// following; a count of zero turns it on and leaves the slots as they are.
template <class T, class Meta> bool dsp_patch_parameter<T, Meta>::ReadProgramValues(my_input_stream& s) {
    const int32_t first = s.read_int();
    const int32_t count = s.read_int();
    if (s.failed()) return false;
    if (count < 0) {
        follows_programs_ = false;
        return true;
    }
    for (int32_t i = 0; i < count; ++i) {
        T v{};
        // Slots filled before a failed read keep their new values, while follows_programs_ stays
        // as it was.
        if (!patch_value_codec<T>::read(s, v)) return false;
        // The sum is 64-bit because first 2147483647 with i 1 would overflow 32 bits. Values
        // outside the range are still read, to keep the stream in step: first -2 and count 5 skips
        // two values and stores programs 0, 1 and 2.
        const int64_t program = int64_t(first) + i;
        if (program >= 0 && program < program_count) programs_[static_cast<size_t>(program)] = v;
    }
    follows_programs_ = true;
    return true;
}

template <class T, class Meta> bool dsp_patch_parameter<T, Meta>::TakeProgramValue(int program) {
    if (!follows_programs_ || program < 0 || program >= program_count) return false;
    value_ = programs_[static_cast<size_t>(program)];
    return true;
}

template <class T, class Meta> void dsp_patch_parameter<T, Meta>::KeepForProgram(int program) {
    if (follows_programs_ && program >= 0 && program < program_count)
        programs_[static_cast<size_t>(program)] = value_;
}

template <class T, class Meta> bool dsp_patch_parameter<T, Meta>::ReadValue(my_input_stream& s) {
    // Read into a temporary, so a failed read leaves the old value whole.
    T v{};
    if (!patch_value_codec<T>::read(s, v)) return false;
    value_ = v;
    return true;
}

template <class T, class Meta> void dsp_patch_parameter<T, Meta>::WriteValue(my_output_stream& s) const {
    patch_value_codec<T>::write(s, value_);
}

template <class T, class Meta> bool dsp_patch_parameter<T, Meta>::ReadMetadata(my_input_stream& s) {
    return patch_meta_codec<Meta>::read(s, meta_);
}

template <class T, class Meta>
void dsp_patch_parameter<T, Meta>::WritePlugValue(my_output_stream& s, const UPlug* plug) const {
    // A missing plug or one of another datatype writes a default value, so the message still has a
    // value after its flag byte.
    const T* v = plug && plug->datatype == feature_datatype<T>::value ? plug_value<T>(plug) : nullptr;
    patch_value_codec<T>::write(s, v ? *v : T{});
}

template <class T, class Meta>
void dsp_patch_parameter<T, Meta>::GetValueWords(int32_t& word, char16_t*& text) const {
    if constexpr (std::is_same_v<T, CString>) {
        const std::u16string units = value_.to_utf16();
        // One unit more than the text for the terminator: three units take four. If the allocation
        // fails, text is left as the caller passed it.
        text = new (std::nothrow) char16_t[units.size() + 1];
        if (!text) return;
        std::copy(units.begin(), units.end(), text);
        text[units.size()] = u'\0';
    } else {
        word = patch_value_codec<T>::word(value_);
    }
}

template <class T, class Meta> float dsp_patch_parameter<T, Meta>::GetNormalised() const {
    if constexpr (std::is_same_v<T, CString>)
        return -1.0f;
    else
        return patch_value_scale<T, Meta>::to(value_, meta_);
}

// The member bodies are in this source file, so each pairing of value and metadata in use has to
// be instantiated here; a new one without its line would fail to link.
template class dsp_patch_parameter<short, MetaData_enum>;
template class dsp_patch_parameter<CString, MetaData_filename>;
template class dsp_patch_parameter<bool, MetaData_none>;
template class dsp_patch_parameter<float, MetaData_float>;
template class dsp_patch_parameter<int, MetaData_none>;
