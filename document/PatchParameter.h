#pragma once
// Per-program parameters: one value per program (128) for one parameter plug
// of a container, between three parties:
//   - the plug's feature variable, which the panel's widgets edit: the
//     parameter's control end is bound to it;
//   - the DSP twin (dsp_patch_parameter), which gets every new value as a
//     "ppc" message through the engine's UI-to-DSP queue;
//   - the host-visible parameter, which watches the value variable and stays
//     quiet while IsHostQuiet (program changes, host automation that came
//     back from the DSP side).
// A program change pushes the new program's value to all three; a panel
// edit is stored for the current program and sent to the DSP side; a value
// from the DSP side is stored and not sent back.
//
// The "active slot" is the current program's, or slot 0 when the parameter
// ignores program changes. The manager (CPatchManager) makes, keys, owns
// and walks the parameters. UI thread only.

#include "document/control.h"
#include "document/has_features.h"
#include "document/metadata.h"
#include "document/variable.h"
#include "engine/Notifier.h"
#include "engine/ui_msg_target.h"
#include "framework/CString.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class CArchive;
class CPatchManager;
class CPlug2;
class QvAudioMaster;
class my_input_stream;
class my_output_stream;

// The values of one stored program-data record of a state chunk, read in
// full before anything is applied.
class program_values {
public:
    virtual ~program_values() = default;
    virtual int type_id() const = 0;
    // Values as stored, the first 128 of them at most (later ones cannot
    // land in a slot and are dropped while reading).
    virtual int size() const = 0;
};

class PatchParameter_base : public has_features, public ui_msg_target {
public:
    static constexpr int program_count = 128;
    // The controller id that asks for MIDI learn (-1: none).
    static constexpr int learn_request = -2;

    PatchParameter_base();
    ~PatchParameter_base() override;

    // --- has_features -------------------------------------------------------
    void OnControlMetadataChanged(generic_control*) override { SendMetadata(); }
    // The controller id changed: "CCID" to the twin; a learn request ends
    // any other parameter's of the manager first.
    void OnFeatureChanged(generic_variable* v) override;

    // --- typed operations ---------------------------------------------------
    // Binds the control end to a plug's variable, once: a second call answers
    // false and changes nothing. The stored value of the active slot wins
    // over the variable's.
    virtual bool BindControl(generic_feature* variable) = 0;
    // Pushes the active slot's value to the control end's variable and the
    // value variable, and sends it to the twin ("ppc" flag 1), host-quiet.
    virtual void OnProgramChange(int program) = 0;
    virtual int GetTypeId() const = 0;    // UI registry id: 0, 1, 4, 6, 8
    virtual int GetDspTypeId() const = 0; // DSP registry id: 20..24
    virtual int GetDatatype() const = 0;
    // Enum only: "meta" with the list to the twin.
    virtual void SendMetadata() {}
    virtual bool ReportsToHost() const { return true; }
    virtual bool ReportsWhileHostSets() const { return false; }
    // The active slot's value and the control variable's metadata, in the
    // message encoding.
    virtual void WriteValue(my_output_stream& s) const = 0;
    virtual void WriteMetadata(my_output_stream& s) const = 0;
    // A value from the DSP side for the current program, not sent back.
    // False when the message holds no value.
    virtual bool OnDspValue(my_input_stream& s) = 0;
    // From 0..1 (float: minimum + n x span, n kept to 0..1; bool: n >= 0.5;
    // enum: the entry at that position) into the current program; int and
    // text do nothing.
    virtual void SetNormalised(float n) = 0;
    virtual float GetNormalised() const = 0;
    virtual CString GetValueText() const = 0;
    virtual generic_variable* GetValueVariable() = 0;
    // Slots first..last take slot from's value (indices outside 0..127 are
    // left out); nothing when last < first.
    virtual void CopyValue(int from, int first, int last) = 0;
    // The value of a slot as text (chunk tests and tools); slots outside
    // 0..127 read as empty.
    virtual CString GetSlotValueText(int program) const = 0;

