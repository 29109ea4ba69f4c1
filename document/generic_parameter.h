#pragma once
// The one face of every editable value: plugs, panel controls, pseudo
// parameters, hosted plug-in parameters. Widgets, MIDI learn, the host
// parameter list and patch memory reach values only through it.
// Listeners hear (code, datum):
//    8 destroyed, 10 name changed (the new name), 31 value changed
//    (0: pass it on, 1: refreshed from elsewhere), 32 controller changed,
//    33 NRPN changed, 37 choices changed, 38 editable state changed.
// UI thread only.

#include "document/widget_factory.h"
#include "engine/Notifier.h"
#include "framework/CString.h"

#include <cstdint>
#include <optional>
#include <vector>

class CVisualOb;
class gp_array;

class generic_parameter : public Notifier {
public:
    generic_parameter() = default;
    ~generic_parameter() override; // tells the listeners code 8 first

    virtual bool CanBeAutomated() const { return false; }
    virtual bool IsHostOutput() const { return false; }
    virtual int GetMidiControllerId() const { return -1; }
    virtual int GetNrpn() const { return -1; }
    virtual void SetMidiControllerId(int) {}
    virtual void SetNrpn(int) {}
    // A new widget bound to this parameter (owned by the caller), or none.
    virtual CVisualOb* CreateDefaultControl();
    virtual float GetValueNormalised() const;
    virtual void SetValueNormalised(float x);
    virtual CString GetUnits() const = 0;
    virtual void Randomise(gp_array* values);
    virtual gp_array* CreateValueArray(int population);
    virtual bool IsPerProgram() const = 0;
    virtual bool HasOwnName() const = 0;
    virtual bool IsEditable() const = 0;
    virtual CString GetValueText() const = 0;
    virtual CString TextForNormalised(float x) const;
    virtual CString GetDisplayText() const;
    virtual void SetValueText(const CString& text) = 0;
    virtual CString GetName() const = 0;
    virtual void SetName(const CString& name) = 0;
    virtual int GetDatatype() const = 0;
    virtual CString GetEnumList() const = 0;
    virtual int GetEnumLowValue() const;
    virtual int GetEnumHighValue() const;
    virtual CString GetHint() const = 0;
    virtual CString GetFileFilter() const = 0;
    virtual bool IsFileName() const = 0;
    virtual int GetParameterId() const { return 0; }

    void NotifyValueChanged() { Notify(NOTIFY_VALUE_CHANGED, 0); }
    void NotifyValueRefreshed() { Notify(NOTIFY_VALUE_CHANGED, 1); }
    void NotifyChoicesChanged() { Notify(NOTIFY_CHOICES_CHANGED, 0); }
    void NotifyEditableChanged() { Notify(NOTIFY_EDITABLE_CHANGED, 0); }

    // The description CreateDefaultControl hands to the panel's factory;
    // none for data types that have no default widget.
    std::optional<widget_layout> DefaultControlLayout() const;
};

// One parameter's values across a population of candidates (the evolving
// patch panel module). Owned by whoever asked CreateValueArray.
class gp_array {
public:
    gp_array(int population, int datatype, generic_parameter* param);
    virtual ~gp_array() = default;

    int Size() const { return size_; }
    int GetDatatype() const { return datatype_; }
    generic_parameter* GetParameter() const { return param_; }

    void Randomise(); // asks the parameter to fill the array
    // Element access; an index outside the array or an element of another
    // type is ignored (getters answer 0).
    void SetDouble(int index, double v);
    void SetShort(int index, int16_t v);
    double GetDouble(int index) const;
    int16_t GetShort(int index) const;
    // Child element from element a or b (enum and double arrays only).
    void CrossOver(int child, int a, int b);
    // Sets the parameter's value from one element.
    void ApplyValue(int index);

private:
    bool valid(int index) const { return index >= 0 && index < size_; }

    int size_;
    int datatype_;
    std::vector<int16_t> shorts_;
    std::vector<CString> texts_;
    std::vector<double> doubles_;
    std::vector<uint8_t> bools_;
    std::vector<float> floats_;
    generic_parameter* param_; // not owned
};
