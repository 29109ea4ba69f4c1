/*
 * Holds a patch container's modules by voice, prepares their wiring for running and hands MIDI
 * controller values to filed controls. Building has a fixed order: flatten works from the
 * innermost containers outwards and replaces wires through walls with direct ones, then
 * sort_modules numbers the modules from the sinks upstream along those wires. Filed controls form
 * linked lists threaded through the controls themselves, so filing allocates nothing, but
 * whichever of container and control dies first has to detach the other. dispatch_controller turns
 * a value into events for one list, while automation leaves through the sender.
 */
#include "engine/ug_container.h"

#include "engine/ModuleRegistry.h"
#include "engine/QvAudioMaster.h"
#include "engine/QvException.h"
#include "engine/UPlug.h"
#include "engine/Voice.h"
#include "engine/automation_sender.h"
#include "engine/connector.h"
#include "engine/controller_client.h"
#include "engine/ug_io_mod.h"
#include "engine/voice_links.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

namespace {

// Both stay null until BindPatchParamModules runs. A null setter makes the I/O module stand in, a
// null watcher means no watcher at all.
ug_container::service_factory make_setter = nullptr;
ug_container::service_factory make_watcher = nullptr;

ug_base* module_of(const UPlug* p) {
    // Null for a plug whose owner is no engine module; the two walks below skip such ends.
    return p->owner ? p->owner->as_engine_module() : nullptr;
}

// The modules fed by m: output plugs last first, their wires in order.
template <class F> void for_each_destination(const ug_base* m, F&& f) {
    // The callback must not add or remove wires, because the walk runs directly over each plug's
    // own connector list.
    for (int i = m->plug_count() - 1; i >= 0; --i) {
        const UPlug* p = m->get_plug(i);
        if (p->direction != DR_OUT) continue;
        for (const connector* c : p->connectors)
            if (c->source == p)
                if (ug_base* d = module_of(c->destination)) f(d);
    }
}

// The modules feeding m: input-side plugs in order, their wires in order.
template <class F> void for_each_feeder(const ug_base* m, F&& f) {
    for (int i = 0; i < m->plug_count(); ++i) {
        const UPlug* p = m->get_plug(i);
        if (p->direction == DR_OUT) continue;
        for (const connector* c : p->connectors)
            if (c->destination == p)
                if (ug_base* s = module_of(c->source)) f(s);
    }
}

connector* first_wire_into(const UPlug* p) {
    for (connector* c : p->connectors)
        if (c->destination == p) return c;
    return nullptr;
}

// Removes the wire and answers its source.
UPlug* cut(connector* c) {
    // Read before the delete, since the wire is gone when the caller needs its source.
    UPlug* source = c->source;
    c->Disconnect();
    delete c;
    return source;
}

// Sort numbers from 0 up are final. These two negative marks mean not numbered yet, and either on
// the current chain or waiting in the queue of number_from.
constexpr int32_t unsorted = -1;
constexpr int32_t in_progress = -2;

int32_t raise_for_flag(const ug_base* m) {
    // The raise carries upstream: a flagged module that feeds nothing gets 200, and a module
    // feeding only that one gets 204.
    return (m->flags & UGF_SORT_RAISED) ? 200 : 0;
}

// Downstream from start along modules without a number: the module where
// the search ends.
ug_base* find_chain_end(ug_base* start) {
    std::vector<ug_base*> left_behind;
    ug_base* current = start;
    for (;;) {
        // Marked before the search, so that a loop (or a wire to itself) is
        // not followed twice.
        current->sort_number = in_progress;
        left_behind.push_back(current);
        ug_base* next = nullptr;
        for_each_destination(current, [&](ug_base* d) {
            // Only the first unnumbered destination is followed. The others need no visit, as the
            // search just has to reach some module with nothing unnumbered left below it, or the
            // last new module of a loop.
            if (!next && d->sort_number == unsorted) next = d;
        });
        if (!next) break;
        current = next;
    }
    // The marks are taken back so that number_from finds the chain's modules unsorted and can
    // queue them.
    for (ug_base* m : left_behind) m->sort_number = unsorted;
    return current;
}

// Numbers the end of the chain below start, then works upstream breadth first through its feeders.
// Start itself may stay unsorted, which is why sort_modules repeats. In a loop A to B to A started
// at A, B is the end and gets 0, A then gets 4, and A's feeder B with its lower number reveals the
// feedback.
void number_from(ug_base* start) {
    ug_base* end = find_chain_end(start);

    int32_t largest = -1; // "feeds nothing" numbers 0
    for_each_destination(end, [&](ug_base* d) { largest = std::max(largest, d->sort_number); });
    end->sort_number = largest + 1 + raise_for_flag(end);

    std::vector<ug_base*> queue;
    for_each_feeder(end, [&](ug_base* f) {
        // A wire from the end to itself needs its own test, as the comparison of numbers below
        // cannot see equal ones.
        if (f == end) throw QvException(QvException::feedback_path, end, end);
        if (f->sort_number == unsorted) {
            f->sort_number = in_progress;
            queue.push_back(f);
        } else if (f->sort_number >= 0 && f->sort_number < end->sort_number) {
            throw QvException(QvException::feedback_path, end, f);
        }
    });

    // Indexed rather than iterated, because the body appends to the queue and may move its
    // storage.
    for (size_t i = 0; i < queue.size(); ++i) {
        ug_base* m = queue[i];
        bool waits = false;
        int32_t fed = -1;
        for_each_destination(m, [&](ug_base* d) {
            // A negative number is either mark, so m has to wait until everything it feeds is
            // numbered. A module wired to itself also waits here, being marked in progress, and is
            // caught once it becomes a chain end.
            if (d->sort_number < 0)
                waits = true;
            else
                fed = std::max(fed, d->sort_number);
        });
        if (waits) {
            // Reached again from the collected list once what it feeds is
            // numbered.
            m->sort_number = unsorted;
            continue;
        }
        // Above the highest module it feeds: feeding modules numbered 0 and 8 gives 8 + 4 = 12.
        m->sort_number = fed + 4 + raise_for_flag(m);
        ug_base* lower = nullptr;
        for_each_feeder(m, [&](ug_base* f) {
            if (f->sort_number == unsorted) {
                f->sort_number = in_progress;
                queue.push_back(f);
            } else if (f->sort_number >= 0 && f->sort_number < m->sort_number) {
                lower = f;
            }
        });
        if (lower) throw QvException(QvException::feedback_path, m, lower);
    }
}

} // namespace

