// The fixed-asset register against the test service: one asset unfolded at a time with its
// schedule's statuses and booking buttons, the period booking and the disposal as the user
// answers their dialogs, a refused new asset keeping its input, and the register's pictures in a
// light and a dark theme.
#include <gtest/gtest.h>

#include <functional>

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "features/dashboard/ui/fixed_asset_dialogs.h"
#include "features/dashboard/ui/fixed_assets_view.h"
#include "kit/controls/form_parts.h"
#include "kit/controls/message_bar.h"
#include "kit/grid/data_grid.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "support/kept_colours.h"
#include "support/memory_secret_store.h"
#include "support/navigator_window.h"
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

// Changes the one field on a copy of the shared state. The tests set it before open(), so the new
// view starts in the wanted form.
void assetsGridMode(bool on)
{
    auto state = AppPreferences::instance().state.value();
    state.gridMode = on;
    AppPreferences::instance().state.set(state);
}

// Builds a calendar year from 1 January to 31 December, so period 3 is March. The closed flag
// decides whether the register offers to book into the year.
FiscalYear yearOf(std::int64_t id, int year, bool closed)
{
    FiscalYear fiscal;
    fiscal.id = id;
    fiscal.code = QString::number(year);
    fiscal.startsOn = QDateTime(QDate(year, 1, 1), QTime(0, 0));
    fiscal.endsOn = QDateTime(QDate(year, 12, 31), QTime(0, 0));
    fiscal.isClosed = closed;
    return fiscal;
}

// Shows the register in a navigator window, because its dialogs are opened there and looked up
// from there. nav and view are plain pointers into that window and are renewed by open(). The
// clock stands at 15 March 2025, which the expected dates and the period number come from, and
// changes counts how often the register reports a booking to its workspace.
class FixedAssetsScreen : public TestServiceTest {
protected:
    void SetUp() override
    {
        AppLocale::instance().code.set(u"fr"_s);
        useTheme(u"papier"_s);
        api =
            std::make_unique<ApiClient>(ApiClient::dioFor(baseUrl().chopped(3)), prefs, store, identity, adminToken());
        dossier = books();
        company.publicToken = QString::fromStdString(dossier.token);
        // One closed and one open year, and none for 2026: the tests on booking buttons need all
        // three situations.
        company.fiscalYears = {yearOf(dossier.closedYear, 2024, true), yearOf(dossier.openYear, 2025, false)};
        open();
    }
    void TearDown() override
    {
        assetsGridMode(false);
        // The window takes the view and any open dialog with it, and draining then runs their
        // leftover events while api still exists.
        window.reset();
        drainEvents();
    }
    // May be called again within a test to rebuild the register after a change of settings, years
    // or forced answers. Widgets found before the call belong to the former window and must be
    // looked up again. changes keeps its count.
    void open()
    {
        nav = showNavigatorWindow(window, QSize(1400, 900));
        view = new FixedAssetsView(
            *api, company, [this] { ++changes; }, [] { return QDate(2025, 3, 15); });
        nav->open(RouteKind::page, view, {});
        // Brings the page to its final place, so clicks by position don't land on a page still
        // moving.
        nav->finishAnimations();
        ASSERT_TRUE(loaded());
    }
    // Waits for both conditions: during a reload the former list may still be there, so a value
    // alone doesn't prove that the new one has arrived. If no value comes, the wait runs out and
    // the result is false.
    bool loaded()
    {
        const bool done = runUntil([&] { return !view->query()->loading() && view->query()->value().has_value(); });
        drainEvents();
        return done;
    }
    // Takes the first row of that name, shown or hidden. Where rows may have been replaced, a test
    // has to filter for the visible one itself.
    QWidget* rowOf(std::int64_t id) const { return view->findChild<QWidget*>(u"assetRow-%1"_s.arg(id)); }
    // The schedule on screen: one folded away waits hidden for its deferred delete.
    QWidget* scheduleOf(std::int64_t id) const
    {
        for (QWidget* panel : view->findChildren<QWidget*>(u"assetSchedule-%1"_s.arg(id)))
            if (panel->isVisible())
                return panel;
        return nullptr;
    }
    // Amounts are grouped with no-break spaces; the expectations below are written with plain ones.
    static QString plain(QString text) { return text.replace(QChar(0x202F), u' ').replace(QChar(0xA0), u' '); }
    // A real click near the left edge at half height. It unfolds a folded asset and folds an
    // unfolded one. The ASSERT leaves only this helper, so the calling test goes on.
    void tap(std::int64_t id)
    {
        QWidget* row = rowOf(id);
        ASSERT_NE(row, nullptr) << id;
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(20, row->height() / 2));
        drainEvents();
    }
    // Gives the topmost dialog of the type asked for. The tests check it for null before use,
    // since a click may have opened none.
    template <typename T>
    T* dialog()
    {
        return topmostOf<T>(window.get(), nav);
    }
    // Reads the last request to the path whatever its method. The register's reload and the
    // creation of an asset share "/fixed-assets", so there it must be called before the next
    // reload. A body that isn't JSON gives a discarded value instead of an exception, and no
    // request at all gives null.
    Json lastBody(const std::string& tail)
    {
        const auto sent = service().requestsTo(dossier.path() + tail);
        return sent.empty() ? Json() : Json::parse(sent.back().body, nullptr, false);
    }

    Preferences prefs;
    MemorySecretStore store;
    DeviceIdentity identity{store, prefs};
    std::unique_ptr<ApiClient> api;
    kvts::DossierBooks dossier;
    Company company;
    std::unique_ptr<QWidget> window;
    Navigator* nav = nullptr;
    FixedAssetsView* view = nullptr;
    int changes = 0;
};

