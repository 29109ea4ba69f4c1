/*
 * Gives a module its run loop, plugs, events and sleep handling. Set-up builds plugs from a
 * document module, a pin listing or an original being cloned, and open() then joins the run list
 * and posts the value of each wired input. From there run() slices a block at event times: values
 * are written first, handlers run next, and samples are processed between. plugs_ and origins_
 * grow in step, so index i in both means the same plug, and clones copy wires by that index. A
 * module leaves the run list in two separate ways, tracked by waiting and UGF_SLEEP.
 */
#include "engine/ug_base.h"

#include "engine/Module_Info.h"
#include "engine/QvAudioMaster.h"
#include "engine/USampBlock.h"
#include "engine/ug_container.h"
#include "engine/connector.h"
#include "engine/document_plug_layout.h"
#include "engine/dsp_document_module.h"
#include "engine/engine_application.h"
#include "engine/helpers.h"
#include "engine/my_msg_que_stream.h"
#include "engine/pin_list.h"
#include "framework/message_box.h"

#include <algorithm>
#include <cstring>
#include <cxxabi.h>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <typeinfo>
#include <utility>

namespace {

constexpr int32_t id_noti = fourcc("noti");
constexpr int32_t id_refr = fourcc("refr");

// Every plug owner on the engine's road is a module; the check only keeps a
// stranger from being treated as one.
ug_base* as_module(plug_owner* o) {
    return o ? o->as_engine_module() : nullptr;
}

// The 32-bit word a state event carries for a plug's value.
int32_t value_word(const UPlug* p) {
    if (!p->data) return 0;
    switch (p->datatype) {
    case DT_ENUM:
        return *static_cast<const int16_t*>(p->data);
    case DT_BOOL:
        return *static_cast<const bool*>(p->data) ? 1 : 0;
    case DT_FLOAT:
    case DT_INT: {
        int32_t w;
        std::memcpy(&w, p->data, 4);
        return w;
    }
    // Text and double values do not travel in the word; apply_value_event copies them from the
    // source plug instead.
    default:
        return 0;
    }
}

bool is_input_side(const UPlug* p) {
    return p->direction == DR_IN || p->direction == DR_PARAMETER;
}

} // namespace

ug_base::ug_base() : plug_owner(nullptr) {}

ug_base::~ug_base() {
    // The engine must drop its references to this module before the plugs go.
    if (QvAudioMaster* e = get_engine()) {
        e->RemoveModule(this);
        e->UnregisterMsgTarget(this);
    }
    delete_plugs();
}

QvAudioMaster* ug_base::get_engine() const {
    // The cast is unchecked, so engine must be null or point to a QvAudioMaster; set_engine and
    // init_clone keep it so.
    return static_cast<QvAudioMaster*>(engine);
}

void ug_base::set_engine(QvAudioMaster* e) {
    engine = e;
}

// --- run loop ----------------------------------------------------------------

void ug_base::run(int sample_count) {
    const uint32_t end = clock + static_cast<uint32_t>(sample_count);
    const QvAudioMaster* e = get_engine();
    // Where the present time lies inside the sub-block, which is also the index into the plugs'
    // buffers.
    int offset = static_cast<int>(e->now() - e->sub_block_start());
    if (!has_events()) {
        call_process(offset, sample_count);
        clock = end;
        return;
    }
    // Each pass processes up to the next event, then runs what is due. With clock 1000, 64 samples
    // and one event at 1020, process gets 20 samples, the event runs, and process gets the
    // remaining 44.
    for (;;) {
        const uint32_t t = first_event()->timestamp;
        // Events never lie before the clock (add_event moves them to it);
        // one that does is due now.
        const uint32_t stop = time_before(t, end) ? t : end;
        if (time_before(clock, stop)) {
            const int piece = static_cast<int>(stop - clock);
            call_process(offset, piece);
            clock += static_cast<uint32_t>(piece);
            offset += piece;
            if (clock == end) return;
        }
        // State values first, then every event of this time in queue order.
        for (ug_event* ev = first_event(); ev && !time_before(clock, ev->timestamp); ev = next_event(ev))
            if (ev->kind == UET_STAT_CHANGE) apply_value_event(ev);
        while (has_events() && !time_before(clock, first_event()->timestamp)) {
            // The event leaves the queue before its handler runs, so a handler may add events
            // meanwhile; it is deleted only afterwards because the handler reads from it.
            ug_event* ev = remove_first_event();
            handle_event(ev);
            delete_event(ev);
        }
        // A block of no samples (a host may ask for one) has nothing left
        // to do once the due events ran: later ones wait for a real block.
        if (clock == end) return;
        if (!has_events()) {
            call_process(offset, static_cast<int>(end - clock));
            clock = end;
            return;
        }
    }
}

