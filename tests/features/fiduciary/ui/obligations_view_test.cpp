// The obligations of a dossier and the firm's fiduciary screen against the in-process test
// service: deadlines in the service's order with their own day, refetched only for another
// year or window; typed amounts that do not read refuse the request (a rubric "1.234,56", a
// booking "1 000", a setting in letters) instead of leaving the field out or sending null; a
// stored filing language sent back; a refused annual-accounts file turning the verdict blocked;
// the letter template blank going back to the default; the firm's AML counts refused unless
// whole, one atypical operation for a double click, the notices of a user the service refuses;
// and every tab as pictures.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>

#include "features/fiduciary/ui/deadline_table.h"
#include "features/fiduciary/ui/fidu_kit.h"
#include "features/fiduciary/ui/firm_fidu_screen.h"
#include "features/fiduciary/ui/obligations_view.h"
#include "kit/grid/data_grid.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "obligations_test_scope.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "services/endpoints/companies.h"
#include "services/endpoints/fidu.h"
#include "support/memory_secret_store.h"
#include "support/navigator_window.h"
#include "support/screen_theme.h"
#include "support/test_service_fixture.h"
#include "support/wait.h"
#include "util/async.h"
#include "util/json_text.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// Fixture for the obligations tests: a dossier view or the firm's screen runs in a real navigator
// window against the in-process service, signed in with the administrator's token. A test opens a
// tab with open() or openFirm(), waits with loaded(), acts on the pane, then checks both what the
// widgets show and what the service logged, through requests(). The views are built on the api,
// scope and booked members, so these must outlive the window.
class ObligationsViewTest : public kvtest::TestServiceTest {
protected:
    // Language and theme are set before a widget exists, since the expected texts are the French
    // ones. The scope is read through the client itself, and a fatal assertion here makes
    // GoogleTest skip the test body, so the tests can count on scope, token and nav.
    void SetUp() override
    {
        AppLocale::instance().code.set(u"fr"_s);
        useTheme(u"papier"_s);
        // The client gets the service's base URL less its last three characters; chopped() needs a
        // string at least that long.
        api =
            std::make_unique<ApiClient>(ApiClient::dioFor(baseUrl().chopped(3)), prefs, store, identity, adminToken());
        nav = kvtest::showNavigatorWindow(window, QSize(1200, 900));
        // The first seeded dossier is the one dossierPath(), yearPath() and the scope all refer
        // to.
        token = QString::fromStdString(seed().dossiers.front().publicToken);
        const std::optional<ObligationsScope> read = kvtest::obligationsScopeOf(*api, token);
        ASSERT_TRUE(read.has_value());
        scope = *read;
    }
    // The window goes first, while the client and the counter its views were built on still exist;
    // draining then runs what the deletion left in the event queue.
    void TearDown() override
    {
        window.reset();
        kvtest::drainEvents();
    }

