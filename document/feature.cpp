/*
 * Keeps features and controls linked and walks a feature's control list so that a callback may
 * remove controls or destroy the feature. Each running walk is a stack record chained from walks_;
 * RemoveControl and the destructor correct those records from outside. Separately, a per-thread
 * depth count refuses value writes that nest too deeply.
 */
#include "document/feature.h"

#include "framework/diagnostic_log.h"

#include <algorithm>

namespace {
thread_local int write_depth = 0;
thread_local bool writes_stopped = false;
} // namespace

// With max_depth 64, the 65th nested scope is the first refused. A refused scope still raises the
// depth, because the destructor lowers it unconditionally.
feature_write_scope::feature_write_scope() : allowed_(!writes_stopped && write_depth < max_depth) {
    ++write_depth;
    if (allowed_ || writes_stopped) return;
    writes_stopped = true;
    qv::log_line(CString::Formatted("A change went round a loop of modules more than %d writes deep and was "
                                    "stopped there",
                                    max_depth));
}

feature_write_scope::~feature_write_scope() {
    if (--write_depth == 0) writes_stopped = false;
}

generic_feature::~generic_feature() {
    for (walk* w = walks_; w; w = w->outer) *w->feature_gone = true;
    // The front is fetched afresh each round, since OnFeatureGone may remove further controls.
    while (!controls_.empty()) {
        generic_control* c = controls_.front();
        controls_.erase(controls_.begin());
        c->OnFeatureGone();
    }
}

void generic_feature::AddControl(generic_control* c) {
    controls_.push_back(c);
}

void generic_feature::RemoveControl(generic_control* c) {
    auto it = std::find(controls_.begin(), controls_.end(), c);
    if (it == controls_.end()) return;
    size_t k = static_cast<size_t>(it - controls_.begin());
    controls_.erase(it);
    for (walk* w = walks_; w; w = w->outer) {
        // With next at 3, removing index 2 marks the running control as gone and lowers next to 2,
        // where its successor now sits.
        if (k + 1 == w->next) w->current_gone = true;
        if (k < w->next) --w->next;
    }
}

template <class F> bool generic_feature::walk_controls(F&& call) {
    bool gone = false;
    walk w{0, false, &gone, walks_};
    walks_ = &w;
    while (w.next < controls_.size()) {
        generic_control* c = controls_[w.next++];
        w.current_gone = false;
        call(c, w);
        // The members are gone too, so walks_ must not be restored.
        if (gone) return false;
    }
    walks_ = w.outer;
    // Only the outermost walk releases, as DeferredRelease may delete this object while inner
    // walks still need it.
    if (!walks_ && release_pending_) {
        release_pending_ = false;
        DeferredRelease();
        return false;
    }
    return true;
}

bool generic_feature::NotifyControls() {
    return walk_controls([](generic_control* c, walk&) { c->OnValueChanged(); });
}

bool generic_feature::NotifyMetadataChanged() {
    return walk_controls([](generic_control* c, walk& w) {
        c->OnMetadataChanged();
        // The control may have left, or this feature gone, meanwhile.
        if (!w.current_gone && !*w.feature_gone) c->OnValueChanged();
    });
}

void generic_feature::ReleaseWhenIdle() {
    if (walks_)
        release_pending_ = true;
    else
        DeferredRelease();
}

bool generic_control::Connect(generic_feature* f) {
    if (!f) return false;
    f->AddControl(this);
    return true;
}

void generic_control::Disconnect() {
    if (generic_feature* f = GetFeature()) {
        f->RemoveControl(this);
        ForgetFeature();
    }
}

event_trigger_control::~event_trigger_control() {
    if (event_) event_->RemoveControl(this);
}

bool event_trigger_control::ConnectToEvent(generic_feature* f) {
    auto* e = dynamic_cast<generic_event*>(f);
    if (!e) return false;
    if (event_ == e) return true;
    // Must precede the overwrite, or the old event would keep a pointer to this control.
    if (event_) event_->RemoveControl(this);
    event_ = e;
    return generic_control::Connect(e);
}

void event_trigger_control::Trigger() {
    if (event_) event_->Fire();
}