    // --- archives -------------------------------------------------------------
    // The document record (loading only; storing throws the archive's
    // exception, documents are only read): key, plug reference, name, flags
    // and the typed values, by the document version's gates.
    void Serialize(CArchive& ar);
    // Program data of a chunk for first..last (first = last = 0 when the
    // parameter ignores program changes). Loading applies at once; the
    // chunk reader uses the two steps below instead.
    void SerializePrograms(CArchive& ar, int first, int last);
    void WriteProgramValues(CArchive& ar, int first, int last) const;
    // Reads one record of this type (count, then values), checking the count
    // against the bytes left; throws the archive's exception, also for a
    // float that is not finite.
    virtual std::unique_ptr<program_values> ReadProgramValues(CArchive& ar) const = 0;
    // Stores read values into the slots from first on (0 when ignoring
    // program changes; floats kept to the bound variable's range), then
    // runs OnProgramChange when the current program
    // lies within first..last or the parameter ignores program changes. When
    // only_first is set just the first value is used. False (nothing
    // changed) when the values are of another type.
    bool ApplyProgramValues(const program_values& v, int first, int last, bool only_first = false);

    // --- messages ---------------------------------------------------------------
    // The record that follows the DSP type id in "init".
    void WriteInit(my_output_stream& s) const;
    // "ppc" (flag, value) to the twin when the container has an engine.
    void SendToDsp(uint8_t flag);
    // "ppv" to the twin: the values of programs first..last (kept to
    // 0..127), or, for a parameter that ignores program changes, that it
    // does; when the container has an engine.
    void SendProgramValues(int first, int last);
    void SendControllerId();
    // "lern", "ppc" and "ppca" from the DSP side; other ids are ignored.
    void on_message(int32_t id, my_input_stream& s) override;

    // --- fields -------------------------------------------------------------------
    CString GetName() const { return name_.GetValue(); }
    void SetName(const CString& name) { name_.SetValue(name); }
    // The name as a feature, for a module that shows it as a plug.
    variable_base<CString, MetaData_filename>* GetNameVariable() { return &name_; }
    bool IgnoresProgramChange() const { return ignore_program_change_.GetValue(); }
    void SetIgnoreProgramChange(bool on) { ignore_program_change_.SetValue(on); }
    bool IsPrivate() const { return private_.GetValue(); }
    void SetPrivate(bool on) { private_.SetValue(on); }
    int GetControllerId() const { return controller_id_.GetValue(); }
    void SetControllerId(int id) { controller_id_.SetValue(id); }
    // The controller id the document gave it (-1 without a record).
    int GetStoredControllerId() const { return stored_controller_id_; }
    bool IsHostQuiet() const { return host_quiet_ != 0; }
    CPatchManager* GetManager() const { return manager_; }
    void SetManager(CPatchManager* m) { manager_ = m; }
    int32_t GetKey() const { return key_; }
    void SetKey(int32_t key) { key_ = key; }
    CPlug2* GetPlug() const { return plug_; }
    // Follows the plug; when the plug goes first, the parameter forgets it.
    void SetPlug(CPlug2* plug);

    // The manager's current program (0 without a manager), and the slot in
    // use for it.
    int CurrentProgram() const;
    int ActiveSlot() const { return IgnoresProgramChange() ? 0 : CurrentProgram(); }
    static bool IsProgram(int program) { return program >= 0 && program < program_count; }

protected:
    virtual void ApplyValues(const program_values& v, int first, int last, bool only_first) = 0;
    virtual void WriteValues(CArchive& ar, int first, int last) const = 0;
    virtual void SerializeValues(CArchive& ar) = 0;
    // One slot's value in the message encoding.
    virtual void WriteSlotValue(my_output_stream& s, int program) const = 0;
    QvAudioMaster* Engine() const;
    // Sets a byte flag for the length of one change (also on a throw).
    struct flag_scope {
        flag_scope(uint8_t& f, uint8_t value) : f_(f), old_(f) { f_ = value; }
        ~flag_scope() { f_ = old_; }
        uint8_t& f_;
        uint8_t old_;
    };