// Writes an event's value into the destination's variable without calling any handler. run() does
// this for all state events of one time first, so a handler that reads several inputs sees them
// all updated. Small values are those of the moment of posting, text and double those the source
// holds now.
void ug_base::apply_value_event(const ug_event* e) {
    const connector* c = e->pointer_as<const connector>();
    if (!c) return;
    UPlug* dst = c->destination;
    if (!dst->data) return;
    const UPlug* src = c->source;
    switch (dst->datatype) {
    case DT_ENUM:
        *static_cast<int16_t*>(dst->data) = static_cast<int16_t>(e->parm2);
        break;
    case DT_TEXT:
        if (src->data && src->datatype == DT_TEXT)
            *static_cast<CString*>(dst->data) = *static_cast<const CString*>(src->data);
        break;
    case DT_DOUBLE:
        // Copied only between equal types, since the variable is read through a plain pointer
        // cast.
        if (src->data && src->datatype == DT_DOUBLE)
            *static_cast<double*>(dst->data) = *static_cast<const double*>(src->data);
        break;
    case DT_BOOL:
        *static_cast<bool*>(dst->data) = e->parm2 != 0;
        break;
    case DT_FLOAT:
    case DT_INT:
        std::memcpy(dst->data, &e->parm2, 4);
        break;
    default:
        break;
    }
}

void ug_base::handle_event(ug_event* e) {
    switch (e->kind) {
    case UET_STAT_CHANGE: {
        connector* c = e->pointer_as<connector>();
        if (!c) return;
        const auto s = static_cast<state_type>(e->parm1);
        // The state is set before the handler so that it can look at the plug as well as at its
        // argument.
        c->destination->state = s;
        on_plug_state_change(e->timestamp, c, s);
        // A one-off change is over once the handler has seen it, so the plug falls back to
        // ST_STOP; ST_RUN stays until another event replaces it.
        if (s == ST_STATIC) c->destination->state = ST_STOP;
        return;
    }
    case UET_UI_NOTIFY:
        on_command(e->parm1, e->parm2);
        return;
    // Sets a plug's variable directly, without a wire, and then announces it, so that whatever the
    // plug feeds hears of the new value too.
    case UET_SET_PIN: {
        UPlug* p = e->pointer_as<UPlug>();
        if (!p) return;
        if (p->data) {
            switch (p->datatype) {
            case DT_ENUM:
                *static_cast<int16_t*>(p->data) = static_cast<int16_t>(e->parm2);
                break;
            case DT_TEXT:
                // The text is UTF-16 ended by a zero unit, whose length is counted here; without
                // one the old text stays, yet the change is still announced.
                if (e->extra) {
                    int n = 0;
                    while (e->extra[n]) ++n;
                    *static_cast<CString*>(p->data) = CString::from_utf16(e->extra, n);
                }
                break;
            case DT_BOOL:
                *static_cast<bool*>(p->data) = e->parm2 != 0;
                break;
            case DT_FLOAT:
            case DT_INT:
                std::memcpy(p->data, &e->parm2, 4);
                break;
            default:
                break;
            }
        }
        p->TransmitState(e->timestamp, ST_STATIC);
        return;
    }
    case UET_CALL:
        // post_function_event stored the routine's address as an integer; the same type must be
        // used to turn it back.
        if (e->pointer) reinterpret_cast<call_routine>(e->pointer)(*this);
        return;
    // Other kinds, among them UET_MIDI and UET_PROG_CHANGE, have no effect at this level.
    default:
        return;
    }
}

void ug_base::on_command(int32_t command, int32_t /*argument*/) {
    if (command != 1) return;
    // Command 1 sends out the output values marked as pending, stamped with this module's clock,
    // and clears each mark so that a repeated command does not send them again.
    for (UPlug* p : plugs_) {
        if (p->direction != DR_OUT || !(p->flags & PF_VALUE_PENDING)) continue;
        p->TransmitState(clock, ST_STATIC);
        p->flags &= ~static_cast<uint32_t>(PF_VALUE_PENDING);
    }
}

void ug_base::process_nothing(int, int) {}

