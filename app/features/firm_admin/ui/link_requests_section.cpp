/*
 * Keeps a firm's pending link requests on screen: a ticker and one deferred first call run load(),
 * which puts the answer in m_list, and rebuild() makes the rows afresh from that list. A button on
 * a row starts decide(), which asks a question, marks the request in m_busyToken, sends the
 * decision and rebuilds. Both are coroutines the section may not survive, so after a wait they
 * look at a QPointer to it before touching members. The count reaches the session through
 * publish(), after a load and after a decision.
 */
#include "features/firm_admin/ui/link_requests_section.h"

#include <algorithm>

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "features/compliance/logic/link_requests.h"
#include "features/firm_admin/ui/team_dialogs.h"
#include "features/firm_admin/ui/team_parts.h"
#include "kit/controls/buttons.h"
#include "kit/controls/kit_style.h"
#include "kit/controls/layout_clearing.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/small_controls.h"
#include "kit/controls/spinner.h"
#include "kit/controls/status_parts.h"
#include "kit/controls/styled_label.h"
#include "kit/icons/icon.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "services/endpoints/link_requests.h"
#include "session/session.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/theme.h"
#include "theme/tones.h"
#include "util/async.h"
#include "util/user_failure.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

constexpr int kTile = 34;
// The strip under the card: rebuild() adds it to the layout and paintEvent() leaves it unpainted,
// so both must use this one value.
constexpr int kBottomSpace = 18;
constexpr int kQuestionWidth = 440;
constexpr auto kRequestsSnackFor = std::chrono::seconds(4);

} // namespace

LinkRequestsSection::LinkRequestsSection(ApiClient& api, ScreenScope scope, QString firm,
                                         std::function<void()> onLinked, TickerFactory tickers, QWidget* parent)
    : QWidget(parent), m_api(api), m_scope(scope), m_firm(std::move(firm)), m_onLinked(std::move(onLinked))
{
    setObjectName(u"lr-"_s + m_firm);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    // A factory handed in replaces the Qt tickers, so the polling can be driven from outside.
    m_ticker = tickers ? tickers() : qtTickers()();
    connect(m_ticker.get(), &Ticker::tick, this, [this] { launch(load(), u"link requests: poll"_s); });
    m_ticker->start(std::chrono::seconds(link_requests::kPollSeconds));
    // Zero delay leaves the first load to the event loop, after the constructor has returned. With
    // `this` as context the call is dropped if the section goes first.
    QTimer::singleShot(0, this, [this] { launch(load(), u"link requests: first load"_s); });
    // The list is still empty here, so this hides the block until a load brings requests.
    rebuild();
}

LinkRequestsSection::~LinkRequestsSection()
{
    if (m_ticker)
        m_ticker->stop();
}

void LinkRequestsSection::paintEvent(QPaintEvent*)
{
    if (m_list.count() == 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Palette& pal = Palette::current();
    p.setPen(QPen(pal.border(), 1));
    p.setBrush(pal.surface());
    // The half pixel puts the one-pixel border on whole pixels. At a height of 200 the card ends
    // at 200 - 0.5 - 18 = 181.5, and the rest is the gap to what follows.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5 - kBottomSpace), 12, 12);
}

void LinkRequestsSection::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Rows change shape only when the width crosses the limit, which itself counts as wide; other
    // resizes keep the widgets as they are.
    const bool wide = width() >= link_requests::kWideRowWidth;
    if (wide != m_wideRows) {
        // Stored before rebuild(), because row() reads it, and stored with an empty list too, so
        // that the next rows come out in the right shape.
        m_wideRows = wide;
        if (m_list.count() > 0)
            rebuild();
    }
}

void LinkRequestsSection::snack(const QString& message, bool error)
{
    // A hidden section stays silent: its message would belong to a screen the user has left, or to
    // a block that has gone.
    if (!isVisible())
        return;
    MessageBar::show(this, message, error ? kNeutralBarColour : toneColour(Tone::green), kRequestsSnackFor);
}

