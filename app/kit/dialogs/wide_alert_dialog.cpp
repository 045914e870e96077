/*
 * Widens the base dialog's card to its size hint and keeps the route's barrier and the close
 * button in step with m_dismissible. That flag is the single source: applyDismissible() copies it
 * out again whenever the dialog is placed, shown or reparented.
 */
#include "kit/dialogs/wide_alert_dialog.h"

#include <QEvent>

#include <algorithm>

#include "kit/icons/icon.h"
#include "kit/navigation/navigator.h"
#include "theme/metrics.h"
#include "theme/palette_role.h"

namespace kv {

QRect WideAlertDialog::placeIn(const QRect& area)
{
    QRect placed = AlertDialog::placeIn(area);
    applyDismissible();
    if (isPhoneCard())
        return placed;
    const QRect avail = area.adjusted(Insets::dialogH, Insets::dialogV, -Insets::dialogH, -Insets::dialogV);
    const int wanted = std::min(sizeHint().width(), std::max(1, avail.width()));
    // Only ever widens: with a base card of 400, a hint of 700 and 600 available, the card becomes
    // 600 wide and its height is worked out anew for that width.
    if (wanted <= placed.width())
        return placed;
    const int hfw = heightForWidth(wanted);
    const int h = std::clamp(hfw > 0 ? hfw : sizeHint().height(), 1, std::max(1, avail.height()));
    QRect r(0, 0, wanted, h);
    r.moveCenter(area.center());
    return r;
}

void WideAlertDialog::setDismissible(bool dismissible)
{
    m_dismissible = dismissible;
    applyDismissible();
}

void WideAlertDialog::updateTitle(const QString& title)
{
    // m_titleSet lets a first empty title through, which would otherwise equal the initial
    // m_shownTitle.
    if (m_titleSet && title == m_shownTitle)
        return;
    m_titleSet = true;
    m_shownTitle = title;
    setTitle(title);
}

void WideAlertDialog::updateIcon(QStringView name)
{
    if (name == m_shownIcon)
        return;
    m_shownIcon = name.toString();
    // The dialog's icon box fills the glyph with its tone's colour.
    setIcon(makeIcon(name, PaletteRole::accent));
}

bool WideAlertDialog::event(QEvent* event)
{
    const bool handled = AlertDialog::event(event);
    // The route exists only once the navigator took the dialog in.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        applyDismissible();
    return handled;
}

void WideAlertDialog::applyDismissible()
{
    // Without a navigator or route the flag just waits in m_dismissible for a later call.
    if (Navigator* nav = Navigator::of(this))
        if (Route* route = nav->routeOf(this))
            route->setBarrierDismissible(m_dismissible);
    if (QToolButton* close = closeButton())
        close->setEnabled(m_dismissible);
}

} // namespace kv
