// The connector plugs in here: the dossier's WinAuditor page, which the integrations catalogue
// opens, and the firm's integration catalogue, which the dossier list opens.
#include "features/connector/logic/connector_entries.h"
#include "features/connector/ui/firm_integrations_screen.h"
#include "features/connector/ui/winauditor_page.h"
#include "features/dossiers/logic/firm_integrations_entry.h"
#include "shell/feature_registry.h"
#include "shell/workspace_context.h"

namespace kv {

namespace {

QCoro::Task<void> openConnectPage(QWidget* context, ApiClient& api, const DossierScope& scope,
                                  WinauditorConnectEntry::Inputs inputs)
{
    // The scope is the caller's: what the page keeps of it is copied before the first wait.
    const DossierToken company = scope.token.isEmpty() ? scope.company.token() : scope.token;
    QPointer<Session> session = scope.session;
    WinauditorPage::Inputs page{.reload = std::move(inputs.reload), .details = std::move(inputs.details)};
    co_await openWinauditorPage(context, api, company, session, std::move(page));
}

QCoro::Task<void> openCatalogue(QWidget* context, ApiClient& api, ScreenScope scope, QString firm)
{
    co_await openFirmIntegrations(context, api, scope.session(), std::move(firm));
}

} // namespace

void registerConnectorFeature(FeatureRegistry& registry)
{
    registry.provide(WinauditorConnectEntry{&openConnectPage});
    registry.provide(FirmIntegrationsEntry{&openCatalogue});
}

} // namespace kv
