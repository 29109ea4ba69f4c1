/*
 * Loads a VST plug-in into the process, holds its effect record and takes it down again.
 * LoadPlugin resets the per-load state under a process-wide lock, then load opens the library,
 * enters the wrapper in VST_Wrapper_List and runs the entry point on a loader thread with a
 * deadline. That thread writes only to a shared outcome, which the waiting thread copies into the
 * members once it has ended. Failures go through fail, which undoes the steps taken so far; Unload
 * does the same for a loaded plug-in and also sends effClose.
 */
#include "hosting/VST_Wrapper.h"

#include "engine/ModuleRegistry.h"
#include "engine/helpers.h"
#include "engine/patch_origin.h"
#include "framework/message_box.h"
#include "framework/native_library.h"
#include "framework/os.h"
#include "hosting/VST_Wrapper_List.h"
#include "hosting/temporary_library_copy.h"
#include "hosting/vst_load_job.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

// One load at a time in the process: plug-ins' entry points are not
// written to meet each other.
std::mutex load_mutex;

// What the loader thread found, read by the waiting thread once it ended.
struct load_outcome {
    AEffect* effect = nullptr;
    // Stays false both for a null effect and for a wrong magic, so the two give the same message.
    bool is_vst = false;
    // Why an effect record of the right magic is not used; empty: it is.
    CString refusal;
    // The counts stay 0 until effOpen has returned.
    int inputs = 0;
    int outputs = 0;
    CStringArray names;
};

// Takes the record itself, because effect_ is not set until the load has succeeded. The dispatcher
// must not be null.
VstIntPtr call(AEffect* e, VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr) {
    return e->dispatcher(e, opcode, index, value, ptr, 0.0f);
}

// The name of each program: by index when the plug-in answers that, else by
// selecting it; the program that was current is selected again.
void read_program_names(AEffect* e, CStringArray& names) {
    // A negative count reads as no programs, and one above max_programs is cut to it.
    const int n = std::clamp<int>(e->numPrograms, 0, VST_Wrapper::max_programs);
    const VstIntPtr current = call(e, effGetProgram);
    const VstIntPtr version = call(e, effGetVstVersion);
    for (int i = 0; i < n; ++i) {
        char buf[VST_Wrapper::name_buffer_size] = {};
        if (version <= 1 || call(e, effGetProgramNameIndexed, i, -1, buf) != 1) {
            // The program number travels in value, not index. With three programs and version 1,
            // programs 0, 1 and 2 are selected in turn, and the call after the loop goes back to
            // the one that was current.
            call(e, effSetProgram, 0, i);
            // The indexed call may have written something before it declined, so its bytes are
            // cleared.
            std::memset(buf, 0, sizeof buf);
            call(e, effGetProgramName, 0, 0, buf);
        }
        buf[sizeof buf - 1] = 0;
        names.Add(buf);
    }
    call(e, effSetProgram, 0, current);
}

// What a record of the right magic lacks to be called; empty: nothing.
CString missing_entries(const AEffect& e) {
    // The dispatcher is tested first, but either process routine is enough. A record that fails
    // only the second test can still be sent effClose.
    if (!e.dispatcher) return "not a vst plugin: its effect has no dispatcher";
    if (!e.process && !e.processReplacing) return "not a vst plugin: its effect has no process routine";
    return {};
}

} // namespace

void VST_Wrapper::ReadProgramNames() {
    if (!effect_) return;
    // read_program_names only appends, so without this a second reading would double the list.
    program_names_.RemoveAll();
    read_program_names(effect_, program_names_);
}

VST_Wrapper::VST_Wrapper(VST_HostApp* host, int deadline_ms)
    : host_(host), deadline_ms_(deadline_ms),
      sent_events_(new unsigned char[vst_events_size(max_sent_events)]()) {}

// The owner must still exist here: with a plug-in loaded, Unload calls its CancelIdle.
VST_Wrapper::~VST_Wrapper() {
    Unload();
}

void VST_Wrapper::SetModuleFolder(const CString& folder) {
    module_folder_ = folder;
}

