// The maker's web site as the update reads it: the feed, its package (and the address that
// redirects, and the one that stalls halfway), and the switch that spoils one part of it.
#include "account_security/update_feed.h"
#include "core/http_util.h"
#include "core/router.h"
#include "core/routes.h"

#include <httplib.h>

namespace kvts {

namespace {

std::string siteRoot(const httplib::Request& req) { return "http://" + req.get_header_value("Host"); }

} // namespace

void registerUpdateRoutes(Router& router, RouteContext& context)
{
    UpdateFeed* feed = context.updates;
    if (!feed)
        return;
    router.get("/downloads/appcast\\.json", [feed](const httplib::Request& req, httplib::Response& res) {
        sendJson(res, 200, feed->feed(siteRoot(req)));
    });
    router.get("/downloads/kestravon-[0-9.]+\\.zip", [feed](const httplib::Request&, httplib::Response& res) {
        res.status = 200;
        res.set_content(feed->package(), "application/zip");
    });
    router.get("/downloads/moved/(.+)", [](const httplib::Request& req, httplib::Response& res) {
        res.status = 302;
        res.set_header("Location", siteRoot(req) + "/downloads/" + req.matches[1].str());
    });
    router.get("/downloads/slow/.+", [feed](const httplib::Request&, httplib::Response& res) {
        auto bytes = std::make_shared<std::string>(feed->package());
        res.status = 200;
        res.set_content_provider(bytes->size(), "application/zip",
                                 [feed, bytes](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                     // Half of the package, then nothing until the service stops.
                                     if (offset == 0)
                                         return sink.write(bytes->data(), bytes->size() / 2);
                                     feed->waitWhileStalled();
                                     return false;
                                 });
    });
}

} // namespace kvts

namespace kvts {

void registerUpdateControlRoutes(httplib::Server& server, UpdateFeed& feed)
{
    // {"variant": "good" | "tampered_notes" | ... (update_feed.h), "key_file": a PEM private key
    // (the test build's, as --update-key takes it; optional)}
    server.Post("/__control/update", [&feed](const httplib::Request& req, httplib::Response& res) {
        const auto body = readJsonObject(req, res);
        if (!body)
            return;
        if (const std::string key = memberText(*body, "key_file"); !key.empty()) {
            try {
                feed.useKeyFile(key);
            } catch (const std::exception&) {
                sendError(res, 422, "Unreadable key file.");
                return;
            }
        }
        UpdateFeed::Variant variant = UpdateFeed::Variant::good;
        if (!UpdateFeed::parseVariant(memberText(*body, "variant"), variant)) {
            sendError(res, 422, "Unknown variant.");
            return;
        }
        feed.setVariant(variant);
        sendJson(res, 200, Json{{"variant", memberText(*body, "variant")}});
    });
}

} // namespace kvts

namespace kvts {

// The public address services: what-is-my-IPv4 answers a documentation address; the
// geolocation service knows it (Belgium), answers an IPv6 address (the Netherlands) at its
// root, and {"success": false} for any other address. Tests spoil them with the switches.
void registerPublicAddressRoutes(Router& router, RouteContext&)
{
    router.get("/ip", [](const httplib::Request&, httplib::Response& res) {
        sendJson(res, 200, Json{{"ip", "203.0.113.7"}});
    });
    router.get("/geo/(.*)", [](const httplib::Request& req, httplib::Response& res) {
        const std::string address = req.matches[1].str();
        if (address.empty()) {
            sendJson(res, 200, Json{{"success", true}, {"ip", "2001:db8::7"}, {"country_code", "NL"}});
            return;
        }
        if (address == "203.0.113.7") {
            sendJson(res, 200, Json{{"success", true}, {"ip", address}, {"country_code", "BE"}});
            return;
        }
        sendJson(res, 200, Json{{"success", false}, {"message", "unknown address"}});
    });
}

} // namespace kvts
