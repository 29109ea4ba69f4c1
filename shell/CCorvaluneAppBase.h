#pragma once
// The application object of one plug-in instance: embedded in the effect
// (as CCorvaluneAppVST), it keeps the UI thread's id, owns the document, the
// files embedded in the patch, the engine and the DSP-to-UI ring, builds,
// restarts and stops the engine, pumps the engine's messages on the UI
// thread, reports engine build errors, keeps the instance's named lookup
// tables and opens files by name.
//
// Engine roads. Both go through the audio-call gate (audio_call_gate.h), so
// no audio call is ever inside an engine that is being deleted:
//   host (the effect):  suspend:  SuspendAudio(); CloseEngine();
//                       resume:   SuspendAudio(); SetSampleRate(r);
//                                 SetBlockSize(n); RebuildEngine(root);
//                                 ResumeAudio();
//                       process:  audio_call_gate::call in(GetAudioGate());
//                                 if (in.may_run() && GetEngine()) ...RunBlock
//   document:           StopEngine/ShutdownEngine before a structure change,
//                       RestartEngine/StartEngine after it; they close the
//                       gate (waiting a bounded time for the audio call to
//                       leave, pumping messages meanwhile) and open it again
//                       when the host had resumed.
//
// Threads: the UI side (the constructing thread, or any thread inside one
// of the host's UI-side calls, ui_call_lock.h) for start-up, loading, the
// pump and the document road; the host's resume/suspend thread for the
// host road; the audio thread writes the DSP-to-UI ring and runs the
// pending-values hook.

#include "engine/engine_application.h"
#include "engine/patch_origin.h"
#include "engine/message_rings.h"
#include "engine/shared_lookup_store.h"
#include "engine/ui_msg_target.h"
#include "document/document_services.h"
#include "framework/CString.h"
#include "framework/geometry.h"
#include "hosting/FileWatcher.h"
#include "shell/UndoManager.h"
#include "shell/app_file_dialog.h"
#include "shell/audio_call_gate.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class CCorvaluneDocBase;
class CDocOb;
class CFile;
class CObList;
class QvAudioMaster;
class QvException;
class imbedded_file;
class patch_container;

class CCorvaluneAppBase : public ui_msg_target, public engine_application, public application_services {
public:
    CCorvaluneAppBase();
    // With the folder watcher's scan period and pause per entry (tests).
    CCorvaluneAppBase(int watch_period_ms, int watch_entry_pause_ms);
    ~CCorvaluneAppBase() override;

    // --- start-up and document -------------------------------------------------
    // The module registry's file kinds take this library's folder. True.
    virtual bool InitInstance();
    virtual CCorvaluneDocBase* GetDocument() { return nullptr; }
    virtual void GetVendorAndProduct(CString& vendor, CString& product) { (void)vendor, (void)product; }
    // "Corvalune" and the maker's address, unless the document brands itself
    // (flag bit 2): then the vendor text of GetVendorAndProduct.
    CString GetVendorString();
    bool HasOwnBranding();
    virtual CPoint GetDefaultSize() { return CPoint(1000, 1000); }
    uint64_t GetUiThreadId() const { return ui_thread_; }
    // The thread that constructed the effect: the one whose host values
    // act on the document directly.
    bool IsUiThread() const;
    // Inside a UI-side call of the host (ui_call_lock.h), on whichever
    // thread it came, or on the UI thread: where the pump, the idle list
    // and the document's panels may be touched.
    bool IsUiSide() const;

    // --- engine ------------------------------------------------------------------
    // An engine exists and its running mark is set.
    bool IsEngineRunning() override;
    QvAudioMaster* GetEngine() override { return engine_.get(); }
    audio_call_gate& GetAudioGate() { return gate_; }
    // The sample rate and host block size the next engine is built for.
    virtual void SetSampleRate(double rate) { sample_rate_ = rate; }
    void SetBlockSize(int frames) { block_size_ = frames; }
    double GetSampleRate() const { return sample_rate_; }

