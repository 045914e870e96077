// The annual accounts tab against the test service: the year-end closing from its confirmation
// to the next year handed on, a closed year that offers nothing, the checks as the service
// reports them, the entries dated outside the year, the statements' as-of date, and pictures
// of the four tabs in a light and a dark theme.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <set>

#include <qcoro/qcorosignal.h>

#include "features/dashboard/logic/year_end_rules.h"
#include "features/dashboard/ui/annual_accounts_view.h"
#include "features/third_parties/ui/third_parties_feature.h"
#include "features/vat/logic/biztax_entry.h"
#include "features/dashboard/ui/kpi_card.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/motion.h"
#include "kit/controls/small_controls.h"
#include "kit/dialogs/alert_dialog.h"
#include "l10n/app_locale.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "services/endpoints/companies.h"
#include "shell/feature_registry.h"
#include "support/memory_secret_store.h"
#include "support/navigator_window.h"
#include "support/run_task.h"
#include "support/screen_theme.h"
#include "support/test_service_fixture.h"
#include "support/wait.h"
#include "theme/palette.h"
#include "util/app_preferences.h"
#include "util/async.h"
#include "util/preferences.h"

using namespace kv;
using namespace kvtest;
using namespace Qt::StringLiterals;

namespace {

// Joins a real API client to the test service and puts the view in a navigator window. SetUp
// creates the books and reads the company back through the client, open() shows one fiscal year's
// page and waits for its loads, and the request log tells the tests what was sent. The view hands
// the next year on through a callback that fills handedOn.
class AnnualAccounts : public TestServiceTest {
protected:
    void SetUp() override
    {
        // The tests compare French texts, so the language is set before any widget is built.
        AppLocale::instance().code.set(u"fr"_s);
        useTheme(u"papier"_s);
        api =
            std::make_unique<ApiClient>(ApiClient::dioFor(baseUrl().chopped(3)), prefs, store, identity, adminToken());
        nav = showNavigatorWindow(window, QSize(1280, 900));
        registry.clear();
        registerThirdPartiesFeature(registry);
        // The window is given a pointer to the registry, not a copy: an entry that a test provides
        // later is found as well, as the tax preparation test relies on.
        FeatureRegistry::attach(window.get(), &registry);
        dossier = books();
        const auto read = run(api->companies().company(DossierToken{QString::fromStdString(dossier.token)}));
        // Stops the set-up when the company could not be read, because the next line dereferences
        // the value.
        ASSERT_TRUE(read.value.has_value());
        company = *read.value;
    }
    void TearDown() override
    {
        // The window drops its pointer to the registry first and is then destroyed. Draining the
        // events last lets pending work finish while the client and the other members still exist,
        // since members go only after TearDown.
        FeatureRegistry::attach(window.get(), nullptr);
        window.reset();
        drainEvents();
    }
    FiscalYear yearOf(std::int64_t id) const
    {
        for (const FiscalYear& y : company.fiscalYears)
            if (y.id == id)
                return y;
        // An unknown id gives a default year, so the view would open on a year with no id or dates
        // instead of the test stopping here.
        return {};
    }
    AnnualAccountsView* open(std::int64_t yearId)
    {
        auto* view = new AnnualAccountsView(*api, company, yearOf(yearId),
                                            [this](const FiscalYear& next) { handedOn.push_back(next); });
        nav->open(RouteKind::page, view, {});
        nav->finishAnimations();
        // An EXPECT, because GoogleTest's fatal ASSERT macros can't be used in a function that
        // returns a value. The page loads three things on its own, and a test that looked before
        // all three were in would find half-filled tabs.
        EXPECT_TRUE(runUntil([&] {
            return !view->statements()->loading() && !view->periods()->loading() && !view->consistency()->loading();
        }));
        drainEvents();
        return view;
    }
    QPushButton* closeButton(AnnualAccountsView* view) const
    {
        // Searched for on each call, so that a test need not keep a pointer across a rebuild of
        // the view's widgets.
        return view->findChild<QPushButton*>(u"annualCloseYear"_s);
    }
    std::string yearPath(std::int64_t id, const std::string& tail) const
    {
        // The same path serves to count requests in the log and to force an answer, so both always
        // speak of the same year.
        return dossier.path() + "/fiscal-years/" + std::to_string(id) + tail;
    }
    static std::string queryOf(const kvts::LoggedRequest& request, const std::string& name)
    {
        // A parameter that is absent and one sent without a value both give an empty string. The
        // tests read that as "no limit on this side".
        for (const auto& item : request.query)
            if (item.key == name)
                return item.value.value_or(std::string());
        return {};
    }

