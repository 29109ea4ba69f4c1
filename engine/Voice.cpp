/*
 * Runs one voice: turns note calls into events for its note source, puts its polyphonic modules to
 * sleep or wakes them, and shapes the voice while the patch is built. AnalysePolyphony has to mark
 * modules first, because adders, monitor and cloning all select by UGF_POLYPHONIC. CloneFrom then
 * copies the marked modules in two passes joined by a lookup from original to clone. The note
 * fields written here are what VoiceList reads to choose a voice.
 */
#include "engine/Voice.h"

#include "engine/CUGLookupList.h"
#include "engine/QvAudioMaster.h"
#include "engine/UPlug.h"
#include "engine/connector.h"
#include "engine/ug_base.h"
#include "engine/ug_container.h"
#include "engine/voice_links.h"

#include <new>

namespace {

ug_base* module_of(const UPlug* p) {
    return p->owner ? p->owner->as_engine_module() : nullptr;
}

void post_to(ug_base* m, uint32_t time, int32_t kind, int32_t parm1, int32_t parm2, intptr_t pointer) {
    m->add_event(m->new_event(time, kind, parm1, parm2, pointer), true);
}

bool suspends_with_voice(const ug_base* m) {
    return (m->flags & UGF_POLYPHONIC) && !(m->flags & UGF_NEVER_SUSPEND);
}

// The modules of a voice and, depth first, of the sub-containers among them.
void collect_with_sub_containers(const std::vector<ug_base*>& modules, std::vector<ug_base*>& out) {
    // A container comes before its own contents. The result is a snapshot, so callers can add
    // modules to the voice while they walk it.
    for (ug_base* m : modules) {
        out.push_back(m);
        if (ug_container* c = m->as_container())
            for (int v = 0; v < c->voice_count(); ++v)
                collect_with_sub_containers(c->GetVoice(v)->modules, out);
    }
}

// A sub-container holding polyphonic modules is cloned with the voice, and
// clones them inside itself.
bool mark_polyphonic_containers(ug_base* m) {
    ug_container* c = m->as_container();
    if (!c) return m->flags & UGF_POLYPHONIC;
    bool inner = false;
    // The recursive call stands before the || so that short-circuiting cannot skip it: inner
    // containers still need their mark after one polyphonic module has been found.
    for (int v = 0; v < c->voice_count(); ++v)
        for (ug_base* x : c->GetVoice(v)->modules) inner = mark_polyphonic_containers(x) || inner;
    if (inner) c->set_polyphonic(true);
    return c->flags & UGF_POLYPHONIC;
}

// Where a polyphonic output meets a module that is not cloned: an adder
// there sums every voice's output, and later wires to that input join it.
void insert_junction_adders(ug_container& container, ug_base* m) {
    for (int i = m->plug_count() - 1; i >= 0; --i) {
        UPlug* out = m->get_plug(i);
        if (out->direction != DR_OUT) continue;
        // No other datatype has an adder: those inputs stay voice 0's.
        if (out->datatype != DT_AUDIO && out->datatype != DT_MIDI) continue;
        // The loop unhooks wires from this output and joins new ones to it, so it walks a copy of
        // the list.
        const std::vector<connector*> wires(out->connectors.begin(), out->connectors.end());
        for (connector* w : wires) {
            if (w->source != out) continue;
            UPlug* in = w->destination;
            ug_base* to = module_of(in);
            // A polyphonic receiver is cloned along with the sender, and a multi-input takes any
            // number of wires by itself; neither needs an adder.
            if (!to || (to->flags & UGF_POLYPHONIC) || (in->flags & PF_MULTI_INPUT)) continue;
            w->Disconnect();
            delete w;
            ug_base* adder = container.create_adder(out->datatype);
            UPlug* sum_in = adder->get_plug(1);
            connect_plugs(out, sum_in);
            connect_plugs(adder->get_plug(0), in);
            // Set only after the adder's output has been wired to in. Set earlier, that wire would
            // itself be redirected to the adder's input.
            in->alias = sum_in;
            // The adder takes over the receiver's UGF_NO_VOICE_MONITOR, because InsertVoiceMonitor
            // will see the adder at the end of the wire and not the module behind it.
            adder->flags |= UGF_VOICE_BARRIER | (to->flags & UGF_NO_VOICE_MONITOR);
        }
    }
}

} // namespace

