// The exports tab against the test service: the catalogue in its groups, the roads a download
// takes (a job followed in the dock, the direct file when the job is refused, the device when
// asked for), the preview, the full dossier's job and its fallback, the older catalogue's notice
// and a catalogue that cannot be read; with KV_SHOT_DIR set, pictures of the tab, the dock and the
// progress dialog in a light and a dark theme.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "features/exports/logic/export_jobs.h"
#include "features/exports/ui/export_jobs_dock.h"
#include "features/exports/ui/exports_fixture.h"
#include "features/exports/ui/exports_view.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/small_controls.h"
#include "kit/exports/annual_accounts_export_bar.h"
#include "kit/exports/export_parts.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "services/endpoints/companies.h"
#include "services/http/http_client.h"
#include "support/fake_clock.h"
#include "support/memory_secret_store.h"
#include "support/navigator_window.h"
#include "support/run_task.h"
#include "support/screen_theme.h"
#include "support/test_service_fixture.h"
#include "support/wait.h"
#include "util/async.h"

#include "util/preferences.h"
#include <qcoro/qcorotimer.h>

using namespace Qt::StringLiterals;
using namespace kv;
using namespace std::chrono_literals;

namespace {

struct Asked {
    QString code;
    QString format;
    bool forceLocal = false;
    ExportRequest request;
};

class ExportsViewTest : public kvtest::ExportsDossierTest {
protected:
    void SetUp() override
    {
        kvtest::ExportsDossierTest::SetUp();
        if (HasFatalFailure())
            return;
        jobs = std::make_unique<ExportJobs>(*api, memory.of(u"1"_s),
                                            ExportJobs::Options{.tickers = clock.factory(), .now = {}});
        jobs->setSaver([this](QString name, QByteArray) -> QCoro::Task<JobFileSaved> {
            savedByJobs << name;
            co_return JobFileSaved::saved;
        });
        service().clearRequests();
    }
    void TearDown() override
    {
        kvtest::ExportsDossierTest::TearDown();
        window.reset();
        jobs.reset();
        kvtest::drainEvents();
    }

    ExportsView::Scope scope(bool withJobs = true)
    {
        ExportsView::Scope s;
        if (withJobs)
            s.jobs = jobs.get();
        ExportActions actions;
        actions.download = [this](QWidget*, ExportRequest request, QString format,
                                  bool forceLocal) -> QCoro::Task<void> {
            asked.push_back(Asked{request.code, format, forceLocal, request});
            co_await holdUntilReleased();
        };
        actions.preview = [this](QWidget*, ExportRequest request, QString subtitle) -> QCoro::Task<void> {
            previewed.push_back({request.code, subtitle});
            co_await holdUntilReleased();
        };
        s.actions = actions;
        s.dossierDirect = [this](QWidget*, bool forceLocal) -> QCoro::Task<void> {
            dossierDirect.push_back(forceLocal);
            co_return;
        };
        return s;
    }
    // The fake actions wait while `hold` is set, so the row's busy state can be seen.
    QCoro::Task<void> holdUntilReleased()
    {
        while (hold)
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    }

    void open(bool withJobs = true)
    {
        view = new ExportsView(*api, company, fiscalYear, scope(withJobs));
        nav->open(RouteKind::page, view, {});
        nav->finishAnimations();
        ASSERT_TRUE(kvtest::runUntil([&] { return view->catalog().has_value() || errorShown(); }));
        kvtest::drainEvents();
    }
    bool errorShown() const { return view && view->findChild<ErrorMessage*>(u"exportsCatalogError"_s) != nullptr; }
    QWidget* row(const QString& code) const { return view->findChild<QWidget*>(u"exportRow_"_s + code); }
    QPushButton* rowButton(const QString& code, const QString& name) const
    {
        QWidget* r = row(code);
        return r ? r->findChild<QPushButton*>(name) : nullptr;
    }
    std::size_t jobsCreated()
    {
        return service().requestsTo("/v1/companies/" + token.toStdString() + "/export-jobs").size();
    }

