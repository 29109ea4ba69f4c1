#pragma once
// The binding model: a feature is a value end (a variable or an event), a
// control is an end bound to one feature. A feature tells its controls, in
// binding order, when its value or metadata change. An end that is deleted
// detaches itself from its partner; nothing is reference-counted.
// UI thread only; notifications are plain synchronous calls.

#include <cstddef>
#include <vector>

class generic_control;

class generic_feature {
public:
    generic_feature() = default;
    generic_feature(const generic_feature&) = delete;
    generic_feature& operator=(const generic_feature&) = delete;
    // Each bound control in turn leaves the list and hears OnFeatureGone.
    virtual ~generic_feature();

    // Removes the first entry holding the control; nothing when absent.
    virtual void RemoveControl(generic_control* c);

    void AddControl(generic_control* c); // appends
    // Tells every bound control OnValueChanged, in list order. Controls may
    // detach (themselves or others) or be deleted during the walk; detached
    // ones are not called. Answers false when this feature was destroyed
    // during the walk; the caller must then not touch it.
    bool NotifyControls();
    // Tells every control OnMetadataChanged, then OnValueChanged, control by
    // control. Same rules and answer as NotifyControls.
    bool NotifyMetadataChanged();

    int ControlCount() const { return static_cast<int>(controls_.size()); }
    generic_control* ControlAt(int i) const { return controls_[static_cast<size_t>(i)]; }

protected:
    // For ends that delete themselves: runs DeferredRelease now, or once the
    // outermost walk over this feature's controls has ended.
    void ReleaseWhenIdle();
    virtual void DeferredRelease() {}

private:
    struct walk {
        size_t next;        // index of the next control to call
        bool current_gone;  // the control being called has left
        bool* feature_gone; // set when this feature is destroyed
        walk* outer;
    };
    template <class F> bool walk_controls(F&& call);

    std::vector<generic_control*> controls_;
    walk* walks_ = nullptr;
    bool release_pending_ = false;
};

// How deep value writes nest on this thread. A chain of modules settles
// within the write that started it; a loop of modules that never settles
// would nest until the stack runs out. So a write deeper than max_depth,
// and every write after it until the outermost one has returned, is
// dropped, and the log hears of it once.
class feature_write_scope {
public:
    static constexpr int max_depth = 64;
    feature_write_scope();
    ~feature_write_scope();
    feature_write_scope(const feature_write_scope&) = delete;
    feature_write_scope& operator=(const feature_write_scope&) = delete;
    bool allowed() const { return allowed_; }

private:
    bool allowed_;
};

// The untyped layer between features and typed variables.
class generic_variable : public generic_feature {};

class generic_event : public generic_feature {
public:
    virtual void Fire() {}
};

class generic_control {
public:
    generic_control() = default;
    generic_control(const generic_control&) = delete;
    generic_control& operator=(const generic_control&) = delete;
    virtual ~generic_control() = default;

    // Binds to the feature; the base appends itself and answers true.
    virtual bool Connect(generic_feature* f);
    virtual void OnFeatureGone() {}
    virtual void OnValueChanged() {}
    virtual void OnMetadataChanged() {}
    virtual generic_feature* GetFeature() const { return nullptr; }
    virtual bool IsConnected() const { return GetFeature() != nullptr; }

    // Leaves the feature GetFeature names, if any, and forgets it, so the
    // control never reads a feature that no longer counts it as bound.
    void Disconnect();

protected:
    virtual void ForgetFeature() {}
};

// A control that fires an event.
class event_trigger_control : public generic_control {
public:
    ~event_trigger_control() override;

    // Any feature other than an event is refused (answer false).
    bool Connect(generic_feature* f) override { return ConnectToEvent(f); }
    virtual bool ConnectToEvent(generic_feature* f);
    void OnFeatureGone() override { event_ = nullptr; }
    bool IsConnected() const override { return event_ != nullptr; }

    void Trigger();

protected:
    void ForgetFeature() override { event_ = nullptr; }

private:
    generic_event* event_ = nullptr;
};
