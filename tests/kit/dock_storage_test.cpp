// Reading and writing the stored dock, notifications and the autosave timer.
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "kit/dock/sheet_dock.h"
#include "support/run_task.h"
#include "support/wait.h"
#include "util/preferences.h"

using namespace kv;

namespace {

// The 120 milliseconds are there so that the tests notice if the stored time loses its fraction.
const QDateTime kNow(QDate(2026, 3, 5), QTime(14, 7, 9, 120));

// The user id is left unset, because minimize fills it in from the current user. The title holds a
// character outside ASCII and the data a nested list, so a round trip covers both.
DockedSheet sheet(const QString& id, const QString& token = QStringLiteral("tokA"), bool dirty = true)
{
    DockedSheet s;
    s.id = id;
    s.kind = SheetKind::invoiceEntry();
    s.title = QStringLiteral("Invoice · ") + id;
    s.companyToken = token;
    s.companyCode = QStringLiteral("AC");
    s.data = Json{{"amount", "12.50"}, {"lines", Json::array({1, 2})}};
    s.dirty = dirty;
    return s;
}

// Parsing runs with exceptions off: missing or broken text gives a discarded value instead of a
// throw. A caller should check the type first, or be sure that the dock has written.
Json stored(Preferences& prefs)
{
    const QByteArray text = prefs.string(SheetDock::preferenceKey()).value_or(QString()).toUtf8();
    return Json::parse(text.constBegin(), text.constEnd(), nullptr, false);
}

// The dock keeps writing to these preferences after loading, so each test declares them before the
// dock that uses them. The ASSERT ends this helper alone, not the test that called it.
void load(SheetDock& dock, Preferences& prefs)
{
    auto outcome = kvtest::run(dock.load(&prefs));
    ASSERT_TRUE(outcome.done);
}

QStringList sheetIds(const std::vector<DockedSheet>& sheets)
{
    QStringList out;
    for (const DockedSheet& s : sheets)
        out << s.id;
    return out;
}

// Writes past the dock, straight into the preferences, so that malformed text can be put in its
// place.
void storeText(Preferences& prefs, const std::string& text)
{
    prefs.setString(SheetDock::preferenceKey(), QString::fromStdString(text));
}

} // namespace

TEST(DockStorage, WritesEveryMemberInOrderAndReadsItBackRecovered)
{
    Preferences prefs;
    SheetDock dock;
    dock.setClock([] { return kNow; });
    load(dock, prefs);
    dock.setCurrentUser(QStringLiteral("u1"));
    // The write happens within this call: the stored text is read next without running the event
    // loop.
    dock.minimize(sheet(QStringLiteral("invoice_entry:tokA")));

    const Json root = stored(prefs);
    ASSERT_TRUE(root.is_object());
    std::vector<std::string> members;
    for (auto it = root.begin(); it != root.end(); ++it)
        members.push_back(it.key());
    // Sorted keys would put "live" first, so this also requires a Json type that keeps the order
    // of insertion.
    EXPECT_EQ(members, (std::vector<std::string>{"sheets", "live"}));
    const Json& entry = root.at("sheets").at(0);
    std::vector<std::string> keys;
    for (auto it = entry.begin(); it != entry.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "kind", "title", "company_token", "company_code", "data",
                                              "updated_at", "dirty", "user_id"}));
    // Local time with milliseconds and no zone suffix: 14:07:09 and 120 ms become "14:07:09.120".
    EXPECT_EQ(entry.at("updated_at").get<std::string>(), "2026-03-05T14:07:09.120");
    EXPECT_EQ(entry.at("user_id").get<std::string>(), "u1");

    SheetDock again;
    again.setCurrentUser(QStringLiteral("u1"));
    load(again, prefs);
    ASSERT_EQ(again.sheets().size(), 1u);
    const DockedSheet back = again.sheets().front();
    // There is no "recovered" key among the stored members. The flag is set by the reading itself.
    EXPECT_TRUE(back.recovered);
    EXPECT_EQ(back.title, QStringLiteral("Invoice · invoice_entry:tokA"));
    EXPECT_EQ(back.companyToken, QStringLiteral("tokA"));
    // The helper's data does not depend on the id, so a sheet with any other id serves for the
    // comparison.
    EXPECT_EQ(back.data, sheet(QStringLiteral("x")).data);
    EXPECT_EQ(back.updatedAt, kNow);

    // Minimising a recovered sheet again makes it an ordinary one.
    again.minimize(back);
    EXPECT_FALSE(again.sheets().front().recovered);
}

