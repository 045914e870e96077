/*
 * Paints the bar by hand and turns a release into a call with the index of the item under it. One
 * function works out the items' places, and painting, hit testing and the child widgets' geometry
 * all use it, so the three agree. The children draw nothing of their own: they carry names, labels
 * and the chosen state for accessibility and traces. A tap does not move the highlight by itself;
 * that waits for a call to setCurrent. The unread count is only kept until the next paint.
 */
#include "mobile/ui/mobile_tab_bar.h"

#include <QMouseEvent>
#include <QPainter>

#include "kit/controls/count_badge.h"
#include "kit/controls/kit_style.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/strings.h"
#include "mobile/ui/mobile_home_parts.h"
#include "theme/palette.h"
#include "theme/tones.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

struct Item {
    QStringView outlined, filled;
    const char16_t* label;
};

const Item kItems[3] = {{icon::folderOpen, icon::folder, u"mob.tab_dossiers"},
                        {icon::chatBubbleOutline, icon::chatBubble, u"mob.tab_messages"},
                        {icon::search, icon::search, u"mob.tab_search"}};

} // namespace

MobileTabBar::MobileTabBar(std::function<void(int)> chosen, QWidget* parent)
    : QWidget(parent), m_chosen(std::move(chosen))
{
    setObjectName(u"mobileTabBar"_s);
    setAttribute(Qt::WA_TranslucentBackground);
    for (int i = 0; i < 3; ++i) {
        // Each item is announced as a button with its label and whether it is chosen.
        auto* item = new QWidget(this);
        item->setObjectName(u"mobileTab%1"_s.arg(i));
        // Presses fall through to the bar, which does the hit testing.
        item->setAttribute(Qt::WA_TransparentForMouseEvents);
        tracePlace(item, u"phone tab %1"_s.arg(i));
    }
    setCurrent(0);
}

void MobileTabBar::resizeEvent(QResizeEvent*)
{
    // Each item's stand-in covers its place, for the accessibility tree and the traces alike.
    for (int i = 0; i < 3; ++i)
        if (auto* item = findChild<QWidget*>(u"mobileTab%1"_s.arg(i)))
            item->setGeometry(itemRect(i));
}

QSize MobileTabBar::sizeHint() const { return {360, mobile_home_size::tabBarHeight}; }

QRect MobileTabBar::itemRect(int index) const
{
    // The last item takes the rounding remainder: at width 362 the first two get 120 and the last
    // 122, before 6 pixels come off every side.
    const int w = width() / 3;
    return QRect(index * w, 0, index == 2 ? width() - 2 * w : w, height()).adjusted(6, 6, -6, -6);
}

void MobileTabBar::setCurrent(int index)
{
    m_current = index;
    for (int i = 0; i < 3; ++i)
        if (auto* item = findChild<QWidget*>(u"mobileTab%1"_s.arg(i)))
            kit::setAccessible(item, 0x2B /* push button */, Strings::of(QString::fromUtf16(kItems[i].label)), true,
                               i == index);
    update();
}

void MobileTabBar::setUnread(std::int64_t unread)
{
    m_unread = unread;
    update();
}

void MobileTabBar::paintEvent(QPaintEvent*)
{
    const Palette& pal = Palette::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The glass: the surface, a little see-through, with a hairline.
    p.setPen(QPen(kit::withAlpha(pal.border(), 0.9), 1));
    p.setBrush(kit::withAlpha(pal.surface(), 0.95));
    // The half-pixel inset puts the one-pixel outline on whole pixels, and keeps it inside the
    // widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), mobile_home_size::tabBarRadius,
                      mobile_home_size::tabBarRadius);
    for (int i = 0; i < 3; ++i) {
        const QRect r = itemRect(i);
        const bool on = i == m_current;
        if (on) {
            p.setPen(Qt::NoPen);
            p.setBrush(kit::withAlpha(pal.accent(), pal.roles.dark ? 0.24 : 0.12));
            p.drawRoundedRect(r, r.height() / 2.0, r.height() / 2.0);
        }
        const QColor colour = on ? pal.accent() : pal.inkMuted();
        const QRectF iconBox(r.center().x() - 11, r.top() + 6, 22, 22);
        drawIcon(p, iconBox, on ? kItems[i].filled : kItems[i].outlined, colour);
        p.setPen(colour);
        p.setFont(kit::font(11, on ? 700 : 500));
        p.drawText(QRect(r.left(), int(iconBox.bottom()) + 2, r.width(), 16), Qt::AlignCenter,
                   Strings::of(QString::fromUtf16(kItems[i].label)));
        // Nothing is drawn at zero or below; 99 shows as it is and 100 becomes "99+".
        if (i == 1 && m_unread > 0)
            paintCornerBadge(p, iconBox.toRect().adjusted(-4, -4, 8, 4),
                             m_unread > 99 ? u"99+"_s : QString::number(m_unread), mobileUnreadColour(),
                             tone::onTone());
    }
}

void MobileTabBar::mouseReleaseEvent(QMouseEvent* event)
{
    // The 6-pixel margins belong to no item, so a release between two pills chooses nothing.
    for (int i = 0; i < 3; ++i)
        if (itemRect(i).contains(event->position().toPoint()) && m_chosen) {
            m_chosen(i);
            return;
        }
}

} // namespace kv