    Preferences prefs;
    MemorySecretStore store;
    // Built from store and prefs, so it must stay declared after them: C++ initialises members in
    // the order of their declaration.
    DeviceIdentity identity{store, prefs};
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<QWidget> window;
    Navigator* nav = nullptr;
    FeatureRegistry registry;
    kvts::DossierBooks dossier;
    Company company;
    std::vector<FiscalYear> handedOn;
};

TEST_F(AnnualAccounts, ClosingAsksFirstThenHandsTheNextYearOn)
{
    AnnualAccountsView* view = open(dossier.openYear);
    // Index 2 is the year-end tab, after the statements and the periods.
    view->tabs()->setCurrentIndex(2);
    QPushButton* button = closeButton(view);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), u"Clôturer l'exercice 2025"_s);
    ASSERT_TRUE(button->isEnabled());

    // Declined: nothing is sent.
    button->click();
    auto* question = topmostOf<AlertDialog>(window.get(), nav);
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->objectName(), u"annualCloseConfirm"_s);
    question->findChild<QPushButton*>(u"cancel"_s)->click();
    // Waits until the dialog has no route left and a page is on top again, so that the button is
    // clicked next on the page and not behind a closing question.
    ASSERT_TRUE(runUntil([&] { return nav->topmost() && !nav->routeOf(question); }));
    drainEvents();
    // Checked only after the cancelled question has gone and the events are drained; an empty log
    // before that could just mean that the request had not left yet.
    EXPECT_TRUE(service().requestsTo(yearPath(dossier.openYear, "/year-end")).empty());

    closeButton(view)->click();
    // This is a second dialog. The first pointer must not be used again after its dialog was
    // cancelled.
    question = topmostOf<AlertDialog>(window.get(), nav);
    ASSERT_NE(question, nullptr);
    question->findChild<QPushButton*>(u"confirm"_s)->click();
    // The callback given in open() fills this list, so it shows that the closing answered and that
    // the view passed the new year on.
    ASSERT_TRUE(runUntil([&] { return !handedOn.empty(); }));
    // One confirmation sends one request. The log still holds nothing from the declined attempt.
    EXPECT_EQ(service().requestsTo(yearPath(dossier.openYear, "/year-end")).size(), 1u);
    EXPECT_EQ(handedOn.front().code, u"2026"_s) << "the next year, made by the closing";
    MessageBar* bar = MessageBar::current(view);
    ASSERT_NE(bar, nullptr);
    // The closing takes the next number of the miscellaneous journal, the opening the first of the new year.
    EXPECT_EQ(bar->text(), u"Exercice 2025 clôturé. Clôture : OD 000002 · Ouverture 2026 : OD 000001"_s);
    EXPECT_FALSE(view->closing());
}

TEST_F(AnnualAccounts, ARefusedClosingSaysWhyAndOffersItAgain)
{
    AnnualAccountsView* view = open(dossier.openYear);
    // Refuses the next closing request with a 422, once. It is set before the click, because the
    // request goes out as soon as the question is confirmed.
    service().forceStatus(yearPath(dossier.openYear, "/year-end"), 422, 1);
    closeButton(view)->click();
    auto* question = topmostOf<AlertDialog>(window.get(), nav);
    ASSERT_NE(question, nullptr);
    question->findChild<QPushButton*>(u"confirm"_s)->click();
    // Waits for the request first, then for the closing to end and its message to show. A closing
    // that has not started and one that is over both read as not running, so that flag alone would
    // not tell them apart.
    ASSERT_TRUE(runUntil([&] { return !service().requestsTo(yearPath(dossier.openYear, "/year-end")).empty(); }));
    ASSERT_TRUE(runUntil([&] { return !view->closing() && MessageBar::current(view) != nullptr; }));
    drainEvents();
    EXPECT_EQ(MessageBar::current(view)->colour(), kErrorBarColour);
    EXPECT_TRUE(handedOn.empty());
    // A refusal leaves the year open, so the user can try again without reloading the page.
    EXPECT_TRUE(closeButton(view)->isEnabled());
}

TEST_F(AnnualAccounts, AClosedYearNeverOffersTheClosing)
{
    AnnualAccountsView* view = open(dossier.closedYear);
    // The button is still there for a closed year, but disabled.
    QPushButton* button = closeButton(view);
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->isEnabled());
    auto* closedOn = view->findChild<QLabel*>(u"annualClosedOn"_s);
    ASSERT_NE(closedOn, nullptr);
    EXPECT_TRUE(closedOn->text().startsWith(u"Exercice clôturé le "_s));
    // The closing date comes from the seeded books, so the test asks for some text after the
    // sentence instead of a particular day.
    EXPECT_GT(closedOn->text().size(), QString(u"Exercice clôturé le "_s).size()) << "the seeded year has its date";
}

