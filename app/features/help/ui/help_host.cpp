#include "features/help/ui/help_host.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "features/help/ui/about_panel.h"
#include "features/help/ui/appearance_page.h"
#include "features/help/ui/help_actions.h"
#include "features/help/ui/help_centre_panel.h"
#include "features/help/ui/help_services.h"
#include "features/help/ui/window_tour.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "kit/navigation/help_link.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/strings.h"
#include "session/session.h"
#include "shell/app_shell.h"
#include "shell/shortcut_dispatcher.h"

namespace kv {

using namespace Qt::StringLiterals;

HelpHost::HelpHost(HelpRuntime& help, QWidget* shell, Session* session, For who)
    : QWidget(shell), m_help(help), m_for(who), m_shell(qobject_cast<AppShell*>(shell))
{
    setObjectName(u"helpHost"_s);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    resize(0, 0);
    if (m_shell) {
        m_slot = m_shell->helpPanelSlot();
        help.setOfflineHub(AppShell::offlineHubOf(m_shell));
        if (m_for == For::signedIn)
            help.tour().attach(m_shell, session ? session : AppShell::sessionOf(m_shell));
    }

    QPointer<HelpHost> self(this);
    setHelpPageOpener([self](const QString& page) {
        if (self)
            self->m_help.controller().openPage(page);
    });
    setHelpContextFollower([self](const QString& page) {
        if (self)
            self->m_help.controller().setContextPath(page);
    });

    const auto entry = [this](const char16_t* id) {
        return [this, id] { help_actions::run(this, m_help, QString::fromUtf16(id)); };
    };
    new ShortcutScope(this,
                      {{u"help"_s, [this] { toggle(); }},
                       {u"help_alt"_s, [this] { toggle(); }},
                       {u"shortcuts_help"_s, entry(u"shortcuts")},
                       {u"help_tour"_s,
                        [this] {
                            if (m_for == For::signedIn)
                                help_actions::run(this, m_help, u"tour"_s);
                        }},
                       {u"help_api"_s, entry(u"api")},
                       {u"help_changelog"_s, entry(u"changelog")},
                       {u"help_support"_s, entry(u"support")},
                       {u"about"_s, [this] { showAbout(); }},
                       {u"preferences"_s, [this] { showAppearanceSettings(m_shell); }}},
                      true);
    connect(&help.controller(), &HelpController::changed, this, &HelpHost::follow);
    follow();
}

HelpHost::~HelpHost()
{
    setHelpPageOpener({});
    setHelpContextFollower({});
    // The next user starts with the help closed. The shell may be going too: only what is
    // still there is touched.
    disconnect(&m_help.controller(), nullptr, this, nullptr);
    // The panel goes first: it would draw its home again for the resets below, inside a
    // window that may be going too.
    delete m_panel.data();
    delete m_leaving.data();
    if (m_for == For::signedIn)
        m_help.tour().detach(m_shell);
    m_help.controller().close();
    m_help.controller().setContextPath(HelpController::kDefaultContext);
    if (m_slot)
        m_slot->hide();
}

void HelpHost::toggle()
{
    // A guided tour keeps every key: a panel under its overlay could be neither read nor used.
    if (m_help.tourRunning && m_help.tourRunning())
        return;
    m_help.controller().toggleContext();
}

void HelpHost::follow()
{
    QWidget* slot = m_slot.data();
    if (!slot)
        return;
    if (m_help.controller().isOpen()) {
        if (!m_panel) {
            if (!slot->layout()) {
                auto* column = new QVBoxLayout(slot);
                column->setContentsMargins(0, 0, 0, 0);
            }
            m_panel = new HelpCentrePanel(m_help, slot);
            slot->layout()->addWidget(m_panel);
        }
        if (!slot->isVisible())
            qCDebug(lcUi) << "help opened";
        slot->show();
    } else if (m_panel) {
        qCDebug(lcUi) << "help closed";
        // Made afresh at the next opening: the tree, the index and the search go with it.
        slot->hide();
        // Later: the closing may come from inside the panel. It hears nothing more meanwhile.
        disconnect(&m_help.controller(), nullptr, m_panel, nullptr);
        delete m_leaving.data();
        m_leaving = m_panel;
        m_panel->deleteLater();
        m_panel = nullptr;
    }
}

void HelpHost::showAbout()
{
    Navigator* navigator = m_shell ? m_shell->navigator() : nullptr;
    if (!navigator)
        return;
    auto* dialog = new AlertDialog;
    dialog->setObjectName(u"aboutDialog"_s);
    dialog->setIcon(makeIcon(icon::infoOutline, PaletteRole::accent));
    dialog->setTitle(Strings::of(u"menu.about"_s));
    dialog->setScrollable(true);
    dialog->setContent(new AboutPanel(m_help, Session::zoneOf(AppShell::sessionOf(m_shell)), dialog));
    dialog->addAnswer(Strings::of(u"common.close"_s), u"aboutClose"_s, false, QVariant());
    navigator->open(RouteKind::dialog, dialog, DialogOptions{true, u"about"_s, false});
}

} // namespace kv