void ug_base::process_sleep(int, int) {
    // Leaves the run list only when idle and not already waiting, so the removal happens once.
    if (is_idle() && !waiting) sleep_until_event();
}

void ug_base::sleep_until_event() {
    if (QvAudioMaster* e = get_engine()) e->RemoveModule(this);
    // waiting means the module took itself off the run list until there is work. It is kept apart
    // from UGF_SLEEP, and both may hold at once; wake() and on_message() look at the two together.
    waiting = true;
}

void ug_base::reset_sleep_countdown() {
    if (const QvAudioMaster* e = get_engine()) sleep_countdown = e->sub_block_size();
}

// --- virtual operations ------------------------------------------------------

ug_base* ug_base::clone(clone_lookup& /*lookup*/) {
    ug_base* c = create_instance();
    // init_clone copies the relations and makes the plugs, but no wires: connect_clone_plugs does
    // those later. A null from create_instance is passed on to the caller.
    if (c) c->init_clone(this);
    return c;
}

void ug_base::sleep() {
    if (flags & UGF_NEVER_SLEEPS) return;
    if (QvAudioMaster* e = get_engine()) e->RemoveModule(this);
    flags |= UGF_SLEEP;
}

void ug_base::wake() {
    if (!(flags & UGF_SLEEP)) return;
    flags &= ~UGF_SLEEP;
    // A module that was not waiting goes straight back on the run list. One that was waiting
    // before it was put to sleep returns only if events came in meanwhile; otherwise it goes on
    // waiting.
    if (!waiting) {
        if (QvAudioMaster* e = get_engine()) e->InsertModule(this);
    } else if (has_events()) {
        reactivate();
    }
    // Only a countdown still running is restarted; one that has reached zero stays there.
    if (sleep_countdown > 0) reset_sleep_countdown();
}

void ug_base::post_midi_event(uint32_t time, int32_t message, UPlug* input) {
    add_event(new_event(time, UET_MIDI, message, 0, reinterpret_cast<intptr_t>(input)), true);
}

void ug_base::post_state_event(uint32_t time, connector* c, state_type s) {
    const bool asleep = flags & UGF_SLEEP;
    // The queue is not worked off while asleep, so older state events of this wire are dropped
    // before the new one is added; otherwise they could pile up for as long as the sleep lasts.
    if (asleep) drop_stale_state_events(c);
    add_event(new_event(time, UET_STAT_CHANGE, s, value_word(c->source), reinterpret_cast<intptr_t>(c)),
              !asleep);
}

void ug_base::on_plug_state_change(uint32_t, connector*, state_type) {}

void ug_base::list_interface(InterfaceObjectArray&) {}

void ug_base::open() {
    QvAudioMaster* e = get_engine();
    // The engine must be set by now, as it is used here without a test.
    sleep_countdown = e->sub_block_size();
    e->InsertModule(this);
    // Members bound to audio pins get their block address here, before any event or process call
    // can read through them.
    for (int i = plug_count() - 1; i >= 0; --i)
        if (UPlug* p = plugs_[static_cast<size_t>(i)]; p->buffer_pointer)
            *p->buffer_pointer = p->GetSamplePtr();
    // In plug order: the queue keeps state changes of one time in plug
    // order, so each lands at its end.
    for (UPlug* p : plugs_) {
        if (!is_input_side(p)) continue;
        for (connector* c : p->connectors) {
            const UPlug* src = c->source;
            // A source at rest is announced as ST_STATIC, because an input must hear its starting
            // value at least once; a running source keeps ST_RUN.
            post_state_event(clock, c, src->state < ST_STATIC ? ST_STATIC : src->state);
            // The value is also copied at once, so the variable already holds it before the first
            // run() delivers the event. Where the types differ, only the event is left to bring
            // it.
            if (!p->data || !src->data || src->datatype != p->datatype) continue;
            switch (p->datatype) {
            case DT_ENUM:
                *static_cast<int16_t*>(p->data) = *static_cast<const int16_t*>(src->data);
                break;
            case DT_BOOL:
                *static_cast<bool*>(p->data) = *static_cast<const bool*>(src->data);
                break;
            case DT_FLOAT:
                *static_cast<float*>(p->data) = *static_cast<const float*>(src->data);
                break;
            case DT_DOUBLE:
                *static_cast<double*>(p->data) = *static_cast<const double*>(src->data);
                break;
            case DT_TEXT:
                *static_cast<CString*>(p->data) = *static_cast<const CString*>(src->data);
                break;
            default:
                break;
            }
        }
    }
    flags |= UGF_OPEN;
}