TEST_F(AnnualAccounts, ChecksShowTheirFindingsAndLeadToTheEntries)
{
    // The same year is opened twice, first without findings and then with them, so that each
    // widget looked for below is known to depend on the findings.
    AnnualAccountsView* tidy = open(dossier.openYear);
    EXPECT_EQ(tidy->findChild<StatusBadge*>(u"annualVerdict"_s)->label(), u"Exercice 2025 cohérent"_s);
    EXPECT_EQ(tidy->findChild<QWidget*>(u"annualCheck-dates"_s)->findChild<QLabel*>(u"annualSee"_s), nullptr)
        << "nothing outside the year: the card leads nowhere";
    // The first page is left before the findings are seeded. The second one then loads its report
    // anew and is the one on top.
    nav->pop();
    nav->finishAnimations();

    service().data().seedYearEndFindings(dossier.token);
    AnnualAccountsView* view = open(dossier.openYear);
    EXPECT_EQ(view->findChild<StatusBadge*>(u"annualVerdict"_s)->label(), u"Exercice 2025 : anomalies détectées"_s);
    // Each card carries its outcome as a dynamic property, so the test can read it by name without
    // knowing the card's class.
    for (const QString& name : {u"numbering"_s, u"periods"_s, u"dates"_s})
        EXPECT_FALSE(view->findChild<QWidget*>(u"annualCheck-"_s + name)->property("passes").toBool())
            << name.toStdString();
    EXPECT_EQ(view->findChild<QLabel*>(u"annualCheck-numbering-text"_s)->text(),
              u"1 journal avec des numéros manquants."_s);
    EXPECT_EQ(view->findChild<QLabel*>(u"annualMismatchDetail"_s)->text(), u"Date 02/04/2025 · période 03/2025"_s);
    EXPECT_NE(view->findChild<QWidget*>(u"annualCheck-dates"_s)->findChild<QLabel*>(u"annualSee"_s), nullptr);

    // A mismatch row opens its entry; the dates card, the list of entries outside the year.
    QTest::mouseClick(view->findChild<QWidget*>(u"annualMismatch"_s), Qt::LeftButton);
    // Searched from the window and not from the view, because the entry opens on a route of its
    // own.
    ASSERT_TRUE(runUntil([&] { return window->findChild<QWidget*>(u"entryZoom"_s) != nullptr; }));
    nav->pop();
    nav->finishAnimations();
    drainEvents();
    // The keyboard reaches it too: Return on the row opens the same entry.
    auto* mismatch = view->findChild<QWidget*>(u"annualMismatch"_s);
    EXPECT_NE(mismatch->focusPolicy() & Qt::TabFocus, 0);
    // The first zoom must be gone before Return is pressed. If it were still there, the wait after
    // the key would end at once on the old one and prove nothing.
    ASSERT_TRUE(runUntil([&] { return window->findChild<QWidget*>(u"entryZoom"_s) == nullptr; }));
    mismatch->setFocus();
    QTest::keyClick(mismatch, Qt::Key_Return);
    ASSERT_TRUE(runUntil([&] { return window->findChild<QWidget*>(u"entryZoom"_s) != nullptr; }));
    nav->pop();
    nav->finishAnimations();
    drainEvents();
    // The whole card reacts to the click, not just its link label.
    QTest::mouseClick(view->findChild<QWidget*>(u"annualCheck-dates"_s), Qt::LeftButton);
    auto* list = topmostOf<AlertDialog>(window.get(), nav);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(runUntil([&] { return list->findChild<QWidget*>(u"annualOutsideRow"_s) != nullptr; }));
    EXPECT_EQ(list->findChildren<QWidget*>(u"annualOutsideRow"_s).size(), 1);

    // Both openings of the page have already asked for the consistency report, so the refresh is
    // measured against the count so far: exactly one more.
    const std::size_t before = service().requestsTo(yearPath(dossier.openYear, "/consistency")).size();
    list->findChild<QPushButton*>(u"close"_s)->click();
    drainEvents();
    QTest::mouseClick(view->findChild<QWidget*>(u"annualConsistencyRefresh"_s), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] {
        return service().requestsTo(yearPath(dossier.openYear, "/consistency")).size() == before + 1
               && !view->consistency()->loading();
    }));
}

