#pragma once
// QvAudioMaster: the engine of one plug-in instance. It runs no thread of its
// own: the host's audio call hands it a block (RunBlock), which it runs as
// slices cut at the boundaries of a sub-block grid that continues from one
// host block to the next, calling run() of every module in its run list once
// per slice. It owns the UI-to-DSP and automation rings, the handle map that
// finds message receivers, and the per-instance sample rate and sub-block
// size.
//
// Run list. Modules are linked in non-increasing order of sort number, so
// sources run before the modules they feed. A module joins when it opens and
// when an event or message wakes it, and leaves when it sleeps or waits. Both
// may happen during a pass, from inside a module's run():
//   - a module that leaves never makes the pass skip or revisit another one;
//   - a module that joins with a sort number above the running module's
//     (it would already have run) starts at the slice end and runs from the
//     next slice; one with a number at or below it runs in this pass from
//     now; a module that already ran this slice does not run again.
// Joining synchronises the module's clock (EventProcessor::sync_clock), so
// events posted for earlier times while it was out are handled at once.
//
// Handle map. Modules register under their document module's handle (taken
// by the UI side from qv::handle_registry), voice clones under their voice-0
// module's handle, the engine under the application's handle. A handle keeps
// its first entry: later registrations under it only store the handle in the
// target.
//
// Threads.
//   - Audio thread: RunBlock and everything it calls.
//   - UI thread: SendNoti/WriteUiQueue (the UI-to-DSP ring's single writer).
//     While the engine is not running or audio is not alive, the writer
//     drains the ring itself ("direct drain"), but never while the audio
//     thread is inside a block: then the drain waits for the next block.
//   - Any foreign thread: the automation ring's single writer, the flag
//     setters (FlagApplicationWork, SetAudioAlive, SetRunning).
//   - The thread that builds the engine: construction, Set..., Start,
//     RegisterMsgTarget, and the modules' set-up.
// Nothing on the audio road allocates or locks in steady state.
//
// Errors. Nothing thrown inside a block reaches the host: RunBlock answers
// false (the caller then outputs silence), the engine's clocks are brought
// to the block's end, and the first such error is reported in a message box.

#include "engine/EventProcessor.h"
#include "engine/dsp_engine.h"
#include "engine/dsp_msg_target.h"
#include "engine/engine_application.h"
#include "engine/message_rings.h"
#include "framework/CString.h"
#include "framework/handle_registry.h"
#include "framework/vst2/vst2_abi.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>

class ug_base;
class file_worker;
class shared_lookup_store;
class ULookup;
class ULookup_Integer;
class my_input_stream;
class CFile;

class QvAudioMaster : public dsp_engine, public EventProcessor, public dsp_msg_target {
public:
    static constexpr int default_sub_block_size = 128;

    // What the caller of a block does inside it, while the block owns the
    // modules, their event pool and queues: on_block_start runs after the
    // queued work is served and before the first slice (the host's MIDI and
    // values go in there). A block that does not run does not call it.
    class block_client {
    public:
        virtual void on_block_start(QvAudioMaster& engine) = 0;

    protected:
        ~block_client() = default;
    };
    static constexpr double default_sample_rate = 44100.0;

    // Registers the engine under the application's handle. app may be null:
    // no UI messages, no host (the engine then takes a handle of its own from
    // the registry, and keeps the shared tables itself).
    explicit QvAudioMaster(engine_application* app);
    ~QvAudioMaster() override;

    // --- per-instance settings (build thread, before Start) ------------------
    // The sub-block size for a host block size (below 1 taken as 1).
    static int ComputeSubBlockSize(int host_block_size);
    // Sets the sub-block size from the host's block size and answers the
    // size in force. Sample blocks take the size when they are made, so the
    // size is fixed once the engine has started (later calls change nothing).
    int SetSubBlockSize(int host_block_size);
    int sub_block_size() const override { return sub_block_size_; }
    void SetSampleRate(double rate) { sample_rate_ = rate; }
    double GetSampleRate() const { return sample_rate_; }
    // The programs the patch offers (MIDI program changes at or above it are
    // ignored), 1 to 128.
    static constexpr int max_programs = 128;
    void SetProgramCount(int count) { program_count_ = count < 1 ? 1 : count > max_programs ? max_programs : count; }
    int GetProgramCount() const { return program_count_; }

