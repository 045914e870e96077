/*
 * Draws a title-bar button with a count badge, keeps that count current and opens the
 * notifications panel. A ticker, a first timer shot and the panel's closing all lead to refresh(),
 * which stores the unread number and whether the bell may show. badge() joins that number with the
 * session's pending link requests, and both paintEvent() and the accessible description take their
 * text from it. open() waits for the panel to close, then runs the action the panel left or opens
 * the dossier it returned.
 */
#include "features/compliance/ui/compliance_bell.h"

#include <QPainter>
#include <QTimer>

#include "features/compliance/logic/compliance_notifications.h"
#include "features/compliance/logic/link_requests.h"
#include "features/compliance/ui/notifications_panel.h"
#include "features/workspace/logic/dossier_opener.h"
#include "kit/controls/count_badge.h"
#include "kit/icons/icon.h"
#include "kit/navigation/navigator.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "services/endpoints/compliance.h"
#include "session/session.h"
#include "shell/feature_registry.h"
#include "theme/palette.h"
#include "theme/theme.h"
#include "theme/tones.h"
#include "util/async.h"

namespace kv {

using namespace Qt::StringLiterals;

ComplianceBell::ComplianceBell(ApiClient& api, ComplianceBellHost host, QWidget* parent)
    : QToolButton(parent), m_api(api), m_host(std::move(host))
{
    setObjectName(u"complianceBell"_s);
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setIcon(makeIcon(u"notifications_none", PaletteRole::ink));
    setIconSize(QSize(m_host.iconSize, m_host.iconSize));
    setToolTip(Strings::of(u"cp.notif.title"_s));
    setAccessibleName(Strings::of(u"cp.notif.title"_s));
    connect(this, &QToolButton::clicked, this, [this] { launch(open(), u"notifications panel"_s); });
    // The same two conditions as in pending(): where link requests do not count, their changes
    // need not repaint the badge.
    if (m_host.session && m_host.openLinkRequests)
        LinkRequests::pendingOf(*m_host.session).listen(this, [this](int) {
            setAccessibleDescription(badge());
            update();
        });
    // The ticker goes on while the bell is hidden, so a bell a 404 hid comes back by itself.
    m_ticker = (m_host.tickers ? m_host.tickers : qtTickers())();
    connect(m_ticker.get(), &Ticker::tick, this, [this] { launch(refresh(), u"notifications count"_s); });
    m_ticker->start(std::chrono::duration_cast<std::chrono::milliseconds>(kRefreshEvery));
    // The first count is asked from the event loop, once construction is over; without it the
    // badge would wait 120 seconds for the first tick.
    QTimer::singleShot(0, this, [this] { launch(refresh(), u"notifications count"_s); });
}

ComplianceBell::~ComplianceBell() = default;

int ComplianceBell::pending() const
{
    return m_host.session && m_host.openLinkRequests ? LinkRequests::pendingOf(*m_host.session).value() : 0;
}

QString ComplianceBell::badge() const
{
    return bellBadgeText(bellTotal(m_unread, pending(), bool(m_host.openLinkRequests)));
}

QSize ComplianceBell::sizeHint() const
{
    const int side = m_host.iconSize + 16;
    return {side, side};
}

QCoro::Task<void> ComplianceBell::refresh()
{
    QPointer<ComplianceBell> self(this);
    // Say a tick takes number 5 and the panel's closing number 6: if answer 5 arrives last, 5
    // differs from 6 and it is dropped. The bell itself may be gone by then, so self is tested
    // before any member is read.
    const int generation = ++m_refreshes;
    std::optional<Json> answer;
    bool gone = false;
    try {
        answer = co_await m_api.compliance().complianceNotifications();
    } catch (const ApiException& e) {
        gone = e.statusCode == 404;
    } catch (const std::exception&) {
        // No connection, a server fault: the bell keeps what it showed.
    }
    if (!self || generation != m_refreshes)
        co_return;
    if (answer) {
        NotificationList list;
        list.load(*answer);
        m_unread = list.unread();
        m_available = true;
    } else if (gone) {
        // Only a 404 hides the bell; m_unread keeps its old value until a later answer replaces
        // it.
        m_available = false;
    } else {
        co_return;
    }
    setVisible(m_available);
    setAccessibleDescription(badge());
    update();
}

QCoro::Task<void> ComplianceBell::open()
{
    Navigator* nav = Navigator::of(this);
    if (!nav)
        co_return;
    QPointer<ComplianceBell> self(this);
    QPointer<Navigator> navigator(nav);
    auto* panel = new NotificationsPanel(m_api, m_host);
    auto* page = new NotificationsPanelPage(panel);
    // An action of the panel that leads elsewhere runs once the panel has gone.
    std::function<void()> after;
    panel->closeThen = [page, &after](std::function<void()> action) {
        // Stored before the page closes, since closing is what lets open() go on and read it.
        after = std::move(action);
        page->close();
    };
    DialogOptions options;
    options.name = u"notifications_panel"_s;
    options.barrierDismissible = true;
    const std::optional<QVariant> closed = co_await nav->showGeneralDialog(page, options);
    if (!self)
        co_return;
    launch(refresh(), u"notifications count"_s);
    // An action left by the panel goes before a returned dossier: nothing below runs after it.
    if (after) {
        after();
        co_return;
    }
    if (!closed || !closed->isValid() || !navigator)
        co_return;
    const DossierToken dossier{closed->toString()};
    // The host's own way of opening goes first; the registry's opener, on the compliance tab, is
    // the fallback.
    if (m_host.openDossier) {
        m_host.openDossier(dossier);
        co_return;
    }
    if (const auto* opener = FeatureRegistry::find<DossierOpener>(this)) {
        DossierOpening opening{.dossier = dossier, .tab = u"compliance"_s, .search = std::nullopt};
        co_await opener->open(this, m_api, {.sessions = m_host.sessions, .offline = m_host.offline},
                              std::move(opening));
    }
}

void ComplianceBell::paintEvent(QPaintEvent* event)
{
    QToolButton::paintEvent(event);
    const QString text = badge();
    if (text.isEmpty())
        return;
    QPainter p(this);
    paintCornerBadge(p, rect(), text, Palette::current().error(), tone::onTone());
}

} // namespace kv
