/*
 * Covers the event record's derived texts, its reset, the default host with its track, and the
 * defaults and mode accessors of the qualifying and timing schemes. A fake clock installed through
 * TClockScope makes the dates after a reset predictable.
 */
#include "KVX_Event.h"
#include "KVX_G_Scheme.h"
#include "KVX_H_Scheme.h"
#include "KVX_HostList.h"
#include "Platform_FakeClock.h"

#include <gtest/gtest.h>

TEST(KVX_EventTest, ReportBaseName) {
    struct Case {
        const char* shortCode;
        QDate start;
        const char* name;
    };
    // The report name is the trimmed, upper-cased short code, then an underscore and the start
    // date as ddMMyyyy, so " ab c" on 5 March 2024 gives AB_C_05032024. Inner spaces and dots
    // become underscores, and slash and colon become dashes. A double quote becomes a space and
    // angle brackets become square brackets. The remaining characters shown each become an
    // underscore.
    const Case cases[] = {
        {" ab c", QDate(2024, 3, 5), "AB_C_05032024"},
        {"", QDate(2024, 3, 5), "_05032024"},
        {"a/b:c.d", QDate(2026, 12, 31), "A-B-C_D_31122026"},
        {"x\"<y>|&'*", QDate(2026, 1, 1), "X [Y]_____01012026"},
    };
    for (const Case& c : cases) {
        TKVX_Event event;
        event.ShortCode = c.shortCode;
        event.StartDate = QDateTime(c.start, QTime(9, 0));
        EXPECT_EQ(event.ReportBaseName(), c.name) << c.shortCode;
    }
}

TEST(KVX_EventTest, DateRangeTextFormatsSafely) {
    TKVX_Event event;
    event.StartDate = QDateTime(QDate(2026, 6, 6), QTime(8, 0));
    event.EndDate = QDateTime(QDate(2026, 6, 7), QTime(18, 0));
    // The start and end dates fill the %s directives in dd.MM.yyyy form.
    EXPECT_EQ(event.DateRangeText("from %s to %s"), "from 06.06.2026 to 07.06.2026");
    // A translated text with a directive too many or of the wrong kind must not crash.
    EXPECT_EQ(event.DateRangeText("%s - %s - %s"), "06.06.2026 - 07.06.2026 - %s");
    // With "%d %s", the %d stays as text and the single %s receives the end date.
    EXPECT_EQ(event.DateRangeText("%d %s"), "%d 07.06.2026");
}

TEST(KVX_EventTest, ClearSetsDatesToNowAndDropsHost) {
    TFakeClock clock(QDateTime(QDate(2026, 5, 1), QTime(12, 0)));
    TClockScope scope(clock);
    TKVX_HostList hosts;
    TKVX_Host* host = hosts.AddDefault();
    TKVX_Event event;
    event.SetHost(host);
    // SetHost also copies the host's key, which is 1 for the default host.
    EXPECT_EQ(event.HostKey, 1u);
    event.Name = "Cup";
    event.OwnLogo = true;
    // Moving the clock on shows that Reset takes the current time for both dates, not the time at
    // construction.
    clock.Advance(1000);
    event.Reset();
    EXPECT_EQ(event.Host(), nullptr);
    EXPECT_EQ(event.HostKey, 0u);
    EXPECT_EQ(event.Name, "");
    EXPECT_FALSE(event.OwnLogo);
    EXPECT_EQ(event.StartDate, clock.Now());
    EXPECT_EQ(event.EndDate, clock.Now());
    EXPECT_EQ(event.ShortCodeUpper(), "");
}

TEST(KVX_EventTest, DefaultHostHasItsDefaultTrack) {
    TKVX_HostList hosts;
    TKVX_G_Scheme scheme;
    // The callback receives the default track as it is created; here it attaches a timing scheme.
    TKVX_Host* host = hosts.AddDefault([&](TKVX_Track* track) { track->SetTimingScheme(&scheme); });
    EXPECT_EQ(host->Name(), "&lt;HOSTNAME&gt;");
    TKVX_Track* track = host->FindTrack(1);
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->Name, "&lt;TRACKNAME&gt;");
    EXPECT_EQ(track->Length, 150);
    EXPECT_EQ(track->TimingSchemeId, 1u);
    EXPECT_EQ(track->TimingScheme(), &scheme);
    EXPECT_EQ(host->FindTrack(2), nullptr);
    // GetTrack(1) gives null although FindTrack(1) finds a track, so the two do not look up by the
    // same value.
    EXPECT_EQ(host->GetTrack(1), nullptr);
}

TEST(KVX_EventTest, SchemeDefaultsAndModeAccessors) {
    TKVX_H_Scheme qualy;
    qualy.SetDefaults();
    EXPECT_EQ(qualy.Key, 1u);
    EXPECT_EQ(qualy.SchemeId, 1u);
    EXPECT_EQ(qualy.StartMode(), 1);
    EXPECT_EQ(qualy.EndMode(), 0);
    EXPECT_EQ(qualy.RankingMode(), 1);
    EXPECT_EQ(qualy.BestN, 1);
    EXPECT_EQ(qualy.Rounds, 1);
    EXPECT_EQ(qualy.CountedRounds, 1);
    EXPECT_EQ(qualy.PointsMode, 0);
    EXPECT_EQ(qualy.Duration, QTime(0, 8, 0));
    EXPECT_EQ(qualy.ExtraTimeSeconds(), 0);

    struct Case {
        quint8 stored;
        int end, start, ranking;
    };
    // Each stored byte goes into all three mode fields, and each accessor maps it on its own
    // terms. Byte 2 reads as 2 for the end mode but 0 for start and ranking. Bytes 3 and 255 read
    // as 0 everywhere.
    const Case cases[] = {{0, 0, 0, 0}, {1, 1, 1, 1}, {2, 2, 0, 0}, {3, 0, 0, 0}, {255, 0, 0, 0}};
    for (const Case& c : cases) {
        TKVX_H_Scheme scheme;
        scheme.EndModeValue = scheme.StartModeValue = scheme.RankingModeValue = c.stored;
        EXPECT_EQ(scheme.EndMode(), c.end) << int(c.stored);
        EXPECT_EQ(scheme.StartMode(), c.start) << int(c.stored);
        EXPECT_EQ(scheme.RankingMode(), c.ranking) << int(c.stored);
    }

    TKVX_G_Scheme track;
    // A new timing scheme has a 3000 ms minimum lap. SetDefaults takes a new minimum and caps it,
    // so 100000 becomes 32767.
    EXPECT_EQ(track.MinLapTime, 3000);
    EXPECT_EQ(track.Value, 5u);
    track.SetDefaults(4500);
    EXPECT_EQ(track.SchemeId, 1u);
    EXPECT_EQ(track.MinLapTime, 4500);
    EXPECT_FALSE(track.FirstPassingCounts);
    track.SetDefaults(100000);
    EXPECT_EQ(track.MinLapTime, 32767);
}
