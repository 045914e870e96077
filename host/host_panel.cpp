/*
 * Builds the services behind the quick panel once, at construction, and joins them by plain
 * pointers and callbacks, so their lifetimes hang together. The tray controller, which carries the
 * panel's model, is the one part that comes and goes: installTray() makes it and uninstallTray()
 * destroys it. The channel bridge gets this object as its PanelHost, and its panelOn() answer
 * together with the tray decides whether the panel can be toggled or the main window hidden.
 */
#include "host_panel.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QGuiApplication>
#include <QSystemTrayIcon>

#include "kit/navigation/ui_trace.h"
#include "main_window.h"
#include "panel/services/panel_index_adapter.h"
#include "panel/services/panel_lock_service.h"
#include "panel/services/panel_rest_client.h"
#include "panel/services/panel_settings_store.h"
#include "panel/services/relock_watcher.h"
#include "panel/services/save_folder.h"
#include "panel/services/uptime_clock.h"
#include "panel/services/xdg_login_item.h"
#include "panel_index/offline_index.h"
#include "pdf_text.h"
#include "security/device_owner_check.h"
#include "security/secure_vault.h"
#include "sso_link_channel.h"
#include "util/preferences.h"
#include "x11_hot_key.h"

using namespace Qt::StringLiterals;

