// GET /v1/ping: the reachability probe. Only whether and how it answers matters to the
// client, so it needs no session.
#include "core/http_util.h"
#include "core/router.h"
#include "core/routes.h"

#include <httplib.h>

namespace kvts {

void registerPingRoutes(Router& router, RouteContext&)
{
    router.get("/v1/ping", [](const httplib::Request&, httplib::Response& res) {
        sendJson(res, 200, Json{{"status", "ok"}});
    });
}

} // namespace kvts
