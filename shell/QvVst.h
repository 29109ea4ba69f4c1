#pragma once
// The effect class: one per plug-in instance. It embeds the application
// object, which loads the patch carried by the library, and shows the host
// the patch's top module: its audio and MIDI plugs, its programs, its
// host-visible parameters, its state chunks. The host's audio calls run the
// engine through the application's audio-call gate.
//
// Threads: construction, destruction, the program-name, chunk and idle calls
// on the UI thread (the thread that ran the constructor) or on a thread of
// the host's own for its GUI, the editor's calls on the thread that opened
// it; suspend, resume and setSampleRate on the host's set-up thread
// (usually the UI thread). All of these, and the values and programs set
// on the UI thread, run one at a time (ui_call_lock.h). process,
// processReplacing and processEvents on the audio thread; setParameter,
// setProgram and their getters on any thread. Off the UI thread (the
// constructor's, whichever thread the editor runs on) a value or program
// touches neither the document nor the engine: it waits in the host's slot
// for it (host_value_slots.h) and reaches the patch at the start of the
// next block, which also runs the host's MIDI into the patch, so
// everything that touches the engine's events happens inside the block.
// suspend and resume never wait for those callers.

#include "document/ParamWatcher.h"
#include "engine/QvAudioMaster.h"
#include "framework/CString.h"
#include "framework/vst2/AudioEffectX.h"
#include "shell/CCorvaluneAppVST.h"
#include "shell/host_value_slots.h"
#include "shell/vst_host_io.h"

#include <atomic>
#include <memory>
#include <vector>

class effect_host_io;
class host_parameter;
class host_top_module;
class container_top_module;
class patch_container;

class QvVst : public AudioEffectX, public ParamWatcher, public vst_host_io {
public:
    // Host MIDI events kept between processEvents and the next audio call:
    // one for every frame of the host's block size, and at least this many.
    static constexpr int min_pending_events = 1024;

    // Builds the instance for the library at library_path (empty: the
    // library this code is in). On any failure `failed` is set and the
    // object must be deleted without further calls.
    QvVst(audioMasterCallback host, bool& failed, const CString& library_path = CString());
    ~QvVst() override;

    // --- parameters --------------------------------------------------------------
    void setParameter(VstInt32 index, float value) override;
    float getParameter(VstInt32 index) override;
    void getParameterLabel(VstInt32 index, char* text) override;
    void getParameterDisplay(VstInt32 index, char* text) override;
    void getParameterName(VstInt32 index, char* text) override;
    bool canParameterBeAutomated(VstInt32 index) override;

    // --- audio -------------------------------------------------------------------
    void process(float** inputs, float** outputs, VstInt32 frames) override;
    void processReplacing(float** inputs, float** outputs, VstInt32 frames) override;
    VstInt32 processEvents(VstEvents* events) override;
    void setSampleRate(float rate) override;
    void suspend() override;
    void resume() override;

    // --- programs and chunks ---------------------------------------------------------
    void setProgram(VstInt32 program) override;
    VstInt32 getProgram() override { return program_.load(std::memory_order_acquire); }
    void setProgramName(char* name) override;
    void getProgramName(char* name) override;
    bool getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text) override;
    bool copyProgram(VstInt32 destination) override;
    bool beginSetProgram() override { return false; }
    bool endSetProgram() override { return false; }
    VstInt32 getChunk(void** data, bool is_preset) override;
    VstInt32 setChunk(void* data, VstInt32 byte_size, bool is_preset) override;

    // --- names, pins, capabilities -----------------------------------------------------
    bool getOutputProperties(VstInt32 index, VstPinProperties* properties) override;
    bool getEffectName(char* name) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    VstInt32 getVendorVersion() override { return 1; }
    VstInt32 canDo(char* text) override;
    VstInt32 fxIdle() override;
    // The headless display host tools ask for (test_display_abi.h); it runs
    // on the thread that starts it.
    VstIntPtr vendorSpecific(VstInt32 index, VstIntPtr value, void* ptr, float opt) override;

    // The watched "Program" parameter changed: a program number the top
    // module is not at selects that program and tells the host to redraw.
    void OnValueChanged() override;

    CCorvaluneAppVST& GetApp() { return app_; }
    host_top_module* GetTopModule() const { return top_; }
    int GetParameterCount() const { return static_cast<int>(params_.size()); }
    host_parameter* GetHostParameter(int index) const;
    bool IsRunning() const { return running_.load(); }
    // Host MIDI events that found no room in a block (reported once, at an
    // idle call), and the room there is.
    uint64_t GetDroppedEventCount() const { return dropped_events_.load(std::memory_order_relaxed); }
    int GetEventCapacity() const { return pending_capacity_; }

protected:
    // The host audio and MIDI modules' side: the effect's own, where the
    // "VST Input" and "VST Output" modules register; none: the audio call
    // runs the engine and leaves MIDI alone.
    virtual effect_host_io* host_io() { return this; }

private:
    // The audio call's work inside the engine's block.
    class block_start : public QvAudioMaster::block_client, public host_value_slots::receiver {
    public:
        explicit block_start(QvVst& fx) : fx_(fx) {}
        void on_block_start(QvAudioMaster& engine) override;
        void on_parameter(int index, float value) override;
        void on_program(int program) override;

        float** inputs = nullptr;
        float** outputs = nullptr;
        VstInt32 frames = 0;
        bool replacing = true;

    private:
        QvVst& fx_;
        QvAudioMaster* engine_ = nullptr;
    };

    bool construct(const CString& library_path);
    void collect_parameters();
    void run_audio_call(float** inputs, float** outputs, VstInt32 frames, bool replacing);
    void silence(float** outputs, VstInt32 frames);
    void size_pending_events();
    void report_dropped_events();

    CCorvaluneAppVST app_;
    patch_container* top_container_ = nullptr;      // the document's
    host_top_module* top_ = nullptr;                // the same object, as the host sees it
    std::unique_ptr<container_top_module> own_top_; // when top_ is an adapter of ours
    std::vector<std::unique_ptr<host_parameter>> params_;
    std::unique_ptr<host_value_slots> slots_;
    std::atomic<int> program_{0};                       // what the host set last
    qv::msg_handle patch_manager_handle_ = qv::no_handle; // where programs go in the engine
    block_start block_start_{*this};
    // Host events of this block, copied: the host's records are not ours to
    // change, and several processEvents calls may come before one block.
    // Audio calls own them while the gate is open, resume while it is shut.
    std::unique_ptr<VstEvent[]> pending_;
    int pending_capacity_ = 0;
    int pending_count_ = 0;
    std::atomic<uint64_t> dropped_events_{0};
    bool drop_reported_ = false;
    std::atomic<bool> running_{false}; // between resume and suspend (host's view)
    bool constructed_ = false;
};