// A year booked in the wrong periods lists its first mismatches and counts the others, and a
// journal whose numbering jumped writes out its first missing numbers: thousands of findings
// make neither thousands of rows nor a line of thousands of numbers.
TEST_F(AnnualAccounts, ThousandsOfFindingsAreListedInPart)
{
    // 2500 mismatches and, below, the 20,000 numbers from 101 to 20100: far past both display
    // limits, so the counts of what is left out are put to the test as well.
    kvts::Json mismatches = kvts::Json::array();
    for (int i = 1; i <= 2500; ++i)
        mismatches.push_back({{"entry_id", i}, {"reference", "OD " + std::to_string(i)}, {"entry_date", "2025-04-02"},
                              {"period", "03/2025"}});
    kvts::Json missing = kvts::Json::array();
    for (int n = 101; n <= 20100; ++n)
        missing.push_back(n);
    kvts::ForcedAnswer answer;
    answer.status = 200;
    answer.body = kvts::Json{{"fiscal_year", "2025"},
                             {"missing_numbers", kvts::Json::array({{{"journal", "ACH"},
                                                                     {"count", 120},
                                                                     {"last", 20220},
                                                                     {"missing", missing}}})},
                             {"period_mismatches", mismatches},
                             {"entries_outside_fiscal_year", 0},
                             {"is_consistent", false}};
    // Set before the page opens, because opening it is what asks for the report. It is used once,
    // so a later refresh would get the books' own answer.
    service().forceAnswer(yearPath(dossier.openYear, "/consistency"), answer, 1);
    AnnualAccountsView* view = open(dossier.openYear);
    ASSERT_TRUE(runUntil([&] { return view->findChild<QWidget*>(u"annualMismatch"_s) != nullptr; }));
    // The limit is 100 rows, so the line below counts 2500 - 100 = 2400 others, while the check's
    // own text keeps the full 2500.
    EXPECT_EQ(view->findChildren<QWidget*>(u"annualMismatch"_s).size(), int(dashboard::kMismatchesShown));
    auto* more = view->findChild<QLabel*>(u"annualMismatchMore"_s);
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(more->text(), u"… et 2400 autres écritures hors de leur période"_s);
    EXPECT_EQ(view->findChild<QLabel*>(u"annualCheck-periods-text"_s)->text(),
              u"2500 écritures hors de leur période."_s)
        << "the check still counts them all";
    auto* gap = view->findChild<QLabel*>(u"annualGap"_s);
    ASSERT_NE(gap, nullptr);
    // Fifty numbers are written, 101 to 150, and 20,000 - 50 = 19,950 are counted. The cut to 200
    // characters only keeps a failure message readable.
    EXPECT_TRUE(gap->text().endsWith(u"150, … (+19950)"_s)) << gap->text().left(200).toStdString();
}

TEST_F(AnnualAccounts, EntriesOutsideTheYearAreAskedOnBothSides)
{
    AnnualAccountsView* view = open(dossier.openYear);
    // Taken after the page has loaded, so that entries asked for earlier do not count among the
    // two requests expected below.
    const std::size_t before = service().requestsTo(dossier.path() + "/entries").size();
    // Starts the coroutine without waiting for it. The list is already on screen at the next line,
    // before any entry has arrived.
    launch(view->showOutsideEntries(), u"test"_s);
    auto* list = topmostOf<AlertDialog>(window.get(), nav);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->objectName(), u"annualOutsideEntries"_s);
    ASSERT_TRUE(runUntil([&] { return service().requestsTo(dossier.path() + "/entries").size() == before + 2; }));
    // Both are asked at once, so they may arrive in either order.
    const auto sent = service().requestsTo(dossier.path() + "/entries");
    // A set of from and to pairs compares the two requests whatever their order, and would shrink
    // to one item if both had asked for the same side.
    std::set<std::pair<std::string, std::string>> windows;
    for (std::size_t i = before; i < sent.size(); ++i) {
        windows.insert({queryOf(sent[i], "from"), queryOf(sent[i], "to")});
        EXPECT_EQ(queryOf(sent[i], "sort"), "date");
        EXPECT_EQ(queryOf(sent[i], "dir"), "asc");
        EXPECT_EQ(queryOf(sent[i], "fiscal_year_id"), std::to_string(dossier.openYear));
    }
    // One window ends the day before 2025 starts and has no beginning; the other begins the day
    // after it ends and has no end. The days of the year itself are in neither.
    EXPECT_EQ(windows, (std::set<std::pair<std::string, std::string>>{{"", "2024-12-31"}, {"2026-01-01", ""}}));
    // Either a message or a first row shows that both sides were answered; which one depends on
    // the books.
    ASSERT_TRUE(runUntil([&] {
        return list->findChild<QLabel*>(u"annualOutsideMessage"_s) || list->findChild<QWidget*>(u"annualOutsideRow"_s);
    }));
    list->findChild<QPushButton*>(u"close"_s)->click();
    // The list counts as closed once its route is gone or is no longer on top, so the test does
    // not depend on when the route is removed.
    ASSERT_TRUE(runUntil([&] { return !nav->routeOf(list) || nav->topmost() != nav->routeOf(list); }));
}