TEST_F(FixedAssetsScreen, OneAssetUnfoldsAtATimeWithItsScheduleAndActions)
{
    // The seeded register has six assets; the test that creates one waits for the seventh.
    ASSERT_EQ(view->query()->value()->size(), 6u);
    tap(804);
    EXPECT_EQ(view->expandedAsset(), 804);
    QWidget* server = scheduleOf(804);
    ASSERT_NE(server, nullptr);
    // Half of the year's 3 360,00 is booked, so the line is neither planned nor done, and its
    // button must still be offered for the rest.
    EXPECT_EQ(plain(server->findChild<QLabel*>(u"scheduleStatus-2025"_s)->text()), u"partiel 1 680,00 / 3 360,00"_s);
    EXPECT_EQ(server->findChild<QLabel*>(u"scheduleStatus-2026"_s)->text(), u"Prévue"_s);
    EXPECT_NE(server->findChild<QPushButton*>(u"assetBookYear-2025"_s), nullptr) << "partial, in an open year";
    EXPECT_EQ(server->findChild<QPushButton*>(u"assetBookYear-2026"_s), nullptr) << "no fiscal year covers 2026";
    EXPECT_NE(server->findChild<QPushButton*>(u"assetDispose"_s), nullptr);

    // Opening a second asset without folding the first shows that the register folds it by itself.
    tap(806);
    EXPECT_EQ(view->expandedAsset(), 806);
    EXPECT_EQ(scheduleOf(804), nullptr) << "the first folds";
    QWidget* car = scheduleOf(806);
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->findChild<QPushButton*>(u"assetDispose"_s), nullptr) << "already disposed of";
    EXPECT_TRUE(car->findChildren<QPushButton*>().isEmpty()) << "no year to book either";
    EXPECT_EQ(plain(car->findChild<QLabel*>(u"assetDisposedPill"_s)->text()),
              u"Sortie le 30/09/2025 · prix 14 500,00"_s);

    // A second tap on the same row folds it and leaves no asset unfolded.
    tap(806);
    EXPECT_EQ(view->expandedAsset(), std::nullopt);
}

