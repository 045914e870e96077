// The dashboard and trial balance tabs against the test service: what the period chips ask
// for, the chart switch and its hover, the trial balance's figures by the Belgian, French and
// Luxembourg charts, its table and grid forms, and their pictures in a light and a dark theme.
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include <map>

#include "features/dashboard/logic/dashboard_rules.h"
#include "features/dashboard/ui/dashboard_view.h"
#include "features/dashboard/ui/monthly_chart.h"
#include "features/dashboard/ui/trial_balance_view.h"
#include "kit/grid/data_grid.h"
#include "features/dashboard/ui/kpi_card.h"
#include "l10n/app_locale.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "support/memory_secret_store.h"
#include "support/screen_theme.h"
#include "support/test_service_fixture.h"
#include "support/wait.h"
#include "theme/palette.h"
#include "util/app_preferences.h"
#include "util/formats.h"
#include "util/preferences.h"

using namespace kv;
using namespace kvtest;
using namespace Qt::StringLiterals;

namespace {

// Works on a copy of the whole preference state and sets it back with one field changed, so the
// number format and other settings stay as they were. The instance is shared by the whole process,
// which is why TearDown switches the mode off again.
void balanceGridMode(bool on)
{
    auto state = AppPreferences::instance().state.value();
    state.gridMode = on;
    AppPreferences::instance().state.set(state);
}

// Expected figures go through the same formatter and number format as the cards, so a comparison
// depends on the amount and not on which separators the preferences hold. The language is fixed to
// French, as SetUp sets it.
QString amountText(int units)
{
    return formatAmount(Decimal(units), AppPreferences::instance().state.value().numberFormat, u"fr"_s);
}

// Holds one view at a time in host, built on a client that talks to the test service. The members
// are declared in dependency order: identity refers to store and prefs, api is built from all
// three, and host comes later still, so a view is destroyed before the client it uses.
class DashboardViews : public TestServiceTest {
protected:
    void SetUp() override
    {
        AppLocale::instance().code.set(u"fr"_s);
        useTheme(u"papier"_s);
        api =
            std::make_unique<ApiClient>(ApiClient::dioFor(baseUrl().chopped(3)), prefs, store, identity, adminToken());
        dossier = books();
        // Only the public token and the year's id come from the seeded books. The id must be the
        // seeded open year, because dashboardPath() looks for requests under the same id.
        company.publicToken = QString::fromStdString(dossier.token);
        year.id = dossier.openYear;
        year.code = u"2025"_s;
        year.startsOn = QDateTime(QDate(2025, 1, 1), QTime(0, 0));
        year.endsOn = QDateTime(QDate(2025, 12, 31), QTime(0, 0));
    }
    void TearDown() override
    {
        // The view goes before the mode is reset, so that preference change doesn't rebuild a form
        // in a view about to be destroyed. Draining last lets the events still queued run while
        // the fixture's members exist.
        host.reset();
        balanceGridMode(false);
        drainEvents();
    }
    // Serves both to read the logged requests and to force an answer. It carries no query, so
    // requests for different periods are all found under it.
    std::string dashboardPath() const
    {
        return dossier.path() + "/fiscal-years/" + std::to_string(dossier.openYear) + "/dashboard";
    }
    // Takes ownership of the view and destroys the one shown before, so pointers from an earlier
    // call must not be used afterwards. The wait ends on a value or on an error, so a test that
    // needs the value has to check for it. EXPECT is used because ASSERT can't return from a
    // function with a result.
    template <typename View>
    View* show(View* view, QSize size = {1180, 900})
    {
        host.reset(view);
        view->resize(size);
        view->show();
        EXPECT_TRUE(runUntil([&] { return view->query()->value().has_value() || view->query()->error(); }));
        drainEvents();
        return view;
    }
    // Fixes the clock at 10:00 on the given day, which makes the period chips give the same dates
    // on every run. Tabs the view asks to open are appended to opened in the order of the clicks.
    DashboardView* dashboardOn(QDate today)
    {
        return show(new DashboardView(
            *api, company, year, [this](const QString& tab) { opened << tab; },
            [today] { return QDateTime(today, QTime(10, 0)); }));
    }
    // Looks for the key alone, whatever its value, so it can prove that a parameter was not sent
    // at all.
    bool hasQuery(const kvts::LoggedRequest& request, const std::string& name) const
    {
        for (const auto& item : request.query)
            if (item.key == name)
                return true;
        return false;
    }

