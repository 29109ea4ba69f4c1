/*
 * Owns the sound engine of a patch and everything it needs from the application: messages, files
 * and lookup tables. A gate keeps audio processing out while an engine is replaced, so the code
 * closes it before deleting and opens it after starting. The engine's messages collect in one ring
 * that PumpMessages empties on the UI side, and that same call serves idle clients and reported
 * file changes. Files carried by a patch are written to the module folder or kept in memory, where
 * OpenFile finds them.
 */
#include "shell/CCorvaluneAppBase.h"

#include "document/CDocOb.h"
#include "engine/ModuleRegistry.h"
#include "engine/QvAudioMaster.h"
#include "engine/QvException.h"
#include "engine/fpu_state.h"
#include "engine/helpers.h"
#include "engine/my_msg_que_stream.h"
#include "engine/ug_container.h"
#include "framework/CFile.h"
#include "framework/CObList.h"
#include "framework/message_box.h"
#include "framework/native_library.h"
#include "framework/os.h"
#include "hosting/VST_Wrapper_List.h"
#include "panel/skin_gamma.h"
#include "shell/CCorvaluneDocBase.h"
#include "shell/app_paths.h"
#include "shell/build_error_text.h"
#include "shell/imbedded_file.h"
#include "shell/patch_container.h"
#include "shell/process_start_up.h"
#include "shell/ui_call_lock.h"

#include <algorithm>

namespace {
constexpr int32_t id_idle = fourcc("idle");
constexpr int32_t id_mbox = fourcc("mbox");
constexpr int32_t id_refr = fourcc("refr");
constexpr int32_t id_rest = fourcc("rest");


// Code a patch that may not run any must not leave in the module folder:
// module libraries, plug-in libraries by name, and anything shaped like an
// executable (ELF or "MZ") whatever its name.
bool is_native_library(const imbedded_file& f) {
    const CString ext = file_extension(f.GetFileName());
    if (ModuleRegistry::IsModuleLibraryName(f.GetFileName()) || ext == "so" || ext == "dll") return true;
    const uint8_t* d = f.GetData();
    const uint32_t n = f.GetSize();
    // The size is tested before the bytes, so an empty or very short file is not read past its
    // end.
    return (n >= 4 && d[0] == 0x7F && d[1] == 'E' && d[2] == 'L' && d[3] == 'F') ||
           (n >= 2 && d[0] == 'M' && d[1] == 'Z');
}

// A library built for the other system (on Linux the "qvm", "qvp" and
// "dll" files of old patches made on Windows): it cannot run here, so it
// is never written.
bool is_foreign_library(const imbedded_file& f) {
    const CString ext = file_extension(f.GetFileName());
    // Name and contents must both match. A "dll" whose image is not foreign goes on to the tests
    // for this system's libraries.
    return (ext == "qvm" || ext == "qvp" || ext == qv::native_library::foreign_extension()) &&
           qv::native_library::is_foreign_image(f.GetData(), f.GetSize());
}

// Clears the flag on every way out, an exception included; a flag left set would stop all later
// pumping.
struct pump_guard {
    explicit pump_guard(bool& flag) : flag_(flag) { flag_ = true; }
    ~pump_guard() { flag_ = false; }
    bool& flag_;
};
} // namespace

CCorvaluneAppBase::CCorvaluneAppBase()
    : CCorvaluneAppBase(FileWatcher::default_period_ms, FileWatcher::default_entry_pause_ms) {}

CCorvaluneAppBase::CCorvaluneAppBase(int watch_period_ms, int watch_entry_pause_ms)
    : file_watcher_([this] { MarkFilesChanged(); }, watch_period_ms, watch_entry_pause_ms) {
    // The thread that constructs the object counts as the UI thread until RecordUiThread is called
    // again.
    RecordUiThread();
    ui_queue_.set_hooks([this] { OnUiQueueSent(); }, [this] { OnUiQueueFull(); });
    SetLibraryPath(qv::library_path());
}