    kvtest::FakeClock clock;
    ExportJobsMemory memory;
    std::unique_ptr<ExportJobs> jobs;
    ExportsView* view = nullptr;
    std::vector<Asked> asked;
    std::vector<std::pair<QString, QString>> previewed;
    std::vector<bool> dossierDirect;
    QStringList savedByJobs;
    bool hold = false;
};

TEST_F(ExportsViewTest, TheCatalogueInItsGroupsWithTheAnnualAccountsApart)
{
    open();
    ASSERT_TRUE(view->catalog());
    for (const QString& group : {u"books"_s, u"statements"_s, u"vat"_s, u"third_parties"_s, u"assets"_s, u"data"_s})
        EXPECT_NE(view->findChild<QWidget*>(u"exportsGroup_"_s + group), nullptr) << group.toStdString();
    EXPECT_NE(view->findChild<AnnualAccountsExportBar*>(), nullptr);
    EXPECT_EQ(row(u"annual-accounts"_s), nullptr);
    // The banner is where the tour points.
    QWidget* banner = view->findChild<QWidget*>(u"exportsDossierBanner"_s);
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->property("kvTourAnchor").toString(), u"tour2.exports.full"_s);
    // Without an offline store, no device button.
    EXPECT_EQ(view->findChild<QPushButton*>(u"exportsDossierLocal"_s), nullptr);

    // Three options side by side, more in a list; a text parameter keeps its default.
    QWidget* balance = row(u"trial-balance"_s);
    ASSERT_NE(balance, nullptr);
    EXPECT_NE(balance->findChild<QWidget*>(u"exportParamSegments"_s), nullptr);
    EXPECT_NE(row(u"journals"_s)->findChild<QWidget*>(u"exportParamSelect"_s), nullptr);

    view->setGroup(u"software"_s);
    EXPECT_EQ(view->findChild<QWidget*>(u"exportsGroup_books"_s), nullptr);
    EXPECT_NE(view->findChild<QWidget*>(u"exportsSoftware"_s), nullptr);
    view->setGroup(u"vat"_s);
    EXPECT_EQ(view->findChild<QWidget*>(u"exportsSoftware"_s), nullptr);
    EXPECT_NE(view->findChild<QWidget*>(u"exportsGroup_vat"_s), nullptr);
}