    Preferences prefs;
    MemorySecretStore store;
    DeviceIdentity identity{store, prefs};
    std::unique_ptr<ApiClient> api;
    kvts::DossierBooks dossier;
    Company company;
    FiscalYear year;
    std::unique_ptr<QWidget> host;
    QStringList opened;
};

TEST_F(DashboardViews, EachChipAsksForItsOwnDates)
{
    // The 31st of March has no counterpart in February, and 2024 is a leap year, so this date
    // tests the month arithmetic at its edge. It also lies outside the fiscal year 2025: the chips
    // follow the clock, not the year's dates.
    DashboardView* view = dashboardOn(QDate(2024, 3, 31));
    auto sent = service().requestsTo(dashboardPath());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sent[0].query.empty()) << "the fiscal year is the service's own default";

    // Relies on the click marking the query as loading at once: the wait then lasts until the
    // answer is in. A chip that asks nothing leaves the query idle, so the wait ends immediately
    // and the request count can be compared.
    const auto click = [&](const QString& name) {
        auto* chip = view->findChild<QPushButton*>(name);
        EXPECT_NE(chip, nullptr) << name.toStdString();
        chip->click();
        runUntil([&] { return !view->query()->loading(); });
    };
    click(u"dash-period-month"_s);
    sent = service().requestsTo(dashboardPath());
    ASSERT_EQ(sent.size(), 2u);
    // From 3 to 31 March is 29 days with both ends counted. The raw query is compared, so the
    // order of the parameters and the date format are fixed as well.
    EXPECT_EQ(sent[1].rawQuery, "from=2024-03-03&to=2024-03-31") << "29 February plus three days";
    EXPECT_EQ(view->findChild<QLabel*>(u"dashSubtitle"_s)->text(),
              u"Du 03/03/2024 au 31/03/2024 : chiffres clés, TVA de la période, trésorerie et à faire."_s);

    click(u"dash-period-month"_s);
    EXPECT_EQ(service().requestsTo(dashboardPath()).size(), 2u) << "the current chip asks nothing";

    click(u"dash-period-all"_s);
    sent = service().requestsTo(dashboardPath());
    ASSERT_EQ(sent.size(), 3u);
    // The whole history is asked for by name and not by a pair of dates, hence the check that the
    // former chip's "from" has not been carried over.
    EXPECT_EQ(sent[2].rawQuery, "range=all");
    EXPECT_FALSE(hasQuery(sent[2], "from"));
}

