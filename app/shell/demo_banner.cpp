/*
 * Keeps a strip whose height follows the session's demo flag: `setSession` and the flag's change
 * signal lead to `applyActive`, which animates the height, and `settle` then fixes the final
 * height and visibility. `m_active` holds the state last applied, while `active()` reads the live
 * one, so a session swap that changes nothing starts no animation. Leaving takes a separate path:
 * `leave` pops the navigator, awaits the server call and guards itself with `m_leaving`. It does
 * not hide the strip itself; that comes through the session's flag or a new `setSession`.
 */
#include "shell/demo_banner.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QUrl>
#include <QVariantAnimation>

#include "kit/controls/buttons.h"
#include "kit/controls/kit_style.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/motion.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_mark.h"
#include "kit/icons/icon_names.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/endpoints/demo.h"
#include "session/session.h"
#include "shell/demo_widgets.h"
#include "shell/window_inset.h"
#include "theme/palette.h"
#include "theme/theme.h"
#include "util/async.h"

#ifndef KV_PRODUCT_SITE_URL
// A build may define its own base. It must not end in a slash, because `signupUrl` adds one before
// the language code.
#define KV_PRODUCT_SITE_URL "https://kestravon.example"
#endif

namespace kv {

using namespace Qt::StringLiterals;

namespace {

constexpr int kIconSize = 15;
constexpr int kPadH = 14;
constexpr int kPadV = 4;
constexpr int kHeightMs = 240;

bool isDark() { return Palette::current().roles.dark; }

} // namespace

DemoBanner::DemoBanner(ApiClient& api, std::function<Navigator*()> navigator, QWidget* parent)
    : QWidget(parent), m_api(api), m_navigator(std::move(navigator))
{
    setObjectName(u"demoBanner"_s);
    setAttribute(Qt::WA_StyledBackground, false);

    m_content = new QWidget(this);
    m_icon = new IconMark(icon::science, PaletteRole::accent, kIconSize, m_content);
    m_text = new QLabel(m_content);
    m_text->setObjectName(u"demoBannerText"_s);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setFont(TextStyles::bodySmall());
    // The text takes whatever width the buttons leave. Its own width must not count in the layout,
    // since `elide` rewrites the text to fit the width that the layout gave.
    m_text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_text->setMinimumWidth(0);

    m_exit = new QPushButton(m_content);
    m_exit->setObjectName(u"demoExit"_s);
    setButtonVariant(m_exit, ButtonVariant::Text);
    m_exit->setCursor(Qt::PointingHandCursor);
    connect(m_exit, &QPushButton::clicked, this, &DemoBanner::leave);

    // A store copy offers no sign-up from inside the application.
    if (!installedFromStore()) {
        m_signup = new QPushButton(m_content);
        m_signup->setObjectName(u"demoSignup"_s);
        setButtonVariant(m_signup, ButtonVariant::Filled);
        m_signup->setCursor(Qt::PointingHandCursor);
        connect(m_signup, &QPushButton::clicked, this, [this] {
            const QUrl url = signupUrl();
            openLinkOrSayCopied(this, url, url.toString());
        });
    }

    // The strip's content keeps its full height and sits at the bottom edge, so while the
    // banner's height animates the content slides in from below rather than being squeezed.
    auto* row = new QHBoxLayout(m_content);
    row->setContentsMargins(kPadH, kPadV, kPadH, kPadV);
    row->setSpacing(Spacing::gap());
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    row->addWidget(m_text, 1);
    row->addWidget(m_exit, 0, Qt::AlignVCenter);
    if (m_signup)
        row->addWidget(m_signup, 0, Qt::AlignVCenter);

    applyTexts();
    connect(&AppLocale::instance().code, &NotifierBase::changed, this, &DemoBanner::applyTexts);
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, &DemoBanner::applyColours);
    m_heightAnimation = new QVariantAnimation(this);
    m_heightAnimation->setEasingCurve(Motion::standardCurve());
    connect(m_heightAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { setFixedHeight(v.toInt()); });
    // Stopping an animation by `stop()` does not emit `finished`, so a reversal halfway does not
    // settle the strip early.
    connect(m_heightAnimation, &QVariantAnimation::finished, this, [this] { settle(); });
    applyColours();
    // No session is set yet, so the strip starts hidden at height 0.
    settle();
}

// The full height of the content, independent of the animated height; the animation's target, the
// content's offset and the border all rely on that.
QSize DemoBanner::sizeHint() const { return {m_content->sizeHint().width(), m_content->sizeHint().height()}; }

// With a zero minimum, the texts of the buttons do not force a minimum width on the window.
QSize DemoBanner::minimumSizeHint() const { return {0, 0}; }

void DemoBanner::setSession(Session* session)
{
    if (session == m_session)
        return;
    m_session = session;
    if (session)
        connect(&session->demo().active, &NotifierBase::changed, this, &DemoBanner::applyActive);
    // Compared with the applied state, not with the old session: going from one demo session to
    // another leaves the strip as it stands.
    if (active() != m_active)
        applyActive();
}