    // Puts the content on a navigator page of its own, with no margins. The layout makes the page
    // its parent, so the content dies with the page. Animations are ended at once so that clicks,
    // focus and isVisible() are not tested in the middle of a transition.
    void show(QWidget* content)
    {
        auto* page = new QWidget;
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(content);
        nav->open(RouteKind::page, page, {});
        nav->finishAnimations();
    }
    // Leaves the new view in the view member, which does not own it: once the page is popped the
    // pointer must not be used until the next open() replaces it. The callback given to the view
    // counts bookings in booked.
    ObligationsView* open(const QString& tab)
    {
        view = new ObligationsView(*api, scope, [this] { ++booked; });
        show(view);
        view->tabs()->selectTab(tab);
        return view;
    }
    FirmFiduScreen* openFirm(const QString& tab)
    {
        firm = new FirmFiduScreen(*api, ScreenScope{}, QString::fromStdString(seed().firmToken));
        show(firm);
        firm->tabs()->selectTab(tab);
        return firm;
    }
    // Waits until no loader below root is loading, and gives false when that does not come in
    // time. The loaders are looked up again at every poll because a reload may make new ones. A
    // root with no loader under it counts as loaded at once, so this alone does not prove that a
    // request was made.
    bool loaded(QWidget* root)
    {
        const bool ok = kvtest::runUntil([&] {
            const auto loaders = root->findChildren<FiduLoader*>();
            return std::none_of(loaders.begin(), loaders.end(), [](FiduLoader* l) { return l->loading(); });
        });
        kvtest::drainEvents();
        return ok;
    }
    // A copy of what the service has logged for this exact path, narrowed to one method. It is a
    // snapshot: ask again after each action, and check the size before front() or back(), which
    // need an entry.
    std::vector<kvts::LoggedRequest> requests(const std::string& method, const std::string& path)
    {
        std::vector<kvts::LoggedRequest> out;
        for (const auto& r : service().requestsTo(path))
            if (r.method == method)
                out.push_back(r);
        return out;
    }
    std::string dossierPath(const std::string& tail) { return "/v1/companies/" + token.toStdString() + tail; }
    // Needs the scope read in SetUp, as the fiscal year's id is part of the path.
    std::string yearPath(const std::string& tail)
    {
        return dossierPath("/fiscal-years/" + std::to_string(scope.fiscalYear.id) + tail);
    }
    std::string firmPath(const std::string& tail) { return "/v1/firms/" + seed().firmToken + tail; }
    // Gives the first value under the key. A missing key and a key without a value both come back
    // empty, so comparing with a filled text also proves that the parameter was sent.
    static std::string queryOf(const kvts::LoggedRequest& r, const std::string& key)
    {
        for (const auto& item : r.query)
            if (item.key == key)
                return item.value.value_or(std::string());
        return {};
    }
    // The assertion leaves this helper, not the calling test: with a missing button the failure is
    // recorded and the test goes on with its next line.
    void click(QWidget* root, const QString& name)
    {
        auto* button = root->findChild<QPushButton*>(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // The order of these members matters: identity is built from store and prefs, so both come
    // before it, and members are destroyed in reverse, which puts the window's end before the
    // client's.
    kvtest::MemorySecretStore store;
    Preferences prefs;
    DeviceIdentity identity{store, prefs};
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<QWidget> window;
    Navigator* nav = nullptr;
    QString token;
    ObligationsScope scope;
    ObligationsView* view = nullptr;
    FirmFiduScreen* firm = nullptr;
    // Raised by the callback open() gives the view; the appropriation test waits on it to know
    // that the booking went through.
    int booked = 0;
};

TEST_F(ObligationsViewTest, DeadlinesInTheirOrderRefetchedOnlyForAnotherYear)
{
    open(u"deadlines"_s);
    ASSERT_TRUE(loaded(view));
    auto* pane = qobject_cast<DeadlinesPane*>(view->tabs()->pane());
    ASSERT_NE(pane, nullptr);
    // The year asked for is the one the fiscal year ends in, not the one of the scope's fixed day.
    const int year = scope.fiscalYear.endsOn.date().year();
    ASSERT_EQ(requests("GET", dossierPath("/deadlines")).size(), 1u);
    EXPECT_EQ(queryOf(requests("GET", dossierPath("/deadlines")).front(), "year"), std::to_string(year));
    auto* table = view->findChild<DeadlineTable*>();
    ASSERT_NE(table, nullptr);
    // Nine rows, 0 to 8, compared by position because the order is part of what is tested. Row 8
    // has no due date and shows a dash, and row 7 shows its raw status, as row 5 does its type.
    ASSERT_EQ(table->rowCount(), 9);
    EXPECT_EQ(table->cellText(0, u"due"_s), u"20/01/%1"_s.arg(year));
    EXPECT_EQ(table->cellText(0, u"status"_s), u"Faite"_s);
    EXPECT_EQ(table->cellText(5, u"obligation"_s), u"annual_accounts"_s); // no label: its type
    EXPECT_EQ(table->cellText(5, u"source"_s), u"à confirmer"_s);
    EXPECT_EQ(table->cellText(7, u"status"_s), u"waived"_s);
    EXPECT_EQ(table->cellText(8, u"due"_s), u"-"_s);

    // Choosing the year already shown must leave the count at one; the next year brings it to two,
    // with the new year in the last request's query.
    pane->chooseYear(year);
    kvtest::drainEvents();
    EXPECT_EQ(requests("GET", dossierPath("/deadlines")).size(), 1u);
    pane->chooseYear(year + 1);
    ASSERT_TRUE(loaded(view));
    ASSERT_EQ(requests("GET", dossierPath("/deadlines")).size(), 2u);
    EXPECT_EQ(queryOf(requests("GET", dossierPath("/deadlines")).back(), "year"), std::to_string(year + 1));
}

TEST_F(ObligationsViewTest, ARubricThatDoesNotReadIsRefusedAndARefusedFileBlocks)
{
    open(u"bnb"_s);
    auto* pane = qobject_cast<AnnualAccountsPane*>(view->tabs()->pane());
    ASSERT_NE(pane, nullptr);
    // A dot for the thousands does not read, so the check must stop in the pane: the refusal shows
    // and no POST is logged.
    pane->findChild<QLineEdit*>(u"fiduBnb8912"_s)->setText(u"1.234,56"_s);
    click(pane, u"fiduBnbCheck"_s);
    kvtest::drainEvents();
    EXPECT_TRUE(pane->findChild<QLabel*>(u"fiduBnbRefusal"_s)->isVisible());
    EXPECT_TRUE(requests("POST", yearPath("/annual-accounts/xbrl/check")).empty());

    // A blank between the thousands does read here, with the comma as decimal mark: "1 234,5" goes
    // out as the number 1234.5. The booking form further down is stricter and refuses "1 000".
    pane->findChild<QLineEdit*>(u"fiduBnb8912"_s)->setText(u"1 234,5"_s);
    click(pane, u"fiduBnbCheck"_s);
    // The verdict label is waited for as well as the end of the work, because the lines below use
    // it without testing for null.
    ASSERT_TRUE(kvtest::runUntil([&] { return !pane->busy() && pane->findChild<QLabel*>(u"fiduBnbVerdictText"_s); }));
    EXPECT_EQ(requests("POST", yearPath("/annual-accounts/xbrl/check")).front().body,
              R"({"scheme":"micro","extra_rubrics":{"8912":{"current":1234.5}}})");
    EXPECT_EQ(pane->findChild<QLabel*>(u"fiduBnbVerdictText"_s)->text(),
              u"Prêt : aucun contrôle bloquant (modèle m01-f)."_s);
    EXPECT_TRUE(pane->findChild<QPushButton*>(u"fiduBnbFile"_s)->isEnabled());

    // The abridged model's file is refused with its issues: the verdict turns blocked.
    pane->setScheme(u"abbreviated"_s);
    // The file request takes the scheme just set and adds with_vendor, which the check does not
    // send; the rubric typed before is sent again unchanged.
    click(pane, u"fiduBnbFile"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return requests("POST", yearPath("/annual-accounts/xbrl")).size() == 1; }));
    // The service logs the request before its answer is back in the pane, so the first wait alone
    // would read the verdict too early.
    ASSERT_TRUE(kvtest::runUntil([&] { return !pane->busy(); }));
    EXPECT_EQ(requests("POST", yearPath("/annual-accounts/xbrl")).front().body,
              R"({"scheme":"abbreviated","with_vendor":true,"extra_rubrics":{"8912":{"current":1234.5}}})");
    EXPECT_EQ(pane->findChild<QLabel*>(u"fiduBnbVerdictText"_s)->text(),
              u"Fichier refusé : corrigez les points bloquants ci-dessous."_s);
    EXPECT_FALSE(pane->findChild<QPushButton*>(u"fiduBnbFile"_s)->isEnabled());
}