void ug_base::close() {
    flags &= ~static_cast<uint32_t>(UGF_OPEN);
}

void ug_base::on_ui_message(int32_t id, my_input_stream& stream) {
    // Messages with other ids are ignored at this level.
    if (id == id_noti) get_engine()->OnNotiMessage(stream);
}

void ug_base::on_message(int32_t id, my_input_stream& stream) {
    // A message counts as work for a waiting module, but one put to sleep stays off the run list
    // until wake(). The message itself is passed on either way.
    if (waiting && !(flags & UGF_SLEEP)) reactivate();
    on_ui_message(id, stream);
}

bool ug_base::has_flagged_input() const {
    // Both bits are needed: PF_MARKED on an input without PF_VOICE_MARKING does not count, nor
    // does any mark on a parameter plug.
    for (const UPlug* p : plugs_)
        if (p->direction == DR_IN && (p->flags & PF_VOICE_MARKING) && (p->flags & PF_MARKED)) return true;
    return false;
}

void ug_base::propagate_downstream_mark() {
    if (flags & (UGF_DOWNSTREAM_MARK | UGF_VOICE_BARRIER)) return;
    // Set before going on to the wires, so a feedback loop that leads back here ends at the test
    // above instead of recursing without end.
    flags |= UGF_DOWNSTREAM_MARK;
    for (UPlug* p : plugs_) {
        if (p->direction != DR_OUT) continue;
        for (connector* c : p->connectors)
            if (c->source == p) c->destination->MarkDownstream();
    }
}

void ug_base::propagate_upstream_mark() {
    // Goes only through modules that the downstream pass has already marked, so that pass must run
    // first. Modules holding both marks then lie on a path between the two starting points.
    if (!(flags & UGF_DOWNSTREAM_MARK) || (flags & UGF_UPSTREAM_MARK)) return;
    flags |= UGF_UPSTREAM_MARK;
    for (UPlug* p : plugs_) {
        if (p->direction == DR_OUT) continue;
        for (connector* c : p->connectors)
            if (c->destination == p) c->source->MarkUpstream();
    }
}

void ug_base::propagate_voice_upstream(int32_t voice) {
    if ((flags & UGF_VOICE_BARRIER) || voice_number == 0 || voice_number == voice) return;
    // A negative number means no voice yet, and 0 that voices share the module. Starting at -1,
    // voice 1 makes it 1; a later voice 2 makes it 0, and from then on the test above stops every
    // call. Since the number can only move on in this way, loops end too.
    voice_number = voice_number <= -1 ? voice : 0;
    for (UPlug* p : plugs_) {
        // MIDI wires are not followed, so modules joined only by MIDI do not pass a voice number
        // to each other.
        if (p->direction == DR_OUT || p->datatype == DT_MIDI) continue;
        for (connector* c : p->connectors)
            if (c->destination == p)
                if (ug_base* m = as_module(c->source->owner)) m->propagate_voice_upstream(voice);
    }
}

void ug_base::propagate_voice_downstream(int32_t voice) {
    if ((flags & UGF_VOICE_BARRIER) || voice_number == 0 || voice_number == voice) return;
    voice_number = voice_number <= -1 ? voice : 0;
    for (UPlug* p : plugs_) {
        if (p->direction != DR_OUT || p->datatype == DT_MIDI) continue;
        for (connector* c : p->connectors) {
            if (c->source != p) continue;
            ug_base* m = as_module(c->destination->owner);
            // Stays among modules with the same parent; the upstream walk has no such limit.
            if (m && m->parent_ == parent_) m->propagate_voice_downstream(voice);
        }
    }
}

void ug_base::count_stream_plugs() {
    // Counted afresh each time, so a second call does not add to the first. Audio parameter plugs
    // get storage but enter neither count.
    audio_inputs = audio_outputs = 0;
    for (UPlug* p : plugs_) {
        if (p->datatype != DT_AUDIO) continue;
        p->AllocateData();
        if (p->direction == DR_IN) ++audio_inputs;
        if (p->direction == DR_OUT) ++audio_outputs;
    }
}

void ug_base::bind_pin_variable(int, UPlug*) {}