Voice::~Voice() {
    // Last first: later modules (adders, service modules) were made for the
    // earlier ones.
    while (!modules.empty()) {
        ug_base* m = modules.back();
        // Taken off the list before deletion, so modules never holds a pointer to a destroyed
        // module.
        modules.pop_back();
        delete m;
    }
}

void Voice::AddModule(ug_base* module) {
    if (!module) return;
    modules.push_back(module);
    if (!monitor && voice_watcher::of(module)) monitor = module;
    if (!voice_note_source::of(module)) return;
    if (!note_source) {
        note_source = module;
        return;
    }
    module->show_message(several_note_sources_text, 0);
    if (QvAudioMaster* e = module->get_engine()) e->RequestStop();
}

// --- notes -------------------------------------------------------------------

void Voice::Start(uint32_t time, int16_t ch, int16_t n, int16_t velocity) {
    channel = ch;
    note = n;
    // Stays 0 when there is no note source; the voice still counts as held, but no event is sent.
    start_time = 0;
    held = true;
    is_free = false;
    hard_stopped = false;
    sustained = false;
    // The sleeping modules are woken before the note-on is posted.
    if (suspended) Resume();
    if (!note_source) return;
    start_time = time;
    post_to(note_source, time, UET_NOTE_ON, ch, n, velocity);
}

void Voice::NoteOff(uint32_t time, int16_t ch, int16_t n, int16_t /*velocity*/) {
    sustained = false;
    held = false;
    release_time = time;
    if (note_source) post_to(note_source, time, UET_NOTE_OFF, ch, n, 0);
}

void Voice::HardStop(uint32_t time, int16_t ch, int16_t n, int16_t velocity) {
    sustained = false;
    hard_stopped = true;
    held = false;
    // A hard stop counts as a release too: VoiceList::NoteOn measures a voice's age from this
    // time.
    release_time = time;
    if (note_source) post_to(note_source, time, UET_HARD_STOP, ch, n, velocity);
}

void Voice::Suspend() {
    if (held || suspended) return;
    for (ug_base* m : modules)
        if (suspends_with_voice(m)) m->sleep();
    suspended = true;
    // The time is no longer needed: VoiceList::NoteOn ranks a suspended voice as longest released
    // without reading it.
    release_time = 0;
}

void Voice::Resume() {
    for (ug_base* m : modules)
        if (suspends_with_voice(m)) m->wake();
    suspended = false;
}

// --- life cycle --------------------------------------------------------------

void Voice::Open(QvAudioMaster* engine) {
    for (ug_base* m : modules) {
        // Engine and voice number are set before open, so a module can rely on both while it
        // opens. The number also replaces whatever the build left there.
        m->set_engine(engine);
        m->voice_number = index;
        m->open();
    }
    open = true;
    suspended = false;
}

void Voice::Close() {
    for (auto it = modules.rbegin(); it != modules.rend(); ++it) (*it)->close();
    open = false;
}

void Voice::SendProgramChange(ug_container* container, int32_t program) {
    if (!open) return;
    for (ug_base* m : modules) {
        if (m->get_program_container() != container) continue;
        const QvAudioMaster* e = m->get_engine();
        // A module without an engine gets the change at its own clock.
        m->post_program_change(e ? e->slice_end() : m->clock, program);
    }
}

// --- building ----------------------------------------------------------------

