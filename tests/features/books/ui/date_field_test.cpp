// The entry forms' date field (the picker it opens, what it shows per language) and the dialog
// that creates a third party from a form.
#include <gtest/gtest.h>

#include <QDir>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTest>

#include <memory>
#include <vector>

#include "features/books/ui/date_field.h"
#include "features/books/ui/new_third_party_dialog.h"
#include "kit/fields/date_dialog_parts.h"
#include "kit/fields/date_picker.h"
#include "l10n/app_locale.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "support/memory_secret_store.h"
#include "support/navigator_window.h"
#include "support/screen_theme.h"
#include "support/wait.h"
#include "theme/palette.h"
#include "util/async.h"
#include "util/preferences.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

// Drives DateField the way a user does, inside a navigator window: the field is opened as a page,
// a click opens the picker, and a confirmed day comes back through the callback into picks. The
// field does not store that day itself; the caller has to pass it to setDate. Closing and
// confirming finish through the event loop, so tests wait before they look. The dialog fixture
// further down reuses this window for creating a third party.
class DateFieldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppLocale::instance().code.set(u"fr"_s);
        // Pins today to 14 June 2025, so the day a picker proposes for an empty field does not
        // depend on when the test runs.
        datedialog::setTodayForTests(QDate(2025, 6, 14));
        nav = kvtest::showNavigatorWindow(window, QSize(1024, 768));
    }
    void TearDown() override
    {
        // The window goes first, with its fields and any open picker, while the fixed day and the
        // members their callbacks use still exist.
        window.reset();
        kvtest::drainEvents();
        datedialog::setTodayForTests(std::nullopt);
        AppLocale::instance().code.set(u"fr"_s);
    }

    // A field placed on the window's navigator page, recording each pick.
    DateField* makeField(std::optional<QDate> value)
    {
        // The callback captures the fixture and only records, which lets a test tell a reported
        // pick from a changed field.
        auto* field = new DateField(u"Date de l'écriture"_s, value, [this](QDate d) { picks.push_back(d); });
        nav->open(RouteKind::page, field, DialogOptions{});
        // Without this the page could still be moving in when the click comes.
        nav->finishAnimations();
        kvtest::drainEvents();
        return field;
    }

    // Sends a mouse click to the inner line edit instead of calling openPicker, so the path from
    // click to picker is tested too. The result can be null, which callers check before using it.
    DatePickerDialog* clickAndFindPicker(DateField* field)
    {
        auto* edit = field->findChild<QLineEdit*>(u"dateFieldEdit"_s);
        QTest::mouseClick(edit, Qt::LeftButton);
        return kvtest::topmostOf<DatePickerDialog>(window.get(), nav);
    }

    // Emptied in TearDown and not left to the destructor: picks is declared later and would be
    // destroyed before it.
    std::unique_ptr<QWidget> window;
    Navigator* nav = nullptr;
    std::vector<QDate> picks;
};

TEST_F(DateFieldTest, WithoutValueShowsNothingAndPicksFromToday)
{
    DateField* field = makeField(std::nullopt);
    EXPECT_EQ(field->text(), QString());
    EXPECT_EQ(field->findChild<QLineEdit*>(u"dateFieldEdit"_s)->text(), QString());

    DatePickerDialog* picker = clickAndFindPicker(field);
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(picker->model().selected.has_value());
    EXPECT_EQ(*picker->model().selected, QDate(2025, 6, 14));
    // The month is held as its first day, so 14 June gives 1 June.
    EXPECT_EQ(picker->model().month, QDate(2025, 6, 1));
    EXPECT_FALSE(picker->model().fiscalYearStart.has_value());

    picker->model().select(QDate(2025, 6, 3));
    picker->confirm();
    // The pick arrives through the event loop after confirm, not during the call.
    kvtest::runUntil([&] { return !picks.empty(); });
    kvtest::drainEvents();
    ASSERT_EQ(picks.size(), 1u);
    EXPECT_EQ(picks[0], QDate(2025, 6, 3));
    // The caller stores the date; until it does the field shows what it was given.
    EXPECT_EQ(field->text(), QString());
    field->setDate(picks[0]);
    EXPECT_EQ(field->text(), u"03/06/2025"_s);
}