// --- controller_client -------------------------------------------------------

controller_client::~controller_client() {
    // Without this the container's list would keep a pointer to a dead control. A container that
    // died first has already cleared filed_in_.
    if (filed_in_) filed_in_->unfile_control(this);
}

// --- life cycle --------------------------------------------------------------

ug_container::ug_container() {
    set_process(&ug_base::process_sleep);
}

ug_container::~ug_container() {
    patch_manager_.reset();
    // Every control is detached before the modules go, so a control destroyed later does not call
    // unfile_control on a container that no longer exists.
    for (controller_client*& head : lists_) {
        while (controller_client* c = head) {
            head = c->next_filed_;
            c->next_filed_ = nullptr;
            c->filed_in_ = nullptr;
            c->filed_under_ = -1;
        }
    }
    // While the container is whole: modules may reach their container as
    // they go.
    delete_voices();
}

ug_base* ug_container::create_instance() {
    return new (std::nothrow) ug_container;
}

ug_base* ug_container::clone(clone_lookup& lookup) {
    // The unique_ptr frees a half-built clone, with the modules already added to it, when a later
    // module fails to clone.
    std::unique_ptr<ug_container> c(static_cast<ug_container*>(ug_base::clone(lookup)));
    if (!c) return nullptr;
    c->polyphony = polyphony;
    c->registry_ = registry_;
    for (ug_base* m : GetVoice(0)->modules) {
        if (!(m->flags & UGF_POLYPHONIC)) continue;
        ug_base* k = m->clone(lookup);
        if (!k) throw std::bad_alloc();
        k->set_polyphonic(true);
        c->add_module(k);
        // connect_clone_plugs looks the copies up by these pairs, so the pairs must be recorded
        // before wiring starts.
        lookup.add_pair(m, k);
    }
    return c.release();
}

void ug_container::connect_clone_plugs(ug_base* original, clone_lookup& lookup) {
    ug_base::connect_clone_plugs(original, lookup);
    ug_container* from = original->as_container();
    if (!from) return;
    for (ug_base* m : from->GetVoice(0)->modules) {
        if (!(m->flags & UGF_POLYPHONIC)) continue;
        if (ug_base* k = lookup.find_clone(m)) k->connect_clone_plugs(m, lookup);
    }
}