TEST_F(ObligationsViewTest, TheSummariesShowTheServiceFiguresAndItsTotals)
{
    open(u"ipp"_s);
    ASSERT_TRUE(loaded(view));
    // Narrow no-break spaces, no-break spaces and plain blanks are taken out, so the comparison is
    // on the digits and not on how thousands are grouped.
    QStringList values;
    for (FiduKv* kv : view->findChildren<FiduKv*>())
        values << kv->value().remove(QChar(0x202F)).remove(QChar(0x00A0)).remove(u' ');
    // Gross revenue, other income, five charges (no "other" sent: "-"), the net result.
    EXPECT_EQ(values, (QStringList{u"86420,50"_s, u"1250,00"_s, u"21480,35"_s, u"9860,12"_s, u"7621,48"_s, u"3150,00"_s,
                                   u"-"_s, u"45558,55"_s}));
    // The exact list of three also shows that the lines of the former tab are gone from the view.
    // Here the last figure is the first less the second: 19960 - 15983 = 3977.
    view->tabs()->selectTab(u"taxdep"_s);
    ASSERT_TRUE(loaded(view));
    EXPECT_NE(view->findChild<QWidget*>(u"fiduTaxDepGrid"_s), nullptr);
    values.clear();
    for (FiduKv* kv : view->findChildren<FiduKv*>())
        values << kv->value().remove(QChar(0x202F)).remove(QChar(0x00A0)).remove(u' ');
    EXPECT_EQ(values, (QStringList{u"19960,00"_s, u"15983,00"_s, u"3977,00"_s}));
}

TEST_F(ObligationsViewTest, TheSimulationPrefillsTheTaxAndSendsTheHiddenOption)
{
    open(u"isoc"_s);
    ASSERT_TRUE(loaded(view));
    auto* pane = qobject_cast<CorporateTaxPane*>(view->tabs()->pane());
    ASSERT_NE(pane, nullptr);
    // The field starts with the estimate filled in, with a dot, while the user may type a comma;
    // both are plain text until the simulation reads them.
    EXPECT_EQ(pane->estimatedTax()->text(), u"10195.19"_s);
    // Set from code, which works whether or not the box is in sight; a mouse press would need it
    // shown.
    pane->findChild<QCheckBox*>(u"fiduIsocSmall"_s)->setChecked(true);
    // The outer blanks and the thousands blank are dropped and the comma becomes a dot, so the
    // query carries "12000.50", with both decimals kept.
    pane->estimatedTax()->setText(u" 12 000,50 "_s);
    launch(pane->simulate(), u"t"_s);
    // The end of the work is not enough: the plan widgets must also exist before they are counted.
    ASSERT_TRUE(
        kvtest::runUntil([&] { return !pane->busy() && !pane->findChildren<QWidget*>(u"fiduVaPlan"_s).isEmpty(); }));
    const auto asked = requests("GET", dossierPath("/advance-payments"));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(queryOf(asked.front(), "estimated_tax"), "12000.50");
    EXPECT_EQ(queryOf(asked.front(), "small_company_first_years"), "1");
    EXPECT_EQ(pane->findChildren<QWidget*>(u"fiduVaPlan"_s).size(), 3);
}

