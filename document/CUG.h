#pragma once
// The document side of one module of a patch. It is made for a registered
// module type, owns one document plug per pin of that type (sorted by pin
// index), carries the title, the switched-off state and the structure-view
// box, and at an engine build makes the module's DSP object and hands it
// the plugs' values. Containers, panel controls and the panel modules
// derive from it.
//
// The DSP object belongs to the engine; the module only points at it from
// a build until the engine forgets it (ForgetDspObject). The engine reads
// the module through dsp_document_module.
//
// UI thread only, except ClaimRefresh (the engine's thread).

#include "document/CDocOb.h"
#include "document/variable.h"
#include "engine/dsp_document_module.h"
#include "engine/Iterator.h"
#include "framework/geometry.h"

#include <atomic>
#include <cstdint>
#include <vector>

class CLine2;
class CPlug2;
class InterfaceObject;
class UPlug;
class ug_base;
class ug_container;

// Document command ids a module answers.
enum : int {
    CMD_MODULE_HANDLED = 34913,
    CMD_TOGGLE_SWITCH_OFF = 34918,
    CMD_DSP_COMMAND_0 = 34920,
    CMD_OPEN_AUTOMATION = 34926,
    CMD_SELECT_PROGRAM_0 = 34927, // 34927 + n selects program n
    CMD_SELECT_PROGRAM_LAST = 35126,
};

// Walks a DSP module and its voice clones, in clone-chain order.
class it_ug_clones : public GenericIterator<ug_base> {
public:
    explicit it_ug_clones(ug_base* module) : start_(module) {}
    void First() override { current_ = start_; }
    void Next() override;
    bool IsDone() override { return current_ == nullptr; }
    ug_base* CurrentItem() override { return current_; }

private:
    ug_base* start_;
    ug_base* current_ = nullptr;
};

// Module-side redraw on the engine's request ("refr").
class Refreshable {
public:
    virtual ~Refreshable() = default;
    virtual void Refresh() {}
};

class CUG : public CDocOb, public Refreshable, public dsp_document_module {
    QV_DECLARE_SERIAL(CUG)

public:
    // With a type: the title is the type's name, one plug per GUI pin, then
    // one per DSP pin. The archive's module has no type, plugs or title.
    explicit CUG(Module_Info* type = nullptr);
    // The DSP object forgets the module; listeners hear code 16 until they
    // detach; own parameters and plugs go (plugs with their twins across a
    // container wall), without plug-change notices.
    ~CUG() override;

    CUG* AsModule() override { return this; }

    // --- operations of modules, overridden by the module kinds -------------
    // The enum list a plug's list text stands for: the text itself, except
    // "{AUTO}", which lists the names of the wired auto-duplicating plugs.
    virtual CString GetParameterSummary(const CString& list_text);
    // The enum list of one of the module's inputs: GetParameterSummary of
    // its pin's list text, unless the module lists that plug's choices
    // itself.
    virtual CString GetPlugEnumList(const CPlug2& plug, const CString& list_text) {
        (void)plug;
        return GetParameterSummary(list_text);
    }
    // Builds the DSP object into the DSP container, wires a container I/O
    // module's plugs through the wall, and loads the plugs' values.
    virtual void BuildDsp(ug_container* dsp_container, ug_container* program_container);
    // After the container's wires are made: inputs whose wires came to no
    // DSP wire (their source has no DSP object or plug) take their own
    // value, as unwired inputs do.
    void FeedInputsLeftUnwired();
    // The DSP object, made and set up from this module; none when the
    // module is switched off or its type makes none.
    virtual ug_base* CreateDspObject();
    // Removes and deletes the plug (and its twin across a container wall).
    virtual void RemovePlug(CPlug2* plug);
    virtual void OnPlugChanged(CPlug2* plug);
    virtual void SendPlugValueToDsp(CPlug2* plug);
    // A query that reached one of this module's plugs that is not an input.
    virtual void QueryPlug(CPlug2* plug, CPlug2* origin, int code);
    virtual void OnLineConnected(CLine2*) {}
    // Removes an auto-duplicating plug that lost its last wire.
    virtual void DropDanglingPlug(CPlug2* plug);
    virtual void PrepareFeaturePlug(int, CPlug2*) {}
    virtual void OnPatchChange(int) {}
    virtual void ForgetDspObject() { dsp_ = nullptr; }
    // The own flag, else the parent container's answer.
    virtual bool IsSwitchedOff() const;
    // "v2 " style label of how the engine placed the module (code 10).
    virtual void GetStatusText();
    virtual bool UsesMidiControllers() const { return false; }
    // Containers: the option that hides the container's spare plug.
    virtual bool HidesSparePlug() const { return false; }