// A register of many assets shows them a page at a time in the list form, each page on demand;
// the rows of a later page unfold like the first ones.
TEST_F(FixedAssetsScreen, ALongRegisterIsListedAPageAtATime)
{
    // 130 assets make two full pages of 50 and one of 30. Their ids start at 10000, well away from
    // the seeded ones.
    Json assets = Json::array();
    for (int i = 0; i < 130; ++i)
        assets.push_back({{"id", 10000 + i},
                          {"name", "Laptop " + std::to_string(i)},
                          {"acquisition_date", "2025-01-10"},
                          {"acquisition_cost", "1200.00"},
                          {"useful_life_years", 3},
                          {"lines", Json::array()}});
    // Forced for one request only and before open(), so the first load of the new view receives
    // it.
    service().forceAnswer(dossier.path() + "/fixed-assets", {.status = 200, .body = assets}, 1);
    open();
    ASSERT_EQ(view->query()->value()->size(), 130u);
    // The rows of an earlier page wait hidden for their deferred delete: only shown ones count.
    const auto shownRow = [&](std::int64_t id) -> QWidget* {
        for (QWidget* row : view->findChildren<QWidget*>(u"assetRow-%1"_s.arg(id)))
            if (row->isVisible())
                return row;
        return nullptr;
    };
    // Asks for each of the 130 ids in turn, so the count can't be raised by a row shown twice.
    const auto shownRows = [&] {
        int n = 0;
        for (int i = 0; i < 130; ++i)
            n += shownRow(10000 + i) != nullptr;
        return n;
    };
    EXPECT_EQ(shownRows(), 50);
    // Looked up afresh at each use, as a click may replace the button. The cast gives both returns
    // the same type, without which the lambda's result type could not be deduced.
    auto more = [&] {
        for (auto* button : view->findChildren<QPushButton*>(u"assetsMore"_s))
            if (button->isVisible())
                return button;
        return static_cast<QPushButton*>(nullptr);
    };
    ASSERT_NE(more(), nullptr);
    // 130 less the 50 shown leaves 80. The next click shows 100 rows, and the last adds only the
    // 30 that remain.
    EXPECT_EQ(more()->text(), u"Afficher plus (encore 80)"_s);
    more()->click();
    drainEvents();
    EXPECT_EQ(shownRows(), 100);
    more()->click();
    drainEvents();
    EXPECT_EQ(shownRows(), 130);
    EXPECT_EQ(more(), nullptr) << "nothing left to show";
    // The asset at index 120 lies on the third page, so its row exists only after both clicks.
    QWidget* late = shownRow(10120);
    ASSERT_NE(late, nullptr);
    QTest::mouseClick(late, Qt::LeftButton, {}, QPoint(20, late->height() / 2));
    drainEvents();
    EXPECT_EQ(view->expandedAsset(), 10120);
    EXPECT_NE(scheduleOf(10120), nullptr);
    EXPECT_EQ(shownRows(), 130) << "unfolding keeps the pages shown";
}

TEST_F(FixedAssetsScreen, ADisposedAssetHasNoNetBookValueLeft)
{
    // The car was sold in September with two years of its schedule still to come: it left the
    // balance sheet, so nothing of its cost is carried as a value any more.
    const auto net = [&](std::int64_t id) {
        // A missing row or label gives a text that can't equal "0,00", so the check on the car
        // fails with a readable message rather than a crash.
        QWidget* row = rowOf(id);
        auto* label = row ? row->findChild<QLabel*>(u"assetNetValue"_s) : nullptr;
        return label ? plain(label->text()) : u"(none)"_s;
    };
    EXPECT_EQ(net(806), u"0,00"_s);
    EXPECT_NE(net(802), u"0,00"_s) << "a van still held keeps what is not depreciated yet";
}

