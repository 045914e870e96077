// The exports tab over a real offline hub that counts the service as gone: a download takes
// the direct road at once (no job is asked for), and that road makes the file on the device
// without asking the service.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTemporaryDir>

#include <QCoro/QCoroSignal>

#include "features/exports/logic/export_jobs.h"
#include "features/exports/ui/exports_fixture.h"
#include "features/exports/ui/exports_view.h"
#include "l10n/strings.h"
#include "offline/local_store.h"
#include "offline/offline_hub.h"
#include "offline/sync_engine.h"
#include "services/endpoints/companies.h"
#include "services/http/http_client.h"
#include "shell/export_actions.h"
#include "support/fake_clock.h"
#include "support/navigator_window.h"
#include "support/offline_contracts.h"
#include "support/recording_desktop.h"
#include "support/run_task.h"
#include "util/async.h"
#include "util/file_saver.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

class ExportsOfflineTest : public kvtest::ExportsDossierTest {
protected:
    void SetUp() override
    {
        kvtest::ExportsDossierTest::SetUp();
        if (HasFatalFailure())
            return;

        LocalStoreOptions options;
        options.folder = dir.filePath(u"kestravon_offline"_s);
        options.secrets = &vault;
        auto store = kvtest::run(LocalStore::bootstrap(options));
        ASSERT_TRUE(store.value && (*store.value)->available());
        hub = std::make_unique<OfflineHub>(*store.value, u"device"_s, kvtest::offlineContracts());
        kvtest::run(hub->setSessionUser(u"7"_s));
        // What the offline download kept of the dossier: its place in the list, its year and
        // its chart of accounts.
        cache(u"/companies"_s, {}, Json::array({Json{{"public_token", token.toStdString()}, {"name", "Dossier"}}}));
        cache(u"/companies/"_s + token + u"/fiscal-years"_s, {},
              Json::array({Json{{"id", fiscalYear.id},
                                {"code", fiscalYear.code.toStdString()},
                                {"starts_on", fiscalYear.startsOn.date().toString(Qt::ISODate).toStdString()},
                                {"ends_on", fiscalYear.endsOn.date().toString(Qt::ISODate).toStdString()}}}));
        cache(u"/companies/"_s + token + u"/accounts"_s, {{u"postable"_s, u"0"_s}},
              Json::array({Json{{"id", 1}, {"number", "550000"}, {"label", "Banque"}}}));
        hub->engine().reportUnreachable();
        ASSERT_FALSE(hub->isOnline());

        jobs = std::make_unique<ExportJobs>(*api, memory.of(u"1"_s),
                                            ExportJobs::Options{.tickers = clock.factory(), .now = {}});
        service().clearRequests();
    }
    void TearDown() override
    {
        kvtest::ExportsDossierTest::TearDown();
        window.reset();
        jobs.reset();
        if (hub)
            kvtest::run(hub->store().flush());
        hub.reset();
        kvtest::drainEvents();
    }
    void cache(const QString& path, const QMap<QString, QString>& query, Json body)
    {
        kvtest::run(hub->store().writeCache(LocalStore::cacheKey(hub->userScope(), path, query), std::move(body)));
    }
    std::size_t asked(const std::string& path) { return service().requestsTo(path).size(); }

    QTemporaryDir dir;
    std::unique_ptr<OfflineHub> hub;
    kvtest::FakeClock clock;
    ExportJobsMemory memory;
    std::unique_ptr<ExportJobs> jobs;
};