CCorvaluneAppBase::~CCorvaluneAppBase() {
    file_watcher_.Stop(); // its report reaches this object
    // Audio has to be out of the engine before it is deleted.
    gate_.close();
    DeleteEngine();
}

// --- start-up ------------------------------------------------------------------

bool CCorvaluneAppBase::InitInstance() {
    run_process_start_up();
    build_gamma_tables();
    init_fpu_control_words();
    return true;
}

void CCorvaluneAppBase::RecordUiThread() {
    ui_thread_ = qv::current_thread_id();
}

bool CCorvaluneAppBase::IsUiThread() const {
    return qv::current_thread_id() == ui_thread_;
}

// Holding the UI call lock counts as being on the UI side, whatever the thread; IsUiThread alone
// is the stricter test.
bool CCorvaluneAppBase::IsUiSide() const {
    return ui_call_lock::held_here() || IsUiThread();
}

// The module folder is derived from the library path, so both are set together and must not drift
// apart.
void CCorvaluneAppBase::SetLibraryPath(const CString& library_path) {
    library_path_ = library_path;
    module_folder_ = module_folder_of(library_path);
}

bool CCorvaluneAppBase::HasOwnBranding() {
    CCorvaluneDocBase* doc = GetDocument();
    return doc && (doc->GetFlags() & CCorvaluneDocBase::flag_own_branding) != 0;
}

// Unlike GetVendorString, gives an empty text when the patch has no branding of its own, so a
// caller can tell the two cases apart.
CString CCorvaluneAppBase::GetBrandedVendor() {
    if (!HasOwnBranding()) return CString();
    CString vendor, product;
    GetVendorAndProduct(vendor, product);
    return vendor;
}

CString CCorvaluneAppBase::GetVendorString() {
    if (!HasOwnBranding()) return "Corvalune www.corvalune.example";
    CString vendor, product;
    GetVendorAndProduct(vendor, product);
    return vendor;
}

// --- engine ----------------------------------------------------------------------

bool CCorvaluneAppBase::IsEngineRunning() {
    return engine_ && engine_->IsRunning();
}

// Makes an engine for root_ and has the patch build its DSP modules into it. Returns false with
// nothing changed when there is no root or an engine already exists; after a refusal or an
// exception no engine is left behind. Starting it is left to the caller.
bool CCorvaluneAppBase::BuildEngine() {
    if (!root_ || engine_) return false;
    engine_ = std::make_unique<QvAudioMaster>(this);
    engine_->SetSampleRate(sample_rate_);
    engine_->SetSubBlockSize(block_size_);
    if (CCorvaluneDocBase* doc = GetDocument()) engine_->SetProgramCount(doc->GetProgramCount());
    // Asked when the engine already exists and has its settings, so a refusal has to delete it
    // again.
    if (!MayBuildEngine()) {
        DeleteEngine();
        return false;
    }
    try {
        root_->BuildDsp(engine_.get());
        return true;
    } catch (const QvException& e) {
        report_build_error(e);
    } catch (const std::exception& e) {
        qv::message_box(CString::Formatted("The patch could not be built. (%s)", e.what()), "Corvalune",
                        qv::MB_OK);
    }
    // Reached after either exception; also removes the modules built before it was thrown.
    DeleteEngine();
    return false;
}

void CCorvaluneAppBase::report_build_error(const QvException& e) {
    qv::message_box(build_error_text(e), "Corvalune", qv::MB_OK);
}

// Swaps engines for a host that controls the gate itself: the gate stays closed on return and,
// unlike in StartEngine, Run is not called. When the build fails, root_ already names the new root
// but there is no engine.
bool CCorvaluneAppBase::RebuildEngine(patch_container* root) {
    // The host closed the gate; make sure of it before anything is deleted.
    gate_.close();
    if (IsEngineRunning()) CloseEngine();
    DeleteEngine(); // one built and never started
    root_ = root;
    if (!BuildEngine()) return false;
    engine_->Start(root_->GetDspContainer());
    engine_->SetRunning(true);
    return true;
}