TEST_F(ObligationsViewTest, TheFeeFormsPreviewTheIncomeYearOffered)
{
    open(u"belcotax"_s);
    ASSERT_TRUE(loaded(view));
    auto* pane = qobject_cast<BelcotaxPane*>(view->tabs()->pane());
    ASSERT_NE(pane, nullptr);
    // Seen in 2025, the first income year offered is 2026.
    EXPECT_EQ(pane->year(), 2026);
    ASSERT_EQ(requests("GET", dossierPath("/belcotax/2026/preview")).size(), 1u);
    auto* grid = view->findChild<DataGrid*>(u"fiduBelcotaxGrid"_s);
    ASSERT_NE(grid, nullptr);
    // The year already shown is chosen again, so the preview must not be asked for a second time.
    pane->chooseYear(2026);
    kvtest::drainEvents();
    EXPECT_EQ(requests("GET", dossierPath("/belcotax/2026/preview")).size(), 1u);
}

TEST_F(ObligationsViewTest, ABookingWithAThousandsBlankIsRefusedThenBooksOnce)
{
    open(u"appropriation"_s);
    ASSERT_TRUE(loaded(view));
    auto* pane = qobject_cast<AppropriationPane*>(view->tabs()->pane());
    ASSERT_NE(pane, nullptr);
    // The proposal fills the reserve as "1240.0", and the booking sends it as the whole number
    // 1240.
    EXPECT_EQ(pane->field(u"legal_reserve"_s)->text(), u"1240.0"_s);
    // The thousands blank is refused in this form, and the refusal holds back the whole booking,
    // not just the dividends.
    pane->field(u"dividends"_s)->setText(u"1 000"_s);
    click(pane, u"fiduApprBook"_s);
    kvtest::drainEvents();
    EXPECT_TRUE(pane->findChild<QLabel*>(u"fiduApprRefusal"_s)->isVisible());
    EXPECT_TRUE(requests("POST", yearPath("/appropriation")).empty());

    // The second try goes out: "1000,50" becomes 1000.5 and the minus sign is kept, since an
    // amount taken from the reserves may be negative.
    pane->field(u"dividends"_s)->setText(u"1000,50"_s);
    pane->field(u"from_reserves"_s)->setText(u"-200"_s);
    click(pane, u"fiduApprBook"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return booked == 1; }));
    EXPECT_EQ(requests("POST", yearPath("/appropriation")).front().body,
              R"({"legal_reserve":1240,"dividends":1000.5,"from_reserves":-200})");
    ASSERT_TRUE(loaded(view));
    // One read when the tab opened and one after the booking, which is how the fields come to show
    // the new proposal.
    EXPECT_EQ(requests("GET", yearPath("/appropriation")).size(), 2u);
    // Emptied; the proposal booked suggests no reserve any more.
    EXPECT_TRUE(pane->field(u"dividends"_s)->text().isEmpty());
    EXPECT_TRUE(pane->field(u"legal_reserve"_s)->text().isEmpty());
    EXPECT_FALSE(pane->findChild<QLabel*>(u"fiduApprRefusal"_s)->isVisible());
}

TEST_F(ObligationsViewTest, SettingsSendBackTheStoredLanguageAndRefuseLetters)
{
    bool stored = false;
    // Stored before the view opens, so that the form starts from these values: a language it must
    // send back, four employees and a tolerance of 3.
    Json earlier = parseJson(std::string_view(
        R"({"annual_accounts": {"language": "en", "employees": 4}, "vat_rounding_tolerance_cents": 3})"));
    // The lambda captures nothing and takes all it needs as parameters: a coroutine keeps its
    // parameters in its own frame, but captures stay in the lambda object, which may be gone when
    // the coroutine resumes. The flag is set only after the update has returned.
    launch(
        [](ApiClient* client, QString t, Json settings, bool* done) -> QCoro::Task<void> {
            co_await client->fidu().fdUpdateCompanySettings(DossierToken{t}, std::move(settings));
            *done = true;
        }(api.get(), token, std::move(earlier), &stored),
        u"t"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return stored; }));
    // Later counts are compared with this one, so a request made while preparing the settings
    // cannot be mistaken for the form's save.
    const std::size_t before = requests("PATCH", dossierPath("")).size();

    open(u"settings"_s);
    ASSERT_TRUE(loaded(view));
    auto* pane = qobject_cast<FiduSettingsPane*>(view->tabs()->pane());
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->field(u"employees"_s)->text(), u"4"_s);
    // Letters do not read as a number, so the save is refused and the count stays where it was.
    pane->field(u"tolerance"_s)->setText(u"deux"_s);
    click(pane, u"fdSettingsSave"_s);
    kvtest::drainEvents();
    EXPECT_TRUE(pane->findChild<QLabel*>(u"fdSettingsRefusal"_s)->isVisible());
    EXPECT_EQ(requests("PATCH", dossierPath("")).size(), before);

    // A decimal is accepted here but arrives whole: "2,5" is sent as 2, in place of the stored 3.
    // The percentage keeps its decimal, " 21,5 " being sent as 21.5.
    pane->field(u"tolerance"_s)->setText(u"2,5"_s);
    pane->field(u"car_pct"_s)->setText(u" 21,5 "_s);
    click(pane, u"fdSettingsSave"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return requests("PATCH", dossierPath("")).size() == before + 1; }));
    // The request is logged before the pane has handled the answer; waiting for the end of the
    // save makes the last check read the field as the save leaves it.
    ASSERT_TRUE(kvtest::runUntil([&] { return !pane->saving(); }));
    const Json settings = parseJson(std::string_view(requests("PATCH", dossierPath("")).back().body)).at("settings");
    EXPECT_EQ(settings.at("annual_accounts").at("language"), "en");
    EXPECT_EQ(settings.at("annual_accounts").at("employees"), 4);
    EXPECT_EQ(settings.at("vat_rounding_tolerance_cents"), 2);
    // Compared as JSON text, so the number must be written exactly 21.5. The field itself keeps
    // what was typed, outer blanks included.
    EXPECT_EQ(settings.at("corporate_tax").at("car_non_deductible_pct").dump(), "21.5");
    EXPECT_EQ(pane->field(u"car_pct"_s)->text(), u" 21,5 "_s);
}

