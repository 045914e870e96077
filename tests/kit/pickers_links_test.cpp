// The account picker, the balance line, quick links and opening records by id against the test
// service.
#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include "kit/controls/delayed_tip.h"
#include "kit/controls/message_bar.h"
#include "kit/fields/account_picker.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/quick_open.h"
#include "l10n/app_locale.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "services/endpoints/bookkeeping.h"
#include "services/endpoints/companies.h"
#include "services/endpoints/third_parties.h"
#include "support/memory_secret_store.h"
#include "support/run_task.h"
#include "support/screen_theme.h"
#include "support/test_service_fixture.h"
#include "support/wait.h"
#include "theme/theme.h"
#include "util/async.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// Builds one chart entry. A null `vat` leaves defaultVatCode unset; otherwise the VAT code takes
// the account's own id as its id, so each code made here is distinct as long as the account ids
// are.
Account account(std::int64_t id, const QString& number, const QString& label, const char* vat = nullptr)
{
    Account a;
    a.id = id;
    a.number = number;
    a.label = label;
    if (vat) {
        VatCode code;
        code.id = id;
        code.code = QString::fromLatin1(vat);
        a.defaultVatCode = code;
    }
    return a;
}

// Six named accounts for the searches and 200 fillers, 206 in all, far more than the 30 that an
// empty field offers. Ids and order matter: the tests expect 400000 as the first proposal and
// check the ids 1, 3 and 5.
std::vector<Account> chart()
{
    std::vector<Account> accounts{
        account(1, u"400000"_s, u"Clients"_s),
        account(2, u"440000"_s, u"Fournisseurs"_s),
        account(3, u"604000"_s, u"Achats de marchandises"_s, "21"),
        account(4, u"610000"_s, u"Loyers et charges locatives"_s, "21"),
        account(5, u"612000"_s, u"Énergie"_s, "6"),
        account(6, u"700000"_s, u"Ventes 61 pays"_s, "0"),
    };
    // The fillers run from 490000 to 490199. Two of them, 490061 and 490161, hold "61" inside the
    // number, yet the search for "61" expects neither: a number has to match from its start.
    for (int i = 0; i < 200; ++i)
        accounts.push_back(account(100 + i, u"49%1"_s.arg(i, 4, 10, QChar(u'0')), u"Compte d'attente"_s));
    return accounts;
}

class PickersTest : public ::testing::Test {
protected:
    // The language is fixed because the placeholder is compared with its English text. The window
    // is shown before any picker is added, so each test drains events once its widgets are in the
    // column, to have them laid out and visible.
    void SetUp() override
    {
        AppLocale::instance().code.set(u"en"_s);
        window.resize(700, 520);
        column = new QVBoxLayout(&window);
        window.show();
    }
    // Delivers the key press straight to the target and returns once it is handled, wherever the
    // keyboard focus is. No release follows. The event can live on the stack because sendEvent
    // does not take ownership.
    static void key(QWidget* target, int k)
    {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
    }
    QWidget window;
    QVBoxLayout* column = nullptr;
};

