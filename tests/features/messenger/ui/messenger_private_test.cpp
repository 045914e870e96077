// Private conversations against the test service: the people picker reached from the pane's
// list, a conversation opened with the ticked people and shown at once, a refusal for a member
// who may only read, and pictures of the picker.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include "features/messenger/ui/messenger_dossier_pane.h"
#include "features/messenger/ui/messenger_people_picker.h"
#include "features/messenger/ui/messenger_thread_view.h"
#include "kit/controls/message_bar.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "support/fake_clock.h"
#include "support/memory_secret_store.h"
#include "support/navigator_window.h"
#include "support/screen_theme.h"
#include "support/test_service_fixture.h"
#include "support/wait.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// Opens the messenger pane of the first seeded dossier in a navigator window and works its people
// picker as a user would, against the test service. A test opens the pane with a client for one
// member, reaches the picker from a button, the compact sheet or newPrivate(), ticks people by
// their id, and then checks the pane's selection, its list and the request that was sent. No
// selection means that the group conversation is shown. The picker and the sheet are found through
// the window, not the pane, and each must be seen gone before the next is looked for.
class MessengerPrivateTest : public kvtest::TestServiceTest {
protected:
    void SetUp() override
    {
        AppLocale::instance().code.set(u"fr"_s);
        api = clientFor(adminToken());
        nav = kvtest::showNavigatorWindow(window, QSize(1100, 760));
    }
    void TearDown() override
    {
        window.reset();
        kvtest::drainEvents();
    }
    // Clients made here share the preferences, secret store and device identity; the token is what
    // makes one act as the administrator and another as a member who reads.
    std::unique_ptr<ApiClient> clientFor(const QString& token)
    {
        return std::make_unique<ApiClient>(ApiClient::dioFor(baseUrl().chopped(3)), prefs, store, identity, token);
    }

    // Returns once the conversations are listed and the client is idle. The client is a parameter
    // because a test may open the pane as another member, whose requests the fixture's own client
    // does not count.
    MessengerDossierPane* openPane(ApiClient& client)
    {
        auto* pane = new MessengerDossierPane(
            client, {.company = DossierToken{QString::fromStdString(seed().dossiers.at(0).publicToken)},
                     .dossierName = u"Dossier"_s,
                     .tickers = clock.factory()});
        nav->open(RouteKind::page, pane, {});
        nav->finishAnimations();
        EXPECT_TRUE(kvtest::runUntil([&] { return !pane->conversations().all().empty(); }));
        settle(client);
        return pane;
    }
    void settle(ApiClient& client)
    {
        for (int i = 0; i < 3; ++i) {
            kvtest::runUntil([&] { return client.httpClient()->inFlight() == 0; });
            kvtest::drainEvents();
        }
    }
    // The picker, once its people have loaded.
    MessengerPeoplePicker* picker()
    {
        // Looked up again at each try, since the dialog may not exist yet, and accepted once its
        // people are in. It stays null if none comes in time, which is why callers check it before
        // use.
        MessengerPeoplePicker* found = nullptr;
        EXPECT_TRUE(kvtest::runUntil([&] {
            found = window->findChild<MessengerPeoplePicker*>();
            return found && found->loaded();
        }));
        nav->finishAnimations();
        return found;
    }
    static void tick(MessengerPeoplePicker* picker, std::int64_t id, bool on)
    {
        auto* row = picker->findChild<QWidget*>(u"messengerPerson-"_s + QString::number(id));
        // An ASSERT here leaves this helper alone: the failure is recorded, but the calling test
        // goes on.
        ASSERT_NE(row, nullptr);
        row->findChild<QCheckBox*>(u"messengerPersonTick"_s)->setChecked(on);
    }

    Preferences prefs;
    kvtest::MemorySecretStore store;
    DeviceIdentity identity{store, prefs};
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<QWidget> window;
    Navigator* nav = nullptr;
    // The pane's tickers come from this clock, which no test here advances, so the lists change
    // through what a test does and not through time passing.
    kvtest::FakeClock clock;
};

} // namespace