TEST_F(ObligationsViewTest, FirmDeadlinesWindowAndTheLetterTemplate)
{
    openFirm(u"deadlines"_s);
    ASSERT_TRUE(loaded(firm));
    auto* pane = qobject_cast<FirmDeadlinesPane*>(firm->tabs()->pane());
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(requests("GET", firmPath("/deadlines")).size(), 1u);
    EXPECT_EQ(queryOf(requests("GET", firmPath("/deadlines")).front(), "days"), "60");
    auto* table = firm->findChild<DeadlineTable*>();
    ASSERT_NE(table, nullptr);
    ASSERT_GT(table->rowCount(), 1);
    EXPECT_EQ(table->cellText(table->rowCount() - 1, u"company"_s), u"Imprimerie Delvaux (clôturé)"_s);
    // Two identical choices make one request: 60 days on opening, then 180, so two in all.
    pane->chooseDays(180);
    ASSERT_TRUE(loaded(firm));
    pane->chooseDays(180);
    kvtest::drainEvents();
    ASSERT_EQ(requests("GET", firmPath("/deadlines")).size(), 2u);
    EXPECT_EQ(queryOf(requests("GET", firmPath("/deadlines")).back(), "days"), "180");
    // A row without a token opens nothing (and needs no opener to say so).
    launch(pane->openDossier(QString()), u"t"_s);
    kvtest::drainEvents();
    // Another tab and back: 60 days again.
    firm->tabs()->selectTab(u"letter"_s);
    ASSERT_TRUE(loaded(firm));
    auto* letter = qobject_cast<LetterTemplatePane*>(firm->tabs()->pane());
    ASSERT_NE(letter, nullptr);
    ASSERT_NE(letter->editor(), nullptr);
    // Blanks and a line break count as an empty letter: the save sends null for the template and
    // not the blank text.
    letter->editor()->setPlainText(u" \n "_s);
    click(letter, u"fiduLetterTemplateSave"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return requests("PATCH", firmPath("")).size() == 1; }));
    EXPECT_EQ(requests("PATCH", firmPath("")).front().body, R"({"engagement_letter":{"template":null}})");
    letter->editor()->setPlainText(u"Madame, Monsieur,\n{client_name} confie à {firm_name}…"_s);
    click(letter, u"fiduLetterTemplateSave"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return requests("PATCH", firmPath("")).size() == 2; }));
    firm->tabs()->selectTab(u"deadlines"_s);
    ASSERT_TRUE(loaded(firm));
    // The pane is asked for again after each change of tab, because the pointer taken earlier
    // belongs to the pane that was left. The window is back to 60 days, in the pane and in the
    // request.
    EXPECT_EQ(qobject_cast<FirmDeadlinesPane*>(firm->tabs()->pane())->days(), 60);
    EXPECT_EQ(queryOf(requests("GET", firmPath("/deadlines")).back(), "days"), "60");
    firm->tabs()->selectTab(u"letter"_s);
    ASSERT_TRUE(loaded(firm));
    // The text read back is the second save's, with its line break and its placeholders unfilled.
    EXPECT_EQ(qobject_cast<LetterTemplatePane*>(firm->tabs()->pane())->editor()->toPlainText(),
              u"Madame, Monsieur,\n{client_name} confie à {firm_name}…"_s);
}

