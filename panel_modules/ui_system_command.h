#pragma once
// "System Command2": when "Trigger" goes from true to false (a button
// released) it opens "Filename" with the action "Command" names: through
// the system's shell where there is one (qv::system_shell: the verb, the
// path and a maximised window), else through the system's opener
// (xdg-open) started without a shell. The name is made full in the module
// folder; a name without extension is that file itself.
// Only a patch that may run code opens anything: "Trigger" can be raised by
// an engine value with no click, so a patch read from a file nobody trusted
// is refused once, with a message saying how to trust it. Nothing starts
// while a patch is read. Finished openers are reaped from idle calls.
//
// UI thread only.

#include "document/control.h"
#include "panel_modules/CUG_ui.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qv {
class process_launcher;
class system_shell;
}

class ui_system_command : public CUG_ui {
    QV_DECLARE_SERIAL(ui_system_command)

public:
    static constexpr const char* command_list = ",edit,explore,find,open,print,properties";
    static constexpr const char* opener_program = "xdg-open";

    explicit ui_system_command(Module_Info* type = nullptr);
    ~ui_system_command() override;

    bool GetFeature(int index, feature_description& d) override;
    void OnFeatureChanged(generic_variable* v) override;
    // Reaps finished openers; asks for more calls while one runs.
    bool OnIdle() override;

    // Tests: starts programs through this launcher (not owned) in place of
    // the system's.
    void UseLauncher(qv::process_launcher& launcher) { launcher_ = &launcher; }
    // Tests: hands files to this shell (not owned) in place of the
    // system's, or to none (the opener then starts), as on a system
    // without one.
    void UseShell(qv::system_shell* shell) {
        shell_ = shell;
        shell_chosen_ = true;
    }
    std::size_t RunningChildren() const { return children_.size(); }

    variable_addin<bool, MetaData_none>& Trigger() { return trigger_; }
    variable_addin<short, MetaData_enum>& Command() { return command_; }
    variable_addin<CString, MetaData_filename>& Filename() { return filename_; }

private:
    void Release();
    bool MayOpenFiles();
    // The file or folder the name stands for, in this system's form; empty
    // (the reason logged) when there is none.
    std::string ResolvedPath();
    CString Verb() const;
    void Start(const std::vector<std::string>& argv);
    qv::system_shell* Shell() const;
    void Execute(qv::system_shell& shell, const CString& verb);

    variable_addin<bool, MetaData_none> trigger_{this};
    variable_addin<short, MetaData_enum> command_{this};
    variable_addin<CString, MetaData_filename> filename_{this};
    qv::process_launcher* launcher_ = nullptr;
    qv::system_shell* shell_ = nullptr;
    bool shell_chosen_ = false;
    std::vector<int64_t> children_;
};
