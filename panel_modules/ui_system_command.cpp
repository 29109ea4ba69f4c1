/*
 * Opens a named file or folder when a trigger falls to false. Release picks the route: a system
 * shell takes any verb through Execute, otherwise the verb is sorted into file, folder or nothing
 * and an opener is started as a child process. Both routes ask MayOpenFiles before they resolve
 * the path. Started children are remembered until OnIdle finds that they have ended.
 */
#include "panel_modules/ui_system_command.h"

#include "document/CUG_with_patches.h"
#include "document/document_services.h"
#include "engine/helpers.h"
#include "engine/it_enum_list.h"
#include "engine/patch_origin.h"
#include "framework/diagnostic_log.h"
#include "framework/message_box.h"
#include "framework/os.h"
#include "framework/process_launcher.h"
#include "framework/system_shell.h"
#include "framework/utf8_path.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

QV_IMPLEMENT_SERIAL(ui_system_command, CUG_ui, 1)

namespace {

enum class system_command_use { file, folder, none };

// Used on the opener route alone, where a verb can do no more than choose between the file and the
// folder that holds it.
system_command_use system_command_use_of(const CString& verb) {
    if (verb.IsEmpty() || verb == "open" || verb == "edit") return system_command_use::file;
    if (verb == "explore") return system_command_use::folder;
    return system_command_use::none; // "find", "print", "properties": no opener here
}

void log_system_command(const CString& what) {
    qv::log_line("System Command2: " + what);
}

} // namespace

ui_system_command::ui_system_command(Module_Info* type) : CUG_ui(type) {
    command_.SetEnumList(command_list);
}

ui_system_command::~ui_system_command() = default;

bool ui_system_command::GetFeature(int index, feature_description& d) {
    switch (index) {
    case 0:
        d.SetVariable("Trigger", DT_BOOL, &trigger_);
        return true;
    case 1:
        d.SetVariable("Command", DT_ENUM, &command_, command_list);
        return true;
    case 2:
        d.SetVariable("Filename", DT_TEXT, &filename_);
        return true;
    default:
        return false;
    }
}

void ui_system_command::OnFeatureChanged(generic_variable* v) {
    CUG_ui::OnFeatureChanged(v);
    // Values bound while a patch is read are restored ones, not releases.
    if (v == &trigger_ && !trigger_.GetValue() && IsDocumentLoaded()) Release();
}

// Without an origin the answer is no, and each attempt is logged. With an origin that refuses, the
// user gets one message and later attempts fail silently.
bool ui_system_command::MayOpenFiles() {
    application_services* app = GetApplication();
    patch_origin* origin = app ? app->GetPatchOrigin() : nullptr;
    if (origin && origin->may_run_code()) return true;
    if (!origin) {
        log_system_command("nobody said where the patch came from: nothing is opened");
    } else if (origin->first_report(patch_origin::opened_files)) {
        // The message names whichever route Release would have taken.
        const CString opener = Shell() ? CString("the shell") : CString(opener_program);
        qv::message_box(origin->refusal(opener + " on the files its \"System Command2\" modules name"),
                        "Corvalune", qv::MB_OK | qv::MB_ICONWARNING);
    }
    return false;
}

std::string ui_system_command::ResolvedPath() {
    application_services* app = GetApplication();
    fx_file_services* files = app ? app->GetFileServices() : nullptr;
    const CString name = filename_.GetValue();
    if (!files || name.IsEmpty()) {
        log_system_command(name.IsEmpty() ? CString("no file named")
                                          : "no folder to find \"" + name + "\" in");
        return {};
    }
    CString full = files->MakeFullPath(name, CString());
    // A name without extension is the file itself, not "name.".
    if (file_extension(name).IsEmpty() && full.GetLength() > 0 && full[full.GetLength() - 1] == '.')
        full = full.Left(full.GetLength() - 1);
    std::error_code ec;
    // The path must be absolute because Start runs the opener in "/", where a relative one would
    // point elsewhere.
    std::filesystem::path path = std::filesystem::absolute(qv::utf8_path(qv::native_path(full)), ec);
    // Status is not asked after a failed step, so the first error stays in ec and leads to the
    // refusal below.
    const auto status = ec ? std::filesystem::file_status() : std::filesystem::status(path, ec);
    // Anything but a regular file or a folder, such as a FIFO or a device, is treated as not
    // there.
    if (ec || !(std::filesystem::is_regular_file(status) || std::filesystem::is_directory(status))) {
        log_system_command("no file or folder \"" + CString(qv::utf8_text(path).c_str()) + "\" to open");
        return {};
    }
    return qv::utf8_text(path.lexically_normal());
}

CString ui_system_command::Verb() const {
    it_enum_list it(command_list);
    // A number that is not in the list gives an empty verb, which the opener route treats like
    // "open".
    return it.find_value(command_.GetValue()) ? it.CurrentItem()->text : CString();
}

qv::system_shell* ui_system_command::Shell() const {
    // A null shell_ alone could mean "none chosen" or "chosen to be none"; the flag tells them
    // apart.
    return shell_chosen_ ? shell_ : qv::os_system_shell();
}

void ui_system_command::Release() {
    const CString verb = Verb();
    if (qv::system_shell* shell = Shell()) {
        Execute(*shell, verb);
        return;
    }
    // The verb is sorted before permission is asked, so a verb that opens nothing does not use up
    // the one refusal message.
    const system_command_use use = system_command_use_of(verb);
    if (use == system_command_use::none) {
        log_system_command("\"" + verb + "\" has no program here: \"" + filename_.GetValue() +
                           "\" is not opened");
        return;
    }
    if (!MayOpenFiles()) return;
    std::string path = ResolvedPath();
    if (path.empty()) return;
    // "explore" on a file opens its parent: /a/b.txt becomes /a. A folder is passed as it is.
    if (use == system_command_use::folder && !std::filesystem::is_directory(qv::utf8_path(path)))
        path = qv::utf8_text(qv::utf8_path(path).parent_path());
    Start({opener_program, path});
}

// The shell takes every verb; what it cannot do with one it says itself.
void ui_system_command::Execute(qv::system_shell& shell, const CString& verb) {
    // Permission comes before the lookup, so a refused patch causes no file access here.
    if (!MayOpenFiles()) return;
    const std::string path = ResolvedPath();
    if (path.empty()) return;
    CString error;
    if (!shell.execute(verb, CString(path), qv::shell_show_maximized, error))
        log_system_command("the shell did not open \"" + CString(path) + "\" (" + error + ")");
}

// Each argument stays a separate entry, so a path with spaces needs no quoting. The list must not
// be empty, since argv[0] is named when the start fails.
void ui_system_command::Start(const std::vector<std::string>& argv) {
    qv::process_launcher& launcher = launcher_ ? *launcher_ : qv::os_process_launcher();
    std::string error;
    const int64_t child = launcher.start(argv, "/", error);
    // Zero means that no child was started, so nothing is stored to wait for.
    if (!child) {
        log_system_command(CString("could not start ") + argv[0].c_str() + ": " + error.c_str());
        return;
    }
    children_.push_back(child);
    // Asked for at each start, because OnIdle ends its own calls once the list is empty.
    RequestIdleCalls();
}

bool ui_system_command::OnIdle() {
    qv::process_launcher& launcher = launcher_ ? *launcher_ : qv::os_process_launcher();
    // Asking has_ended is what lets a finished child leave the list; without the idle calls the
    // list would only grow.
    children_.erase(std::remove_if(children_.begin(), children_.end(),
                                   [&](int64_t child) { return launcher.has_ended(child); }),
                    children_.end());
    return !children_.empty();
}