TEST_F(DateFieldTest, OpensOnItsValueAndOnlyOnePickerAtATime)
{
    DateField* field = makeField(QDate(2024, 2, 29));
    DatePickerDialog* picker = clickAndFindPicker(field);
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->model().selected, std::optional<QDate>(QDate(2024, 2, 29)));

    // Enter on the field while its picker is open stacks no second one.
    field->openPicker();
    // Gives a wrongly opened second picker the chance to appear before they are counted.
    kvtest::drainEvents();
    EXPECT_EQ(window->findChildren<DatePickerDialog*>().size(), 1);
    picker->cancel();
    // The guard against a second picker ends when the first one has closed, so the next click
    // waits for that.
    kvtest::runUntil([&] { return window->findChildren<DatePickerDialog*>().isEmpty(); });

    // Once closed, it opens again.
    EXPECT_NE(clickAndFindPicker(field), nullptr);
}

TEST_F(DateFieldTest, DismissingThePickerCallsNothing)
{
    DateField* field = makeField(QDate(2025, 1, 15));
    DatePickerDialog* picker = clickAndFindPicker(field);
    ASSERT_NE(picker, nullptr);
    // Changes the picker's own selection; cancel then has a real change to discard.
    picker->model().select(QDate(2025, 1, 20));
    picker->cancel();
    kvtest::runUntil([&] { return window->findChildren<DatePickerDialog*>().isEmpty(); });
    // Lets a late callback arrive, so that the empty list means more than "not yet".
    kvtest::drainEvents();
    EXPECT_TRUE(picks.empty());
    EXPECT_EQ(field->date(), std::optional<QDate>(QDate(2025, 1, 15)));
    EXPECT_EQ(field->text(), u"15/01/2025"_s);
}