TEST(DockStorage, ReadingSkipsDuplicatesEmptyIdsAndNonObjects)
{
    Preferences prefs;
    // From "sheets", a is kept, 7 is no object, the empty id is skipped and b is kept. From
    // "live", a is already known and c is new, which leaves a, b, c.
    storeText(prefs, R"({"sheets":[{"id":"a","kind":"misc_entry","title":"from sheets"}, 7,
                                   {"id":"","kind":"misc_entry"}, {"id":"b","kind":"misc_entry"}],
                        "live":[{"id":"a","kind":"misc_entry","title":"from live"},
                                {"id":"c","kind":"third_party","dirty":false}]})");
    SheetDock dock;
    dock.setClock([] { return kNow; });
    load(dock, prefs);
    EXPECT_EQ(sheetIds(dock.sheets()), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    // "sheets" is read before "live" and the first record of an id wins, so a docked copy takes
    // precedence over a live snapshot.
    EXPECT_EQ(dock.sheets()[0].title, QStringLiteral("from sheets"));
    // Missing "dirty" reads as dirty; a missing time is the time of reading.
    EXPECT_TRUE(dock.sheets()[1].dirty);
    EXPECT_EQ(dock.sheets()[1].updatedAt, kNow);
    EXPECT_FALSE(dock.sheets()[2].dirty);
    for (const DockedSheet& s : dock.sheets())
        EXPECT_TRUE(s.recovered);
}

