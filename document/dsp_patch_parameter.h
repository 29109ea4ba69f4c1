#pragma once
// The DSP twin of a per-program parameter. It lives in the engine under the
// UI twin's message handle, holds the current value, and delivers every new
// value into the module plug it drives as a UET_SET_PIN event on the
// plug's hidden source. It answers mapped MIDI controllers, takes host
// automation ("ppca") from foreign threads, forwards values to the
// container's MIDI automation sender and reports values it changed to the
// UI twin ("ppc": flag 1 for host automation, which the UI must not report
// to the host again; 0 for MIDI controllers).
//
// Engine's thread only (the thread that drains the engine's queues).
//
// Messages it reads (payloads after the id):
//   "CCID"  int32 MIDI id (-2 asks for learn, -1 unmaps)
//   "meta"  the metadata (patch_value_codec.h)
//   "ppc"   flag byte (1: caused by a program change), value
//   "ppca"  float normalised value

#include "document/metadata.h"
#include "engine/dsp_msg_target.h"
#include "framework/CString.h"

#include <array>
#include <cstdint>

class UPlug;
class QvAudioMaster;
class dsp_patch_manager;
class my_input_stream;
class my_output_stream;

class dsp_patch_parameter_base : public dsp_msg_target {
public:
    dsp_patch_parameter_base() = default;
    // Leaves the engine's handle map.
    ~dsp_patch_parameter_base() override;
    dsp_patch_parameter_base(const dsp_patch_parameter_base&) = delete;
    dsp_patch_parameter_base& operator=(const dsp_patch_parameter_base&) = delete;

    void on_message(int32_t id, my_input_stream& s) override;
    // A mapped controller moved (n from 0 to 1).
    virtual void OnController(uint32_t time, float n) = 0;
    // The rest of "init": handle (registers under it), module handle, plug
    // position, MIDI id, value, metadata. False when the message is short.
    virtual bool Init(my_input_stream& s);
    virtual bool ReadValue(my_input_stream& s) = 0;
    virtual void WriteValue(my_output_stream& s) const = 0;
    virtual bool ReadMetadata(my_input_stream& s) = 0;
    // The value a DSP plug holds, in the wire encoding.
    virtual void WritePlugValue(my_output_stream& s, const UPlug* plug) const = 0;
    // The value as event words: word the value's bits; a text goes into
    // text as a new UTF-16 copy (terminated) that the event owns.
    virtual void GetValueWords(int32_t& word, char16_t*& text) const = 0;
    // -1 for text (never forwarded to the automation sender).
    virtual float GetNormalised() const = 0;
    // Host automation ("ppca").
    virtual void SetNormalised(float n) = 0;
    // "ppv": false when the message is short.
    virtual bool ReadProgramValues(my_input_stream& s) = 0;
    // The value kept for program becomes the current value; false (nothing
    // changes) when the parameter ignores program changes.
    virtual bool TakeProgramValue(int program) = 0;
    // The current value is kept for program.
    virtual void KeepForProgram(int program) = 0;

    // A program selected on this side: the parameter's value for it is
    // delivered into the engine (flag 1, as from a program change).
    void OnProgramChange(int program);

    // Delivers the value into the engine: the module at the far end of the
    // plug's first wire is woken and gets the value event at its clock; the
    // automation sender hears the normalised value.
    void SendToModule(int32_t flag);
    void PostValueEvent(uint32_t time);
    // "ppc" to the UI twin: flag, value.
    void SendToUi(uint8_t flag);
    // "ppc" with flag 0 and the plug's value: a watched output changed.
    void SendValueToUi(const UPlug* plug);

    void SetManager(dsp_patch_manager* m) { manager_ = m; }
    dsp_patch_manager* GetManager() const { return manager_; }
    // Binds the twin to its plug (none: unbound, it delivers nothing).
    void SetPlug(UPlug* plug) { plug_ = plug; }
    UPlug* GetPlug() const { return plug_; }
    int32_t GetModuleHandle() const { return module_handle_; }
    int32_t GetPlugPosition() const { return plug_position_; }
    int32_t GetControllerId() const { return controller_id_; }
    void SetControllerId(int32_t id) { controller_id_ = id; }

protected:
    QvAudioMaster* Engine() const;
    // The current value into the manager's current program's place.
    void KeepForCurrentProgram();

private:
    // The plug at the far end of the plug's first wire; none when unwired.
    UPlug* FarPlug() const;

    int32_t module_handle_ = 0;
    int32_t plug_position_ = -1;
    UPlug* plug_ = nullptr;                // not owned
    dsp_patch_manager* manager_ = nullptr; // not owned
    int32_t controller_id_ = -1;
    QvAudioMaster* registered_in_ = nullptr;
};

template <class T, class Meta> class dsp_patch_parameter : public dsp_patch_parameter_base {
public:
    void OnController(uint32_t time, float n) override;
    bool ReadValue(my_input_stream& s) override;
    void WriteValue(my_output_stream& s) const override;
    bool ReadMetadata(my_input_stream& s) override;
    void WritePlugValue(my_output_stream& s, const UPlug* plug) const override;
    void GetValueWords(int32_t& word, char16_t*& text) const override;
    float GetNormalised() const override;
    void SetNormalised(float n) override;
    bool ReadProgramValues(my_input_stream& s) override;
    bool TakeProgramValue(int program) override;
    void KeepForProgram(int program) override;

    const T& GetValue() const { return value_; }
    void SetValue(const T& v) { value_ = v; }
    const Meta& GetMeta() const { return meta_; }

    static constexpr int program_count = 128;

private:
    Meta meta_;
    T value_{};
    std::array<T, program_count> programs_{};
    bool follows_programs_ = false; // a "ppv" came, and no "ppv" count of -1 since
};

using dsp_patch_parameter_enum = dsp_patch_parameter<short, MetaData_enum>;
using dsp_patch_parameter_text = dsp_patch_parameter<CString, MetaData_filename>;
using dsp_patch_parameter_bool = dsp_patch_parameter<bool, MetaData_none>;
using dsp_patch_parameter_float = dsp_patch_parameter<float, MetaData_float>;
using dsp_patch_parameter_int = dsp_patch_parameter<int, MetaData_none>;

extern template class dsp_patch_parameter<short, MetaData_enum>;
extern template class dsp_patch_parameter<CString, MetaData_filename>;
extern template class dsp_patch_parameter<bool, MetaData_none>;
extern template class dsp_patch_parameter<float, MetaData_float>;
extern template class dsp_patch_parameter<int, MetaData_none>;

// The container's patch-parameter watcher module implements this: it
// watches a twin's output plug and calls SendValueToUi when the plug's value
// changes.
class patch_parameter_watcher {
public:
    virtual void watch_parameter(dsp_patch_parameter_base* twin) = 0;

protected:
    ~patch_parameter_watcher() = default;
};