TEST_F(DateFieldTest, OnlyDatesFrom2000To2100CanBePicked)
{
    DateField* field = makeField(QDate(2025, 1, 15));
    DatePickerDialog* picker = clickAndFindPicker(field);
    ASSERT_NE(picker, nullptr);
    // Both limits are themselves allowed: 1 January 2000 and 1 January 2100 can be picked, the day
    // before the first and the day after the second cannot.
    const struct {
        QDate day;
        bool enabled;
    } cases[] = {
        {QDate(1999, 12, 31), false}, {QDate(2000, 1, 1), true},  {QDate(2099, 12, 31), true},
        {QDate(2100, 1, 1), true},    {QDate(2100, 1, 2), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(picker->model().enabled(c.day), c.enabled) << c.day.toString(Qt::ISODate).toStdString();
    EXPECT_EQ(picker->model().firstDate, std::optional<QDate>(QDate(2000, 1, 1)));
    EXPECT_EQ(picker->model().lastDate, std::optional<QDate>(QDate(2100, 1, 1)));
}

TEST_F(DateFieldTest, ShowsTheDateInTheLanguagesPattern)
{
    DateField* field = makeField(QDate(2025, 12, 31));
    const struct {
        const char16_t* language;
        const char16_t* shown;
    } cases[] = {
        {u"de", u"31.12.2025"},
        {u"nl", u"31-12-2025"},
        {u"fr", u"31/12/2025"},
        {u"en", u"31/12/2025"},
    };
    // Looked up once, before the languages change, so the checks show that the same widget takes
    // the new text.
    auto* edit = field->findChild<QLineEdit*>(u"dateFieldEdit"_s);
    for (const auto& c : cases) {
        AppLocale::instance().code.set(QString::fromUtf16(c.language));
        EXPECT_EQ(field->text(), QString::fromUtf16(c.shown));
        // A language change shows the same date anew, without a rebuild.
        EXPECT_EQ(edit->text(), QString::fromUtf16(c.shown));
    }
    // The text can't be typed.
    EXPECT_TRUE(edit->isReadOnly());
    // Clearing the date has to empty the visible text as well, not leave the last one standing.
    field->setDate(std::nullopt);
    EXPECT_EQ(edit->text(), QString());
}

// Pictures for a look by eye: two fields, one empty, and the picker one of them opens.
TEST_F(DateFieldTest, Pictures)
{
    const QString dir = shotDir();
    if (dir.isEmpty())
        GTEST_SKIP() << "KV_SHOT_DIR not set";
    QDir().mkpath(dir);
    for (const QString& theme : {u"papier"_s, u"encre"_s}) {
        // Comes before the page is built, which is painted with the current palette.
        useTheme(theme);
        auto* page = new QWidget;
        paintAsScreen(*page, Palette::current());
        auto* row = new QHBoxLayout(page);
        auto* dated = new DateField(u"Date de facture"_s, QDate(2025, 12, 31), [](QDate) {});
        row->addWidget(dated, 0, Qt::AlignTop);
        row->addWidget(new DateField(u"Échéance"_s, std::nullopt, [](QDate) {}), 0, Qt::AlignTop);
        row->addStretch(1);
        nav->open(RouteKind::page, page, DialogOptions{});
        nav->finishAnimations();
        kvtest::drainEvents();
        EXPECT_TRUE(kvtest::savePicture(window->grab(), dir + u"/date-field-"_s + theme + u".png"_s));
        dated->openPicker();
        ASSERT_NE(kvtest::topmostOf<DatePickerDialog>(window.get(), nav), nullptr);
        EXPECT_TRUE(kvtest::savePicture(window->grab(), dir + u"/date-field-picker-"_s + theme + u".png"_s));
        // The picker lies on top of the page, so it is closed first. The wait matters: the second
        // close acts on whatever is topmost and is meant for the page.
        nav->topmost()->close();
        kvtest::runUntil([&] { return window->findChildren<DatePickerDialog*>().isEmpty(); });
        nav->topmost()->close();
        kvtest::drainEvents();
    }
    // The theme is shared by the whole process, so later tests would otherwise run in the dark
    // one.
    useTheme(u"papier"_s);
}

// Inherits the window, the language and the fixed day; the base fixture's tests are not run again
// for it. The client's address is a local one with no test service started behind it, as this case
// needs no answer.
class NewThirdPartyDialogTest : public DateFieldTest {
protected:
    kvtest::MemorySecretStore store;
    Preferences prefs;
    // Built from the two members above it, and the client from all three, so the order of
    // declaration has to stay.
    DeviceIdentity identity{store, prefs};
    ApiClient api{ApiClient::dioFor(u"http://127.0.0.1:9"_s), prefs, store, identity, QString()};
};

TEST_F(NewThirdPartyDialogTest, ClosedWithoutSavingGivesNoParty)
{
    auto* page = new QWidget;
    nav->open(RouteKind::page, page, DialogOptions{});
    nav->finishAnimations();
    bool done = false;
    // Starts out holding a party, so an empty result at the end proves that the dialog's answer
    // was assigned.
    std::optional<ThirdParty> result = ThirdParty{};
    // The coroutine stays suspended until the dialog closes, which the test itself does below, so
    // it cannot be run to its end here. It captures locals by reference and has to finish before
    // they go; the wait for done sees to that.
    launch(
        [&]() -> QCoro::Task<> {
            result = co_await showNewThirdPartyDialog(page, api, DossierToken{u"tok-1"_s}, u"supplier"_s, u"BE"_s);
            done = true;
        },
        u"test"_s);
    // The sheet opens through the event loop. The assertion after the wait stops the test if
    // nothing came up, before topmost is used.
    kvtest::runUntil([&] { return nav->topmost() && nav->topmost()->name() == u"ThirdPartySheet"_s; });
    ASSERT_TRUE(nav->topmost());
    EXPECT_EQ(nav->topmost()->name(), u"ThirdPartySheet"_s);
    EXPECT_NE(window->findChild<QWidget*>(u"placeholder:ThirdPartySheet"_s), nullptr);
    nav->topmost()->close();
    kvtest::runUntil([&] { return done; });
    EXPECT_FALSE(result.has_value());
}

} // namespace
