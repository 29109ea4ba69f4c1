#pragma once
// The document module of "List Entry", the list selector: a panel control
// whose value (an int per program) is the chosen entry's value. Its
// "Choice" output drives a list input of another module, and the list it
// offers is that input's list ("<none>" while unwired or empty). The panel
// shows it in one of eight appearances: a drop-down list, LED stacks, a
// selector with a step button, a button stack, a rotary switch with or
// without its labels, or an up/down selector. The DSP side (ug_combobox)
// gets a copy of the list when it is made, to map controllers over it.
//
// UI thread.

#include "document/CControl.h"

class CGroup;
class CVisualOb;

class Ctl_Combo : public CControl {
    QV_DECLARE_SERIAL(Ctl_Combo)

public:
    enum appearance : int {
        combo_box,
        led_stack,
        labeled_led_stack,
        selector,
        button_stack,
        rotary_switch,
        rotary_no_text,
        up_down_select,
    };
    // Stacks and rotary switches of longer lists (a "range" list can be
    // huge) show the drop-down list instead.
    static constexpr int max_entries_drawn = 1024;

    explicit Ctl_Combo(Module_Info* type = nullptr);

    // The list of the input "Choice" drives, else "<none>".
    CString GetEnumList() const override;
    // With the DSP object, a copy of the list.
    ug_base* CreateDspObject() override;
    // 27: the driven input's list changed: the face is rebuilt (the
    // drop-down list refills itself); 47: the driven module picked an
    // entry (the querying plug's value), which the DSP side gets and the
    // listeners hear as a refresh: it was not the user's choice here (a
    // SoundFont module follows MIDI this way), so the host is not told.
    void QueryPlug(CPlug2* plug, CPlug2* origin, int code) override;
    void NotifyValueChanged(bool send) override;
    bool UsesMidiControllers() const override { return true; }
    // The host records the user's choices and hears of them.
    bool CanBeAutomated() const override { return true; }
    // The title, then the face of "Appearance"; above 7 or negative only
    // the title.
    void PopulateVisual(CVisualOb* visual) override;

    // "Appearance" as a base-10 number; 0 without the plug.
    int GetAppearance() const;

private:
    void AddComboBox(CVisualOb* visual);
    // LED stacks (labelled or not) and the button stack.
    void AddStack(CVisualOb* visual, int kind);
    // The selector and the up/down selector.
    void AddStepper(CVisualOb* visual, int kind);
    void AddRotary(CVisualOb* visual, bool labelled);

    bool following_ = false; // taking the driven module's pick
};
