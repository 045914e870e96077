/*
 * Draws a button with the current fiscal year and opens a popup menu to pick another. The owner
 * hands in the years through setYears and a callback through setOnChanged; a click on a row
 * becomes the menu's chosen signal and reaches choose, which closes the menu and calls the
 * callback. The button does not switch the year itself: it shows the old one until the owner calls
 * setYears again. Two animated values, one for the lit look and one for the arrow, follow hover,
 * focus and the menu's opening and closing.
 */
#include "features/workspace/ui/fiscal_year_selector.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

#include "kit/controls/kit_style.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/theme.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

constexpr int kCalendarIcon = 16;
constexpr int kLockIcon = 14;
constexpr int kArrowIcon = 16;
constexpr int kLockGap = 6;
constexpr int kLookMs = 120;
constexpr int kArrowMs = 160;
constexpr int kMenuGap = 8; // between the button and its menu
constexpr int kMenuRadius = 12;
constexpr int kItemMinWidth = 260;
constexpr int kItemMinHeight = 54;
constexpr int kItemPadH = Insets::menuItemPadding;
constexpr int kItemPadV = 9;
constexpr int kItemRadius = 9;
constexpr int kCheckIcon = 16;
constexpr int kItemGap = 12;
constexpr double kPressAlpha = 0.08;

// These two and labelFont serve both sizeHint and paintEvent. The two methods must agree on them,
// or the label is cut or a gap is left in a button of its own wished size.
int gapFor(bool compact) { return compact ? 6 : 8; }
int padFor(bool compact) { return compact ? 8 : 10; }

QFont labelFont()
{
    QFont f = TextStyles::bodyMedium();
    f.setWeight(QFont::DemiBold);
    return f;
}

} // namespace

namespace fiscalyears {

// The order is the same in every language: 5 March 2024 gives 05/03/2024. The day is taken as the
// value carries it, without a change of time zone, and an invalid date gives an empty text.
QString menuDate(const QDateTime& date) { return date.isValid() ? date.date().toString(u"dd/MM/yyyy"_s) : QString(); }

// The compact button shows the bare code; the wide one sets it in a translated phrase.
QString buttonLabel(const FiscalYear& year, bool compact)
{
    return compact ? year.code : Strings::of(u"company.fiscal_year"_s, {{u"code"_s, year.code}});
}

// Puts in words what the button shows as a lock. The parts are separate sentences: the purpose,
// then the year, then the closed state. Without a current year only the purpose is left.
QString spokenLabel(const std::optional<FiscalYear>& current, bool compact)
{
    QString text = Strings::of(u"dbar.fiscal_year_select"_s);
    if (current) {
        text += u". "_s + buttonLabel(*current, compact);
        if (current->isClosed)
            text += u". "_s + Strings::of(u"dbar.fiscal_year_closed"_s);
    }
    return text;
}

} // namespace fiscalyears

// ---- FiscalYearMenuItem -------------------------------------------------------------------

FiscalYearMenuItem::FiscalYearMenuItem(FiscalYear year, bool current, QWidget* parent)
    : QAbstractButton(parent), m_year(std::move(year)), m_current(current)
{
    setObjectName(u"fiscalYear_"_s + QString::number(m_year.id));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // A tick and a lock drawn by hand mean nothing to a screen reader, so the name spells both
    // out: the current mark comes first, then code and range, then the closed state.
    QString spoken = m_year.code + u", "_s + rangeText();
    if (m_current)
        spoken = Strings::of(u"dbar.fiscal_year_current"_s) + u": "_s + spoken;
    if (m_year.isClosed)
        spoken += u", "_s + Strings::of(u"dbar.fiscal_year_closed"_s);
    setAccessibleName(spoken);
    setText(m_year.code);
}

QString FiscalYearMenuItem::rangeText() const
{
    return Strings::of(u"dbar.fiscal_year_range"_s, {{u"from"_s, fiscalyears::menuDate(m_year.startsOn)},
                                                     {u"to"_s, fiscalyears::menuDate(m_year.endsOn)}});
}

