#pragma once
// Typed variables: the value end of the binding model. The five value types
// and their metadata are bool/MetaData_none, short/MetaData_enum,
// int/MetaData_none, float/MetaData_float and CString/MetaData_filename.
// UI thread only.

#include "document/feature.h"
#include "document/has_features.h"
#include "document/metadata.h"
#include "engine/InterfaceObject.h"
#include "framework/CString.h"

#include <cmath>

class generic_parameter;

// The data type code of each value type.
template <class T> struct feature_datatype;
template <> struct feature_datatype<bool> { static constexpr int value = DT_BOOL; };
template <> struct feature_datatype<short> { static constexpr int value = DT_ENUM; };
template <> struct feature_datatype<int> { static constexpr int value = DT_INT; };
template <> struct feature_datatype<float> { static constexpr int value = DT_FLOAT; };
template <> struct feature_datatype<CString> { static constexpr int value = DT_TEXT; };

// Equality as a variable sees it: a value that is not a number equals
// itself, so writing it back to where it came from changes nothing.
template <class T> bool same_feature_value(const T& a, const T& b) {
    return a == b;
}
inline bool same_feature_value(const float& a, const float& b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

template <class T, class Meta> class variable_base : public generic_variable {
public:
    static constexpr int datatype = feature_datatype<T>::value;

    virtual void OnValueChanged() { this->NotifyControls(); }
    // Stores and notifies unless the value is unchanged.
    virtual void SetValue(const T& v) = 0;
    virtual void SetValueSilently(const T& v) = 0;
    virtual T GetValue() const = 0;
    virtual Meta* GetMetaData() = 0;
};

template <class T, class Meta> class variable : public variable_base<T, Meta>, public Meta {
public:
    variable() = default;
    explicit variable(const T& initial) : value_(initial) {}

    void SetValue(const T& v) override {
        if (same_feature_value(value_, v)) return;
        feature_write_scope depth;
        if (!depth.allowed()) return;
        value_ = v;
        this->OnValueChanged();
    }
    void SetValueSilently(const T& v) override { value_ = v; }
    T GetValue() const override { return value_; }
    Meta* GetMetaData() override { return this; }

protected:
    void MetadataChanged() override { this->NotifyMetadataChanged(); }

private:
    T value_{};
};

// A variable that tells its owner after its controls.
template <class T, class Meta> class variable_addin : public variable<T, Meta> {
public:
    explicit variable_addin(has_features* owner) : owner_(owner) {}
    void OnValueChanged() override {
        if (this->NotifyControls() && owner_) owner_->OnFeatureChanged(this);
    }
    has_features* GetOwner() const { return owner_; }

private:
    has_features* owner_; // not owned
};

// The placeholder every unbound control of its type points at. It ignores
// writes, silent ones too: one placeholder serves every plug-in instance in
// the process, so it must never hold anybody's value.
template <class T, class Meta> class variable_dummy : public variable<T, Meta> {
public:
    void SetValue(const T&) override {}
    void SetValueSilently(const T&) override {}
    // A fresh default for each caller, so nobody's metadata edits stick.
    Meta* GetMetaData() override {
        thread_local Meta scratch;
        scratch = Meta();
        return &scratch;
    }

    static variable_dummy* placeholder() {
        static variable_dummy the_placeholder;
        return &the_placeholder;
    }
};

// The value variable of a controlled plug: a change also sets the plug's
// normalised value (value x 0.1).
class variable_float_normalised_plug : public variable<float, MetaData_float> {
public:
    explicit variable_float_normalised_plug(generic_parameter* plug) : plug_(plug) {}
    void OnValueChanged() override;

private:
    generic_parameter* plug_; // not owned
};
