/*
 * Passes the same router and context to each route family's registration function in turn, so a
 * new family needs its own call here.
 */
#include "workspace/routes_workspace.h"
#include "core/routes.h"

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