void Voice::AnalysePolyphony(ug_container& container) {
    voice_note_source* link = voice_note_source::of(note_source);
    if (!link) return;
    note_source->propagate_downstream_mark();

    if (!link->allocates_voices_per_note()) {
        // Number 0 keeps the note source out of the loops below, which act on numbers above 0
        // only. Setup likewise leaves modules with such a number in voice 0.
        note_source->voice_number = 0;
        link->assign_voice_numbers();
        for (ug_base* m : modules) {
            if (m->voice_number <= 0) continue;
            const int32_t v = m->voice_number;
            // The module gives up its number before the upstream walk, which is handed the number
            // as an argument and starts from an unstamped module.
            m->voice_number = -1;
            m->propagate_voice_upstream(v);
        }
        // A separate pass, because the upstream walks may stamp modules that the first loop has
        // already gone past.
        for (ug_base* m : modules)
            if (m->voice_number > 0) m->set_polyphonic(true);
        return;
    }

    // The note path: modules the note reaches whose output leads back to it.
    std::vector<ug_base*> all;
    collect_with_sub_containers(modules, all);
    for (ug_base* m : all)
        if (m->has_flagged_input()) m->propagate_upstream_mark();
    // Both marks are needed. A module the note reaches, but which leads to no flagged input, has
    // the downstream mark alone and is not made polyphonic here; one that feeds a flagged input
    // without being reached by the note has only the upstream mark.
    for (ug_base* m : all)
        if ((m->flags & UGF_DOWNSTREAM_MARK) && (m->flags & UGF_UPSTREAM_MARK)) m->set_polyphonic(true);
    // Containers need their flag before adders are placed, since insert_junction_adders reads the
    // flag of the receiving module.
    for (ug_base* m : modules) mark_polyphonic_containers(m);

    // Adders join the voice as they are made; those for modules inside
    // sub-containers too.
    for (ug_base* m : all)
        if (m->flags & UGF_POLYPHONIC) insert_junction_adders(container, m);
    // The adders must already stand, because their flags help decide which outputs are watched.
    InsertVoiceMonitor(container);
}

void Voice::CloneModules(Voice& from, clone_lookup& lookup) {
    // from must be another voice: AddModule appends to this voice's list, which would otherwise
    // grow under the loop.
    for (ug_base* m : from.modules) {
        if (!(m->flags & UGF_POLYPHONIC)) continue;
        ug_base* c = m->clone(lookup);
        if (!c) throw std::bad_alloc();
        c->set_polyphonic(true);
        // AddModule also takes a cloned note source or monitor as this voice's own, so a per-note
        // voice gets its events through its own source.
        AddModule(c);
        lookup.add_pair(m, c);
    }
}

void Voice::CloneFrom(Voice& from) {
    CUGLookupList lookup;
    CloneModules(from, lookup);
    // Wiring waits until all clones exist, since a module may be joined to one that comes later in
    // the list.
    for (ug_base* m : from.modules) {
        if (!(m->flags & UGF_POLYPHONIC)) continue;
        if (ug_base* c = lookup.find_clone(m)) c->connect_clone_plugs(m, lookup);
    }
}

void Voice::InsertVoiceMonitor(ug_container& container) {
    // The monitor joins this voice once made; it is not scanned itself.
    std::vector<ug_base*> all;
    collect_with_sub_containers(modules, all);
    for (ug_base* m : all) {
        if (!(m->flags & UGF_POLYPHONIC)) continue;
        for (int i = m->plug_count() - 1; i >= 0; --i) {
            UPlug* out = m->get_plug(i);
            if (out->direction != DR_OUT || out->datatype != DT_AUDIO) continue;
            for (size_t j = out->connectors.size(); j-- > 0;) {
                const connector* w = out->connectors[j];
                if (w->source != out) continue;
                const ug_base* to = module_of(w->destination);
                if (!to || (to->flags & (UGF_POLYPHONIC | UGF_NO_VOICE_MONITOR))) continue;
                // The monitor pointer is used right below without a check, so create_voice_monitor
                // has to leave it set.
                if (!monitor) container.create_voice_monitor(*this);
                // The monitor watches this very output, not what it stands for.
                UPlug* kept = out->alias;
                out->alias = nullptr;
                connect_plugs(out, monitor->get_plug(1));
                out->alias = kept;
                // One wire to the monitor is enough, however many receivers the output has.
                // Leaving here also ends the walk over a connector list that has just changed.
                break;
            }
        }
    }
}
