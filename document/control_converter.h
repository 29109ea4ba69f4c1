#pragma once
// Converters: a control end on one value type that shows itself as a
// variable of another, so a widget of one type can edit a value of another
// (a bool as a two-entry list, an int or float as text). A converter is
// made on the heap, bound to its value with Connect, and deletes itself
// when the last control bound to its variable side leaves. UI thread only.

#include "document/control.h"

// Declares the parts every converter shares; Src is the bound value type,
// Dst the type it shows.
template <class Src, class SrcMeta, class Dst, class DstMeta>
class control_converter : public control_std<Src, SrcMeta>, public variable_base<Dst, DstMeta> {
public:
    control_converter(const control_converter&) = delete;
    control_converter& operator=(const control_converter&) = delete;

    void SetValueSilently(const Dst&) override {}
    DstMeta* GetMetaData() override { return &meta_; }

    // The bound value changed: show it to our own controls.
    void OnValueChanged() override { this->NotifyControls(); }

    void RemoveControl(generic_control* c) override {
        int before = this->ControlCount();
        variable_base<Dst, DstMeta>::RemoveControl(c);
        if (before > 0 && this->ControlCount() == 0) this->ReleaseWhenIdle();
    }

protected:
    control_converter() = default;
    ~control_converter() override = default;
    void DeferredRelease() override { delete this; }

    Src bound_value() const { return control_std<Src, SrcMeta>::GetValue(); }
    void set_bound_value(const Src& v) { control_std<Src, SrcMeta>::SetValue(v); }

    DstMeta meta_;
};

// A bool shown as the list "false,true".
class control_converter_enum_bool : public control_converter<bool, MetaData_none, short, MetaData_enum> {
public:
    control_converter_enum_bool() { meta_.SetEnumList("false,true"); }
    short GetValue() const override { return bound_value() ? 1 : 0; }
    void SetValue(const short& v) override { set_bound_value(v != 0); }
};

// A float shown as text with automatic decimals.
class control_converter_text_float
    : public control_converter<float, MetaData_float, CString, MetaData_filename> {
public:
    CString GetValue() const override;
    // A text that is not a finite number sets 0.
    void SetValue(const CString& text) override;
};

// An int shown as decimal text.
class control_converter_text_int : public control_converter<int, MetaData_none, CString, MetaData_filename> {
public:
    CString GetValue() const override;
    void SetValue(const CString& text) override; // base-10; no number sets 0
};
