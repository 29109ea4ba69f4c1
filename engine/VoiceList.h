#pragma once
// The voices of a container (the base of ug_container). Voice 0 exists from
// construction; the container adds modules to the newest voice.
//
// Building: Setup (from the container's flatten) analyses voice 0 from its
// note source; SetupVoices (after sorting) orders every voice's modules and
// makes voices 1 to polyphony - 1 as clones of voice 0.
//
// Playing: the note source calls NoteOn, NoteOff, SustainNote,
// ReleaseSustained and ClearVoiceNote. Note-on takes, in this order: a
// forced voice; voice 0 while it is free; a new voice while there are fewer
// than the polyphony; the voice released longest ago (free and suspended
// voices first); else the voice whose note started first. A repeated note
// first hard-stops the voices that play it. Among equal candidates the
// higher index wins.
//
// Engine's thread (the building thread during the build).

#include <cstdint>
#include <vector>

class QvAudioMaster;
class Voice;
class ug_base;
class ug_container;

class VoiceList {
public:
    static constexpr int16_t max_polyphony = 128;

    VoiceList();
    virtual ~VoiceList();
    VoiceList(const VoiceList&) = delete;
    VoiceList& operator=(const VoiceList&) = delete;

    int voice_count() const { return static_cast<int>(voices_.size()); }
    // Throws std::out_of_range for an index outside the list.
    Voice* GetVoice(int index) const;
    Voice* newest_voice() const { return voices_.back(); }

    // --- building -------------------------------------------------------------
    // Voice analysis, run by the container's flatten after its
    // sub-containers: polyphony marking, voice-junction adders and the voice
    // monitor; in the drum layout also the voices of the drum slots, each
    // with its monitor.
    void Setup();
    // After sorting, for this container and every sub-container: each
    // voice's modules in ascending sort number (equal numbers reversed), then
    // voices 1 to polyphony - 1 cloned from voice 0 when its note source
    // allocates voices per note.
    void SetupVoices();
    // A new voice cloned from voice 0, opened when the container is open.
    // Answers its index.
    int AddVoice();

    // Every voice in order / every open voice, last first.
    void OpenAll(QvAudioMaster* engine);
    void CloseAll();
    // Every voice, last first.
    void SendProgramChange(ug_container* container, int32_t program);

    // --- notes (engine's thread) ------------------------------------------------
    // voice: 0 or more forces that voice (one beyond the list means voice 0);
    // -1 lets the list choose. Answers the voice started.
    int NoteOn(uint32_t time, int16_t channel, int16_t note, int16_t velocity, int voice = -1);
    // note -1 releases every voice (with its own channel and note) and
    // answers 0; otherwise the held voice of that channel and note, whose
    // index is answered (-1 when none).
    int NoteOff(uint32_t time, int16_t channel, int16_t note, int16_t velocity);
    // From the last voice down: held, not sustained, not free, playing that
    // channel and note. -1 when none.
    int FindHeldVoice(int16_t channel, int16_t note) const;
    // That held voice stays held, marked sustained. Its index or -1.
    int SustainNote(int16_t channel, int16_t note);
    // Every sustained voice of the channel, last first, gets a note-off with
    // velocity 64.
    void ReleaseSustained(uint32_t time, int16_t channel);
    // The voice played by that note source becomes free (note 0). Its index
    // or -1.
    int ClearVoiceNote(const ug_base* note_source);

    // The container's "Polyphony" pin, as the patch gives it.
    int16_t polyphony = 8;
    // The polyphony in force: 1 to max_polyphony.
    int effective_polyphony() const;

protected:
    // The container this list belongs to; none for a bare list.
    virtual ug_container* as_voice_container() { return nullptr; }

    // Deletes every voice with its modules, last first (the owner's
    // destructor, while the owner is still whole).
    void delete_voices();

    std::vector<Voice*> voices_;

private:
    // The voice of that index, made (empty) when missing.
    Voice* voice_at_least(int index);
};