TEST_F(ExportsViewTest, ADownloadGoesToAJobThenTheDirectFileWhenTheJobIsRefused)
{
    open();
    // The general ledger as Excel, for a period: one job, its body the request's.
    view->setPeriod(exports_rules::Period{QDate(2025, 1, 1), QDate(2025, 3, 31)});
    QWidget* ledger = row(u"general-ledger"_s);
    ASSERT_NE(ledger, nullptr);
    auto* formats = ledger->findChild<QToolButton*>(u"exportRowFormats"_s);
    ASSERT_NE(formats, nullptr);
    QAction* excel = formats->menu()->findChild<QAction*>(u"exportFormat_xlsx"_s);
    ASSERT_NE(excel, nullptr);
    excel->trigger();
    ASSERT_TRUE(kvtest::runUntil([&] { return jobs->jobs().size() == 1; }));
    const auto posted = service().requestsTo("/v1/companies/" + token.toStdString() + "/export-jobs");
    ASSERT_EQ(posted.size(), 1u);
    const Json body = Json::parse(posted[0].body);
    EXPECT_EQ(body.at("type"), "general-ledger");
    EXPECT_EQ(body.at("format"), "xlsx");
    EXPECT_EQ(body.at("params").at("from"), "2025-01-01");
    EXPECT_EQ(body.at("params").at("to"), "2025-03-31");
    EXPECT_EQ(body.at("params").at("fiscal_year_id"), fiscalYear.id);
    EXPECT_TRUE(asked.empty());
    // The job is followed and its file saved once.
    clock.advance(ExportJobs::kPollInterval);
    kvtest::runUntil([&] { return api->httpClient()->inFlight() == 0; });
    clock.advance(ExportJobs::kPollInterval);
    ASSERT_TRUE(kvtest::runUntil([&] { return savedByJobs.size() == 1; }));
    EXPECT_TRUE(savedByJobs.front().endsWith(u".xlsx"_s));

    // The service refuses the job: the same file by the direct road, under the row's busy key.
    service().forceStatus("/v1/companies/" + token.toStdString() + "/export-jobs", 500, 1);
    hold = true;
    rowButton(u"trial-balance"_s, u"exportRowDownload"_s)->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return asked.size() == 1; }));
    EXPECT_EQ(asked[0].code, u"trial-balance"_s);
    EXPECT_EQ(asked[0].format, u"pdf"_s);
    EXPECT_FALSE(asked[0].forceLocal);
    EXPECT_TRUE(view->busyKeys().contains(u"trial-balance:pdf"_s));
    // Busy: every action of the row waits, and the download shows the ring.
    QPushButton* download = rowButton(u"trial-balance"_s, u"exportRowDownload"_s);
    EXPECT_FALSE(download->isEnabled());
    EXPECT_TRUE(buttonBusy(download));
    EXPECT_FALSE(rowButton(u"trial-balance"_s, u"exportRowPreview"_s)->isEnabled());
    EXPECT_EQ(download->text(), Strings::of(u"exports.downloading"_s));
    view->download(*view->catalog()->byCode(u"trial-balance"_s), u"pdf"_s, true);
    EXPECT_EQ(asked.size(), 1u); // the same action does not start twice
    hold = false;
    ASSERT_TRUE(kvtest::runUntil([&] { return view->busyKeys().isEmpty(); }));
    EXPECT_TRUE(rowButton(u"trial-balance"_s, u"exportRowDownload"_s)->isEnabled());
}

// A row's export makes its own row again as it turns busy and once it has ended, in the same
// place; the rest of the page stays as it is, the other rows and the banner the same widgets.
TEST_F(ExportsViewTest, ARowsExportMakesAgainOnlyItsRow)
{
    open(false);
    QWidget* page = view->findChild<QWidget*>(u"exportsPage"_s);
    const QPointer<QWidget> journals = row(u"journals"_s);
    const QPointer<QWidget> banner = view->findChild<QWidget*>(u"exportsDossierBanner"_s);
    const QPointer<QWidget> before = row(u"trial-balance"_s);
    ASSERT_TRUE(page && journals && banner && before);
    const QWidget* holder = before->parentWidget();
    const int place = holder->layout()->indexOf(before);
    const QRect placed = before->geometry();
    hold = true;
    rowButton(u"trial-balance"_s, u"exportRowDownload"_s)->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return asked.size() == 1; }));
    const QPointer<QWidget> busy = row(u"trial-balance"_s);
    ASSERT_TRUE(busy);
    EXPECT_NE(busy.data(), before.data());
    EXPECT_FALSE(rowButton(u"trial-balance"_s, u"exportRowDownload"_s)->isEnabled());
    EXPECT_EQ(busy->parentWidget(), holder);
    EXPECT_EQ(holder->layout()->indexOf(busy), place);
    hold = false;
    ASSERT_TRUE(kvtest::runUntil([&] { return view->busyKeys().isEmpty(); }));
    kvtest::drainEvents();
    QWidget* after = row(u"trial-balance"_s);
    ASSERT_NE(after, nullptr);
    EXPECT_NE(after, busy.data());
    EXPECT_TRUE(rowButton(u"trial-balance"_s, u"exportRowDownload"_s)->isEnabled());
    EXPECT_EQ(holder->layout()->indexOf(after), place);
    EXPECT_EQ(after->geometry(), placed);
    EXPECT_TRUE(after->isVisible());
    EXPECT_EQ(view->findChild<QWidget*>(u"exportsPage"_s), page);
    EXPECT_EQ(row(u"journals"_s), journals.data());
    EXPECT_EQ(view->findChild<QWidget*>(u"exportsDossierBanner"_s), banner.data());
    EXPECT_EQ(view->findChildren<QWidget*>(u"exportRow_trial-balance"_s).size(), 1);
}