TEST_F(MessengerPrivateTest, PickerOpensAConversationWithTheTickedPeople)
{
    MessengerDossierPane* pane = openPane(*api);
    ASSERT_TRUE(pane->conversations().privateEnabled());
    // Counted from the seeded data rather than written as a number, so the check below asks for
    // exactly one more.
    const std::size_t before = pane->conversations().privates().size();
    // Cancelled: nothing opens, the group stays shown.
    pane->findChild<QPushButton*>(u"messengerNewPrivate"_s)->click();
    MessengerPeoplePicker* first = picker();
    ASSERT_NE(first, nullptr);
    first->findChild<QPushButton*>(u"cancel"_s)->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return window->findChild<MessengerPeoplePicker*>() == nullptr; }));
    settle(*api);
    EXPECT_EQ(pane->selected(), std::nullopt);

    // The second way in: the icon opens the same picker as the button pressed above.
    pane->findChild<QToolButton*>(u"messengerNewPrivateIcon"_s)->click();
    MessengerPeoplePicker* dialog = picker();
    ASSERT_NE(dialog, nullptr);
    // Three people: no search; the one outside the group says so.
    EXPECT_FALSE(dialog->findChild<QLineEdit*>(u"messengerPeopleSearch"_s)->isVisibleTo(dialog));
    EXPECT_EQ(dialog->findChildren<QLabel*>(u"messengerPersonOutside"_s).size(), 1);
    auto* open = dialog->findChild<QPushButton*>(u"open"_s);
    EXPECT_FALSE(open->isEnabled());
    tick(dialog, 910003, true);
    // The button's words follow the ticks: one person gives the plain wording, two give the plural
    // with n = 2. With the second person unticked again, the request below must name 910003 alone.
    EXPECT_EQ(open->text(), Strings::of(u"msgp.open"_s));
    tick(dialog, 910002, true);
    EXPECT_EQ(open->text(), Strings::plural(u"msgp.open_n"_s, 2, {{u"n"_s, u"2"_s}}));
    tick(dialog, 910002, false);
    // Empties the log so that the count of one below belongs to this press.
    service().clearRequests();
    open->click();
    // The new conversation is shown at once and joins the list.
    ASSERT_TRUE(kvtest::runUntil([&] { return pane->selected().has_value(); }));
    // Being selected and being listed are waited for separately, as the list may take the new
    // conversation in after it is shown.
    ASSERT_TRUE(kvtest::runUntil([&] { return pane->conversations().privates().size() == before + 1; }));
    settle(*api);
    const auto posted = service().requestsTo("/v1/companies/" + seed().dossiers.at(0).publicToken
                                             + "/messenger/private");
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(Json::parse(posted.front().body).at("user_ids"), Json::array({910003}));
    EXPECT_EQ(pane->conversations().selectedTitle(pane->selected()), u"Marc Dubois"_s);
}

TEST_F(MessengerPrivateTest, AMemberWhoOnlyReadsIsRefusedAndKeepsTheGroup)
{
    auto reader = clientFor(tokenFor(seed().collaborator.email));
    MessengerDossierPane* pane = openPane(*reader);
    // Nothing offers a new private conversation to a member who only reads.
    EXPECT_FALSE(pane->conversations().privateEnabled());
    // Null, not merely hidden: for this member the buttons are not made at all.
    EXPECT_EQ(pane->findChild<QPushButton*>(u"messengerNewPrivate"_s), nullptr);
    EXPECT_EQ(pane->findChild<QToolButton*>(u"messengerNewPrivateIcon"_s), nullptr);
    // Asked all the same, the service's refusal reads as the messenger's own words.
    pane->newPrivate();
    MessengerPeoplePicker* dialog = picker();
    ASSERT_NE(dialog, nullptr);
    tick(dialog, 910001, true);
    dialog->findChild<QPushButton*>(u"open"_s)->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return MessageBar::current(pane) != nullptr; }));
    EXPECT_EQ(MessageBar::current(pane)->text(), Strings::of(u"msgp.read_only"_s));
    EXPECT_EQ(pane->selected(), std::nullopt);
}

TEST_F(MessengerPrivateTest, CompactSheetChoosesAndStartsPrivateConversations)
{
    // Narrowed before the pane is made, so it opens in its compact form, with the bar in place of
    // the conversation list.
    window->resize(700, 760);
    MessengerDossierPane* pane = openPane(*api);
    auto* bar = pane->findChild<QToolButton*>(u"messengerCompactBar"_s);
    ASSERT_TRUE(bar->isVisibleTo(pane));
    // Looked up at each call, because every opening makes a sheet anew and a kept pointer would
    // outlive the closed one.
    const auto sheet = [&] { return window->findChild<QWidget*>(u"messengerConversationSheet"_s); };
    const auto openSheet = [&] {
        bar->click();
        EXPECT_TRUE(kvtest::runUntil([&] { return sheet() != nullptr; }));
        nav->finishAnimations();
    };
    // A row selects, then the sheet closes.
    openSheet();
    auto rows = sheet()->findChildren<QWidget*>(u"messengerPrivateRow"_s);
    ASSERT_FALSE(rows.isEmpty());
    QTest::mouseClick(rows.front(), Qt::LeftButton);
    ASSERT_TRUE(kvtest::runUntil([&] { return sheet() == nullptr; }));
    ASSERT_TRUE(pane->selected().has_value());
    EXPECT_EQ(pane->conversations().selectedTitle(pane->selected()), u"Ânne Lambert"_s);
    settle(*api);
    // A search typed in the sheet is the pane's.
    openSheet();
    QTest::keyClicks(sheet()->findChild<QLineEdit*>(u"messengerSheetSearch"_s), u"zzz"_s);
    kvtest::drainEvents();
    // The pane's own field takes the text although the compact form hides its list, so both filter
    // by the same words.
    EXPECT_EQ(pane->findChild<QLineEdit*>(u"messengerConversationSearch"_s)->text(), u"zzz"_s);
    auto* none = sheet()->findChild<QLabel*>(u"messengerNoPrivate"_s);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->text(), Strings::of(u"messenger.search_empty"_s));
    // A new private conversation closes the sheet first.
    sheet()->findChild<QPushButton*>(u"messengerNewPrivate"_s)->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return sheet() == nullptr; }));
    ASSERT_NE(picker(), nullptr);
}