void ug_container::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    pins.container_io("Spare")
        .default_text("0")
        .flags(IO_RENAME | IO_AUTODUPLICATE | IO_VARIABLE)
        .hint("Connection to a module inside");
    pins.enum_param("Polyphony", &polyphony)
        .default_text("6")
        .list("range 1,128")
        .hint("Limits the number of notes you can play at once. (Changes take effect next time you re-start "
              "the sound)");
    pins.bool_param("MIDI Automation", &scratch_bool_).flags(IO_HIDE_PIN);
    pins.enum_param("Show Controls", &scratch_enum_)
        .default_text("0")
        .list("Off,On Panel,On Module")
        .flags(IO_HIDE_PIN);
}

void ug_container::open() {
    QvAudioMaster* e = get_engine();
    if (e) e->InsertModule(this);
    // Set before the voices open, so a service module requested by a module that is just opening
    // is opened by add_service as well.
    flags |= UGF_OPEN;
    OpenAll(e);
}

void ug_container::close() {
    CloseAll();
    ug_base::close();
}

void ug_container::handle_event(ug_event* e) {
    if (e->kind == UET_PROG_CHANGE) {
        SendProgramChange(get_program_container(), e->parm1);
        return;
    }
    ug_base::handle_event(e);
}

dsp_patch_manager* ug_container::forward_to_container() {
    if (patch_manager_) return patch_manager_.get();
    return ug_base::forward_to_container();
}

void ug_container::adopt_patch_manager(dsp_patch_manager* manager, manager_deleter deleter) {
    // The deleter knows the concrete manager type, which the base pointer alone does not give. A
    // manager held before is deleted here with its own deleter.
    patch_manager_ = std::unique_ptr<dsp_patch_manager, manager_deleter>(manager, deleter);
}

// --- building ----------------------------------------------------------------

void ug_container::add_module(ug_base* module) {
    if (!module) return;
    module->set_parent_container(this);
    newest_voice()->AddModule(module);
}

ModuleRegistry& ug_container::registry() const {
    return registry_ ? *registry_ : ModuleRegistry::Instance();
}

ug_base* ug_container::create_adder(int32_t datatype) {
    const char* id = datatype == DT_MIDI ? "MIDI Adder2" : datatype == DT_AUDIO ? "Float Adder" : nullptr;
    if (!id) throw std::invalid_argument("ug_container::create_adder: fan-in of this datatype has no adder");
    Module_Info* type = registry().LookupModule(id);
    // Held by the unique_ptr until every check has passed, so each throw below also frees the
    // adder.
    std::unique_ptr<ug_base> adder(type ? type->CreateDspObject() : nullptr);
    const std::string failed = std::string("Fan-in adder '") + id + "' ";
    if (!adder) throw std::runtime_error(failed + "could not be created");
    adder->set_engine(get_engine());
    adder->create_plugs_from_pins();
    adder->count_stream_plugs();
    // connect_plugs relies on plug 0 being the output and plug 1 taking
    // every wire.
    bool usable = adder->plug_count() >= 2;
    if (usable) {
        const UPlug* out = adder->get_plug(0);
        const UPlug* in = adder->get_plug(1);
        usable = out->direction == DR_OUT && out->datatype == datatype && in->direction == DR_IN &&
                 in->datatype == datatype && (in->flags & PF_MULTI_INPUT) && in->data;
    }
    if (!usable) throw std::runtime_error(failed + "has no output and multi-input");
    ug_base* a = adder.release();
    add_module(a);
    return a;
}

ug_base* ug_container::create_voice_monitor(Voice& voice) {
    static constexpr const char* id = "VoiceMonitor";
    Module_Info* type = registry().LookupModule(id);
    std::unique_ptr<ug_base> monitor(type ? type->CreateDspObject() : nullptr);
    const std::string failed = std::string("Voice monitor '") + id + "' ";
    if (!monitor) throw std::runtime_error(failed + "could not be created");
    monitor->set_engine(get_engine());
    monitor->create_plugs_from_pins();
    monitor->count_stream_plugs();
    // Null when the registered type is no voice_watcher, which the check below turns into an
    // exception.
    voice_watcher* watcher = voice_watcher::of(monitor.get());
    bool usable = watcher && monitor->plug_count() >= 2;
    if (usable) {
        const UPlug* in = monitor->get_plug(1);
        usable =
            in->direction == DR_IN && in->datatype == DT_AUDIO && (in->flags & PF_MULTI_INPUT) && in->data;
    }
    if (!usable) throw std::runtime_error(failed + "has no audio multi-input to watch");
    watcher->watch_voice(&voice);
    monitor->set_polyphonic(true);
    monitor->set_parent_container(this);
    ug_base* m = monitor.release();
    // Added to the given voice directly, since add_module would put it into the newest voice
    // instead.
    voice.AddModule(m);
    return m;
}

