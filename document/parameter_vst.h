#pragma once
// The parameters of a hosted plug-in module as the parameter face:
// parameter_vst for each of the plug-in's own parameters, parameter_vst_xtra
// for its "Program" (kind 0) and "Program Name" (kind 1). The hosted
// plug-in is reached through hosted_plugin_parameters, which the plug-in
// module implements. UI thread, except SendToPlugin (see there).

#include "document/generic_parameter.h"

#include <atomic>
#include <cstdint>

// What the parameters need of the hosted plug-in module and its wrapper.
class hosted_plugin_parameters {
public:
    virtual bool CanBeAutomated(int index) = 0;
    virtual float GetParameter(int index) = 0;
    virtual void SetParameter(int index, float value) = 0;
    virtual CString GetParameterName(int index) = 0;
    virtual CString GetParameterDisplay(int index) = 0;
    virtual CString GetParameterLabel(int index) = 0;
    // The module's MIDI automation map follows a changed controller id.
    virtual void UpdateMidiAutomation() = 0;
    virtual int GetCurrentProgram() = 0;
    virtual void SetCurrentProgram(int program) = 0;
    virtual CString GetProgramName() = 0;
    virtual void SetProgramName(const CString& name) = 0;
    virtual int GetProgramCount() = 0;
    virtual CString GetProgramNameAt(int program) = 0;

protected:
    ~hosted_plugin_parameters() = default;
};

class parameter_vst : public generic_parameter {
public:
    parameter_vst(hosted_plugin_parameters* owner, int index) : owner_(owner), index_(index) {}

    bool CanBeAutomated() const override { return owner_->CanBeAutomated(index_); }
    int GetMidiControllerId() const override { return midi_id_; }
    // Also updates the module's MIDI automation.
    void SetMidiControllerId(int id) override;
    int GetNrpn() const override { return nrpn_; }
    void SetNrpn(int n) override { nrpn_ = n; }
    float GetValueNormalised() const override { return owner_->GetParameter(index_); }
    // To the plug-in, then the listeners hear of it.
    void SetValueNormalised(float x) override;
    CString GetValueText() const override;
    void SetValueText(const CString& text) override;
    CString GetName() const override { return owner_->GetParameterName(index_); }
    void SetName(const CString&) override {}
    CString GetDisplayText() const override { return owner_->GetParameterDisplay(index_); }
    CString GetUnits() const override { return owner_->GetParameterLabel(index_); }
    CString GetHint() const override { return GetName(); }
    int GetDatatype() const override;
    bool IsPerProgram() const override { return true; }
    bool IsEditable() const override { return true; }
    bool HasOwnName() const override { return false; }
    CString GetEnumList() const override { return CString(); }
    CString GetFileFilter() const override { return CString(); }
    bool IsFileName() const override { return false; }

    // The plug-in's DSP module stores a 14-bit MIDI value here, then calls
    // SendToPlugin: the value x 1/16256, kept to 0..1, goes to the plug-in
    // and the sent flag is set.
    // Both words are atomics: the audio thread writes them, the UI thread
    // reads them in Refresh.
    void SetMidiValue(uint16_t value14) { midi_value_.store(value14, std::memory_order_relaxed); }
    uint16_t GetMidiValue() const { return midi_value_.load(std::memory_order_relaxed); }
    void SendToPlugin();
    bool WasSent() const { return sent_.load(std::memory_order_relaxed); }
    // Answers whether it was sent since the last call, and clears the flag.
    bool TakeSent() { return sent_.exchange(false, std::memory_order_relaxed); }
    int GetIndex() const { return index_; }

private:
    std::atomic<uint16_t> midi_value_{0};
    std::atomic<bool> sent_{false};
    int midi_id_ = -1;
    int nrpn_ = 0;
    hosted_plugin_parameters* owner_; // not owned
    int index_;
};

class parameter_vst_xtra : public generic_parameter {
public:
    parameter_vst_xtra(hosted_plugin_parameters* owner, int kind) : owner_(owner), kind_(kind) {}

    // "Program", "Program Name"; empty for another kind.
    CString GetName() const override;
    void SetName(const CString&) override {}
    int GetDatatype() const override;
    CString GetValueText() const override;
    void SetValueText(const CString& text) override;
    // Kind 1 with programs: their names joined, "=0" after a first name
    // that is not empty; names are made safe for the list.
    CString GetEnumList() const override;
    int GetEnumHighValue() const override { return owner_->GetProgramCount() - 1; }
    bool CanBeAutomated() const override { return false; }
    float GetValueNormalised() const override { return 0.0f; }
    bool IsPerProgram() const override { return false; }
    bool IsEditable() const override { return true; }
    bool HasOwnName() const override { return false; }
    CString GetUnits() const override { return CString(); }
    CString GetHint() const override { return CString(); }
    CString GetFileFilter() const override { return CString(); }
    bool IsFileName() const override { return false; }

private:
    hosted_plugin_parameters* owner_; // not owned
    int kind_;
};