// A person's roles and job wrap onto a second line in the longer languages: the list is as
// tall as its rows at its width, so every person shows whole and nothing scrolls.
TEST_F(MessengerPrivateTest, EveryPersonShowsWholeInEveryLanguage)
{
    MessengerDossierPane* pane = openPane(*api);
    for (const QString& language : {u"fr"_s, u"nl"_s, u"en"_s, u"de"_s}) {
        SCOPED_TRACE(language.toStdString());
        // Set before the picker is made, so its rows are worded and measured in this language from
        // the start.
        AppLocale::instance().code.set(language);
        pane->newPrivate();
        MessengerPeoplePicker* dialog = picker();
        ASSERT_NE(dialog, nullptr);
        kvtest::drainEvents();
        auto* list = dialog->findChild<QScrollArea*>(u"messengerPeopleList"_s);
        ASSERT_NE(list, nullptr);
        // A maximum of 0 means the content is no taller than the viewport, so there is nothing to
        // scroll.
        EXPECT_EQ(list->verticalScrollBar()->maximum(), 0);
        const QRect shown = list->viewport()->rect();
        for (const std::int64_t id : {910001, 910002, 910003}) {
            auto* row = dialog->findChild<QWidget*>(u"messengerPerson-"_s + QString::number(id));
            ASSERT_NE(row, nullptr);
            // The row's rectangle is moved into the viewport's coordinates and must lie wholly
            // inside; a row cut by a single pixel fails.
            EXPECT_TRUE(shown.contains(QRect(row->mapTo(list->viewport(), QPoint()), row->size()))) << id;
        }
        dialog->findChild<QPushButton*>(u"cancel"_s)->click();
        // The closed picker must be gone, or the next round would find it, still in the former
        // language, instead of its own.
        ASSERT_TRUE(kvtest::runUntil([&] { return window->findChild<MessengerPeoplePicker*>() == nullptr; }));
        settle(*api);
    }
    // The language belongs to one shared instance, so it is put back for the tests that follow.
    AppLocale::instance().code.set(u"fr"_s);
}

TEST_F(MessengerPrivateTest, Pictures)
{
    const QString dir = shotDir();
    if (dir.isEmpty())
        GTEST_SKIP() << "KV_SHOT_DIR not set";
    QDir().mkpath(dir);
    for (const QString& theme : {u"papier"_s, u"encre"_s}) {
        useTheme(theme);
        MessengerDossierPane* pane = openPane(*api);
        pane->newPrivate();
        MessengerPeoplePicker* dialog = picker();
        ASSERT_NE(dialog, nullptr);
        tick(dialog, 910001, true);
        tick(dialog, 910003, true);
        kvtest::drainEvents();
        kvtest::savePicture(window->grab(), dir + u"/messenger-people-picker-"_s + theme + u".png"_s);
        dialog->findChild<QPushButton*>(u"cancel"_s)->click();
        ASSERT_TRUE(kvtest::runUntil([&] { return window->findChild<MessengerPeoplePicker*>() == nullptr; }));
        settle(*api);
        kvtest::savePicture(window->grab(), dir + u"/messenger-private-list-"_s + theme + u".png"_s);
        window->resize(700, 760);
        kvtest::drainEvents();
        pane->openSheet();
        kvtest::runUntil([&] { return window->findChild<QWidget*>(u"messengerConversationSheet"_s) != nullptr; });
        nav->finishAnimations();
        kvtest::drainEvents();
        kvtest::savePicture(window->grab(), dir + u"/messenger-private-sheet-"_s + theme + u".png"_s);
        // Two routes lie on top of each other: this pop closes the sheet, the one after the resize
        // closes the pane. The window is wide again by then, so the next theme starts from the
        // same form.
        nav->pop();
        nav->finishAnimations();
        window->resize(1100, 760);
        nav->pop();
        nav->finishAnimations();
    }
}
