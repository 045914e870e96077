// The firm administration's registration: the team screen and the firm settings the dossier
// list opens, and the block of link requests it shows above its dossiers.
#include "features/dossiers/logic/firm_admin_entries.h"
#include "features/firm_admin/ui/firm_settings_screen.h"
#include "features/firm_admin/ui/link_requests_section.h"
#include "features/firm_admin/ui/team_screen.h"
#include "kit/navigation/navigator.h"
#include "shell/feature_registry.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

QCoro::Task<void> openTeam(QWidget* context, ApiClient& api, ScreenScope scope, QString firm)
{
    Navigator* nav = Navigator::of(context);
    if (!nav)
        co_return;
    (void)co_await nav->pushPage(new TeamScreen(api, scope, std::move(firm)), u"team"_s);
}

QCoro::Task<void> openFirmSettings(QWidget* context, ApiClient& api, ScreenScope scope, QString firm)
{
    Navigator* nav = Navigator::of(context);
    if (!nav)
        co_return;
    (void)co_await nav->pushPage(new FirmSettingsScreen(api, scope, std::move(firm)), u"firmSettings"_s);
}

QWidget* makeLinkRequests(ApiClient& api, ScreenScope scope, QString firm, std::function<void()> onLinked,
                          QWidget* parent)
{
    return new LinkRequestsSection(api, scope, std::move(firm), std::move(onLinked), {}, parent);
}

} // namespace

void registerFirmAdminFeature(FeatureRegistry& registry)
{
    registry.provide(FirmAdminScreens{&openTeam, &openFirmSettings});
    registry.provide(LinkRequestsEntry{&makeLinkRequests});
}

} // namespace kv