TEST_F(ExportsOfflineTest, ADownloadGoesToTheDeviceAtOnceWithoutAJobOrARequest)
{
    // The tab with the registry of jobs at hand: offline, a download never asks for one.
    std::vector<std::pair<QString, bool>> direct;
    ExportsView::Scope scope;
    scope.jobs = jobs.get();
    scope.hub = hub.get();
    ExportActions actions;
    actions.download = [&direct](QWidget*, ExportRequest request, QString format,
                                 bool forceLocal) -> QCoro::Task<void> {
        direct.emplace_back(request.code + u':' + format, forceLocal);
        co_return;
    };
    scope.actions = actions;
    auto* view = new ExportsView(*api, company, fiscalYear, scope);
    nav->open(RouteKind::page, view, {});
    nav->finishAnimations();
    ASSERT_TRUE(kvtest::runUntil([&] { return view->catalog().has_value(); }));
    const std::optional<ExportDefinition> accounts = view->catalog()->byCode(u"accounts"_s);
    ASSERT_TRUE(accounts);
    view->download(*accounts, u"csv"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return direct.size() == 1; }));
    EXPECT_EQ(direct[0].first, u"accounts:csv"_s);
    EXPECT_FALSE(direct[0].second) << "the device is the road, not a forced choice";
    EXPECT_EQ(asked("/v1/companies/" + token.toStdString() + "/export-jobs"), 0u);
    EXPECT_TRUE(jobs->jobs().empty());

    // The direct road itself: the device's worker makes the file; the service is never asked.
    LocalExportEngineOptions options = deviceExportOptions();
    options.workerProgram = QStringLiteral(KV_EXPORT_WORKER);
    bool serverAsked = false;
    ServerExportCall server = [&serverAsked]() -> QCoro::Task<DownloadedFile> {
        serverAsked = true;
        co_return DownloadedFile{};
    };
    std::optional<std::optional<ExportFlowResult>> produced;
    LocalExportRequest request = localExportRequest(view->requestOf(*accounts), u"csv"_s);
    launch(
        [&]() -> QCoro::Task<void> {
            produced = co_await produceExport(nav, hub.get(), request, false, server, options);
        },
        u"offline export"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return produced.has_value(); }));
    EXPECT_FALSE(serverAsked);
    ASSERT_TRUE(produced->has_value()) << "the device made no file";
    const ExportFlowResult& made = **produced;
    EXPECT_EQ(made.path, ExportPath::local);
    ASSERT_TRUE(made.localResult);
    EXPECT_EQ(made.localResult->origin, LocalExportOrigin::device);
    EXPECT_TRUE(made.localResult->bytes.contains("550000"));
    EXPECT_EQ(asked("/v1/companies/" + token.toStdString() + "/exports/accounts"), 0u);
}

TEST_F(ExportsOfflineTest, AFormatChosenInARowsMenuOutlivesTheRowsBeingMadeAgain)
{
    std::vector<QString> direct;
    ExportsView::Scope scope;
    scope.jobs = jobs.get();
    scope.hub = hub.get();
    ExportActions actions;
    actions.download = [&direct](QWidget*, ExportRequest request, QString format, bool) -> QCoro::Task<void> {
        direct.push_back(request.code + u':' + format);
        co_return;
    };
    scope.actions = actions;
    auto* view = new ExportsView(*api, company, fiscalYear, scope);
    nav->open(RouteKind::page, view, {});
    nav->finishAnimations();
    ASSERT_TRUE(kvtest::runUntil([&] { return view->catalog().has_value(); }));
    QPointer<QAction> chosen;
    for (QAction* action : view->findChildren<QAction*>())
        if (action->objectName().startsWith(u"exportFormat_"_s)) {
            chosen = action;
            break;
        }
    ASSERT_TRUE(chosen) << "no row offers a choice of formats";
    QPointer<QMenu> menu = qobject_cast<QMenu*>(chosen->parent());
    ASSERT_TRUE(menu);

    // Offline the download starts at once and its row is drawn again as busy, from inside the
    // menu's own signal: the menu and its action must still be there when Qt goes back to them.
    chosen->trigger();
    EXPECT_TRUE(chosen) << "the action was deleted inside its own trigger";
    EXPECT_TRUE(menu) << "the menu was deleted while its action ran";
    ASSERT_TRUE(kvtest::runUntil([&] { return direct.size() == 1; }));
    EXPECT_TRUE(kvtest::runUntil([&] { return !chosen && !menu; })) << "the old row is never let go";
}

