#pragma once
// The mix-in through which a widget, a mapper or the effect follows one
// parameter: the parameter's notifications become three calls, and the
// watcher lets go of the parameter when either of them goes first.
// UI thread only.

#include "engine/Notifier.h"

class generic_parameter;
class ParamWatcher;

class ParamWatcherHelper : public Notifiable {
public:
    explicit ParamWatcherHelper(ParamWatcher* watcher) : watcher_(watcher) {}
    void OnNotify(Notifier* sender, int code, intptr_t datum) override;

private:
    ParamWatcher* watcher_;
};

class ParamWatcher {
public:
    ParamWatcher() : helper_(this) {}
    ParamWatcher(const ParamWatcher&) = delete;
    ParamWatcher& operator=(const ParamWatcher&) = delete;

    virtual void OnValueChanged() = 0;
    virtual void OnChoicesChanged() {}
    virtual void OnEditableChanged() {}
    virtual ~ParamWatcher();
    // Watches `p` (none: watches nothing) and runs OnValueChanged once when
    // there is one. A parameter watched before is let go first, so it never
    // calls a watcher that has moved on.
    virtual void Watch(generic_parameter* p);

    generic_parameter* GetWatched() const { return param_; }

private:
    friend class ParamWatcherHelper;
    generic_parameter* param_ = nullptr;
    ParamWatcherHelper helper_;
};
