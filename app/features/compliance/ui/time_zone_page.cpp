/*
 * Lays out a header row with a close button and a title above a single time-zone tile, and closes
 * itself through the navigator's route. The tile runs the choice and the saving alone; the page
 * just passes it the API client and the session.
 */
#include "features/compliance/ui/time_zone_page.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "features/compliance/ui/time_zone_tile.h"
#include "kit/controls/buttons.h"
#include "kit/icons/icon.h"
#include "kit/navigation/navigator.h"
#include "l10n/strings.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/theme.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {
constexpr int kTileMaxWidth = 720;
}

TimeZonePage::TimeZonePage(ApiClient& api, Session* session, QWidget* parent) : QWidget(parent)
{
    setObjectName(u"timeZonePage"_s);
    setAutoFillBackground(true);
    auto* column = new QVBoxLayout(this);
    const int margin = Spacing::page();
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(Spacing::gap());
    auto* top = new QHBoxLayout;
    auto* back = makeButton(u"timeZoneBack"_s, ButtonVariant::Text);
    back->setIcon(makeIcon(u"arrow_back", PaletteRole::ink));
    back->setAccessibleName(Strings::of(u"common.close"_s));
    back->setToolTip(Strings::of(u"common.close"_s));
    connect(back, &QPushButton::clicked, this, [this] { leave(); });
    top->addWidget(back);
    auto* title = new QLabel(Strings::of(u"timezone.title"_s));
    title->setFont(TextStyles::font(TextStyle::titleLarge));
    top->addWidget(title, 1);
    column->addLayout(top);
    m_tile = new TimeZoneTile(api, session);
    m_tile->setMaximumWidth(kTileMaxWidth);
    column->addWidget(m_tile);
    // Takes the spare height, so the tile stays under the header.
    column->addStretch(1);
}

// Escape is consumed here, while other keys go to the base class, which leaves them to the parent
// widget.
void TimeZonePage::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        leave();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Closes only a route of kind page; without a navigator or a route nothing happens, so a
// TimeZonePage placed elsewhere stays open.
void TimeZonePage::leave()
{
    if (Navigator* nav = Navigator::of(this))
        if (Route* route = nav->routeOf(this); route && route->kind() == RouteKind::page)
            route->close();
}

} // namespace kv
