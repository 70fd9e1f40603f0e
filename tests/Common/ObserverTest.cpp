/*
 * Tests TObservable. Notify calls OnUpdate of each enabled attached observer in attachment order
 * and passes the subject. An observer attached twice is called twice, and Detach removes only its
 * first occurrence. SetNotifying(false) silences Notify. An observer may detach others during a
 * notification. A subject destroyed with observers still attached logs a warning.
 */
#include "Observer.h"
#include "MessageCatcher.h"

#include <QtGlobal>
#include <gtest/gtest.h>

namespace {
// Collects one (id, subject) pair per update, in call order.
struct Recorder {
    std::vector<std::pair<int, TObservable*>> calls;
    TObserver Make(int id) {
        TObserver o;
        // The lambda captures this, so the Recorder must outlive every Notify that reaches these
        // observers.
        o.OnUpdate = [this, id](TObservable* from) { calls.emplace_back(id, from); };
        return o;
    }
};
} // namespace

TEST(Observer, NotifiesEnabledObserversInAttachmentOrder) {
    Recorder r;
    TObservable subject;
    TObserver a = r.Make(1), b = r.Make(2), c = r.Make(3), none;
    subject.Attach(&b);
    subject.Attach(&a);
    subject.Attach(&c);
    subject.Attach(&none); // no event: nothing happens
    subject.Attach(&a);    // twice: updated twice
    c.Enabled = false;
    subject.Notify();
    // c is disabled and none has no handler, so only b and a (twice) are recorded.
    const std::vector<std::pair<int, TObservable*>> expected = {{2, &subject}, {1, &subject}, {1, &subject}};
    EXPECT_EQ(r.calls, expected);

    r.calls.clear();
    subject.Detach(&a); // the first occurrence only
    subject.SetNotifying(false);
    subject.Notify();
    EXPECT_TRUE(r.calls.empty());
    subject.SetNotifying(true);
    subject.Notify();
    // The list is now b, c, none, a. With c disabled and none silent, b and then a are called.
    EXPECT_EQ(r.calls, (std::vector<std::pair<int, TObservable*>>{{2, &subject}, {1, &subject}}));
    subject.Detach(&b);
    subject.Detach(&c);
    subject.Detach(&none);
    subject.Detach(&a);
    subject.Detach(&a); // not attached: no effect
    EXPECT_EQ(subject.ObserverCount(), 0);
}

TEST(Observer, ObserverDetachingItselfDuringNotifyIsSafe) {
    TObservable subject;
    TObserver a, b;
    int bCalls = 0;
    a.OnUpdate = [&](TObservable* s) {
        // a removes b before b's turn comes. b was attached when Notify began, but it must not be
        // called.
        s->Detach(&a);
        s->Detach(&b);
    };
    b.OnUpdate = [&](TObservable*) { ++bCalls; };
    subject.Attach(&a);
    subject.Attach(&b);
    subject.Notify();
    EXPECT_EQ(bCalls, 0);
    EXPECT_EQ(subject.ObserverCount(), 0);
}

TEST(Observer, DestroyedWithObserversAttachedLogsInsteadOfStopping) {
    TObserver o;
    QStringList warnings;
    {
        // Captures warning messages only while the catcher is in scope. The subject is destroyed
        // in the inner scope so its warning falls inside this window.
        TMessageCatcher catcher(QtWarningMsg);
        {
            TObservable subject;
            subject.Attach(&o);
        }
        warnings = catcher.Messages();
    }
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings.first().contains("Not all observers deregistered"));
}
