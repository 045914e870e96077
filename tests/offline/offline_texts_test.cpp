// The words of the offline state: the bounds of the relative times and sizes, which parts the
// offline strip shows in each state, the status line, and the labels of waiting changes.
#include <gtest/gtest.h>

#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "offline/offline_texts.h"
#include "offline/pending_mutation.h"

using namespace Qt::StringLiterals;
using kv::Strings;
using kv::SyncSnapshot;

namespace {

// A fixed zone, passed in explicitly, keeps the expected clock times the same on a machine set to
// another zone. On the March dates used here Brussels is at UTC+1, so 08:30Z reads 09:30.
const QString kTextsZone = u"Europe/Brussels"_s;

// The language lives in one process-wide AppLocale instance, so a change made here would outlast
// the test. SetUp puts English in place before each test and TearDown sets French afterwards, even
// when an expectation has failed. A test may therefore switch language midway without cleaning up.
class OfflineTextsTest : public ::testing::Test {
protected:
    void SetUp() override { kv::AppLocale::instance().code.set(u"en"_s); }
    void TearDown() override { kv::AppLocale::instance().code.set(u"fr"_s); }

    // The trailing Z in the callers' strings makes the result a UTC time. A malformed string gives
    // an invalid QDateTime rather than an error, so a typo shows up later as a wrong text.
    static QDateTime at(const char* iso) { return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate); }
};