    // --- life cycle ----------------------------------------------------------
    // Resets clocks, flags and the run list, makes itself the engine of the
    // root container and opens it (which fills the run list).
    void Start(ug_base* root);
    // Audio thread. Serves pending work, calls the client, then runs n
    // samples. False when the block did not run completely (error, or a
    // direct drain under way, when the client is not called either): the
    // caller outputs silence for it.
    bool RunBlock(int sample_count, block_client* client = nullptr) noexcept;
    // Body of the application's engine thread: marks started, answers 0.
    int Run();
    bool IsStarted() const { return started_.load(std::memory_order_acquire); }
    // A block is under way: the calling code runs on the audio thread,
    // inside RunBlock.
    bool IsInBlock() const { return owner_.load(std::memory_order_acquire) == owner_block; }

    void SetRunning(bool on) { engine_running_.store(on, std::memory_order_release); }
    bool IsRunning() const { return engine_running_.load(std::memory_order_acquire); }
    // Set periodically by the host input module; cleared when the UI-to-DSP
    // ring overflows.
    void SetAudioAlive(bool on) { audio_alive_.store(on, std::memory_order_release); }
    bool IsAudioAlive() const { return audio_alive_.load(std::memory_order_acquire); }
    void SetDirectDrainAllowed(bool on) { direct_drain_allowed_.store(on, std::memory_order_release); }

    // Audio thread: asks the application to stop the engine.
    void RequestStop();
    bool IsStopRequested() const { return stop_requested_.load(std::memory_order_acquire); }
    // Any thread: call the application's pending-values hook at the next block.
    void FlagApplicationWork();

    // --- clocks (engine's thread) --------------------------------------------
    uint32_t now() const { return now_; }
    uint32_t sub_block_start() const override { return sub_block_start_; }
    uint32_t slice_end() const { return slice_end_; }
    uint32_t host_block_start() const { return host_block_start_; }
    // Offset of now into the current sub-block's buffers.
    int block_offset() const { return static_cast<int>(now_ - sub_block_start_); }

    // --- run list (engine's thread) ------------------------------------------
    // Links p by sort number and synchronises its clock; a linked p is left
    // alone.
    void InsertModule(EventProcessor* p) override;
    // Unlinks p; a p not linked is left alone.
    void RemoveModule(EventProcessor* p);
    bool IsLinked(const EventProcessor* p) const { return p->previous || run_head_ == p; }
    EventProcessor* GetRunListHead() const { return run_head_; }
    // The module whose run() is under way; none between passes.
    EventProcessor* GetRunningModule() const { return in_pass_ ? running_ : nullptr; }

    // --- handle map (build thread; looked up by the drains) ------------------
    // Stores the handle in the target; enters the pair unless the handle
    // already has an entry (or is none).
    void RegisterMsgTarget(dsp_msg_target* target, qv::msg_handle handle);
    // Removes the target's entry if it is the one registered (module deletion).
    void UnregisterMsgTarget(dsp_msg_target* target);
    dsp_msg_target* FindMsgTarget(qv::msg_handle handle) const;

    // --- rings ---------------------------------------------------------------
    ui_to_dsp_que& GetUiQueue() { return ui_queue_; }
    que_automation_to_dsp& GetAutomationQueue() { return automation_queue_; }
    // Reader side: every published message goes to its receiver. A message
    // to an unknown handle, or one whose receiver misreads it, loses the
    // framing: the rest of the published bytes is discarded.
    void DrainUiQueue();
    void DrainAutomationQueue();
    // UI thread: raw, already framed messages into the UI-to-DSP ring, then
    // published (which schedules or runs the drain). False when dropped.
    bool WriteUiQueue(int count, const void* bytes);
    // After every publication to the UI-to-DSP ring (its send hook): flag the
    // drain for the next block while running with audio alive, else drain on
    // the calling thread when direct drain is allowed and no block is under
    // way, else flag it.
    void ScheduleUiQueueDrain();
    // The UI-to-DSP ring's full hook: clears audio alive and drains now
    // (unless a block is under way).
    void DrainUiQueueNow();
    // How many messages were discarded by the drains because their framing
    // was lost.
    uint32_t GetDiscardedMessageCount() const { return discarded_.load(std::memory_order_relaxed); }

    // --- commands and messages -----------------------------------------------
    // UI thread: "noti" for module (which may be a voice clone), addressed to
    // the module's handle (the engine's own for a module without one).
    void SendNoti(ug_base* module, int32_t command, int32_t argument);
    // Reads a "noti" payload and delivers the command to the module it names
    // (which may be a voice clone of the receiver). Not running: on_command
    // at once; running: a UET_UI_NOTIFY event at now.
    void OnNotiMessage(my_input_stream& stream);
    // Messages addressed to the engine: "noti" for modules without a handle.
    void on_message(int32_t id, my_input_stream& stream) override;
    // "mbox" to the application: the text and the message-box flags.
    void ShowMessageBox(const CString& text, unsigned flags);
    // The DSP-to-UI ring, for modules' own messages; none without a UI.
    lock_free_fifo* GetDspToUiQueue() const;