TEST_F(FixedAssetsScreen, APeriodBookingSendsTheChosenPeriodAndTellsTheWorkspace)
{
    view->findChild<QPushButton*>(u"assetsBookPeriod"_s)->click();
    auto* asked = dialog<PeriodBookingDialog>();
    ASSERT_NE(asked, nullptr);
    // 2024 is closed, so 2025 is the only year the dialog can propose, and the clock in March
    // gives period 3.
    EXPECT_EQ(asked->choice()->year.id, dossier.openYear) << "the last open year";
    EXPECT_EQ(asked->choice()->number, 3) << "March of a calendar year";
    asked->findChild<QPushButton*>(u"periodBook"_s)->click();
    // The callback tells that the booking came back. The request is read only after it, and the
    // busy state only after the reload has ended.
    ASSERT_TRUE(runUntil([&] { return changes == 1; }));
    EXPECT_EQ(lastBody("/fixed-assets/book-period/" + std::to_string(dossier.openYear)), (Json{{"period_number", 3}}));
    ASSERT_TRUE(loaded());
    EXPECT_FALSE(view->periodBookingRunning());
}

TEST_F(FixedAssetsScreen, APeriodWithNothingToBookOnlyReloads)
{
    const std::string route = dossier.path() + "/fixed-assets/book-period/" + std::to_string(dossier.openYear);
    // The service accepts the request but returns no entry, and the period's text from this answer
    // must appear in the message.
    service().forceAnswer(route, {.status = 200, .body = Json{{"entry", nullptr}, {"period", "03/2025"}}}, 1);
    // Counted before the click, so the wait below sees a new load and not the one made when the
    // register opened.
    const auto loads = service().requestsTo(dossier.path() + "/fixed-assets").size();
    view->findChild<QPushButton*>(u"assetsBookPeriod"_s)->click();
    auto* asked = dialog<PeriodBookingDialog>();
    ASSERT_NE(asked, nullptr);
    asked->findChild<QPushButton*>(u"periodBook"_s)->click();
    ASSERT_TRUE(runUntil([&] { return MessageBar::current(view) != nullptr; }));
    EXPECT_EQ(MessageBar::current(view)->text(), u"Aucune dotation à comptabiliser pour 03/2025."_s);
    ASSERT_TRUE(runUntil([&] { return service().requestsTo(dossier.path() + "/fixed-assets").size() > loads; }))
        << "the register reloads all the same";
    EXPECT_EQ(changes, 0) << "no entry, nothing for the workspace";
}

TEST_F(FixedAssetsScreen, WithEveryYearClosedThePeriodButtonAsksNothing)
{
    // The register from SetUp was built with an open year, so it is dropped before the years are
    // changed and a new one is opened on the changed company.
    window.reset();
    drainEvents();
    for (auto& year : company.fiscalYears)
        year.isClosed = true;
    open();
    view->findChild<QPushButton*>(u"assetsBookPeriod"_s)->click();
    drainEvents();
    // Searches the whole window, so a dialog that exists but isn't shown would be noticed too.
    EXPECT_TRUE(window->findChildren<PeriodBookingDialog*>().isEmpty());
    EXPECT_FALSE(view->periodBookingRunning());
}

TEST_F(FixedAssetsScreen, ADisposalWaitsForAReadablePrice)
{
    tap(802);
    scheduleOf(802)->findChild<QPushButton*>(u"assetDispose"_s)->click();
    auto* asked = dialog<DisposalDialog>();
    ASSERT_NE(asked, nullptr);
    // The dot groups thousands here. Taken for a decimal point it would turn 1500 into 1.5, so the
    // field must refuse the text, and no request may leave.
    asked->priceField()->edit()->setText(u"1.500,00"_s);
    asked->disposeButton()->click();
    drainEvents();
    EXPECT_FALSE(asked->priceField()->error().isEmpty()) << "a Belgian grouping must not scrap the van";
    EXPECT_TRUE(service().requestsTo(dossier.path() + "/fixed-assets/802/dispose").empty());

    // The same dialog goes on after the refusal. The space is dropped, the comma becomes a point
    // and the cents are filled up: "1 500,5" is sent as "1500.50".
    asked->priceField()->edit()->setText(u"1 500,5"_s);
    // A label of blanks counts as none: the body expected below has only the date, taken from the
    // fixed clock, and the price.
    asked->labelField()->edit()->setText(u"   "_s);
    asked->disposeButton()->click();
    ASSERT_TRUE(runUntil([&] { return changes == 1; }));
    EXPECT_EQ(lastBody("/fixed-assets/802/dispose"), (Json{{"date", "2025-03-15"}, {"sale_price", "1500.50"}}));
    ASSERT_TRUE(loaded());
    EXPECT_EQ(view->busyAsset(), std::nullopt);
}