TEST_F(ObligationsViewTest, TheVatBatchMarksAnUnreadYearAndAChoiceEmptiesTheSelection)
{
    // One dossier's VAT year cannot be read: its line says so and offers a retry.
    const std::string failing = seed().dossiers.front().publicToken;
    // The fault is set before the pane is built, since its first load is the one that must fail
    // for this dossier.
    service().forceStatus("/v1/companies/" + failing + "/vat-declarations", 403);
    auto* pane = new VatBatchPane(*api, QString::fromStdString(seed().firmToken), QDate(2025, 5, 3));
    show(pane);
    ASSERT_TRUE(loaded(pane));
    // The day given is 3 May 2025, which falls in the second quarter, so the pane starts on period
    // 2 of 2025.
    EXPECT_EQ(pane->year(), 2025);
    EXPECT_EQ(pane->period(), 2);
    VatBatchLines* lines = pane->lines();
    ASSERT_NE(lines, nullptr);
    // The dossier that could not be read keeps its line: there are as many lines as dossiers.
    EXPECT_EQ(std::size_t(lines->rowCount()), seed().dossiers.size());
    // Goes through pane->lines() at each call, because a reload replaces the lines and the pointer
    // taken before it would be out of date.
    const auto unread = [&] {
        int n = 0;
        for (int row = 0; row < pane->lines()->rowCount(); ++row)
            n += pane->lines()->line(row).state == BatchLineState::unread ? 1 : 0;
        return n;
    };
    EXPECT_EQ(unread(), 1);
    const int failingRow = lines->rowOf(QString::fromStdString(failing));
    ASSERT_GE(failingRow, 0);
    // The unread line refuses the tick twice over: it is not marked as checkable, and setting its
    // state directly gives false. With nothing ticked, the button stays off.
    EXPECT_FALSE(lines->flags(lines->index(failingRow)) & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(lines->setData(lines->index(failingRow), Qt::Checked, Qt::CheckStateRole));
    auto* generate = pane->findChild<QPushButton*>(u"batch-generate"_s);
    EXPECT_FALSE(generate->isEnabled());
    // Read again once the service answers: Space on the unread line is its retry.
    service().clearFaults();
    QListView* list = pane->lineList();
    list->setCurrentIndex(lines->index(failingRow));
    QTest::keyClick(list, Qt::Key_Space);
    // The old pointer serves only as an address to compare with: new lines mean that the reload
    // has begun, and loaded() then waits for its end. The variable is taken afresh before it is
    // used again.
    ASSERT_TRUE(kvtest::runUntil([&] { return pane->lines() && pane->lines() != lines; }));
    ASSERT_TRUE(loaded(pane));
    EXPECT_EQ(unread(), 0);
    // A ticked return counts; the same period chosen again empties the selection.
    lines = pane->lines();
    // Stays at -1 when no line can be ticked; the checks on ticking are then passed over and the
    // emptying is tested on an empty selection.
    int ready = -1;
    for (int row = 0; row < lines->rowCount() && ready < 0; ++row)
        if (lines->line(row).state == BatchLineState::selectable)
            ready = row;
    if (ready >= 0) {
        // A press on the line ticks it.
        const QRect shown = pane->lineList()->visualRect(lines->index(ready));
        // visualRect() gives coordinates of the viewport, so the click goes to the viewport and
        // not to the list.
        QTest::mouseClick(pane->lineList()->viewport(), Qt::LeftButton, {}, shown.center());
        EXPECT_EQ(pane->selected().size(), 1u);
        EXPECT_EQ(lines->data(lines->index(ready), Qt::CheckStateRole).toInt(), int(Qt::Checked));
        EXPECT_TRUE(generate->isEnabled());
    }
    // Unlike chooseYear() on the other panes, choosing the same period again has an effect. The
    // selection must be empty at once, before the reload ends, so it is checked ahead of the wait.
    pane->choose(2025, 2);
    EXPECT_TRUE(pane->selected().empty());
    EXPECT_FALSE(generate->isEnabled());
    ASSERT_TRUE(loaded(pane));
}

TEST_F(ObligationsViewTest, AnAtypicalOperationIsRecordedOnceForADoubleClick)
{
    openFirm(u"atypical"_s);
    ASSERT_TRUE(loaded(firm));
    auto* pane = qobject_cast<AtypicalPane*>(firm->tabs()->pane());
    ASSERT_NE(pane, nullptr);
    ASSERT_NE(pane->description(), nullptr);
    // A blank description records nothing.
    click(pane, u"fiduAtypicalAdd"_s);
    kvtest::drainEvents();
    EXPECT_TRUE(requests("POST", firmPath("/aml/atypical")).empty());
    pane->description()->setPlainText(u" Versement en espèces de 9 500 EUR sans justificatif "_s);
    // Pressed twice before the first answer: the second press records nothing.
    launch(pane->create(), u"t"_s);
    // Both calls come one after the other with no event loop run between them, so the first answer
    // cannot have arrived when the second starts.
    launch(pane->create(), u"t"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return !pane->creating(); }));
    ASSERT_TRUE(loaded(firm));
    // One request in all, counting the blank attempt and the two presses. The text goes out
    // without its outer blanks, and the decision is "pending" although none was chosen.
    ASSERT_EQ(requests("POST", firmPath("/aml/atypical")).size(), 1u);
    EXPECT_EQ(requests("POST", firmPath("/aml/atypical")).front().body,
              R"({"description":"Versement en espèces de 9 500 EUR sans justificatif","decision":"pending"})");
    EXPECT_EQ(firm->findChildren<QWidget*>(u"fiduAtypicalRow"_s).size(), 2); // the seeded one, then it
}

