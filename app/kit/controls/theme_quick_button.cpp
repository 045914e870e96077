/*
 * Offers a quick theme switch: a click on the button runs showMenu(), which has buildMenu() make a
 * fresh pop-up with rows for the system setting, the light themes, the dark themes and the further
 * settings. A chosen row emits picked() with its value; the menu then closes and choose() either
 * stores the theme id in AppPreferences or emits appearanceSettingsRequested(). Nothing here
 * restyles the application: the button repaints when ThemeHub or the preferences report a change,
 * and reads Palette::current() at each paint. The pictures are drawn with QPainter in the small
 * functions below, in proportions of the box they are given.
 */
#include "kit/controls/theme_quick_button.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionToolButton>
#include <QtMath>

#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/theme.h"
#include "util/app_preferences.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

constexpr int kHeaderHeight = 28;
constexpr int kLeadSize = IconSizes::menu;
// Also counted in the width of rows that show another lead, so the width hint does not depend on
// the picture.
constexpr int kSwatchSize = 22;
constexpr int kGap = 10;
constexpr int kMenuMaxHeight = 520;
constexpr int kRowPadding = Insets::menuItemPadding;

// Disc and rays scale with the box. For a box 20 wide, the disc has radius 4 and each ray runs
// from 6 to 9.2 from the centre, which leaves a gap of 2 between disc and ray and keeps the tips
// inside the box.
void paintSun(QPainter& p, const QRectF& box, const QColor& c)
{
    const QPointF ctr = box.center();
    const double r = box.width() * 0.2;
    // The pen is a twelfth of the width but at least 1.5, so a small icon keeps visible strokes: a
    // box of 12 would otherwise give 1.0.
    p.setPen(QPen(c, std::max(1.5, box.width() / 12.0), Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(ctr, r, r);
    for (int i = 0; i < 8; ++i) {
        const double a = i * M_PI / 4;
        const QPointF dir(std::cos(a), std::sin(a));
        p.drawLine(ctr + dir * (r + box.width() * 0.1), ctr + dir * (box.width() * 0.46));
    }
}

// A crescent made by subtraction: the same disc, moved right by 38% and up by 22% of its size, is
// cut out of the full one. What stays is the lower left part, and because the cut is real
// geometry, whatever lies behind the icon shows through it.
void paintMoon(QPainter& p, const QRectF& box, const QColor& c)
{
    const QRectF disc =
        box.adjusted(box.width() * 0.12, box.height() * 0.12, -box.width() * 0.12, -box.height() * 0.12);
    QPainterPath full;
    full.addEllipse(disc);
    QPainterPath bite;
    bite.addEllipse(disc.translated(disc.width() * 0.38, -disc.height() * 0.22));
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPath(full.subtracted(bite));
}

void paintAutomatic(QPainter& p, const QRectF& box, const QColor& c)
{
    const QRectF disc = box.adjusted(2, 2, -2, -2);
    p.setPen(QPen(c, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(disc);
    QPainterPath half;
    half.moveTo(disc.center());
    // Qt counts angles counter-clockwise from three o'clock, so this arc starts at the top and
    // sweeps 180 degrees over the left side; closing the path at the centre gives a filled left
    // half inside the outlined circle.
    half.arcTo(disc, 90, 180);
    half.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPath(half);
}

void paintTune(QPainter& p, const QRectF& box, const QColor& c)
{
    p.setPen(QPen(c, 1.6, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(c);
    const double xs[3] = {0.3, 0.65, 0.45};
    for (int i = 0; i < 3; ++i) {
        // Three slider tracks at 25%, 50% and 75% of the height, each with its knob at the share
        // of the width given in xs.
        const double y = box.top() + box.height() * (0.25 + 0.25 * i);
        p.drawLine(QPointF(box.left() + 2, y), QPointF(box.right() - 2, y));
        p.drawEllipse(QPointF(box.left() + box.width() * xs[i], y), 2.4, 2.4);
    }
}

void paintCheck(QPainter& p, const QRectF& box, const QColor& c)
{
    QPainterPath tick;
    tick.moveTo(box.left() + box.width() * 0.18, box.top() + box.height() * 0.52);
    tick.lineTo(box.left() + box.width() * 0.40, box.top() + box.height() * 0.74);
    tick.lineTo(box.left() + box.width() * 0.84, box.top() + box.height() * 0.28);
    p.setPen(QPen(c, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(tick);
}

} // namespace

// ---- Row -------------------------------------------------------------------------------------

ThemeMenuRow::ThemeMenuRow(QString value, QString text, Lead lead, const ThemeSpec* swatchOf, bool checked, bool header,
                           QWidget* parent)
    : QWidget(parent), m_value(std::move(value)), m_text(std::move(text)), m_lead(lead), m_checked(checked),
      m_header(header)
{
    // The row keeps its own copy of the theme, so the pointer has to be valid during the
    // constructor and no longer.
    if (swatchOf)
        m_swatch = *swatchOf;
    // A header is a plain caption: it takes no focus and no hover, and the event handlers below
    // test m_header again before they emit picked().
    setMouseTracking(!header);
    setFocusPolicy(header ? Qt::NoFocus : Qt::StrongFocus);
    setAttribute(Qt::WA_Hover, !header);
    setAccessibleName(m_text);
}

QSize ThemeMenuRow::sizeHint() const
{
    QFont f = m_header ? TextStyles::labelSmall() : TextStyles::bodyMedium();
    const int textWidth = QFontMetrics(f).horizontalAdvance(m_text);
    // Room for the check mark is counted whether or not the row is checked, so the stored choice
    // does not change a row's width. paintEvent() places its parts with the same padding and gap.
    const int w = kRowPadding * 2 + kSwatchSize + kGap + textWidth + kGap + kLeadSize;
    return {std::max(Widths::menuMin - 12, w), m_header ? kHeaderHeight : RowHeights::menuEntry};
}

void ThemeMenuRow::paintEvent(QPaintEvent*)
{
    const Palette& pal = Palette::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    // Pointer and keyboard focus share one highlight, so a row reached with the keys looks the
    // same as one under the mouse.
    if (!m_header && (m_hover || hasFocus())) {
        QColor hover = pal.accentSoft();
        hover.setAlphaF(pal.roles.dark ? 0.45f : 0.70f);
        p.setPen(Qt::NoPen);
        p.setBrush(hover);
        p.drawRoundedRect(r, 8, 8);
    }
    // x is the running left edge: each lead moves it past its own picture and the gap, and the
    // text takes what is left up to the check mark. With Lead::none it stays at the padding.
    double x = kRowPadding;
    if (m_header) {
        QFont f = TextStyles::labelSmall();
        f.setPixelSize(11);
        f.setWeight(QFont::Bold);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
        p.setFont(f);
        p.setPen(pal.inkMuted());
        p.drawText(QRectF(x, 0, r.width() - x, r.height()), Qt::AlignVCenter | Qt::AlignLeft, m_text.toUpper());
        return;
    }
    const double midY = r.height() / 2;
    switch (m_lead) {
    case Lead::swatch:
        if (m_swatch)
            ThemeQuickButton::paintSwatch(p, QRectF(x, midY - kSwatchSize / 2.0, kSwatchSize, kSwatchSize), *m_swatch);
        x += kSwatchSize + kGap;
        break;
    case Lead::automatic:
        paintAutomatic(p, QRectF(x, midY - kLeadSize / 2.0, kLeadSize, kLeadSize), pal.inkMuted());
        x += kLeadSize + kGap;
        break;
    case Lead::tune:
        paintTune(p, QRectF(x, midY - kLeadSize / 2.0, kLeadSize, kLeadSize), pal.inkMuted());
        x += kLeadSize + kGap;
        break;
    case Lead::none:
        break;
    }
    // The check mark's place is fixed at the right edge even when it is not drawn, so the text is
    // cut at the same point in checked and unchecked rows.
    const double checkX = r.width() - kRowPadding - kLeadSize;
    p.setFont(TextStyles::bodyMedium());
    p.setPen(pal.ink());
    p.drawText(QRectF(x, 0, checkX - kGap - x, r.height()), Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(TextStyles::bodyMedium()).elidedText(m_text, Qt::ElideRight, int(checkX - kGap - x)));
    if (m_checked)
        paintCheck(p, QRectF(checkX, midY - kLeadSize / 2.0, kLeadSize, kLeadSize), pal.accent());
}

void ThemeMenuRow::enterEvent(QEnterEvent*)
{
    m_hover = true;
    update();
}

void ThemeMenuRow::leaveEvent(QEvent*)
{
    m_hover = false;
    update();
}

void ThemeMenuRow::mouseReleaseEvent(QMouseEvent* e)
{
    // A release that lands outside the row picks nothing, so the user can slide off a row to
    // change their mind.
    if (!m_header && rect().contains(e->position().toPoint()))
        Q_EMIT picked(m_value);
}

void ThemeMenuRow::keyPressEvent(QKeyEvent* e)
{
    if (!m_header && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space)) {
        Q_EMIT picked(m_value);
        return;
    }
    // Keys the row does not use go to the base class, which ignores them so that they can travel
    // on to the menu, such as the arrows.
    QWidget::keyPressEvent(e);
}

// ---- Button ----------------------------------------------------------------------------------

ThemeQuickButton::ThemeQuickButton(int iconSize, QWidget* parent) : QToolButton(parent), m_iconSize(iconSize)
{
    setAutoRaise(true);
    setFocusPolicy(Qt::StrongFocus);
    const int side = ControlMetrics::height();
    setFixedSize(side, side);
    // Both change signals below merely ask for a repaint, which is enough because paintEvent()
    // reads the palette afresh. A language change needs retranslate() instead, since the tool tip
    // is a stored string; the direct call at the end sets the first one.
    connect(this, &QToolButton::clicked, this, &ThemeQuickButton::showMenu);
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, qOverload<>(&QWidget::update));
    connect(&AppPreferences::instance().state, &NotifierBase::changed, this, qOverload<>(&QWidget::update));
    connect(&AppLocale::instance().code, &NotifierBase::changed, this, &ThemeQuickButton::retranslate);
    retranslate();
}

void ThemeQuickButton::retranslate()
{
    setToolTip(Strings::of(u"topbar.theme"_s));
    setAccessibleName(toolTip());
}

// Shared with ThemeMenuRow::paintEvent(). The painter's state is saved and restored, so the
// caller's pen, brush and hints are the same afterwards.
void ThemeQuickButton::paintSwatch(QPainter& p, const QRectF& box, const ThemeSpec& roles)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Two halves with a hard edge on the diagonal: background top-left, accent bottom-right.
    const QRectF disc = box.adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath circle;
    circle.addEllipse(disc);
    QPainterPath lower;
    lower.moveTo(box.topRight());
    lower.lineTo(box.bottomRight());
    lower.lineTo(box.bottomLeft());
    lower.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(roles.background));
    p.drawPath(circle);
    p.setBrush(QColor::fromRgba(roles.accent));
    // The background fills the whole circle first and the accent covers the lower right triangle's
    // share of it. The outline comes last, so that neither fill paints over it; with its centre
    // half a pixel inside the box, a pen of 1 stays within the box.
    p.drawPath(circle.intersected(lower));
    p.setPen(QPen(QColor::fromRgba(roles.borderStrong), 1));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(disc);
    p.restore();
}

// The base class is not called, so QToolButton's own frame and icon are not drawn. The outline
// marks keyboard focus alone, while hover and press give just the soft fill.
void ThemeQuickButton::paintEvent(QPaintEvent*)
{
    const Palette& pal = Palette::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (underMouse() || isDown() || hasFocus()) {
        QColor hover = pal.accentSoft();
        hover.setAlphaF(pal.roles.dark ? 0.45f : 0.70f);
        p.setPen(hasFocus() ? QPen(pal.accent(), 1.5) : Qt::NoPen);
        p.setBrush(hover);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), Radii::control, Radii::control);
    }
    const QRectF icon(QPointF((width() - m_iconSize) / 2.0, (height() - m_iconSize) / 2.0),
                      QSizeF(m_iconSize, m_iconSize));
    // The picture follows the palette in force, not the stored id: with "system" stored, a dark
    // palette still gives the moon.
    if (pal.roles.dark)
        paintMoon(p, icon, pal.ink());
    else
        paintSun(p, icon, pal.ink());
}

QMenu* ThemeQuickButton::buildMenu()
{
    if (m_menu)
        m_menu->deleteLater();
    m_menu = new QMenu(this);
    m_menu->setAttribute(Qt::WA_DeleteOnClose);
    m_menu->setMinimumWidth(Widths::menuMin);
    m_menu->setMaximumHeight(kMenuMaxHeight);
    m_menu->setObjectName(u"themeQuickMenu"_s);
    // Read once per build, so the check marks show the choice as it was when the menu was made.
    const QString stored = AppPreferences::instance().current().themeId;

    auto addRow = [this](ThemeMenuRow* row) {
        auto* action = new QWidgetAction(m_menu);
        // The action takes ownership of the row and the menu owns the action, so the rows go when
        // the menu does.
        action->setDefaultWidget(row);
        action->setData(row->value());
        // Disabling the caption's action keeps it from being triggered as a menu entry.
        action->setEnabled(!row->isHeader());
        m_menu->addAction(action);
        connect(row, &ThemeMenuRow::picked, this, [this](const QString& value) {
            if (m_menu)
                m_menu->close();
            // value refers to the row's own string. It is still valid after close(), because Qt
            // carries out WA_DeleteOnClose through deleteLater(), which leaves the row alive until
            // control is back in the event loop.
            choose(value);
        });
    };
    auto addThemes = [&](bool dark) {
        addRow(new ThemeMenuRow(QString(), Strings::of(dark ? u"topbar.dark"_s : u"topbar.light"_s),
                                ThemeMenuRow::Lead::none, nullptr, false, true));
        // Each group is one pass over the catalogue, so themes keep the catalogue's order within
        // it. A stored "system" checks the first row of the menu.
        for (const ThemeSpec& t : themeCatalogue())
            if (t.dark == dark)
                addRow(new ThemeMenuRow(t.id, t.label(), ThemeMenuRow::Lead::swatch, &t, t.id == stored, false));
    };

    addRow(new ThemeMenuRow(u"system"_s, Strings::of(u"topbar.theme_system"_s), ThemeMenuRow::Lead::automatic, nullptr,
                            stored == u"system"_s, false));
    m_menu->addSeparator();
    addThemes(false);
    m_menu->addSeparator();
    addThemes(true);
    m_menu->addSeparator();
    addRow(new ThemeMenuRow(u"_more"_s, Strings::of(u"topbar.theme_more"_s), ThemeMenuRow::Lead::tune, nullptr, false,
                            false));
    connect(m_menu, &QObject::destroyed, this, [this] { m_menu = nullptr; });
    return m_menu;
}

void ThemeQuickButton::showMenu()
{
    QMenu* menu = buildMenu();
    // popup() returns at once, unlike exec(), so the answer arrives later through picked(). The
    // point is the button's lower left corner; Qt shifts the menu if it would leave the screen.
    menu->popup(mapToGlobal(QPoint(0, height())));
}

void ThemeQuickButton::choose(const QString& value)
{
    // "_more" is a command rather than a theme and must never reach the preferences. Any other
    // value, "system" included, is stored as it is.
    if (value == u"_more"_s) {
        Q_EMIT appearanceSettingsRequested();
        return;
    }
    AppPreferences::instance().setThemeId(value);
}

} // namespace kv
