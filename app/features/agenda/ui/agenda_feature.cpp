/*
 * Registers the agenda with the shell through two functions: one pushes its screen onto the
 * navigator found from a widget, the other is AgendaScreen's own createFor.
 */
#include "features/agenda/ui/agenda_feature.h"

#include "features/agenda/logic/agenda_entry.h"
#include "features/agenda/ui/agenda_screen.h"
#include "kit/navigation/navigator.h"
#include "l10n/strings.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

QCoro::Task<void> openAgenda(QWidget* context, ApiClient& api, ScreenScope scope, QString firm,
                             std::vector<Company> companies)
{
    // Looked up before the screen is built, so that without a navigator no ownerless widget is
    // created.
    Navigator* nav = Navigator::of(context);
    if (!nav)
        co_return;
    auto* screen = new AgendaScreen(api, scope, std::move(firm), std::move(companies));
    (void)co_await nav->pushPage(screen, u"agenda"_s);
}

} // namespace

void registerAgendaFeature(FeatureRegistry& registry)
{
    registry.provide(AgendaEntry{&openAgenda, &AgendaScreen::createFor});
}

} // namespace kv
