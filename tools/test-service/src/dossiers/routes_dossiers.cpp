// Dossier calls. GET /v1/companies answers the dossiers the signed-in user may open as
// a bare JSON array (the list is not paged).
#include "core/database.h"
#include "core/http_util.h"
#include "core/records_json.h"
#include "core/router.h"
#include "core/routes.h"
#include "core/sessions.h"

#include <httplib.h>

namespace kvts {

void registerDossierRoutes(Router& router, RouteContext& context)
{
    router.get("/v1/companies", [&context](const httplib::Request& req, httplib::Response& res) {
        context.store.run([&](Database& db) {
            const auto session = requireSession(db, req, res);
            if (!session)
                return;
            Json list = Json::array();
            for (const auto id : visibleCompanyIds(db, session->userId))
                list.push_back(companyJson(db, id));
            sendJson(res, 200, list);
        });
    });
}

} // namespace kvts
