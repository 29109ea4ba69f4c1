#pragma once
// One nested VST 2 plug-in: its library, its effect record and the names of
// its programs. Every call the system makes to the plug-in goes through
// here, and the plug-in's host calls are answered here (through
// VST_Wrapper_List), with the owner reached through VST_HostApp.
//
// Loading takes the module folder's confined road: a patch that may not run
// code loads nothing; the library must lie inside the module folder and
// pass the native-library checks; its entry point, effOpen and the walk
// over its program names run on a loader thread with a deadline.
// Whatever a plug-in answers is kept to sane bounds (counts, names,
// rectangles).
//
// Threads: the wrapper's UI thread (the one that loads it) for everything
// but the process calls, which the engine module makes on the audio thread.
// Host calls may come on any thread: on the UI thread they reach the owner
// at once; automation, idle and display requests from other threads leave
// marks that DrainHostMarks acts on (from the application's message pump);
// events, time and set-time reach the owner only inside this plug-in's
// process call on the audio thread. A file selector request waits for the
// owner's dialog on the UI thread only; elsewhere it chooses nothing.

#include "framework/CString.h"
#include "framework/CStringArray.h"
#include "framework/geometry.h"
#include "framework/vst2/vst2_abi.h"
#include "hosting/VST_HostApp.h"
#include "hosting/host_call_marks.h"
#include "hosting/published_time_info.h"

#include <atomic>
#include <cstdint>
#include <memory>

class patch_origin;

class VST_Wrapper {
public:
    static constexpr int default_deadline_ms = 10000;
    // What a plug-in's counts are kept to.
    static constexpr int max_programs = 10000;
    static constexpr int max_params = 10000;
    // Inputs and outputs each: room for every real multi-output instrument
    // (they declare a few hundred at most). A plug-in beyond it, or below
    // 0, is refused at load.
    static constexpr int max_channels = 1024;
    // Every text buffer handed to the plug-in to fill.
    static constexpr int name_buffer_size = 256;
    // Events a plug-in may send in one audioMasterProcessEvents.
    static constexpr int max_sent_events = 1024;
    // The longest side of an editor rectangle.
    static constexpr int max_editor_side = 4096;
    // The text a file selector request writes at its pointer, zero
    // included: the path, or empty (nothing chosen, or a longer path).
    static constexpr int file_selector_bytes = 200;

    // deadline_ms: how long the plug-in's code may take to load.
    explicit VST_Wrapper(VST_HostApp* host, int deadline_ms = default_deadline_ms);
    ~VST_Wrapper();
    VST_Wrapper(const VST_Wrapper&) = delete;
    VST_Wrapper& operator=(const VST_Wrapper&) = delete;

    // --- loading and lifetime (UI thread) ---------------------------------------
    // The folder libraries load from (document or native form); the module
    // registry's module folder unless set.
    void SetModuleFolder(const CString& folder);
    CString GetModuleFolder() const;
    // 0 when the plug-in at path (document or native form, absolute) is
    // loaded and open, 1 when not (reported once in a message box). origin:
    // where the patch that names the library came from; none for a patch
    // the program made itself.
    int LoadPlugin(const CString& path, patch_origin* origin);
    // An open editor is closed first; then effClose, and the library is
    // freed. The path stays.
    void Unload();
    bool IsLoaded() const { return effect_ != nullptr; }
    // The path the plug-in was loaded from, as given; empty after a failed
    // load.
    const CString& GetPath() const { return path_; }
    AEffect* GetEffect() const { return effect_; }

