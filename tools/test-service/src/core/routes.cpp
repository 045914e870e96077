/*
 * Registers the feature groups on one router in a fixed sequence, handing each the same context.
 */
#include "core/routes.h"
#include "signin/signin_service.h"

namespace kvts {

void registerServiceRoutes(Router& router, RouteContext& context)
{
    // Order matters where two patterns of the same method match one path: the HTTP library and
    // Router::dispatch() both take the first one registered. Router::finish() must come after this
    // call, since its catch-all patterns would otherwise win over these routes.
    registerPingRoutes(router, context);
    registerAuthRoutes(router, context);
    registerSignInRoutes(router, context);
    registerDossierRoutes(router, context);
    registerFirmTeamRoutes(router, context);
    registerIntegrationRoutes(router, context);
    registerTransferRoutes(router, context);
    registerDeveloperRoutes(router, context);
    registerAccountingRoutes(router, context);
    registerDocumentRoutes(router, context);
    registerDocumentMailRoutes(router, context);
    registerWorkspaceRoutes(router, context);
    registerAccountRoutes(router, context);
    registerCloudRoutes(router, context);
    registerAppConfigRoutes(router, context);
    registerImportReviewRoutes(router, context);
    registerInvoiceInboxRoutes(router, context);
    registerBankFileRoutes(router, context);
    registerHelpDocsRoutes(router, context);
    registerPanelIndexRoutes(router, context);
    registerPanelRoutes(router, context);
    registerUpdateRoutes(router, context);
    registerPublicAddressRoutes(router, context);
}

} // namespace kvts
