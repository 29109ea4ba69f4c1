/*
 * A test double whose getters return public fields that a test writes directly. Of its setters
 * only SetValueText tells listeners, so writing a field or calling SetName changes the answer in
 * silence.
 */
#pragma once
// A parameter whose answers the test sets directly.

#include "document/generic_parameter.h"
#include "engine/InterfaceObject.h"

struct fake_parameter : generic_parameter {
    int datatype = DT_TEXT;
    CString value, list, name = "P", hint, filter;
    bool editable = true, file_name = false, per_program = false;

    fake_parameter() = default;
    fake_parameter(int dt, const CString& v, const CString& l = CString())
        : datatype(dt), value(v), list(l) {}

    CString GetUnits() const override { return CString(); }
    bool IsPerProgram() const override { return per_program; }
    bool HasOwnName() const override { return true; }
    bool IsEditable() const override { return editable; }
    CString GetValueText() const override { return value; }
    // Stores the text first, so a listener that calls GetValueText during the notification reads
    // the new value. Equal text notifies too, as nothing here compares it with the old.
    void SetValueText(const CString& t) override {
        value = t;
        NotifyValueChanged();
    }
    CString GetName() const override { return name; }
    void SetName(const CString& n) override { name = n; }
    int GetDatatype() const override { return datatype; }
    CString GetEnumList() const override { return list; }
    CString GetHint() const override { return hint; }
    CString GetFileFilter() const override { return filter; }
    bool IsFileName() const override { return file_name; }
};