// Each side shows its first hundred entries, even from an answer that holds more.
TEST_F(AnnualAccounts, EachSideOfTheYearShowsItsFirstHundredEntries)
{
    AnnualAccountsView* view = open(dossier.openYear);
    // The answer holds 150 entries, more than the view shows for one side, as a service that
    // ignored the page size would send.
    kvts::Json page = kvts::Json::array();
    for (int i = 1; i <= 150; ++i)
        page.push_back({{"id", 90000 + i},
                        {"number", i},
                        {"entry_date", "2024-12-15"},
                        {"label", "Early " + std::to_string(i)},
                        {"journal", {{"id", 1}, {"code", "OD"}, {"type", "miscellaneous"}}},
                        {"lines", kvts::Json::array()}});
    kvts::ForcedAnswer answer;
    answer.status = 200;
    answer.body = kvts::Json{{"data", page}};
    // Two uses, one for each side's request. Both sides get the same 150 entries, so 2 × 100 rows
    // are expected out of 300.
    service().forceAnswer(dossier.path() + "/entries", answer, 2);
    launch(view->showOutsideEntries(), u"test"_s);
    auto* list = topmostOf<AlertDialog>(window.get(), nav);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(runUntil([&] { return list->findChild<QWidget*>(u"annualOutsideRow"_s) != nullptr; }));
    EXPECT_EQ(list->findChildren<QWidget*>(u"annualOutsideRow"_s).size(), int(2 * dashboard::kOutsideEntriesPerSide));
    list->findChild<QPushButton*>(u"close"_s)->click();
    ASSERT_TRUE(runUntil([&] { return !nav->routeOf(list) || nav->topmost() != nav->routeOf(list); }));
}

// The explanation fades in when the tab is first shown and stays put while the figures change;
// under reduced motion it is there at once.
TEST_F(AnnualAccounts, TheYearEndIntroFadesInOnceAndNotUnderReducedMotion)
{
    // Each round builds a new view, because a card that has already faded in could not show the
    // start again.
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced motion" : "motion");
        AppPreferencesState appearance;
        appearance.themeId = u"papier"_s;
        appearance.reduceMotion = reduced;
        // Applied before the view is built: its fade then has a length of 0 under reduced motion
        // and the usual one otherwise.
        applyTheme(*qApp, appearance, false);
        AnnualAccountsView* view = open(dossier.openYear);
        auto* fade = view->findChild<FadeSlideIn*>(u"annualYearEndIntroFade"_s);
        ASSERT_NE(fade, nullptr);
        // The page opens on its first tab, so the card on the year-end tab is still hidden and its
        // fade has not begun.
        EXPECT_EQ(fade->value(), 0.0) << "not shown yet";
        EXPECT_EQ(fade->durationMs(), reduced ? 0 : Motion::fadeSlideInMs);
        view->tabs()->setCurrentIndex(2);
        // Looked at straight after the tab change, with no event loop in between: the value can be
        // 1.0 here only if nothing was animated.
        if (reduced) {
            EXPECT_EQ(fade->value(), 1.0) << "no animation";
        }
        EXPECT_TRUE(runUntil([&] { return fade->value() == 1.0; }));

        // A new date reloads the statements and changes the figures around the card. The same
        // pointer afterwards shows that the card was kept and not built again, which would have
        // restarted the fade.
        view->setAsOf(QDate(2025, 6, 30));
        EXPECT_TRUE(runUntil([&] { return !view->statements()->loading(); }));
        drainEvents();
        EXPECT_EQ(view->findChild<FadeSlideIn*>(u"annualYearEndIntroFade"_s), fade) << "the same card, not faded again";
        EXPECT_EQ(fade->value(), 1.0);
        EXPECT_TRUE(fade->isVisible());
        nav->pop();
        drainEvents();
    }
    // The theme belongs to the application and not to the window, so the usual one is put back
    // after the round with reduced motion.
    useTheme(u"papier"_s);
}

