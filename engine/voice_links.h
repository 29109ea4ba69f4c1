#pragma once
// What the voice code needs of the modules that own voices and watch them,
// which live in the module folders: the note source (its class family turns
// MIDI notes into voices) and the voice monitor. The engine finds them by
// their class (ug_base::as_note_source, as_voice_watcher), never by type id.
//
// Build thread, except add_envelope, which runs wherever modules open (the
// audio thread for voices added during a block).

#include "engine/ug_base.h"

class Voice;

class voice_note_source {
public:
    virtual ~voice_note_source() = default;

    // True: the container gets voices 1 to polyphony - 1, clones of voice 0,
    // and notes are spread over them. False: one voice per drum slot, laid
    // out by assign_voice_numbers.
    virtual bool allocates_voices_per_note() = 0;
    // Drum layout only, during voice analysis (the module's voice number is
    // 0 then): stamps each module it feeds with the voice number of the slot
    // that module belongs to (ug_base::propagate_voice_downstream), slots
    // counting from 1.
    virtual void assign_voice_numbers() {}
    // Envelopes of the voice register here when they open, so that a hard
    // stop reaches them (no duplicate check; the list only grows).
    virtual void add_envelope(ug_base* envelope) = 0;

    // The note-source part of a module; none for other modules. A module
    // class that is a note source answers itself from as_note_source.
    static voice_note_source* of(ug_base* module) { return module ? module->as_note_source() : nullptr; }
};

class voice_watcher {
public:
    virtual ~voice_watcher() = default;
    // The voice whose release and silence it watches.
    virtual void watch_voice(Voice* voice) = 0;

    // A module class that watches voices answers itself from as_voice_watcher.
    static voice_watcher* of(ug_base* module) { return module ? module->as_voice_watcher() : nullptr; }
};
