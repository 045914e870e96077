#include "shell/startup.h"

#include "services/endpoints/app_config.h"
#include "util/remote_app_config.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QPointer>

#include "kit/controls/reachability.h"
#include "l10n/app_locale.h"
#include "offline/local_store.h"
#include "offline/offline_hub.h"
#include "security/link_inbox.h"
#include "security/signin_link_hub.h"
#include "services/api_client.h"
#include "services/cloud_sync_io.h"
#include "services/endpoints/demo.h"
#include "util/app_preferences.h"
#include "util/async.h"
#include "util/preferences.h"
#include "util/service_address.h"

namespace kv {

Q_LOGGING_CATEGORY(lcStartup, "kv.startup", QtInfoMsg)

using namespace Qt::StringLiterals;

namespace {

const QString kLocaleKey = u"kestravon.locale"_s;

QString messageOf(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return u"unknown failure"_s;
    }
}

// Runs one step, within `limit` when it has one; a failure or an overrun becomes a
// StartupError naming the step.
QCoro::Task<void> runStep(const StartupSteps::Step& step, QString name,
                          std::optional<std::chrono::milliseconds> limit = std::nullopt)
{
    if (!step)
        co_return;
    QElapsedTimer clock;
    clock.start();
    std::exception_ptr failure;
    bool finished = true;
    try {
        if (limit)
            finished = co_await withTimeLimit(step(), *limit);
        else
            co_await step();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        throw StartupError(name, messageOf(failure));
    if (!finished)
        throw StartupError(name, u"no answer within %1 ms"_s.arg(limit->count()));
    qCDebug(lcStartup).noquote() << name << u"done in"_s << clock.elapsed() << u"ms"_s;
}

} // namespace

StartupError::StartupError(QString step, const QString& message)
    : std::runtime_error(QString(step + u": "_s + message).toStdString()), m_step(std::move(step))
{}

QString startupLanguage(const QString& stored, const QString& system)
{
    const QStringList& offered = AppLocale::offered();
    if (offered.contains(stored))
        return stored;
    if (offered.contains(system))
        return system;
    return u"fr"_s;
}

StartupSteps StartupSteps::standard(QStringList launchLinks, ChannelMessenger* messenger, OfflineContracts contracts)
{
    StartupSteps steps;
    steps.launchLinks = [launchLinks, messenger]() -> QCoro::Task<void> {
        SignInLinkHub::instance().listenTo(LinkInbox::instance());
        co_await LinkInbox::instance().start(launchLinks, messenger);
    };
    steps.openPreferences = []() -> QCoro::Task<void> {
        Preferences::shared();
        co_return;
    };
    steps.restoreLanguage = []() -> QCoro::Task<void> {
        Preferences& prefs = Preferences::shared();
        AppLocale::instance().setPreferences(&prefs);
        const QString system = QLocale::system().name().section(u'_', 0, 0);
        // Nothing is written here: the stored language changes only on a real choice.
        AppLocale::instance().code.set(startupLanguage(prefs.string(kLocaleKey).value_or(QString()), system));
        co_return;
    };
    steps.restoreAppearance = []() -> QCoro::Task<void> {
        AppPreferences::instance().init(&Preferences::shared());
        co_return;
    };
    steps.startRemoteSwitches = []() -> QCoro::Task<void> {
        RemoteAppConfig& remote = RemoteAppConfig::instance();
        // The request object lives in the coroutine's own frame for as long as it runs.
        remote.setFetch([](qint64 minute) -> QCoro::Task<Json> {
            // The same address as the client's: the switches belong to the service it talks to.
            const ApiClientAppConfig request(serviceAddress(Preferences::shared().string(ApiClient::kApiUrlKey)));
            co_return co_await request.appConfig(minute);
        });
        remote.start(Preferences::shared());
        co_return;
    };
    // No dock exists before a sign-in: each session reads the stored dock when it makes its own.
    steps.loadDock = nullptr;
    // The hub of this run, once opened; the later steps and the root view work with it.
    auto opened = std::make_shared<QPointer<OfflineHub>>();
    steps.offlineHub = [opened] { return opened->data(); };
    steps.bootstrapOfflineHub = [contracts = std::move(contracts), opened]() -> QCoro::Task<void> {
        OfflineHub* hub = co_await OfflineHub::bootstrap(Preferences::shared(), contracts);
        *opened = hub;
        // The controls that dim or re-route themselves for an unreachable service follow its word.
        Reachability::instance().follow(hub, &OfflineHub::statusChanged, [hub] { return hub->isOnline(); });
        const LocalStore& store = hub->store();
        qCDebug(lcStartup).noquote() << u"offline store"_s << (store.available() ? u"open"_s : u"unavailable"_s)
                                     << store.openingNote();
    };
    steps.storeNotice = [opened]() -> StoreNotice {
        const OfflineHub* hub = opened->data();
        return hub ? hub->store().notice() : StoreNotice{};
    };
    steps.createClient = [opened]() -> QCoro::Task<ApiClient*> {
        ApiClient* client = co_await ApiClient::create();
        if (client)
            cloudmirror::purgeOnSignOut(*client);
        if (OfflineHub* hub = opened->data(); hub && client)
            hub->attachClient(*client);
        co_return client;
    };
    steps.initDemo = [](ApiClient& client) -> QCoro::Task<void> {
        // A keyring that gave no answer a moment ago is not asked again: it could not hand the
        // old demo token to anyone either, and the start-up would only wait once more.
        if (!client.storedSessionUnreadable())
            co_await client.demo().initDemo();
    };
    return steps;
}

QCoro::Task<StartupResult> runStartup(StartupSteps steps)
{
    // The link task runs beside the next steps and is awaited before the root view exists.
    // Tasks start eagerly, so the links are published before the first suspension.
    std::optional<QCoro::Task<void>> links;
    if (steps.launchLinks)
        links.emplace(steps.launchLinks());

    co_await runStep(steps.openPreferences, u"preferences"_s);
    co_await runStep(steps.restoreLanguage, u"language"_s);
    co_await runStep(steps.restoreAppearance, u"appearance"_s);
    co_await runStep(steps.startRemoteSwitches, u"remote switches"_s);
    co_await runStep(steps.loadDock, u"dock"_s, steps.dockLimit);

    StartupResult result;
    if (steps.bootstrapOfflineHub) {
        // The one step with a fallback: without the hub every call goes to the service.
        try {
            co_await steps.bootstrapOfflineHub();
            result.offlineHub = true;
        } catch (...) {
            result.offlineHub = false;
        }
        qCDebug(lcStartup).noquote() << u"offline hub"_s << (result.offlineHub ? u"ready"_s : u"absent"_s);
        if (steps.storeNotice)
            result.storeNotice = steps.storeNotice();
        if (result.offlineHub && steps.offlineHub)
            result.offline = steps.offlineHub();
    }

    QElapsedTimer clock;
    clock.start();
    std::exception_ptr failure;
    std::optional<ApiClient*> client;
    try {
        if (steps.createClient)
            client = co_await withTimeLimit(steps.createClient(), steps.clientLimit);
        else
            client = nullptr;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        throw StartupError(u"service client"_s, messageOf(failure));
    if (!client)
        throw StartupError(u"service client"_s, u"no answer within %1 ms"_s.arg(steps.clientLimit.count()));
    result.client = *client;
    if (!result.client)
        throw StartupError(u"service client"_s, u"no client"_s);
    qCDebug(lcStartup).noquote() << u"service client done in"_s << clock.elapsed() << u"ms"_s;

    if (steps.initDemo) {
        // Only the keyring is reached here; a keyring that does not answer cannot hand the
        // old demo token to anyone either, so the start-up goes on.
        clock.restart();
        bool finished = false;
        try {
            finished = co_await withTimeLimit(steps.initDemo(*result.client), steps.demoLimit);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure)
            throw StartupError(u"demo session"_s, messageOf(failure));
        if (finished)
            qCDebug(lcStartup).noquote() << u"demo session done in"_s << clock.elapsed() << u"ms"_s;
        else
            qCWarning(lcStartup).noquote() << u"demo session: the keyring did not answer, going on"_s;
    }

    if (links) {
        // Link failures never stop the start-up, and a host that does not answer delays
        // it only so long: links that arrive later are still delivered.
        clock.restart();
        bool finished = false;
        try {
            finished = co_await withTimeLimit(std::move(*links), steps.linksLimit);
        } catch (...) {
            finished = true;
        }
        if (finished)
            qCDebug(lcStartup).noquote() << u"launch links done in"_s << clock.elapsed() << u"ms"_s;
        else
            qCWarning(lcStartup).noquote() << u"launch links: the host did not answer, going on"_s;
    }
    co_return result;
}

} // namespace kv