TEST_F(PickersTest, AccountPickerOffersChoosesAndShowsTheChoice)
{
    std::vector<Account> chosen;
    AccountRef current;
    current.id = 1;
    current.number = u"400000"_s;
    current.label = u"Clients"_s;
    auto* picker = new AccountPicker(
        chart(), [&](const Account& a) { chosen.push_back(a); }, current);
    // A second picker with no account given and a callback that records nothing, so `chosen`
    // counts the choices made in `picker` alone.
    auto* blank = new AccountPicker(chart(), [](const Account&) {});
    column->addWidget(picker);
    column->addWidget(blank);
    column->addStretch();
    kvtest::drainEvents();
    EXPECT_EQ(picker->field()->text(), u"400000  Clients"_s);
    EXPECT_EQ(blank->field()->text(), QString());
    EXPECT_EQ(blank->field()->placeholderText(), u"Pick an account"_s);

    // Focus is enough to open the panel; nothing has been typed yet.
    blank->field()->setFocus();
    kvtest::drainEvents();
    ASSERT_TRUE(blank->isOpen());
    EXPECT_EQ(blank->panel()->options().size(), 30u) << "an empty field offers 30 of 206";
    EXPECT_EQ(blank->panel()->width(), 420);
    EXPECT_EQ(blank->panel()->height(), AccountOptionsPanel::kHeight);

    // Two accounts match by the start of their number, 610000 and 612000, and 700000 by the "61"
    // inside its label "Ventes 61 pays". They come in chart order.
    QTest::keyClicks(blank->field(), u"61"_s);
    ASSERT_TRUE(blank->isOpen());
    QStringList numbers;
    for (const auto& a : blank->panel()->options())
        numbers << a.number;
    EXPECT_EQ(numbers, (QStringList{u"610000"_s, u"612000"_s, u"700000"_s}));
    // Three rows need less than the full height, so the panel shrinks to what it offers.
    EXPECT_LT(blank->panel()->height(), AccountOptionsPanel::kHeight);

    // The keys are added to what is there, so the field now reads "61zz", which matches no number
    // or label.
    QTest::keyClicks(blank->field(), u"zz"_s);
    EXPECT_FALSE(blank->isOpen()) << "nothing to offer, nothing shown";
    blank->field()->clear();
    QTest::keyClicks(blank->field(), u"61"_s);
    // The first proposal is already the current one when the panel opens, so a single Down moves
    // from 610000 to 612000 and Return takes that.
    key(blank->field(), Qt::Key_Down);
    key(blank->field(), Qt::Key_Return);
    EXPECT_FALSE(blank->isOpen());
    EXPECT_EQ(blank->field()->text(), u"612000  Énergie"_s);

    // A click on a row chooses it too.
    picker->field()->setFocus();
    // The field still shows "400000  Clients". Without clearing it, the typed word would be added
    // to that text and match nothing.
    picker->field()->clear();
    QTest::keyClicks(picker->field(), u"achats"_s);
    ASSERT_TRUE(picker->isOpen());
    AccountOptionsPanel* panel = picker->panel();
    // The point lies in the first row, and "achats" matches only 604000, so that row is the one
    // account that can be chosen.
    QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(40, AccountOptionsPanel::kRowHeight / 2 + 8));
    EXPECT_EQ(picker->field()->text(), u"604000  Achats de marchandises"_s);

    // One call, from the click: being built with a current account does not count as a choice.
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen.back().id, 3);
}

