#pragma once
// "VST Plugin" in the document: owns the nested plug-in's VST_Wrapper. It
// finds and loads the library a patch names, restores the plug-in's
// programs, values or chunk from the patch, mirrors the plug-in's audio
// channels as plugs, exposes its parameters (parameter_vst) and answers the
// plug-in's host requests. Without a loaded plug-in the module is switched
// off and its face shows "LOAD ERROR".
//
// Libraries are looked up by file name, without regard to case, in the
// module registry's file list, and load from the registry's library folder
// through the wrapper's confined road; the patch's origin decides whether
// native code may run at all.
//
// Threads: the UI thread, except ProcessEvents, SetTime and GetTime, which
// the plug-in's host calls reach from the audio thread inside its process
// call; they only forward to the engine module and the engine.

#include "document/CUG_with_patches.h"
#include "document/doc_iterators.h"
#include "document/hasOwnerDrawn.h"
#include "document/parameter_vst.h"
#include "hosting/VST_HostApp.h"
#include "hosting/VST_Wrapper.h"
#include "hosting/vst_exposed_parameters.h"

#include <cstdint>
#include <vector>

class CControlClient_vst2;
class patch_origin;

// The commands of the module's context menu besides the bank and program
// ones of CUG_with_patches.
enum : int {
    CMD_VST_PANEL_EDIT = 34922,
    CMD_VST_AUTOMATION = 34926,
};

