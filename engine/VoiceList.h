#pragma once
// The voices of a container (the base of ug_container). Voice 0 exists from
// construction; the container adds modules to the newest voice.
//
// Voice analysis and voice creation (Setup, SetupVoices) are the places
// where polyphony joins the build: until voices per note are built there,
// they leave every module in voice 0 and make no further voice.
//
// Engine's thread (the building thread during the build).

#include <cstdint>
#include <vector>

class QvAudioMaster;
class Voice;
class ug_container;

class VoiceList {
public:
    VoiceList();
    virtual ~VoiceList();
    VoiceList(const VoiceList&) = delete;
    VoiceList& operator=(const VoiceList&) = delete;

    int voice_count() const { return static_cast<int>(voices_.size()); }
    // Throws std::out_of_range for an index outside the list.
    Voice* GetVoice(int index) const;
    Voice* newest_voice() const { return voices_.back(); }

    // Voice analysis, run by the container's flatten after its
    // sub-containers: polyphony marking, voice-junction adders and voice
    // monitors. Nothing yet: every module stays monophonic in voice 0.
    void Setup();
    // After sorting: orders each voice's modules and clones voice 0 into the
    // further voices. Nothing yet: the container keeps voice 0 only.
    void SetupVoices();

    // Every voice in order / every open voice, last first.
    void OpenAll(QvAudioMaster* engine);
    void CloseAll();
    // Every voice, last first.
    void SendProgramChange(ug_container* container, int32_t program);

    // The container's "Polyphony" pin (1 to 128).
    int16_t polyphony = 8;

protected:
    // Deletes every voice with its modules, last first (the owner's
    // destructor, while the owner is still whole).
    void delete_voices();

    std::vector<Voice*> voices_;
};
