/*
 * Routes messages from the UI side and MIDI controller moves to the twins it owns. params_ owns
 * them, while map_ and learn_ only point at them; SetController keeps those two in step, so a twin
 * is mapped once, waiting to learn, or neither. Without a UI queue the twins and modules still
 * follow, and only the reports to the UI are left out.
 */
#include "document/dsp_patch_manager.h"

#include "document/dsp_patch_parameter.h"
#include "document/persistance_registry.h"
#include "engine/QvAudioMaster.h"
#include "engine/UPlug.h"
#include "engine/helpers.h"
#include "engine/my_msg_que_stream.h"
#include "engine/ug_container.h"

#include <algorithm>

dsp_patch_manager::dsp_patch_manager(qv::msg_handle handle, ug_container* container) : container_(container) {
    if (QvAudioMaster* e = GetEngine()) {
        e->RegisterMsgTarget(this, handle);
        registered_in_ = e;
    } else {
        set_handle(handle);
    }
}

// map_ and learn_ hold plain pointers to the twins, so both are emptied before params_ deletes
// them.
dsp_patch_manager::~dsp_patch_manager() {
    learn_ = nullptr;
    map_.clear();
    params_.clear();
    if (registered_in_) registered_in_->UnregisterMsgTarget(this);
}

QvAudioMaster* dsp_patch_manager::GetEngine() const {
    return container_ ? container_->get_engine() : nullptr;
}

lock_free_fifo* dsp_patch_manager::GetUiQueue() const {
    QvAudioMaster* e = GetEngine();
    return e ? e->GetDspToUiQueue() : nullptr;
}

void dsp_patch_manager::on_message(int32_t id, my_input_stream& s) {
    if (id == fourcc("init")) {
        Init(s);
    } else if (id == fourcc("pcur")) {
        const int32_t program = s.read_int();
        const int32_t selections = s.read_int();
        // Both fields are read before either is stored, so a short message changes nothing.
        if (s.failed()) return;
        current_ = std::clamp(program, 0, program_count - 1);
        ui_selections_ = selections;
    } else if (id == fourcc("patc")) {
        const int32_t program = s.read_int();
        if (!s.failed()) SelectProgram(program);
    }
}

void dsp_patch_manager::SelectProgram(int program) {
    current_ = std::clamp(program, 0, program_count - 1);
    // Each twin posts its value to its module but sends none to the UI; the single "pat2" below
    // stands for them all.
    for (const auto& t : params_) t->OnProgramChange(current_);
    lock_free_fifo* q = GetUiQueue();
    if (!q) return;
    my_msg_que_output_stream out(*q, get_handle(), fourcc("pat2"));
    out.write_int(current_);
    out.write_int(ui_selections_);
    out.send();
}

void dsp_patch_manager::Init(my_input_stream& s) {
    const int32_t type = s.read_int();
    if (s.failed()) return;
    std::unique_ptr<dsp_patch_parameter_base> twin(create_dsp_patch_parameter(type));
    if (!twin) {
        // The rest of the message cannot be read without its type.
        s.mark_failed();
        return;
    }
    // The twin's Init finds the engine to register in through its manager, so the manager has to
    // be set first.
    twin->SetManager(this);
    if (!twin->Init(s)) {
        s.mark_failed();
        return;
    }
    dsp_patch_parameter_base* t = twin.get();
    params_.push_back(std::move(twin));
    SetController(t, t->GetControllerId());

    QvAudioMaster* e = GetEngine();
    dsp_msg_target* target =
        e ? e->FindMsgTarget(static_cast<qv::msg_handle>(t->GetModuleHandle())) : nullptr;
    auto* module = dynamic_cast<ug_base*>(target);
    UPlug* plug =
        module && t->GetPlugPosition() >= 0 ? module->get_parameter_plug(t->GetPlugPosition()) : nullptr;
    t->SetPlug(plug);
    // Without a plug the twin still stays in params_, so it goes on keeping its program values.
    if (!plug) return;
    // A DR_OUT plug is watched instead of written; SendToModule would return at once for it.
    if (plug->direction == DR_OUT) {
        if (container_)
            if (auto* w = dynamic_cast<patch_parameter_watcher*>(container_->find_patch_param_watcher()))
                w->watch_parameter(t);
        return;
    }
    t->SendToModule(1);
}

void dsp_patch_manager::SetController(dsp_patch_parameter_base* twin, int32_t midi_id) {
    // map_ is keyed by id, so the twin is searched by value; one erase is enough because this runs
    // before each emplace.
    auto it = std::find_if(map_.begin(), map_.end(), [twin](const auto& e) { return e.second == twin; });
    if (it != map_.end()) map_.erase(it);
    if (learn_ == twin) learn_ = nullptr;
    if (midi_id >= 0) {
        map_.emplace(midi_id, twin);
    } else if (midi_id == -2) {
        // A learn that another replaces ends on both sides: a mark left on
        // the UI side would come back as a learn at the next build.
        if (dsp_patch_parameter_base* earlier = learn_) {
            earlier->SetControllerId(-1);
            SendLearned(earlier, -1);
        }
        learn_ = twin;
    }
}

void dsp_patch_manager::SendLearned(dsp_patch_parameter_base* twin, int32_t midi_id) {
    lock_free_fifo* q = GetUiQueue();
    if (!q) return;
    my_msg_que_output_stream out(*q, twin->get_handle(), fourcc("lern"));
    out.write_int(midi_id);
    out.send();
}

void dsp_patch_manager::OnMidiController(uint32_t time, int32_t midi_id, float value) {
    if (dsp_patch_parameter_base* target = learn_) {
        // This clears learn_, hence the local copy. It also maps the target before the lookup
        // below, so the very move that teaches the id already reaches the target.
        SetController(target, midi_id);
        target->SetControllerId(midi_id);
        SendLearned(target, midi_id);
    }
    auto [first, last] = map_.equal_range(midi_id);
    for (auto it = first; it != last; ++it) it->second->OnController(time, value);
}
