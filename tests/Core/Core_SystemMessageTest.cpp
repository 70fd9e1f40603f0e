/*
 * Tests the notification queue TCore_SystemMessage and single TSystemMessage items. The queue is
 * built with a factory that turns a message into a panel. The tests pass fake panels that log
 * their slide-in, slide-out and destruction, so the order of those log entries shows what each
 * Process pass did. Add and AddTimed are called from worker threads too, while Process, run on the
 * window thread, shows new notices, closes expired or withdrawn ones and frees closed panels. A
 * fake clock drives expiry, and WaitUntil pumps the event loop so panel timers can fire.
 */
#include "Core_SystemMessage.h"
#include "Platform_FakeClock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>

namespace {
// A panel whose slide-out ends after a set time on the event loop.
class TFakePanel : public TSystemMessage::TPanel {
public:
    // slideMs sets how long the slide-out takes. The log must outlive the panel, since the
    // destructor writes to it.
    explicit TFakePanel(int slideMs, std::vector<QString>* log, const QString& title)
        : FSlideMs(slideMs), FLog(log), FTitle(title) {}
    ~TFakePanel() override { FLog->push_back("free " + FTitle); }
    void SlideIn() override { FLog->push_back("in " + FTitle); }
    // The finished callback runs from a single-shot timer, so it only fires while this thread's
    // event loop is running.
    void SlideOut(std::function<void()> finished) override {
        FLog->push_back("out " + FTitle);
        FMoving = true;
        QTimer::singleShot(FSlideMs, [this, finished] {
            FMoving = false;
            finished();
        });
    }
    bool IsMoving() const override { return FMoving; }
    bool FMoving = false;
    int FSlideMs;
    std::vector<QString>* FLog;
    QString FTitle;
};

// Processes events in slices of up to 10 ms until done is true or timeoutMs passes. It then checks
// done once more, so a success at the last moment still counts.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer watch;
    watch.start();
    while (!done() && watch.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}
} // namespace

TEST(Core_SystemMessageTest, NotificationsPostedFromWorkerThreadsAreShownOnTheWindowThread) {
    std::atomic<int> shown{0};
    std::atomic<bool> wrongThread{false};
    QThread* windowThread = QThread::currentThread();
    std::vector<QString> log;
    // The factory records any call made off the thread that built the queue, which is the thread
    // running this test.
    TCore_SystemMessage queue([&](const TSystemMessage& m) -> std::unique_ptr<TSystemMessage::TPanel> {
        if (QThread::currentThread() != windowThread)
            wrongThread = true;
        ++shown;
        return std::make_unique<TFakePanel>(1, &log, m.Title());
    });
    // The test never calls Process itself, so after Start the queue must run its passes on this
    // thread while WaitUntil pumps events.
    queue.Start(100);
    constexpr int kThreads = 4;
    constexpr int kEach = 25;
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back(QThread::create([&queue, t] {
            for (int i = 0; i < kEach; ++i)
                queue.Add(TSystemMessage::kWarning, QString("Decoder %1").arg(t), QString::number(i));
        }));
        threads.back()->start();
    }
    for (auto& thread : threads)
        thread->wait();
    // All 100 posts are counted as soon as the workers join, before any of them has to be shown.
    EXPECT_EQ(queue.Count(), kThreads * kEach);
    EXPECT_TRUE(WaitUntil([&] { return shown == kThreads * kEach; }, 30000));
    EXPECT_FALSE(wrongThread);
}

TEST(Core_SystemMessageTest, TimedNotificationCloseAfterDurationPlusOneSecond) {
    TFakeClock clock;
    TClockScope scope(clock);
    std::vector<QString> log;
    TCore_SystemMessage queue(
        [&](const TSystemMessage& m) { return std::make_unique<TFakePanel>(1, &log, m.Title()); });
    // A duration of 5000 plus one extra second puts expiry 6000 ms after posting.
    queue.AddTimed(TSystemMessage::kInformation, "timed", "t", 5000);
    queue.Add(TSystemMessage::kError, "untimed", "u");
    queue.Process();
    EXPECT_EQ(log, (std::vector<QString>{"in timed", "in untimed"}));
    clock.Advance(6000); // expiry is t + 6000: not yet below the tick count
    queue.Process();
    EXPECT_EQ(queue.Count(), 2);
    // One more millisecond puts the tick count past expiry. The next pass then slides out and
    // frees the timed notice, while the untimed one stays.
    clock.Advance(1);
    queue.Process();
    EXPECT_EQ(queue.Snapshot(), (std::vector<std::pair<QString, QString>>{{"untimed", "u"}}));
    EXPECT_EQ(log.back(), "free timed");
}