// Room for the lock is counted on open years too, so a row's wish does not depend on its state.
// Beside the text and the two paddings a row needs 16 + 12 + 12 + 14 = 54 pixels. The code is
// measured in the weight it is painted in, since bold runs wider.
QSize FiscalYearMenuItem::sizeHint() const
{
    QFont code = TextStyles::bodyMedium();
    code.setWeight(m_current ? QFont::Bold : QFont::Medium);
    const QFontMetrics cm(code);
    const QFontMetrics rm(TextStyles::bodySmall());
    const int textWidth = std::max(cm.horizontalAdvance(m_year.code), rm.horizontalAdvance(rangeText()));
    const int w = kItemPadH + kCheckIcon + kItemGap + textWidth + kItemGap + kLockIcon + kItemPadH;
    const int h = kItemPadV * 2 + cm.height() + 2 + rm.height();
    return {std::max(kItemMinWidth, w), std::max(kItemMinHeight, h)};
}

void FiscalYearMenuItem::paintEvent(QPaintEvent*)
{
    const Palette& pal = Palette::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    if (m_current) {
        QColor soft = pal.accentSoft();
        // Of 255, 102 is 40 percent and 191 about 75 percent, so the mark is fainter on a dark
        // theme.
        soft.setAlpha(pal.roles.dark ? 102 : 191);
        p.setPen(Qt::NoPen);
        p.setBrush(soft);
        p.drawRoundedRect(box, kItemRadius, kItemRadius);
    }
    // Drawn over the current year's tint rather than instead of it, so the current row also reacts
    // to hover and focus. A press doubles the strength from 0.06 to 0.12.
    if (m_hovered || hasFocus() || isDown()) {
        p.setPen(Qt::NoPen);
        p.setBrush(kit::withAlpha(pal.accent(), isDown() ? 0.12 : 0.06));
        p.drawRoundedRect(box, kItemRadius, kItemRadius);
    }
    // The mark is drawn on every row (transparent off the current one) so the texts align.
    const QRectF check(kItemPadH, (height() - kCheckIcon) / 2.0, kCheckIcon, kCheckIcon);
    if (m_current)
        drawIcon(p, check, icon::check, PaletteRole::accent);

    QFont code = TextStyles::bodyMedium();
    code.setWeight(m_current ? QFont::Bold : QFont::Medium);
    const QFont range = TextStyles::bodySmall();
    const QFontMetrics cm(code), rm(range);
    const int textLeft = kItemPadH + kCheckIcon + kItemGap;
    // Unlike sizeHint, painting reserves the 26 pixels for the lock only on a closed year; on an
    // open one the text may use them.
    const int trailing = m_year.isClosed ? kItemGap + kLockIcon : 0;
    // At least one pixel, so that a very narrow row does not ask for a negative text width.
    const int textWidth = std::max(1, width() - textLeft - kItemPadH - trailing);
    const int blockHeight = cm.height() + 2 + rm.height();
    // Centres the two lines and the 2 pixels between them, the same block that sizeHint counts. In
    // a row 54 high with lines of 20 and 16 the block is 38 and starts at 8.
    const int top = (height() - blockHeight) / 2;
    p.setFont(code);
    p.setPen(pal.ink());
    p.drawText(QRect(textLeft, top, textWidth, cm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               cm.elidedText(m_year.code, Qt::ElideRight, textWidth));
    p.setFont(range);
    p.setPen(pal.inkMuted());
    p.drawText(QRect(textLeft, top + cm.height() + 2, textWidth, rm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               rm.elidedText(rangeText(), Qt::ElideRight, textWidth));
    if (m_year.isClosed)
        drawIcon(p, QRectF(width() - kItemPadH - kLockIcon, (height() - kLockIcon) / 2.0, kLockIcon, kLockIcon),
                 icon::lock, PaletteRole::inkMuted);
}

void FiscalYearMenuItem::enterEvent(QEnterEvent* e)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(e);
}

void FiscalYearMenuItem::leaveEvent(QEvent* e)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(e);
}

// ---- FiscalYearMenu -----------------------------------------------------------------------

FiscalYearMenu::FiscalYearMenu(const std::vector<FiscalYear>& years, const std::optional<FiscalYear>& current,
                               QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"fiscalYearMenu"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Insets::menuPadding, Insets::menuPadding, Insets::menuPadding, Insets::menuPadding);
    column->setSpacing(0);
    for (const FiscalYear& year : years) {
        // The comparison is by id. With no current year, or one that is not in the list, no row is
        // marked.
        auto* item = new FiscalYearMenuItem(year, current && current->id == year.id, this);
        // The year is captured by value: the list passed in belongs to the caller, which may
        // replace it while the menu is open.
        connect(item, &QAbstractButton::clicked, this, [this, year] { Q_EMIT chosen(year); });
        column->addWidget(item);
        m_items.append(item);
    }
    // A repaint is enough here, because the colours are read from the palette at each paint.
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, qOverload<>(&QWidget::update));
}

