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
#include "shell/back_keys.h"
#include "shell/demo_widgets.h"
#include "theme/metrics.h"
#include "theme/theme.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

void leave(QWidget* page)
{
    Navigator* nav = Navigator::of(page);
    Route* own = nav ? nav->routeOf(page) : nullptr;
    if (own && !own->isDone() && own->kind() == RouteKind::page && nav->depth() > 1)
        own->close();
}

} // namespace

DeveloperPage::DeveloperPage(const QString& objectName, const QString& title, Session* session, int maxWidth,
                             std::function<void()> refresh, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(objectName);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* bar = new QWidget;
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(Spacing::gap(), 0, Spacing::page(), 0);
    auto* back = new QToolButton;
    back->setObjectName(u"back"_s);
    back->setAutoRaise(true);
    back->setIcon(makeIcon(u"arrow_back", PaletteRole::ink));
    connect(back, &QToolButton::clicked, this, [this] { leave(this); });
    leaveOnBackKeys(this, [this] { leave(this); });
    row->addWidget(back);
    auto* heading = new QLabel(title);
    heading->setObjectName(u"title"_s);
    heading->setTextFormat(Qt::PlainText);
    QFont bold = TextStyles::titleLarge();
    bold.setBold(true);
    heading->setFont(bold);
    row->addWidget(heading);
    row->addWidget(new DemoBadge(session));
    row->addStretch(1);
    row->addWidget(new LanguageMenuButton);
    if (refresh) {
        auto* again = new QToolButton;
        again->setObjectName(u"refresh"_s);
        again->setAutoRaise(true);
        again->setIcon(makeIcon(u"refresh", PaletteRole::ink));
        again->setToolTip(Strings::of(u"common.refresh"_s));
        connect(again, &QToolButton::clicked, this, [refresh] { refresh(); });
        row->addWidget(again);
    }
    outer->addWidget(new AppBar(bar));

    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* page = new QWidget;
    auto* centre = new QHBoxLayout(page);
    centre->setContentsMargins(Spacing::page(), Spacing::page(), Spacing::page(), Spacing::page());
    auto* body = new QWidget;
    body->setMaximumWidth(maxWidth);
    m_column = new QVBoxLayout(body);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(Spacing::gap());
    centre->addWidget(body, 1);
    scroll->setWidget(page);
    outer->addWidget(scroll, 1);
}

} // namespace kv
