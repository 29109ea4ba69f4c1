#pragma once
// A container: a module whose inside holds other document objects
// (modules, nested containers, wires, sub-panels). The root of every
// document is a container, and the module the plug-in shows to the host
// (the top module) is a container inside it. A container owns its children
// (the non-wire children first, then the wires), keeps the rectangles and
// scroll positions of its two views, its skin, three options exposed as
// features, and the program memory (CPatchManager) when it is the root or
// holds a program selector.
//
// Building the engine (the application, on the building thread, while no
// engine runs):
//     ug_base* dsp = root->CreateDspObject();  // every child built and wired
//     root->FinishDspBuild();                   // flatten, sort, voices
//     engine->Start(dsp);
// CreateDspObject answers none for a switched-off container. When it
// throws (QvException code 2: a note source below another; or
// std::runtime_error from a fan-in adder) nothing of the build remains and
// no module points at a DSP object. When FinishDspBuild throws
// (QvException code 1: a feedback path, naming two DSP modules) the caller
// still owns the DSP object: it reports the error, deletes the object and
// calls ForgetDspObject on the root, as it does when it deletes an engine.
//
// UI thread only.

#include "document/CUG.h"
#include "document/container_pseudo_owner.h"
#include "document/current_program_source.h"
#include "document/patch_container.h"
#include "document/patch_program_container.h"
#include "document/variable.h"
#include "document/wire_container.h"
#include "framework/geometry.h"

#include <cstdint>
#include <vector>

class CLine2;
class CPatchManager;
class CStringArray;
class SkinInfo;

