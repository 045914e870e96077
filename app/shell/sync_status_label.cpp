/*
 * Shows the offline hub's status as a dot and a line of text. Status signals, the hub's
 * destruction and a language change lead to rebuild(), which caches the text in m_text for
 * measuring and painting. The colour is not cached but worked out at each paint, so a theme change
 * only needs a repaint.
 */
#include "shell/sync_status_label.h"

#include <QPainter>

#include <algorithm>

#include "kit/controls/kit_style.h"
#include "kit/controls/status_parts.h"
#include "l10n/app_locale.h"
#include "offline/offline_hub.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/theme.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {
constexpr int kStatusDot = 8;
constexpr int kStatusDotGap = 8;
} // namespace

SyncStatusLabel::SyncStatusLabel(OfflineHub* hub, QWidget* parent) : QWidget(parent), m_hub(hub)
{
    setObjectName(u"syncStatusLabel"_s);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    if (m_hub) {
        connect(m_hub, &OfflineHub::statusChanged, this, &SyncStatusLabel::rebuild);
        // Queued, so rebuild() runs once the hub's destructor has finished; m_hub is null by then
        // and current() returns a default snapshot.
        connect(m_hub, &QObject::destroyed, this, &SyncStatusLabel::rebuild, Qt::QueuedConnection);
    }
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, qOverload<>(&QWidget::update));
    AppLocale::instance().code.listen(this, [this](const QString&) { rebuild(); });
}

SyncSnapshot SyncStatusLabel::current() const { return m_hub ? m_hub->status() : SyncSnapshot{}; }

QColor SyncStatusLabel::color(SyncStatusTone tone)
{
    const Palette& pal = Palette::current();
    switch (tone) {
    case SyncStatusTone::Error:
        return pal.error();
    case SyncStatusTone::Accent:
        return pal.accent();
    case SyncStatusTone::Success:
        return pal.success();
    case SyncStatusTone::Warning:
        break;
    }
    // Warning ends here, as would a value outside the enum.
    return pal.warning();
}

QColor SyncStatusLabel::shownColour() const { return color(current()); }

void SyncStatusLabel::rebuild()
{
    // The text comes first because sizeHint() measures it when the layout asks again after
    // updateGeometry().
    m_text = text(current());
    setAccessibleName(m_text);
    setToolTip(m_text);
    updateGeometry();
    update();
}

QSize SyncStatusLabel::sizeHint() const
{
    const QFontMetrics metrics(TextStyles::bodySmall());
    // A text 100 wide asks for 118, which leaves it a box of 102 in paintEvent(), so it is not
    // elided at this width.
    return {kStatusDot + kStatusDotGap + metrics.horizontalAdvance(m_text) + 2, std::max(metrics.height(), kStatusDot)};
}

void SyncStatusLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colour = shownColour();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(QRectF(0, (height() - kStatusDot) / 2.0, kStatusDot, kStatusDot));
    p.setFont(TextStyles::bodySmall());
    // The dot was drawn with no pen; without a new one the text would not appear.
    p.setPen(colour);
    const QRect textBox(kStatusDot + kStatusDotGap, 0, width() - kStatusDot - kStatusDotGap, height());
    p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(p.font()).elidedText(m_text, Qt::ElideRight, textBox.width()));
}

} // namespace kv