TEST_F(AnnualAccounts, AnAsOfDateReloadsTheStatementsOnly)
{
    AnnualAccountsView* view = open(dossier.openYear);
    // Reads the log again at each call, so the waits below see new requests as they come in.
    const auto statements = [&] { return service().requestsTo(yearPath(dossier.openYear, "/financial-statements")); };
    ASSERT_EQ(statements().size(), 1u);
    // Without a chosen date the request leaves the end out, and the statements cover the whole
    // year.
    EXPECT_TRUE(queryOf(statements()[0], "to").empty());
    view->setAsOf(QDate(2025, 6, 30));
    ASSERT_TRUE(runUntil([&] { return statements().size() == 2u && !view->statements()->loading(); }));
    EXPECT_EQ(queryOf(statements()[1], "to"), "2025-06-30");
    // Still the single request from the opening: the balance by period does not depend on the
    // date.
    EXPECT_EQ(service().requestsTo(yearPath(dossier.openYear, "/balance-by-period")).size(), 1u);
    drainEvents();
    auto* asOf = view->findChild<QPushButton*>(u"annualAsOf"_s);
    ASSERT_NE(asOf, nullptr);
    EXPECT_EQ(asOf->text(), u"30/06/2025"_s);
    auto* clear = view->findChild<QWidget*>(u"annualAsOfClear"_s);
    ASSERT_NE(clear, nullptr);
    QTest::mouseClick(clear, Qt::LeftButton);
    // Clearing the date loads the statements a third time, again without an end, instead of going
    // back to the first answer.
    ASSERT_TRUE(runUntil([&] { return statements().size() == 3u && !view->statements()->loading(); }));
    EXPECT_TRUE(queryOf(statements()[2], "to").empty());
}

// The year-end card quotes what the closing books, the whole year's result, whatever date the
// statements are shown at; the statements' own result card follows the date.
TEST_F(AnnualAccounts, TheYearEndCardQuotesTheWholeYearAtAnyDate)
{
    AnnualAccountsView* view = open(dossier.openYear);
    // Finds the card by name at each call, in case a reload made it anew. A missing card gives an
    // empty text, which the check on wholeYear below turns into a failure.
    const auto cardValue = [&](const QString& name) {
        auto* card = view->findChild<KpiCard*>(name);
        return card ? card->value() : QString();
    };
    const QString wholeYear = cardValue(u"annualCurrentResult"_s);
    const QString statementsBefore = cardValue(u"annualResult"_s);
    ASSERT_FALSE(wholeYear.isEmpty());
    // With no date chosen, the two cards quote the same period and must agree. This is the
    // starting point for the comparison after the date changes.
    ASSERT_EQ(statementsBefore, wholeYear);

    view->setAsOf(QDate(2025, 1, 31));
    // Waits for every request in flight, not just the statements: an unchanged year-end card
    // proves something only when no answer that could change it is still on its way.
    ASSERT_TRUE(runUntil([&] { return !view->statements()->loading() && api->httpClient()->inFlight() == 0; }));
    drainEvents();
    // Makes sure that the date really moved a figure. If January equalled the whole year, the next
    // check would pass even for a card that followed the date.
    ASSERT_NE(cardValue(u"annualResult"_s), statementsBefore) << "the fixture's January differs from its year";
    EXPECT_EQ(cardValue(u"annualCurrentResult"_s), wholeYear);
}