void FiscalYearMenu::paintEvent(QPaintEvent*)
{
    const Palette& pal = Palette::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(pal.border(), 1));
    p.setBrush(pal.surface());
    // Moved in by half a pixel so that the one pixel border falls on whole pixels and stays sharp.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kMenuRadius, kMenuRadius);
}

void FiscalYearMenu::keyPressEvent(QKeyEvent* e)
{
    // Arrows move between the years; Enter and Space choose the focused one (the button's own
    // handling).
    int at = -1;
    for (int i = 0; i < m_items.size(); ++i)
        if (m_items[i]->hasFocus())
            at = i;
    if (e->key() == Qt::Key_Down || e->key() == Qt::Key_Up) {
        if (m_items.isEmpty())
            return;
        // The ends do not wrap: of four rows, Down on the last stays at 3 and Up on the first
        // stays at 0. With no row focused, at is -1 and both keys lead to row 0.
        const int next = e->key() == Qt::Key_Down ? std::min(int(m_items.size()) - 1, at + 1) : std::max(0, at - 1);
        m_items[next]->setFocus(Qt::TabFocusReason);
        return;
    }
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && at >= 0) {
        // click() emits the same signal as the mouse, so the choice takes the same path through
        // chosen.
        m_items[at]->click();
        return;
    }
    QWidget::keyPressEvent(e);
}

// ---- FiscalYearSelector -------------------------------------------------------------------

FiscalYearSelector::FiscalYearSelector(QWidget* parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // A fixed policy makes the layout keep to sizeHint, so whatever changes the label must also
    // call updateGeometry, as refresh does.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // m_look runs from 0, at rest, to 1, fully lit; paintEvent mixes its colours by it.
    m_lookAnim = new QVariantAnimation(this);
    m_lookAnim->setEasingCurve(kit::standardCurve());
    connect(m_lookAnim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_look = v.toDouble();
        update();
    });
    // m_turn is the arrow's share of a half turn, from 0 with the menu closed to 1 with it open.
    m_arrowAnim = new QVariantAnimation(this);
    m_arrowAnim->setEasingCurve(kit::standardCurve());
    connect(m_arrowAnim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_turn = v.toDouble();
        update();
    });
    connect(this, &QAbstractButton::clicked, this, &FiscalYearSelector::toggleMenu);
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, [this] {
        updateGeometry();
        update();
    });
    AppLocale::instance().code.listen(this, [this](const QString&) { refresh(); });
}

FiscalYearSelector::~FiscalYearSelector()
{
    if (m_menuRoute && !m_menuRoute->isDone()) {
        // The menu must not outlive its button. The finished handler is disconnected first, since
        // closing the route would otherwise run it on an object that is being destroyed.
        disconnect(m_menuRoute, nullptr, this, nullptr);
        m_menuRoute->close(std::nullopt);
    }
}

// Does not call the callback, so the owner can answer a choice with this call without starting a
// loop. A menu that is already open keeps the rows it was built with. The current year need not be
// in the list: the button then shows it, but no row is marked.
void FiscalYearSelector::setYears(std::vector<FiscalYear> years, std::optional<FiscalYear> current)
{
    m_years = std::move(years);
    m_current = std::move(current);
    refresh();
}

void FiscalYearSelector::setCompact(bool compact)
{
    // Returning early on an unchanged mode makes repeated calls free of any new layout pass.
    if (m_compact == compact)
        return;
    m_compact = compact;
    refresh();
}

void FiscalYearSelector::setOnChanged(std::function<void(const FiscalYear&)> onChanged)
{
    m_onChanged = std::move(onChanged);
}

QString FiscalYearSelector::labelText() const
{
    return m_current ? fiscalyears::buttonLabel(*m_current, m_compact) : QString();
}

// Has to run after each change of the years, the mode or the language. The width depends on the
// label, so the layout is told as well as the painter.
void FiscalYearSelector::refresh()
{
    setText(labelText());
    setAccessibleName(fiscalyears::spokenLabel(m_current, m_compact));
    setToolTip(Strings::of(u"dbar.fiscal_year_select"_s));
    updateGeometry();
    update();
}

void FiscalYearSelector::choose(const FiscalYear& year)
{
    // The menu is closed before the callback, which may hand in new years or change the screen
    // around the button. Nothing in this method touches the button after the callback has run.
    closeMenu();
    // Ids decide: two years may share a code.
    if (m_current && m_current->id == year.id)
        return;
    if (m_onChanged)
        m_onChanged(year);
}