// The row made again at the end of its export joins the window's Tab chain at its end: Tab from
// the row above and Shift+Tab from the row below still reach it where it stands.
TEST_F(ExportsViewTest, TabReachesARowMadeAgainFromItsNeighbours)
{
    open(false);
    ASSERT_NE(row(u"trial-balance"_s), nullptr);
    // The second row of the card, between two others.
    QLayout* list = row(u"trial-balance"_s)->parentWidget()->layout();
    QStringList rows;
    for (int i = 0; i < list->count(); ++i)
        if (QWidget* w = list->itemAt(i)->widget(); w && w->objectName().startsWith(u"exportRow_"_s))
            rows << w->objectName();
    ASSERT_GE(rows.size(), 3);
    const QString code = rows.at(1).mid(QStringLiteral("exportRow_").size());
    const QPointer<QWidget> before = row(code);
    rowButton(code, u"exportRowDownload"_s)->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return asked.size() == 1 && view->busyKeys().isEmpty(); }));
    kvtest::drainEvents();
    ASSERT_NE(row(code), before.data());
    for (const auto& [from, key] : {std::pair{rows.at(0), Qt::Key_Tab}, std::pair{rows.at(2), Qt::Key_Backtab}}) {
        SCOPED_TRACE(key == Qt::Key_Tab ? "Tab from the row above" : "Shift+Tab from the row below");
        QWidget* start = view->findChild<QWidget*>(from);
        ASSERT_NE(start, nullptr);
        start->findChild<QPushButton*>(u"exportRowDownload"_s)->setFocus();
        // Past the row's own controls, to the first one of another row.
        QWidget* at = QApplication::focusWidget();
        for (int i = 0; i < 20 && at && start->isAncestorOf(at); ++i) {
            QTest::keyClick(at, key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
            at = QApplication::focusWidget();
        }
        ASSERT_NE(at, nullptr);
        EXPECT_TRUE(row(code)->isAncestorOf(at)) << "the keyboard went to " << at->objectName().toStdString() << " of "
                                                 << at->parentWidget()->objectName().toStdString();
    }
}

TEST_F(ExportsViewTest, TheDeviceWhenAskedAndTheDirectRoadWithoutARegistry)
{
    open(false);
    // Without the jobs' registry (no session), a download is direct.
    rowButton(u"journals"_s, u"exportRowDownload"_s)->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return asked.size() == 1; }));
    EXPECT_EQ(jobsCreated(), 0u);
    EXPECT_EQ(asked[0].format, u"pdf"_s);
    EXPECT_FALSE(asked[0].forceLocal);
    // A cleared field sends nothing, not its default; blank values never.
    const ExportDefinition ledger = *view->catalog()->byCode(u"general-ledger"_s);
    view->setParam(u"general-ledger"_s, u"account_from"_s, u"6"_s);
    view->setParam(u"general-ledger"_s, u"account_to"_s, u"   "_s);
    EXPECT_EQ(view->requestOf(ledger).params, (QList<std::pair<QString, QString>>{{u"account_from"_s, u"6"_s}}));
    // Asked for on the device: no job, forced.
    ASSERT_TRUE(kvtest::runUntil([&] { return view->busyKeys().isEmpty(); }));
    view->download(ledger, u"csv"_s, true);
    ASSERT_TRUE(kvtest::runUntil([&] { return asked.size() == 2; }));
    EXPECT_TRUE(asked[1].forceLocal);
    EXPECT_EQ(asked[1].request.params.size(), 1);
}