// LoadPlugin asks for the folder at each load, so setting it affects the next load and not a
// plug-in already in place.
CString VST_Wrapper::GetModuleFolder() const {
    return module_folder_.IsEmpty() ? ModuleRegistry::Instance().GetDefaultFolder() : module_folder_;
}

// Returns 0 when the plug-in is loaded and 1 when it is not. The previous plug-in goes first, so
// after a refusal or failure the wrapper holds none.
int VST_Wrapper::LoadPlugin(const CString& path, patch_origin* origin) {
    if (library_) Unload();
    path_.Empty();
    program_names_.RemoveAll();
    if (origin && !origin->may_run_code()) {
        // Only the first refusal for an origin shows the message; later ones return 1 silently.
        if (origin->first_report(patch_origin::vst_plugins))
            qv::message_box(origin->refusal("the VST plug-in \"" + qv::native_path(path) + "\""), "Corvalune",
                            qv::MB_OK | qv::MB_ICONWARNING);
        return 1;
    }
    // Held until load returns, so a second load also waits out this plug-in's deadline and any
    // failure message.
    std::lock_guard<std::mutex> lock(load_mutex);
    ui_thread_.store(qv::current_thread_id());
    editor_open_ = false;
    wants_idle_.store(false);
    marks_.clear();
    time_.clear();
    play_reports_.store(0);
    // Rate and block size are stored before the entry point runs, because a plug-in may already
    // call the host from there.
    sample_rate_.store(host_->GetSampleRate());
    block_size_.store(host_->GetBlockSize());

    const CString native = qv::native_path(path);
    const CString folder = qv::native_path(GetModuleFolder());
    CString load_path = native;
    if (host_->GetHostFlag()) {
        // The original must be one the folder may load before a copy of it is.
        CString why = qv::native_library::check_in_folder(native, folder);
        if (why.IsEmpty()) load_path = temporary_library_copy::make(native, folder, &why);
        if (!why.IsEmpty() || load_path.IsEmpty()) {
            fail(CString::Formatted("Can't load VST Plugin(%s). (%s).", why.c_str(), native.c_str()));
            return 1;
        }
        // Set only once a copy exists; from here on fail and Unload delete it.
        copy_path_ = load_path;
    }
    return load(path, load_path, folder);
}