void ug_base::connect_clone_plugs(ug_base* original, clone_lookup& lookup) {
    // Wiring may replace the original's wires by adders, so the wires are
    // read before any is made.
    struct wire {
        int index;
        UPlug* source;
        UPlug* destination;
    };
    size_t count = 0;
    for (const UPlug* p : original->plugs_) count += p->connectors.size();
    std::vector<wire> wires;
    wires.reserve(count);
    // The index is kept with each wire because it names both the original's plug and its
    // counterpart in the clone.
    for (int i = original->plug_count() - 1; i >= 0; --i) {
        UPlug* p = original->plugs_[static_cast<size_t>(i)];
        for (connector* c : p->connectors) wires.push_back({i, c->source, c->destination});
    }
    for (const wire& w : wires) {
        UPlug* mine = get_plug(w.index);
        // An outgoing wire goes to the destination's clone if lookup has one, else to the original
        // destination. All clones of a voice must therefore exist before any of them is wired, or
        // a wire would end at the original module.
        if (w.source == original->plugs_[static_cast<size_t>(w.index)]) {
            ug_base* to = as_module(w.destination->owner);
            if (!to) continue;
            ug_base* to_clone = lookup.find_clone(to);
            if (!to_clone) {
                to_clone = to;
                // Only audio and MIDI inputs can take a second wire (through
                // an adder).
                const UPlug* d = w.destination;
                if (!(d->flags & PF_MULTI_INPUT) && d->IsConnected() && d->datatype != DT_AUDIO &&
                    d->datatype != DT_MIDI)
                    continue;
            }
            ::connect_plugs(mine, to_clone->get_plug(w.destination->GetIndex()));
        } else {
            // Wires from cloned sources are made from the source's side.
            ug_base* from = as_module(w.source->owner);
            // A source that is not polyphonic has no clones and feeds every voice, so the clone is
            // wired to that same source.
            if (from && !(from->flags & UGF_POLYPHONIC)) ::connect_plugs(w.source, mine);
        }
    }
}

void ug_base::on_program_change(int32_t, int32_t) {}

dsp_patch_manager* ug_base::forward_to_container() {
    // Climbs from parent to parent until an override answers; a module without a parent yields
    // null.
    return parent_ ? parent_->forward_to_container() : nullptr;
}

// --- set-up ------------------------------------------------------------------

void ug_base::add_plug(UPlug* p) {
    add_plug(p, plug_origin{});
}

void ug_base::add_plug(UPlug* p, plug_origin origin) {
    // The index is taken before the push, so it is the place the plug is about to get.
    p->index_hint = plug_count();
    plugs_.push_back(p);
    origins_.push_back(origin);
}

void ug_base::setup_from_document(dsp_document_module* doc) {
    if (!doc) return;
    if (QvAudioMaster* e = doc->GetEngine()) set_engine(e);
    document_ = doc;
    Module_Info* type = doc->GetModuleType();
    // Pins come either from this object's own list_interface or from the table kept with its type.
    // The choice also decides how variables are bound and how init_clone makes the plugs again.
    const bool lists_own = type && (type->GetFlags() & MT_LISTS_OWN_PINS);
    InterfaceObjectArray listed;
    if (lists_own) list_interface(listed);
    static const InterfaceObjectArray no_pins;
    const InterfaceObjectArray& pins = lists_own ? listed : type ? type->GetPinList() : no_pins;

    const document_plug_layout layout(pins, *doc);
    // -1 marks a document plug for which no plug is made here; load_plug_values skips those.
    document_plugs_.assign(static_cast<size_t>(doc->GetPlugCount()), -1);
    pin_defaults_.clear();
    for (const document_plug_layout::slot& s : layout.slots()) {
        const InterfaceObject& pin = pins[static_cast<size_t>(s.pin)];
        if (s.document_plug >= 0) document_plugs_[static_cast<size_t>(s.document_plug)] = plug_count();
        // A slot without a pin gets a bare plug with only the document's direction and data type.
        if (!s.from_pin) {
            const document_plug_info info = doc->GetPlugInfo(s.document_plug);
            add_plug(new UPlug(this, info.direction, info.datatype));
            continue;
        }
        // The document holds nothing for this pin, so its default text is noted now and applied by
        // load_plug_values.
        if (s.document_plug < 0) pin_defaults_.push_back({plug_count(), pin.GetDefault()});
        auto* p = new UPlug(pin, this);
        add_plug(p, {lists_own ? plug_origin::listed_pin : plug_origin::table_pin, s.pin});
        // Pins listed by this object already point at its members. Table pins belong to the type
        // rather than to one object, so the module attaches its variable here.
        if (!lists_own) bind_pin_variable(s.pin, p);
    }
    if (QvAudioMaster* e = get_engine())
        e->RegisterMsgTarget(this, doc->GetHandle());
    else
        set_handle(doc->GetHandle());
    // Needs all plugs in place, since it counts them and allocates their audio storage.
    count_stream_plugs();
    if (!layout.left_out().empty())
        show_message(CString::Formatted("%d of its stored plugs fit none of its pins and are left out.",
                                        static_cast<int>(layout.left_out().size())),
                     qv::MB_OK | qv::MB_ICONWARNING);
}