// Closes the DSP tree before deleting it. An engine that is not running is left alone, which is
// why RebuildEngine calls DeleteEngine afterwards as well.
void CCorvaluneAppBase::CloseEngine() {
    if (!IsEngineRunning() || !root_) return;
    ug_container* dsp = root_->GetDspContainer();
    if (!dsp) return;
    dsp->close();
    DeleteEngine();
}

void CCorvaluneAppBase::DeleteEngine() {
    if (!engine_) return;
    // What the old engine sent is of no use any more; the ring's reader
    // empties it (never this side, which may not be the reader's thread).
    if (IsUiSide())
        ui_queue_.discard_unread();
    else
        discard_pending_.store(true, std::memory_order_release);
    // The container is fetched before the root forgets its DSP objects, and deleted after that.
    ug_container* dsp = root_ ? root_->GetDspContainer() : nullptr;
    if (root_) root_->ForgetDspObjects();
    delete dsp; // with every DSP module, while the engine they name still lives
    engine_.reset();
    OnEngineDeleted();
}

// Acts on an engine that has stopped by itself. If a new one is already running when the message
// arrives, that one stays.
void CCorvaluneAppBase::DeleteStoppedEngine() {
    if (!engine_ || engine_->IsRunning()) return;
    DeleteEngine();
}

// Closes the DSP tree when the engine runs, then deletes the engine in either state. It does not
// touch the gate, so callers close that first.
void CCorvaluneAppBase::dispose_engine() {
    if (IsEngineRunning() && root_)
        if (ug_container* dsp = root_->GetDspContainer()) dsp->close();
    DeleteEngine();
}

// Asks the engine to stop and waits a limited time for the gate, pumping messages meanwhile. One
// of those messages may delete the stopped engine; dispose_engine then finds none and does
// nothing. When the wait fails the engine stays, so callers look at engine_ to learn the outcome.
void CCorvaluneAppBase::ShutdownEngine() {
    if (!engine_) return;
    engine_->RequestStop();
    const bool was_open = gate_.is_open();
    if (!gate_.close_within(shutdown_waits_, shutdown_wait_ms_, [this] { PumpMessages(); })) {
        qv::message_box("Sound Engine not responding. Please Save and Exit", "Corvalune", qv::MB_ICONWARNING);
        // Puts the gate back as it was: one that was closed before, by SuspendAudio for example,
        // stays closed.
        if (was_open) gate_.open();
        return;
    }
    dispose_engine();
}

void CCorvaluneAppBase::StartEngine(patch_container* root) {
    if (IsEngineRunning()) ShutdownEngine();
    // Takes an engine that exists without running. When the first call timed out, this is a second
    // attempt.
    if (engine_) ShutdownEngine();
    if (engine_) return; // the old engine would not stop
    root_ = root;
    if (!BuildEngine()) return;
    engine_->Start(root_->GetDspContainer());
    engine_->SetRunning(true);
    engine_->Run();
    // While audio is suspended the gate stays closed, and ResumeAudio opens it later.
    if (audio_resumed_) gate_.open();
}

void CCorvaluneAppBase::RestartEngine() {
    if (CCorvaluneDocBase* doc = GetDocument()) StartEngine(doc->GetRootContainer());
}

void CCorvaluneAppBase::ToggleEngine() {
    if (IsEngineRunning())
        ShutdownEngine();
    else if (CCorvaluneDocBase* doc = GetDocument())
        StartEngine(doc->GetRootContainer());
}

void CCorvaluneAppBase::SuspendAudio() {
    // Recorded as well as closing the gate, so that an engine started during the suspension does
    // not open it.
    audio_resumed_ = false;
    gate_.close();
}

void CCorvaluneAppBase::ResumeAudio() {
    audio_resumed_ = true;
    // Without a running engine the gate stays shut; StartEngine opens it, as the flag is now set.
    if (IsEngineRunning()) gate_.open();
}

// Must be called while the root can still be used, because disposing of the engine asks it for its
// DSP container. Roots other than the current one are ignored.
void CCorvaluneAppBase::OnRootContainerDeleted(patch_container* root) {
    if (!root || root != root_) return;
    gate_.close();
    dispose_engine();
    root_ = nullptr;
}

