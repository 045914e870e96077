/*
 * Draws and runs the window's navigation bar: a brand button on top, a scrolling list of entries,
 * an optional bottom widget and a footer. Clicks change nothing here; they go out as signals, and
 * the owner answers through setSelectedIndex and setLayoutInputs. The latter decides between the
 * wide and the narrow form, hands it to the brand and the entries and starts two animations, one
 * for the bar's width and one "flip" that the entries read while painting. The entries paint
 * themselves and decide through one shared row layout what fits and when a tooltip is needed.
 */
#include "kit/navigation/sidebar.h"

#include "kit/controls/kit_style.h"
#include "kit/icons/brand_mark.h"
#include "kit/navigation/tour_anchor.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"

#include <QAccessible>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace kv {

namespace {
const QColor barBackground = QColor::fromRgba(0xFF0D1325);
const QColor dividerColour = QColor::fromRgba(0xFF1E2843);
const QColor entryHover = QColor::fromRgba(0xFF1A2340);
const QColor entryInk = QColor::fromRgba(0xFFA9B2C8);
const QColor gradientFrom = QColor::fromRgba(brand::kSky);
const QColor gradientTo = QColor::fromRgba(brand::kViolet);
// Where an expanded row's label starts, past its icon.
constexpr int kRowLabelLeft = 44;

// Recolours an icon: SourceIn keeps the icon's alpha and replaces its colour, so only the shape of
// the source matters. A null pixmap goes back as it is, since a painter cannot draw on it.
QPixmap tinted(const QIcon& icon, int size, const QColor& colour)
{
    QPixmap pm = icon.pixmap(size, size);
    if (pm.isNull())
        return pm;
    QPainter ip(&pm);
    ip.setCompositionMode(QPainter::CompositionMode_SourceIn);
    ip.fillRect(pm.rect(), colour);
    return pm;
}

// Draws two chevrons side by side, scaled from `size`. At size 18 the pen is 2 wide, the two
// centres lie 2.52 either side of `centre`, and each arm spans 3.6 across and 5.04 up or down.
// Saving the painter keeps its pen and brush for the caller.
void drawChevrons(QPainter& p, QPointF centre, double size, bool left, const QColor& colour)
{
    p.save();
    QPen pen(colour, std::max(1.5, size / 9));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const double h = size * 0.28, w = size * 0.2;
    for (double dx : {-size * 0.14, size * 0.14}) {
        const double cx = centre.x() + dx;
        const double tip = left ? cx - w / 2 : cx + w / 2;
        const double back = left ? cx + w / 2 : cx - w / 2;
        QPolygonF line({QPointF(back, centre.y() - h), QPointF(tip, centre.y()), QPointF(back, centre.y() + h)});
        p.drawPolyline(line);
    }
    p.restore();
}
} // namespace

// A stored choice wins at every window width; the width rule applies only while there is none.
bool Sidebar::isCollapsed(std::optional<bool> stored, int windowWidth)
{
    if (stored)
        return *stored;
    return windowWidth < widthRule;
}

// Scale of an entry's icon at flip progress v: it shrinks to 0.78, overshoots to 1.12 and settles
// at 1. Each entry starts 0.04 later than the one before, up to the sixth, and the rest of the
// time is stretched so that they all end at v = 1. For index 5 the delay is 0.2: at v = 0.6, t is
// 0.5 and the scale about 0.93.
double Sidebar::popScale(double v, int index)
{
    const double d = std::clamp(index, 0, 5) * 0.04;
    const double t = std::clamp((v - d) / (1 - d), 0.0, 1.0);
    if (t < 0.35)
        return 1 - (t / 0.35) * 0.22;
    if (t < 0.7)
        return 0.78 + ((t - 0.35) / 0.35) * 0.34;
    return 1.12 - ((t - 0.7) / 0.3) * 0.12;
}