    // A new engine with the root's DSP objects, not yet started. False when
    // there is no root, an engine exists already, or the build failed (the
    // error is shown; no engine is left).
    bool BuildEngine();
    // The host's road (from resume, gate closed): closes the old engine,
    // builds and starts a new one for root. False when the build failed:
    // then there is no engine and nothing is started.
    bool RebuildEngine(patch_container* root);
    // Host's road (from suspend, gate closed): a running engine's DSP
    // container is closed and the engine deleted.
    void CloseEngine();
    void DeleteEngine();
    void DeleteStoppedEngine();
    // The document's road: asks the engine to stop, closes the gate and
    // waits up to 300 x 10 ms for the audio call to leave (pumping messages),
    // then closes and deletes the engine. When the call does not leave,
    // "Sound Engine not responding. Please Save and Exit" and the engine is
    // left as it was.
    void ShutdownEngine();
    void StopEngine() override { ShutdownEngine(); }
    // How long ShutdownEngine waits (300 x 10 ms unless changed).
    void SetShutdownWait(int waits, int wait_ms) { shutdown_waits_ = waits, shutdown_wait_ms_ = wait_ms; }
    // Stops any engine, builds and starts one for root, and opens the gate
    // again when the host has resumed.
    void StartEngine(patch_container* root);
    void RestartEngine() override;
    void ToggleEngine() override;
    // The host's half of the gate: SuspendAudio closes it and waits for the
    // audio call to leave; ResumeAudio opens it when an engine runs.
    void SuspendAudio();
    void ResumeAudio();
    bool IsAudioResumed() const { return audio_resumed_; }

    // --- messages and idle calls --------------------------------------------------
    // UI side: every message waiting in the DSP-to-UI ring goes to its
    // target, then every idle client gets its idle call. A pump started while
    // one runs (from a handler) returns at once.
    virtual void PumpMessages();
    // Window message the folder watcher's report becomes in the pump.
    static constexpr int files_changed_message = 32771;
    // Messages addressed to the application (and so to the engine):
    // "idle", "mbox", "refr", "rest".
    void on_message(int32_t id, my_input_stream& stream) override;
    // Any thread; off the UI side it only sends "idle" to the application.
    void AddIdleClient(CDocOb* ob) override;
    void RemoveIdleClient(CDocOb* ob) override;
    void ShowHelp(const CString& page) override { (void)page; }
    int IdleClientCount() const { return static_cast<int>(idle_clients_.size()); }
    // Writer's side of the DSP-to-UI ring: writes one framed message.
    void SendToUi(int count, const void* bytes);
    // Framed bytes for the engine; dropped without one.
    void SendToDsp(int count, const void* bytes);
    bool HasQueueOverflowed() const { return overflow_.load(std::memory_order_acquire); }
    // The watcher of module folders. Nothing in the plug-in starts it; its
    // thread only sets a mark (it may not write the DSP-to-UI ring, whose
    // one writer is the audio thread), which the next pump takes as
    // files_changed_message and hands to the document's OnFileUpdate.
    FileWatcher& GetFileWatcher() { return file_watcher_; }
    // Any thread: what the watcher's report does.
    void MarkFilesChanged() { files_changed_.store(true, std::memory_order_release); }