int ug_base::plug_of_document_plug(int i) const {
    return i >= 0 && static_cast<size_t>(i) < document_plugs_.size() ? document_plugs_[static_cast<size_t>(i)]
                                                                     : -1;
}

int ug_base::document_plug_of(int k) const {
    const auto it = std::find(document_plugs_.begin(), document_plugs_.end(), k);
    // The k >= 0 test matters because unused entries hold -1: searching for -1 would otherwise
    // find one of them and report it as a match.
    return k >= 0 && it != document_plugs_.end() ? static_cast<int>(it - document_plugs_.begin()) : -1;
}

void ug_base::create_plugs_from_pins() {
    InterfaceObjectArray pins;
    list_interface(pins);
    for (size_t k = 0; k < pins.size(); ++k) {
        const int32_t f = pins[k].GetFlags();
        // Pins that exist only for the user interface get no plug, unless their value is stored in
        // patches.
        if ((f & IO_UI_FEATURE) && !(f & IO_PATCH_STORE)) continue;
        if (f & (IO_AUTODUPLICATE | IO_VARIABLE)) continue;
        // The origin keeps the place in the listing, not the plug's index. If pin 1 is skipped,
        // pin 2 becomes plug 1 with origin 2, and get_plugs_by_name depends on that difference.
        add_plug(new UPlug(pins[k], this), {plug_origin::listed_pin, static_cast<int32_t>(k)});
    }
}

void ug_base::load_plug_values() {
    if (!document_) return;
    const int n = document_->GetPlugCount();
    for (int i = 0; i < n; ++i) {
        const int k = plug_of_document_plug(i);
        if (k < 0 || k >= plug_count()) continue;
        const document_plug_info info = document_->GetPlugInfo(i);
        // A document plug that does not use its own value is left as it is.
        if (info.uses_own_value) plugs_[static_cast<size_t>(k)]->SetValueText(info.value_text);
    }
    for (const pin_default& d : pin_defaults_) {
        // Outputs and MIDI plugs are passed over, as a default text is meant for inputs and
        // parameters.
        UPlug* p = plugs_[static_cast<size_t>(d.plug)];
        if ((p->direction == DR_IN || p->direction == DR_PARAMETER) && p->datatype != DT_MIDI)
            p->SetValueText(d.text);
    }
}

void ug_base::forget_document_module() {
    // Follows the chain from this module on: called on the original it reaches every clone, called
    // on a clone only those behind it.
    for (ug_base* m = this; m; m = m->next_clone) m->document_ = nullptr;
}

