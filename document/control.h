#pragma once
// Typed control ends. An unbound control points at its type's placeholder
// variable, which reads the default and ignores writes, so a control can be
// used before (and after) it has a partner. UI thread only.

#include "document/has_features.h"
#include "document/variable.h"

template <class T> class control : public generic_control {};

template <class T, class Meta> class control_std : public control<T> {
public:
    using variable_type = variable_base<T, Meta>;

    control_std() = default;
    ~control_std() override { this->Disconnect(); }

    // Binds to a variable of exactly this value and metadata type; anything
    // else leaves the control on its placeholder and answers false. A new
    // binding hears OnMetadataChanged, then OnValueChanged.
    bool Connect(generic_feature* f) override {
        auto* v = dynamic_cast<variable_type*>(f);
        if (v && v == var_ && v != placeholder()) return true;
        // One binding at a time: a control left in a second list would be
        // called after it is gone.
        this->Disconnect();
        if (!v || v == placeholder()) {
            var_ = placeholder();
            return false;
        }
        var_ = v;
        v->AddControl(this);
        this->OnMetadataChanged();
        if (var_ == v) this->OnValueChanged(); // unless it left meanwhile
        return true;
    }
    void OnFeatureGone() override { var_ = placeholder(); }
    generic_feature* GetFeature() const override { return var_; }
    bool IsConnected() const override { return var_ != placeholder(); }

    T GetValue() const { return var_->GetValue(); }
    void SetValue(const T& v) { var_->SetValue(v); }
    const Meta* GetMetaData() const { return var_->GetMetaData(); }
    variable_type* GetVariable() const { return var_; }

    static variable_type* placeholder() { return variable_dummy<T, Meta>::placeholder(); }

protected:
    void ForgetFeature() override { var_ = placeholder(); }

    variable_type* var_ = placeholder();
};

// A control that tells its owner.
template <class T, class Meta> class control_addin : public control_std<T, Meta> {
public:
    explicit control_addin(has_features* owner) : owner_(owner) {}
    void OnValueChanged() override {
        if (owner_) owner_->OnControlChanged(this);
    }
    void OnMetadataChanged() override {
        if (owner_) owner_->OnControlMetadataChanged(this);
    }

private:
    has_features* owner_; // not owned
};

// A variable without storage: reads, writes and metadata go to the variable
// its control part is bound to; changes of that variable reach the relay's
// own controls.
template <class T, class Meta>
class control_relay : public variable_base<T, Meta>, public control_std<T, Meta> {
public:
    using control_part = control_std<T, Meta>;

    void SetValue(const T& v) override { this->var_->SetValue(v); }
    void SetValueSilently(const T& v) override { this->var_->SetValueSilently(v); }
    T GetValue() const override { return this->var_->GetValue(); }
    Meta* GetMetaData() override { return this->var_->GetMetaData(); }

    // Both parts: the bound variable changed, or this relay did. The write
    // back finds the value unchanged and notifies nobody.
    void OnValueChanged() override {
        if (!this->NotifyControls()) return;
        this->var_->SetValue(this->var_->GetValue());
    }
    void OnMetadataChanged() override { this->NotifyMetadataChanged(); }

    // The control part leaves first (control_std's destructor runs before
    // the variable part's), then the relay's own controls are released.
};
