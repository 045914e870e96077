#include "host_instance.h"

#include <QApplication>
#include <QLocalServer>
#include <QLockFile>
#include <QLoggingCategory>

#include "host_panel.h"
#include "main_window.h"
#include "panel/ui/panel_factories.h"
#include "single_instance.h"
#include "sso_link_channel.h"

namespace kv::host {

namespace {
Q_LOGGING_CATEGORY(lcHost, "kv.host")

// The quick panel's model over the host's services, and its views over that model.
PanelFactories panelFactories()
{
    PanelFactories made;
    made.model = [](const panel::QxPanelServices& services) -> std::unique_ptr<panel::QxPanelModelPort> {
        // The save dialog opens over the panel's window, the active one while the panel shows.
        return panel::makePanelModel(services, [] { return QApplication::activeWindow(); });
    };
    made.root = [](panel::QxPanelModelPort& model, QWidget* parent) -> QWidget* {
        auto* ours = dynamic_cast<panel::QxPanelModel*>(&model);
        return ours ? panel::makePanelRoot(*ours, parent) : nullptr;
    };
    return made;
}
} // namespace

QStringList launchLinksFrom(const QStringList& arguments)
{
    QStringList links;
    for (qsizetype i = 1; i < arguments.size(); ++i)
        if (arguments.at(i).startsWith(kLinkPrefix))
            links.append(arguments.at(i));
    return links;
}

bool togglePanelAsked(const QStringList& arguments)
{
    return arguments.mid(1).contains(QStringLiteral("--toggle-panel"));
}

bool phoneLayoutAsked(const QStringList& arguments)
{
#if KV_PHONE_LAYOUT
    return arguments.mid(1).contains(QStringLiteral("--phone-layout"));
#else
    // A build without the phone layout knows no such option.
    (void)arguments;
    return false;
#endif
}

HostInstance::HostInstance(SsoLinkChannel& links) : m_links(links) {}

HostInstance::HostInstance() : HostInstance(SsoLinkChannel::shared()) {}

HostInstance::~HostInstance()
{
    // The window goes first: it holds the application, which may still call the host.
    m_window.reset();
    m_server.reset();
}

HostInstance::Start HostInstance::start(const QStringList& launchLinks, const QString& socketPath, bool togglePanel)
{
    if (socketPath.isEmpty()) {
        qCWarning(lcHost)
            << "single instance: no private folder for the socket, later launches will open their own window";
        openWindow(launchLinks);
        return Start::Standalone;
    }

    // Two launches at once must not both decide that the socket is stale: the claim is
    // made under a lock file beside it (a dead holder's lock is taken over).
    QLockFile claim(socketPath + QStringLiteral(".lock"));
    if (!claim.tryLock(2000))
        qCWarning(lcHost) << "single instance: could not take the start-up lock, going on without it";

    const ForwardOutcome outcome =
        togglePanel ? forwardPanelToggle(socketPath) : forwardToRunningInstance(socketPath, launchLinks);
    switch (outcome) {
    case ForwardOutcome::Forwarded:
        return Start::Forwarded;
    case ForwardOutcome::LinksLeftOut:
        // The link is lost to the user: the launch must not end as if it had been taken.
        qCWarning(lcHost) << "single instance: some links could not be handed to the running program";
        return Start::LinksLeftOut;
    case ForwardOutcome::Failed:
        qCWarning(lcHost) << "single instance: the running program did not take the links";
        return Start::Failed;
    case ForwardOutcome::Stale:
        // Nobody answers on it: a program that ended without removing its socket.
        QLocalServer::removeServer(socketPath);
        break;
    case ForwardOutcome::NoInstance:
        break;
    }

    auto server = std::make_unique<InstanceServer>();
    const bool listening = server->listen(socketPath);
    if (claim.isLocked())
        claim.unlock();
    if (!listening) {
        qCWarning(lcHost) << "single instance: cannot listen, later launches will open their own window";
        openWindow(launchLinks);
        return Start::Standalone;
    }
    m_server = std::move(server);
    openWindow(launchLinks);

    SsoLinkChannel* links = &m_links;
    QObject::connect(m_server.get(), &InstanceServer::linkReceived, links,
                     [links](const QString& link) { links->deliver(link); });
    QObject::connect(m_server.get(), &InstanceServer::activationRequested, m_window.get(), &MainWindow::bringToFront);
    MainWindow* window = m_window.get();
    QObject::connect(m_server.get(), &InstanceServer::panelToggleRequested, window,
                     [window] { window->panel().togglePanel(); });
    return Start::Primary;
}

void HostInstance::openWindow(const QStringList& launchLinks)
{
    m_window = std::make_unique<MainWindow>(launchLinks, m_links, panelFactories());
}

} // namespace kv::host
