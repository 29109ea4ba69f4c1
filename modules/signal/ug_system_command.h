#pragma once
// "OS Command": starts the command line of the pin "Command" whenever
// "Trigger in" rises above 3.33 V (it must fall below 1.67 V before it can
// start it again). The audio thread only posts the text to a command_runner,
// whose worker thread splits it, starts it without a shell in this library's
// folder and reaps it. A patch that may not run code (patch_origin: a file
// nobody trusted) gets no runner: the module stays inert and says so once.
//
// Engine thread, except open() and use_launcher() (build thread).

#include "engine/ug_base.h"
#include "framework/CString.h"

#include <memory>

class command_runner;
namespace qv {
class process_launcher;
}

class ug_system_command : public ug_base {
public:
    ug_system_command();
    ~ug_system_command() override;
    ug_base* create_instance() override;

    // Pin order, as stored patches rely on it.
    enum pin : int { pn_trigger_in, pn_command };

    void list_interface(InterfaceObjectArray& pins) override;
    // Makes the runner (and its worker thread).
    void open() override;
    void on_plug_state_change(uint32_t time, connector* c, state_type s) override;

    // Before open: start commands through this launcher in this folder
    // instead of the system's launcher in the library's folder. The launcher
    // must outlive the module.
    void use_launcher(qv::process_launcher& launcher, const CString& folder);

    // This library's folder, with its trailing separator; empty when unknown.
    static CString library_folder();

private:
    // Moves the gate for value; a rising gate posts the command.
    void evaluate_trigger(float value);
    void process_scan(int offset, int count);

    float* in_ = nullptr;
    CString command_;
    bool gate_ = false;
    state_type trigger_state_ = ST_STOP;

    qv::process_launcher* launcher_ = nullptr;
    CString folder_;
    bool folder_set_ = false;
    std::unique_ptr<command_runner> runner_;
};
