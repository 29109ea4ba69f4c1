/*
 * Owns the voices and hands notes to them. Setup analyses voice 0 and, for a drum source, deals
 * its modules out to slot voices; SetupVoices then sorts the modules and makes the clones. NoteOn
 * picks a voice by age, while the other note calls search by channel and note or by note source. A
 * voice's position in voices_ equals its index, so new voices are numbered with the current count
 * and appended.
 */
#include "engine/VoiceList.h"

#include "engine/Voice.h"
#include "engine/ug_container.h"
#include "engine/voice_links.h"

#include <algorithm>
#include <stdexcept>

namespace {

// Taken in order, each before the first placed module whose number is at
// least its own.
void order_by_sort_number(std::vector<ug_base*>& modules) {
    // Sort numbers 2a, 1, 2b end as 1, 2b, 2a. A stable sort would keep 2a before 2b and so change
    // the running order of equal modules.
    std::vector<ug_base*> placed;
    placed.reserve(modules.size());
    for (ug_base* m : modules) {
        auto at = std::find_if(placed.begin(), placed.end(),
                               [m](const ug_base* x) { return x->sort_number >= m->sort_number; });
        placed.insert(at, m);
    }
    modules.swap(placed);
}

bool allocates_per_note(ug_base* note_source) {
    voice_note_source* link = voice_note_source::of(note_source);
    return link && link->allocates_voices_per_note();
}

} // namespace

VoiceList::VoiceList() {
    voices_.push_back(new Voice(0));
}

VoiceList::~VoiceList() {
    delete_voices();
}

void VoiceList::delete_voices() {
    while (!voices_.empty()) {
        Voice* v = voices_.back();
        voices_.pop_back();
        delete v;
    }
}

Voice* VoiceList::GetVoice(int index) const {
    if (index < 0 || index >= voice_count()) throw std::out_of_range("VoiceList::GetVoice: no such voice");
    return voices_[static_cast<size_t>(index)];
}

int VoiceList::effective_polyphony() const {
    // A pin value of 0 or below gives 1, and 500 gives 128.
    return std::clamp<int>(polyphony, 1, max_polyphony);
}

// --- building ----------------------------------------------------------------

Voice* VoiceList::voice_at_least(int index) {
    while (voice_count() <= index) {
        auto* v = new Voice(voice_count());
        voices_.push_back(v);
        // Slot voices share voice 0's note source, so their notes are posted to that one module.
        // The pointer is set directly, as the module itself stays in voice 0's list.
        v->note_source = voices_[0]->note_source;
        // Until Start sets another note, a release of all voices sends the slot's index as its
        // note.
        v->note = static_cast<int16_t>(v->index);
    }
    return voices_[static_cast<size_t>(index)];
}

void VoiceList::Setup() {
    ug_container* container = as_voice_container();
    Voice* v0 = voices_[0];
    if (!container || !voice_note_source::of(v0->note_source)) return;
    v0->AnalysePolyphony(*container);
    // Per-note voices wait for SetupVoices, so that they are cloned from a sorted voice 0.
    if (allocates_per_note(v0->note_source)) return;

    // Drum layout: every stamped module goes to the voice of its slot.
    std::vector<ug_base*> staying;
    for (ug_base* m : v0->modules) {
        // A module numbered 3 goes to voice 3, and voices 1 to 3 are made if missing. It is pushed
        // directly because AddModule would search it for a note source, which the slot voice
        // already has.
        if (m->voice_number > 0)
            voice_at_least(m->voice_number)->modules.push_back(m);
        else
            staying.push_back(m);
    }
    // Until this swap the moved modules stand in two lists; without it, two voices would delete
    // them.
    v0->modules.swap(staying);
    // Monitors come after the move, because InsertVoiceMonitor scans the voice's own module list.
    for (int i = voice_count() - 1; i >= 1; --i)
        voices_[static_cast<size_t>(i)]->InsertVoiceMonitor(*container);
}

void VoiceList::SetupVoices() {
    for (Voice* v : voices_) {
        order_by_sort_number(v->modules);
        for (ug_base* m : v->modules)
            if (ug_container* c = m->as_container()) c->SetupVoices();
    }
    // Sub-containers are set up by now, so voice 0 is complete when it is cloned.
    if (!allocates_per_note(voices_[0]->note_source)) return;
    const int n = effective_polyphony();
    while (voice_count() < n) {
        auto* v = new Voice(voice_count());
        // Listed before cloning, so it is the newest voice while its modules are made, and the
        // list still owns it if cloning throws.
        voices_.push_back(v);
        v->CloneFrom(*voices_[0]);
    }
}