namespace kv::host {

// Construction order matters: later services take pointers to earlier ones. The members are
// declared in the same order, so destruction runs backwards and a service goes before those it was
// handed.
HostPanel::HostPanel(MainWindow& window, SsoLinkChannel& links, PanelFactories factories,
                     std::function<bool()> trayAvailable, QObject* parent)
    : QObject(parent), m_window(window), m_links(links), m_factories(std::move(factories)),
      m_trayAvailable(std::move(trayAvailable)), m_settings(std::make_unique<panel::PanelSettingsStore>())
{
    // The owner's answer goes on the kv.ui lines, so a journey knows when the lock took it in.
    panel::OwnerAuthenticator owner = panel::ownerAuthenticator(DeviceOwnerCheck::instance());
    // The answer is logged before it is passed on. It also indexes kAnswers, so the values of
    // OwnerAnswer must stay 0, 1 and 2 in the order of those words.
    auto tracedOwner = [owner](const QString& reason, std::function<void(panel::OwnerAnswer)> done) {
        owner(reason, [done = std::move(done)](panel::OwnerAnswer answer) {
            static constexpr const char* kAnswers[] = {"unavailable", "refused", "passed"};
            qCDebug(kv::lcUi).noquote() << "panel owner" << kAnswers[int(answer)];
            done(answer);
        });
    };
    m_lock = std::make_unique<panel::PanelLockService>(*m_settings, &panel::systemUptime, std::move(tracedOwner));
    panel::PanelLockService* lock = m_lock.get();
    m_relock = std::make_unique<panel::RelockWatcher>(QDBusConnection::sessionBus(), QDBusConnection::systemBus(),
                                                      [lock] { lock->relock(); });
    panel::PanelSettingsStore* settings = m_settings.get();
    // Handed over as functions, so address, token and language are looked up at the time of each
    // call and not fixed here.
    m_api = std::make_unique<panel::PanelRestClient>(panel::PanelRestOptions{
        .base = [] { return panel::panelServiceBase(Preferences::shared()); },
        .token = [] { return panel::readPanelToken(SecureVault::instance()); },
        .language = [settings] { return settings->language(); },
    });
    panel_index::OfflineIndexOptions indexOptions;
    indexOptions.secrets = &SecureVault::instance();
    indexOptions.fetcher = m_api.get();
    indexOptions.offlineOn = [settings] { return settings->flag(u"qx.panel.offline"_s, false); };
    // A stored PDF's words are found offline too (capped by the index).
    indexOptions.extractText = &pdfText;
    m_index = std::make_unique<panel_index::OfflineIndex>(std::move(indexOptions));
    m_indexAdapter = std::make_unique<panel::PanelIndexAdapter>(*m_index);
    m_saveFolder = std::make_unique<panel::PanelSaveFolder>(Preferences::shared());
    m_loginItem = std::make_unique<panel::XdgLoginItem>(QCoreApplication::applicationFilePath());
    // The first function says whether the key is wanted: both flags must hold, so a panel enabled
    // with its hot key switched off gives false. The second runs togglePanel(), which does nothing
    // without a tray.
    m_hotKey = std::make_unique<X11HotKey>(
        [settings] {
            return settings->flag(u"qx.panel.enabled"_s, true) && settings->flag(u"qx.panel.hotkey"_s, true);
        },
        [this] { togglePanel(); });
    panel_index::OfflineIndex* index = m_index.get();
    // Built last, because it receives *this, whose overrides use the hot key and the relock
    // watcher.
    m_bridge = std::make_unique<panel::PanelHostBridge>(*m_settings, *this, [index] { index->purge(); });
}

// The controller was given plain pointers to the services, so it goes while they all still exist.
HostPanel::~HostPanel() { m_tray.reset(); }

void HostPanel::attach(ChannelMessenger* messenger) { m_bridge->attach(messenger); }

bool HostPanel::trayAvailable() const
{
    // An empty std::function would throw if called, hence the test before it.
    return m_trayAvailable ? m_trayAvailable() : QSystemTrayIcon::isSystemTrayAvailable();
}

// The pointers are borrowed: this object keeps ownership, so whoever receives them must not
// outlive it.
panel::QxPanelServices HostPanel::services()
{
    return panel::QxPanelServices{.api = m_api.get(),
                                  .settings = m_settings.get(),
                                  .lock = m_lock.get(),
                                  .hotKey = m_hotKey.get(),
                                  .loginItem = m_loginItem.get(),
                                  .index = m_indexAdapter.get(),
                                  .saveFolder = m_saveFolder.get(),
                                  .uptime = &panel::systemUptime};
}

// May be called again while the tray exists: the controller and its model are kept, and only the
// steps after the block are repeated.
void HostPanel::installTray()
{
    if (!m_tray) {
        panel::PanelLockService* lock = m_lock.get();
        panel::PanelSaveFolder* saveFolder = m_saveFolder.get();
        m_tray = std::make_unique<TrayController>(
            services(), m_factories, [lock, saveFolder] { return lock->prompting() || saveFolder->panelOpen(); });
        // The window comes forward before the link is delivered. FullyEncoded keeps the escapes,
        // so "%20" stays "%20" and does not become a space.
        m_tray->setOnOpenLink([this](const QUrl& link) {
            showMainWindow();
            m_links.deliver(link.toString(QUrl::FullyEncoded));
        });
        m_tray->setOnQuit([] { QCoreApplication::quit(); });
    }
    m_tray->install();
    // The program lives on in the tray once its main window is hidden.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    // uninstallTray() has no counterpart to this call, so start() can run more than once on the
    // same watcher.
    m_relock->start();
    m_hotKey->apply();
}

// Harmless without a tray. Destroying the controller ends the model too, so pointers got from
// panelModel() are invalid afterwards.
void HostPanel::uninstallTray()
{
    if (m_tray)
        m_tray->uninstall();
    m_tray.reset();
    QGuiApplication::setQuitOnLastWindowClosed(true);
    m_hotKey->apply();
}

panel::QxPanelModelPort* HostPanel::panelModel() { return m_tray ? &m_tray->model() : nullptr; }

void HostPanel::showMainWindow() { m_window.bringToFront(); }

// False tells MainWindow::closeEvent() to let the close go ahead. Both conditions are needed:
// without a tray, a hidden window would have no icon to be reopened from.
bool HostPanel::hideMainWindow()
{
    if (!panelOn() || !m_tray)
        return false;
    m_window.hide();
    m_bridge->windowHidden();
    return true;
}

// Shared by the hot key, the --toggle-panel option and requests from later launches.
void HostPanel::togglePanel()
{
    if (panelOn() && m_tray)
        m_tray->toggle();
}

bool HostPanel::hotKeyAvailable() const { return m_hotKey->hotKeyAvailable(); }

} // namespace kv::host