Sidebar::Sidebar(QWidget* parent) : QWidget(parent)
{
    // Tells Qt not to clear the background first; paintEvent must therefore go on filling the
    // whole rect.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_content = new QWidget(this);
    auto* col = new QVBoxLayout(m_content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_brand = new SidebarBrand(this);
    // The brand is built with the bar as its parent, then moved into the content so that it is
    // clipped and laid out with the rest.
    m_brand->setParent(m_content);
    col->addWidget(m_brand);
    m_scroll = new QScrollArea(m_content);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(QStringLiteral("background: transparent;"));
    m_list = new QWidget;
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(10, 6, 10, 10);
    m_listLayout->setSpacing(2);
    // The stretch stays last and pushes the entries to the top; rebuildEntries inserts in front of
    // it.
    m_listLayout->addStretch(1);
    m_scroll->setWidget(m_list);
    col->addWidget(m_scroll, 1);
    auto* divider = new QWidget(m_content);
    divider->setFixedHeight(1);
    divider->setObjectName(QStringLiteral("sidebarDivider"));
    divider->setAutoFillBackground(true);
    QPalette dp = divider->palette();
    dp.setColor(QPalette::Window, dividerColour);
    divider->setPalette(dp);
    auto* dividerRow = new QHBoxLayout;
    dividerRow->setContentsMargins(12, 0, 12, 0);
    dividerRow->addWidget(divider);
    col->addLayout(dividerRow);
    m_footer = new QWidget(m_content);
    auto* fl = new QVBoxLayout(m_footer);
    fl->setContentsMargins(18, 10, 16, 12);
    fl->setSpacing(3);
    m_version = new QLabel(m_footer);
    m_address = new QLabel(m_footer);
    for (QLabel* l : {m_version, m_address}) {
        l->setTextFormat(Qt::PlainText);
        l->setFont(kit::font(10, 500));
        // The bar is dark in every theme: its own sheet, since the application's gives every
        // widget the theme's ink, which is dark in a light theme.
        setTextColour(l, kit::withAlpha(entryInk, 0.8));
        fl->addWidget(l);
    }
    m_address->hide();
    col->addWidget(m_footer);
    // The current expanded state is also the wanted collapsed state: a click on an expanded bar
    // sends true, on a collapsed one false. The bar keeps its form until setLayoutInputs is
    // called.
    connect(m_brand, &SidebarBrand::clicked, this, [this] { Q_EMIT collapsedChoiceRequested(m_expanded); });

    m_widthAnim = new QVariantAnimation(this);
    // Each step fixes the width, so the surrounding layout follows the bar as it moves.
    connect(m_widthAnim, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { setFixedWidth(v.toInt()); });
    // Progress runs from 0 to 1 in both directions, expanding and collapsing; entries read it
    // through the bar, so each step has to repaint them.
    m_flipAnim = new QVariantAnimation(this);
    m_flipAnim->setStartValue(0.0);
    m_flipAnim->setEndValue(1.0);
    m_flipAnim->setDuration(520);
    connect(m_flipAnim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_flip = v.toDouble();
        for (auto* e : m_entries)
            e->update();
    });
    setFixedWidth(expandedWidth);
    kit::setAccessible(this, QAccessible::Pane, QString());
}

void Sidebar::setItems(QList<SidebarItem> items)
{
    m_items = std::move(items);
    rebuildEntries();
}

void Sidebar::rebuildEntries()
{
    // Deletion is deferred because a rebuild may be set off by an entry's own click, while that
    // entry is still on the call stack.
    for (auto* e : m_entries)
        e->deleteLater();
    m_entries.clear();
    for (int i = 0; i < m_items.size(); ++i) {
        auto* e = new SidebarEntry(this, i, m_items[i]);
        e->setParent(m_list);
        // Selection and form are carried over from the bar, so new items look right without
        // another call from the owner.
        e->setSelected(i == m_selected);
        e->setExpanded(m_expanded);
        connect(e, &SidebarEntry::clicked, this, &Sidebar::selectionRequested);
        m_listLayout->insertWidget(i, e);
        m_entries << e;
    }
}

// An index outside the list, such as -1, leaves every entry unselected. The index is kept and
// applied again when the entries are rebuilt.
void Sidebar::setSelectedIndex(int index)
{
    m_selected = index;
    for (int i = 0; i < m_entries.size(); ++i)
        m_entries[i]->setSelected(i == index);
}