class CContainer : public CUG,
                   public doc_parent,
                   public wire_container,
                   public patch_program_container,
                   public patch_container,
                   public current_program_source {
    QV_DECLARE_SERIAL(CContainer)

public:
    // With a type: the "default" skin (when a skin finder is bound). The
    // archive's container has no type, skin or plugs. The registered
    // "Container" type makes one and then its I/O module (EnsureIoModule).
    explicit CContainer(Module_Info* type = nullptr);
    // Listeners hear code 16 until they detach; the children go, last
    // first; then the patch manager and the last chunk handed out.
    ~CContainer() override;

    // --- CDocOb ---------------------------------------------------------------
    // Loading only; see the record layout in CContainer.cpp.
    void Serialize(CArchive& ar) override;
    // The root, and a container holding a "Patch Select" module, get a
    // patch manager when they have none; then the plugs; then, after a
    // load, every child last first (new containers get their feature plugs).
    void Setup(bool loaded) override;
    void Broadcast(int value) override;
    document_services* GetDocument() override;
    // A container handles no command.
    void DoCommand(CVisualOb*, int) override {}
    CRect GetViewRect(int view_kind) override;
    void SetViewRect(int view_kind, const CRect& r) override;
    void PopulateView(CVisualOb* view_window) override;
    CVisualOb* CreateVisual(int view_kind) override;
    void AddPanelContent(CVisualOb* visual) override;
    void PopulateVisual(CVisualOb* visual) override;
    void OpenStructureView() override;
    void SetParentRecursive(doc_parent* parent) override;
    CRect GetRect(int view_kind) override;
    void SetRect(int view_kind, const CRect& r) override;
    void OnFeaturesChanged() override {}
    void SelectAllExcept(bool state, CDocOb* except) override;
    CPoint GetScrollPosition(int view_kind) override;
    CPatchManager* GetPatchManager() override;
    GenericIterator<generic_parameter>* CreateParameterIterator() override;

    // --- CUG --------------------------------------------------------------------
    // The container's own ug_container with every child built into it (or
    // into the parent's, for nested containers that are merged) and wired.
    ug_base* CreateDspObject() override;
    // A nested container that follows its parent's programs selects the
    // program.
    void OnPatchChange(int program) override;
    void ForgetDspObject() override;
    void GetStatusText() override;
    bool HidesSparePlug() const override { return hide_spare_plug_; }

    // --- has_features --------------------------------------------------------------
    // 0 "Controls on Parent", 1 "Controls on Module", 2 "Ignore Program
    // Change", all DT_BOOL.
    bool GetFeature(int index, feature_description& d) override;
    void OnFeatureChanged(generic_variable* v) override;

    // --- doc_parent, wire_container ------------------------------------------------
    CDocOb* ParentObject() override { return this; }
    // Code 16 to the child's listeners until they detach, then the child
    // leaves the list (not deleted). Nothing for an object not listed.
    void RemoveChild(CDocOb* child) override;
    CLine2* CreateWire(CPlug2* from, CPlug2* to) override;
    CUG* GetIoModule() override { return EnsureIoModule(); }

    // --- children --------------------------------------------------------------------
    // A wire goes to the end of the child list, anything else to the front.
    void InsertChild(CDocOb* object);
    // InsertChild, then the object's parent is this, then code 17.
    CDocOb* AddChild(CDocOb* object) override;
    // The first child module with type flag 0x4, made ("IO Mod") when there
    // is none; none only when that type cannot be made.
    CUG* EnsureIoModule();
    const std::vector<CDocOb*>& GetChildren() const { return children_; }
    // The child modules in child order: pos starts at GetFirstModulePosition
    // and is -1 after the last; GetNextModule answers the module at pos.
    int GetFirstModulePosition() const;
    CUG* GetNextModule(int& pos) const;
    void VisitChildren(NodeVisitor& visitor);
    // Deletes the children, last first.
    void DeleteChildren();

    // --- programs -----------------------------------------------------------------------
    bool HasPatchSelect() const;
    bool ReachesPatchSelect() const;
    // A nested container whose "Ignore Program Change" is off.
    bool FollowsParentPrograms() const;
    bool IgnoresProgramChange() const { return ignore_program_change_.GetValue(); }
    bool HasNoVoiceAllocator() const;
    int GetCurrentPatch() override;
    // Programs are numbered 0..127: an index outside is clamped.
    void SetCurrentPatch(int program) override;
    void SetProgramNameAt(int program, const CString& name);
    CString GetPatchName(int program) override;
    // The engine of the container's DSP object; none while it has none.
    QvAudioMaster* GetPatchEngine() override;

    // The program operations of a module with programs.
    void OnProgramListChanged();
    bool ProgramsAreChunks() const { return true; }
    void CopyCurrentProgram(int first, int last);
    int32_t GetUniqueId();
    void SetProgramName(const CString& name);
    CString GetProgramName();
    int GetProgramCount() const { return 128; }
    void NotifyProgramsChanged() { Notify(NOTIFY_CONTENTS_CHANGED); }
    // The patch-memory stream of all programs (or the current one) in a
    // buffer that stays valid until the next GetChunk or the container's
    // end; answers its length (0 and no buffer without a patch manager).
    int32_t GetChunk(void** data, bool preset);
    // Reads the stream from the caller's bytes (not kept). A damaged stream
    // changes nothing (the patch manager reports it). Answers 0.
    int32_t SetChunk(const void* data, int32_t size, bool preset);

    // --- parameters ------------------------------------------------------------------------
    // Every parameter among the container's objects (it_parameter_container),
    // in iteration order; the effect makes its host parameters from them.
    void CollectHostParameters(std::vector<generic_parameter*>& list);
    // The same, in ascending order of IsHostOutput, then of name (byte-wise),
    // equal entries in the order met: the parameter list of the
    // patch-memory stream. Writer and reader get the same order.
    void CollectSortedParameters(std::vector<generic_parameter*>& list) override;

    // --- plugs the plug-in shows -------------------------------------------------------------
    // Plugs of that direction and DT_AUDIO that are not unused spares.
    int CountAudioPlugs(int direction) const;
    CPlug2* FindMidiInPlug() const;
    CPlug2* FindMidiOutPlug() const;

    // --- engine ----------------------------------------------------------------------------------
    // Builds the children into target; see CContainer.cpp.
    void BuildDspChildren(ug_container* target, ug_container* program_container);
    // After the root's CreateDspObject: flatten, sort, voices. Throws
    // QvException code 1 for a feedback path.
    void FinishDspBuild();

    // --- views and skin -------------------------------------------------------------------------
    void SetScrollPosition(int view_kind, int x, int y);
    SkinInfo* GetSkin() const { return skin_; }
    const CString& GetSkinName() const { return skin_name_; }
    // Stores it (and its name) and notifies code 20.
    void SetSkin(SkinInfo* skin, const CString& name);
    uint32_t GetViewFlags() const { return view_flags_; }
    void SetViewFlags(uint32_t flags) { view_flags_ = flags; }
    bool ControlsOnParent() const { return controls_on_parent_.GetValue(); }
    bool ControlsOnModule() const { return controls_on_module_.GetValue(); }

    // --- patch_container (what the application and its document use) ------------
    CDocOb* AsDocOb() override { return this; }
    // The root's document (set by the document).
    void SetDocument(document_services* doc) override { document_ = doc; }
    int GetModuleCount() const override;
    CDocOb* GetModule(int index) const override;
    bool IsSwitchedOff() const override { return CUG::IsSwitchedOff(); }
    // CreateDspObject, then FinishDspBuild. The modules reach the engine
    // through the document's application, which answers it by now. When
    // FinishDspBuild throws, the DSP container stays (GetDspContainer) for
    // the caller's report, which then forgets and deletes it.
    ug_container* BuildDsp(QvAudioMaster* engine) override;
    using CUG::BuildDsp;
    ug_container* GetDspContainer() const override { return OwnDspContainer(); }
    void ForgetDspObjects() override { ForgetDspObject(); }

    // How a skin is found by name (the skin registry's FindSkin, which falls
    // back to "default"); bound by the panel at start-up. None: containers
    // keep the name and no skin. Process-wide.
    using skin_finder = SkinInfo* (*)(const CString& name);
    static void SetSkinFinder(skin_finder find);
    // The names of the skins a container can take, in the registry's order
    // (the "Skin" parameter's list); bound with the skin finder. None: a
    // container knows only its own skin.
    using skin_lister = std::vector<CString> (*)();
    static void SetSkinLister(skin_lister list);
    static std::vector<CString> ListSkins();
    // The skin of that name (as a loaded container finds it), code 20.
    void SelectSkinByName(const CString& name) { TakeSkinByName(name); }
    // How an object of an early document that is not a document object
    // becomes one (the old panel box): the new object, or none to ignore
    // it. The container deletes the old object when it owns it. Bound by
    // the panel modules. Process-wide.
    using old_child_converter = CDocOb* (*)(CObject* old);
    static void SetOldChildConverter(old_child_converter convert);
    // How a module of an early document that is a document object but no
    // longer one the system plays becomes one it does (the old step
    // sequencer): a new object made from its stored data, or none to keep
    // it. After a load, once every child is set up, the container puts the
    // new object in the old one's place, hands it the old module's wires,
    // values, rectangles and title (CUG::TakeOverFrom) and deletes the old
    // one. Bound by the panel modules. Process-wide.
    using old_module_converter = CDocOb* (*)(CDocOb* old);
    static void SetOldModuleConverter(old_module_converter convert);

private:
    void ReadChildren(CArchive& ar, int version);
    void TakeChild(CArchive& ar, CObject* object, int version);
    void ConvertOldModules();
    bool ContainsChild(const CDocOb* object) const;
    bool HoldsTypeFlag(int32_t flag) const;
    CContainer* GetParentContainer() const;
    ug_container* OwnDspContainer() const;
    void ConnectWires();
    void WireMidiAutomation(ug_container* target);
    void CheckNoteSources(CContainer* nested);
    void TakeSkinByName(const CString& name);
    // The patch manager's part of the operations above.
    void EnsurePatchManager();
    void ReadPatchManager(CArchive& ar);
    void ReadOldProgramNames(const CStringArray& names, int32_t current);
    void BindPatchManager();
    void SelectOwnProgram(int program);
    void NotifyProgramParameter();
    void NotifyProgramNameParameter();
    void AppendPseudoParameters();
    void CopyManagerProgram(int first, int last);
    void InitManagerDsp(ug_container* program_container);
    bool ProgramOwnerHasManager(const ug_container* program_container) const;

    uint32_t view_flags_ = 0;
    document_services* document_ = nullptr; // not owned
    CRect panel_view_rect_{30, 30, 530, 330};
    CRect structure_view_rect_{0, 0, 500, 400};
    CRect panel_rect_;
    CPoint panel_scroll_;
    CPoint structure_scroll_;
    SkinInfo* skin_ = nullptr; // not owned
    CString skin_name_;
    std::vector<CDocOb*> children_; // owned
    bool hide_spare_plug_ = false;
    variable_addin<bool, MetaData_none> controls_on_parent_;
    variable_addin<bool, MetaData_none> controls_on_module_;
    variable_addin<bool, MetaData_none> ignore_program_change_;
    // "Skin", "Program", "Program Name": owned by the own parameter list,
    // let go before the container's parts.
    container_pseudo_owner pseudo_owner_{*this};
    generic_parameter* skin_parameter_ = nullptr;
    generic_parameter* program_parameter_ = nullptr;
    generic_parameter* program_name_parameter_ = nullptr;
    CPatchManager* patch_manager_ = nullptr; // owned
    uint8_t* chunk_ = nullptr;               // owned (std::free), the last GetChunk
    bool setting_up_ = false;
    bool deleting_children_ = false;
};