// Stored as "Ctl_VST_Plugin", schema 1: the module's record, the library's
// name, the plug-in's id and its programs (see Serialize).
class Ctl_VST_Plugin : public CUG_with_patches,
                       public VST_HostApp,
                       public hosted_plugin_parameters,
                       public vst_exposed_parameters,
                       public vst_parameter_slots,
                       public hasOwnerDrawn {
    QV_DECLARE_SERIAL(Ctl_VST_Plugin)

public:
    // The panel-view value opening the plug-in's editor.
    static constexpr int panel_view_code = 140;

    explicit Ctl_VST_Plugin(Module_Info* type = nullptr);
    ~Ctl_VST_Plugin() override;

    // --- loading ---------------------------------------------------------------
    // Loading only. Every stored count and size is checked against the bytes
    // left before anything is made for it; values go to the plug-in only
    // when its counts, chunk flag and id match the stored ones. A module
    // without its plug-in reads past its data all the same.
    void Serialize(CArchive& ar) override;
    // The first file-list entry whose file name is the stored one (any
    // case; a ".dll" name may match the same base name as ".so"); false
    // when none matches (said once, with the path looked for and why) or
    // the plug-in does not load.
    bool ReloadPlugin(const CString& stored_name, int32_t plugin_id);
    bool LoadPluginFile(const CString& entry);
    bool LoadPlugin(const CString& path);
    // Old patches: plugs, title and the two routine fixes.
    void ApplyPluginQuirks();
    // Whether the plug-in leaves outputs alone in processReplacing (so it
    // only accumulates); only while no engine module holds it.
    bool ProbeProcessReplacing();
    // Keeps count audio plugs of a direction (DR_IN, DR_OUT).
    void CreatePins(int direction, int count);
    // Command 8 to the engine module: the automation map follows.
    void UpdateMidiAutomation() override;
    // The library was rewritten: reloads it with the engine stopped.
    void OnFileUpdate() override;

    VST_Wrapper& GetWrapper() { return wrapper_; }
    const CString& GetStoredLibraryName() const { return stored_name_; }
    const CString& GetLibraryPath() const { return library_path_; }
    int32_t GetPluginId() const { return plugin_id_; }
    int GetDisplayHour() const { return display_hour_; }
    int GetDisplayMinute() const { return display_minute_; }
    bool IsPluginLoaded() const { return wrapper_.IsLoaded(); }
    // The exposed parameters and the two program pseudo-parameters (the
    // last two entries); entries may be none.
    const std::vector<generic_parameter*>& GetExposedParameters() const { return exposed_; }

    // --- CUG ---------------------------------------------------------------------
    void Setup(bool loaded) override;
    void DoCommand(CVisualOb* source, int command_id) override;
    // "Panel Edit...", the bank and program files and "Automation...",
    // after the module's items, while a plug-in is loaded.
    void AddContextMenuItems(CMenu* menu) override;
    ug_base* CreateDspObject() override;
    bool IsSwitchedOff() const override;
    GenericIterator<generic_parameter>* CreateParameterIterator() override;
    void Refresh() override;
    bool OnIdle() override;

    // --- programs ------------------------------------------------------------------
    void OnProgramListChanged() override;
    bool ProgramsAreChunks() const override;
    void OpenPanelView() override;
    int32_t GetUniqueId() const override;
    int32_t GetFxVersion() const override;
    void SetProgramName(const CString& name) override;
    CString GetProgramName() const override;
    int GetProgramCount() const override;
    size_t GetChunk(const uint8_t** data, bool program) override;
    int SetChunk(const uint8_t* data, size_t size, bool program) override;
    int GetPanelViewCode() const override { return panel_view_code; }
    void SelectProgram(int program);

    // --- hosted_plugin_parameters ---------------------------------------------------
    bool CanBeAutomated(int index) override;
    float GetParameter(int index) override;
    void SetParameter(int index, float value) override;
    CString GetParameterName(int index) override;
    CString GetParameterDisplay(int index) override;
    CString GetParameterLabel(int index) override;
    int GetCurrentProgram() override;
    void SetCurrentProgram(int program) override { SelectProgram(program); }
    CString GetProgramName() override;
    int GetProgramCount() override;
    CString GetProgramNameAt(int program) override;

    // --- vst_exposed_parameters --------------------------------------------------------
    int GetExposedParameterCount() const override { return static_cast<int>(exposed_.size()); }
    parameter_vst* GetExposedParameter(int index) const override;

    // --- vst_parameter_slots --------------------------------------------------------
    int GetParameterSlotCount() const override { return GetExposedParameterCount(); }
    generic_parameter* GetParameterSlot(int index) const override;

    // --- VST_HostApp ------------------------------------------------------------------
    void RequestIdle() override;
    void CancelIdle() override;
    void ProcessEvents(VstEvents* events) override;
    int SetTime(VstTimeInfo* info) override;
    VstTimeInfo* GetTime(int filter) override;
    int GetSampleRate() override;
    int GetBlockSize() override { return 96; }
    int OpenFileSelector(int mode, CString& kind, CString& path) override;
    void Automate(int index, float value) override;
    bool GetHostFlag() override;
    void UpdateDisplay() override;

    // Whether libraries load from a temporary copy (the patch header's word).
    // Process-wide.
    static void SetLoadFromCopy(bool on);

    // --- the face (hasOwnerDrawn) ---------------------------------------------------
    // The program selector with the plug-in, "LOAD ERROR" without it, and
    // "CREATED h:mm" once a file update reloaded the library.
    void PopulateVisual(CVisualOb* visual) override;
    void Paint(CVisualOb* widget, CDC* dc) override;
    void OnLButtonDown(CVisualOb* widget, unsigned flags, int x, int y) override;
    CSize GetSize() override { return {face_width, face_height}; }
    void DrawProgramSelector(CVisualOb* widget, CDC* dc);
    // "EDIT" opens the panel, the arrow the program list; only with the
    // plug-in loaded.
    void OnSelectorClick(CVisualOb* widget, int x, int y);
    // The plug-in's editor comes to the top (true) or goes to sleep.
    void SetEditorTop(bool top);
    static constexpr int face_width = 128, face_height = 50;

    // --- program files in the parameter form, program copies ------------------------
    // The current program into programs first to last, named "(Copy k) "
    // and its name; the current program stays current. Without the
    // plug-in's own copy the program goes over through a file in memory.
    void CopyPrograms(int first, int last);
    // program false: a bank of all programs; true: the current program.
    // Written under a temporary name and renamed over the file, so a failed
    // save keeps the old one. False when nothing was written (reported).
    bool SaveFxPlain(bool program, const CString& path);
    // Whether anything changed (see fx_plain::read).
    bool LoadFxPlain(bool program, const CString& path);
    void CopyCurrentProgram(int first, int last) override { CopyPrograms(first, last); }
    void SavePlainFxFile(bool program, const CString& path) override { SaveFxPlain(program, path); }
    void LoadPlainFxFile(bool program, const CString& path) override { LoadFxPlain(program, path); }

    // --- the plug-in's state in the host's bank chunk ------------------------------
    // Its bank chunk, or its current program's number, name and values;
    // none without a plug-in. Taken back only by the same plug-in in the
    // same form.
    bool GetHostedState(std::vector<uint8_t>& state) override;
    void SetHostedState(const uint8_t* data, size_t size) override;

private:
    struct stored_programs;
    void read_programs(CArchive& ar, stored_programs& s);
    void read_controllers(CArchive& ar);
    void take_own_type();
    void delete_exposed();
    void make_exposed();
    patch_origin* origin();
    void report_missing_library(const CString& stored_name);
    void report_dropped_wires(const CString& plug_name, int direction, int count, const std::vector<int>& positions);
    void draw_selector_strip(CVisualOb* widget, CDC* dc);

    VST_Wrapper wrapper_;
    int64_t library_write_time_ = 0;
    int display_minute_ = -1;
    int display_hour_ = -1;
    CString stored_name_;
    CString library_path_;
    int32_t plugin_id_ = 0;
    std::vector<generic_parameter*> exposed_; // owned; length = parameters + 2 once loaded

    // The face.
    CRect edit_box_; // where "EDIT" was last drawn

    // --- the editor view ---------------------------------------------------------------
public:
    // The panel view: the plug-in's own editor (effFlagsHasEditor) or the
    // generic table, in a scrolling window, in a program selector. Once
    // only while the editor is open ("Can't open VST Panel twice"). Other
    // views as every module.
    void PopulateView(CVisualOb* view) override;
    // The editor client while one exists.
    CControlClient_vst2* GetEditorClient() const { return editor_client_; }

private:
    CControlClient_vst2* editor_client_ = nullptr; // not owned: the view holds it
};
