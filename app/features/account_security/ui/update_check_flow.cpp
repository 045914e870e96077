#include "features/account_security/ui/update_check_flow.h"

#include <QApplication>
#include <QDir>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QStandardPaths>

#include <memory>

#include "features/account_security/logic/update/update_check.h"
#include "features/account_security/logic/update/update_signature.h"
#include "features/account_security/ui/update_dialog.h"
#include "features/dossiers/logic/update_check_entry.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/app_locale.h"
#include "security/build_identity.h"
#include "services/api_client.h"
#include "shell/feature_registry.h"
#include "util/async.h"

namespace kv {

using namespace Qt::StringLiterals;

QCoro::Task<void> offerUpdate(QPointer<QWidget> list, UpdateTrust trust, std::optional<UpdateInstall> install,
                              std::function<void(QString)> restart)
{
    auto network = std::make_shared<QNetworkAccessManager>();
    const QString platform = update_signature::platform();
    const QString version = BuildIdentity::version();
    const qint64 build = BuildIdentity::build();
    const QString language = AppLocale::instance().code.value();
    auto asking = update_check::offer(*network, trust, version, build, language, platform);
    const std::optional<UpdateOffer> offer = co_await std::move(asking);
    // For the traces that drive the program from outside: whether anything passed the checks.
    qCDebug(lcUi).noquote() << "update check" << (offer ? u"offered "_s + offer->version : u"none"_s);
    if (!offer || !list || !list->isVisible())
        co_return;
    UpdateRun run;
    // Only a copy we placed ourselves is replaced; elsewhere the dialog informs only.
    if (install) {
        run.install = [network, offer = *offer, install = *install,
                       platform](std::function<void(qint64, qint64)> progress) -> QCoro::Task<UpdateFailure> {
            update_installer::Download options;
            options.progress = std::move(progress);
            co_return co_await update_installer::install(*network, offer, install, platform, std::move(options));
        };
        run.restart = [restart, program = QString(install->root + u"/current/bin/kestravon"_s)] { restart(program); };
    }
    co_await showUpdateDialog(list, *offer, std::move(run));
}

void restartInto(const QString& program)
{
    // The host starts the new copy once this one has ended the way a Quit ends it: the
    // preference push, the dock and the offline store written, the single-instance socket
    // released (else the new copy would hand itself over to us and exit).
    qApp->setProperty("kestravon.restart_into", program);
    QApplication::closeAllWindows();
    QCoreApplication::exit(0);
}

std::optional<UpdateInstall> runningInstall()
{
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty() || !QDir::isAbsolutePath(dataHome))
        dataHome = QDir::homePath() + u"/.local/share"_s;
    return update_installer::installOf(QCoreApplication::applicationFilePath(), dataHome);
}

void loadInstalledVersion()
{
    const std::optional<UpdateInstall> install = runningInstall();
    if (install && install->manifest.platform == update_signature::platform())
        BuildIdentity::setInstalled(install->manifest.version, install->manifest.build);
}

void provideUpdateCheck(FeatureRegistry& registry)
{
    // The mark is set before the feed is asked: a failed check waits for the next start.
    auto ran = std::make_shared<bool>(false);
    registry.provide(UpdateCheckEntry{[ran](QWidget* list, ApiClient& api) {
        if (*ran)
            return;
        *ran = true;
        launch(offerUpdate(list, UpdateTrust::builtIn(api.baseUrl()), runningInstall(), &restartInto),
               u"update check"_s);
    }});
}

} // namespace kv