TEST_F(PickersTest, AccountPickerLeftWithoutAPickShowsTheAccountThatCounts)
{
    AccountRef current;
    current.id = 1;
    current.number = u"400000"_s;
    current.label = u"Clients"_s;
    std::vector<Account> chosen;
    auto* picker = new AccountPicker(
        chart(), [&](const Account& a) { chosen.push_back(a); }, current);
    // Both pickers record into the same list, so its final size covers the choices of all the
    // cases together.
    auto* blank = new AccountPicker(chart(), [&](const Account& a) { chosen.push_back(a); });
    auto* elsewhere = new QLineEdit;
    column->addWidget(picker);
    column->addWidget(blank);
    column->addWidget(elsewhere);
    column->addStretch();
    kvtest::drainEvents();

    // The cases share two pickers and run in order, each starting from what the one before left.
    // The third needs `blank` with nothing chosen, so it has to come before the fourth, which
    // makes a choice there.
    struct Case {
        AccountPicker* picker;
        QString typed;
        bool pickFirst; // choose the first proposal before typing what is left behind
        QString shownAfter;
    } cases[] = {
        {picker, u"61"_s, false, u"400000  Clients"_s},   // typed, never chosen: the given value again
        {picker, QString(), false, u"400000  Clients"_s}, // cleared: still the given value
        {blank, u"achats"_s, false, QString()},           // nothing chosen yet: empty again
        {blank, u"xyz"_s, true, u"400000  Clients"_s},    // the last choice counts, not the typing
        {picker, u"612"_s, true, u"612000  Énergie"_s},   // a choice made by typing stays
    };
    for (const auto& c : cases) {
        c.picker->field()->setFocus();
        kvtest::drainEvents();
        if (c.pickFirst) {
            c.picker->field()->clear();
            // For "612" the typed text itself makes the pick, with 612000 as the only match. For
            // the other text the cleared field offers the start of the chart, so Return takes
            // 400000.
            if (c.typed == u"612"_s)
                QTest::keyClicks(c.picker->field(), c.typed);
            else
                c.picker->openOptions();
            ASSERT_TRUE(c.picker->isOpen());
            key(c.picker->field(), Qt::Key_Return);
            // After the first choice, "xyz" is typed over it and left there, to show that the
            // choice comes back. The "612" case types nothing more, since there the choice itself
            // is what must stay.
            if (c.typed != u"612"_s) {
                c.picker->field()->clear();
                QTest::keyClicks(c.picker->field(), c.typed);
            }
        } else {
            // With an empty `typed` no key is sent, so the field is simply left cleared.
            c.picker->field()->clear();
            QTest::keyClicks(c.picker->field(), c.typed);
        }
        // Moving the focus to a plain line edit is what leaves the picker; the events are drained
        // so that the panel has closed and the text is restored before the checks.
        elsewhere->setFocus();
        kvtest::drainEvents();
        EXPECT_FALSE(c.picker->isOpen());
        EXPECT_EQ(c.picker->field()->text(), c.shownAfter) << c.typed.toStdString();
        EXPECT_EQ(c.picker->chosenText(), c.shownAfter);
        // Shown from its start, so a narrow field keeps the number in sight.
        EXPECT_EQ(c.picker->field()->cursorPosition(), 0) << c.typed.toStdString();
    }
    // Only the two pickFirst cases choose: 400000 (id 1) in `blank`, then 612000 (id 5) in
    // `picker`.
    ASSERT_EQ(chosen.size(), 2u) << "leaving the field chooses nothing";
    EXPECT_EQ(chosen[0].id, 1);
    EXPECT_EQ(chosen[1].id, 5);
}

// A long account in a narrow field shows from its start, so the number stays in sight: when
// it is the value given (at the start or later) and when it is chosen while the field keeps
// the keyboard, with no leaving of the field to put it right.
TEST_F(PickersTest, ALongAccountShowsFromItsStartInANarrowField)
{
    std::vector<Account> accounts = chart();
    // Added to the list itself, not just given as a value, because the third picker has to find
    // this account by typing.
    accounts.push_back(account(900, u"623456"_s, u"Frais de déplacement et de représentation du personnel"_s));
    AccountRef longOne;
    longOne.id = 900;
    longOne.number = u"623456"_s;
    longOne.label = accounts.back().label;
    const QString longText = u"623456  "_s + longOne.label;
    auto* given = new AccountPicker(
        accounts, [](const Account&) {}, longOne);
    auto* later = new AccountPicker(accounts, [](const Account&) {});
    auto* typed = new AccountPicker(accounts, [](const Account&) {});
    for (AccountPicker* picker : {given, later, typed}) {
        picker->setFixedWidth(140);
        column->addWidget(picker);
    }
    column->addStretch();
    kvtest::drainEvents();
    // Set after the events are drained, so the value arrives in a field that already has its
    // narrow width, unlike the one given at construction.
    later->setValue(longOne);

    typed->field()->setFocus();
    kvtest::drainEvents();
    // The last word of the label, found in no other account, so Return can only choose the long
    // one.
    QTest::keyClicks(typed->field(), u"personnel"_s);
    ASSERT_TRUE(typed->isOpen());
    key(typed->field(), Qt::Key_Return);
    ASSERT_TRUE(typed->field()->hasFocus()) << "the choice keeps the keyboard in the field";

    const struct {
        const char* name;
        AccountPicker* picker;
    } cases[] = {{"given at the start", given}, {"given later", later}, {"chosen", typed}};
    for (const auto& c : cases) {
        QLineEdit* field = c.picker->field();
        ASSERT_EQ(field->text(), longText) << c.name;
        // Guards the test itself: if the text fitted, nothing could scroll and the checks below
        // would pass without proving anything.
        ASSERT_GT(field->fontMetrics().horizontalAdvance(longText), field->width()) << "the field is wide enough";
        (void)field->grab(); // laid out and drawn as on screen
        EXPECT_EQ(field->cursorPosition(), 0) << c.name;
        // A cursor at 0 does not prove what is drawn. Asking which character sits at the left edge
        // does: the answer is 0 only when the text is not scrolled.
        EXPECT_EQ(field->cursorPositionAt(QPoint(1, field->height() / 2)), 0)
            << c.name << ": the text is scrolled past its start";
    }
}