TEST_F(FixedAssetsScreen, ARefusedDisposalShowsTheStatusFieldsMessage)
{
    // The answer carries a general message and one under "status". The user must read the second,
    // which gives the reason.
    service().forceAnswer(
        dossier.path() + "/fixed-assets/801/dispose",
        {.status = 422,
         .body = Json{{"message", "Invalid data"},
                      {"errors", Json{{"status", Json::array({"The asset is fully written off."})}}}}},
        1);
    tap(801);
    scheduleOf(801)->findChild<QPushButton*>(u"assetDispose"_s)->click();
    auto* asked = dialog<DisposalDialog>();
    ASSERT_NE(asked, nullptr);
    asked->disposeButton()->click();
    ASSERT_TRUE(runUntil([&] { return MessageBar::current(view) != nullptr; }));
    EXPECT_EQ(MessageBar::current(view)->text(), u"The asset is fully written off."_s);
    EXPECT_EQ(changes, 0);
    // The asset must be released after a refusal too, or its buttons would stay blocked.
    EXPECT_EQ(view->busyAsset(), std::nullopt);
}

TEST_F(FixedAssetsScreen, ARefusedNewAssetKeepsTheInputAndATakenOneOnlyReloads)
{
    view->findChild<QPushButton*>(u"assetsNew"_s)->click();
    auto* form = dialog<NewFixedAssetDialog>();
    ASSERT_NE(form, nullptr);
    // Sent with nothing filled in: the checks run in the form, so the two required fields show
    // their error without an answer from the service.
    form->createButton()->click();
    drainEvents();
    EXPECT_EQ(form->field(dashboard::AssetField::name)->error(), u"Requis"_s);
    EXPECT_EQ(form->field(dashboard::AssetField::cost)->error(), u"Requis"_s);
    EXPECT_TRUE(form->field(dashboard::AssetField::life)->error().isEmpty()) << "five years by default";

    form->field(dashboard::AssetField::name)->edit()->setText(u"Imprimante multifonction"_s);
    form->field(dashboard::AssetField::cost)->edit()->setText(u"1 250,5"_s);
    // Refuses one request only, so the second press of the button below reaches the service's own
    // handling.
    service().forceAnswer(dossier.path() + "/fixed-assets", {.status = 422, .body = Json{{"message", "Refused"}}}, 1);
    form->createButton()->click();
    ASSERT_TRUE(runUntil([&] { return form->errorLabel()->isVisible(); }));
    EXPECT_EQ(form->errorLabel()->text(), u"Refused"_s);
    EXPECT_FALSE(form->isSaving());
    EXPECT_EQ(form->field(dashboard::AssetField::name)->text(), u"Imprimante multifonction"_s);
    // Read before the second press, because the register's next reload uses the same path and
    // would then be the last request. The untouched fields show their defaults: today as the start
    // date and pro rata on.
    const Json refused = lastBody("/fixed-assets");
    EXPECT_EQ(refused["acquisition_cost"], "1250.50");
    EXPECT_EQ(refused["start_date"], "2025-03-15");
    EXPECT_EQ(refused["prorata_temporis"], true);

    // Pressed again without typing anything, which works only because the form kept its input. The
    // register then grows from six assets to seven.
    form->createButton()->click();
    ASSERT_TRUE(runUntil([&] { return view->query()->value() && view->query()->value()->size() == 7u; }));
    EXPECT_EQ(changes, 0) << "a new asset books no entry";
}