    variable_addin<CString, MetaData_filename> name_;
    variable_addin<bool, MetaData_none> ignore_program_change_;
    variable_addin<bool, MetaData_none> private_;
    variable_addin<int, MetaData_none> controller_id_;
    int32_t stored_controller_id_ = -1;
    uint8_t host_quiet_ = 0;
    uint8_t from_dsp_ = 0;
    uint8_t binding_ = 0; // inside BindControl: the plug's value is not taken

private:
    struct plug_watch : Notifiable {
        explicit plug_watch(PatchParameter_base* p) : owner(p) {}
        void OnNotify(Notifier* sender, int code, intptr_t) override;
        PatchParameter_base* owner;
    };

    CPatchManager* manager_ = nullptr; // not owned
    int32_t key_ = -1;
    CPlug2* plug_ = nullptr; // not owned
    plug_watch watch_{this};
};

// The ids and data type of each value type.
template <class T> struct patch_parameter_ids;

template <class T, class Meta> class PatchParameter : public PatchParameter_base {
public:
    using value_type = T;

    // For the registry: the record read next fills the slots.
    PatchParameter();
    // Every program starts at initial.
    explicit PatchParameter(const T& initial);
    ~PatchParameter() override;

    void OnControlChanged(generic_control* c) override;
    bool BindControl(generic_feature* variable) override;
    void OnProgramChange(int program) override;
    int GetTypeId() const override;
    int GetDspTypeId() const override;
    int GetDatatype() const override;
    void SendMetadata() override;
    void WriteValue(my_output_stream& s) const override;
    void WriteMetadata(my_output_stream& s) const override;
    bool OnDspValue(my_input_stream& s) override;
    void SetNormalised(float n) override;
    float GetNormalised() const override;
    CString GetValueText() const override;
    generic_variable* GetValueVariable() override { return &value_; }
    void CopyValue(int from, int first, int last) override;
    CString GetSlotValueText(int program) const override;
    std::unique_ptr<program_values> ReadProgramValues(CArchive& ar) const override;

    // The value for a program: the current program's goes through the
    // control end (or straight into the active slot while the parameter is
    // not bound), any other into its slot. Programs outside 0..127 are
    // ignored.
    void SetProgramValue(int program, const T& value);
    // The stored value of a slot (the default outside 0..127).
    T GetProgramValue(int program) const;
    // The active slot's value; an enum value not in the bound variable's
    // list reads as the list's first value.
    T ActiveValue() const { return Valid(values_[static_cast<size_t>(ActiveSlot())]); }
    const T& GetInitialValue() const { return initial_; }

    control_addin<T, Meta>& GetControl() { return control_; }
    variable_addin<T, Meta>& GetValue() { return value_; }

protected:
    void ApplyValues(const program_values& v, int first, int last, bool only_first) override;
    void WriteValues(CArchive& ar, int first, int last) const override;
    void SerializeValues(CArchive& ar) override;
    void WriteSlotValue(my_output_stream& s, int program) const override;

private:
    T Valid(const T& v) const;
    const Meta& CurrentMeta() const { return *control_.GetMetaData(); }

    variable_addin<T, Meta> value_;
    control_addin<T, Meta> control_;
    std::array<T, program_count> values_{};
    T initial_{};
};

using PatchParameterEnum = PatchParameter<short, MetaData_enum>;
using PatchParameterText = PatchParameter<CString, MetaData_filename>;
using PatchParameterBool = PatchParameter<bool, MetaData_none>;
using PatchParameterFloat = PatchParameter<float, MetaData_float>;
using PatchParameterInt = PatchParameter<int, MetaData_none>;

extern template class PatchParameter<short, MetaData_enum>;
extern template class PatchParameter<CString, MetaData_filename>;
extern template class PatchParameter<bool, MetaData_none>;
extern template class PatchParameter<float, MetaData_float>;
extern template class PatchParameter<int, MetaData_none>;