ug_base* ug_container::find_service(uint32_t flag) const {
    // The first match in voice 0 wins, so one module carrying a service flag serves all later
    // requests.
    for (ug_base* m : GetVoice(0)->modules)
        if (m->flags & flag) return m;
    return nullptr;
}

ug_base* ug_container::add_service(ug_base* module) {
    // The factories and the non-throwing new report failure as null, which becomes an exception
    // here.
    if (!module) throw std::bad_alloc();
    std::unique_ptr<ug_base> owned(module);
    module->set_engine(get_engine());
    module->create_plugs_from_pins();
    add_module(owned.release());
    // Made while running: it joins like the modules opened with the voice.
    if ((flags & UGF_OPEN) && module->get_engine()) {
        // The voice number is set before open, so the module already knows its voice while it
        // opens.
        module->voice_number = newest_voice()->index;
        module->open();
    }
    return module;
}

ug_base* ug_container::get_io_module() {
    if (ug_base* m = find_service(UGF_PASSIVE_SOURCE)) return m;
    return add_service(new (std::nothrow) ug_io_mod);
}

ug_base* ug_container::get_patch_param_setter() {
    if (ug_base* m = find_service(UGF_PARAM_SETTER)) return m;
    // Not cached: each call searches for the flag first, so a setter bound later is still made on
    // the next request.
    if (!make_setter) return get_io_module();
    return add_service(make_setter());
}

ug_base* ug_container::get_patch_param_watcher() {
    if (ug_base* m = find_service(UGF_PARAM_WATCHER)) return m;
    if (!make_watcher) return nullptr;
    return add_service(make_watcher());
}

void ug_container::BindPatchParamModules(service_factory setter, service_factory watcher) {
    make_setter = setter;
    make_watcher = watcher;
}

std::pair<ug_container::service_factory, ug_container::service_factory> ug_container::PatchParamModules() {
    return {make_setter, make_watcher};
}

void ug_container::flatten() {
    // Collected first, so the voices' module lists are not being walked while the sub-containers
    // are rewired.
    std::vector<ug_container*> subs;
    for (const Voice* v : voices_)
        for (ug_base* m : v->modules)
            if (ug_container* c = m->as_container()) subs.push_back(c);
    for (ug_container* c : subs) c->flatten();

    // The voice analysis sees the sub-containers' walls already bypassed but this container's own
    // wall wires still in place; the loop below cuts those.
    Setup();

    for (int i = plug_count() - 1; i >= 0; --i) {
        UPlug* wall = get_plug(i);
        UPlug* inner = wall->linked_plug;
        // The inner plug is the wall plug's counterpart inside. With nothing wired to it there is
        // nothing to pass through the wall.
        if (!inner || inner->connectors.empty()) continue;
        if (wall->direction == DR_OUT) {
            // The inner module's output stands for the wall plug outside.
            connector* c = first_wire_into(inner);
            if (!c) continue;
            // If inner module X drives the wall and the wall feeds Y outside, X is remembered as
            // the alias and then feeds Y directly. With no wire outside yet, the alias alone is
            // kept for later ones.
            wall->alias = cut(c);
            if (!wall->connectors.empty()) wall->SpliceOut();
        } else if (wall->direction == DR_IN) {
            // The outer source feeds the inner modules directly.
            connector* c = first_wire_into(wall);
            // A wall input without an outer wire is left alone, and the inner modules stay wired
            // to the inner plug.
            if (!c) continue;
            inner->alias = cut(c);
            inner->SpliceOut();
        }
    }
}

void ug_container::collect_modules(std::vector<ug_base*>& out) const {
    for (const Voice* v : voices_)
        for (ug_base* m : v->modules) {
            // A sub-container's modules come before the sub-container itself, which is listed and
            // numbered too; the container the call starts from is not.
            if (const ug_container* c = m->as_container()) c->collect_modules(out);
            out.push_back(m);
        }
}