TEST(DockStorage, AWrongTypeStopsTheReadingAndKeepsWhatCameBefore)
{
    struct Case {
        const char* name;
        std::string bad;
    };
    const std::vector<Case> cases{
        {"id not a text", R"({"id":3,"kind":"misc_entry"})"},
        {"kind missing", R"({"id":"x"})"},
        {"title a number", R"({"id":"x","kind":"misc_entry","title":5})"},
        {"data a list", R"({"id":"x","kind":"misc_entry","data":[1]})"},
        {"dirty a text", R"({"id":"x","kind":"misc_entry","dirty":"yes"})"},
        {"updated_at a number", R"({"id":"x","kind":"misc_entry","updated_at":12})"},
        {"company_token an object", R"({"id":"x","kind":"misc_entry","company_token":{}})"},
        {"user_id a number", R"({"id":"x","kind":"misc_entry","user_id":1})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Preferences prefs;
        // The faulty record sits second. A non-object there would be skipped, but an object with a
        // member of the wrong type ends the reading: "after" is lost, and so is the whole "live"
        // list.
        storeText(prefs, R"({"sheets":[{"id":"first","kind":"misc_entry"},)" + c.bad
                             + R"(,{"id":"after","kind":"misc_entry"}],"live":[{"id":"live","kind":"misc_entry"}]})");
        SheetDock dock;
        load(dock, prefs);
        EXPECT_EQ(sheetIds(dock.sheets()), QStringList{QStringLiteral("first")});
    }
    // A "sheets" member that is not a list stops before anything; null counts as empty.
    Preferences prefs;
    storeText(prefs, R"({"sheets":{"id":"a"},"live":[{"id":"l","kind":"misc_entry"}]})");
    SheetDock dock;
    load(dock, prefs);
    EXPECT_TRUE(dock.sheets().empty());
    // An unreadable date is still a text, so it does not stop the reading. The time falls back to
    // the clock, which is why the clock is set before this second load.
    storeText(prefs, R"({"sheets":null,"live":[{"id":"l","kind":"misc_entry","updated_at":"not a date"}]})");
    dock.setClock([] { return kNow; });
    load(dock, prefs);
    ASSERT_EQ(sheetIds(dock.sheets()), QStringList{QStringLiteral("l")});
    EXPECT_EQ(dock.sheets()[0].updatedAt, kNow);
}

TEST(DockStorage, UnreadableOrMissingTextGivesAnEmptyDockAndOneNotification)
{
    // Three ways to end up empty: nothing stored, broken JSON, and valid JSON that is not an
    // object.
    for (const std::string& text : {std::string(), std::string("{not json"), std::string("[1,2]")}) {
        Preferences prefs;
        if (!text.empty())
            storeText(prefs, text);
        SheetDock dock;
        int notified = 0;
        // Connected before load, so the notification caused by loading is counted too. It is
        // delivered through the event loop and arrives when the events are drained.
        QObject::connect(&dock, &SheetDock::changed, [&] { ++notified; });
        load(dock, prefs);
        kvtest::drainEvents();
        EXPECT_TRUE(dock.sheets().empty());
        EXPECT_EQ(notified, 1);
        // The stored text stays until the next write.
        EXPECT_EQ(prefs.string(SheetDock::preferenceKey()).value_or(QString()).toStdString(), text);
    }
}

TEST(DockStorage, LiveSnapshotsAreWrittenOnlyWhenDirtyAndAFailingOneIsSkipped)
{
    Preferences prefs;
    SheetDock dock;
    load(dock, prefs);
    // The snapshot callback captures this flag by reference, so each write sees its current value.
    bool dirty = false;
    dock.attachLive(
        QStringLiteral("clean"), [&] { return sheet(QStringLiteral("clean"), QStringLiteral("t"), dirty); }, [] {});
    // An exception from one snapshot must not stop the write, or the editor attached after this
    // one would lose its autosaved text.
    dock.attachLive(
        QStringLiteral("broken"), []() -> DockedSheet { throw std::runtime_error("gone"); }, [] {});
    dock.attachLive(
        QStringLiteral("dirty"), [] { return sheet(QStringLiteral("dirty")); }, [] {});
    Json live = stored(prefs).at("live");
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live.at(0).at("id").get<std::string>(), "dirty");

    // After a restart the clean editor does not come back; the dirty one does, recovered.
    SheetDock again;
    load(again, prefs);
    EXPECT_EQ(sheetIds(again.sheets()), QStringList{QStringLiteral("dirty")});

    dirty = true;
    // Changing the flag writes nothing by itself. Detaching does: the write calls the remaining
    // snapshots again, "clean" now reports input, and "dirty" is no longer live.
    dock.detachLive(QStringLiteral("dirty"));
    live = stored(prefs).at("live");
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live.at(0).at("id").get<std::string>(), "clean");
}

TEST(DockStorage, ChangesInOneTurnNotifyOnceAndDetachingAnUnknownIdStillWrites)
{
    Preferences prefs;
    SheetDock dock;
    load(dock, prefs);
    // Lets the notification from load pass before the counter is connected; it would add one to
    // the count otherwise.
    kvtest::drainEvents();
    int notified = 0;
    QObject::connect(&dock, &SheetDock::changed, [&] { ++notified; });
    dock.minimize(sheet(QStringLiteral("a")));
    dock.minimize(sheet(QStringLiteral("b")));
    // Three changes in one turn of the event loop are joined into a single signal, still waiting
    // at this point.
    dock.take(QStringLiteral("a"));
    EXPECT_EQ(notified, 0);
    kvtest::drainEvents();
    EXPECT_EQ(notified, 1);

    // With the key removed, finding it again after the next call proves that a write took place.
    prefs.remove(SheetDock::preferenceKey());
    dock.detachLive(QStringLiteral("nobody"));
    EXPECT_TRUE(prefs.contains(SheetDock::preferenceKey()));
    kvtest::drainEvents();
    EXPECT_EQ(notified, 2);

    // Removing nothing writes but does not notify.
    dock.remove(QStringLiteral("nothing"));
    kvtest::drainEvents();
    EXPECT_EQ(notified, 2);
}

