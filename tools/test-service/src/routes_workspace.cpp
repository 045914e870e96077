/*
 * Registers the workspace's route groups by passing the same router and context to one
 * registration function after another, and holds no state of its own.
 */
#include "routes.h"
#include "routes_workspace.h"

namespace kvts {

void registerWorkspaceRoutes(Router& router, RouteContext& context)
{
    registerCompanyRoutes(router, context);
    registerLookupRoutes(router, context);
    registerDossierRecordRoutes(router, context);
    registerFiduRoutes(router, context);
    registerMessengerRoutes(router, context);
    registerCalendarRoutes(router, context);
    registerComplianceNotificationRoutes(router, context);
}

} // namespace kvts