void LinkRequestsSection::publish(Session* session)
{
    // Null when there was no session, or when the one held in the caller's QPointer has ended
    // during the wait; the count then goes nowhere.
    if (session)
        LinkRequests::pendingOf(*session).set(m_list.count());
}

QCoro::Task<void> LinkRequestsSection::load()
{
    Session* session = m_scope.session();
    // Without a session the load still goes on; only an active demonstration stops it, before any
    // request is sent.
    if (session && session->demo().active.value())
        co_return;
    QPointer<LinkRequestsSection> self(this);
    // The session is noted before the wait, so the count goes to the one the load began in, even
    // if the scope has another by then.
    QPointer<Session> loadedIn(session);
    // Loads can overlap, as a tick, the first load and a 404 each start one. applyLoad() judges
    // the answer by this number, and a refused answer changes neither the rows nor the count.
    const std::uint64_t generation = m_list.beginLoad();
    try {
        const Json answer = co_await m_api.linkRequests().firmLinkRequests(m_firm);
        if (!self)
            co_return;
        // Reading the answer stays inside the try, so a malformed one ends like a failed call and
        // the present rows remain.
        link_requests::Listing listing = link_requests::readListing(answer);
        if (!m_list.applyLoad(generation, std::move(listing)))
            co_return;
        rebuild();
        publish(loadedIn);
    } catch (const std::exception& e) {
        // A failed read changes nothing; the next tick tries again.
        qCDebug(lcUi).noquote() << "link requests not read:" << QString::fromUtf8(e.what()).left(200);
    }
}

// The request is taken by value: it must outlast the row whose button started this, as rebuild()
// destroys that row while the coroutine is still running.
QCoro::Task<void> LinkRequestsSection::decide(link_requests::Request request, bool accept)
{
    QPointer<LinkRequestsSection> self(this);
    // The button the keyboard was on, when it was on this request's row: the row goes away once
    // decided, and the keyboard goes on to the same button of the request taking its place.
    QString control;
    if (QWidget* focused = QApplication::focusWidget())
        if (QWidget* onRow = findChild<QWidget*>(u"request_"_s + request.token); onRow && onRow->isAncestorOf(focused))
            control = focused->objectName();
    TeamQuestion q;
    q.tone = accept ? DialogTone::neutral : DialogTone::danger;
    q.icon = accept ? u"link"_s : u"link_off"_s;
    q.title = Strings::of(accept ? u"lr.accept_title"_s : u"lr.reject_title"_s);
    q.body = Strings::of(accept ? u"lr.accept_body"_s : u"lr.reject_body"_s, {{u"shop"_s, request.shopName}});
    q.action = Strings::of(accept ? u"lr.accept"_s : u"lr.reject"_s);
    q.name = accept ? u"lrAcceptQuestion"_s : u"lrRejectQuestion"_s;
    q.width = kQuestionWidth;
    const bool yes = co_await askTeamQuestion(this, q);
    if (!self || !yes)
        co_return;
    QPointer<Session> session(m_scope.session());
    // From here until it is cleared, row() disables the buttons of every request and puts a
    // spinner on this one.
    m_busyToken = request.token;
    // Where the request stands, for the keyboard to go on to the one taking its place.
    std::size_t index = 0;
    // Ends at the list's size when the token is not found, for instance if a poll dropped the
    // request while the question was open; focusNeighbour() brings that back into range.
    while (index < m_list.requests().size() && m_list.requests()[index].token != request.token)
        ++index;
    rebuild();
    bool reload = false;
    try {
        // One await per statement: a conditional around two awaits loses its answer under g++ 12.
        Json answer;
        if (accept)
            answer = co_await m_api.linkRequests().acceptLinkRequest(m_firm, request.token);
        else
            answer = co_await m_api.linkRequests().rejectLinkRequest(m_firm, request.token);
        if (!self)
            co_return;
        const link_requests::DecisionOutcome outcome = link_requests::decisionOutcome(answer, accept, request.shopName);
        // Shown before the last rebuild(): if this was the only request, that rebuild hides the
        // section, and snack() says nothing when hidden.
        snack(outcome.message);
        // The list and the session's count are brought up to date before m_onLinked runs, so the
        // callback finds both without this request.
        m_list.remove(m_busyToken);
        publish(session);
        if (outcome.linked && m_onLinked)
            m_onLinked();
    } catch (const ApiException& e) {
        if (self) {
            snack(e.message, true);
            // A 404 means the service no longer knows the request, so the list here is out of
            // date. Other errors leave the row in place to be tried again.
            reload = e.statusCode == 404;
        }
    } catch (const std::exception& e) {
        if (self)
            snack(failureText(e), true);
    }
    // Asked once more, since a failure can also arrive after the section has gone; the handlers
    // above then did nothing.
    if (!self)
        co_return;
    // Cleared before rebuild(), on success and on failure alike, or the new rows would come out
    // with disabled buttons.
    m_busyToken.clear();
    rebuild();
    // After the rebuild, as the neighbour's button must exist and be enabled. An empty name means
    // the keyboard was not on this row, and it is left where it is.
    if (!control.isEmpty())
        focusNeighbour(index, control);
    if (reload)
        co_await load();
}

