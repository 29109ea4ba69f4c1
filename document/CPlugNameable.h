#pragma once
// Plugs with a name of their own: pins that take the name of the plug they
// are first wired to, and the plugs of the control-plugs module, whose
// direction, type and list are stored with them. UI thread only.

#include "document/CPlug2.h"

class CPlugNameable : public CPlug2 {
    QV_DECLARE_SERIAL(CPlugNameable)

public:
    CPlugNameable() = default;
    CPlugNameable(CUG* owner, int pin_index, const CString& value, const CString& name);

    // A new name is stored, told to the listeners (code 10) and the owner,
    // marks the document modified and passes to the twin, if any.
    void SetName(const CString& name) override;
    CString GetName() const override { return name_; }
    // CPlug2's record, then the name.
    void Serialize(CArchive& ar) override;

protected:
    // Stores and announces a changed name; false when unchanged.
    bool StoreName(const CString& name);

private:
    CString name_;
};

// A plug of the control-plugs module.
class CPlugControled : public CPlugNameable {
    QV_DECLARE_SERIAL(CPlugControled)

public:
    CPlugControled() = default;
    // A plug as a stored patch holds it (on the module's one pin), with its
    // value holder; for the tools that make such patches.
    CPlugControled(CUG* owner, const CString& name, int direction, int datatype, const CString& list,
                   const CString& value);

    int GetDirection() const override { return direction_; }
    int GetDatatype() const override { return datatype_; }
    // The pin's flags without 0x100; 0x10 for a text plug with a list (a
    // file name), 0x20 for an output.
    int32_t GetFlags() const override;
    // Audio values are volts: 0..1 is 0..10.
    void SetValueNormalised(float x) override;
    CString GetFileFilter() const override { return list_; }
    bool IsFileName() const override { return !list_.IsEmpty(); }
    void Setup(bool loaded) override;
    // CPlugNameable's record, then direction, data type and list text; the
    // value holder is made then.
    void Serialize(CArchive& ar) override;

    const CString& GetListText() const { return list_; }

private:
    void CreateBoundVariable();

    int32_t direction_ = DR_IN;
    int32_t datatype_ = DT_AUDIO;
    CString list_;
};
