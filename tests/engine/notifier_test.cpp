/*
 * Checks what a notification walk does when its listener list changes under it. A stub listener
 * stores each code it is sent, then runs an optional callback that may add or remove listeners, so
 * the stored counts show whom the walk reached. The same stub covers double registration, teardown
 * and listeners that never detach.
 */
#include "engine/Notifier.h"

#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {
struct listener : Notifiable {
    std::vector<int> codes;
    std::function<void(Notifier*, int)> on;
    void OnNotify(Notifier* s, int code, intptr_t) override {
        // Stored before the callback runs, so a callback that tests codes.size() == 1 acts on the
        // first notification only.
        codes.push_back(code);
        if (on) on(s, code);
    }
};
} // namespace

TEST(Notifier, DuplicatesAreCalledAndRemovedTwice) {
    Notifier n;
    listener a;
    n.AddListener(&a);
    n.AddListener(&a);
    n.Notify(31);
    EXPECT_EQ(a.codes.size(), 2u);
    n.RemoveListener(&a);
    EXPECT_TRUE(n.HasListener(&a));
    n.RemoveListener(&a);
    EXPECT_FALSE(n.HasListener(&a));
}

TEST(Notifier, ListenersMayRemoveThemselvesAndOthersDuringAWalk) {
    Notifier n;
    listener a, b, c, d;
    a.on = [&](Notifier* s, int) { s->RemoveListener(&a); };
    // c is still ahead in the walk when b removes it, so it must get no call, while d behind it
    // must not be skipped.
    b.on = [&](Notifier* s, int) { s->RemoveListener(&c); };
    for (auto* l : {&a, &b, &c, &d}) n.AddListener(l);
    n.Notify(31);
    EXPECT_EQ(a.codes.size(), 1u);
    EXPECT_EQ(b.codes.size(), 1u);
    EXPECT_EQ(c.codes.size(), 0u);
    EXPECT_EQ(d.codes.size(), 1u);

    listener e, f;
    e.on = [&](Notifier* s, int) { s->RemoveListener(&f); };
    // b and d are still registered here, so b's callback also asks to remove c a second time, when
    // c is no longer listed.
    n.AddListener(&e);
    n.AddListener(&f);
    n.NotifySafe(10);
    EXPECT_EQ(f.codes.size(), 0u);
}

TEST(Notifier, AppendDuringWalk) {
    // Appended during a call that is not the last: reached in the same walk.
    Notifier m;
    listener x, z, y;
    x.on = [&](Notifier* s, int) {
        if (x.codes.size() == 1) s->AddListener(&y);
    };
    m.AddListener(&x);
    m.AddListener(&z);
    m.Notify(1);
    EXPECT_EQ(y.codes.size(), 1u);
    // Appended during the last listener's call: not reached.
    Notifier n;
    listener last, late;
    last.on = [&](Notifier* s, int) {
        if (last.codes.size() == 1) s->AddListener(&late);
    };
    n.AddListener(&last);
    n.Notify(1);
    EXPECT_EQ(late.codes.size(), 0u);
}

TEST(Notifier, DestructorTellsEachDetachingListenerOnce) {
    listener a, b, c;
    int calls = 0;
    auto n = std::make_unique<Notifier2>();
    for (auto* l : {&a, &b, &c}) {
        // l is captured by value because the loop variable is gone by the time the callback runs.
        l->on = [&, l](Notifier* s, int code) {
            ++calls;
            if (code == NOTIFY_DESTROYED) s->RemoveListener(l);
        };
        n->AddListener(l);
    }
    n.reset();
    EXPECT_EQ(calls, 3);
}

TEST(Notifier, ListenerThatNeverDetachesDoesNotHang) {
    listener stubborn, polite;
    polite.on = [&](Notifier* s, int) { s->RemoveListener(&polite); };
    Notifier n;
    n.AddListener(&stubborn);
    n.AddListener(&polite);
    n.AddListener(&stubborn);
    n.NotifyUntilDetached(NOTIFY_LEAVING);
    EXPECT_EQ(n.ListenerCount(), 0);
    // One call for each of its two registrations, after which the list is emptied although it
    // never removed itself.
    EXPECT_EQ(stubborn.codes.size(), 2u);
    EXPECT_EQ(polite.codes.size(), 1u);
}
