/*
 * Paints and labels a small square icon button that runs the callback given at construction when
 * clicked. Hover, focus and theme changes only lead to a repaint; paintEvent works out the look
 * from m_hover, hasFocus() and the current palette.
 */
#include "kit/dock/minimize_button.h"

#include <QPainter>

#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "theme/metrics.h"
#include "theme/palette.h"

namespace kv {

namespace {
constexpr int kPad = 7;
} // namespace

MinimizeButton::MinimizeButton(std::function<void()> onPressed, QString shortcutLabel, QWidget* parent)
    : QAbstractButton(parent), m_shortcutLabel(std::move(shortcutLabel))
{
    setObjectName(QStringLiteral("dock-minimize"));
    setCursor(Qt::PointingHandCursor);
    // Tab focus alone means a mouse click does not pull the keyboard focus out of the field being
    // edited.
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(sizeHint());
    // Calling an empty std::function throws, so without a callback clicked stays unconnected.
    if (onPressed)
        connect(this, &QAbstractButton::clicked, this, [fn = std::move(onPressed)] { fn(); });
    AppLocale::instance().code.listen(this, [this](const QString&) { retranslate(); });
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, qOverload<>(&QWidget::update));
}

void MinimizeButton::retranslate()
{
    QString tip = Strings::of(QStringLiteral("dock.minimize"));
    if (!m_shortcutLabel.isEmpty())
        tip += QStringLiteral(" (") + m_shortcutLabel + QLatin1Char(')');
    setToolTip(tip);
    // The accessible name leaves the shortcut out; only the tooltip carries it.
    setAccessibleName(Strings::of(QStringLiteral("dock.minimize")));
}

// 18 px of icon and 7 px on either side give a 32 by 32 button; paintEvent offsets the icon by the
// same kPad.
QSize MinimizeButton::sizeHint() const { return {kIconSize + 2 * kPad, kIconSize + 2 * kPad}; }

void MinimizeButton::enterEvent(QEnterEvent* event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void MinimizeButton::leaveEvent(QEvent* event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void MinimizeButton::paintEvent(QPaintEvent*)
{
    const Palette& pal = Palette::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_hover || hasFocus()) {
        QColor fill = pal.ink();
        fill.setAlphaF(0.08);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(rect()), Radii::control, Radii::control);
    }
    drawIcon(p, QRectF(kPad, kPad, kIconSize, kIconSize), icon::minimize, PaletteRole::inkMuted);
}

} // namespace kv