void ug_container::sort_modules() {
    std::vector<ug_base*> modules;
    collect_modules(modules);
    // Each call of number_from numbers at least the end of one chain, so the passes come to an end
    // even when m itself has to wait for a later one.
    for (bool again = true; again;) {
        again = false;
        for (ug_base* m : modules) {
            if (m->sort_number >= 0) continue;
            number_from(m);
            if (m->sort_number < 0) again = true;
        }
    }
}

// --- controller routing ------------------------------------------------------

void ug_container::file_control(controller_client* control) {
    if (!control) return;
    if (control->filed_in_) control->filed_in_->unfile_control(control);
    const int32_t id = control->get_controller_id();
    // Controller 6 is MIDI data entry, which carries the values for NRPN and RPN numbers. Lists 99
    // and 101 therefore stay empty.
    const int32_t list = (id == 99 || id == 101) ? 6 : id;
    // Ids outside the 128 controllers (from a patch or from MIDI) file nowhere.
    if (list < 0 || list >= controller_list_count) return;
    controller_client** at = &lists_[list];
    while (*at) at = &(*at)->next_filed_;
    *at = control;
    control->next_filed_ = nullptr;
    control->filed_in_ = this;
    // Remembered because the control's id may change before it is unfiled; unfile_control has to
    // search the list it was put in, not the one its new id names.
    control->filed_under_ = list;
}

void ug_container::refile_control(controller_client* control) {
    file_control(control);
}

void ug_container::unfile_control(controller_client* control) {
    if (!control || control->filed_in_ != this) return;
    const int32_t list = control->filed_under_;
    if (list >= 0 && list < controller_list_count) {
        // Walking the links instead of the controls lets the head be removed in the same way as
        // one in the middle.
        for (controller_client** at = &lists_[list]; *at; at = &(*at)->next_filed_) {
            if (*at != control) continue;
            *at = control->next_filed_;
            break;
        }
    }
    control->next_filed_ = nullptr;
    control->filed_in_ = nullptr;
    control->filed_under_ = -1;
}

void ug_container::dispatch_controller(uint32_t time, int32_t controller, int32_t current_rpn,
                                       int32_t current_nrpn, float value) {
    if (controller < 0 || controller >= controller_list_count) return;
    int32_t bits;
    // The event carries integers, so the float's bits are copied unchanged and
    // ug_control::handle_event copies them back. 0.5 travels as 0x3F000000.
    std::memcpy(&bits, &value, sizeof bits);
    for (controller_client* c = lists_[controller]; c; c = c->next_filed_) {
        const int32_t id = c->get_controller_id();
        const bool numbered = id == 99 || id == 101;
        // With controller 6 and current_nrpn 300, the controls with id 6 get the value, and those
        // with id 99 only if their own number is 300.
        if (numbered && c->get_nrpn() != (id == 99 ? current_nrpn : current_rpn)) continue;
        ug_base* m = c->controller_module();
        if (m) m->add_event(m->new_event(time, UET_CONTROLLER, controller, bits), true);
    }
}

int ug_container::filed_count(int list) const {
    if (list < 0 || list >= controller_list_count) return 0;
    int n = 0;
    for (const controller_client* c = lists_[list]; c; c = c->next_filed_) ++n;
    return n;
}

controller_client* ug_container::filed_control(int list, int position) const {
    if (list < 0 || list >= controller_list_count) return nullptr;
    if (position < 0) return nullptr;
    controller_client* c = lists_[list];
    // A position past the end runs out of controls and gives null.
    for (; c && position > 0; --position) c = c->next_filed_;
    return c;
}

void ug_container::send_automation(uint32_t time, int32_t controller_id, int32_t nrpn, float value) {
    if (sender_) sender_->send_automation(time, controller_id, nrpn, value);
}

void ug_container::send_all_controller_values(uint32_t time) {
    if (!sender_) return;
    // The control's own id is sent, not the list number, so a control filed under 6 with id 99
    // goes out as 99 with its NRPN number.
    for (controller_client* head : lists_)
        for (controller_client* c = head; c; c = c->next_filed_)
            sender_->send_automation(time, c->get_controller_id(), c->get_nrpn(), c->get_value_as_float());
}