TEST(Core_SystemMessageTest, ExpiryDoesNotWrapAfterFortyNineDays) {
    TFakeClock clock;
    TClockScope scope(clock);
    clock.Advance(qint64(50) * 24 * 3600 * 1000); // beyond 2^32 ms
    TCore_SystemMessage queue;
    queue.AddTimed(TSystemMessage::kInformation, "late", "t", 5000);
    queue.Process();
    EXPECT_EQ(queue.Count(), 1);
    // 6001 ms crosses the 5000 + 1000 expiry, and the comparison must still hold past the 32-bit
    // tick range.
    clock.Advance(6001);
    queue.Process();
    EXPECT_EQ(queue.Count(), 0);
}

TEST(Core_SystemMessageTest, ClosedByItsButtonIsFreedAtTheNextPass) {
    std::vector<QString> log;
    TFakePanel* panel = nullptr;
    TCore_SystemMessage queue([&](const TSystemMessage& m) {
        auto p = std::make_unique<TFakePanel>(20, &log, m.Title());
        panel = p.get();
        return p;
    });
    queue.Add(TSystemMessage::kError, "stays", "until closed");
    // Two passes show the notice and confirm that an untimed notice stays open.
    queue.Process();
    queue.Process();
    EXPECT_EQ(queue.Count(), 1);
    ASSERT_NE(panel, nullptr);
    // The click only marks the notice; it is freed at the next pass.
    panel->OnCloseClicked();
    EXPECT_EQ(queue.Count(), 1);
    queue.Process();
    EXPECT_EQ(queue.Count(), 0);
    EXPECT_EQ(log.back(), "free stays");
}

TEST(Core_SystemMessageTest, WithdrawnNotificationsCloseAtTheNextPassOrAreNeverShown) {
    std::vector<QString> log;
    TCore_SystemMessage queue(
        [&](const TSystemMessage& m) { return std::make_unique<TFakePanel>(1, &log, m.Title() + " " + m.Text()); });
    // Withdraw matches title and text together, so the other Decoder text and the Peer notice
    // stay.
    queue.Add(TSystemMessage::kError, "Decoder", "offline");
    queue.Add(TSystemMessage::kError, "Decoder", "other");
    queue.Add(TSystemMessage::kError, "Peer", "offline");
    queue.Process();
    queue.Add(TSystemMessage::kError, "Decoder", "offline"); // posted, not shown yet
    // Two notices are removed: the one already shown and the one posted but not yet shown.
    EXPECT_EQ(queue.Withdraw("Decoder", "offline"), 2);
    EXPECT_EQ(queue.Snapshot(), (std::vector<std::pair<QString, QString>>{{"Decoder", "other"}, {"Peer", "offline"}}));
    log.clear();
    queue.Process();
    // Only the shown copy slides out and is freed; the unshown copy never had a panel.
    EXPECT_EQ(log, (std::vector<QString>{"out Decoder offline", "free Decoder offline"}));
    EXPECT_EQ(queue.Count(), 2);
    // Posted again after the withdrawal, it shows as a new notice.
    queue.Add(TSystemMessage::kError, "Decoder", "offline");
    queue.Process();
    EXPECT_EQ(log.back(), "in Decoder offline");
    EXPECT_EQ(queue.Count(), 3);
}

