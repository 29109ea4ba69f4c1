#include "modules/signal/ug_system_command.h"

#include "engine/QvAudioMaster.h"
#include "engine/UPlug.h"
#include "engine/connector.h"
#include "engine/engine_application.h"
#include "engine/patch_origin.h"
#include "framework/message_box.h"
#include "framework/os.h"
#include "framework/process_launcher.h"
#include "modules/signal/command_runner.h"

#include <algorithm>
#include <exception>
#include <new>

namespace {
constexpr float gate_on = 0.33333334f;  // 3.33 V
constexpr float gate_off = 0.16666667f; // 1.67 V

// Whether value moves the gate. Written so that a value that is not a
// number never does, and a scan that stops at a sample always moves on.
inline bool moves_gate(float value, bool gate) {
    return gate ? value < gate_off : value > gate_on;
}
} // namespace

ug_system_command::ug_system_command() {
    set_process(&ug_base::process_sleep);
}

ug_system_command::~ug_system_command() = default;

ug_base* ug_system_command::create_instance() {
    return new (std::nothrow) ug_system_command;
}

void ug_system_command::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    pins.audio_in("Trigger in", &in_)
        .default_text("0")
        .hint("Whenever this input exceeds 3.33 Volts, the DOS command is executed.");
    pins.text_in("Command", &command_).hint("The DOS command to execute.");
}

void ug_system_command::use_launcher(qv::process_launcher& launcher, const CString& folder) {
    launcher_ = &launcher;
    folder_ = folder;
    folder_set_ = true;
}

CString ug_system_command::library_folder() {
    CString path = qv::library_path();
    const int cut = std::max(path.ReverseFind('/'), path.ReverseFind(qv::native_separator));
    return cut < 0 ? CString() : path.Left(cut + 1);
}

void ug_system_command::open() {
    ug_base::open();
    if (runner_) return;
    QvAudioMaster* engine = get_engine();
    engine_application* app = engine ? engine->GetApplication() : nullptr;
    patch_origin* origin = app ? app->GetPatchOrigin() : nullptr;
    if (origin && !origin->may_run_code()) {
        // Inert: with no runner, triggers start nothing.
        if (origin->first_report(patch_origin::commands))
            show_message(origin->refusal("the command lines of its \"OS Command\" modules"),
                         qv::MB_OK | qv::MB_ICONWARNING);
        return;
    }
    qv::process_launcher& launcher = launcher_ ? *launcher_ : qv::os_process_launcher();
    try {
        runner_ = std::make_unique<command_runner>(launcher, folder_set_ ? folder_ : library_folder(), origin);
    } catch (const std::exception&) {
        // No worker thread to be had: triggers start nothing, as a command
        // that cannot be started does.
        runner_.reset();
    }
}

void ug_system_command::evaluate_trigger(float value) {
    if (!moves_gate(value, gate_)) return;
    gate_ = !gate_;
    if (gate_ && runner_) runner_->post(command_);
    set_process(&ug_system_command::process_scan);
    reset_sleep_countdown();
}

void ug_system_command::process_scan(int offset, int count) {
    const uint32_t start = clock;
    const float* in = in_ + offset;
    for (int i = 0; i < count; ++i) {
        if (!moves_gate(in[i], gate_)) continue;
        clock = start + static_cast<uint32_t>(i);
        evaluate_trigger(in[i]);
    }
    clock = start;
    if (trigger_state_ == ST_RUN) return;
    sleep_countdown -= count;
    if (sleep_countdown <= 0) set_process(&ug_base::process_sleep);
}

void ug_system_command::on_plug_state_change(uint32_t, connector* c, state_type s) {
    reactivate();
    // Only the trigger's own state decides whether to keep scanning: a new
    // command text must not stop the scan of a streaming trigger.
    const bool trigger = c && c->destination == get_plug(pn_trigger_in);
    if (trigger) trigger_state_ = s;
    if (trigger && s == ST_RUN) {
        set_process(&ug_system_command::process_scan);
        reset_sleep_countdown();
    } else {
        evaluate_trigger(get_plug(pn_trigger_in)->GetSampleValue());
    }
}