// Takes the owner's stored choice and the window's width and settles the bar's form. It can be
// called on every window resize: the flip starts only when the form really changes, and the first
// call sets the width without moving.
void Sidebar::setLayoutInputs(std::optional<bool> stored, int windowWidth)
{
    const bool expanded = !isCollapsed(stored, windowWidth);
    // An empty previous value marks the first call, when there is no earlier form to animate from.
    const bool first = !m_previousExpanded.has_value();
    const bool changed = !first && *m_previousExpanded != expanded;
    m_previousExpanded = expanded;
    m_expanded = expanded;
    const bool reduced = Palette::current().reduceMotion;
    if (changed && !reduced) {
        m_flipAnim->stop();
        m_flip = 0.0;
        m_flipAnim->start();
    }
    const int target = expanded ? expandedWidth : collapsedWidth;
    // Stopped before the width is set, or the next step of a running animation would overwrite it.
    m_widthAnim->stop();
    if (first || kit::motion(320) == 0) {
        setFixedWidth(target);
    } else {
        // Starting from the present width lets a toggle made midway turn back without a jump.
        m_widthAnim->setStartValue(width());
        m_widthAnim->setEndValue(target);
        m_widthAnim->setDuration(320);
        m_widthAnim->setEasingCurve(kit::standardCurve());
        m_widthAnim->start();
    }
    m_brand->setExpanded(expanded);
    for (auto* e : m_entries)
        e->setExpanded(expanded);
    m_footer->setVisible(expanded);
    // The content needs its new target width now; a resize event comes only once the bar's own
    // width changes.
    layoutContent();
}

QColor Sidebar::labelInk() { return entryInk; }

// Replaces the widget above the divider, deleting the former one; null just removes it. The layout
// makes the new widget a child of the content.
void Sidebar::setBottomWidget(QWidget* w)
{
    if (m_bottom)
        m_bottom->deleteLater();
    m_bottom = w;
    if (w) {
        auto* col = static_cast<QVBoxLayout*>(m_content->layout());
        // Position 2 follows the brand (0) and the scroll area (1) and comes before the divider
        // row.
        col->insertWidget(2, w);
    }
}

void Sidebar::setFooter(const QString& versionLine, const QString& addressLine)
{
    m_version->setText(versionLine);
    m_address->setText(addressLine);
    m_address->setVisible(!addressLine.isEmpty());
}

void Sidebar::setTopInset(int inset)
{
    m_topInset = inset;
    // The inset is added above the 56 pixel brand row. With an inset of 28 the widget is 84 high,
    // and its paintEvent starts the row at y = 28.
    m_brand->setFixedHeight(56 + inset);
}

SidebarEntry* Sidebar::entry(int index) const
{
    return index >= 0 && index < m_entries.size() ? m_entries[index] : nullptr;
}

void Sidebar::layoutContent()
{
    // Laid out at the target width and clipped, so nothing reflows while the width animates.
    const int target = m_expanded ? expandedWidth : collapsedWidth;
    m_content->setGeometry(0, 0, target, height());
}

void Sidebar::resizeEvent(QResizeEvent*) { layoutContent(); }

void Sidebar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), barBackground);
}

// ---- brand ----

SidebarBrand::SidebarBrand(Sidebar* bar) : QWidget(bar)
{
    setFixedHeight(56);
    setCursor(Qt::PointingHandCursor);
    // Drives m_hover, the 0 to 1 progress from which paintEvent derives opacity, size, angle and
    // offset.
    m_anim = new QVariantAnimation(this);
    m_anim->setDuration(220);
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_hover = v.toDouble();
        update();
    });
    kit::setAccessible(this, QAccessible::Button, Strings::of(QStringLiteral("sidebar.collapse")));
    setToolTip(accessibleName());
}

// The button is named after what a click will do, so an expanded bar offers to collapse.
void SidebarBrand::setExpanded(bool expanded)
{
    m_expanded = expanded;
    const QString name = Strings::of(expanded ? QStringLiteral("sidebar.collapse") : QStringLiteral("sidebar.expand"));
    setAccessibleName(name);
    setToolTip(name);
    update();
}

// Jumps straight to the end state of hovering, without the animation.
void SidebarBrand::setHoverLook(bool on)
{
    m_hovered = on;
    m_hover = on ? 1.0 : 0.0;
    update();
}

