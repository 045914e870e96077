/*
 * Lays a panel along the right edge of its page. A press beside the panel, or Escape, ends the
 * page's route. The route is looked up through the navigator at each use, so nothing is done when
 * the page stands in none.
 */
#include "kit/navigation/side_panel_page.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace kv {

SidePanelPage::SidePanelPage(QWidget* panel, std::function<int(int)> widthFor, double slideShare, QWidget* parent)
    : QWidget(parent), m_panel(panel), m_widthFor(std::move(widthFor)), m_slideShare(slideShare)
{
    setFocusPolicy(Qt::StrongFocus);
    m_panel->setParent(this);
}

void SidePanelPage::close(std::optional<QVariant> result)
{
    Navigator* nav = Navigator::of(this);
    Route* route = nav ? nav->routeOf(this) : nullptr;
    if (route && !route->isDone())
        route->close(std::move(result));
}

void SidePanelPage::resizeEvent(QResizeEvent*)
{
    // With a page 1200 wide and widthFor giving 400, the panel starts at x = 800.
    const int w = m_widthFor(width());
    m_panel->setGeometry(width() - w, 0, w, height());
}

void SidePanelPage::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    // The page covers the window: a press beside the panel is the press on the backdrop.
    if (!m_panel->geometry().contains(event->position().toPoint())) {
        Navigator* nav = Navigator::of(this);
        Route* route = nav ? nav->routeOf(this) : nullptr;
        // A route lying under another one ignores the press.
        if (route && route->barrierDismissible() && nav->topmost() == route)
            close();
    }
}

void SidePanelPage::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace kv