// The pointer clears itself when the session is destroyed, which then counts as inactive.
bool DemoBanner::active() const { return m_session && m_session->demo().active.value(); }

void DemoBanner::settle()
{
    const bool active = this->active();
    m_active = active;
    setFixedHeight(active ? sizeHint().height() : 0);
    // Inactive: the banner takes no room at all.
    setVisible(active);
}

QUrl DemoBanner::signupUrl()
{
    // With the language code "fr" the path is "/fr".
    return QUrl(QString::fromUtf8(KV_PRODUCT_SITE_URL) + u"/"_s + AppLocale::instance().code.value());
}

void DemoBanner::applyTexts()
{
    m_exit->setText(Strings::of(u"demo.exit"_s));
    if (m_signup)
        m_signup->setText(Strings::of(u"demo.signup"_s));
    elide();
}

void DemoBanner::applyActive()
{
    const bool active = this->active();
    m_active = active;
    const int ms = Motion::of(kHeightMs);
    // Read before anything changes the height. If the strip was half open at 18 when the flag
    // flipped, the new animation starts from 18 instead of jumping; a hidden strip starts from 0.
    const int from = isVisible() ? height() : 0;
    m_heightAnimation->stop();
    // With motion turned off or the parent not on screen there is nothing to animate, so the end
    // state is applied at once.
    if (ms == 0 || !parentWidget() || !parentWidget()->isVisible()) {
        settle();
        return;
    }
    // The height is set before showing, so that the first frame does not appear at an old height.
    // When closing, the strip stays visible until `settle` hides it at the end.
    setFixedHeight(from);
    setVisible(true);
    m_heightAnimation->setStartValue(from);
    m_heightAnimation->setEndValue(active ? sizeHint().height() : 0);
    m_heightAnimation->setDuration(ms);
    m_heightAnimation->start();
}

void DemoBanner::elide()
{
    const QString full = Strings::of(u"demo.banner"_s);
    m_text->setToolTip(full);
    // Always cut from the full sentence, never from the label's present text, so that widening the
    // window brings the words back. The tooltip keeps the whole sentence.
    m_text->setText(m_text->fontMetrics().elidedText(full, Qt::ElideRight, std::max(0, m_text->width())));
}

void DemoBanner::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int full = sizeHint().height();
    // The offset is negative while the strip is partly open: with a full height of 36 and a
    // current height of 10, the content sits at -26 and its lowest 10 pixels show. At full height
    // the offset is 0.
    m_content->setGeometry(0, height() - full, width(), full);
    elide();
}

void DemoBanner::paintEvent(QPaintEvent*)
{
    const Palette& palette = Palette::current();
    QPainter p(this);
    // The dark theme gets twice the weight of accent that the light one gets.
    const QColor tint = kit::mix(palette.surface(), palette.accent(), isDark() ? 0.16 : 0.08);
    p.fillRect(rect(), tint);
    // The border belongs to the strip's top edge, wherever the animation has put it.
    p.fillRect(QRect(0, height() - sizeHint().height(), width(), 1), kit::withAlpha(palette.accent(), 0.30));
}

void DemoBanner::applyColours()
{
    // The label keeps a colour of its own and must be given the new ink, whereas the strip's tint
    // is read from the theme at each paint and needs only a repaint.
    QPalette textPalette = m_text->palette();
    textPalette.setColor(QPalette::WindowText, Palette::current().ink());
    m_text->setPalette(textPalette);
    m_icon->update();
    update();
}

void DemoBanner::setLeaving(bool leaving)
{
    if (m_leaving == leaving)
        return;
    m_leaving = leaving;
    m_exit->setEnabled(!leaving);
    Q_EMIT leavingChanged(leaving);
}

void DemoBanner::leave()
{
    if (m_leaving)
        return;
    // Set before the routes close and the request starts, so that a second click or call in the
    // meantime returns at the guard above.
    setLeaving(true);
    // The guided tour and the help panel stop here once they exist.
    if (Navigator* navigator = m_navigator ? m_navigator() : nullptr)
        navigator->popToFirst();
    // The banner may be destroyed while the request is pending, so the coroutine checks `self`
    // before touching it and reaches the client through its own pointer. The client must outlive
    // the request.
    QPointer<DemoBanner> self(this);
    ApiClient* api = &m_api;
    launch(
        [self, api]() -> QCoro::Task<void> {
            try {
                co_await api->demo().exitDemo();
            } catch (...) {
                // Leaving failed: the button becomes usable again; nothing is shown.
            }
            // Reached after success as well as failure, because the exception is swallowed above;
            // otherwise the button would stay disabled.
            if (self)
                self->setLeaving(false);
        },
        u"leave demo"_s);
}

} // namespace kv