// Expanded, the mark and name stay put and a collapse button fades in at the right. Collapsed, the
// mark itself turns into the expand button.
void SidebarBrand::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int top = height() - 56;
    const double cy = top + 28;
    if (m_expanded) {
        BrandMarkPainter::paint(p, QPointF(18, cy - 15), 30, {});
        QFont f = kit::font(16, 800);
        f.setLetterSpacing(QFont::AbsoluteSpacing, -0.3);
        p.setFont(f);
        p.setPen(Qt::white);
        // The name starts past the mark and leaves 12 for the margin and 34 for the 30 pixel
        // button, so the two do not share space.
        p.drawText(QRectF(58, top, width() - 58 - 12 - 34, 56), Qt::AlignVCenter | Qt::AlignLeft,
                   QStringLiteral("Kestravon"));
        if (m_hover > 0) {
            p.setOpacity(m_hover);
            // The button slides in from the left: half hovered, it stands 4.5 pixels short of its
            // final place.
            const QRectF b(width() - 12 - 30 - (1 - m_hover) * 9, cy - 15, 30, 30);
            p.setPen(Qt::NoPen);
            p.setBrush(entryHover);
            p.drawRoundedRect(b, 8, 8);
            drawChevrons(p, b.center(), 18, true, Qt::white);
            p.setOpacity(1);
        }
    } else {
        const QPointF c(width() / 2.0, cy);
        // Mark and button cross over about the same centre. At m_hover 0.5 the mark is 24 pixels
        // wide, turned by 45 degrees and half opaque, while the button has grown to 27 pixels, is
        // turned by 45 degrees as well and carries chevrons of size 15.
        const double markScale = 1 - 0.5 * m_hover;
        p.save();
        p.setOpacity(1 - m_hover);
        p.translate(c);
        p.rotate(90 * m_hover);
        BrandMarkPainter::paint(p, QPointF(-16 * markScale, -16 * markScale), 32 * markScale, {});
        p.restore();
        if (m_hover > 0) {
            p.save();
            p.setOpacity(m_hover);
            p.translate(c);
            p.rotate(90 * (1 - m_hover));
            const double sz = 36 * (0.5 + 0.5 * m_hover);
            const QRectF b(-sz / 2, -sz / 2, sz, sz);
            QLinearGradient g(b.topLeft(), b.bottomRight());
            g.setColorAt(0, gradientFrom);
            g.setColorAt(1, gradientTo);
            p.setPen(QPen(kit::withAlpha(gradientFrom, 0.9), 2));
            p.setBrush(g);
            p.drawRoundedRect(b, 10, 10);
            drawChevrons(p, QPointF(0, 0), 20 * sz / 36, false, Qt::white);
            p.restore();
        }
    }
}

void SidebarBrand::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        Q_EMIT clicked();
}

void SidebarBrand::enterEvent(QEnterEvent*)
{
    m_hovered = true;
    m_anim->stop();
    // Starts from the present progress, so a pointer that leaves and returns quickly causes no
    // jump; leaveEvent does the same in reverse.
    m_anim->setStartValue(m_hover);
    m_anim->setEndValue(1.0);
    m_anim->setDuration(kit::motion(220));
    m_anim->start();
}

void SidebarBrand::leaveEvent(QEvent*)
{
    m_hovered = false;
    m_anim->stop();
    m_anim->setStartValue(m_hover);
    m_anim->setEndValue(0.0);
    m_anim->setDuration(kit::motion(220));
    m_anim->start();
}

// ---- entry ----

SidebarEntry::SidebarEntry(Sidebar* bar, int index, const SidebarItem& item)
    : QWidget(bar), m_bar(bar), m_index(index), m_item(item)
{
    setFixedHeight(42);
    setCursor(Qt::PointingHandCursor);
    // The key serves as object name, which the trace in paintEvent prints, and as tour anchor.
    setObjectName(item.key);
    setTourAnchor(this, item.key);
    kit::setAccessible(this, QAccessible::Button, item.label, true, false);
}

// The tip is a child of the window, not of the entry, so it would outlive the entry. The guarded
// pointer is null if the window has already deleted it.
SidebarEntry::~SidebarEntry() { delete m_tip.data(); }

void SidebarEntry::setSelected(bool selected)
{
    m_selected = selected;
    kit::notifyChecked(this, selected);
    // A selected label is set in weight 600 instead of 500 and may no longer fit, so the tooltip
    // is worked out again.
    refreshToolTip();
    update();
}

void SidebarEntry::setExpanded(bool expanded)
{
    m_expanded = expanded;
    if (expanded)
        showTip(false); // expanded entries never keep a tip
    refreshToolTip();
    update();
}

void SidebarEntry::setHoverLook(bool on) { setHover(on); }

// Only a collapsed entry shows the tip; an expanded one has its label in view.
void SidebarEntry::setHover(bool on)
{
    if (on == m_hovered)
        return;
    m_hovered = on;
    if (!m_expanded)
        showTip(on);
    update();
}

