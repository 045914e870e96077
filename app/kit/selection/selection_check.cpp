/*
 * Draws one row's tick box and passes clicks and keys on to the shared DocSelection under the
 * row's key. The widget keeps no ticked state of its own: it asks the selection each time, and the
 * selection's changed signal leads to refresh, which updates the room taken, the accessible state
 * and the drawing. What it does keep is whether it takes room and whether a press began on the
 * box.
 */
#include "kit/selection/selection_check.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "kit/controls/kit_style.h"
#include "kit/icons/icon.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "util/doc_selection.h"

using namespace Qt::StringLiterals;

namespace kv {

SelectionCheck::SelectionCheck(DocSelection& selection, QString key, int iconSize, QWidget* parent)
    : QWidget(parent), m_selection(&selection), m_key(std::move(key)), m_iconSize(iconSize)
{
    setObjectName(u"selection-check"_s);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    kit::setAccessible(this, QAccessible::Button, QString(), true, ticked());
    applyTexts();
    AppLocale::instance().code.listen(this, [this](const QString&) { applyTexts(); });
    connect(&selection, &DocSelection::changed, this, &SelectionCheck::refresh);
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, qOverload<>(&QWidget::update));
    // Set before the first sizing because sizeHint depends on it, and refresh sets the size only
    // when this value changes.
    m_shown = !Responsive::useCompactLists(this);
    setFixedSize(sizeHint());
    refresh();
}

bool SelectionCheck::ticked() const { return m_selection && m_selection->contains(m_key); }

void SelectionCheck::applyTexts() { setAccessibleName(Strings::of(u"batch.select_row"_s)); }

void SelectionCheck::refresh()
{
    // Without compact lists the box is there all the time; with them it needs an active selection.
    // A destroyed selection hides it in both cases.
    const bool shown = m_selection && (m_selection->active() || !Responsive::useCompactLists(this));
    if (shown != m_shown) {
        m_shown = shown;
        setFixedSize(sizeHint());
        updateGeometry();
    }
    // Done even when the room stays the same, since the tick may have changed.
    kit::notifyChecked(this, ticked());
    update();
}

void SelectionCheck::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The window it is shown in decides whether lists are compact.
    refresh();
}

QSize SelectionCheck::sizeHint() const
{
    if (!m_shown)
        return {0, 0};
    // The default icon of 20 gives 30 by 20, the gap included.
    return {m_iconSize + kTrailingGap, m_iconSize};
}

QRect SelectionCheck::iconBox() const { return QRect(0, (height() - m_iconSize) / 2, m_iconSize, m_iconSize); }

void SelectionCheck::paintEvent(QPaintEvent*)
{
    if (!m_shown)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool on = ticked();
    drawIcon(painter, iconBox(), on ? u"check_box" : u"check_box_outline_blank",
             on ? PaletteRole::accent : PaletteRole::inkMuted);
    if (hasFocus()) {
        QPen pen(Palette::current().accent());
        pen.setWidthF(1.5);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(iconBox()).adjusted(1, 1, -1, -1), 3, 3);
    }
}

void SelectionCheck::mousePressEvent(QMouseEvent* event)
{
    // Only a press on the icon counts; one in the gap beside it is swallowed without effect.
    m_pressed = m_shown && event->button() == Qt::LeftButton && iconBox().contains(event->position().toPoint());
    // The row under the box must not take this click as its own.
    event->accept();
}

void SelectionCheck::mouseReleaseEvent(QMouseEvent* event)
{
    // Press and release must both fall on the icon, so dragging off it before letting go cancels
    // the click.
    const bool click =
        m_pressed && event->button() == Qt::LeftButton && iconBox().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (click && m_selection)
        m_selection->handleCheck(m_key, event->modifiers());
}

void SelectionCheck::keyPressEvent(QKeyEvent* event)
{
    // A box that takes no room leaves its keys to the base class, as it does with other keys.
    if (m_shown && m_selection && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Select)) {
        m_selection->handleCheck(m_key, event->modifiers());
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace kv
