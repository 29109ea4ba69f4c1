#pragma once
// The document module of every panel control (sliders, knobs, buttons,
// lists, text fields, lamps, meters, editors). It is a module and at the
// same time a parameter: it keeps the control's value once per program in
// slots, its place on the panel, a hint and a patch-memory id, and it tells
// its DSP twin (a ug_control) when the value changes. The twin does not get
// the value in the message: it reads the slot back (GetControlSlots).
//
// Slots are chosen once, in the constructor of the control kind
// (SetDataType). Slot types: 0 int, 1 text, 3 double, 6 float (kept as
// double). The capacity is 128, or what a display control sets before
// SetDataType.
//
// Threads: everything on the UI thread, except the slot reader that
// GetControlSlots hands the engine (the audio thread). Numeric slots are
// atomics, text slots reach the engine as published copies
// (published_texts), and the slot the engine reads for "the current program" is
// published by the UI thread before each command that makes the engine
// read it, so the audio thread never walks plugs or the container.
//
// A control must not be destroyed while an engine reads it: when its DSP
// object still exists at destruction, the control asks the application to
// stop the engine first.

#include "document/CUG.h"
#include "document/generic_parameter.h"
#include "document/published_texts.h"
#include "document/patch_program_container.h"
#include "engine/InterfaceObject.h"
#include "engine/dsp_control_slots.h"
#include "framework/CString.h"
#include "framework/geometry.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

// Slot types.
enum : int {
    SLOT_INT = 0,
    SLOT_TEXT = 1,
    SLOT_DOUBLE = 3,
    SLOT_FLOAT = 6,
};

// Commands to the DSP twin (ug_control).
enum : int32_t {
    CONTROL_CMD_VALUE_CHANGED = 1, // reload the current slot, send it as automation
    CONTROL_CMD_CREATED = 2,       // reload it quietly
};

// It is also the patch memory's program_slot_texts: the stream stores every
// slot.
class CControl : public CUG, public generic_parameter, public program_slot_texts {
    QV_DECLARE_SERIAL(CControl)

public:
    static constexpr int default_capacity = 128;

    explicit CControl(Module_Info* type = nullptr);
    ~CControl() override;

    // --- slots -----------------------------------------------------------------
    // Stores the slot type and makes its storage (zeroes, empty texts); with a
    // capacity of 0 nothing more. Called once, by the constructor of the
    // control kind.
    void SetDataType(int type);
    int GetSlotType() const { return slot_type_; }
    int GetCapacity() const { return capacity_; }
    // Slots in use: the capacity, except 1 when the module has no plug named
    // "Ignore Program Change" or that plug holds "1".
    int GetSlotCount() const;
    // The parent container's program when more than one slot is in use, else
    // 0. A program at or beyond the capacity gives the last slot; a negative
    // one stays negative (the slot operations say what it means for them).
    int GetCurrentSlot() const;

    // Negative index: the current slot. Int: "%d"; text: the text; double:
    // narrowed to float, "%.3f" below 1, "%.2f" below 100, else "%.1f";
    // other types "UnSupported Datatype". An index outside the slots reads
    // slot 0, or the empty text without slots.
    CString GetSlotText(int index) const override;
    // As GetSlotText where that reads back as the slot's number; else the
    // shortest text that does, so that a host's saved session comes back
    // exactly (the text above keeps two or three decimals).
    CString GetStoredSlotText(int index) const override;
    // The value (slot 0 while the current program is negative; 0 outside the
    // slots); the other numeric slot type is converted.
    virtual double GetSlotDouble(int index) const;
    int32_t GetSlotInt(int index) const;
    // Nothing when the slot is outside the slots or holds the value already;
    // else stores it, NotifyValueChanged(true) when it is the current slot,
    // and marks the document modified.
    void SetSlotDouble(int index, double value);
    virtual void SetSlotInt(int index, int32_t value);
    // By slot type: int and double slots parse the text; text slots store a
    // changed text like SetSlotDouble does.
    void SetSlotText(int index, const CString& text) override;
    // Stores without any notice (the DSP side reported the value).
    void ParseSlotValue(int index, const CString& text);
    // Copies slot source into first..last (limited to the slots); notifies
    // when the current slot is among them.
    void CopySlot(int source, int first, int last);
    void SetAllSlotsText(const CString& text);

    // With no slot in use nothing; send: listeners hear code 31 with 0 and
    // the DSP side is told; else code 31 with 1.
    virtual void NotifyValueChanged(bool send);
    virtual void SetRange(const pin_range& range) { (void)range; }
    virtual void SetFileFilter(const CString& filter) { (void)filter; }
    virtual void RefreshValue() { NotifyValueChanged(false); }
    // Command 1 to the DSP object and its voice clones, when it is a
    // ug_control.
    virtual void SendValueToDsp();

    CString GetHint() const override { return hint_; }
    void SetHint(const CString& hint) { hint_ = hint; }
    // The parent's listeners re-create the module's visuals (code 14), then
    // RefreshValue.
    void RebuildVisualsAndUpdate();