void FiscalYearSelector::toggleMenu()
{
    if (isMenuOpen())
        closeMenu();
    else
        openMenu();
}

void FiscalYearSelector::openMenu()
{
    Navigator* nav = Navigator::of(this);
    // With nowhere to show the menu or nothing to list, the click does nothing and the arrow stays
    // as it is.
    if (!nav || m_years.empty())
        return;
    auto* menu = new FiscalYearMenu(m_years, m_current);
    connect(menu, &FiscalYearMenu::chosen, this, [this](const FiscalYear& year) { choose(year); });
    const QPoint topLeft = mapTo(window(), QPoint(0, 0));
    // The navigator hangs the popup a little under its anchor; stretch the anchor so the menu
    // starts kMenuGap under the button.
    const QRect anchor(topLeft, QSize(width(), height() + kMenuGap - Insets::popupGap));
    PopupOptions options;
    options.anchorInWindow = anchor;
    options.name = u"fiscal-year-menu"_s;
    Route* route = nav->openPopup(menu, options);
    m_menu = menu;
    m_menuRoute = route;
    QPointer<FiscalYearSelector> self(this);
    connect(route, &Route::finished, this, [self, route](std::optional<QVariant>) {
        // Only the route still held counts. If one menu closes and another opens before the first
        // route reports its end, the late signal would otherwise clear the pointers of the new
        // menu and turn the arrow back.
        if (!self || self->m_menuRoute != route)
            return;
        self->m_menuRoute = nullptr;
        self->m_menu = nullptr;
        self->turnArrow(false);
        self->animateLook();
    });
    turnArrow(true);
    animateLook();
    if (!menu->items().isEmpty()) {
        // Focus starts on the current year, or on the first row if none is marked, so the keyboard
        // can be used at once.
        FiscalYearMenuItem* focusItem = menu->items().first();
        for (FiscalYearMenuItem* item : menu->items())
            if (item->isCurrent())
                focusItem = item;
        focusItem->setFocus(Qt::PopupFocusReason);
    }
}

// Only asks the route to close. The pointers, the arrow and the look are put back by the finished
// handler, which also serves a menu that was closed in some other way.
void FiscalYearSelector::closeMenu()
{
    if (m_menuRoute && !m_menuRoute->isDone())
        m_menuRoute->close(std::nullopt);
}

// Starts from the present angle and not from an end, so a menu closed halfway does not make the
// arrow jump: at 0.4 it runs from 0.4 back to 0.
void FiscalYearSelector::turnArrow(bool open)
{
    m_arrowAnim->stop();
    m_arrowAnim->setDuration(kit::motion(kArrowMs));
    m_arrowAnim->setStartValue(m_turn);
    m_arrowAnim->setEndValue(open ? 1.0 : 0.0);
    // When kit::motion gives no duration, the end state is set by hand and no animation is
    // started.
    if (m_arrowAnim->duration() == 0) {
        m_turn = open ? 1.0 : 0.0;
        update();
        return;
    }
    m_arrowAnim->start();
}

void FiscalYearSelector::animateLook()
{
    // One target serves all three causes, so the mouse leaving a button that still has focus does
    // not dim it. The rest works as in turnArrow.
    const double target = (m_hovered || m_focused || isMenuOpen()) ? 1.0 : 0.0;
    m_lookAnim->stop();
    m_lookAnim->setDuration(kit::motion(kLookMs));
    m_lookAnim->setStartValue(m_look);
    m_lookAnim->setEndValue(target);
    if (m_lookAnim->duration() == 0) {
        m_look = target;
        update();
        return;
    }
    m_lookAnim->start();
}

QSize FiscalYearSelector::sizeHint() const
{
    // Whole pixels rounded up (and one spare): the integer advance can fall a fraction short of
    // what the painter needs, and the label would then be elided at its own size.
    const QFontMetricsF fm(labelFont());
    const bool closed = m_current && m_current->isClosed;
    // For a label 80.3 wide the wide form gives 10 + 16 + 8 + 81 + 1 + 8 + 16 + 10 = 150, and 20
    // more with the lock; the compact form gives 142.
    int w =
        padFor(m_compact) + kCalendarIcon + gapFor(m_compact) + int(std::ceil(fm.horizontalAdvance(labelText()))) + 1;
    if (closed)
        w += kLockGap + kLockIcon;
    w += gapFor(m_compact) + kArrowIcon + padFor(m_compact);
    return {w, kit::controlHeight()};
}

