/*
 * Two small widgets for the demo mode: a badge that shows while a session is a demo, and a button
 * that starts one. The badge replaces its inner `StatusBadge` whenever theme or language changes,
 * since text and icon are fixed when it is made. The button keeps its whole state in `m_busy` and
 * `m_error`; `start` changes them around the server call and `apply` redraws everything from them,
 * so each change must be followed by `apply`.
 */
#include "shell/demo_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "kit/controls/kit_style.h"
#include "kit/controls/small_controls.h"
#include "kit/controls/spinner.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "services/endpoints/demo.h"
#include "session/session.h"
#include "theme/palette.h"
#include "theme/theme.h"
#include "util/async.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

constexpr int kDemoIcon = 16;
constexpr int kSpinner = 14;
constexpr int kBadgeGap = 10;

} // namespace

// ---- DemoBadge ---------------------------------------------------------------------------

DemoBadge::DemoBadge(Session* session, QWidget* parent) : DemoBadge(session && session->demo().active.value(), parent)
{
    // Without a session the badge stays hidden, as the delegated constructor was given false, and
    // nothing is listened to.
    if (session)
        session->demo().active.listen(this, [this](bool active) { setVisible(active); });
}

// Shown or hidden as the caller says, with no session to follow.
DemoBadge::DemoBadge(bool shown, QWidget* parent) : QWidget(parent)
{
    setObjectName(u"demoBadge"_s);
    auto* row = new QHBoxLayout(this);
    // Its distance from what precedes it goes with it, so a hidden badge leaves no gap.
    row->setContentsMargins(kBadgeGap, 0, 0, 0);
    // The badge's colour is the accent in force and its text the interface language's.
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, &DemoBadge::rebuild);
    AppLocale::instance().code.listen(this, [this](const QString&) { rebuild(); });
    setVisible(shown);
}

void DemoBadge::rebuild()
{
    // Deletion waits for the event loop, as this runs from change notifications. The layout drops
    // the old badge when it is destroyed.
    if (m_badge)
        m_badge->deleteLater();
    m_badge = new StatusBadge(Strings::of(u"demo.badge"_s), PaletteRole::accent,
                              makeIcon(icon::science, PaletteRole::accent), false, this);
    layout()->addWidget(m_badge);
    setToolTip(Strings::of(u"demo.banner"_s));
}

// ---- TryDemoButton -----------------------------------------------------------------------

TryDemoButton::TryDemoButton(ApiClient& api, QWidget* parent) : QWidget(parent), m_api(api)
{
    setObjectName(u"tryDemo"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    m_button = new QPushButton(this);
    m_button->setObjectName(u"tryDemoButton"_s);
    m_button->setCursor(Qt::PointingHandCursor);
    // While the session opens, a small ring turns where the play icon stood.
    m_spinner = new Spinner(kSpinner, m_button);
    // The ring is a child of the button but in no layout, so `apply` places it by hand.
    m_spinner->hide();
    connect(m_button, &QPushButton::clicked, this, [this] { launch(start(), u"demo start"_s); });
    column->addWidget(m_button);
    m_note = new QLabel(this);
    m_note->setObjectName(u"tryDemoNote"_s);
    m_note->setTextFormat(Qt::PlainText);
    m_note->setWordWrap(true);
    m_note->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_note);
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, &TryDemoButton::apply);
    AppLocale::instance().code.listen(this, [this](const QString&) { apply(); });
}

void TryDemoButton::apply()
{
    m_button->setText(Strings::of(m_busy ? u"demo.starting"_s : u"demo.try"_s));
    m_button->setEnabled(!m_busy);
    if (m_busy) {
        // An empty icon of the same size keeps the room beside the text in which the ring turns.
        QPixmap room(kDemoIcon, kDemoIcon);
        room.fill(Qt::transparent);
        m_button->setIcon(QIcon(room));
    } else {
        m_button->setIcon(makeIcon(icon::playArrow, PaletteRole::accent));
    }
    m_button->setIconSize(QSize(kDemoIcon, kDemoIcon));
    m_spinner->setVisible(m_busy);
    if (m_busy) {
        // Over the icon's place: the button lays its icon out just before the centred text.
        const int textWidth = m_button->fontMetrics().horizontalAdvance(m_button->text());
        // Measured from the text set above, so that step must come first. With a button 200 wide
        // and a text of 100, the content is 16 + 4 + 100 = 120 wide and starts at 40; the ring, 2
        // pixels smaller than the icon, is centred in its place at 41. A text too wide for the
        // button leaves the ring at 8.
        const int contentWidth = kDemoIcon + 4 + textWidth;
        const int x = std::max(8, (m_button->width() - contentWidth) / 2 + (kDemoIcon - kSpinner) / 2);
        m_spinner->move(x, (m_button->height() - kSpinner) / 2);
    }
    m_note->setFont(TextStyles::bodySmall());
    // An error takes the place of the hint until the next attempt clears it.
    m_note->setText(m_error ? *m_error : Strings::of(u"demo.try_hint"_s));
    setTextTone(m_note, m_error ? TextTone::error : TextTone::muted);
}

QCoro::Task<void> TryDemoButton::start()
{
    if (m_busy)
        co_return;
    // The button may be destroyed during the await, so no member is touched afterwards until this
    // has been checked.
    QPointer<TryDemoButton> self(this);
    m_busy = true;
    m_error.reset();
    apply();
    // Kept in the coroutine rather than in `m_error`, because the button may already be gone when
    // the call fails.
    std::optional<QString> failure;
    try {
        ApiClientDemo& demo = m_api.demo();
        (void)co_await demo.startDemo();
    } catch (const std::exception& e) {
        failure = failureText(e);
    }
    // On success the root view replaces the sign-in screen, and with it this button.
    if (!self)
        co_return;
    m_busy = false;
    m_error = failure;
    apply();
    // Emitted after success and failure alike, once the new state is applied, so a listener finds
    // the button idle again.
    Q_EMIT settled();
}

} // namespace kv
