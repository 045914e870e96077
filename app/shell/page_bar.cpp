/*
 * Assembles a page's top bar from left to right and ties its buttons to the page. The back arrow
 * and the back keys share one way out, which closes the page's route only when another lies
 * beneath it.
 */
#include "shell/page_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

#include "kit/controls/kit_style.h"
#include "kit/controls/label_elider.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/icons/icon.h"
#include "kit/navigation/navigator.h"
#include "l10n/strings.h"
#include "shell/account_menu.h"
#include "shell/back_keys.h"
#include "shell/demo_widgets.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/theme.h"

using namespace Qt::StringLiterals;

namespace kv {

void leavePage(QWidget* page)
{
    Navigator* nav = Navigator::of(page);
    Route* own = nav ? nav->routeOf(page) : nullptr;
    // A route already finished is left alone, so a second press does nothing, and the bottom page
    // stays open.
    if (own && !own->isDone() && own->kind() == RouteKind::page && nav->depth() > 1)
        own->close();
}

PageBar makePageBar(QWidget* page, const QString& title, Session* session, const QList<QWidget*>& actions,
                    std::function<void()> refresh, const QString& refreshTip)
{
    PageBar made;
    auto* bar = new QWidget;
    made.row = new QHBoxLayout(bar);
    made.row->setContentsMargins(Spacing::gap(), 0, Spacing::page(), 0);
    auto* back = new QToolButton;
    back->setObjectName(u"back"_s);
    back->setAutoRaise(true);
    back->setIcon(makeIcon(u"arrow_back", PaletteRole::ink));
    // With the page as context, the connection ends when the page is destroyed.
    QObject::connect(back, &QToolButton::clicked, page, [page] { leavePage(page); });
    leaveOnBackKeys(page, [page] { leavePage(page); });
    made.row->addWidget(back);
    // A dossier's name is the title of its phone page: one line, cut with an ellipsis when the
    // bar is too narrow for it (the whole name in the tooltip) rather than clipped mid-letter.
    auto* heading = new ElidedLabel(title);
    heading->setObjectName(u"title"_s);
    QFont bold = TextStyles::titleLarge();
    bold.setBold(true);
    heading->setFont(bold);
    setTextTone(heading, TextTone::ink);
    made.row->addWidget(heading);
    made.row->addWidget(new DemoBadge(session));
    made.row->addStretch(1);
    for (QWidget* action : actions)
        made.row->addWidget(action);
    // Taken just before the language button is added: the arrow, title, badge and stretch make 4,
    // so two actions give 6. It is not updated later; two widgets both inserted at 6 would stand
    // in reverse order.
    made.actionsAt = made.row->count();
    made.row->addWidget(new LanguageMenuButton);
    if (refresh) {
        made.refresh = new QToolButton;
        made.refresh->setObjectName(u"refresh"_s);
        made.refresh->setAutoRaise(true);
        made.refresh->setIcon(makeIcon(u"refresh", PaletteRole::ink));
        made.refresh->setToolTip(Strings::of(refreshTip));
        QObject::connect(made.refresh, &QToolButton::clicked, page, [refresh] { refresh(); });
        made.row->addWidget(made.refresh);
    }
    // The frame wraps the finished bar, while `row` still points to the layout inside it.
    made.bar = new AppBar(bar);
    return made;
}

} // namespace kv
