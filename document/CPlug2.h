#pragma once
// The document side of one pin of a module: the value an unwired input
// gives its DSP pin, the wires that end on it, and the rules for drawing a
// new wire. Every plug is a parameter too, so panels, parameter lists and
// patch memory treat it like any other value. The kinds that add names,
// container pass-through, features and GUI pins derive from it.
//
// A plug belongs to one module (CUG), which owns it. Wires (CLine2) are
// owned by their container; a plug lists the wires that end on it without
// owning them, and every wire it lists names it as one of its ends.
// Documents are only read. UI thread only.

#include "document/generic_parameter.h"
#include "engine/InterfaceObject.h"
#include "framework/CObject.h"
#include "framework/CString.h"
#include "framework/geometry.h"

#include <cstdint>
#include <memory>
#include <vector>

class CArchive;
class CLine2;
class CPatchManager;
class PatchParameter_base;
class CUG;
class CVisualOb;
class UPlug;
class generic_control;
class generic_feature;

// Codes passed along wires by Query.
enum : int {
    QUERY_ENUM_LIST_CHANGED = 27,
    QUERY_VALUE_CHANGED = 47,
    QUERY_BIND_FEATURE = 53,
    QUERY_UNBIND_FEATURE = 54,
};

// Sets a flag for the length of a walk that must not come back to where it
// started, and clears it when the walk ends (also on a throw).
struct plug_reentry_guard {
    explicit plug_reentry_guard(bool& flag) : flag_(flag) { flag_ = true; }
    ~plug_reentry_guard() { flag_ = false; }
    plug_reentry_guard(const plug_reentry_guard&) = delete;
    plug_reentry_guard& operator=(const plug_reentry_guard&) = delete;
    bool& flag_;
};

struct rgb_colour {
    uint8_t r = 0, g = 0, b = 0;
    friend constexpr bool operator==(const rgb_colour&, const rgb_colour&) = default;
};

class CPlug2 : public CObject, public generic_parameter {
    QV_DECLARE_SERIAL(CPlug2)

public:
    // The archive's plug: no owner, pin 0, empty value.
    CPlug2();
    CPlug2(CUG* owner, int pin_index, const CString& value);
    // Removes the remaining wires (RemoveAllLines), tells the listeners
    // (code 8) and deletes the value holder.
    ~CPlug2() override;

    // Loading only: pin index (16-bit), value text, and from version 36 on
    // the wire list (references to wires).
    void Serialize(CArchive& ar) override;

    // --- operations the plug kinds override -------------------------------
    // After a load a feature plug binds its ends; a parameter plug becomes
    // a per-program parameter of the owner's patch manager.
    virtual void Setup(bool loaded);
    virtual bool IsFeaturePlug() const;
    virtual generic_feature* GetFeatureVariable() const { return nullptr; }
    virtual generic_control* GetFeatureControl() const { return nullptr; }
    // A fresh plug of the same pin (not yet added to the owner), or none.
    virtual CPlug2* CreateSpare();
    virtual void SetFeatureControl(generic_control*) {}
    virtual void SetFeatureVariable(generic_feature*) {}
    // The twin across a container wall; none for a plain plug.
    virtual CPlug2* GetPartner() const { return nullptr; }
    virtual int GetDirection() const;
    virtual pin_range GetRange() const;
    int GetDatatype() const override;
    CString GetHint() const override;
    // Passes a query along the wires: an input to the sources that drive it,
    // any other plug to its owner (CUG::QueryPlug).
    virtual void Query(CPlug2* origin, int code);
    // The plug whose pin description stands for this one: itself.
    virtual CPlug2* GetModuleEnd() { return this; }
    // A new wire ends here: list it and react (take-over, spares, enum
    // query, feature binding).
    virtual void OnLineAdded(CLine2* wire);
    void SetName(const CString&) override {}
    virtual int32_t GetFlags() const;
    // The pin this plug stands for, or the shared fallback description when
    // the plug has no owner, no type, or an index outside the pin list.
    virtual const InterfaceObject& GetPinDescription() const;
    // A container pass-through plug (CPlugIO2).
    virtual bool IsPassThrough() const { return false; }
    // Whether a first wire can find (or make) the twin a pass-through plug
    // pairs with; plain plugs need none.
    virtual bool CanFindTwin() { return true; }

    // --- generic_parameter ------------------------------------------------
    CString GetUnits() const override;
    bool IsPerProgram() const override { return false; }
    bool HasOwnName() const override;
    bool IsEditable() const override;
    CString GetValueText() const override;
    void SetValueText(const CString& text) override;
    CString GetName() const override;
    CString GetEnumList() const override;
    CString GetFileFilter() const override;
    bool IsFileName() const override;

    // --- values -----------------------------------------------------------
    // Stores a changed text, pushes it to the holder, sends it to the DSP
    // side and marks the document modified. Nothing when unchanged.
    void StoreValueText(const CString& text);
    // The value held by the value holder in text form, else the stored text.
    CString GetHeldValueText() const;
    const CString& GetStoredValueText() const { return value_; }
    void PushValueToHolder();
    void PushValueToFeatureVariable();