TEST_F(PickersTest, QuickLinkRunsOnAClickAnywhereAndOnlyWithAnAction)
{
    int runs = 0;
    auto* plainLabel = new QLabel(u"Dupont SA"_s);
    // An empty action makes the link inert: no hand cursor, no tip, and a click that does nothing.
    auto* plain = new QuickLink(plainLabel, {});
    auto* label = new QLabel(u"Boulangerie Dupont"_s);
    auto* link = new QuickLink(
        label, [&] { ++runs; }, u"Open the third party"_s);
    column->addWidget(plain);
    column->addWidget(link);
    column->addStretch();
    kvtest::drainEvents();
    EXPECT_NE(plain->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_FALSE(plain->tip());
    QTest::mouseClick(plain, Qt::LeftButton);
    EXPECT_EQ(runs, 0);

    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
    ASSERT_TRUE(link->tip());
    EXPECT_EQ(link->tip()->timer().interval(), 500);
    // Clicks in the top right corner, well away from the start of the label, since the whole
    // widget has to react and not just its text.
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(link->width() - 2, 2));
    EXPECT_EQ(runs, 1);

    // Hover is driven by hand-made events, so the result does not depend on where the real mouse
    // pointer is. The three points are the local, window and global positions.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), link->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(link, &enter);
    EXPECT_TRUE(link->isHovered());
    EXPECT_TRUE(label->styleSheet().contains(u"underline"_s));
    EXPECT_TRUE(label->styleSheet().contains(Palette::current().accent().name()));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(link, &leave);
    EXPECT_FALSE(link->isHovered());
    // Leaving removes the style sheet altogether, so the label falls back to its normal look.
    EXPECT_TRUE(label->styleSheet().isEmpty());
}

// Runs the openings against the test service, with a navigator holding one page. The tests use
// that page as the view that asks, and the first seeded dossier as the company.
class QuickOpenTest : public kvtest::TestServiceTest {
protected:
    void SetUp() override
    {
        AppLocale::instance().code.set(u"en"_s);
        client =
            std::make_unique<ApiClient>(ApiClient::dioFor(baseUrl().chopped(3)), prefs, vault, device, adminToken());
        navigator.resize(800, 600);
        page = new QWidget;
        // Launched and not waited for, so SetUp goes on while the page stays in the navigator.
        launch(navigator.pushPage(page, u"list"_s), u"page"_s);
        navigator.show();
        kvtest::drainEvents();
        token = QString::fromStdString(seed().dossiers.front().publicToken);
        const auto companies = kvtest::run(client->companies().companies());
        // A fatal failure in SetUp keeps the test body from running, so the tests can count on the
        // list having been read.
        ASSERT_TRUE(companies.value);
        // If no company carries the token, `company` stays as default-constructed.
        for (const Company& c : *companies.value)
            if (c.publicToken == token)
                company = c;
    }
    // Waits for requests still under way before the fixture's members are destroyed, so that no
    // answer arrives for a client that is gone.
    void TearDown() override
    {
        kvtest::runUntil([this] { return client->httpClient()->inFlight() == 0; });
    }