// A window narrowed past a row's line puts each row's actions under its texts, inside the
// window; widened again, they come back on the line.
TEST_F(ExportsViewTest, ARowTakesTheLayoutOfTheWidthItIsGiven)
{
    open();
    const auto actionsBelow = [&] {
        QWidget* r = row(u"purchases"_s);
        auto* label = r->findChild<QLabel*>(u"exportRowLabel"_s);
        auto* download = r->findChild<QPushButton*>(u"exportRowDownload"_s);
        return download->mapTo(r, QPoint()).y() >= label->mapTo(r, QPoint(0, label->height())).y();
    };
    const auto downloadRight = [&] {
        auto* download = row(u"purchases"_s)->findChild<QPushButton*>(u"exportRowDownload"_s);
        return download->mapTo(view, QPoint(download->width(), 0)).x();
    };
    EXPECT_FALSE(actionsBelow());
    window->resize(760, 900);
    kvtest::drainEvents();
    EXPECT_TRUE(actionsBelow());
    EXPECT_LE(downloadRight(), view->width());
    window->resize(1280, 900);
    kvtest::drainEvents();
    EXPECT_FALSE(actionsBelow());
    EXPECT_LE(downloadRight(), view->width());
}

// A return asked by its number: a number that reads as none is said and nothing goes out (the
// latest return would have come in its place); once it reads, the row sends it.
TEST_F(ExportsViewTest, ANumberThatReadsAsNoneIsSaidAndNothingGoesOut)
{
    const std::string path = "/v1/companies/" + token.toStdString() + "/exports";
    service().forceAnswer(
        path, {.status = 200, .body = Json::parse(R"({"formats": ["pdf", "csv"], "catalog": [{"code": "vat-declaration",
                               "group": "vat", "formats": ["pdf", "csv"],
                               "params": [{"name": "declaration_id", "type": "integer"}]}]})")},
        1);
    open();
    ASSERT_TRUE(row(u"vat-declaration"_s));
    auto* field = row(u"vat-declaration"_s)->findChild<QLineEdit*>(u"exportParamText"_s);
    ASSERT_TRUE(field);
    EXPECT_TRUE(field->styleSheet().isEmpty());
    QTest::keyClicks(field, u"T1 2024"_s);
    EXPECT_FALSE(field->styleSheet().isEmpty()) << "the field shows it cannot be read";

    const ExportDefinition declaration = *view->catalog()->byCode(u"vat-declaration"_s);
    rowButton(u"vat-declaration"_s, u"exportRowDownload"_s)->click();
    kvtest::drainEvents();
    ASSERT_TRUE(MessageBar::current(view));
    EXPECT_EQ(MessageBar::current(view)->text(), u"N° de déclaration : saisissez un nombre entier."_s);
    if (const QString dir = shotDir(); !dir.isEmpty()) {
        QDir().mkpath(dir);
        for (const QString& theme : {u"papier"_s, u"encre"_s}) {
            useTheme(theme);
            kvtest::drainEvents();
            kvtest::savePicture(window->grab(), dir + u"/exports-unreadable-number-"_s + theme + u".png"_s);
        }
        useTheme(u"papier"_s);
    }
    rowButton(u"vat-declaration"_s, u"exportRowPreview"_s)->click();
    view->download(declaration, u"csv"_s, true);
    kvtest::drainEvents();
    EXPECT_EQ(jobsCreated(), 0u);
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(previewed.empty());

    field->selectAll();
    QTest::keyClicks(field, u"812"_s);
    EXPECT_TRUE(field->styleSheet().isEmpty());
    view->download(declaration, u"csv"_s, true);
    ASSERT_TRUE(kvtest::runUntil([&] { return asked.size() == 1; }));
    EXPECT_EQ(asked[0].request.params, (QList<std::pair<QString, QString>>{{u"declaration_id"_s, u"812"_s}}));
}