int VoiceList::AddVoice() {
    auto* v = new Voice(voice_count());
    voices_.push_back(v);
    v->CloneFrom(*voices_[0]);
    ug_container* c = as_voice_container();
    // In a container that is not open yet, the new voice stays closed until OpenAll reaches it.
    if (c && (c->flags & UGF_OPEN) && c->get_engine()) v->Open(c->get_engine());
    return v->index;
}

void VoiceList::OpenAll(QvAudioMaster* engine) {
    for (Voice* v : voices_) v->Open(engine);
}

void VoiceList::CloseAll() {
    for (auto it = voices_.rbegin(); it != voices_.rend(); ++it)
        if ((*it)->open) (*it)->Close();
}

void VoiceList::SendProgramChange(ug_container* container, int32_t program) {
    for (auto it = voices_.rbegin(); it != voices_.rend(); ++it) (*it)->SendProgramChange(container, program);
}

// --- notes -------------------------------------------------------------------

int VoiceList::NoteOn(uint32_t time, int16_t channel, int16_t note, int16_t velocity, int voice) {
    int chosen = 0;
    if (voice >= 0) {
        chosen = voice < voice_count() ? voice : 0;
    } else if (!voices_[0]->is_free) {
        // Ages instead of times: the clock wraps, and every time compared
        // lies at or before now.
        constexpr uint64_t longest = uint64_t{1} << 32;
        int oldest = -1;
        int released = -1;
        uint64_t oldest_age = 0;
        uint64_t released_age = 0;
        for (int i = voice_count() - 1; i >= 0; --i) {
            Voice* v = voices_[static_cast<size_t>(i)];
            // A voice stopped here is no longer held, so it joins the released candidates below,
            // with age 0 unless it is suspended.
            if (!v->is_free && v->channel == channel && v->note == note && !v->hard_stopped)
                v->HardStop(time, channel, note, 64);
            // Unsigned subtraction survives the wrap: a start at 4294967196 and a time of 100 give
            // an age of 200.
            const uint64_t started = static_cast<uint32_t>(time - v->start_time);
            if (oldest < 0 || started > oldest_age) {
                oldest = i;
                oldest_age = started;
            }
            if (v->held) continue;
            // The value of longest is one more than the greatest 32-bit age, so free and suspended
            // voices rank before any voice still in its release.
            const uint64_t age =
                (v->suspended || v->is_free) ? longest : static_cast<uint32_t>(time - v->release_time);
            if (released < 0 || age > released_age) {
                released = i;
                released_age = age;
            }
        }
        // Checked after the scan, because a repeated note must be stopped even when a new voice
        // takes the note.
        if (voice_count() < effective_polyphony())
            chosen = AddVoice();
        else
            chosen = released >= 0 ? released : oldest;
    }
    voices_[static_cast<size_t>(chosen)]->Start(time, channel, note, velocity);
    return chosen;
}

int VoiceList::NoteOff(uint32_t time, int16_t channel, int16_t note, int16_t velocity) {
    if (note < 0) {
        for (auto it = voices_.rbegin(); it != voices_.rend(); ++it)
            (*it)->NoteOff(time, (*it)->channel, (*it)->note, velocity);
        return 0;
    }
    const int i = FindHeldVoice(channel, note);
    if (i >= 0) voices_[static_cast<size_t>(i)]->NoteOff(time, channel, note, velocity);
    return i;
}

int VoiceList::FindHeldVoice(int16_t channel, int16_t note) const {
    for (int i = voice_count() - 1; i >= 0; --i) {
        const Voice* v = voices_[static_cast<size_t>(i)];
        // Skipping sustained voices means a second note-off for the same key does not end a note
        // that the pedal holds.
        if (v->held && !v->sustained && !v->is_free && v->note == note && v->channel == channel) return i;
    }
    return -1;
}

int VoiceList::SustainNote(int16_t channel, int16_t note) {
    const int i = FindHeldVoice(channel, note);
    if (i >= 0) voices_[static_cast<size_t>(i)]->sustained = true;
    return i;
}

void VoiceList::ReleaseSustained(uint32_t time, int16_t channel) {
    for (auto it = voices_.rbegin(); it != voices_.rend(); ++it) {
        Voice* v = *it;
        // NoteOff clears the sustained mark, so the voice is not released again by the next call.
        if (v->sustained && v->channel == channel) v->NoteOff(time, channel, v->note, 64);
    }
}

int VoiceList::ClearVoiceNote(const ug_base* note_source) {
    for (Voice* v : voices_) {
        // Where slot voices share one source, the first match is voice 0, and the search ends
        // there.
        if (v->note_source != note_source) continue;
        v->note = 0;
        // Voice 0, once free, is taken by the next unforced note-on without a scan.
        v->is_free = true;
        return v->index;
    }
    return -1;
}