TEST_F(ObligationsViewTest, FirmAmlCountsThatAreNoWholeNumberRefuseTheSave)
{
    openFirm(u"aml"_s);
    ASSERT_TRUE(loaded(firm));
    auto* pane = qobject_cast<FirmAmlPane*>(firm->tabs()->pane());
    ASSERT_NE(pane, nullptr);
    ASSERT_NE(pane->field(u"ubo_months"_s), nullptr);
    EXPECT_EQ(pane->field(u"ubo_months"_s)->text(), u"12"_s);
    EXPECT_EQ(pane->field(u"retention_years"_s)->text(), u"10"_s);
    EXPECT_NE(firm->findChild<QWidget*>(u"fiduFirmAmlAssessment"_s), nullptr); // the administrator's
    // A count in months must be whole, so "12,5" stops the save; the dossier's rounding tolerance,
    // by contrast, takes "2,5".
    pane->field(u"ubo_months"_s)->setText(u"12,5"_s);
    click(pane, u"fiduFirmAmlSave"_s);
    kvtest::drainEvents();
    EXPECT_TRUE(pane->findChild<QLabel*>(u"fiduFirmAmlRefusal"_s)->isVisible());
    EXPECT_TRUE(requests("PATCH", firmPath("")).empty());
    pane->field(u"ubo_months"_s)->setText(u"18"_s);
    click(pane, u"fiduFirmAmlSave"_s);
    // The body carries the whole AML block: the new 18 months, the 10 years left untouched and an
    // empty list of user ids.
    ASSERT_TRUE(kvtest::runUntil([&] { return requests("PATCH", firmPath("")).size() == 1 && !pane->saving(); }));
    EXPECT_EQ(requests("PATCH", firmPath("")).front().body,
              R"({"aml":{"amlco_user_ids":[],"ubo_proof_months":18,"retention_years":10}})");
}

