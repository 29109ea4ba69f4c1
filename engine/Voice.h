#pragma once
// One voice of a container: the modules it runs, in order, and the note it
// plays. Voice 0 holds every module the document built; further voices hold
// clones of the polyphonic ones (or, in the drum layout, the modules of one
// drum slot). A voice owns its modules and deletes them with itself.
//
// A voice cycles: free (never started, or its note cleared) -> held ->
// released (sustained first while the pedal is down) -> suspended (its
// polyphonic modules asleep) -> held again by Start. Times are engine sample
// times, compared as wrap-safe differences.
//
// Engine's thread (the building thread during the build).

#include <cstdint>
#include <vector>

class QvAudioMaster;
class clone_lookup;
class ug_base;
class ug_container;

class Voice {
public:
    static constexpr const char* several_note_sources_text =
        "You have several 'MidiToCv', 'Soundfont Player', or 'Drum Trigger' modules together. Put each in "
        "it's "
        "own container.";

    explicit Voice(int32_t index) : index(index) {}
    ~Voice();
    Voice(const Voice&) = delete;
    Voice& operator=(const Voice&) = delete;

    // Appends the module; the voice owns it from now on. The first note
    // source becomes the voice's; a second one is reported (message box on
    // the module, engine stop requested) and stays an ordinary module.
    void AddModule(ug_base* module);

    // --- notes (engine's thread) ------------------------------------------------
    // Held from time with this note: marks cleared, resumed when suspended,
    // UET_NOTE_ON to the note source.
    void Start(uint32_t time, int16_t channel, int16_t note, int16_t velocity);
    // Released at time; UET_NOTE_OFF (without the velocity) to the note source.
    void NoteOff(uint32_t time, int16_t channel, int16_t note, int16_t velocity);
    // Released at once and marked hard-stopped; UET_HARD_STOP to the note source.
    void HardStop(uint32_t time, int16_t channel, int16_t note, int16_t velocity);
    // A released voice's polyphonic modules (those without UGF_NEVER_SUSPEND)
    // go to sleep; nothing for a held or suspended voice.
    void Suspend();
    void Resume();

    // --- life cycle ---------------------------------------------------------------
    // Every module in order: engine, voice number = index, open. The voice
    // is then open and not suspended.
    void Open(QvAudioMaster* engine);
    // Every module's close, last first.
    void Close();
    // For an open voice: every module whose program container is container
    // gets the program change at the engine's slice end.
    void SendProgramChange(ug_container* container, int32_t program);

    // --- building -------------------------------------------------------------------
    // Voice 0's analysis: polyphony marking from its note source, then (voices
    // per note) junction adders and the voice monitor, or (drum layout) voice
    // numbers stamped from the slots. Nothing without a note source.
    void AnalysePolyphony(ug_container& container);
    // For every polyphonic module of the other voice, in order: its clone,
    // marked polyphonic, added here, and the pair recorded.
    void CloneModules(Voice& from, clone_lookup& lookup);
    // CloneModules, then every clone wired like its original.
    void CloneFrom(Voice& from);
    // Wires each polyphonic audio output (of the voice's modules and those
    // of its sub-containers) that reaches a module which is neither
    // polyphonic nor UGF_NO_VOICE_MONITOR also to the voice's monitor (made
    // on first need, at most one).
    void InsertVoiceMonitor(ug_container& container);

    std::vector<ug_base*> modules;
    ug_base* note_source = nullptr; // not owned when shared (drum layout)
    ug_base* monitor = nullptr;     // its voice monitor, once it has one
    uint32_t start_time = 0;        // of the last note-on (0 before the first)
    uint32_t release_time = 0;      // of the last note-off or hard stop
    int32_t index;
    int16_t channel = 0;
    int16_t note = 0;
    bool is_free = true; // may be given to any note: never started, or its note cleared
    bool held = false;
    bool hard_stopped = false;
    bool sustained = false; // released by the player, held by the pedal
    bool suspended = false;
    bool open = false;
};