// Shows or removes the label beside a collapsed entry. At most one tip exists per entry: a second
// request to show it is ignored.
void SidebarEntry::showTip(bool on)
{
    if (!on) {
        if (m_tip)
            m_tip->deleteLater();
        // Cleared at once, since the deletion is deferred and a new tip may be asked for before it
        // happens.
        m_tip = nullptr;
        return;
    }
    if (m_tip)
        return;
    // The window is the parent because the narrow bar would clip a tip of its own.
    QWidget* host = window();
    const Palette& pal = Palette::current();
    QString text = m_item.label;
    if (!m_item.shortcut.isEmpty())
        text += QStringLiteral("  ") + m_item.shortcut;
    auto* tip = new QLabel(text, host);
    tip->setTextFormat(Qt::PlainText);
    // Keeps the tip from taking the pointer's events.
    tip->setAttribute(Qt::WA_TransparentForMouseEvents);
    tip->setFont(kit::font(12, 600));
    // A dark theme gets a raised surface with a border; a light one gets the ink colour as
    // background, which needs no border.
    const QColor bg = pal.roles.dark ? pal.surfaceAlt() : pal.ink();
    const QColor fg = pal.roles.dark ? pal.ink() : pal.background();
    const QString border =
        pal.roles.dark ? QStringLiteral("1px solid %1").arg(pal.borderStrong().name()) : QStringLiteral("none");
    tip->setStyleSheet(QStringLiteral("QLabel{background:%1;color:%2;border:%3;border-radius:8px;padding:6px 10px;}")
                           .arg(bg.name(), fg.name(), border));
    auto* shadow = new QGraphicsDropShadowEffect(tip);
    shadow->setBlurRadius(12);
    shadow->setOffset(0, 4);
    shadow->setColor(QColor::fromRgba(0x33000000));
    tip->setGraphicsEffect(shadow);
    tip->adjustSize();
    // Takes the middle of the entry's right edge in window coordinates. With that point at y = 200
    // and a tip 30 high, the tip's top is at 185, and it starts 14 pixels to the right.
    const QPoint right = mapTo(host, QPoint(width(), height() / 2));
    tip->move(right.x() + 14, right.y() - tip->height() / 2);
    tip->show();
    tip->raise();
    m_tip = tip;
}

