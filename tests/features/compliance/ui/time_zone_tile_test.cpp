// The time-zone tile against the in-process test service: a zone chosen in the picker is saved
// on the service and then applied; a refused one changes nothing; closing the picker sends
// nothing. The tile is what the appearance page shows; the account menu has no row of its own
// for the zone. With KV_SHOT_DIR set, pictures of the picker in a light and a dark theme.
#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "features/compliance/ui/quality_audit_registration.h"
#include "features/compliance/ui/signed_in_screen_test.h"
#include "features/compliance/ui/time_zone_tile.h"
#include "kit/controls/message_bar.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/navigation/appearance_entry.h"
#include "kit/navigation/navigator.h"
#include "services/api_client.h"
#include "support/run_task.h"
#include "support/screen_theme.h"
#include "support/wait.h"
#include "util/async.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// Each test starts with one tile shown as the top page, then drives it as a user would, by clicks
// and keys, and judges the result by the requests the service received and by the session's zone.
class TimeZoneTileTest : public kvtest::SignedInScreenTest {
protected:
    void SetUp() override
    {
        // The base goes first: it makes the API client, the session and the navigator that the
        // next two lines use.
        SignedInScreenTest::SetUp();
        tile = new TimeZoneTile(*api, session.get());
        show(tile);
    }
    TimeZonePicker* openPicker()
    {
        tile->button()->click();
        TimeZonePicker* picker = kvtest::topmostOf<TimeZonePicker>(window.get(), nav);
        kvtest::drainEvents();
        return picker;
    }
    // Types in the search field, then picks the row whose text is exactly `zone` and presses
    // Return. A failed ASSERT here leaves only this helper, so the test that called it goes on and
    // fails at its own wait for a save.
    void choose(TimeZonePicker* picker, const QString& typed, const QString& zone)
    {
        QTest::keyClicks(picker->search(), typed);
        const QList<QListWidgetItem*> found = picker->list()->findItems(zone, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        // Return takes the current row, so the wanted one is made current whatever the typing left
        // there.
        picker->list()->setCurrentItem(found.front());
        QTest::keyClick(picker->search(), Qt::Key_Return);
    }
    // Counts the requests that reached the service, refused ones included.
    std::size_t saves() { return service().requestsTo("/v1/me/timezone").size(); }

    TimeZoneTile* tile = nullptr;
};

TEST_F(TimeZoneTileTest, AChosenZoneIsSavedThenApplied)
{
    EXPECT_EQ(tile->button()->text(), u"Europe/Brussels"_s);
    TimeZonePicker* picker = openPicker();
    ASSERT_NE(picker, nullptr);
    // The zone in force is marked, with the whole list offered.
    ASSERT_NE(picker->list()->currentItem(), nullptr);
    EXPECT_EQ(picker->list()->currentItem()->text(), u"Europe/Brussels"_s);
    choose(picker, u"PARIS"_s, u"Europe/Paris"_s);
    // Both conditions are needed: saving() is also false before the save starts, and the request
    // is counted before its answer has been handled.
    ASSERT_TRUE(kvtest::runUntil([&] { return !tile->saving() && saves() == 1; }));
    kvtest::drainEvents();
    EXPECT_EQ(service().requestsTo("/v1/me/timezone").back().body, R"({"timezone":"Europe/Paris"})");
    EXPECT_EQ(session->userTime().zone.value(), u"Europe/Paris"_s);
    EXPECT_EQ(tile->button()->text(), u"Europe/Paris"_s);
}

TEST_F(TimeZoneTileTest, ARefusedZoneChangesNothing)
{
    // The service takes only zones with a region: "UTC" is refused.
    const QStringList stored = prefs.keys(u"kestravon.user_timezone"_s);
    // The picker does offer UTC, so the refusal has to come from the service, and one request is
    // still expected below.
    choose(openPicker(), u"utc"_s, u"UTC"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return !tile->saving() && saves() == 1; }));
    kvtest::drainEvents();
    EXPECT_EQ(session->userTime().zone.value(), u"Europe/Brussels"_s);
    EXPECT_EQ(tile->button()->text(), u"Europe/Brussels"_s);
    // The list of keys was taken before the attempt; a refused zone must leave no new entry in the
    // preferences.
    EXPECT_EQ(prefs.keys(u"kestravon.user_timezone"_s), stored);
    MessageBar* bar = MessageBar::current(tile);
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->text().isEmpty());
    EXPECT_EQ(bar->colour(), kErrorBarColour);
}

TEST_F(TimeZoneTileTest, ClosingThePickerSendsNothing)
{
    TimeZonePicker* picker = openPicker();
    // Nothing matches this word, so the picker is closed with an empty list.
    QTest::keyClicks(picker->search(), u"atlantis"_s);
    EXPECT_TRUE(picker->shown().isEmpty());
    // The close button is looked up in the AlertDialog on top, not in the picker itself.
    kvtest::topmostOf<AlertDialog>(window.get(), nav)->findChild<QPushButton*>(u"timeZoneClose"_s)->click();
    kvtest::drainEvents();
    // A save just started might not have reached the service yet, so the tile's own state is
    // checked as well as the count.
    EXPECT_FALSE(tile->saving());
    EXPECT_EQ(saves(), 0u);
}

TEST_F(TimeZoneTileTest, TheAppearancePageGetsTheTileAndTheMenuNoRow)
{
    // A registry of the test's own, so what is found in it was put there by the registration call
    // alone.
    FeatureRegistry registry;
    registerQualityAndAudit(registry);
    const auto* entry = registry.find<TimeZoneTileEntry>();
    ASSERT_TRUE(entry && entry->make);
    QWidget* made = entry->make(*session, tile);
    EXPECT_NE(qobject_cast<TimeZoneTile*>(made), nullptr);
    AccountMenuContext where;
    where.session = session.get();
    const std::vector<AccountMenuRow> rows = registry.offeredAccountMenuRows(where);
    EXPECT_TRUE(std::none_of(rows.begin(), rows.end(), [](const AccountMenuRow& r) { return r.name == u"timeZone"; }));
}

TEST_F(TimeZoneTileTest, Pictures)
{
    const QString dir = shotDir();
    if (dir.isEmpty())
        GTEST_SKIP() << "KV_SHOT_DIR not set";
    QDir().mkpath(dir);
    for (const QString& theme : {u"papier"_s, u"encre"_s}) {
        // The theme is set before the picker opens, and the picker is closed at the end of each
        // round so that the next one opens anew in the other theme.
        useTheme(theme);
        TimeZonePicker* picker = openPicker();
        ASSERT_NE(picker, nullptr);
        QTest::keyClicks(picker->search(), u"eur"_s);
        kvtest::drainEvents();
        kvtest::savePicture(window->grab(), dir + u"/time-zone-picker-"_s + theme + u".png"_s);
        kvtest::topmostOf<AlertDialog>(window.get(), nav)->findChild<QPushButton*>(u"timeZoneClose"_s)->click();
        kvtest::drainEvents();
    }
}

} // namespace