TEST_F(ExportsViewTest, ThePreviewAndItsSubtitle)
{
    open();
    view->setPeriod(exports_rules::Period{QDate(2025, 1, 1), QDate(2025, 3, 31)});
    rowButton(u"journals"_s, u"exportRowPreview"_s)->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return previewed.size() == 1; }));
    EXPECT_EQ(previewed[0].first, u"journals"_s);
    EXPECT_EQ(previewed[0].second,
              Strings::of(u"company.fiscal_year"_s, {{u"code"_s, fiscalYear.code}}) + u" · 01/01/2025 → 31/03/2025"_s);
    EXPECT_EQ(jobsCreated(), 0u);
}

TEST_F(ExportsViewTest, TheFullDossierIsAJobOfTheYearAloneElseTheDirectArchive)
{
    open();
    view->setPeriod(exports_rules::Period{QDate(2025, 1, 1), QDate(2025, 3, 31)});
    view->findChild<QPushButton*>(u"exportsDossierButton"_s)->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return jobsCreated() == 1 && view->busyKeys().isEmpty(); }));
    const Json body =
        Json::parse(service().requestsTo("/v1/companies/" + token.toStdString() + "/export-jobs")[0].body);
    EXPECT_EQ(body.at("kind"), "full-dossier");
    EXPECT_EQ(body.at("params"), (Json{{"fiscal_year_id", fiscalYear.id}}));
    EXPECT_EQ(body.at("label"), Strings::of(u"xj.dossier"_s).toStdString());
    EXPECT_TRUE(dossierDirect.empty());

    service().forceStatus("/v1/companies/" + token.toStdString() + "/export-jobs", 403, 1);
    view->downloadDossier();
    ASSERT_TRUE(kvtest::runUntil([&] { return dossierDirect.size() == 1; }));
    EXPECT_FALSE(dossierDirect[0]);
}

TEST_F(ExportsViewTest, TheOlderCatalogueAndOneThatCannotBeRead)
{
    const std::string path = "/v1/companies/" + token.toStdString() + "/exports";
    service().forceAnswer(path, {.status = 200, .body = Json::parse(R"({"types": ["journals", "trial-balance"]})")}, 1);
    open();
    ASSERT_TRUE(view->catalog());
    EXPECT_TRUE(view->catalog()->legacy);
    EXPECT_NE(view->findChild<QLabel*>(u"exportsLegacyNotice"_s), nullptr);
    // Without a label of its own a row takes the catalogue's text.
    EXPECT_EQ(row(u"journals"_s)->findChild<QLabel*>(u"exportRowLabel"_s)->text(),
              Strings::of(u"exports.type.journals"_s));
    view->deleteLater();

    // Refused, without an offline store: the service's message and a retry.
    service().forceAnswer(path, {.status = 403, .message = std::string("Accès refusé.")}, 1);
    open();
    ASSERT_TRUE(errorShown());
    EXPECT_EQ(view->findChild<ErrorMessage*>(u"exportsCatalogError"_s)->message(), u"Accès refusé."_s);
    view->findChild<ErrorMessage*>(u"exportsCatalogError"_s)->retryButton()->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return view->catalog().has_value(); }));
}