TEST(Core_SystemMessageTest, PostingDuringASlideOutNeverWaitsAndShowsAtTheNextPass) {
    TFakeClock clock;
    TClockScope scope(clock);
    std::vector<QString> log;
    TCore_SystemMessage queue(
        [&](const TSystemMessage& m) { return std::make_unique<TFakePanel>(300, &log, m.Title()); });
    // Duration 0 expires 1000 ms after posting. The clock then moves 1001 ms, so the next pass
    // closes the notice with a 300 ms slide.
    queue.AddTimed(TSystemMessage::kWarning, "first", "x", 0);
    queue.Process();
    clock.Advance(1001);

    // While the pass waits for the slide-out, a worker posts; it must finish long before the slide does.
    std::atomic<qint64> postMs{-1};
    // The worker waits 50 ms so that its post lands while the pass is waiting on the slide-out.
    std::unique_ptr<QThread> poster(QThread::create([&] {
        QThread::msleep(50);
        QElapsedTimer watch;
        watch.start();
        queue.Add(TSystemMessage::kInformation, "second", "y");
        postMs = watch.elapsed();
    }));
    poster->start();
    queue.Process();
    poster->wait();
    EXPECT_GE(postMs, 0);
    // Under 100 ms, well below the 300 ms slide, shows that Add does not wait for the pass to
    // finish.
    EXPECT_LT(postMs, 100);
    EXPECT_EQ(queue.Snapshot(), (std::vector<std::pair<QString, QString>>{{"second", "y"}}));
    // A post made during a pass is only shown by the following pass.
    EXPECT_EQ(std::count(log.begin(), log.end(), "in second"), 0);
    queue.Process();
    EXPECT_EQ(std::count(log.begin(), log.end(), "in second"), 1);
}

// A panel whose movement stops without reporting its end (its animation stopped or freed with
// it), or never ends, does not hold the window thread in the close.
TEST(Core_SystemMessageTest, CloseEndsWhenTheSlideStopsUnreportedOrNeverEnds) {
    // This panel never calls finished. With stopMs at 0 or more it stops moving after that delay;
    // with -1 it keeps moving forever.
    class TSilentPanel : public TSystemMessage::TPanel {
    public:
        explicit TSilentPanel(int stopMs) : FStopMs(stopMs) {}
        void SlideIn() override {}
        void SlideOut(std::function<void()>) override {
            FMoving = true;
            if (FStopMs >= 0)
                QTimer::singleShot(FStopMs, [this] { FMoving = false; });
        }
        bool IsMoving() const override { return FMoving; }
        int FStopMs;
        bool FMoving = false;
    };
    // Close must notice IsMoving turning false without any callback, and must give up after
    // kCloseWaitMs when the panel never stops. The upper bounds leave slack for timing.
    const struct {
        const char* Name;
        int StopMs;
        qint64 AtLeastMs;
        qint64 AtMostMs;
    } cases[] = {
        {"stops unreported", 100, 100, 1000},
        {"never ends", -1, TSystemMessage::kCloseWaitMs, TSystemMessage::kCloseWaitMs + 2000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TSystemMessage message(TSystemMessage::kWarning, "t", "x");
        // Show is called directly, without a queue, so Close runs on the test thread here.
        message.Show([&](const TSystemMessage&) { return std::make_unique<TSilentPanel>(c.StopMs); });
        QElapsedTimer watch;
        watch.start();
        message.Close();
        EXPECT_TRUE(message.IsClosed());
        EXPECT_GE(watch.elapsed(), c.AtLeastMs);
        EXPECT_LT(watch.elapsed(), c.AtMostMs);
    }
}

TEST(Core_SystemMessageTest, TextIdIsLookedUpInTheLanguageOfPostingTime) {
    QString language = "English";
    // The second argument turns a text id into a string. It reads the language through the
    // captured variable, so a later change to it would be visible to later lookups.
    TCore_SystemMessage queue({}, [&](int id) { return QString("%1 %2").arg(language).arg(id); });
    queue.AddText(TSystemMessage::kError, "Decoder Manager", 11016);
    queue.AddTimedText(TSystemMessage::kError, "Decoder Manager", 11017, 100);
    // Changing the language after posting must not change texts already posted, so the lookup has
    // to happen inside AddText and AddTimedText.
    language = "German";
    queue.Process();
    EXPECT_EQ(queue.Snapshot(), (std::vector<std::pair<QString, QString>>{{"Decoder Manager", "English 11016"},
                                                                          {"Decoder Manager", "English 11017"}}));
}