// The to-do chips count in their language's form: one form for 0 and 1 in French, for 1 in
// the others, never "document(s)".
TEST_F(DashboardViews, TheToDoChipsCountInTheirLanguagesForm)
{
    // French and Dutch get the same counts, 1, 0 and 2, to show where they differ: 0 takes the
    // singular "mouvement bancaire" but the plural "bankbewegingen". English has 1 twice beside a
    // plural, and German puts 2, 1 and 0 side by side.
    const struct {
        const char* language;
        int documents, bank, entries;
        QString documentsText, bankText, entriesText;
    } cases[] = {
        {"fr", 1, 0, 2, u"1 document à valider"_s, u"0 mouvement bancaire à rapprocher"_s, u"2 écritures"_s},
        {"nl", 1, 0, 2, u"1 document te valideren"_s, u"0 bankbewegingen af te stemmen"_s, u"2 boekingen"_s},
        {"en", 3, 1, 1, u"3 documents to validate"_s, u"1 bank movement to reconcile"_s, u"1 entry"_s},
        {"de", 2, 1, 0, u"2 Belege zu prüfen"_s, u"1 Bankbewegung abzugleichen"_s, u"0 Buchungen"_s},
    };
    for (const auto& c : cases) {
        // The language is set before the view is built, so each round reads texts made in that
        // language from the start.
        AppLocale::instance().code.set(QString::fromLatin1(c.language));
        // Amounts are zero and the lists empty, since the chips depend on the last three counts
        // only.
        const Json answer = {{"kpis",
                              {{"result", 0},
                               {"revenue", 0},
                               {"expenses", 0},
                               {"bank_balance", 0},
                               {"customers_open", 0},
                               {"suppliers_open", 0},
                               {"documents_to_validate", c.documents},
                               {"bank_to_match", c.bank},
                               {"entries_count", c.entries}}},
                             {"vat", Json::object()},
                             {"source", "books"},
                             {"monthly", Json::array()},
                             {"top_customers", Json::array()},
                             {"top_suppliers", Json::array()}};
        // Must come before the view exists, because the view sends its request on opening. The
        // answer is forced for one request, so each round sets its own.
        service().forceAnswer(dashboardPath(), {.status = 200, .body = answer}, 1);
        DashboardView* view = dashboardOn(QDate(2025, 6, 30));
        // A missing button gives an empty text, so the comparison fails with the language's name
        // instead of crashing on a null pointer.
        const auto chip = [&](const char16_t* name) {
            auto* button = view->findChild<QPushButton*>(QString::fromUtf16(name));
            return button ? button->text() : QString();
        };
        EXPECT_EQ(chip(u"dashTodoDocuments"), c.documentsText) << c.language;
        EXPECT_EQ(chip(u"dashTodoBank"), c.bankText) << c.language;
        EXPECT_EQ(chip(u"dashTodoEntries"), c.entriesText) << c.language;
    }
    // The locale is shared by the process, and TearDown doesn't reset it, so tests outside this
    // fixture would otherwise start in German.
    AppLocale::instance().code.set(u"fr"_s);
}

TEST_F(DashboardViews, FiguresOpenTheirTabsAndTheChartKeepsItsType)
{
    DashboardView* view = dashboardOn(QDate(2025, 6, 30));
    ASSERT_NE(view->chart(), nullptr);
    auto* area = view->findChild<QToolButton*>(u"dash-chart-area"_s);
    area->click();
    // The chart is fetched again after the click rather than kept from before, because switching
    // the type may replace the widget.
    MonthlyChart* chart = view->chart();
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->kind(), MonthlyChart::Kind::area);
    // The last pixel column belongs to the last month: with twelve labels the hovered index must
    // be 11, not 12. The height plays no part, so the middle will do.
    QTest::mouseMove(chart, QPoint(chart->width() - 1, chart->height() / 2));
    EXPECT_EQ(chart->hovered(), int(chart->labels().size()) - 1) << "the right-most cell";

    // A card is no push button, so it gets a real mouse click, while the to-do chip can be clicked
    // directly. The list compared below also fixes the order of the two.
    QTest::mouseClick(view->findChild<KpiCard*>(u"dashKpiBank"_s), Qt::LeftButton);
    view->findChild<QPushButton*>(u"dashTodoDocuments"_s)->click();
    EXPECT_EQ(opened, (QStringList{u"bank"_s, u"documents"_s}));

    // A new dashboard (another year, a return to the tab) shows the type last chosen.
    DashboardView* again = dashboardOn(QDate(2025, 6, 30));
    // The first view was destroyed when this one was shown, so the chosen type must be kept
    // somewhere outside the view.
    ASSERT_NE(again->chart(), nullptr);
    EXPECT_EQ(again->chart()->kind(), MonthlyChart::Kind::area);
    // Puts the bars back, since the choice outlives the view and would otherwise carry over into
    // later tests.
    again->findChild<QToolButton*>(u"dash-chart-bars"_s)->click();
}