// Each change the register makes, answered with a body the records cannot read, may have been
// made: the user reads so in French (not the reader's English), nothing stays busy, the register
// is read again, and the new-asset form closes rather than offering "Créer" a second time.
TEST_F(FixedAssetsScreen, AnUnreadableAnswerSaysItMayBeDoneAndReadsTheRegisterAgain)
{
    const std::string year = std::to_string(dossier.openYear);
    // Each case names the route to answer wrongly, the body to send and the clicks that lead to
    // the request. The bodies are valid JSON with status 200, but strings or arrays and not the
    // object a record is read from. An ASSERT inside an act leaves only that act.
    const struct {
        const char* name;
        std::string route;
        Json body;
        std::function<void()> act;
    } cases[] = {
        {"new asset", "/fixed-assets", Json(""),
         [&] {
             view->findChild<QPushButton*>(u"assetsNew"_s)->click();
             auto* form = dialog<NewFixedAssetDialog>();
             ASSERT_NE(form, nullptr);
             form->field(dashboard::AssetField::name)->edit()->setText(u"Imprimante multifonction"_s);
             form->field(dashboard::AssetField::cost)->edit()->setText(u"1 250,5"_s);
             form->createButton()->click();
         }},
        {"one year", "/fixed-assets/804/book/" + year, Json::array(),
         [&] {
             tap(804);
             scheduleOf(804)->findChild<QPushButton*>(u"assetBookYear-2025"_s)->click();
         }},
        {"a period", "/fixed-assets/book-period/" + year, Json::array({1, 2}),
         [&] {
             view->findChild<QPushButton*>(u"assetsBookPeriod"_s)->click();
             auto* asked = dialog<PeriodBookingDialog>();
             ASSERT_NE(asked, nullptr);
             asked->findChild<QPushButton*>(u"periodBook"_s)->click();
         }},
        {"a disposal", "/fixed-assets/802/dispose", Json::array(),
         [&] {
             tap(802);
             scheduleOf(802)->findChild<QPushButton*>(u"assetDispose"_s)->click();
             auto* asked = dialog<DisposalDialog>();
             ASSERT_NE(asked, nullptr);
             asked->disposeButton()->click();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the message of the round before, otherwise the wait below could be met by an old
        // one.
        MessageBar::hideCurrent(view);
        drainEvents();
        const auto loads = service().requestsTo(dossier.path() + "/fixed-assets").size();
        // For the new asset the forced route is also the one the register loads from. The creation
        // is sent first and uses up the single forced answer, so the reload gets the real list.
        service().forceAnswer(dossier.path() + c.route, {.status = 200, .body = c.body}, 1);
        c.act();
        ASSERT_TRUE(runUntil([&] {
            return MessageBar::current(view) && service().requestsTo(dossier.path() + "/fixed-assets").size() > loads;
        }));
        EXPECT_EQ(MessageBar::current(view)->text(), Strings::of(u"error.unsure_outcome"_s));
        ASSERT_TRUE(loaded());
        EXPECT_EQ(view->busyAsset(), std::nullopt);
        EXPECT_FALSE(view->periodBookingRunning());
        EXPECT_TRUE(window->findChildren<NewFixedAssetDialog*>().isEmpty()) << "no second \"Créer\"";
        // Only requests that change something are counted, because the new asset shares its path
        // with the reloads. Exactly one shows that the unclear answer didn't make the client send
        // the change again.
        std::size_t sent = 0;
        for (const auto& r : service().requestsTo(dossier.path() + c.route))
            sent += r.method != "GET";
        EXPECT_EQ(sent, 1u);
    }
}

TEST_F(FixedAssetsScreen, AYearBookedFromTheGridsScheduleClosesIt)
{
    // The form is chosen before open(), which replaces the list built in SetUp.
    assetsGridMode(true);
    open();
    auto* grid = view->findChild<DataGrid*>(u"assetsGrid"_s);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->columns().size(), 9);
    EXPECT_TRUE(grid->totalsShown()) << "cost and net value are summed";
    // The reference and the iterator point into the list the view holds now. A reload may replace
    // that list, so neither is used once the booking has begun.
    const auto& assets = *view->query()->value();
    const auto server = std::find_if(assets.begin(), assets.end(), [](const FixedAsset& a) { return a.id == 804; });
    ASSERT_NE(server, assets.end());
    // Started without waiting for its end, because the schedule stays open until the test itself
    // clicks in it.
    launch(view->openSchedule(*server), u"test schedule"_s);
    auto* shown = dialog<WideAlertDialog>();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(view->scheduleDialogOpen());
    auto* book = shown->findChild<QPushButton*>(u"assetBookYear-2025"_s);
    ASSERT_NE(book, nullptr);
    book->click();
    // Both must hold: the workspace is told of the entry, and the schedule, now out of date,
    // closes by itself.
    ASSERT_TRUE(runUntil([&] { return changes == 1 && !view->scheduleDialogOpen(); }));
    EXPECT_EQ(
        service().requestsTo(dossier.path() + "/fixed-assets/804/book/" + std::to_string(dossier.openYear)).size(), 1u);
    ASSERT_TRUE(loaded());
}

// Needs a picture folder and is skipped without one. It writes the list and the grid form in each
// theme, four pictures in all.
TEST_F(FixedAssetsScreen, Pictures)
{
    const QString dir = shotDir();
    if (dir.isEmpty())
        GTEST_SKIP() << "KV_SHOT_DIR not set";
    QDir().mkpath(dir);
    for (const QString& theme : {u"papier"_s, u"encre"_s}) {
        useTheme(theme);
        // Rebuilds the register so that it is drawn in the chosen theme from the start. A change
        // of theme on an open register has its own test.
        open();
        paintAsScreen(*window, Palette::current());
        tap(804);
        kvtest::savePicture(window->grab(), dir + u"/fixed-assets-"_s + theme + u".png"_s);
        assetsGridMode(true);
        open();
        paintAsScreen(*window, Palette::current());
        kvtest::savePicture(window->grab(), dir + u"/fixed-assets-grid-"_s + theme + u".png"_s);
        // Without this the next theme's first picture would show the grid, where there is no row
        // to tap.
        assetsGridMode(false);
    }
    useTheme(u"papier"_s);
}

} // namespace