    // --- connections ------------------------------------------------------
    // Whether a wire from this plug to other may be drawn; message gets the
    // reason when not (empty for a plug wired to itself).
    bool CanConnect(CPlug2* other, CString& message);
    // Draws the wire through the owner's container, stopping a running
    // engine around it. A refusal shows its message and answers none.
    CLine2* ConnectTo(CPlug2* other);
    bool AcceptsAnotherLine() const;
    bool IsConnectedTo(const CPlug2* other) const;
    // The plug at the far end of the first wire, or none.
    CPlug2* GetConnectedPlug() const;
    // Wire ends on other plugs whose module is not switched off.
    int CountLiveLines() const;
    // Whether the DSP pin takes this plug's value.
    bool UsesOwnValue() const;
    bool IsUnusedSpare() const;
    bool IsVisible() const;
    bool HasAutoEnumList() const;
    void BindFeatureEnds();
    void UnbindFeatureControl();
    // Called by a wire that goes.
    void OnLineRemoved(CLine2* wire);
    // Deletes every wire that ends here (each wire's end on this plug is
    // cleared first). A wire without a parent container is only detached:
    // while a document is read, or freed after a failed read, it belongs to
    // whoever holds it.
    void RemoveAllLines();
    // Wires this plug to the far end of every wire of other, through the
    // owner's container.
    void CopyLinesFrom(CPlug2* other);
    void NotifyLines(int code, intptr_t datum = 0);

    const std::vector<CLine2*>& GetLines() const { return lines_; }
    int GetLineCount() const { return static_cast<int>(lines_.size()); }
    // Whether a wire ends here: listed, or (while a document is read) only
    // naming this plug.
    bool IsWireEnd() const { return !lines_.empty() || !named_by_.empty(); }
    CPoint GetWirePoint() const { return wire_point_; }
    void SetWirePoint(int x, int y);
    static rgb_colour GetDatatypeColour(int datatype, bool highlighted);
    // The owner's DSP pin for this plug; none without one.
    UPlug* GetDspPin() const;
    // The plug label of the structure view (through the installed document
    // visuals); none for other views.
    CVisualOb* CreateVisual(int view_kind);

    // The module plug behind a chain of container pass-through plugs.
    static CPlug2* ResolveModulePlug(CPlug2* start, int direction);

    // --- fields -----------------------------------------------------------
    CUG* GetOwner() const { return owner_; }
    void SetOwner(CUG* owner) { owner_ = owner; }
    int GetPinIndex() const { return pin_index_; }
    void SetPinIndex(int index) { pin_index_ = static_cast<int16_t>(index); }
    bool IsHidden() const { return hidden_; }
    void SetHidden(bool hidden) { hidden_ = hidden; }
    generic_feature* GetValueHolder() const { return holder_.get(); }

    // After a module was read: drops wires that do not name this plug as an
    // end, and repeated entries, so the list and the wires agree.
    void DropForeignLines();
    // A wire read from an old document that stores no wire lists: listed
    // without the reactions of a new wire. Nothing when listed already.
    void ListLoadedLine(CLine2* wire);
    // Forgets a wire without the reactions of OnLineRemoved.
    void UnlistLine(CLine2* wire);

    // How plugs become per-program parameters: the patch manager's
    // GetPatchParameter, bound by the patch manager's code at start-up
    // (none: plugs stay plain). Process-wide, set once.
    using patch_parameter_maker = PatchParameter_base* (*)(CPatchManager* manager, CPlug2* plug);
    static void SetPatchParameterMaker(patch_parameter_maker make);

protected:
    void SetValueHolder(generic_feature* holder);
    // The end of the wire that is not this plug.
    CPlug2* FarEnd(const CLine2* wire) const;
    bool HasWires() const { return !lines_.empty(); }
    // Set while a query passes this plug: a query that comes back ends.
    bool querying_ = false;

private:
    friend class CLine2;
    void ApplyAutoDuplication(CLine2* wire);
    // Wire lists and wire ends are linked both ways (the wire keeps the
    // plugs that list it, the plug the wires that name it), so whichever
    // goes first, nothing keeps pointing at it: a read that fails half way
    // frees objects in any order.
    void list_line(CLine2* wire);
    bool unlist_line(CLine2* wire); // one entry; false when not listed
    bool lists(const CLine2* wire) const;

    CUG* owner_ = nullptr; // not owned
    int16_t pin_index_ = 0;
    CString value_;
    CPoint wire_point_;
    bool hidden_ = false;
    std::vector<CLine2*> lines_;    // not owned
    std::vector<CLine2*> named_by_; // wires whose ends point here
    std::unique_ptr<generic_feature> holder_;
    mutable bool listing_ = false; // an enum-list question that comes back ends
};

// The value of a typed variable as text (float by double_to_text, text as
// it is, enum, bool and int as decimal); empty for other variables.
CString feature_value_text(generic_feature* variable);
// Sets a typed variable from text (notifying); false for other variables.
bool set_feature_value_text(generic_feature* variable, const CString& text);
// The enum metadata of an enum variable, or none.
class MetaData_enum;
MetaData_enum* enum_metadata_of(generic_feature* variable);
