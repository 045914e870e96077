#include "frame/startup.h"

#include "services/api_client_app_config.h"
#include "util/remote_app_config.h"

#include <QLocale>

#include "dock/sheet_dock.h"
#include "l10n/app_locale.h"
#include "security/link_inbox.h"
#include "security/signin_link_hub.h"
#include "services/api_client.h"
#include "services/api_client_demo.h"
#include "util/app_preferences.h"
#include "util/preferences.h"

namespace kv {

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

// Runs one step; a failure becomes a StartupError naming the step.
QCoro::Task<void> runStep(const StartupSteps::Step& step, QString name)
{
    if (!step)
        co_return;
    std::exception_ptr failure;
    try {
        co_await step();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        throw StartupError(name, messageOf(failure));
}

} // namespace

StartupError::StartupError(QString step, const QString& message)
    : std::runtime_error(QString(step + u": "_s + message).toStdString()), m_step(std::move(step))
{
}

QString startupLanguage(const QString& stored, const QString& system)
{
    const QStringList& offered = AppLocale::offered();
    if (offered.contains(stored))
        return stored;
    if (offered.contains(system))
        return system;
    return u"fr"_s;
}

StartupSteps StartupSteps::standard(QStringList launchLinks, ChannelMessenger* messenger)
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
            const ApiClientAppConfig request;
            co_return co_await request.appConfig(minute);
        });
        remote.start(Preferences::shared());
        co_return;
    };
    steps.loadDock = []() -> QCoro::Task<void> { co_await SheetDock::instance().load(&Preferences::shared()); };
    // The offline hub does not exist in this build: the application works online only.
    steps.bootstrapOfflineHub = nullptr;
    steps.createClient = []() -> QCoro::Task<ApiClient*> { co_return co_await ApiClient::create(); };
    steps.initDemo = [](ApiClient& client) -> QCoro::Task<void> { co_await client.demo().initDemo(); };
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
    co_await runStep(steps.loadDock, u"dock"_s);

    StartupResult result;
    if (steps.bootstrapOfflineHub) {
        // The one step with a fallback: without the hub every call goes to the service.
        try {
            co_await steps.bootstrapOfflineHub();
            result.offlineHub = true;
        } catch (...) {
            result.offlineHub = false;
        }
    }

    std::exception_ptr failure;
    try {
        if (steps.createClient)
            result.client = co_await steps.createClient();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        throw StartupError(u"service client"_s, messageOf(failure));
    if (!result.client)
        throw StartupError(u"service client"_s, u"no client"_s);
    if (steps.initDemo) {
        try {
            co_await steps.initDemo(*result.client);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure)
            throw StartupError(u"demo session"_s, messageOf(failure));
    }

    if (links) {
        // Link failures never stop the start-up.
        try {
            co_await std::move(*links);
        } catch (...) {
        }
    }
    co_return result;
}

} // namespace kv
