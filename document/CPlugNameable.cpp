/*
 * Plugs with a name of their own, and control plugs that also store a direction, a data type and a
 * list text. A rename runs through StoreName, which tells the listeners and the owner, and SetName
 * then hands the name to the partner plug. A control plug's value holder is chosen by direction
 * and data type, so it is made only once both are known: in the constructor that takes them, or at
 * the end of Serialize. Setup then pushes the loaded value into that holder.
 */
#include "document/CPlugNameable.h"

#include "document/CUG.h"
#include "document/outside_value.h"
#include "document/control.h"
#include "document/variable.h"
#include "engine/helpers.h"
#include "framework/CArchive.h"

QV_IMPLEMENT_SERIAL(CPlugNameable, CPlug2, 1)
QV_IMPLEMENT_SERIAL(CPlugControled, CPlugNameable, 1)

CPlugNameable::CPlugNameable(CUG* owner, int pin_index, const CString& value, const CString& name)
    : CPlug2(owner, pin_index, value), name_(name) {}

bool CPlugNameable::StoreName(const CString& name) {
    if (name == name_) return false;
    name_ = name;
    Notify(NOTIFY_TEXT_CHANGED, reinterpret_cast<intptr_t>(&name_));
    if (CUG* owner = GetOwner()) {
        owner->OnPlugChanged(this);
        owner->MarkDocumentModified();
    }
    return true;
}

// Two partners that name each other do not call back and forth for ever: the second call on the
// first plug finds the name unchanged and stops.
void CPlugNameable::SetName(const CString& name) {
    if (!StoreName(name)) return;
    if (CPlug2* partner = GetPartner()) partner->SetName(name);
}

void CPlugNameable::Serialize(CArchive& ar) {
    CPlug2::Serialize(ar);
    ar >> name_;
}

int32_t CPlugControled::GetFlags() const {
    int32_t f = CPlug2::GetFlags() & ~IO_HIDE_PIN;
    if (datatype_ == DT_TEXT && !list_.IsEmpty()) f |= IO_FILENAME;
    if (direction_ == DR_OUT) f |= IO_OUTPUT_VALUE;
    return f;
}

void CPlugControled::SetValueNormalised(float x) {
    if (!take_outside_normalised(x)) return;
    // An audio plug scales by ten, so 0.25 is stored as 2.5 volts; other types leave the
    // conversion to CPlug2.
    if (datatype_ == DT_AUDIO)
        SetValueText(double_to_text(static_cast<double>(x) * 10.0));
    else
        CPlug2::SetValueNormalised(x);
}

CPlugControled::CPlugControled(CUG* owner, const CString& name, int direction, int datatype, const CString& list,
                               const CString& value)
    : CPlugNameable(owner, 0, value, name), direction_(direction), datatype_(datatype), list_(list) {
    CreateBoundVariable();
}

void CPlugControled::Setup(bool loaded) {
    CPlug2::Setup(loaded);
    if (loaded) PushValueToHolder();
}

void CPlugControled::Serialize(CArchive& ar) {
    CPlugNameable::Serialize(ar);
    ar >> direction_ >> datatype_ >> list_;
    CreateBoundVariable();
}

// Inputs get a relay and outputs a variable; a data type other than text, audio or float gets no
// holder.
void CPlugControled::CreateBoundVariable() {
    const bool input = direction_ == DR_IN;
    switch (datatype_) {
    case DT_TEXT:
        if (input)
            SetValueHolder(new control_relay<CString, MetaData_filename>);
        else
            SetValueHolder(new variable<CString, MetaData_filename>);
        break;
    case DT_AUDIO:
    case DT_FLOAT:
        if (input)
            SetValueHolder(new control_relay<float, MetaData_float>);
        else
            SetValueHolder(new variable_float_normalised_plug(this));
        break;
    default:
        SetValueHolder(nullptr);
        break;
    }
}
