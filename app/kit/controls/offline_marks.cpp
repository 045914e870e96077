/*
 * Provides the badge of a pending sync and the offline strip, which opens and closes by animating
 * its own fixed height. rebuild() reads the state through m_read, stores text and visibility, and
 * lets slideTo() move the height to contentHeight() or to zero. A change of language runs
 * rebuild() again, a change of theme only applyColours(). The link is placed by hand through
 * placeLink(), which has to follow whatever alters its size or the strip's width.
 */
#include "kit/controls/offline_marks.h"

#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVariantAnimation>

#include <algorithm>
#include <exception>
#include <memory>

#include "kit/controls/kit_style.h"
#include "kit/controls/status_parts.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "kit/navigation/help_link.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/theme.h"
#include "util/async.h"
#include "util/user_time.h"

using namespace Qt::StringLiterals;

namespace kv {

PendingSyncBadge::PendingSyncBadge(QWidget* parent)
    : StatusBadge(Strings::of(u"offline.pending_badge"_s), kit::warningTone(),
                  makeIcon(icon::cloudUpload, kit::warningTone()), false, parent)
{
    setObjectName(u"pendingSyncBadge"_s);
    setToolTip(Strings::of(u"offline.pending_badge_hint"_s));
}

// ---- the offline strip ------------------------------------------------------------------------

namespace {
constexpr int kBannerIcon = 16;
constexpr int kBannerPadding = 6;
constexpr int kBannerIconGap = 8;
} // namespace

OfflineBanner::OfflineBanner(ReadOfflineStrip read, std::function<QString()> zone, QWidget* parent)
    : QWidget(parent), m_read(std::move(read)), m_zone(std::move(zone))
{
    setObjectName(u"offlineBanner"_s);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_link = new QPushButton(this);
    m_link->setObjectName(u"offlineBannerHelp"_s);
    m_link->setFlat(true);
    m_link->setCursor(Qt::PointingHandCursor);
    connect(m_link, &QPushButton::clicked, this, [] { openHelpPage(kHelpPage); });

    m_slide = new QVariantAnimation(this);
    m_slide->setEasingCurve(kit::standardCurve());
    connect(m_slide, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setFixedHeight(value.toInt()); });
    // Closed until the first rebuild(), which sets the height without a slide because m_built is
    // still false.
    setFixedHeight(0);

    connect(&ThemeHub::instance(), &ThemeHub::changed, this, &OfflineBanner::applyColours);
    AppLocale::instance().code.listen(this, [this](const QString&) { rebuild(); });
    applyColours();
}

int OfflineBanner::contentHeight() const
{
    // The button's hint already holds some padding, so most of the strip's is taken off again.
    // With a font 17 high and a link hint of 28, the line is max(17, 16, 28 - 12 + 4) = 20 and the
    // strip 32, which leaves the link 2 pixels above and below.
    const int line = std::max({QFontMetrics(TextStyles::bodySmall()).height(), kBannerIcon,
                               m_link->sizeHint().height() - 2 * kBannerPadding + 4});
    return line + 2 * kBannerPadding;
}

// Reports the height of the moment, not the full one, so a surrounding layout follows the slide.
QSize OfflineBanner::sizeHint() const { return {QWidget::sizeHint().width(), height()}; }

// No minimum width: the strip never holds a narrow window open, since its text is elided.
QSize OfflineBanner::minimumSizeHint() const { return {0, height()}; }

void OfflineBanner::rebuild()
{
    const QString zone = m_zone ? m_zone() : UserTime::defaultZone();
    const OfflineStrip strip = m_read ? m_read(zone) : OfflineStrip{};
    const bool shown = strip.shown;
    // The text is emptied together with the state, so a strip sliding shut keeps its tint and icon
    // but no words.
    const QString text = shown ? strip.text : QString();
    const bool changed = shown != m_shown || text != m_text || !m_built;
    m_text = text;
    m_link->setText(Strings::of(u"help.learn_more"_s));
    m_link->setVisible(shown);
    setToolTip(m_text);
    setAccessibleName(m_text);
    // Needs the old m_shown, so it stands before the assignment below. The closing of a shown
    // strip is traced, a first state that is hidden is not.
    if (changed && (shown || m_shown))
        qCDebug(lcUi).noquote() << "offline banner" << (shown ? "shown" : "hidden") << "online" << int(strip.online)
                                << "pending" << strip.pending;
    m_shown = shown;
    // The link's text may have changed its width with the language.
    placeLink();
    // The first state is taken as it is: a view that opens offline shows the strip at once.
    slideTo(m_shown ? contentHeight() : 0);
    // Set only after slideTo(), which reads it to tell the first state from later ones.
    m_built = true;
    update();
}