    // The service's read of one party of the dossier.
    ReadRecord<ThirdParty> partyOf(std::int64_t id)
    {
        return [this, id] { return client->thirdParties().thirdParty(DossierToken{token}, id); };
    }

    // The order counts. `device` is built from `vault` and `prefs`, so it comes after them, and
    // since members are destroyed in reverse, the navigator and its views go before the client.
    Preferences prefs;
    kvtest::MemorySecretStore vault;
    DeviceIdentity device{vault, prefs};
    std::unique_ptr<ApiClient> client;
    Navigator navigator;
    QWidget* page = nullptr;
    QString token;
    Company company;
};

TEST_F(QuickOpenTest, ThirdPartySheetOpensForAKnownPartyAndNotForAGoneOne)
{
    const auto parties = kvtest::run(client->thirdParties().thirdParties(DossierToken{token}));
    ASSERT_TRUE(parties.value && !parties.value->empty());
    const ThirdParty first = parties.value->front();

    QStringList shown;
    // Stands in for the real sheet: it notes the company's token and the party's name, then ends
    // at once. It is a named variable because a coroutine lambda reaches its captures through the
    // lambda object, which must live as long as the coroutine runs.
    const ShowThirdPartySheet sheet = [&](QWidget*, Company c, ThirdParty p) -> QCoro::Task<void> {
        shown << c.publicToken + u':' + p.name;
        co_return;
    };
    auto out = kvtest::run(openThirdPartyById(page, company, partyOf(first.id), sheet));
    EXPECT_TRUE(out.done && !out.error);
    EXPECT_EQ(shown, QStringList{token + u':' + first.name});

    // The failed read does not come out as an error of the call: the task ends normally and the
    // user is told through the message bar on the page.
    out = kvtest::run(openThirdPartyById(page, company, partyOf(987654321), sheet));
    EXPECT_TRUE(out.done && !out.error);
    EXPECT_EQ(shown.size(), 1) << "no sheet for a party the service does not know";
    MessageBar* bar = MessageBar::current(page);
    ASSERT_TRUE(bar);
    EXPECT_FALSE(bar->text().isEmpty());
    EXPECT_EQ(bar->colour(), QColor(0xB9, 0x1C, 0x1C));

    // The view goes while the party loads: nothing opens afterwards.
    bool done = false;
    auto* doomed = new QWidget(page);
    doomed->show();
    launch(
        [&]() -> QCoro::Task<void> {
            co_await openThirdPartyById(doomed, company, partyOf(first.id), sheet);
            done = true;
        },
        u"open party"_s);
    // Deleted without waiting for the load. The task must notice that its view is gone and still
    // run to its end, or `done` would never be set.
    delete doomed;
    ASSERT_TRUE(kvtest::runUntil([&] { return done; }));
    EXPECT_EQ(shown.size(), 1);
}

TEST_F(QuickOpenTest, EntryZoomShowsAsADialog)
{
    ASSERT_FALSE(company.fiscalYears.empty());
    const auto entries = kvtest::run(
        client->bookkeeping().entries(DossierToken{token}, true, company.fiscalYears.front().id, std::nullopt));
    ASSERT_TRUE(entries.value && !entries.value->empty());
    const JournalEntry first = entries.value->front();
    // Makes a label bearing the entry's text, so the test can tell from the dialog's content which
    // entry was read.
    const MakeEntryZoom zoom = [](DossierToken, JournalEntry entry) -> QWidget* {
        auto* zoom = new QLabel(entry.label);
        zoom->setObjectName(u"zoom"_s);
        return zoom;
    };
    bool done = false;
    launch(
        [&]() -> QCoro::Task<void> {
            co_await openEntryById(
                page, DossierToken{token},
                [this, id = first.id] { return client->bookkeeping().entry(DossierToken{token}, id); }, zoom);
            done = true;
        },
        u"open entry"_s);
    ASSERT_TRUE(
        kvtest::runUntil([&] { return navigator.topmost() && navigator.topmost()->name() == u"entry_zoom"_s; }));
    EXPECT_EQ(qobject_cast<QLabel*>(navigator.topmost()->content())->text(), first.label);
    EXPECT_FALSE(done) << "completes when the dialog closes";
    // Closing the dialog lets the task finish. The wait that follows is also needed because the
    // task refers to locals of this test.
    navigator.pop();
    ASSERT_TRUE(kvtest::runUntil([&] { return done; }));
}