// --- messages --------------------------------------------------------------------

void CCorvaluneAppBase::PumpMessages() {
    // A handler may get back here, for example when a restart message waits in ShutdownEngine. The
    // nested call returns before a guard exists, so the outer call's flag stays set.
    if (pumping_) return;
    pump_guard guard(pumping_);
    // Read into a local first, so that both flags are cleared in the same pass; testing them
    // directly with || could leave one set for the next call.
    const bool overflowed = overflow_.exchange(false, std::memory_order_acq_rel);
    if (discard_pending_.exchange(false, std::memory_order_acq_rel) || overflowed) ui_queue_.discard_unread();

    // Only what was published before this call: the engine may go on
    // posting as fast as the messages are handled, and the host's idle call
    // must come back (the rest waits for the next one).
    my_msg_que_input_stream in(ui_queue_);
    int unread_at_start = ui_queue_.readable();
    // Tested along with the budget because a handler that deletes the engine also discards what is
    // unread.
    while (unread_at_start > 0 && ui_queue_.has_unread()) {
        const int read_before = ui_queue_.read_index();
        // Each message begins with the handle of its target and an id; the target reads the rest
        // itself.
        const auto handle = static_cast<qv::msg_handle>(in.read_int());
        const int32_t id = in.read_int();
        ui_msg_target* target = ui_msg_target_from_handle(handle);
        // Messages carry no length: one that nobody reads loses the framing
        // of the rest.
        if (!target || in.failed()) {
            ui_queue_.discard_unread();
            break;
        }
        target->on_message(id, in);
        if (in.failed()) {
            ui_queue_.discard_unread();
            break;
        }
        // Counts what was read across the ring's end: with size 1000, going from 990 to 10 gives
        // (10 - 990 + 1000) % 1000 = 20.
        unread_at_start -= (ui_queue_.read_index() - read_before + ui_queue_.size()) % ui_queue_.size();
    }

    // Nested plug-ins' requests from other threads (automation, idle calls).
    VST_Wrapper_List::Instance().DrainHostMarks();

    // Several reports between two pumps become a single update.
    if (files_changed_.exchange(false, std::memory_order_acq_rel)) on_window_message(files_changed_message);

    // A client may drop itself or others while it is called.
    const std::vector<CDocOb*> clients = idle_clients_;
    for (CDocOb* ob : clients) {
        // Looks the pointer up in the live list before using it, because an earlier client in this
        // round may have removed or destroyed it.
        if (std::find(idle_clients_.begin(), idle_clients_.end(), ob) == idle_clients_.end()) continue;
        if (!ob->OnIdle()) RemoveIdleClient(ob);
    }
}

void CCorvaluneAppBase::on_window_message(int message) {
    if (message != files_changed_message) return;
    if (CCorvaluneDocBase* doc = GetDocument()) doc->OnFileUpdate();
}

// Each branch has to read exactly what its sender wrote: a handle for "idle", a text and then
// flags for "mbox", nothing for the other two. Reading more or less would shift every message
// behind it.
void CCorvaluneAppBase::on_message(int32_t id, my_input_stream& stream) {
    if (id == id_idle) {
        const auto handle = static_cast<qv::msg_handle>(stream.read_int());
        // An object destroyed since the send gives a null pointer here and is passed over.
        if (auto* ob = dynamic_cast<CDocOb*>(ui_msg_target_from_handle(handle))) AddIdleClient(ob);
    } else if (id == id_mbox) {
        CString text;
        if (!stream.read_string(text)) return;
        const auto flags = static_cast<unsigned>(stream.read_int());
        qv::message_box(text, "Corvalune", flags);
    } else if (id == id_refr) {
        DeleteStoppedEngine();
    } else if (id == id_rest) {
        if (CCorvaluneDocBase* doc = GetDocument()) StartEngine(doc->GetRootContainer());
    }
}