// Names and labels the service leaves empty or sends as numbers read as text, never "null",
// and a top list far longer than the service's usual few parties is cut, not drawn whole.
TEST_F(DashboardViews, OddTextsReadAsTextAndALongTopListIsCut)
{
    // The list has 502 parties: two with odd names, then "Client 0" to "Client 499". With fifty
    // rows shown, the first two leave room for 48 clients, so "Client 47" is the last one in and
    // "Client 48" the first one out.
    kvts::Json customers = kvts::Json::array();
    customers.push_back({{"name", nullptr}, {"amount", 300}});
    customers.push_back({{"name", 4711}, {"amount", "200.5"}});
    for (int i = 0; i < 500; ++i)
        customers.push_back({{"name", "Client " + std::to_string(i)}, {"amount", 1}});
    kvts::ForcedAnswer answer;
    answer.status = 200;
    // Most figures are left out altogether, and others come as null or as a number in a string.
    // The view must still end with a value and not an error.
    answer.body = kvts::Json{{"kpis", {{"documents_to_validate", nullptr}}},
                             {"vat", {{"amount_due", 0}, {"amount_refund", "1250"}, {"label", nullptr}}},
                             {"monthly", kvts::Json::array({{{"month", nullptr}, {"revenue", 10}, {"expenses", 5}}})},
                             {"top_customers", customers},
                             {"top_suppliers", kvts::Json::array({{{"name", true}, {"amount", 7}}})}};
    service().forceAnswer(dashboardPath(), answer, 1);
    DashboardView* view = dashboardOn(QDate(2025, 6, 30));
    // show() is also content with an error, so the value is checked here before any widget is
    // read.
    ASSERT_TRUE(view->query()->value().has_value());

    // Gathers the labels at every depth below the named widget, names and amounts alike, so the
    // checks look for a text anywhere in the list and not at a given row.
    const auto texts = [&](const QString& list) {
        QStringList shown;
        auto* box = view->findChild<QWidget*>(list);
        EXPECT_NE(box, nullptr) << list.toStdString();
        if (box)
            for (auto* label : box->findChildren<QLabel*>())
                shown << label->text();
        return shown;
    };
    const QStringList top = texts(u"dashTopCustomers"_s);
    EXPECT_FALSE(top.contains(u"null"_s));
    EXPECT_TRUE(top.contains(u""_s)) << "a party without a name";
    EXPECT_TRUE(top.contains(u"4711"_s));
    EXPECT_TRUE(top.contains(u"Client 47"_s));
    EXPECT_FALSE(top.contains(u"Client 48"_s)) << "fifty rows at most";
    // Each party has one bar, so counting the bars counts the rows without depending on their
    // texts.
    EXPECT_EQ(view->findChild<QWidget*>(u"dashTopCustomers"_s)->findChildren<QProgressBar*>().size(),
              int(dashboard::kTopRowsShown));
    EXPECT_TRUE(texts(u"dashTopSuppliers"_s).contains(u"true"_s));

    auto* vat = view->findChild<KpiCard*>(u"dashKpiVat"_s);
    ASSERT_NE(vat, nullptr);
    // Nothing is due and 1250 is to be refunded, so the card shows the refund. It came as the
    // string "1250", which must be read as a number.
    EXPECT_EQ(vat->value(), amountText(1250));
    EXPECT_FALSE(vat->label().contains(u"NULL"_s)) << vat->label().toStdString();
    ASSERT_NE(view->chart(), nullptr);
    // A month without a name keeps its place on the chart with an empty label; the point is not
    // dropped.
    EXPECT_EQ(view->chart()->labels(), QStringList{u""_s});
}

