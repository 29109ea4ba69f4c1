#pragma once
// The DSP side of a container's patch manager: made by CPatchManager::InitDsp
// at every engine build, registered in the engine under the UI-side
// manager's handle, owned by the container's ug_container. It makes and owns
// the twins ("init"), keeps the map from MIDI ids to twins and the twin
// waiting for MIDI learn, and knows the current program.
//
// Programs: the UI side tells it each program it selects ("pcur": program,
// then the count of such selections so far) and sends the values after it.
// A program the host selects from another thread ("patc": program) is
// played here at once, every twin taking its value for it, and then handed
// to the UI side to follow ("pat2": program, the last count heard); the UI
// side drops a "pat2" that a selection of its own has overtaken.
//
// MIDI ids: -1 none; 0x2000000 + controller; 0x3000000 + RPN; 0x4000000 +
// NRPN. -2 sent as a twin's id asks for learn.
//
// Engine's thread only.

#include "engine/dsp_msg_target.h"
#include "framework/handle_registry.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class QvAudioMaster;
class dsp_patch_parameter_base;
class lock_free_fifo;
class ug_container;

class dsp_patch_manager : public dsp_msg_target {
public:
    static constexpr int program_count = 128;

    // Registers in the container's engine under handle.
    dsp_patch_manager(qv::msg_handle handle, ug_container* container);
    // Deletes every twin; leaves the handle map.
    ~dsp_patch_manager() override;
    dsp_patch_manager(const dsp_patch_manager&) = delete;
    dsp_patch_manager& operator=(const dsp_patch_manager&) = delete;

    // "init" (DSP type id, then the twin's record), "pcur" and "patc". An
    // "init" with a type id no DSP-side class has is dropped.
    void on_message(int32_t id, my_input_stream& s) override;
    // Every twin takes its value for the program (kept to 0..127), then
    // "pat2" goes to the UI side.
    void SelectProgram(int program);
    int GetCurrentProgram() const { return current_; }
    // Unmaps the twin, ends a learn it waited for, then maps it to id (>= 0)
    // or makes it the learn target (-2); a twin that waited before it then
    // waits no more, and its UI side hears "lern" -1.
    void SetController(dsp_patch_parameter_base* twin, int32_t midi_id);
    // The container's MIDI automation receiver: a learn target takes the id
    // first ("lern" to its UI twin); then every twin mapped to the id moves.
    void OnMidiController(uint32_t time, int32_t midi_id, float value);

    ug_container* GetContainer() const { return container_; }
    QvAudioMaster* GetEngine() const;
    // The DSP-to-UI queue; none without a UI.
    lock_free_fifo* GetUiQueue() const;
    dsp_patch_parameter_base* GetLearnTarget() const { return learn_; }
    const std::vector<std::unique_ptr<dsp_patch_parameter_base>>& GetParameters() const { return params_; }
    int MappedCount(int32_t midi_id) const { return static_cast<int>(map_.count(midi_id)); }

private:
    void Init(my_input_stream& s);
    // "lern" with the id to the twin's UI side.
    void SendLearned(dsp_patch_parameter_base* twin, int32_t midi_id);

    std::vector<std::unique_ptr<dsp_patch_parameter_base>> params_;
    dsp_patch_parameter_base* learn_ = nullptr;
    std::multimap<int32_t, dsp_patch_parameter_base*> map_;
    ug_container* container_;
    QvAudioMaster* registered_in_ = nullptr;
    int32_t current_ = 0;
    int32_t ui_selections_ = 0; // the count the last "pcur" carried
};
