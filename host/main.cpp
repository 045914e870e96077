// The host program: one main window with the application inside, one running program
// per user (a later launch hands its kestravon:// links over and exits).
#include "app_entry.h"
#include "guarded_application.h"
#include "host_instance.h"
#include "host_panel.h"
#include "main_window.h"
#include "single_instance.h"
#include "util/machine_zone.h"
#include "util/memory_return.h"

#include <QFileInfo>
#include <QProcess>

#include <memory>

int main(int argc, char** argv)
{
    kv::keepLargeBlocksApart();
    kv::readMachineZoneOnce();
    kv::host::GuardedApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Kestravon"));
    QCoreApplication::setApplicationName(QStringLiteral("Kestravon"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KV_APP_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("kestravon"));

    auto instance = std::make_unique<kv::host::HostInstance>();
    kv::host::HostInstance& host = *instance;
    const bool togglePanel = kv::host::togglePanelAsked(QCoreApplication::arguments());
    switch (host.start(kv::host::launchLinksFrom(QCoreApplication::arguments()), kv::host::instanceSocketPath(),
                       togglePanel)) {
    case kv::host::HostInstance::Start::Forwarded:
        return 0;
    case kv::host::HostInstance::Start::Failed:
    case kv::host::HostInstance::Start::LinksLeftOut:
        return 1;
    case kv::host::HostInstance::Start::Primary:
    case kv::host::HostInstance::Start::Standalone:
        break;
    }
    // A failure that still reaches the event loop is shown over the application as the generic one.
    application.setFailureNotice([&host] { kv::showUnexpectedFailure(host.window()->centralWidget()); });
    host.window()->show();
    if (togglePanel)
        host.window()->panel().togglePanel();
    const int status = application.exec();
    // An update installed asks to be started once this copy has ended: the window and the
    // application are gone (their writes done) and the single-instance socket released, so
    // the new copy becomes the running one instead of handing itself over to us.
    const QString next = application.property("kestravon.restart_into").toString();
    instance.reset();
    if (status == 0 && !next.isEmpty() && QFileInfo(next).isAbsolute() && QFileInfo(next).isExecutable())
        QProcess::startDetached(next, {});
    return status;
}
