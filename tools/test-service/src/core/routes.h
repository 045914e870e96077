#pragma once
// The service's endpoints, one file per feature group (<area>/routes_<group>.cpp), all
// registered from registerServiceRoutes(). A new group adds its file in the folder of its
// area and one line there.
//
// Handlers reach the data through RouteContext::store (one lock for every use) and
// answer with the helpers of http_util.h. Paths are registered with their "/v1" prefix.
#include <functional>

namespace httplib {
class Server;
}

namespace kvts {

class DataStore;
class FaultTable;
class RequestLog;
class Router;
class SyncHub;
struct SeedOptions;

struct RouteContext {
    DataStore& store;
    const SeedOptions& secrets;
    class SignedFileHost* signedFiles = nullptr; // the second host signed links point to
    class UpdateFeed* updates = nullptr;         // the maker's update feed and package
};

// Every group of /v1 routes.
void registerServiceRoutes(Router& router, RouteContext& context);

void registerPingRoutes(Router& router, RouteContext& context);
void registerAuthRoutes(Router& router, RouteContext& context);
void registerDossierRoutes(Router& router, RouteContext& context);
void registerFirmTeamRoutes(Router& router, RouteContext& context);
void registerIntegrationRoutes(Router& router, RouteContext& context);
void registerTransferRoutes(Router& router, RouteContext& context);
void registerDeveloperRoutes(Router& router, RouteContext& context);
void registerAccountingRoutes(Router& router, RouteContext& context);
void registerDocumentRoutes(Router& router, RouteContext& context);
void registerDocumentMailRoutes(Router& router, RouteContext& context); // routes_documents_mail.cpp
void registerWorkspaceRoutes(Router& router, RouteContext& context);
void registerAccountRoutes(Router& router, RouteContext& context);
void registerCloudRoutes(Router& router, RouteContext& context); // routes_cloud.cpp
void registerAppConfigRoutes(Router& router, RouteContext& context);
void registerImportReviewRoutes(Router& router, RouteContext& context); // routes_import_review.cpp
void registerInvoiceInboxRoutes(Router& router, RouteContext& context); // routes_invoice_inbox.cpp
void registerBankFileRoutes(Router& router, RouteContext& context);     // routes_bank_files.cpp
void registerHelpDocsRoutes(Router& router, RouteContext& context);     // help/routes_docs.cpp
void registerPanelIndexRoutes(Router& router, RouteContext& context);   // panel/routes_panel_index.cpp
void registerPanelRoutes(Router& router, RouteContext& context);        // panel/routes_panel.cpp
void registerUpdateRoutes(Router& router, RouteContext& context);       // account_security/routes_updates.cpp
void registerPublicAddressRoutes(Router& router, RouteContext& context); // account_security/routes_updates.cpp

// The dossier's sync protocol; also sets the router's write hook (sync_hub.h).
void registerSyncRoutes(Router& router, SyncHub& hub);

// The test controls under "/__control/": fault switches, the request log and the sync
// switches. They are registered on the server directly, so they are neither logged nor faulted.
// `cut` is called each time every connection is set to be dropped (a drop of "*" before handling).
void registerControlRoutes(httplib::Server& server, FaultTable& faults, RequestLog& log, SyncHub& sync,
                           std::function<void()> cut);
void registerSyncControlRoutes(httplib::Server& server, SyncHub& hub);
// POST /__control/update {"variant": ...}: which part of the update feed is spoilt.
void registerUpdateControlRoutes(httplib::Server& server, class UpdateFeed& feed);

} // namespace kvts