void ug_base::init_clone(ug_base* original) {
    // The clone is linked in directly behind the original, so the newest clone comes first in the
    // chain.
    next_clone = original->next_clone;
    original->next_clone = this;
    document_ = original->document_;
    engine = original->engine;
    sort_number = original->sort_number;
    parent_ = original->parent_;
    program_container_ = original->program_container_;

    // Plug i of a clone is made like plug i of the original, so that plug
    // indexes (and the wires copied by index) agree.
    Module_Info* type = document_ ? document_->GetModuleType() : nullptr;
    InterfaceObjectArray listed;
    bool have_listed = false;
    const size_t first = plugs_.size();
    plugs_.reserve(plugs_.size() + original->plugs_.size());
    origins_.reserve(origins_.size() + original->origins_.size());
    for (int i = 0; i < original->plug_count(); ++i) {
        const UPlug* from = original->plugs_[static_cast<size_t>(i)];
        const plug_origin o = original->origins_[static_cast<size_t>(i)];
        const auto k = static_cast<size_t>(o.pin);
        UPlug* p = nullptr;
        if (o.kind == plug_origin::listed_pin) {
            if (!have_listed) {
                // Lives only while the list is made. The listing is needed for variables and kinds
                // alone, and it is made once, when the first listed plug turns up.
                const pin_texts_skipped variables_only;
                list_interface(listed);
                have_listed = true;
            }
            if (k < listed.size()) p = new UPlug(listed[k], this);
        } else if (o.kind == plug_origin::table_pin && type && k < type->GetPinList().size()) {
            p = new UPlug(type->GetPinList()[k], this);
            add_plug(p, o);
            bind_pin_variable(o.pin, p);
            continue;
        }
        if (p) {
            add_plug(p, o);
            continue;
        }
        // Reached when the plug did not come from a pin, or its pin can no longer be found; the
        // original's plug then serves as the pattern.
        p = new UPlug(*from, this);
        add_plug(p);
        // Storage the original had of its own, the clone has too.
        if (from->data && from->datatype != DT_AUDIO) p->AllocateData();
    }
    // An audio output that nothing is wired to in the original writes into one block shared
    // through the engine. This must come before count_stream_plugs, which asks every audio plug to
    // allocate its storage.
    if (engine && clones_share_unwired_outputs()) {
        for (size_t i = 0; i < original->plugs_.size(); ++i) {
            UPlug* p = plugs_[first + i];
            if (p->direction == DR_OUT && p->datatype == DT_AUDIO && !p->data &&
                original->plugs_[i]->connectors.empty())
                p->data = engine->unwired_output_block();
        }
    }
    count_stream_plugs();
    // A clone starts neither asleep nor open whatever the original's state, so it needs its own
    // open() call.
    flags = (original->flags & ~static_cast<uint32_t>(UGF_SLEEP | UGF_OPEN)) | UGF_CLONE;
    // Clones go under the original's handle, the same one the document module has.
    if (QvAudioMaster* e = get_engine())
        e->RegisterMsgTarget(this, original->get_handle());
    else
        set_handle(original->get_handle());
}

// --- plugs -------------------------------------------------------------------

UPlug* ug_base::get_plug(int index) const {
    if (index < 0 || index >= plug_count())
        throw std::out_of_range("ug_base::get_plug: plug index out of range");
    return plugs_[static_cast<size_t>(index)];
}

void ug_base::delete_plugs() {
    while (!plugs_.empty()) {
        delete plugs_.back();
        plugs_.pop_back();
    }
    origins_.clear();
}

void ug_base::allocate_plug_data() {
    for (int i = plug_count() - 1; i >= 0; --i) plugs_[static_cast<size_t>(i)]->AllocateData();
}

UPlug* ug_base::get_parameter_plug(int n) const {
    // n counts from 0 and goes down only at parameter plugs, because && skips the decrement for
    // others. With parameters at plugs 1 and 4, n = 1 returns plug 4; a negative n finds nothing.
    for (UPlug* p : plugs_)
        if ((p->flags & PF_PARAMETER) && n-- == 0) return p;
    return nullptr;
}

UPlug* ug_base::get_plug_by_name(const CString& name) {
    const char* names[] = {name.c_str()};
    UPlug* found = nullptr;
    get_plugs_by_name(names, &found, 1);
    return found;
}

void ug_base::get_plugs_by_name(const char* const* names, UPlug** found, int n) {
    std::fill_n(found, n, nullptr);
    constexpr int most = 8;
    // Longer requests are split so that the pin indexes fit the fixed array: 10 names become calls
    // of 8 and 2.
    if (n > most) {
        for (int j = 0; j < n; j += most) get_plugs_by_name(names + j, found + j, std::min(most, n - j));
        return;
    }
    int pins[most];
    bool all_seen;
    {
        InterfaceObjectArray listed;
        const pin_name_finder finder(names, pins, n);
        list_interface(listed);
        // The finder sees only pins appended through pin_list, so equal counts show that it missed
        // none and its indexes can be relied on.
        all_seen = finder.seen() == static_cast<int>(listed.size());
    }
    if (!all_seen) {
        // Some pins were listed past pin_list: compare the listed names.
        InterfaceObjectArray listed;
        // The finder's scope has ended, so this listing keeps its texts and names can be compared.
        list_interface(listed);
        for (int j = 0; j < n; ++j) {
            pins[j] = -1;
            for (size_t k = 0; k < listed.size() && pins[j] < 0; ++k)
                if (listed[k].GetName() == names[j]) pins[j] = static_cast<int>(k);
        }
    }
    for (int j = 0; j < n; ++j) {
        if (pins[j] < 0) continue;
        // Turns a pin index into a plug through origins_, taking the first plug if one pin made
        // several. Plugs that came from the type's table or from no pin are not found by name.
        for (size_t i = 0; i < plugs_.size() && !found[j]; ++i)
            if (origins_[i].kind == plug_origin::listed_pin && origins_[i].pin == pins[j]) found[j] = plugs_[i];
    }
}