// On the UI side the client is called at once and listed only if it wants more calls. From
// elsewhere the request travels through the queue and comes back here during a pump.
void CCorvaluneAppBase::AddIdleClient(CDocOb* ob) {
    if (!ob) return;
    if (!IsUiSide()) {
        // The object goes by its handle, so one destroyed before the pump is
        // not called.
        my_msg_que_output_stream s(ui_queue_, get_handle(), id_idle);
        s.write_int(static_cast<int32_t>(ob->get_handle()));
        s.send();
        return;
    }
    if (!ob->OnIdle()) return;
    // Searched after OnIdle has run, since that call may have listed the object already; a second
    // entry would double its idle calls.
    if (std::find(idle_clients_.begin(), idle_clients_.end(), ob) == idle_clients_.end())
        idle_clients_.push_back(ob);
}

void CCorvaluneAppBase::RemoveIdleClient(CDocOb* ob) {
    auto it = std::find(idle_clients_.begin(), idle_clients_.end(), ob);
    if (it != idle_clients_.end()) idle_clients_.erase(it);
}

// The bytes must already form whole messages, handle and id first, as PumpMessages reads them; no
// header is added here.
void CCorvaluneAppBase::SendToUi(int count, const void* bytes) {
    my_msg_que_output_stream s(ui_queue_);
    s.write(bytes, count);
    s.send();
}

void CCorvaluneAppBase::SendToDsp(int count, const void* bytes) {
    // Without an engine the bytes are dropped, not kept for the next one.
    if (engine_) engine_->WriteUiQueue(count, bytes);
}

// --- files -----------------------------------------------------------------------

CString CCorvaluneAppBase::MakeFullPath(const CString& name, const CString& kind) const {
    return make_full_path(name, kind, module_folder_);
}

// Tries the disk, then the module folder, then the files carried by the patch. The caller owns the
// returned file; null means that none was found. Carried files are offered whatever the open mode.
CFile* CCorvaluneAppBase::OpenFile(const CString& name, const CString& kind, unsigned open_mode,
                                  qv::file_refusal* refusal) {
    auto disk = std::make_unique<CFile>();
    // Only regular files: a FIFO named in a patch would block the UI thread.
    CFileException error(CFileException::none, CString());
    const CString path = MakeFullPath(name, kind);
    if (disk->Open(path, open_mode | CFile::modeRegularOnly, &error)) return disk.release();
    // A missing file a patch names by an absolute path (of the machine it
    // was made on) is looked for by its name in the module folder too.
    const bool reading = (open_mode & (CFile::modeCreate | CFile::modeWrite | CFile::modeReadWrite)) == 0;
    // Limited to reading, so a file to be created is not silently put in another folder, and to a
    // missing file, so other errors are reported as they are.
    if (reading && error.m_cause == CFileException::fileNotFound && qv::is_native_absolute_path(path)) {
        // Cuts after the last separator of either style: "/songs/tune.mid" becomes "tune.mid".
        // With neither present both searches give -1, and the whole name is kept.
        const CString here = MakeFullPath(path.Mid(std::max(path.ReverseFind('\\'), path.ReverseFind('/')) + 1), kind);
        CFileException second(CFileException::none, CString());
        if (here != path && disk->Open(here, open_mode | CFile::modeRegularOnly, &second)) return disk.release();
    }
    // Describes the first attempt on disk, not the second, and is filled in even when a carried
    // file is found below.
    if (refusal) {
        *refusal = error.refusal();
        if (refusal->path.IsEmpty()) refusal->path = name;
    }
    const CString wanted = imbedded_file::SafeFileName(name);
    if (wanted.IsEmpty()) return nullptr;
    // A name without an extension takes the kind's, as on disk ("popcorn"
    // plays popcorn.mid).
    const CString with_kind = file_extension(wanted).IsEmpty() ? wanted + "." + kind : CString();
    // The plain name is looked for in all the files before the one with the extension; letter case
    // does not matter.
    for (const CString& n : {wanted, with_kind})
        for (const auto& f : embedded_)
            if (!n.IsEmpty() && f->GetFileName().CompareNoCase(n.c_str()) == 0)
                return new CMemFile(f->GetData(), f->GetSize());
    return nullptr;
}