void SidebarEntry::paintEvent(QPaintEvent*)
{
    // Where the entry shows, each time it moves: end-to-end runs click it there.
    if (const QPoint centre = mapToGlobal(rect().center()); centre != m_tracedAt) {
        m_tracedAt = centre;
        qCDebug(lcUi).noquote() << "sidebar entry" << objectName() << "at" << centre.x() << centre.y();
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    const QColor ink = (m_selected || m_hovered) ? QColor(Qt::white) : entryInk;
    if (m_selected) {
        p.setPen(Qt::NoPen);
        p.setBrush(kit::withAlpha(gradientTo, 0.18));
        p.drawRoundedRect(r.adjusted(1, 3, -1, 2), 9, 9);
        QLinearGradient g(r.topLeft(), r.topRight());
        g.setColorAt(0, gradientFrom);
        g.setColorAt(1, gradientTo);
        p.setBrush(g);
        p.drawRoundedRect(r, 9, 9);
    } else if (m_hovered) {
        p.setPen(Qt::NoPen);
        p.setBrush(entryHover);
        p.drawRoundedRect(r, 9, 9);
    }
    const double v = m_bar->flipValue();
    const double scale = v < 1.0 ? Sidebar::popScale(v, m_index) : 1.0;
    const QPixmap pm = tinted(m_item.icon, 20, ink);
    // Expanded, the icon keeps a fixed centre left of the label; collapsed, it is centred in the
    // row.
    const double iconCx = m_expanded ? 22 : width() / 2.0;
    if (!pm.isNull()) {
        p.save();
        // With the origin at the icon's centre, the pop scales it in place instead of moving it.
        p.translate(iconCx, height() / 2.0);
        p.scale(scale, scale);
        p.drawPixmap(QPointF(-10, -10), pm);
        p.restore();
    }
    if (!m_expanded)
        return;
    // The label fades and slides in between 0.2 and 0.9 of the flip.
    const double t = std::clamp((v - 0.2) / 0.7, 0.0, 1.0);
    // Fast at first, then slowing. At v = 0.55, t is 0.5 and eased is 0.75, so the label has three
    // quarters of its opacity and stands 1% of the row's width left of its final place.
    const double eased = 1 - (1 - t) * (1 - t);
    p.setOpacity(eased);
    const double shift = (1 - eased) * 0.04 * width();
    const QFont f = kit::font(14, m_selected ? 600 : 500);
    QFontMetrics fm(f);
    const RowLayout row = layoutRow(m_hovered);
    const QString& badge = row.badge;
    const QFont bf = kit::font(10, 600);
    QFontMetrics bfm(bf);
    const QString& shown = row.label;
    const int left = kRowLabelLeft;
    const int right = row.right;
    p.setFont(f);
    p.setPen(ink);
    p.drawText(QRectF(left - shift, 0, right - left, height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
    if (!badge.isEmpty()) {
        // The badge follows the label's drawn width at a distance of 6 and has 5 pixels of padding
        // on each side, matching the room layoutRow set aside.
        const QRectF br(left + fm.horizontalAdvance(shown) + 6 - shift, height() / 2.0 - 9,
                        bfm.horizontalAdvance(badge) + 10, 18);
        p.setPen(QPen(kit::withAlpha(Qt::white, 0.25), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(br, 4, 4);
        p.setFont(bf);
        p.setPen(kit::withAlpha(Qt::white, 0.7));
        p.drawText(br, Qt::AlignCenter, badge);
    }
}

// Decides what the row shows; paintEvent and refreshToolTip both use it, and its fonts must stay
// the same as those paintEvent draws with. In a row 200 wide the label has 146 pixels, from 44 to
// 190. A shortcut 30 wide moves the right end to 144: a label of 100 keeps the badge, one of 110
// drops it and stays whole, one of 150 is shortened.
SidebarEntry::RowLayout SidebarEntry::layoutRow(bool hovered) const
{
    const QFontMetrics fm(kit::font(14, m_selected ? 600 : 500));
    const QFontMetrics bfm(kit::font(10, 600));
    const int left = kRowLabelLeft;
    const int end = width() - 10;
    RowLayout row{m_item.label, QString(), end};
    // The shortcut is a hint: it shows only beside a whole label, never at the cost of it
    // (the collapsed row's tip names it too).
    if (hovered && !m_item.shortcut.isEmpty()) {
        const int badgeRight = end - (bfm.horizontalAdvance(m_item.shortcut) + 10 + 6);
        if (fm.horizontalAdvance(m_item.label) <= badgeRight - left) {
            row.badge = m_item.shortcut;
            row.right = badgeRight;
        }
    }
    // A narrow collapsed row can end left of the label's start; the width is then held at zero.
    row.label = fm.elidedText(m_item.label, Qt::ElideRight, std::max(0, row.right - left));
    return row;
}

void SidebarEntry::resizeEvent(QResizeEvent*) { refreshToolTip(); }

void SidebarEntry::refreshToolTip()
{
    // A label cut to the row's width, or whose shortcut finds no room beside it, is named whole
    // by the tooltip with its shortcut.
    const RowLayout pointed = layoutRow(true);
    const bool cut =
        m_expanded && (pointed.label != m_item.label || (!m_item.shortcut.isEmpty() && pointed.badge.isEmpty()));
    // An empty text turns the tooltip off. That is also the collapsed case, where showTip names
    // the entry instead.
    setToolTip(!cut                        ? QString()
               : m_item.shortcut.isEmpty() ? m_item.label
                                           : m_item.label + QStringLiteral("  ") + m_item.shortcut);
}

void SidebarEntry::mousePressEvent(QMouseEvent* e)
{
    // A long press on a collapsed entry explains it while held.
    if (e->button() == Qt::LeftButton && !m_expanded)
        showTip(true);
}

void SidebarEntry::mouseReleaseEvent(QMouseEvent* e)
{
    // A tip raised by a press without hover ends with the release; under a hovering pointer it
    // stays until the pointer leaves.
    if (!m_expanded && !m_hovered)
        showTip(false);
    // A release outside the entry cancels the click.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        Q_EMIT clicked(m_index);
}

void SidebarEntry::enterEvent(QEnterEvent*) { setHover(true); }
void SidebarEntry::leaveEvent(QEvent*) { setHover(false); }

} // namespace kv
