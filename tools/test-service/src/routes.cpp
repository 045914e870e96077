/*
 * Adds the service's route groups to one router in a fixed order, handing each the same context;
 * the catch-all answers are not part of it, so Router::finish() has to follow.
 */
#include "routes.h"

namespace kvts {

void registerServiceRoutes(Router& router, RouteContext& context)
{
    registerPingRoutes(router, context);
    registerAuthRoutes(router, context);
    registerDossierRoutes(router, context);
    registerFirmTeamRoutes(router, context);
    registerIntegrationRoutes(router, context);
    registerTransferRoutes(router, context);
    registerDeveloperRoutes(router, context);
    registerAccountingRoutes(router, context);
    registerDocumentRoutes(router, context);
    registerWorkspaceRoutes(router, context);
}

} // namespace kvts