TEST_F(ExportsOfflineTest, TheKeyboardStaysOnTheRowItExportedFromWhileItIsBusyAndAfter)
{
    // The page is made anew as the row turns busy and again once the export has ended: a person
    // working from the keyboard finds it on the row's formats both times, not at the window's
    // first control with the whole page to walk again.
    QObject gate;
    int asked = 0;
    ExportsView::Scope scope;
    scope.jobs = jobs.get();
    scope.hub = hub.get();
    ExportActions actions;
    actions.download = [&](QWidget*, ExportRequest, QString, bool) -> QCoro::Task<void> {
        ++asked;
        co_await qCoro(&gate, &QObject::objectNameChanged);
    };
    scope.actions = actions;
    auto* view = new ExportsView(*api, company, fiscalYear, scope);
    nav->open(RouteKind::page, view, {});
    nav->finishAnimations();
    ASSERT_TRUE(kvtest::runUntil([&] { return view->catalog().has_value(); }));
    window->activateWindow();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(kvtest::runUntil([&] { return window->isActiveWindow(); }));
    const auto formatsOf = [view](const QString& code) -> QWidget* {
        if (auto* row = view->findChild<QWidget*>(u"exportRow_"_s + code))
            return row->findChild<QWidget*>(u"exportRowFormats"_s);
        return nullptr;
    };
    const auto focusedRow = [] {
        for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
            if (w->objectName().startsWith(u"exportRow_"_s))
                return w->objectName();
        return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : u"nowhere"_s;
    };
    QWidget* formats = formatsOf(u"accounts"_s);
    ASSERT_TRUE(formats) << "the accounts' row offers no choice of formats";
    formats->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(kvtest::runUntil([&] { return QApplication::focusWidget() == formats; }));
    QAction* local = nullptr;
    for (QAction* action : formats->findChildren<QAction*>())
        if (action->objectName().startsWith(u"exportFormatLocal_"_s))
            local = action;
    ASSERT_TRUE(local) << "no device entry in the accounts' formats";

    local->trigger();
    ASSERT_TRUE(kvtest::runUntil([&] { return asked == 1; }));
    kvtest::drainEvents();
    // Busy, the row's formats refuse the keyboard: the page holds it, on no other control.
    EXPECT_EQ(QApplication::focusWidget(), view->findChild<QWidget*>(u"exportsScroll"_s)) << focusedRow().toStdString();

    gate.setObjectName(u"done"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return formatsOf(u"accounts"_s) && formatsOf(u"accounts"_s)->isEnabled(); }));
    kvtest::drainEvents();
    EXPECT_EQ(QApplication::focusWidget(), formatsOf(u"accounts"_s)) << focusedRow().toStdString();
}

// Answers the PDF of a catalogue export as the offline cache does: an old copy the device kept.
class CachedPdfCopy : public HttpInterceptor {
public:
    QCoro::Task<HookOutcome> onRequest(HttpRequest& request) override
    {
        if (!request.path.contains(u"/exports/"_s))
            co_return HookOutcome::next();
        ++answered;
        HttpResponse response;
        response.status = 200;
        response.body.kind = HttpBody::Kind::Bytes;
        response.body.bytes = QByteArrayLiteral("%PDF-1.4 kept copy");
        response.extra.fromCache = true;
        response.request = request;
        co_return HookOutcome::resolve(std::move(response));
    }
    int answered = 0;
};

TEST_F(ExportsOfflineTest, ACachedPreviewIsMadeAgainOnTheDeviceWithItsNote)
{
    kvtest::RecordingDesktop desktop;
    QTemporaryDir previews;
    FileSaver::instance().setSystem(&desktop);
    FileSaver::instance().setPreviewFolder(previews.filePath(u"preview"_s));
    auto copy = std::make_shared<CachedPdfCopy>();
    api->httpClient()->addInterceptor(copy);
    hub->engine().reportReachable();
    ASSERT_TRUE(hub->isOnline());

    ExportRequest request;
    request.company = DossierToken{token};
    request.code = u"accounts"_s;
    request.label = u"Plan comptable"_s;
    request.fiscalYearId = fiscalYear.id;
    LocalExportEngineOptions options = deviceExportOptions();
    options.workerProgram = QStringLiteral(KV_EXPORT_WORKER);
    launch(
        [nav = nav, &api = *api, hub = hub.get(), request, options]() -> QCoro::Task<void> {
            co_await previewExportPdf(nav, api, hub, request, u"Exercice"_s, options);
        },
        u"cached preview"_s);
    // The kept copy may be old: it is not opened, the device makes the PDF and says so.
    ASSERT_TRUE(kvtest::runUntil([&] { return window->findChild<QWidget*>(u"documentPreview"_s) != nullptr; }));
    EXPECT_EQ(copy->answered, 1);
    EXPECT_TRUE(desktop.openedFiles.isEmpty()) << "the cached copy went to the desktop's reader";
    QString under;
    ASSERT_TRUE(kvtest::runUntil([&] {
        auto* line = window->findChild<QLabel*>(u"previewSubtitle"_s);
        under = line ? line->toolTip() : QString();
        return !under.isEmpty();
    }));
    EXPECT_TRUE(under.contains(Strings::of(u"lx.info.fallback"_s))) << under.toStdString();
    EXPECT_TRUE(under.startsWith(u"Exercice"_s)) << under.toStdString();
    EXPECT_EQ(asked("/v1/companies/" + token.toStdString() + "/exports/accounts"), 0u)
        << "the kept copy answered: the service itself is never reached";
    // The flow ends with the preview, which the window takes with it.
    FileSaver::instance().setSystem(nullptr);
    FileSaver::instance().resetForTests();
}

} // namespace