// The kind is ignored: all kinds share the module folder.
bool CCorvaluneAppBase::MakeKindFolder(const CString&) {
    // Recordings hold what the user played: nobody else's to read.
    return !module_folder_.IsEmpty() && qv::create_owner_folder(module_folder_);
}

// Empties the list and takes over its objects in every case, the false returns included. False
// means that it held no files, or that an earlier set is still kept. Files of types that are not
// written to disk remain in embedded_ for OpenFile.
bool CCorvaluneAppBase::ExtractEmbeddedFiles(CObList& list) {
    std::vector<std::unique_ptr<imbedded_file>> incoming;
    while (!list.IsEmpty()) {
        CObject* ob = list.RemoveHead();
        if (auto* f = dynamic_cast<imbedded_file*>(ob))
            incoming.emplace_back(f);
        else
            delete ob;
    }
    if (incoming.empty() || !embedded_.empty()) return false;
    embedded_ = std::move(incoming);

    bool first = true;
    CString refused, foreign;
    for (auto it = embedded_.begin(); it != embedded_.end();) {
        const CString name = (*it)->GetFileName();
        if (name.IsEmpty()) { // a refused name: neither written nor found
            it = embedded_.erase(it);
            continue;
        }
        if (!imbedded_file::IsWrittenExtension(file_extension(name))) {
            ++it;
            continue;
        }
        // Tested before the patch's origin, so a foreign library is reported as such even when the
        // patch may not run code.
        if (is_foreign_library(**it)) {
            foreign += (foreign.IsEmpty() ? "" : ", ") + (*it)->GetFileName();
            it = embedded_.erase(it);
            continue;
        }
        if (!origin_.may_run_code() && is_native_library(**it)) {
            refused += (refused.IsEmpty() ? "" : ", ") + (*it)->GetFileName();
            it = embedded_.erase(it);
            continue;
        }
        // The folder is made when the first file is about to be written, so a patch with nothing
        // to write creates none.
        if (first) {
            first = false;
            qv::create_folder(module_folder_);
        }
        CString why;
        const CString path = (*it)->extract(module_folder_, &why);
        if (!path.IsEmpty())
            ModuleRegistry::Instance().LoadModuleFile(CString(), file_name_from_path(path), path);
        else
            qv::message_box(CString::Formatted("Can't write embedded file(%s). (%s).", why.c_str(),
                                               qv::native_path(combine_path(module_folder_, name)).c_str()),
                            "Corvalune", qv::MB_OK | qv::MB_ICONWARNING);
        // Dropped even when the write failed, so OpenFile will not find it in memory.
        it = embedded_.erase(it);
    }
    // Names are gathered in the loop and shown together, giving one message however many files
    // were left out.
    if (!foreign.IsEmpty())
        qv::message_box(CString("The patch carries libraries built for ") + qv::native_library::foreign_system() +
                            ", which cannot run here (" + foreign + "); their modules are left empty.",
                        "Corvalune", qv::MB_OK | qv::MB_ICONWARNING);
    // The origin remembers this report, so a later refusal from the same origin shows nothing.
    if (!refused.IsEmpty() && origin_.first_report(patch_origin::module_libraries))
        qv::message_box(origin_.refusal("its module libraries (" + refused + ")"), "Corvalune",
                        qv::MB_OK | qv::MB_ICONWARNING);
    return true;
}

// Needed before another patch's files can be taken in, as ExtractEmbeddedFiles refuses a new set
// while this one has entries.
void CCorvaluneAppBase::DiscardEmbeddedFiles() {
    embedded_.clear();
}

// --- lookup tables -----------------------------------------------------------------

ULookup* CCorvaluneAppBase::GetLookupTable(const CString& name, int32_t key) {
    return tables_.GetLookupTable(name, key);
}

ULookup_Integer* CCorvaluneAppBase::GetLookupTableInteger(const CString& name, int32_t key) {
    return tables_.GetLookupTableInteger(name, key);
}

ULookup* CCorvaluneAppBase::FindLookupTable(const char* name) const {
    return tables_.FindLookupTable(name);
}