void FiscalYearSelector::paintEvent(QPaintEvent*)
{
    const Palette& pal = Palette::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Background: the hover/open look; border: the open/focus look. Both follow m_look, whose
    // target is reached when any of the three holds; the border keeps the line colour while
    // only hovered.
    const bool borderLit = m_focused || isMenuOpen();
    const bool backgroundLit = m_hovered || isMenuOpen();
    const QColor background = kit::mix(pal.surface(), pal.surfaceAlt(), backgroundLit ? m_look : 0.0);
    const QColor border = kit::mix(pal.border(), pal.accent(), borderLit ? m_look : 0.0);
    p.setPen(QPen(border, 1));
    p.setBrush(background);
    p.drawRoundedRect(box, Radii::control, Radii::control);
    if (isDown()) {
        p.setPen(Qt::NoPen);
        p.setBrush(kit::withAlpha(pal.accent(), kPressAlpha));
        p.drawRoundedRect(box, Radii::control, Radii::control);
    }

    const int pad = padFor(m_compact);
    const int gap = gapFor(m_compact);
    const double mid = height() / 2.0;
    double x = pad;
    drawIcon(p, QRectF(x, mid - kCalendarIcon / 2.0, kCalendarIcon, kCalendarIcon), icon::calendarToday,
             PaletteRole::inkMuted);
    x += kCalendarIcon + gap;

    const QFont font = labelFont();
    const QFontMetrics fm(font);
    const bool closed = m_current && m_current->isClosed;
    // The same parts as in sizeHint, counted from the right. The closed button 170 wide starts its
    // text at 34 and keeps 20 + 8 + 16 + 10 = 54 behind it, which leaves 82 for a label of 80.3,
    // so nothing is cut.
    const int trailing = (closed ? kLockGap + kLockIcon : 0) + gap + kArrowIcon + pad;
    const int textWidth = std::max(0, int(width() - x - trailing));
    p.setFont(font);
    p.setPen(pal.ink());
    const QString label = fm.elidedText(labelText(), Qt::ElideRight, textWidth);
    p.drawText(QRectF(x, 0, textWidth, height()), Qt::AlignLeft | Qt::AlignVCenter, label);
    // The lock follows the drawn label, cut or not, while the arrow below is tied to the right
    // edge. Any spare width therefore falls in front of the arrow.
    x += fm.horizontalAdvance(label);
    if (closed) {
        x += kLockGap;
        drawIcon(p, QRectF(x, mid - kLockIcon / 2.0, kLockIcon, kLockIcon), icon::lock, PaletteRole::inkMuted);
    }
    const QRectF arrow(width() - pad - kArrowIcon, mid - kArrowIcon / 2.0, kArrowIcon, kArrowIcon);
    p.save();
    // With the origin at the arrow's centre the rotation turns it in place. Half of m_turn is 90
    // degrees, and 1 points it upwards. Without the save and restore, later drawing would be
    // turned too.
    p.translate(arrow.center());
    p.rotate(180.0 * m_turn);
    drawIcon(p, QRectF(-kArrowIcon / 2.0, -kArrowIcon / 2.0, kArrowIcon, kArrowIcon), icon::expandMore,
             PaletteRole::inkMuted);
    p.restore();
}

void FiscalYearSelector::enterEvent(QEnterEvent* e)
{
    m_hovered = true;
    animateLook();
    QAbstractButton::enterEvent(e);
}

void FiscalYearSelector::leaveEvent(QEvent* e)
{
    m_hovered = false;
    animateLook();
    QAbstractButton::leaveEvent(e);
}

void FiscalYearSelector::focusInEvent(QFocusEvent* e)
{
    // The flag is set before animateLook, which reads it to find its target; the same order holds
    // in the other three handlers.
    m_focused = true;
    animateLook();
    QAbstractButton::focusInEvent(e);
}

void FiscalYearSelector::focusOutEvent(QFocusEvent* e)
{
    m_focused = false;
    animateLook();
    QAbstractButton::focusOutEvent(e);
}

void FiscalYearSelector::keyPressEvent(QKeyEvent* e)
{
    // Down opens the menu as in a list box. Space is left to the base class, whose click also ends
    // in toggleMenu; calling it here for Space as well would toggle twice.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Down) {
        toggleMenu();
        return;
    }
    QAbstractButton::keyPressEvent(e);
}

} // namespace kv