plug_container* ug_base::get_plug_container() const {
    return parent_ ? parent_->as_plug_container() : nullptr;
}

// --- events ------------------------------------------------------------------

void ug_base::post_function_event(uint32_t time, call_routine routine) {
    add_event(new_event(time, UET_CALL, 0, 0, reinterpret_cast<intptr_t>(routine)), true);
}

void ug_base::post_program_change(uint32_t time, int32_t program) {
    add_event(new_event(time, UET_PROG_CHANGE, program), true);
}

void ug_base::queue_command(int32_t command, int32_t argument) {
    // Without an engine the command is dropped.
    if (QvAudioMaster* e = get_engine()) e->SendNoti(this, command, argument);
}

// --- messages to the user interface ------------------------------------------

void ug_base::request_refresh() {
    // A claim that cannot be had means a refresh is already under way, so repeated requests do not
    // fill the queue.
    if (!document_ || !document_->ClaimRefresh()) return;
    const QvAudioMaster* e = get_engine();
    lock_free_fifo* ring = e ? e->GetDspToUiQueue() : nullptr;
    // A refused "refr" gives the claim back: else the UI never clears it and
    // this module could never ask again.
    if (!ring) {
        document_->ReleaseRefresh();
        return;
    }
    my_msg_que_output_stream s(*ring, get_handle(), id_refr);
    if (!s.send()) document_->ReleaseRefresh();
}

void ug_base::show_message(const CString& text, unsigned flags) {
    if (QvAudioMaster* e = get_engine()) e->ShowMessageBox(get_module_name() + " : " + text, flags);
}

CString ug_base::get_module_name() const {
    if (document_) {
        CString title = document_->GetTitle();
        if (!title.IsEmpty()) return title;
    }
    // typeid on the object gives its most derived class, so a module without a title is still
    // named by its own type. If the name cannot be made readable, the raw one is used.
    const char* raw = typeid(*this).name();
    int status = 0;
    // __cxa_demangle returns memory from malloc, hence std::free as the deleter.
    std::unique_ptr<char, void (*)(void*)> readable(abi::__cxa_demangle(raw, nullptr, nullptr, &status),
                                                    std::free);
    CString name = status == 0 && readable ? CString(readable.get()) : CString(raw);
    if (name.Left(6) == "class ") name = name.Mid(6);
    return name;
}

// --- shared tables -----------------------------------------------------------

void ug_base::get_shared_lookup(const CString& name, ULookup*& table, int32_t key) {
    QvAudioMaster* e = get_engine();
    // Null without an engine. The table may come back unfilled, so the caller has to test its
    // filled mark and fill it, as get_sinc_interpolation_table does.
    table = e ? e->GetLookupTable(name, key) : nullptr;
}

void ug_base::get_shared_lookup_integer(const CString& name, ULookup_Integer*& table, int32_t key) {
    QvAudioMaster* e = get_engine();
    table = e ? e->GetLookupTableInteger(name, key) : nullptr;
}

// --- identity and relations --------------------------------------------------

void ug_base::set_polyphonic(bool on) {
    if (on)
        flags |= UGF_POLYPHONIC;
    else
        flags &= ~static_cast<uint32_t>(UGF_POLYPHONIC);
}

ug_base* ug_base::get_original() {
    const QvAudioMaster* e = get_engine();
    if (!document_ || !e) return this;
    // Looks up whichever module the engine finds under the document's handle. Without a document,
    // an engine or a match, the module counts as its own original.
    auto* m = dynamic_cast<ug_base*>(e->FindMsgTarget(document_->GetHandle()));
    return m ? m : this;
}

Voice* ug_base::get_voice() const {
    ug_container* c = get_parent_container();
    // voice_number is handed over as it stands, including 0 and negative numbers.
    return c ? c->GetVoice(voice_number) : nullptr;
}

ug_base* ug_base::first_downstream_module() const {
    // Searches from the last plug back and follows only the first wire of the first wired output
    // it meets, so with several outputs the highest-numbered wired one decides.
    for (auto it = plugs_.rbegin(); it != plugs_.rend(); ++it) {
        const UPlug* p = *it;
        if (p->direction == DR_OUT && !p->connectors.empty())
            return as_module(p->connectors.front()->destination->owner);
    }
    return nullptr;
}
