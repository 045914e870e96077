/*
 * Draws a three-state tick box and turns clicks on it into a toggle of a DocSelection that it does
 * not own. The state is never stored: mark() works it out from the selection at each paint, while
 * refresh() brings the tooltip, the accessible name and the announced checked state in line. A
 * changed selection or language leads to refresh(); a changed theme only repaints.
 */
#include "features/documents/ui/select_all_header.h"

#include <QAccessible>
#include <QMouseEvent>
#include <QPainter>

#include "kit/controls/kit_style.h"
#include "kit/icons/icon.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "theme/palette.h"
#include "util/doc_selection.h"

using namespace Qt::StringLiterals;

namespace kv {

SelectAllHeader::SelectAllHeader(DocSelection& selection, QWidget* parent) : QWidget(parent), m_selection(&selection)
{
    setObjectName(u"select-all-header"_s);
    setCursor(Qt::PointingHandCursor);
    kit::setAccessible(this, QAccessible::Button, QString(), true, false);
    connect(&selection, &DocSelection::changed, this, &SelectAllHeader::refresh);
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, qOverload<>(&QWidget::update));
    AppLocale::instance().code.listen(this, [this](const QString&) { refresh(); });
    refresh();
}

// The count is tested first, so nothing selected gives empty whatever allVisibleSelected() says of
// a page without rows. Three selected rows that leave one displayed row out give partial.
SelectAllHeader::Mark SelectAllHeader::mark() const
{
    if (!m_selection || m_selection->count() == 0)
        return Mark::empty;
    return m_selection->allVisibleSelected() ? Mark::all : Mark::partial;
}

void SelectAllHeader::refresh()
{
    const bool all = m_selection && m_selection->allVisibleSelected();
    const QString text = Strings::of(all ? u"batch.unselect_all"_s : u"batch.select_all"_s);
    setToolTip(text);
    setAccessibleName(text);
    kit::notifyChecked(this, all);
    update();
}

bool SelectAllHeader::event(QEvent* event)
{
    // The displayed rows change without a word from the selection: the tooltip is read afresh.
    if (event->type() == QEvent::ToolTip)
        refresh();
    return QWidget::event(event);
}

void SelectAllHeader::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box((width() - kIconSize) / 2.0, (height() - kIconSize) / 2.0, kIconSize, kIconSize);
    const Mark m = mark();
    const QStringView icon = m == Mark::all       ? u"check_box"
                             : m == Mark::partial ? u"indeterminate_check_box"
                                                  : u"check_box_outline_blank";
    drawIcon(painter, box, icon, PaletteRole::inkMuted);
}

void SelectAllHeader::mousePressEvent(QMouseEvent* event)
{
    // Pressing another button clears the flag, so only a left press can start a click.
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void SelectAllHeader::mouseReleaseEvent(QMouseEvent* event)
{
    // Moving off the box before letting go cancels the click.
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    // The QPointer is null once the selection is destroyed; the click is then dropped.
    if (click && m_selection)
        m_selection->toggleAllVisible();
}

} // namespace kv