    // How the "Hint" pseudo-parameter is made (a callback parameter in text
    // form reading GetHint and writing SetHint), bound by the parameter
    // kinds' code at start-up; none: controls have no "Hint" parameter.
    // Process-wide; answers the previous maker.
    using hint_parameter_maker = generic_parameter* (*)(CControl* control);
    static hint_parameter_maker SetHintParameterMaker(hint_parameter_maker make);

    // --- CUG / CDocOb ------------------------------------------------------------
    // Loading only: after the module part, from version 19 the slots (from
    // version 84 the parameter id first), the panel rect, from version 61
    // the hint.
    void Serialize(CArchive& ar) override;
    // After a load that stored one slot, every slot gets its value.
    void Setup(bool loaded) override;
    CRect GetRect(int view_kind) override;
    void SetRect(int view_kind, const CRect& r) override;
    void SetTitle(const CString& title) override;
    ug_base* CreateDspObject() override;
    void SendPlugValueToDsp(CPlug2* plug) override;
    // A first wire from one of the control's outputs (not MIDI) takes over
    // the input it drives: title, range, file filter, value, and the
    // one-value-for-all-programs rule of inputs flagged 0x2.
    void OnLineConnected(CLine2* wire) override;
    void DropDanglingPlug(CPlug2* plug) override;
    void OnPatchChange(int program) override;
    // "refr": the DSP side's value text into the current slot.
    void Refresh() override;
    dsp_control_slots* GetControlSlots() override { return &reader_; }

    // --- generic_parameter -------------------------------------------------------
    int GetMidiControllerId() const override;
    int GetNrpn() const override;
    void SetMidiControllerId(int id) override;
    // Clamped to 0..16383.
    void SetNrpn(int nrpn) override;
    CString GetUnits() const override { return CString(); }
    bool IsPerProgram() const override { return GetSlotCount() > 1; }
    bool HasOwnName() const override { return true; }
    bool IsEditable() const override { return true; }
    CString GetValueText() const override { return GetSlotText(-1); }
    void SetValueText(const CString& text) override { SetSlotText(-1, text); }
    CString GetName() const override { return GetTitle(); }
    void SetName(const CString& name) override { SetTitle(name); }
    int GetDatatype() const override { return slot_type_; }
    CString GetEnumList() const override { return CString(); }
    CString GetFileFilter() const override { return CString(); }
    bool IsFileName() const override { return false; }
    int GetParameterId() const override { return parameter_id_; }

protected:
    // Display controls keep one slot: before SetDataType.
    void SetSlotCapacity(int capacity) { capacity_ = capacity < 0 ? 0 : capacity; }
    // What the engine reads of a numeric slot (audio thread): the stored
    // value. A kind that adjusts its values on reading answers from state it
    // publishes itself, never from plugs or the container.
    virtual double EngineSlotDouble(int index) const { return CControl::GetSlotDouble(index); }

private:
    // Whether this wire is the first of an auto-duplicating plug that takes
    // its name from the wire's far end (a container wall's spare).
    static bool names_itself_by(const CPlug2& plug, const CLine2* wire);
    // What the engine reads (audio thread).
    class slot_reader : public dsp_control_slots {
    public:
        explicit slot_reader(const CControl* control) : control_(control) {}
        int32_t GetSlotInt(int32_t slot) const override;
        double GetSlotDouble(int32_t slot) const override;
        CString GetSlotText(int32_t slot) const override;

    private:
        const CControl* control_;
    };

    // Entries of the current type's storage.
    int StoredSlots() const;
    bool InSlots(int index) const { return index >= 0 && index < StoredSlots(); }
    // A negative index means the current slot (negative while the program is).
    int ResolveIndex(int index) const { return index < 0 ? GetCurrentSlot() : index; }
    bool IsNumeric() const;
    void StoreDouble(int index, double value);
    void StoreInt(int index, int32_t value);
    // A text slot, with its copy for the engine.
    void StoreText(int index, const CString& text);
    double ReadNumber(int index) const;
    // Where "the current program" points for the engine's next read.
    void PublishCurrentSlot();
    // A changed MIDI setting to the DSP object and its clones.
    void SendSettingToDsp(int32_t command, CPlug2* plug);
    CUG* ParentContainer() const { return GetParentModule(); }
    void NotifyParameter(int code, intptr_t datum) { generic_parameter::Notify(code, datum); }

    int capacity_ = default_capacity;
    CString hint_;
    int slot_type_ = SLOT_DOUBLE;
    std::unique_ptr<std::atomic<double>[]> doubles_;
    std::unique_ptr<std::atomic<int32_t>[]> ints_;
    std::vector<CString> texts_;
    published_texts engine_texts_; // what the engine reads of texts_
    CRect panel_rect_{0, 0, 10, 10};
    int32_t parameter_id_ = 0;
    bool spread_after_load_ = false;
    std::atomic<int32_t> dsp_slot_{0};
    slot_reader reader_{this};
};