TEST_F(OfflineTextsTest, RelativeTimeBounds)
{
    const QDateTime now = at("2025-03-10T10:00:00Z");
    struct Case {
        qint64 secondsAgo;
        QString expected;
    };
    // Rows come in pairs around each bound, and the units are cut, not rounded: 59 * 60 + 59 is
    // 3599 seconds, which is still 59 minutes, and one second more becomes 1 h.
    const Case cases[] = {
        {-3600, u"just now"_s}, // a clock ahead of ours
        {0, u"just now"_s},
        {59, u"just now"_s},
        {60, u"1 min ago"_s},
        {59 * 60 + 59, u"59 min ago"_s},
        {3600, u"1 h ago"_s},
        {23 * 3600 + 59 * 60, u"23 h ago"_s},
        {24 * 3600, u"1 d ago"_s},
        {6 * 86400 + 23 * 3600, u"6 d ago"_s},
        // Seven days on: the instant itself, shown in the user's zone (UTC+1 in March).
        {7 * 86400, u"03/03/2025 11:00"_s},
    };
    // The offset is subtracted from now, so the negative row gives a moment one hour in the
    // future.
    for (const Case& c : cases)
        EXPECT_EQ(kv::relativeTime(now.addSecs(-c.secondsAgo), now, kTextsZone), c.expected) << c.secondsAgo;
    // Part of a second never counts as a minute.
    EXPECT_EQ(kv::relativeTime(now.addMSecs(-59'999), now, kTextsZone), u"just now"_s);
}

TEST_F(OfflineTextsTest, FormatBytesBoundsAndRounding)
{
    // The 64-bit type matters: 3 * kGiB is already past what a 32-bit integer holds.
    constexpr std::int64_t kKiB = 1024, kMiB = kKiB * 1024, kGiB = kMiB * 1024;
    struct Case {
        std::int64_t bytes;
        const char* expected;
    };
    // KB shows no decimals, MB one and GB two, and GB is the largest unit. The unit is picked from
    // the byte count before rounding, which is why kMiB - 1 reads 1024 KB and not 1.0 MB. The
    // divisions below truncate on purpose: kMiB / 20 is 52428 where the exact value is 52428.8, so
    // that row falls just under 1.05 MB and one more byte goes over it.
    const Case cases[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1 KB"},
        {1535, "1 KB"},
        {1536, "2 KB"}, // a half goes up
        {kMiB - 1, "1024 KB"},
        {kMiB, "1.0 MB"},
        {kMiB + kMiB / 20, "1.0 MB"},       // just under 1.05
        {kMiB + kMiB / 20 + 1, "1.1 MB"},   // just over
        {kGiB + kGiB / 200, "1.00 GB"},     // just under 1.005
        {kGiB + kGiB / 200 + 1, "1.01 GB"}, // just over
        {2 * kGiB - 1, "2.00 GB"},          // carries into the whole part
        {kGiB - 1, "1024.0 MB"},
        {kGiB, "1.00 GB"},
        {3 * kGiB, "3.00 GB"},
        {3 * kGiB * 1024, "3072.00 GB"},
        // Far past what a double holds exactly: still the exact rounding.
        {std::numeric_limits<std::int64_t>::max(), "8589934592.00 GB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kv::formatBytes(c.bytes), QString::fromUtf8(c.expected)) << c.bytes;
}

TEST_F(OfflineTextsTest, FormatBytesUnitsFollowTheLanguageButNotItsDecimalMark)
{
    struct Case {
        const char* language;
        std::int64_t bytes;
        const char* expected;
    };
    // The French rows keep a point in 1.5 Mo, although French writes a comma. 1536 * 1024 bytes is
    // one and a half MiB, and the LL suffix keeps the shift by 31 within range.
    const Case cases[] = {
        {"fr", 512, "512 o"},         {"fr", 2048, "2 Ko"}, {"fr", 1536 * 1024, "1.5 Mo"},
        {"fr", 1LL << 31, "2.00 Go"}, {"nl", 2048, "2 kB"}, {"de", 1536 * 1024, "1.5 MB"},
    };
    for (const Case& c : cases) {
        // Replaces the fixture's English for this row; the language has to be set before
        // formatBytes is called.
        kv::AppLocale::instance().code.set(QString::fromLatin1(c.language));
        EXPECT_EQ(kv::formatBytes(c.bytes), QString::fromUtf8(c.expected)) << c.language << ' ' << c.bytes;
    }
}

TEST_F(OfflineTextsTest, BannerParts)
{
    const QDateTime notice = at("2025-03-10T08:30:00Z");
    const QDateTime lastSync = at("2025-03-09T17:05:00Z");
    // Looked up inside the test, after SetUp has run, so the wording is the English one.
    const QString offline = Strings::of(u"offline.banner"_s);
    const QString dataOf = u"Data from 10/03/2025 09:30 (offline)"_s;
    const QString localData = u"Local data from 09/03/2025 18:05"_s;
    struct Case {
        const char* name;
        SyncSnapshot status;
        std::optional<QDateTime> notice;
        bool shown;
        QStringList parts;
    };
    // Fields not listed here, those about the store among them, keep the defaults of SyncSnapshot.
    const auto snapshot = [](bool online, int pending, int rejected, std::optional<QDateTime> last) {
        SyncSnapshot s;
        s.online = online;
        s.pending = pending;
        s.rejected = rejected;
        s.lastSyncAt = last;
        return s;
    };
    const QString noStore = Strings::of(u"offline.storage_unavailable"_s);
    const QString waitsForKeyring = Strings::of(u"offline.storage_waits_keyring"_s);
    // Builds on an offline snapshot with nothing waiting, then closes the store; waits selects
    // between the two storage messages.
    const auto closed = [&](std::optional<QDateTime> last, bool waits = false) {
        SyncSnapshot s = snapshot(false, 0, 0, last);
        s.storeAvailable = false;
        s.storeWaitsForKey = waits;
        return s;
    };
    // A notice wins over the last sync: the third row has both and shows the notice's time alone.
    // A closed store replaces the offline text and also drops the last sync time, though one is
    // known.
    const Case cases[] = {
        {"online, nothing to tell", snapshot(true, 2, 0, lastSync), {}, false, {u"2 changes pending"_s}},
        {"online with a notice", snapshot(true, 1, 0, lastSync), notice, true, {dataOf, u"1 change pending"_s}},
        {"offline with a notice", snapshot(false, 0, 0, lastSync), notice, true, {offline, dataOf}},
        {"offline, last sync known", snapshot(false, 0, 0, lastSync), {}, true, {offline, localData}},
        {"offline, never synced", snapshot(false, 0, 0, {}), {}, true, {offline}},
        {"offline, never synced, pending", snapshot(false, 4, 0, {}), {}, true, {offline, u"4 changes pending"_s}},
        {"rejected are not pending", snapshot(false, 0, 3, {}), {}, true, {offline}},
        {"offline without a store on this device", closed(lastSync), {}, true, {noStore}},
        {"offline, the store waiting for the keyring", closed(lastSync, true), {}, true, {waitsForKeyring}},
    };
    // Whether the strip shows and what it holds are checked separately, because the first row has
    // a part to list while the strip stays hidden.
    for (const Case& c : cases) {
        EXPECT_EQ(kv::offlineBannerShown(c.status, c.notice), c.shown) << c.name;
        EXPECT_EQ(kv::offlineBannerParts(c.status, c.notice, kTextsZone), c.parts) << c.name;
    }
    EXPECT_EQ(kv::offlineBannerText(snapshot(false, 0, 0, lastSync), {}, kTextsZone), offline + u" · "_s + localData);
}

TEST_F(OfflineTextsTest, StatusLineAndTone)
{
    using Tone = kv::SyncStatusTone;
    struct Case {
        bool online;
        bool syncing;
        int pending, conflicts, rejected;
        const char* text;
        Tone tone;
        // The default lets rows that have nothing to do with the keyring leave this out.
        bool waitsForKey = false;
    };
    // Conflicts outrank a running sync, which outranks online or offline. Unlike the banner, the
    // count here adds rejected changes to pending ones: 1 pending and 2 rejected give 3, with the
    // conflict counted apart. The keyring remark comes last and leaves the tone as it was.
    const Case cases[] = {
        {true, true, 0, 2, 0, "Conflicts (2)", Tone::Error},
        {true, true, 0, 0, 0, "Synchronising…", Tone::Accent},
        {false, true, 0, 0, 0, "Synchronising…", Tone::Accent},
        {true, false, 0, 0, 0, "Online", Tone::Success},
        {false, false, 0, 0, 0, "Offline", Tone::Warning},
        {true, false, 0, 0, 2, "Online · 2 changes pending", Tone::Success},
        {false, false, 0, 0, 3, "Offline · 3 changes pending", Tone::Warning},
        {false, false, 1, 1, 2, "Conflicts (1) · 3 changes pending", Tone::Error},
        {true, false, 0, 0, 0, "Online · Offline copy waiting for the keyring", Tone::Success, true},
        {false, false, 0, 0, 1, "Offline · 1 change pending · Offline copy waiting for the keyring", Tone::Warning,
         true},
    };
    for (const Case& c : cases) {
        SyncSnapshot s;
        s.online = c.online;
        s.syncing = c.syncing;
        s.pending = c.pending;
        s.conflicts = c.conflicts;
        s.rejected = c.rejected;
        s.storeAvailable = !c.waitsForKey;
        s.storeWaitsForKey = c.waitsForKey;
        // The expected texts hold characters outside ASCII, such as the middle dot, so they must
        // be read as UTF-8.
        EXPECT_EQ(kv::syncStatusText(s), QString::fromUtf8(c.text)) << c.text;
        EXPECT_EQ(kv::syncStatusTone(s), c.tone) << c.text;
    }
}

TEST_F(OfflineTextsTest, MutationLabels)
{
    kv::AppLocale::instance().code.set(u"fr"_s);
    struct Case {
        QString resource, op;
        std::optional<QString> action, subject;
        QString expected;
    };
    // A label is the resource word, the trimmed subject if something is left of it, then the word
    // for the operation. A subject of spaces disappears without leaving a double space. An action
    // with a known name gets its own word, as ignore does; without a name it reads as a
    // modification.
    const Case cases[] = {
        {u"third_parties"_s, u"create"_s, {}, u"  Dupont SA "_s, u"Tiers Dupont SA · création"_s},
        {u"documents"_s, u"action"_s, u"ignore"_s, u"   "_s, u"Document · ignoré"_s},
        {u"entries"_s, u"action"_s, {}, {}, u"Écriture · modification"_s},
        {u"entries"_s, u"action"_s, u""_s, u"VEN 12"_s, u"Écriture VEN 12 · modification"_s},
        {u"journals"_s, u"delete"_s, {}, u"ACH"_s, u"Journal ACH · suppression"_s},
        // Words nobody gave a text show their key, as every missing text does.
        {u"widgets"_s, u"merge"_s, {}, {}, u"offline.res.widgets · offline.op.merge"_s},
    };
    for (const Case& c : cases) {
        // A new object per row keeps an action or subject from carrying over to the next one.
        kv::PendingMutation change;
        change.resource = c.resource;
        change.op = c.op;
        change.action = c.action;
        change.subject = c.subject;
        EXPECT_EQ(kv::mutationLabel(change), c.expected) << c.expected.toStdString();
    }
}

} // namespace

// What the start says of the store: where it went, how many waiting changes came back and
// how many were lost, one for one and an unknown count said as such; nothing otherwise.
TEST_F(OfflineTextsTest, StoreNoticeSaysWhereTheStoreWentAndWhatWasLost)
{
    using Kind = kv::StoreNotice::Kind;
    const QString aside = u"/home/ann/.local/share/kestravon_offline/damaged/20261217T101500Z"_s;
    // Shared start of the key-lost texts; the rows append the sentence about changes, with its
    // leading space.
    const QString lost = u"The offline data could not be opened: its key is no longer in the desktop keyring. "
                         u"It was set aside in "_s
                         + aside + u"."_s;
    const QString damaged = u"The offline data was damaged and was set aside in "_s + aside + u"."_s;
    struct Case {
        kv::StoreNotice notice;
        QString expected;
    };
    // After the path comes the number of lost changes, then the number recovered, while the text
    // names them the other way round: 1, 2 reads as 2 recovered and 1 not read. A lost count of
    // zero adds no sentence, but an unknown count does, since changes may have been lost. For a
    // read-only folder or a full disk, the path is the store folder itself.
    const Case cases[] = {
        {{Kind::None, {}, 0, 0}, {}},
        {{Kind::KeyLost, aside, 3, 0}, lost + u" 3 changes waiting to be sent could not be read."_s},
        {{Kind::KeyLost, aside, 1, 0}, lost + u" 1 change waiting to be sent could not be read."_s},
        {{Kind::KeyLost, aside, 0, 0}, lost},
        {{Kind::KeyLost, aside, std::nullopt, 0},
         lost + u" Changes waiting to be sent, if there were any, could not be read."_s},
        {{Kind::Damaged, aside, 1, 2},
         damaged + u" 2 changes waiting to be sent were recovered. 1 change waiting to be sent could not be read."_s},
        {{Kind::Damaged, aside, 0, 0}, damaged},
        {{Kind::ReadOnly, u"/media/ro/kestravon_offline"_s, 0, 0},
         u"Working offline is off: the folder /media/ro/kestravon_offline is read-only."_s},
        {{Kind::DiskFull, u"/home/ann/kestravon_offline"_s, 0, 0},
         u"Working offline is off: the disk holding /home/ann/kestravon_offline is full."_s},
    };
    for (const Case& c : cases) {
        // Names the row in a failure by its expected text; for the Kind::None row that text is
        // empty.
        SCOPED_TRACE(c.expected.toStdString());
        EXPECT_EQ(kv::storeNoticeText(c.notice), c.expected);
    }
}
