#pragma once
// "VoiceMonitor": made by the container's voice set-up where a voice's
// polyphonic audio meets modules that are not cloned, with those outputs on
// its multi-input. Once its voice has been released for more than 30
// samples and none of its inputs has streamed for a sub-block, it asks the
// voice's note source to suspend the voice (UET_SUSPEND), which puts the
// voice's modules, this one included, to sleep until the next note. It
// writes no output.
//
// Audio thread, except watch_voice and clone (voice set-up).

#include "engine/voice_links.h"
#include "modules/signal/ug_adder.h"

class ug_voice_monitor : public ug_adder, public voice_watcher {
public:
    // Inputs may rest this long after the release before the voice counts
    // as silent.
    static constexpr int32_t release_grace = 30;

    ug_voice_monitor();
    ug_base* create_instance() override;
    // The clone watches the container's newest voice (the one being made).
    ug_base* clone(clone_lookup& lookup) override;
    void watch_voice(Voice* voice) override { voice_ = voice; }
    voice_watcher* as_voice_watcher() override { return this; }
    // Computes nothing; the input check runs 4 samples from now.
    void open() override;
    // Input state changes only update the check.
    void handle_event(ug_event* e) override;
    // Runs, then the suspend test.
    void run(int sample_count) override;

    Voice* watched_voice() const { return voice_; }
    bool inputs_running() const { return inputs_running_ != 0; }

private:
    void check_inputs();

    Voice* voice_ = nullptr;
    int32_t inputs_running_ = 0; // ST_RUN while any input streams, else 0
    int32_t countdown_ = 0;
};