int VST_Wrapper::load(const CString& path, const CString& load_path, const CString& folder) {
    // Messages name the file as this system writes paths.
    const CString shown = qv::native_path(path);
    CString why;
    library_ = qv::native_library::open_in_folder(load_path, folder, &why);
    if (!library_) {
        fail(CString::Formatted("Can't load VST Plugin(%s). (%s).", why.c_str(), load_path.c_str()));
        return 1;
    }
    // The wrapper is listed before its effect is known; the loader thread supplies that through
    // SetEffect. As fail also runs when opening the library failed, Remove must accept a wrapper
    // that was never added.
    if (!VST_Wrapper_List::Instance().Add(this)) {
        fail(CString::Formatted("Can't open VST Plugin. (too many plug-ins). (%s).", shown.c_str()));
        return 1;
    }
    auto entry = reinterpret_cast<VstPluginMainProc>(qv::native_library::symbol(library_, "VSTPluginMain"));
    if (!entry) entry = reinterpret_cast<VstPluginMainProc>(qv::native_library::symbol(library_, "main"));
    if (!entry) {
        fail(CString::Formatted("Can't open VST Plugin. (Plugin Entrypoint call failed). (%s).",
                                shown.c_str()));
        return 1;
    }
    // audioMasterGetDirectory answers the path during the entry call.
    path_ = path;
    std::memset(directory_, 0, sizeof directory_);
    // Copies at most one byte less than the buffer holds, so the zeroes set above always end the
    // text.
    std::memcpy(directory_, path.c_str(), std::min<size_t>(path.GetLength(), sizeof directory_ - 1));

    auto job = std::make_shared<vst_load_job>(this);
    // Shared with the loader thread's function, so a plug-in that answers after the deadline still
    // writes into live memory.
    auto outcome = std::make_shared<load_outcome>();
    VST_Wrapper* self = this; // only its address crosses to the loader thread
    const auto ended = vst_load_job::run(job, deadline_ms_, [job, outcome, entry, self] {
        AEffect* e = entry(&audio_master_callback);
        outcome->effect = e;
        if (!e || e->magic != kEffectMagic) return;
        outcome->is_vst = true;
        outcome->refusal = missing_entries(*e);
        if (!outcome->refusal.IsEmpty()) {
            // Its own effClose frees what its entry point made.
            if (e->dispatcher) call(e, effClose);
            return;
        }
        // Once the waiting thread has given up, the wrapper may be unlisted or gone, so its
        // address must not be used and the effect is not opened.
        if (!job->unless_abandoned([&] { VST_Wrapper_List::Instance().SetEffect(self, e); })) return;
        call(e, effOpen);
        // Counts as the plug-in stands once open; every buffer is sized for them.
        outcome->inputs = e->numInputs;
        outcome->outputs = e->numOutputs;
        if (!ChannelsInBounds(outcome->inputs) || !ChannelsInBounds(outcome->outputs)) {
            outcome->refusal = CString::Formatted("it declares %d inputs and %d outputs, each must be 0 to %d",
                                                  outcome->inputs, outcome->outputs, max_channels);
            call(e, effClose);
            return;
        }
        // Reading the names counts against the deadline too, so a plug-in slow at this can still
        // fail to load.
        read_program_names(e, outcome->names);
    });
    if (ended == vst_load_job::ending::no_thread) {
        path_.Empty();
        fail("Can't open VST Plugin.");
        return 1;
    }
    if (ended == vst_load_job::ending::no_answer) {
        path_.Empty();
        // Its code may still be running: the library stays.
        library_ = nullptr;
        // The copy stays on disk as well: with both members cleared, fail neither closes the
        // library nor deletes the file its code came from.
        copy_path_.Empty();
        fail(CString::Formatted("Can't open VST Plugin. (no answer from the plug-in). (%s).", shown.c_str()));
        return 1;
    }
    if (!outcome->is_vst || !outcome->refusal.IsEmpty()) {
        path_.Empty();
        const CString why = outcome->is_vst ? outcome->refusal : CString("not a vst plugin");
        fail(CString::Formatted("Can't open VST Plugin. (%s). (%s).", why.c_str(), shown.c_str()));
        return 1;
    }
    // Safe to read only because the loader thread has ended. Until this point effect_ is null, so
    // the other methods treat the wrapper as empty.
    effect_ = outcome->effect;
    num_inputs_ = outcome->inputs;
    num_outputs_ = outcome->outputs;
    program_names_ = outcome->names;
    return 0;
}

// Sends no effClose; the loader thread has done that where it was possible. The library is closed
// before its copy is deleted, since some systems will not delete a loaded file. The message comes
// last, when the wrapper is already back in its empty state.
void VST_Wrapper::fail(const CString& message) {
    VST_Wrapper_List::Instance().Remove(this);
    effect_ = nullptr;
    if (library_) qv::native_library::close(library_);
    library_ = nullptr;
    if (!copy_path_.IsEmpty()) qv::remove_file(copy_path_);
    copy_path_.Empty();
    qv::message_box(message, "Corvalune", qv::MB_OK);
}

// Does no harm when nothing is loaded. The path and program names remain afterwards; LoadPlugin
// clears them.
void VST_Wrapper::Unload() {
    if (effect_) {
        if (editor_open_) CloseEditor();
        host_->CancelIdle();
    }
    if (library_) {
        // Sent while the wrapper is still listed and effect_ still set, because a plug-in may call
        // the host while it closes.
        if (effect_) dispatch(effClose);
        VST_Wrapper_List::Instance().Remove(this);
        effect_ = nullptr;
        num_inputs_ = num_outputs_ = 0;
        qv::native_library::close(library_);
        library_ = nullptr;
        if (!copy_path_.IsEmpty()) qv::remove_file(copy_path_);
        copy_path_.Empty();
    }
    editor_open_ = false;
    wants_idle_.store(false);
    marks_.clear();
}

// Compares with the thread of the last LoadPlugin that got past the origin check, so loading from
// another thread moves the UI role there.
bool VST_Wrapper::on_ui_thread() const {
    return qv::current_thread_id() == ui_thread_.load();
}