TEST(DockStorage, NothingIsWrittenBeforeLoadAndAutosaveRunsWhileEditorsAreLive)
{
    SheetDock dock;
    dock.minimize(sheet(QStringLiteral("a"))); // in memory only, no store yet
    EXPECT_FALSE(dock.autosaveRunning());
    dock.attachLive(
        QStringLiteral("e1"), [] { return sheet(QStringLiteral("e1")); }, [] {});
    dock.attachLive(
        QStringLiteral("e2"), [] { return sheet(QStringLiteral("e2")); }, [] {});
    // The timer follows the live editors, not the docked sheets: off with one sheet docked, on
    // with two editors live, still on with one left, and off when the last one leaves.
    EXPECT_TRUE(dock.autosaveRunning());
    dock.detachLive(QStringLiteral("e1"));
    EXPECT_TRUE(dock.autosaveRunning());
    dock.detachLive(QStringLiteral("e2"));
    EXPECT_FALSE(dock.autosaveRunning());
}

TEST(DockStorage, AttachingAnEditorTakesItsDockedCopyOut)
{
    SheetDock dock;
    dock.minimize(sheet(QStringLiteral("a")));
    dock.minimize(sheet(QStringLiteral("b")));
    dock.minimize(sheet(QStringLiteral("a"))); // re-minimised: goes to the end, once
    EXPECT_EQ(sheetIds(dock.sheets()), (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
    dock.attachLive(
        QStringLiteral("b"), [] { return sheet(QStringLiteral("b")); }, [] {});
    EXPECT_EQ(sheetIds(dock.sheets()), QStringList{QStringLiteral("a")});
    EXPECT_EQ(dock.liveIds(), QStringList{QStringLiteral("b")});
}

TEST(DockPerUser, OnlyTheSignedInUsersSheetsAreShownTakenAndRestored)
{
    Preferences prefs;
    SheetDock dock;
    load(dock, prefs);
    dock.setCurrentUser(QStringLiteral("u1"));
    dock.minimize(sheet(QStringLiteral("invoice_entry:tokA"), QString()));
    dock.setCurrentUser(QStringLiteral("u2"));
    // The id is the same as the sheet of u1, but the owner differs, so this adds a sheet instead
    // of replacing one. That makes three in total, two of them for u2.
    dock.minimize(sheet(QStringLiteral("invoice_entry:tokA"), QString())); // same dossier, other user
    dock.minimize(sheet(QStringLiteral("misc_entry:tokA"), QString()));
    EXPECT_EQ(dock.allSheets().size(), 3u);
    EXPECT_EQ(dock.sheets().size(), 2u);

    int restored = 0;
    dock.registerRestorer(SheetKind::invoiceEntry(), [&](QObject*, DockedSheet) -> QCoro::Task<void> {
        ++restored;
        co_return;
    });
    dock.setCurrentUser(QStringLiteral("u1"));
    EXPECT_EQ(sheetIds(dock.sheets()), QStringList{QStringLiteral("invoice_entry:tokA")});
    EXPECT_FALSE(dock.take(QStringLiteral("misc_entry:tokA")));
    QObject context;
    // Restoring checks the owner written in the sheet, not its id, since u1 has a docked sheet
    // with the same id. The sheet has no dossier token, so the refusal cannot come from the
    // dossier rule.
    DockedSheet foreign = sheet(QStringLiteral("invoice_entry:tokA"), QString());
    foreign.userId = QStringLiteral("u2");
    kvtest::run(dock.restore(&context, foreign));
    EXPECT_EQ(restored, 0);

    // Both users' drafts survive a restart, each under its owner.
    SheetDock again;
    again.setCurrentUser(QStringLiteral("u2"));
    load(again, prefs);
    // Loading keeps the records of both users; the choice by owner is made when sheets are listed.
    EXPECT_EQ(again.allSheets().size(), 3u);
    EXPECT_EQ(again.sheets().size(), 2u);
    again.setCurrentUser(QString());
    EXPECT_TRUE(again.sheets().empty());
}

TEST(DockPerUser, ThePreferenceFileIsReadableByTheUserOnly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("preferences.json"));
    Preferences prefs(path);
    SheetDock dock;
    load(dock, prefs);
    dock.minimize(sheet(QStringLiteral("a")));
    struct stat st {};
    ASSERT_EQ(::stat(path.toLocal8Bit().constData(), &st), 0);
    // The mask removes the file type bits. What remains is 0600: read and write for the owner,
    // nothing for the group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}
