#pragma once
// The effect class: one per plug-in instance. It embeds the application
// object, which loads the patch carried by the library, and shows the host
// the patch's top module: its audio and MIDI plugs, its programs, its
// host-visible parameters, its state chunks. The host's audio calls run the
// engine through the application's audio-call gate.
//
// Threads: construction, destruction, the program-name, chunk and idle calls
// on the UI thread (the thread that ran the constructor); suspend, resume and
// setSampleRate on the host's set-up thread (usually the UI thread);
// process, processReplacing and processEvents on the audio thread;
// setParameter and setProgram on any thread (off the UI thread they leave
// the document alone and go through the engine).

#include "document/ParamWatcher.h"
#include "framework/CString.h"
#include "framework/vst2/AudioEffectX.h"
#include "shell/CCorvaluneAppVST.h"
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
    // Host MIDI events kept between processEvents and the next audio call.
    static constexpr int max_pending_events = 1024;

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

    // The watched "Program" parameter changed: a different program number
    // selects that program and tells the host to redraw.
    void OnValueChanged() override;
    // Audio thread, at the start of a block whose application work was
    // flagged: every host parameter applies its pending value.
    void ApplyPendingParameters();

    CCorvaluneAppVST& GetApp() { return app_; }
    host_top_module* GetTopModule() const { return top_; }
    int GetParameterCount() const { return static_cast<int>(params_.size()); }
    host_parameter* GetHostParameter(int index) const;
    bool IsRunning() const { return running_; }

protected:
    // The host audio and MIDI modules' side: the effect's own, where the
    // "VST Input" and "VST Output" modules register; none: the audio call
    // runs the engine and leaves MIDI alone.
    virtual effect_host_io* host_io() { return this; }

private:
    bool construct(const CString& library_path);
    void collect_parameters();
    void run_audio_call(float** inputs, float** outputs, VstInt32 frames, bool replacing);
    void silence(float** outputs, VstInt32 frames);
    bool in_range(VstInt32 index) const { return index >= 0 && index < GetParameterCount(); }

    CCorvaluneAppVST app_;
    patch_container* top_container_ = nullptr;      // the document's
    host_top_module* top_ = nullptr;                // the same object, as the host sees it
    std::unique_ptr<container_top_module> own_top_; // when top_ is an adapter of ours
    std::vector<std::unique_ptr<host_parameter>> params_;
    // Host events of this block, copied: the host's records are not ours to
    // change, and several processEvents calls may come before one block.
    std::unique_ptr<VstEvent[]> pending_;
    int pending_count_ = 0;
    std::atomic<bool> drop_pending_{false}; // resume asks the audio side to forget them
    bool running_ = false;                  // between resume and suspend (host's view)
    bool constructed_ = false;
};