TEST_F(DashboardViews, TrialBalanceSumsTheBelgianChartAndClosesWithTheTotals)
{
    auto* view = show(new TrialBalanceView(*api, company, year));
    // A reference into the view's own query, valid only while this view is on screen and its value
    // isn't replaced.
    const TrialBalance& balance = *view->query()->value();
    ASSERT_FALSE(balance.lines.empty());
    // The expected cash is summed from the lines themselves: 550 and 570 would count, 400 would
    // not. SetUp gives the company no country pack, and the card is still expected to follow these
    // Belgian prefixes.
    Decimal cash;
    for (const auto& line : balance.lines)
        if (line.number.startsWith(u"55"_s) || line.number.startsWith(u"57"_s))
            cash += line.balance.toDecimal();
    auto* cashCard = view->findChild<KpiCard*>(u"balanceCash"_s);
    ASSERT_NE(cashCard, nullptr);
    EXPECT_EQ(cashCard->value(), formatAmount(cash, AppPreferences::instance().state.value().numberFormat, u"fr"_s));

    auto* table = view->findChild<QTableWidget*>(u"balanceTable"_s);
    // The extra row holds the totals. It is the last one, and its text in column 1 says whether
    // the books balance.
    ASSERT_EQ(table->rowCount(), int(balance.lines.size()) + 1);
    const int last = table->rowCount() - 1;
    EXPECT_EQ(table->item(last, 1)->text(), balance.isBalanced ? u"Totaux (équilibrée)"_s : u"Totaux - DÉSÉQUILIBRE"_s);
    // Stops before the totals row, where both balance columns may be filled. On an account line a
    // debit and a credit balance exclude each other, so at least one cell must be empty.
    for (int row = 0; row < last; ++row)
        EXPECT_TRUE(table->item(row, 4)->text().isEmpty() || table->item(row, 5)->text().isEmpty())
            << "one balance side per line";
}

// The worked cases of the three charts: the same French lines read by the French and the
// Belgian prefixes, and Luxembourg lines where 4011 counts as customers but 4012 as nothing.
TEST_F(DashboardViews, TrialBalanceFiguresFollowTheDossiersChart)
{
    struct Case {
        const char* pack;
        const char* dossierPack; // the seeded dossier whose chart the lines come from
        int cash, customers, suppliers, vat, result;
        const char* vatCaption;
    };
    // The first two rows read the same French lines and differ only in the pack. By the Belgian
    // prefixes cash, customers and suppliers drop to 0 and VAT turns from 600 to pay into -800 to
    // recover, while the result stays 1300. The sign stays on the card beside the caption.
    const Case cases[] = {
        {"FR", "FR", 1700, 800, 600, 600, 1300, "À payer"},
        {"BE", "FR", 0, 0, 0, -800, 1300, "À récupérer"},
        {"LU", "LU", 1050, 800, 400, 380, 1220, "À payer"},
    };
    // Maps a dossier's token to the id of the year seeded in it. The FR dossier serves two rows,
    // and the second reuses the year instead of seeding the same lines again.
    std::map<std::string, std::int64_t> seeded;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pack);
        std::string token;
        // The empty-token test keeps the first dossier of the pack; later matches are passed over.
        for (const auto& d : seed().dossiers)
            if (d.countryPack == c.dossierPack && token.empty())
                token = d.publicToken;
        ASSERT_FALSE(token.empty());
        if (!seeded.contains(token))
            seeded[token] = service().data().seedTrialBalanceCase(token);
        // A company and year of their own for each row, so the pack under test can differ from the
        // dossier's own.
        Company dossierCompany;
        dossierCompany.publicToken = QString::fromStdString(token);
        dossierCompany.countryPack = QString::fromLatin1(c.pack);
        FiscalYear caseYear;
        caseYear.id = seeded[token];
        caseYear.code = u"2023"_s;
        auto* view = show(new TrialBalanceView(*api, dossierCompany, caseYear));
        ASSERT_TRUE(view->query()->value().has_value());
        const auto card = [&](const QString& name) { return view->findChild<KpiCard*>(name); };
        EXPECT_EQ(card(u"balanceCash"_s)->value(), amountText(c.cash));
        EXPECT_EQ(card(u"balanceCustomers"_s)->value(), amountText(c.customers));
        EXPECT_EQ(card(u"balanceSuppliers"_s)->value(), amountText(c.suppliers));
        EXPECT_EQ(card(u"balanceVat"_s)->value(), amountText(c.vat));
        EXPECT_EQ(card(u"balanceVat"_s)->caption(), QString::fromUtf8(c.vatCaption));
        EXPECT_EQ(card(u"balanceResult"_s)->value(), amountText(c.result));
        EXPECT_EQ(card(u"balanceResult"_s)->caption(), u"Bénéfice"_s);
    }
}