// A save pressed from the keyboard leaves the keyboard on the control that saved: its button,
// turned off while the answer comes or made again with the pane reloaded after it, never hands
// the keyboard on to the next control of the window (the screen's back button, where a held
// Space closed the screen).
TEST_F(ObligationsViewTest, ASavePressedFromTheKeyboardKeepsTheKeyboardOnItsButton)
{
    // Qt reports a focus widget only for the active window, so without this wait the focus checks
    // below could fail for a reason of their own.
    window->activateWindow();
    ASSERT_TRUE(kvtest::runUntil([&] { return window->isActiveWindow(); }));
    struct Case {
        const char* name;
        bool onFirm;
        QString tab;
        QString button;
        QString filled; // a text field typed into first, when the save needs one
        std::string method;
        std::string path;
    };
    // Built inside the test because the paths need the seed and the scope read in SetUp. The cases
    // cover saves that leave the pane as it is and saves that reload it.
    const Case cases[] = {
        {"the firm's AML settings", true, u"aml"_s, u"fiduFirmAmlSave"_s, {}, "PATCH", firmPath("")},
        {"the firm's assessment, reloaded", true, u"aml"_s, u"fiduFirmAmlAssessmentSave"_s,
         u"fiduFirmAmlAssessment"_s, "POST", firmPath("/aml/global-assessment")},
        {"an atypical operation, reloaded", true, u"atypical"_s, u"fiduAtypicalAdd"_s, u"fiduAtypicalDescription"_s,
         "POST", firmPath("/aml/atypical")},
        {"an appropriation booked", false, u"appropriation"_s, u"fiduApprBook"_s, {}, "POST",
         yearPath("/appropriation")},
        {"a dossier's settings", false, u"settings"_s, u"fdSettingsSave"_s, {}, "PATCH", dossierPath("")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* root = c.onFirm ? static_cast<QWidget*>(openFirm(c.tab)) : static_cast<QWidget*>(open(c.tab));
        ASSERT_TRUE(loaded(root));
        QWidget* pane = c.onFirm ? firm->tabs()->pane() : view->tabs()->pane();
        if (!c.filled.isEmpty()) {
            auto* text = pane->findChild<QPlainTextEdit*>(c.filled);
            ASSERT_NE(text, nullptr);
            text->setPlainText(u"Revue annuelle des risques du cabinet"_s);
        }
        auto* button = pane->findChild<QPushButton*>(c.button);
        ASSERT_NE(button, nullptr);
        button->setFocus(Qt::TabFocusReason);
        // Taken for each case: two of them send PATCH to the same kind of path as others, and what
        // matters is one request more than before.
        const std::size_t before = requests(c.method, c.path).size();
        QTest::keyClick(button, Qt::Key_Space);
        // The button is looked up by name at every poll, since a reload may have replaced it, and
        // it must be enabled again: focus is judged once the save is over.
        ASSERT_TRUE(kvtest::runUntil([&] {
            auto* now = pane->findChild<QPushButton*>(c.button);
            return requests(c.method, c.path).size() == before + 1 && now && now->isEnabled();
        }));
        ASSERT_TRUE(loaded(pane));
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        // The name is compared and not the pointer, because the button may be a new object after
        // the reload; the next check makes sure that it sits in this pane.
        EXPECT_EQ(focused->objectName(), c.button);
        EXPECT_TRUE(pane->isAncestorOf(focused));
        // The page is closed before the next case, so that each one starts from a single open
        // screen.
        nav->pop();
        kvtest::drainEvents();
    }
}

TEST_F(ObligationsViewTest, AnEncoderSeesTheNoticesInsteadOfTheRecords)
{
    // Replaces the administrator's client before a screen is opened, so no view still refers to
    // the old one. The token is the seeded collaborator's.
    api = std::make_unique<ApiClient>(ApiClient::dioFor(baseUrl().chopped(3)), prefs, store, identity,
                                      tokenFor(seed().collaborator.email));
    openFirm(u"aml"_s);
    ASSERT_TRUE(loaded(firm));
    EXPECT_NE(firm->findChild<QWidget*>(u"fiduManagersOnly"_s), nullptr);
    EXPECT_NE(firm->findChild<QWidget*>(u"fiduAdminOnly"_s), nullptr);
    // The same widget is expected for the administrator in the AML test above; here its absence
    // shows that the notice stands in its place.
    EXPECT_EQ(firm->findChild<QWidget*>(u"fiduFirmAmlAssessment"_s), nullptr);
    firm->tabs()->selectTab(u"atypical"_s);
    ASSERT_TRUE(loaded(firm));
    EXPECT_NE(firm->findChild<QWidget*>(u"fiduAmlcoOnly"_s), nullptr);
    firm->tabs()->selectTab(u"letter"_s);
    ASSERT_TRUE(loaded(firm));
    EXPECT_NE(firm->findChild<QWidget*>(u"fiduManagersOnly"_s), nullptr);
}

TEST_F(ObligationsViewTest, Pictures)
{
    // Without a folder for the pictures the test is skipped. With one, it checks that the panes
    // load but compares no image.
    const QString dir = shotDir();
    if (dir.isEmpty())
        GTEST_SKIP() << "KV_SHOT_DIR not set";
    QDir().mkpath(dir);
    for (const QString& theme : {u"papier"_s, u"encre"_s}) {
        useTheme(theme);
        for (const QString& tab : {u"deadlines"_s, u"bnb"_s, u"belcotax"_s, u"isoc"_s, u"ipp"_s, u"appropriation"_s,
                                   u"taxdep"_s, u"settings"_s}) {
            open(tab);
            ASSERT_TRUE(loaded(view));
            // The check is run first so that the picture shows a verdict and not an empty form.
            if (tab == u"bnb") {
                auto* pane = qobject_cast<AnnualAccountsPane*>(view->tabs()->pane());
                pane->setScheme(u"abbreviated"_s);
                launch(pane->check(), u"t"_s);
                ASSERT_TRUE(kvtest::runUntil([&] { return !pane->busy(); }));
                kvtest::drainEvents();
            }
            kvtest::savePicture(window->grab(), dir + u"/fidu-obligations-"_s + tab + u"-"_s + theme + u".png"_s);
            nav->pop();
            kvtest::drainEvents();
        }
        for (const QString& tab : {u"deadlines"_s, u"batch"_s, u"aml"_s, u"atypical"_s, u"letter"_s}) {
            openFirm(tab);
            ASSERT_TRUE(loaded(firm));
            // The cast gives null on the other tabs, so only the batch tab changes quarter here
            // and gets a second picture below.
            if (auto* batch = qobject_cast<VatBatchPane*>(firm->tabs()->pane())) {
                batch->choose(2025, 1); // the quarter the seeded returns fill
                ASSERT_TRUE(loaded(firm));
            }
            kvtest::savePicture(window->grab(), dir + u"/fidu-firm-"_s + tab + u"-"_s + theme + u".png"_s);
            if (auto* batch = qobject_cast<VatBatchPane*>(firm->tabs()->pane())) {
                // The next quarter: returns to tick, and a year that could not be read.
                service().forceStatus("/v1/companies/" + seed().dossiers.front().publicToken + "/vat-declarations",
                                      403);
                // The fault is already set when the quarter is chosen, so that this load meets it;
                // it is cleared once the load is over, before the next tab or theme.
                batch->choose(2025, 2);
                ASSERT_TRUE(loaded(firm));
                service().clearFaults();
                if (batch->lines() && batch->lines()->rowCount() > 0)
                    for (int row = 0; row < batch->lines()->rowCount(); ++row)
                        if (batch->lines()->setData(batch->lines()->index(row), Qt::Checked, Qt::CheckStateRole))
                            break;
                kvtest::drainEvents();
                kvtest::savePicture(window->grab(), dir + u"/fidu-firm-batch-ready-"_s + theme + u".png"_s);
            }
            nav->pop();
            kvtest::drainEvents();
        }
    }
}

} // namespace