TEST_F(AnnualAccounts, ExportsRunOneAtATimeAndOnlyTheStatementsAreDated)
{
    std::vector<std::pair<ExportRequest, QString>> asked;
    // The first download waits until the gate is named.
    QObject gate;
    bool held = true;
    ExportActions actions;
    // Stands in for the real download: it notes the request and the format, then waits for the
    // gate's name to change. While it waits, the view is in the middle of an export and its
    // buttons can be looked at.
    actions.download = [&](QWidget*, ExportRequest request, QString format, bool) -> QCoro::Task<void> {
        asked.emplace_back(request, format);
        if (held)
            co_await qCoro(&gate, &QObject::objectNameChanged);
    };
    // Built here and not through open(), because the view needs the recording actions. It gets no
    // callback for the next year, as nothing is closed in this test.
    auto* view = new AnnualAccountsView(*api, company, yearOf(dossier.openYear), {}, nullptr, actions);
    nav->open(RouteKind::page, view, {});
    nav->finishAnimations();
    ASSERT_TRUE(runUntil([&] { return !view->statements()->loading() && !view->periods()->loading(); }));
    view->setAsOf(QDate(2025, 6, 30));
    ASSERT_TRUE(runUntil([&] { return !view->statements()->loading(); }));
    drainEvents();

    const auto button = [&](const QString& code) {
        // Every export card names its button alike, so the card is found by its code first and the
        // button inside it.
        return view->findChild<QWidget*>(u"annualExport-"_s + code)->findChild<QPushButton*>(u"annualExportButton"_s);
    };
    button(u"financial-statements"_s)->click();
    ASSERT_TRUE(runUntil([&] { return asked.size() == 1; }));
    // The running export is named by its code and the chosen format with a colon between them, the
    // form that the busy check splits again.
    EXPECT_EQ(view->exporting(), std::optional(u"financial-statements:"_s + asked[0].second));
    EXPECT_EQ(asked[0].first.to, QDate(2025, 6, 30));
    EXPECT_EQ(asked[0].first.fiscalYearId, dossier.openYear);
    EXPECT_EQ(button(u"financial-statements"_s)->text(), u"Préparation…"_s);
    QPushButton* periods = button(u"balance-by-period"_s);
    EXPECT_FALSE(periods->isEnabled()) << "one export at a time";
    EXPECT_NE(periods->text(), u"Préparation…"_s) << "but only its own is busy";
    // Lowered before the gate is named, so the second export runs straight through: naming the
    // gate again with the same text would send no signal and leave it waiting.
    held = false;
    gate.setObjectName(u"open"_s);
    // The next export can start only once this one has ended, because its button stays disabled
    // until then.
    ASSERT_TRUE(runUntil([&] { return !view->exporting(); }));
    drainEvents();

    button(u"balance-by-period"_s)->click();
    ASSERT_TRUE(runUntil([&] { return asked.size() == 2 && !view->exporting(); }));
    EXPECT_EQ(asked[1].first.code, u"balance-by-period"_s);
    EXPECT_FALSE(asked[1].first.to.has_value()) << "the as-of date dates the statements only";
}