    // --- files ---------------------------------------------------------------------
    const CString& GetLibraryPath() const { return library_path_; }
    const CString& GetModuleFolder() const { return module_folder_; }
    // make_full_path in this instance's module folder.
    CString MakeFullPath(const CString& name, const CString& kind) const override;
    // The file dialog of file pins and the bank and program commands.
    fx_file_services* GetFileServices() override { return &file_dialog_; }
    // The file on disk, else a read-only memory file over the bytes of the
    // embedded file of that file name (compared without regard to case),
    // else none, and *refusal says why the disk file was not taken. The
    // caller deletes it; it must not outlive the application.
    CFile* OpenFile(const CString& name, const CString& kind, unsigned open_mode,
                    qv::file_refusal* refusal = nullptr) override;
    // The module folder (every kind's), beside the library, owner-only.
    bool MakeKindFolder(const CString& kind) override;
    // From the document loader: the files of the patch. The first document's
    // files are kept (the kinds imbedded_file::IsWrittenExtension names are
    // written into the module folder unless the copy there holds the same
    // bytes, then offered to the module registry; every other file stays in
    // memory, where OpenFile finds it); a later document's are deleted. Module libraries of a patch that may not run
    // code (patch_origin) are neither written nor loaded: one message names
    // them and the patch. Libraries built for the other system (Windows on
    // Linux, Linux on Windows) are never written: one message names them. Takes every object out of the list; answers
    // whether they were kept.
    bool ExtractEmbeddedFiles(CObList& list);
    // Drops the kept files (a load that failed after handing them over).
    void DiscardEmbeddedFiles();
    int EmbeddedFileCount() const { return static_cast<int>(embedded_.size()); }

    // --- lookup tables -------------------------------------------------------------
    ULookup* GetLookupTable(const CString& name, int32_t key) override;
    ULookup_Integer* GetLookupTableInteger(const CString& name, int32_t key) override;
    ULookup* FindLookupTable(const char* name) const override;
    // GetVendorAndProduct's vendor when the document brands itself, else "".
    CString GetBrandedVendor() override;

    // --- engine_application ----------------------------------------------------------
    qv::msg_handle GetApplicationHandle() const override { return get_handle(); }
    lock_free_fifo* GetDspToUiQueue() override { return &ui_queue_; }
    // Set by the document loader before the patch is read.
    patch_origin* GetPatchOrigin() override { return &origin_; }

    UndoManager& GetUndoManager() { return undo_; }
    // Panels snap moved objects to an 8-pixel grid while it is set (set
    // from construction).
    bool GetSnapToGrid() const { return snap_to_grid_; }
    void SetSnapToGrid(bool on) { snap_to_grid_ = on; }

    // The root container the document is about to delete: any engine built
    // from it goes first.
    void OnRootContainerDeleted(patch_container* root);

protected:
    // Hooks of the plug-in build.
    virtual void OnEngineDeleted() {}
    virtual bool MayBuildEngine() { return true; }
    // The DSP-to-UI ring's hooks (writer's thread): a full ring sets the
    // overflow mark; the pump then discards what is waiting.
    virtual void OnUiQueueFull() { overflow_.store(true, std::memory_order_release); }
    virtual void OnUiQueueSent() {}

    void SetLibraryPath(const CString& library_path);
    void RecordUiThread();

private:
    void report_build_error(const QvException& e);
    void on_window_message(int message);
    void dispose_engine();

    uint64_t ui_thread_ = 0;
    std::vector<CDocOb*> idle_clients_; // not owned
    std::atomic<bool> overflow_{false};
    std::atomic<bool> discard_pending_{false};
    dsp_to_ui_que ui_queue_;
    std::unique_ptr<QvAudioMaster> engine_;
    patch_container* root_ = nullptr; // the one the engine was built for; not owned
    UndoManager undo_{this};
    shared_lookup_store tables_;
    std::vector<std::unique_ptr<imbedded_file>> embedded_;
    patch_origin origin_;
    audio_call_gate gate_;
    bool audio_resumed_ = false;
    bool pumping_ = false;
    bool snap_to_grid_ = true;
    int shutdown_waits_ = 300;
    int shutdown_wait_ms_ = 10;
    double sample_rate_ = 44100.0;
    int block_size_ = 1024;
    CString library_path_;
    CString module_folder_;
    app_file_dialog file_dialog_{module_folder_};
    std::atomic<bool> files_changed_{false};
    FileWatcher file_watcher_;
};