void OfflineBanner::slideTo(int target)
{
    const int duration = m_built ? kit::motion(kAnimationMs) : 0;
    if (m_slide->state() == QAbstractAnimation::Running) {
        // Already on its way there; a restart would begin the duration anew at every rebuild().
        if (m_slide->endValue().toInt() == target)
            return;
        m_slide->stop();
    }
    if (duration == 0 || height() == target) {
        setFixedHeight(target);
        return;
    }
    m_slide->setDuration(duration);
    // Starts from the present height, so a strip reversed at 20 of 32 goes back from 20 without a
    // jump.
    m_slide->setStartValue(height());
    m_slide->setEndValue(target);
    m_slide->start();
}

void OfflineBanner::applyColours()
{
    const Palette& pal = Palette::current();
    // The application's sheet sizes every button; the link reads as part of the strip's line.
    const QFont small = TextStyles::bodySmall();
    // A font sized in points answers -1 for its pixel size, so the sheet takes whichever unit the
    // font really has.
    const QString size = small.pixelSize() > 0 ? QString::number(small.pixelSize()) + u"px"_s
                                               : QString::number(small.pointSizeF()) + u"pt"_s;
    m_link->setFont(small);
    m_link->setStyleSheet(
        u"QPushButton#offlineBannerHelp { color: %1; font-size: %2; font-weight: 600;"
        " text-decoration: underline; border: none; background: transparent; padding: 2px 4px; }"_s.arg(
            pal.accent().name(QColor::HexArgb), size));
    // The new font and sheet change the link's size hint.
    placeLink();
    update();
}

void OfflineBanner::placeLink()
{
    const QSize hint = m_link->sizeHint();
    // Centred in the full content height and not in the current one, so the link stays put during
    // the slide.
    const int top = (contentHeight() - hint.height()) / 2;
    m_link->setGeometry(width() - Spacing::page() - hint.width(), top, hint.width(), hint.height());
}

void OfflineBanner::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeLink();
}

void OfflineBanner::paintEvent(QPaintEvent*)
{
    if (height() <= 0)
        return;
    QPainter p(this);
    const Palette& pal = Palette::current();
    const QColor warning = kit::warningTone();
    p.fillRect(rect(), kit::withAlpha(warning, kFillOpacity));
    p.fillRect(QRect(0, height() - 1, width(), 1), pal.border());
    // Anchored at the top: while sliding, the bottom of the content is what is cut.
    const int full = contentHeight();
    const int left = Spacing::page();
    drawIcon(p, QRectF(left, (full - kBannerIcon) / 2.0, kBannerIcon, kBannerIcon), icon::cloudOff, warning);
    const int textLeft = left + kBannerIcon + kBannerIconGap;
    // The text ends before the link when it is visible, else it may run up to the page margin.
    const int textRight = (m_link->isVisible() ? m_link->x() : width() - Spacing::page()) - kBannerIconGap;
    // On a very narrow strip nothing is left between icon and link, and the text is omitted.
    if (textRight <= textLeft)
        return;
    p.setFont(TextStyles::bodySmall());
    p.setPen(pal.ink());
    const QFontMetrics metrics(p.font());
    const QString line = metrics.elidedText(m_text, Qt::ElideRight, textRight - textLeft);
    p.drawText(QRect(textLeft, 0, textRight - textLeft, full), Qt::AlignVCenter | Qt::AlignLeft, line);
}

} // namespace kv