    // --- CDocOb --------------------------------------------------------------
    // Loading only: the document-object part (from version 37), the plugs,
    // the title, the legacy type (up to version 7), the switched-off word,
    // the structure rectangle (from version 37).
    void Serialize(CArchive& ar) override;
    void Setup(bool loaded) override;
    void DoCommand(CVisualOb* source, int command_id) override;
    CVisualOb* CreateVisual(int view_kind) override;
    void PopulateVisual(CVisualOb* visual) override;
    // Deletes every plug's wires, last plug first, then the module.
    void Delete() override;
    CRect GetRect(int view_kind) override;
    void SetRect(int view_kind, const CRect& r) override;
    CString GetTitle() const override;
    void SetTitle(const CString& title) override;
    void OnFeaturesChanged() override {}
    GenericIterator<generic_parameter>* CreateParameterIterator() override;

    // has_features: feature 0 is "Short Name", the title.
    bool GetFeature(int index, feature_description& d) override;
    void OnFeatureChanged(generic_variable* v) override;
    // "refr": the refresh mark is cleared and Refresh runs.
    void on_message(int32_t id, my_input_stream& stream) override;

    // --- dsp_document_module -------------------------------------------------
    qv::msg_handle GetHandle() const override { return get_handle(); }
    QvAudioMaster* GetEngine() const override;
    Module_Info* GetModuleType() const override { return CDocOb::GetModuleType(); }
    int GetPlugCount() const override { return static_cast<int>(plugs_.size()); }
    document_plug_info GetPlugInfo(int index) const override;
    bool ClaimRefresh() override { return !refresh_pending_.exchange(true); }
    void ReleaseRefresh() override { refresh_pending_.store(false); }
    bool IsRefreshPending() const override { return refresh_pending_.load(); }

    // --- plugs ---------------------------------------------------------------
    // The plug kind for a DSP pin (not yet in the list).
    CPlug2* CreatePlug(int pin_index, const InterfaceObject& pin);
    // Takes ownership; before the first plug of a greater pin index.
    void InsertPlugSorted(CPlug2* plug);
    // InsertPlugSorted, then code 14 to the parent's listeners.
    void AddPlug(CPlug2* plug);
    void CreateFeaturePlugs();
    void UpdateFeaturePlugs();
    // None outside the list.
    CPlug2* GetPlugAt(int index) const;
    CPlug2* FindPlug(int direction, int datatype, int n) const;
    CPlug2* FindPlugByName(const CString& name) const;
    int GetPlugIndex(const CPlug2* plug) const;
    // The index of the plug's UPlug in the DSP object, by the plug's place
    // when the object was built; -1 without one.
    int GetDspPinIndex(const CPlug2* plug) const;
    UPlug* GetDspPin(const CPlug2* plug) const;
    int GetPatchPlugIndex(const CPlug2* plug) const;
    // The unpaired pass-through plug a twin pairs with: the last plug whose
    // direction is DR_CONTAINER_IO; none when there is none.
    CPlug2* FindContainerIoPlug() const;
    const std::vector<CPlug2*>& GetPlugs() const { return plugs_; }
    void UpdateAutoEnumLists();

    // --- engine --------------------------------------------------------------
    ug_base* GetDspObject() const { return dsp_; }
    // The command to the DSP object and each of its voice clones.
    void NotifyDspClones(int32_t command, int32_t argument);
    void ToggleSwitchOff();
    bool GetOwnSwitchOff() const { return switched_off_; }
    void SetSwitchedOffSilently(bool off) { switched_off_ = off; }
    // Marks the wires from this module's outputs to the other module.
    bool MarkWiresTo(CUG* other);
    // Takes wires, values, rectangles, title and switch state of a module
    // it replaces, matching plugs by name.
    void TakeOverFrom(CUG* other);

    // --- parameters ----------------------------------------------------------
    // The module's own pseudo-parameters (owned), "Title" first.
    const std::vector<generic_parameter*>& GetOwnParameters() const { return own_params_; }
    void AppendOwnParameter(generic_parameter* p) { own_params_.push_back(p); }
    // Deletes one of them (its listeners hear it go); nothing for another.
    void DeleteOwnParameter(generic_parameter* p);

    // How the "Title" pseudo-parameter is made (a callback parameter reading
    // GetTitle and writing SetTitle), bound by the parameter kinds' code at
    // start-up; none: modules have no "Title" parameter. Process-wide.
    using title_parameter_maker = generic_parameter* (*)(CUG* module);
    static void SetTitleParameterMaker(title_parameter_maker make);

    // The container that holds the module, as a module; none.
    CUG* GetParentModule() const;
    // The application of the module's document; none.
    application_services* GetApplication();

protected:
    bool IsBeingDestroyed() const { return destroying_; }

private:
    void NotifyParentPlugsChanged();

    std::atomic<bool> refresh_pending_{false};
    std::vector<generic_parameter*> own_params_; // owned
    ug_base* dsp_ = nullptr;                     // not owned (the engine's)
    std::vector<CPlug2*> plugs_;                 // owned
    variable_addin<CString, MetaData_filename> title_;
    bool switched_off_ = false;
    CRect structure_rect_{0, 0, 20, 20};
    bool destroying_ = false;
};
