#pragma once
// One aspect of another parameter presented as a parameter of its own, so
// that an ordinary widget can show or edit it: the target's name (kind 30),
// its display text (31), its MIDI controller (32) or its NRPN (33). A
// widget watches the map; the map forwards edits to the target and turns
// the target's notice of the same code into a value change of its own.
// The map is an invisible visual object. UI thread only.

#include "document/CVisualOb.h"
#include "document/generic_parameter.h"
#include "document/has_features.h"
#include "document/metadata.h"
#include "document/variable.h"

enum : int {
    MAP_NAME = 30,
    MAP_DISPLAY_TEXT = 31,
    MAP_CONTROLLER = 32,
    MAP_NRPN = 33,
};

// The style of the list widget that shows the controller choice.
constexpr short controller_list_style = 4;

class ParamMsgMap : public CVisualOb, public generic_parameter, public has_features {
public:
    // Joins the target's listeners. Kind 32 takes the target's controller as
    // its "AUTO_ID" choice once, here.
    ParamMsgMap(generic_parameter* target, int kind);
    // Tells its own listeners code 8, then leaves the target's.
    ~ParamMsgMap() override;

    generic_parameter* GetTarget() const { return target_; }
    int GetKind() const { return kind_; }

    // From the target: its code equal to the kind is a value change of the
    // map's; code 8 forgets the target.
    void OnNotify(Notifier* sender, int code, intptr_t datum) override;

    // Invisible: nothing to draw or redraw; its rect stays (-1, -1, -1, -1).
    void Invalidate(bool) override {}
    void Draw(CDC*) override {}
    CRect GetClientRect() override { return GetRect(); }

    // Feature 0: "AUTO_ID", the controller choice.
    bool GetFeature(int index, feature_description& d) override;
    variable_addin<short, MetaData_enum>& GetControllerChoice() { return controller_choice_; }
    variable<short, MetaData_enum>& GetListStyle() { return list_style_; }

    // --- the parameter face --------------------------------------------------
    CString GetHint() const override;
    CString GetValueText() const override;
    // Kind 33 keeps the number within 0..16383.
    void SetValueText(const CString& text) override;
    bool IsEditable() const override;
    int GetDatatype() const override;
    CString GetEnumList() const override;
    // The list widget of kind 32 arrives with the panel: none until then.
    CVisualOb* CreateDefaultControl() override;
    CString GetName() const override { return "err"; }
    CString GetFileFilter() const override { return "err"; }
    float GetValueNormalised() const override { return 0.0f; }
    void SetValueNormalised(float) override {}
    CString GetUnits() const override { return CString(); }
    bool IsPerProgram() const override { return false; }
    bool HasOwnName() const override { return false; }
    void SetName(const CString&) override {}
    bool IsFileName() const override { return false; }

private:
    variable_addin<short, MetaData_enum> controller_choice_{this};
    variable<short, MetaData_enum> list_style_;
    generic_parameter* target_; // not owned; none once it is destroyed
    int kind_;
};
