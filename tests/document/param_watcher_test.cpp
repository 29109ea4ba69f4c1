#include "document/ParamWatcher.h"

#include "tests/document/fake_parameter.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {
struct watcher : ParamWatcher {
    std::string heard;
    void OnValueChanged() override { heard += "v"; }
    void OnChoicesChanged() override { heard += "c"; }
    void OnEditableChanged() override { heard += "e"; }
};
} // namespace

TEST(DocParamWatcher, TurnsNotificationsIntoCalls) {
    fake_parameter p(DT_TEXT, "a");
    watcher w;
    w.Watch(&p); // runs OnValueChanged at once
    p.NotifyValueChanged();
    p.NotifyValueRefreshed();
    p.NotifyChoicesChanged();
    p.NotifyEditableChanged();
    p.Notify(NOTIFY_CONTROLLER_CHANGED);
    EXPECT_EQ(w.heard, "vvvce");
    EXPECT_EQ(p.ListenerCount(), 1);
}

TEST(DocParamWatcher, WatchersOutliveTheirParameter) {
    watcher w;
    auto p = std::make_unique<fake_parameter>(DT_TEXT, "a");
    w.Watch(p.get());
    p.reset(); // code 8: the watcher forgets it
    EXPECT_EQ(w.GetWatched(), nullptr);
    // Its destruction at the end of the test touches nothing (ASan).
}

TEST(DocParamWatcher, ParametersOutliveTheirWatcherAndRewatching) {
    fake_parameter a(DT_TEXT, "a"), b(DT_TEXT, "b");
    {
        watcher w;
        w.Watch(&a);
        w.Watch(&b); // lets a go: a never calls a watcher that moved on
        EXPECT_EQ(a.ListenerCount(), 0);
        EXPECT_EQ(b.ListenerCount(), 1);
        w.Watch(&b);
        EXPECT_EQ(b.ListenerCount(), 1);
        EXPECT_EQ(w.heard, "vvv");
    }
    EXPECT_EQ(b.ListenerCount(), 0);
    a.NotifyValueChanged();
    b.NotifyValueChanged();
}