TEST_F(ExportsViewTest, Pictures)
{
    const QString dir = shotDir();
    if (dir.isEmpty())
        GTEST_SKIP() << "KV_SHOT_DIR not set";
    QDir().mkpath(dir);
    open();
    auto* dock = new ExportJobsDock(jobs.get(), window.get());
    // A running job, a ready one and one that failed.
    kvtest::run(jobs->start(DossierToken{token},
                            exports_rules::exportJobBody(*view->catalog()->byCode(u"general-ledger"_s),
                                                         u"Grand livre"_s, u"pdf"_s, fiscalYear.id, std::nullopt, {})));
    kvtest::run(jobs->start(DossierToken{token}, exports_rules::exportJobBody(
                                                     *view->catalog()->byCode(u"annual-accounts"_s),
                                                     u"Comptes annuels"_s, u"pdf"_s, fiscalYear.id, std::nullopt, {})));
    clock.advance(ExportJobs::kPollInterval);
    kvtest::runUntil([&] { return api->httpClient()->inFlight() == 0; });
    clock.advance(ExportJobs::kPollInterval);
    kvtest::runUntil([&] { return api->httpClient()->inFlight() == 0; });
    kvtest::run(
        jobs->start(DossierToken{token}, exports_rules::dossierJobBody(Strings::of(u"xj.dossier"_s), fiscalYear.id)));
    hold = true;
    view->download(*view->catalog()->byCode(u"journals"_s), u"pdf"_s, true);
    ASSERT_TRUE(kvtest::runUntil([&] { return !view->busyKeys().isEmpty(); }));
    for (const QString& theme : {u"papier"_s, u"encre"_s}) {
        useTheme(theme);
        jobs->setExpanded(true);
        kvtest::drainEvents();
        dock->tick();
        kvtest::savePicture(window->grab(), dir + u"/exports-screen-panel-"_s + theme + u".png"_s);
        jobs->setExpanded(false);
        kvtest::drainEvents();
        kvtest::savePicture(window->grab(), dir + u"/exports-screen-pill-"_s + theme + u".png"_s);
        DeviceExportWork work = [](ExportProgress onProgress,
                                   ExportCancelToken& token) -> QCoro::Task<LocalExportResult> {
            onProgress(0.4, u"Grand livre (PDF)"_s);
            while (!token.cancelled())
                co_await QCoro::sleepFor(std::chrono::milliseconds(5));
            throw LocalExportCancelled();
        };
        launch(withExportProgress(nav, Strings::of(u"lx.progress.dossier"_s), std::move(work)), u"picture progress"_s);
        ExportProgressDialog* progress = kvtest::topmostOf<ExportProgressDialog>(window.get(), nav);
        ASSERT_NE(progress, nullptr);
        kvtest::drainEvents();
        kvtest::savePicture(window->grab(), dir + u"/exports-progress-"_s + theme + u".png"_s);
        progress->cancelButton()->click();
        kvtest::runUntil([&] { return window->findChild<ExportProgressDialog*>() == nullptr; });
    }
    hold = false;
    kvtest::runUntil([&] { return view->busyKeys().isEmpty(); });
    // The annual accounts' card, with its note on the filing.
    auto* bar = view->findChild<AnnualAccountsExportBar*>(u"annualAccountsExportBar"_s);
    ASSERT_NE(bar, nullptr);
    for (const QString& theme : {u"papier"_s, u"encre"_s}) {
        useTheme(theme);
        kvtest::drainEvents();
        kvtest::savePicture(bar->parentWidget()->grab(), dir + u"/exports-annual-card-"_s + theme + u".png"_s);
    }
    // With a meeting day chosen: the day from the field's start, its clear button beside it.
    auto* meeting = bar->findChild<ExportDateField*>(u"annualAccountsMeeting"_s);
    ASSERT_NE(meeting, nullptr);
    meeting->setDate(QDate(2026, 5, 30));
    for (const QString& theme : {u"papier"_s, u"encre"_s}) {
        useTheme(theme);
        kvtest::drainEvents();
        kvtest::savePicture(bar->parentWidget()->grab(), dir + u"/exports-annual-card-dated-"_s + theme + u".png"_s);
    }
    // Narrower than a row's line: the chips and actions go under the texts.
    window->resize(760, 900);
    kvtest::drainEvents();
    for (const QString& theme : {u"papier"_s, u"encre"_s}) {
        useTheme(theme);
        kvtest::drainEvents();
        kvtest::savePicture(window->grab(), dir + u"/exports-screen-narrow-"_s + theme + u".png"_s);
    }
    useTheme(u"papier"_s);
}

} // namespace
