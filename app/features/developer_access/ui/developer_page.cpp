/*
 * Lays out a fixed bar above a scroll area and leaves the scrolled column empty for the caller.
 * The constructor does all the work; whoever creates the page then fills it through column(),
 * which returns the layout made here. The bar sits outside the scroll area, so it stays put while
 * the content moves.
 */
#include "features/developer_access/ui/developer_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "kit/dialogs/alert_dialog.h"
#include "kit/icons/icon.h"
#include "kit/navigation/navigator.h"
#include "l10n/strings.h"
#include "shell/account_menu.h"
#include "shell/page_bar.h"
#include "shell/demo_widgets.h"
#include "theme/metrics.h"
#include "theme/theme.h"

namespace kv {

using namespace Qt::StringLiterals;

DeveloperPage::DeveloperPage(const QString& objectName, const QString& title, Session* session, int maxWidth,
                             std::function<void()> refresh, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(objectName);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(makePageBar(this, title, session, {}, std::move(refresh)).bar);

    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* page = new QWidget;
    auto* centre = new QHBoxLayout(page);
    centre->setContentsMargins(Spacing::page(), Spacing::page(), Spacing::page(), Spacing::page());
    auto* body = new QWidget;
    // No alignment is given, so once the viewport is wider than maxWidth the layout centres the
    // body instead of stretching it.
    body->setMaximumWidth(maxWidth);
    m_column = new QVBoxLayout(body);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(Spacing::gap());
    centre->addWidget(body, 1);
    scroll->setWidget(page);
    outer->addWidget(scroll, 1);
}

} // namespace kv