void LinkRequestsSection::focusNeighbour(std::size_t index, const QString& control)
{
    const std::vector<link_requests::Request>& requests = m_list.requests();
    if (QApplication::focusWidget() || requests.empty())
        return;
    // With A, B, C and B decided, index 1 is now C. With C decided, index 2 is past the end and
    // min(2, 1) gives B.
    const link_requests::Request& neighbour = requests[std::min(index, requests.size() - 1)];
    if (QWidget* onRow = findChild<QWidget*>(u"request_"_s + neighbour.token))
        if (QWidget* button = onRow->findChild<QWidget*>(control); button && button->isEnabled())
            button->setFocus(Qt::OtherFocusReason);
}

void LinkRequestsSection::rebuild()
{
    // The rows are made again for every poll and decision: the keyboard stays on the control
    // it was on. The old control lets go first, or hiding it would hand the keyboard to
    // whatever follows it in the window. With no request left the block goes away, and the
    // keyboard with it to what follows.
    const int n = m_list.count();
    QWidget* focused = QApplication::focusWidget();
    // Read before the rows are cleared, while the control still exists; restore() gives the place
    // back once the new rows stand.
    FocusPath place = m_focus.capture(this);
    if (n > 0 && focused && !place.isEmpty() && isAncestorOf(focused))
        focused->clearFocus();
    // No request: the block takes no room at all. Shown again it may be resized, which makes
    // the rows again at once: the rows are made after that.
    setVisible(n > 0);
    clearLayout(m_column);
    // The signal goes out on this path too, so a listener also learns that the block has emptied.
    if (n == 0) {
        Q_EMIT rebuilt();
        return;
    }
    auto* inner = new QWidget;
    inner->setObjectName(u"linkRequests"_s);
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(Spacing::card(), Spacing::card(), Spacing::card(), Spacing::card());

    auto* head = new QHBoxLayout;
    auto* tile = new QLabel;
    tile->setFixedSize(kTile, kTile);
    tile->setAlignment(Qt::AlignCenter);
    setIconPixmap(tile, u"link", PaletteRole::accent, 20);
    head->addWidget(tile);
    auto* texts = new QVBoxLayout;
    auto* titleRow = new QHBoxLayout;
    QFont bold = TextStyles::titleSmall();
    bold.setBold(true);
    titleRow->addWidget(styledLabel(Strings::of(u"lr.title"_s), bold, {.wrap = true, .tone = TextTone::ink}));
    auto* count = new StatusBadge(QString::number(n), PaletteRole::accent);
    count->setObjectName(u"count"_s);
    titleRow->addWidget(count);
    titleRow->addStretch(1);
    texts->addLayout(titleRow);
    auto* subtitle =
        styledLabel(link_requests::subtitle(n), TextStyles::bodySmall(), {.wrap = true, .tone = TextTone::muted});
    subtitle->setObjectName(u"subtitle"_s);
    texts->addWidget(subtitle);
    head->addLayout(texts, 1);
    column->addLayout(head);

    for (const link_requests::Request& r : m_list.requests()) {
        column->addWidget(new Hairline);
        column->addWidget(row(r));
    }
    if (!m_list.canManage()) {
        auto* foot = new QHBoxLayout;
        auto* info = new QLabel;
        setIconPixmap(info, u"info_outline", PaletteRole::inkMuted, 14);
        foot->addWidget(info);
        auto* only = styledLabel(Strings::of(u"lr.managers_only"_s), TextStyles::bodySmall(),
                                 {.wrap = true, .tone = TextTone::muted});
        only->setObjectName(u"managersOnly"_s);
        foot->addWidget(only, 1);
        column->addLayout(foot);
    }
    m_column->addWidget(inner);
    m_column->addSpacing(kBottomSpace);
    // The new rows must already hang under this widget, as the place is looked up among its
    // children.
    m_focus.restore(std::move(place), this);
    updateGeometry();
    Q_EMIT rebuilt();
}