// A theme chosen with the register open, in either form and with an asset unfolded: none of
// its texts keeps the former theme's colour (the side texts kept the light theme's grey).
TEST_F(FixedAssetsScreen, AThemeChosenWhileOpenLeavesNoColourOfTheFormerTheme)
{
    // Each round starts in the light theme and switches with the register open, without calling
    // open() again: a rebuilt view would take the new colours anyway and prove nothing.
    for (const bool gridForm : {false, true}) {
        SCOPED_TRACE(gridForm ? "grid" : "list");
        useTheme(u"papier"_s);
        assetsGridMode(gridForm);
        open();
        if (!gridForm)
            tap(804);
        // A copy taken before the switch, since afterwards the current palette is the new one and
        // the former colours could no longer be compared.
        const Palette former = Palette::current();
        useTheme(u"encre"_s);
        drainEvents();
        // The helper returns what it finds as a list of texts, so a failure shows which ones kept
        // an old colour.
        EXPECT_EQ(kvtest::keptColours(view, former), QStringList());
        // The pictures are an extra here: unlike the test above, this one does its check without a
        // folder and only leaves out the files.
        if (const QString dir = shotDir(); !dir.isEmpty()) {
            QDir().mkpath(dir);
            paintAsScreen(*window, Palette::current());
            kvtest::savePicture(window->grab(), dir + (gridForm ? u"/fixed-assets-grid-"_s : u"/fixed-assets-"_s)
                                                    + u"after-switch-encre.png"_s);
        }
    }
    assetsGridMode(false);
    // TearDown resets the grid mode but not the theme, so the light one is put back here for
    // whatever runs next.
    useTheme(u"papier"_s);
}
