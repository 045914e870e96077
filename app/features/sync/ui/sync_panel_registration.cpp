#include "features/sync/ui/sync_panel_registration.h"

#include "features/sync/ui/offline_settings_card.h"
#include "features/sync/ui/sync_panel.h"
#include "offline/offline_hub.h"
#include "services/api_client.h"
#include "session/session.h"
#include "shell/feature_registry.h"
#include "util/async.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// The offline section comes last among the dossier's settings.
constexpr int kOfflineSettingsOrder = 900;
// After the user's own rows of the account menu.
constexpr int kOfflineMenuOrder = 300;

} // namespace

void registerSyncPanel(FeatureRegistry& registry)
{
    AccountMenuRow row;
    row.name = u"offline"_s;
    row.labelKey = u"offline.panel_title"_s;
    row.icon = u"sync"_s;
    // Offered only while this run has an offline layer.
    row.offered = [](const AccountMenuContext& where) { return where.offline != nullptr; };
    row.open = [](QWidget* context, ApiClient& api, const AccountMenuContext& where) {
        if (!where.offline)
            return;
        launch(showSyncPanel(context, *where.offline, &api, where.session.data(), where.company, where.fiscalYear),
               u"sync panel"_s);
    };
    registry.addAccountMenuRow(kOfflineMenuOrder, std::move(row));

    registry.addSettingsSection(kOfflineSettingsOrder, [](ApiClient& api, WorkspaceContext& context) -> QWidget* {
        return new OfflineSettingsCard(context.scope().offline, context.company(),
                                       Session::zoneOf(context.scope().session));
    });
}

} // namespace kv
