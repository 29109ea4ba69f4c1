/*
 * Turns one parameter's notifications into calls on its watcher, through a helper that joins the
 * parameter's listeners. Watch moves the helper from one parameter to the next, and the destructor
 * takes it out.
 */
#include "document/ParamWatcher.h"

#include "document/generic_parameter.h"

void ParamWatcherHelper::OnNotify(Notifier* sender, int code, intptr_t) {
    switch (code) {
    case NOTIFY_DESTROYED:
        // The parameter is going: forget it without touching it again.
        if (sender == watcher_->param_) {
            sender->RemoveListener(this);
            watcher_->param_ = nullptr;
            // Lets an override of Watch learn of the loss; param_ is already null, so the base
            // does nothing more.
            watcher_->Watch(nullptr);
        }
        break;
    case NOTIFY_VALUE_CHANGED:
        watcher_->OnValueChanged();
        break;
    case NOTIFY_CHOICES_CHANGED:
        watcher_->OnChoicesChanged();
        break;
    case NOTIFY_EDITABLE_CHANGED:
        watcher_->OnEditableChanged();
        break;
    default:
        break;
    }
}

ParamWatcher::~ParamWatcher() {
    if (param_) param_->RemoveListener(&helper_);
}

void ParamWatcher::Watch(generic_parameter* p) {
    if (param_ && param_ != p) param_->RemoveListener(&helper_);
    // Guards against joining the same list twice.
    bool already = param_ == p && p;
    param_ = p;
    if (!p) return;
    if (!already) p->AddListener(&helper_);
    OnValueChanged();
}