// Grid mode shows the lines in the data grid with its totals row and the balance check below;
// switching it off in the settings brings the table back without asking the service again.
TEST_F(DashboardViews, TrialBalanceGridFormAndBackToTheTable)
{
    // Set before the view is built, so it opens in grid form straight away.
    balanceGridMode(true);
    auto* view = show(new TrialBalanceView(*api, company, year));
    // A copy, because it is compared again after the form has changed.
    const TrialBalance balance = *view->query()->value();
    ASSERT_FALSE(balance.lines.empty());
    auto* grid = view->findChild<DataGrid*>(u"balanceGrid"_s);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(view->findChild<QTableWidget*>(u"balanceTable"_s), nullptr);
    EXPECT_EQ(grid->gridId(), u"trial_balance"_s);
    QStringList keys;
    for (const GridColumn& column : grid->columns())
        keys << column.key;
    // Lists are compared in order, so this fixes the sequence of the columns as well as their
    // keys.
    EXPECT_EQ(keys, (QStringList{u"account"_s, u"label"_s, u"debit"_s, u"credit"_s, u"debit_balance"_s,
                                 u"credit_balance"_s}));
    EXPECT_TRUE(grid->totalsShown());
    const auto* status = view->findChild<QLabel*>(u"balanceGridStatusText"_s);
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->text(), balance.isBalanced ? u"Totaux (équilibrée)"_s : u"Totaux - DÉSÉQUILIBRE"_s);

    // Counted before the switch. Comparing with this number and not with a fixed one leaves open
    // how many requests the opening took.
    const auto requests = service().requestsTo(dossier.path() + "/fiscal-years/" + std::to_string(year.id)
                                               + "/trial-balance")
                              .size();
    // The preference change alone must make the open view swap its form. Events are drained first,
    // because findChild still finds a widget that is waiting for its deferred delete.
    balanceGridMode(false);
    drainEvents();
    EXPECT_EQ(view->findChild<DataGrid*>(u"balanceGrid"_s), nullptr);
    auto* table = view->findChild<QTableWidget*>(u"balanceTable"_s);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rowCount(), int(balance.lines.size()) + 1);
    EXPECT_EQ(service().requestsTo(dossier.path() + "/fiscal-years/" + std::to_string(year.id) + "/trial-balance")
                  .size(),
              requests)
        << "the form changes without a new request";
}

// Writes files only when a picture folder is set, and is skipped otherwise. A full run gives eight
// pictures: two chart types and two balance forms in each of two themes.
TEST_F(DashboardViews, Pictures)
{
    const QString dir = shotDir();
    if (dir.isEmpty())
        GTEST_SKIP() << "KV_SHOT_DIR not set";
    QDir().mkpath(dir);
    for (const QString& theme : {u"papier"_s, u"encre"_s}) {
        useTheme(theme);
        for (const auto& kind : {u"dash-chart-bars"_s, u"dash-chart-area"_s}) {
            DashboardView* view = dashboardOn(QDate(2025, 12, 31));
            paintAsScreen(*view, Palette::current());
            view->findChild<QToolButton*>(kind)->click();
            MonthlyChart* chart = view->chart();
            ASSERT_NE(chart, nullptr);
            // The hover is set directly, without a mouse, so the picture shows it at a fixed
            // place: with twelve months, index 6. It has to follow the click, which settles which
            // chart is on screen.
            chart->setHovered(int(chart->labels().size()) / 2);
            drainEvents();
            kvtest::savePicture(view->grab(), dir + u"/"_s + kind + u"-"_s + theme + u".png"_s);
        }
        for (const bool gridForm : {false, true}) {
            balanceGridMode(gridForm);
            auto* balance = show(new TrialBalanceView(*api, company, year));
            paintAsScreen(*balance, Palette::current());
            drainEvents();
            kvtest::savePicture(balance->grab(), dir + (gridForm ? u"/trial-balance-grid-"_s : u"/trial-balance-"_s)
                                                     + theme + u".png"_s);
        }
        // The mode is put back after the grid picture, so the next theme's dashboards are drawn
        // under the same settings as the first's.
        balanceGridMode(false);
    }
    useTheme(u"papier"_s);
}

} // namespace
