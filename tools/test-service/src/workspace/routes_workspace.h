#pragma once
// The dossier-tool routes: dossiers and reference data, register look-ups, record creation,
// the fiduciary workspace, the messenger, the firm agenda and compliance notifications, one
// file each; registerWorkspaceRoutes() (routes.h) registers them all.
namespace kvts {

class Router;
struct RouteContext;

void registerCompanyRoutes(Router& router, RouteContext& context);
void registerLookupRoutes(Router& router, RouteContext& context);
void registerDossierRecordRoutes(Router& router, RouteContext& context);
void registerFiduRoutes(Router& router, RouteContext& context);
void registerMessengerRoutes(Router& router, RouteContext& context);
void registerCalendarRoutes(Router& router, RouteContext& context);
void registerComplianceNotificationRoutes(Router& router, RouteContext& context);

} // namespace kvts