QWidget* LinkRequestsSection::row(const link_requests::Request& request)
{
    auto* row = new QWidget;
    row->setObjectName(u"request_"_s + request.token);
    const bool wide = m_wideRows;
    // The two layout classes are siblings, so one side is cast to their common base to give the
    // conditional a type.
    QBoxLayout* layout = wide ? static_cast<QBoxLayout*>(new QHBoxLayout(row)) : new QVBoxLayout(row);
    layout->setContentsMargins(0, Spacing::tight, 0, Spacing::tight);
    auto* texts = new QVBoxLayout;
    QFont semi = TextStyles::bodyMedium();
    semi.setWeight(QFont::DemiBold);
    texts->addWidget(styledLabel(request.shopName, semi, {.wrap = true, .tone = TextTone::ink}));
    const QString detail = link_requests::detailLine(request, Session::zoneOf(m_scope.session()));
    if (!detail.isEmpty()) {
        auto* d = styledLabel(detail, TextStyles::bodySmall(), {.wrap = true, .tone = TextTone::muted});
        d->setObjectName(u"detail"_s);
        texts->addWidget(d);
    }
    layout->addLayout(texts, 1);
    if (m_list.canManage()) {
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        // One decision at a time: with B being decided among A, B and C, the buttons of all three
        // are disabled, and only B shows the spinner, whether it is accepted or refused.
        const bool deciding = !m_busyToken.isEmpty();
        auto* reject = makeButton(u"reject"_s, ButtonVariant::Outlined);
        reject->setText(Strings::of(u"lr.reject"_s));
        reject->setIcon(makeIcon(u"close", PaletteRole::ink));
        reject->setEnabled(!deciding);
        // The lambda keeps its own copy of the request, because the list it came from can be
        // replaced by a poll before the click.
        connect(reject, &QPushButton::clicked, this,
                [this, request] { launch(decide(request, false), u"link request: refuse"_s); });
        buttons->addWidget(reject);
        auto* accept = makeButton(u"accept"_s, ButtonVariant::Filled);
        accept->setText(Strings::of(u"lr.accept"_s));
        if (m_busyToken == request.token)
            buttons->addWidget(new Spinner(14));
        else
            accept->setIcon(makeIcon(u"check", PaletteRole::onAccent));
        accept->setEnabled(!deciding);
        connect(accept, &QPushButton::clicked, this,
                [this, request] { launch(decide(request, true), u"link request: accept"_s); });
        buttons->addWidget(accept);
        layout->addLayout(buttons);
    }
    return row;
}

} // namespace kv
