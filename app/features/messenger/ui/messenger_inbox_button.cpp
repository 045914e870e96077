/*
 * Asks the service for the firm's inbox on a timer and turns the answer into a badge and the
 * button's own visibility. refresh() runs the query, its changed signal leads to apply(), and
 * apply() sets the count and m_shown that painting and setVisible() rely on. Pressing the button
 * pushes the inbox screen and asks again when that closes.
 */
#include "features/messenger/ui/messenger_inbox_button.h"

#include <QPainter>
#include <QTimer>

#include "features/messenger/logic/messenger_lists.h"
#include "features/messenger/ui/messenger_inbox_screen.h"
#include "kit/controls/count_badge.h"
#include "kit/icons/icon.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/endpoints/messenger.h"
#include "session/session.h"
#include "theme/palette.h"
#include "util/async.h"

using namespace Qt::StringLiterals;

namespace kv {

MessengerInboxButton::MessengerInboxButton(ApiClient& api, MessengerInboxHost host, QWidget* parent)
    : QToolButton(parent), m_api(api), m_host(std::move(host))
{
    setObjectName(u"messengerInboxButton"_s);
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setIcon(makeIcon(u"forum"_s, PaletteRole::ink));
    setIconSize(QSize(18, 18));
    setToolTip(Strings::of(u"messenger.title"_s));
    setAccessibleName(Strings::of(u"messenger.title"_s));
    // Nothing to show until the service has said the messenger is there.
    hide();
    ApiClient* client = &m_api;
    m_query = std::make_unique<LiveQuery<Json>>(
        [client]() -> QCoro::Task<Json> { co_return co_await client->messenger().messengerInbox(); });
    connect(m_query.get(), &LiveQueryBase::changed, this, &MessengerInboxButton::apply);
    connect(this, &QToolButton::clicked, this, [this] { launch(open(), u"messenger inbox"_s); });
    m_ticker = (m_host.tickers ? m_host.tickers : qtTickers())();
    connect(m_ticker.get(), &Ticker::tick, this, &MessengerInboxButton::refresh);
    m_ticker->start(std::chrono::duration_cast<std::chrono::milliseconds>(kRefreshEvery));
    // The first ask waits for the event loop, after the constructor has returned. With the button
    // as context it is dropped if the button goes first.
    QTimer::singleShot(0, this, &MessengerInboxButton::refresh);
    tracePlace(this, u"messenger inbox button"_s);
}

MessengerInboxButton::~MessengerInboxButton() = default;

void MessengerInboxButton::refresh()
{
    // The ticker goes on during a demo, so the asks resume with the next tick after it ends.
    if (m_host.session && m_host.session->demo().active.value())
        return;
    m_query->run();
}

void MessengerInboxButton::apply()
{
    // A failure keeps the count and the visibility shown so far.
    if (m_query->loading() || m_query->error() || !m_query->value())
        return;
    const messenger::InboxBadge badge = messenger::inboxBadgeOf(*m_query->value());
    m_unreadTotal = badge.unreadTotal;
    // Set before setVisible(), which shows the button only if m_shown is already true.
    m_shown = badge.shown;
    setAccessibleDescription(m_unreadTotal > 0 ? messenger::badgeText(m_unreadTotal) : QString());
    setVisible(m_shown);
    update();
    const QString trace = u"messenger inbox button %1 %2"_s.arg(m_shown ? u"shown"_s : u"none"_s).arg(m_unreadTotal);
    if (lcUi().isDebugEnabled() && trace != m_lastTrace) {
        m_lastTrace = trace;
        qCDebug(lcUi).noquote() << trace;
    }
}

QCoro::Task<void> MessengerInboxButton::open()
{
    Navigator* nav = Navigator::of(this);
    if (!nav)
        co_return;
    // The button may be gone by the time the page closes, while this coroutine goes on.
    QPointer<MessengerInboxButton> self(this);
    auto* screen = new MessengerInboxScreen(m_api, m_host.session, std::nullopt, QString(), m_host.tickers);
    (void)co_await nav->pushPage(screen, u"messengerInbox"_s);
    if (self)
        self->refresh();
}

// Covers calls from outside as well: a bar that calls setVisible(true) while m_shown is false
// leaves the button hidden, and show() passes through here too.
void MessengerInboxButton::setVisible(bool visible) { QToolButton::setVisible(visible && m_shown); }

QSize MessengerInboxButton::sizeHint() const
{
    // A square taken from the icon alone: 18 + 16 gives 34 on each side.
    const int side = iconSize().height() + 16;
    return {side, side};
}

void MessengerInboxButton::paintEvent(QPaintEvent* event)
{
    QToolButton::paintEvent(event);
    if (m_unreadTotal <= 0)
        return;
    QPainter p(this);
    const Palette& palette = Palette::current();
    paintCornerBadge(p, rect(), messenger::badgeText(m_unreadTotal), palette.accent(), palette.onAccent());
}

} // namespace kv
