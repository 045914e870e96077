// GET /v1/app-config: the public configuration document behind the client's remote
// switches. Public (no session); the "_" query value only defeats caches and is ignored.
// Tests that need another document force it with forceAnswer().
#include "core/http_util.h"
#include "core/router.h"
#include "core/routes.h"

#include <httplib.h>

namespace kvts {

void registerAppConfigRoutes(Router& router, RouteContext&)
{
    router.get("/v1/app-config", [](const httplib::Request&, httplib::Response& res) {
        Json beta = Json::object();
        beta["enabled"] = false;
        beta["feedback_email"] = "beta@kestravon.example";
        Json doc = Json::object();
        doc["beta_badge"] = beta;
        sendJson(res, 200, doc);
    });
}

} // namespace kvts