    // --- wrapped calls (nothing is sent without a plug-in) -----------------------
    void SetBlockSize(int frames);
    void SetSampleRate(float rate);
    void Suspend();
    void Resume();
    int SetProgram(int program);
    int GetProgram();
    CString GetCurrentProgramName();
    int GetVstVersion();
    // effCopyProgram: the current program into destination; 0 when refused.
    int CopyProgram(int destination);
    // program: true for one program, false for the bank.
    int SetChunk(void* data, int size, bool program);
    bool CanBeAutomated(int index);
    // At most 20 characters, ending before the first byte above 127.
    CString GetParameterName(int index);
    CString GetParameterDisplay(int index);
    CString GetParameterLabel(int index);
    bool CanDo(const CString& text);
    VstIntPtr VendorSpecific(int index, VstIntPtr value, void* ptr, float opt);
    void EditorTop();
    void EditorSleep();
    // The channel counts the plug-in declared once open (0 to max_channels),
    // kept from the load on: the module's plugs are made for them.
    int GetNumInputs() const { return effect_ ? num_inputs_ : 0; }
    int GetNumOutputs() const { return effect_ ? num_outputs_ : 0; }
    // The counts it declares now, unchecked: a plug-in may change them
    // while loaded (VST 2 plug-ins do at a resume, with
    // audioMasterIOChanged), so each process call reads them afresh. Any
    // thread.
    int GetDeclaredInputs() const;
    int GetDeclaredOutputs() const;
    static bool ChannelsInBounds(int count) { return count >= 0 && count <= max_channels; }
    // The effect's fields, kept to their bounds.
    int GetNumPrograms() const;
    int GetFlags() const;
    // processReplacing is there and is the plug-in's way: flagged, or its
    // only routine.
    bool CanProcessReplacing() const;

    // --- names, programs and editor ------------------------------------------------
    // The effect's name, else the library's file name without extension.
    CString GetName();
    // The parameters to expose (with the quirks of two plug-ins).
    int GetNumParams();
    void SetProgramName(const CString& name);
    CString GetProgramNameAt(int program) const;
    int GetProgramNameCount() const { return program_names_.GetSize(); }
    // Asks the plug-in for its program names again (after a chunk).
    void ReadProgramNames();
    void OpenEditor(void* parent_window);
    void CloseEditor();
    bool IsEditorOpen() const { return editor_open_; }
    // (left, top, right, bottom); 20 x 20 when the plug-in gives none.
    CRect GetEditorRect();
    // effEditIdle while the editor is open, effIdle while the plug-in wants
    // it. True.
    bool Idle();
    bool WantsIdle() const { return wants_idle_.load(); }

    // --- audio thread: the plug-in's process call -----------------------------------
    // Inside these the plug-in's host calls for events and time reach the
    // owner. The plug-in is called only when the counts it declares now fit
    // the arrays (0 to input_count and output_count entries); false when it
    // was not called.
    bool ProcessReplacing(float** inputs, int input_count, float** outputs, int output_count, int frames);
    bool Process(float** inputs, int input_count, float** outputs, int output_count, int frames);
    VstIntPtr ProcessEvents(VstEvents* events);
    // True on the thread that is inside one of those calls of this plug-in.
    bool IsInProcessCall() const { return in_process_call(); }

    // --- the host callback --------------------------------------------------------
    // Any thread (VST_Wrapper_List::DispatchHostCall).
    VstIntPtr HostCallback(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);
    // UI thread: acts on what host calls on other threads asked for.
    void DrainHostMarks();

    // What a loaded plug-in does wrong while it plays is said once a load,
    // whichever engine build meets it: true the first time each kind is
    // asked for since the load. Any thread.
    enum class play_report : unsigned { counts_out_of_bounds = 1, no_outputs = 2 };
    bool FirstPlayReport(play_report kind);

private:
    class process_scope;

    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                       float opt = 0.0f);
    CString text_call(VstInt32 opcode, VstInt32 index = 0);
    int load(const CString& path, const CString& load_path, const CString& folder);
    void fail(const CString& message);
    bool on_ui_thread() const;
    bool in_process_call() const;
    bool channels_fit(int input_count, int output_count) const;
    VstIntPtr time_answer(VstIntPtr filter);
    void choose_file(void* ptr);
    void forward_events(void* events);
    int sample_rate_answer();
    int block_size_answer();

    VST_HostApp* host_;
    const int deadline_ms_;
    CString module_folder_;
    CString path_;
    CString copy_path_; // the temporary copy loaded instead, when there is one
    CStringArray program_names_;
    AEffect* effect_ = nullptr;
    int num_inputs_ = 0;
    int num_outputs_ = 0;
    void* library_ = nullptr;
    std::atomic<uint64_t> ui_thread_{0};
    bool editor_open_ = false;
    std::atomic<bool> wants_idle_{false};
    std::atomic<uint32_t> idle_requests_{0};
    std::atomic<int> sample_rate_{44100};
    std::atomic<int> block_size_{96};
    std::atomic<unsigned> play_reports_{0}; // the play_report bits said since the load
    host_call_marks marks_;
    published_time_info time_;
    std::unique_ptr<unsigned char[]> sent_events_; // the checked copy of a plug-in's events
    char directory_[300] = {};
};