// Pictures of quick links (one hovered) and of the message of a failed opening, in a light and a dark
// theme, when KV_SHOT_DIR names a folder.
TEST_F(QuickOpenTest, PicturesForReview)
{
    const QString dir = shotDir();
    if (dir.isEmpty())
        GTEST_SKIP() << "set KV_SHOT_DIR to a folder to get the pictures";
    QDir().mkpath(dir);
    auto* column = new QVBoxLayout(page);
    QList<QuickLink*> links;
    // Each text is split at the dot: "Facture 2025-014" becomes a plain label and "Boulangerie
    // Martin SRL" the link beside it.
    for (const char* text : {"Facture 2025-014 · Boulangerie Martin SRL", "Facture 2025-015 · Brasserie De Smet BV",
                             "Note de crédit 2025-002 · Garage Lambert SA"}) {
        auto* row = new QHBoxLayout;
        auto* label = new QLabel(QString::fromUtf8(text).section(u" · "_s, 0, 0));
        auto* name = new QLabel(QString::fromUtf8(text).section(u" · "_s, 1));
        auto* link = new QuickLink(
            name, [] {}, u"Open the third party"_s);
        links << link;
        row->addWidget(label);
        row->addSpacing(16);
        row->addWidget(link);
        row->addStretch();
        column->addLayout(row);
    }
    column->addStretch();
    for (const char* theme : {"papier", "encre"}) {
        AppPreferencesState state;
        state.themeId = QString::fromLatin1(theme);
        applyTheme(*qApp, state, false);
        // Sent after the theme is applied, in each round, because hovering writes the accent
        // colour of the current palette into the label's style.
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), links[1]->mapToGlobal(QPointF(2, 2)));
        QApplication::sendEvent(links[1], &enter);
        // The unknown id brings up the failure message for the picture. No sheet is needed, as the
        // read fails before one would be shown.
        kvtest::run(openThirdPartyById(page, company, partyOf(987654321), nullptr));
        kvtest::drainEvents();
        EXPECT_TRUE(
            kvtest::savePicture(navigator.grab(), dir + u"/quick-open-"_s + QString::fromLatin1(theme) + u".png"_s));
        // Clears the message so that the next theme's picture shows one of its own.
        MessageBar::hideCurrent(page);
    }
}

// Pictures of the account picker open in a light and a dark theme when KV_SHOT_DIR names a folder.
TEST_F(PickersTest, PicturesForReview)
{
    const QString dir = shotDir();
    if (dir.isEmpty())
        GTEST_SKIP() << "set KV_SHOT_DIR to a folder to get the pictures";
    QDir().mkpath(dir);
    auto* caption = new QLabel(u"Compte de charge"_s);
    auto* picker = new AccountPicker(
        chart(), [](const Account&) {}, std::nullopt, QString(), 460);
    column->addWidget(caption);
    column->addWidget(picker);
    column->addStretch();
    for (const char* theme : {"papier", "encre"}) {
        AppPreferencesState state;
        state.themeId = QString::fromLatin1(theme);
        applyTheme(*qApp, state, false);
        picker->field()->setFocus();
        // Empties what the previous theme's round typed; otherwise the second round would search
        // for "66" and find nothing.
        picker->field()->clear();
        QTest::keyClicks(picker->field(), u"6"_s);
        // Moves to the second proposal, so the picture shows the current row apart from the first.
        key(picker->field(), Qt::Key_Down);
        kvtest::drainEvents();
        EXPECT_TRUE(
            kvtest::savePicture(window.grab(), dir + u"/account-picker-"_s + QString::fromLatin1(theme) + u".png"_s));
    }
}

} // namespace