    // --- host ----------------------------------------------------------------
    // Audio thread. The host's time information, its positions moved from
    // the host block's start to the current sub-block's start; none when
    // the host gives none (the old copy is kept). Valid until the next call.
    VstTimeInfo* GetTimeInfo(int32_t flags);
    // Forwards a host-callback request with the plug-in's own effect record;
    // 0 without a host.
    VstIntPtr CallHost(int32_t opcode, int32_t index, VstIntPtr value, void* ptr, float opt);
    engine_application* GetApplication() const { return app_; }
    // Audio thread: the host reports offline processing
    // (audioMasterGetCurrentProcessLevel 4), asked once per host block.
    bool IsOfflineProcessing();

    // --- files (build thread) -------------------------------------------------
    // The engine's file worker (engine/file_worker.h), made on first use;
    // its thread stops when the engine is deleted.
    file_worker& GetFileWorker();
    // Opens file on the name made a full path in the kind's folder by the
    // application (none without one), with the CFile open flags. Files
    // embedded in the patch are not looked at. With modeCreate the name is
    // first confined to a plain file name with the kind's extension
    // (engine/output_file_name.h) and the file is not opened through a
    // symbolic link or as anything but a regular file; a missing kind's
    // folder is made first (engine_application::MakeKindFolder). On failure
    // *failure (when given) is the file's native path and the system's
    // reason, for the user.
    bool OpenFile(CFile& file, const CString& name, const CString& kind, unsigned open_mode,
                  CString* failure = nullptr);
    // The full path OpenFile opens.
    CString MakeFullPath(const CString& name, const CString& kind) const;

    // --- shared tables (build thread) -----------------------------------------
    // The application's named tables; the engine's own when there is no
    // application or it keeps none (those live as long as the engine).
    ULookup* GetLookupTable(const CString& name, int32_t key);
    ULookup_Integer* GetLookupTableInteger(const CString& name, int32_t key);
    // The float table of that name when one exists (the application's,
    // else the engine's own), or none. Any engine thread: makes nothing.
    ULookup* FindLookupTable(const char* name) const;

    // --- block errors --------------------------------------------------------
    uint32_t GetBlockErrorCount() const { return block_errors_; }

private:
    enum : int { owner_none = 0, owner_block = 1, owner_direct_drain = 2 };

    void run_slices(int sample_count);
    void run_pass(int sample_count);
    void serve_pending_work();
    void drain(lock_free_fifo& ring);
    void try_direct_drain();
    void recover_after_error(int sample_count);
    void report_error(const char* what) noexcept;

    engine_application* app_;
    double sample_rate_ = default_sample_rate;
    int sub_block_size_ = default_sub_block_size;
    int program_count_ = max_programs;

    uint32_t now_ = 0;
    uint32_t sub_block_start_ = 0;
    uint32_t slice_end_ = 0;
    uint32_t host_block_start_ = 0;

    std::atomic<bool> work_pending_{false};
    std::atomic<bool> stop_requested_{false};
    std::atomic<bool> ui_drain_flagged_{false};
    std::atomic<bool> automation_drain_flagged_{false};
    std::atomic<bool> application_work_flagged_{false};
    std::atomic<bool> engine_running_{false};
    std::atomic<bool> started_{false};
    std::atomic<bool> audio_alive_{false};
    std::atomic<bool> direct_drain_allowed_{true};
    // Who is inside the modules: a block (audio thread) or a direct drain
    // (writer's thread). Neither waits for the other.
    std::atomic<int> owner_{owner_none};
    std::atomic<uint32_t> discarded_{0};
    bool opened_ = false; // Start has run: the sub-block size is fixed

    ui_to_dsp_que ui_queue_;
    que_automation_to_dsp automation_queue_;

    EventProcessor* run_head_ = nullptr;
    EventProcessor* running_ = nullptr;
    EventProcessor* cursor_ = nullptr; // next module of the pass under way
    int32_t running_sort_ = 0;
    bool in_pass_ = false;

    VstTimeInfo time_info_{};
    std::map<qv::msg_handle, dsp_msg_target*> handles_;

    qv::msg_handle own_handle_ = qv::no_handle;       // taken when there is no application
    std::unique_ptr<shared_lookup_store> own_tables_; // made when first asked for
    uint32_t block_errors_ = 0;
    bool error_reported_ = false;
    int process_level_ = -1; // asked once per host block; -1 not yet
    std::unique_ptr<file_worker> file_worker_;
};