// An export makes its buttons again as it starts and as it ends: the keyboard stays on the one
// it pressed, on either tab, unless the user took it elsewhere while the export ran.
TEST_F(AnnualAccounts, TheKeyboardStaysOnTheExportButtonItPressed)
{
    // The tab matters because a button on a hidden tab can't take the keyboard. The last case
    // repeats the second but moves the focus away during the export, so that giving the focus back
    // is shown to stop when the user has gone elsewhere.
    struct Case {
        const char* name;
        int tab;
        QString code;
        bool movedAway; // the keyboard went to the tab bar while the export ran
    };
    const std::vector<Case> cases = {
        {"statements", 0, u"financial-statements"_s, false},
        {"periods", 1, u"balance-by-period"_s, false},
        {"keyboard moved away", 1, u"balance-by-period"_s, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new gate for each case: Qt sends objectNameChanged only when the name differs, so a
        // gate already called "open" would not release the next export.
        QObject gate;
        bool ended = false;
        ExportActions actions;
        actions.download = [&](QWidget*, ExportRequest, QString, bool) -> QCoro::Task<void> {
            co_await qCoro(&gate, &QObject::objectNameChanged);
            ended = true;
        };
        auto* view = new AnnualAccountsView(*api, company, yearOf(dossier.openYear), {}, nullptr, actions);
        nav->open(RouteKind::page, view, {});
        nav->finishAnimations();
        ASSERT_TRUE(runUntil([&] { return !view->statements()->loading() && !view->periods()->loading(); }));
        // The periods' button lies on a tab of its own: it is shown, and takes the keyboard,
        // only once that tab is chosen.
        view->tabs()->setCurrentIndex(c.tab);
        drainEvents();
        // Qt reports a focus widget only while one of the application's windows is active, so the
        // window is activated and waited for before any focus is set.
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(runUntil([&] { return window->isActiveWindow(); }));
        const auto button = [&] {
            return view->findChild<QWidget*>(u"annualExport-"_s + c.code)
                ->findChild<QPushButton*>(u"annualExportButton"_s);
        };
        // The view deletes this button when it makes its buttons again. A QPointer turns null at
        // that moment, where a plain pointer would be left dangling.
        QPointer<QPushButton> pressed = button();
        ASSERT_TRUE(runUntil([&] { return pressed && pressed->isVisible(); }));
        pressed->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(runUntil([&] { return QApplication::focusWidget() == pressed; }));
        // Pressed by keyboard, with the focus on the button, as in the situation under test; a
        // call to click() would not need the focus at all.
        QTest::keyClick(pressed, Qt::Key_Space);
        ASSERT_TRUE(runUntil([&] { return view->exporting().has_value(); }));
        drainEvents();
        // A guard for the test itself: if the button survived, it would simply keep the focus, and
        // the checks below would pass without anything having been restored.
        EXPECT_NE(button(), pressed.data()) << "the button was not made again";
        QWidget* elsewhere = view->tabs()->tabBar();
        if (c.movedAway) {
            elsewhere->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(runUntil([&] { return QApplication::focusWidget() == elsewhere; }));
        }
        gate.setObjectName(u"open"_s);
        // Waits both for the download to finish and for the view to clear its running export,
        // because the buttons are made again at the end too.
        ASSERT_TRUE(runUntil([&] { return ended && !view->exporting(); }));
        drainEvents();
        // The button is looked up again here, since the one that should hold the focus is the
        // newest and not the one that was pressed.
        QWidget* expected = c.movedAway ? elsewhere : static_cast<QWidget*>(button());
        QWidget* now = QApplication::focusWidget();
        EXPECT_EQ(now, expected) << "the keyboard went to "
                                 << (now ? now->metaObject()->className() + std::string(" ")
                                               + now->objectName().toStdString()
                                         : std::string("nowhere"));
    }
}

TEST_F(AnnualAccounts, OnlyABelgianDossierOffersTheTaxPreparationWhichOpensItsYear)
{
    std::vector<std::pair<QString, std::int64_t>> opened;
    // Stands in for the tax preparation screen and notes which dossier and year it was opened
    // with. The co_return makes the lambda a coroutine although it waits for nothing.
    registry.provide(BiztaxEntry{[&](QWidget*, ApiClient&, Company c, FiscalYear y) -> QCoro::Task<void> {
        opened.emplace_back(c.publicToken, y.id);
        co_return;
    }});
    ASSERT_TRUE(company.isBelgian());
    AnnualAccountsView* view = open(dossier.openYear);
    auto* button = view->findChild<QPushButton*>(u"annual-biztax"_s);
    ASSERT_NE(button, nullptr);
    button->click();
    ASSERT_TRUE(runUntil([&] { return !opened.empty(); }));
    // The view hands over its own company and year, so the preparation opens on what the user was
    // looking at.
    EXPECT_EQ(opened.front(), std::make_pair(company.publicToken, dossier.openYear));

    // Changes the fixture's copy of the company. The page already open keeps what it was built
    // with, so a second one is opened to see the effect.
    company.countryPack = u"FR"_s;
    view = open(dossier.openYear);
    EXPECT_EQ(view->findChild<QPushButton*>(u"annual-biztax"_s), nullptr);
    // Another action of the same page is still there, so the missing button comes from the country
    // and not from a page that failed to build.
    EXPECT_NE(view->findChild<QPushButton*>(u"annualMail"_s), nullptr);
}

TEST_F(AnnualAccounts, Pictures)
{
    const QString dir = shotDir();
    // Pictures are made on request: without a target folder the test is skipped, not failed.
    if (dir.isEmpty())
        GTEST_SKIP() << "KV_SHOT_DIR not set";
    QDir().mkpath(dir);
    const QStringList tabs = {u"statements"_s, u"periods"_s, u"year-end"_s, u"consistency"_s};
    // Seeded before the pages open, so that the pictures of the consistency tab show findings and
    // not three passed checks.
    service().data().seedYearEndFindings(dossier.token);
    for (const QString& theme : {u"papier"_s, u"encre"_s}) {
        useTheme(theme);
        AnnualAccountsView* view = open(dossier.openYear);
        paintAsScreen(*window, Palette::current());
        for (int i = 0; i < tabs.size(); ++i) {
            view->tabs()->setCurrentIndex(i);
            // The statements' cards have come in.
            ASSERT_TRUE(runUntil([&] {
                // Only visible cards are waited for. A card on a tab not yet chosen has not
                // started its fade, and waiting for it would never end.
                for (const FadeSlideIn* card : view->findChildren<FadeSlideIn*>())
                    if (card->isVisible() && card->value() < 1.0)
                        return false;
                return true;
            }));
            drainEvents();
            // One file for each tab and theme, for example annual-year-end-encre.png, which makes
            // eight pictures.
            kvtest::savePicture(window->grab(), dir + u"/annual-"_s + tabs[i] + u"-"_s + theme + u".png"_s);
        }
        nav->pop();
        nav->finishAnimations();
        drainEvents();
    }
    // The loop ends in the dark theme, and the theme is shared by the whole application, so the
    // light one is put back.
    useTheme(u"papier"_s);
}

} // namespace
