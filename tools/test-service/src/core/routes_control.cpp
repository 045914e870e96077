// The test controls, for runs where the service is a separate process. JSON in, JSON out:
//
// POST   /__control/delay   {"path": pattern, "ms": n, "times": n?, "after": bool?}
//                            with "after" true the request is handled first and its answer then
//                            waits (the change it asked for is made before the hold)
// POST   /__control/status  {"path": pattern, "status": n, "times": n?, "retry_after": text or n?,
//                            "code": text?, "message": text?, "body": any?, "content_type": text?,
//                            "filler_bytes": n?, "announced": bool?}
// POST   /__control/drop    {"path": pattern, "times": n?, "after": bool?}
//                            with "after" true the request is handled, then its connection closes;
//                            "*" without "after" cuts the whole service (see TestService::onCut)
// POST   /__control/release lets the held answers of the requests that have arrived go at once
// POST   /__control/clear   clears every fault switch, the sync switches too
//                            (these two also take a POST without any body, as `curl -X POST` sends)
// GET    /__control/requests  {"data": [logged requests]}
// DELETE /__control/requests  empties the request log
//
// Patterns and switches are those of faults.h; without "times" a switch stays until cleared.
#include "core/faults.h"
#include "core/http_util.h"
#include "core/request_log.h"
#include "core/routes.h"
#include "sync/sync_hub.h"

#include <httplib.h>

#include <chrono>

namespace kvts {

namespace {

struct CommonFields {
    std::string pattern;
    std::optional<int> times;
};

std::optional<int> positiveInt(const Json& body, const char* key, FieldErrors& errors, int minimum)
{
    const auto it = body.find(key);
    if (it == body.end() || it->is_null())
        return std::nullopt;
    if (!it->is_number_integer() || it->get<long long>() < minimum || it->get<long long>() > 1000000000LL) {
        errors.add(key, std::string("The ") + key + " field must be a whole number of at least "
                            + std::to_string(minimum) + ".");
        return std::nullopt;
    }
    return static_cast<int>(it->get<long long>());
}

// Reads "path" and "times"; a value that does not read goes to `errors` and gives none.
std::optional<CommonFields> readCommon(const Json& body, FieldErrors& errors)
{
    const auto pattern = stringField(body, "path", errors);
    if (!pattern || pattern->empty())
        errors.add("path", "The path field is required.");
    const auto times = positiveInt(body, "times", errors, 1);
    if (!errors.empty())
        return std::nullopt;
    return CommonFields{*pattern, times};
}

void ok(httplib::Response& res) { sendJson(res, 200, Json{{"status", "ok"}}); }

// "after": whether the switch acts once the request has been handled.
bool afterHandling(const Json& body, FieldErrors& errors)
{
    const auto it = body.find("after");
    if (it == body.end() || it->is_null())
        return false;
    if (!it->is_boolean()) {
        errors.add("after", "The after field must be true or false.");
        return false;
    }
    return it->get<bool>();
}

template <class Apply>
void withBody(const httplib::Request& req, httplib::Response& res, Apply apply)
{
    const auto body = readJsonObject(req, res);
    if (!body)
        return;
    FieldErrors errors;
    const auto common = readCommon(*body, errors);
    if (common)
        apply(*body, *common, errors);
    if (!errors.empty()) {
        errors.send(res);
        return;
    }
    ok(res);
}

} // namespace

void registerControlRoutes(httplib::Server& server, FaultTable& faults, RequestLog& log, SyncHub& sync,
                           std::function<void()> cut)
{
    server.Post("/__control/delay", [&faults](const httplib::Request& req, httplib::Response& res) {
        withBody(req, res, [&](const Json& body, const CommonFields& common, FieldErrors& errors) {
            const auto ms = positiveInt(body, "ms", errors, 0);
            if (!ms)
                errors.add("ms", "The ms field is required.");
            const bool after = afterHandling(body, errors);
            if (errors.empty() && after)
                faults.addHoldAfter(common.pattern, std::chrono::milliseconds(*ms), common.times);
            else if (errors.empty())
                faults.addDelay(common.pattern, std::chrono::milliseconds(*ms), common.times);
        });
    });

    server.Post("/__control/status", [&faults](const httplib::Request& req, httplib::Response& res) {
        withBody(req, res, [&](const Json& body, const CommonFields& common, FieldErrors& errors) {
            ForcedAnswer answer;
            const auto status = positiveInt(body, "status", errors, 100);
            if (!status || *status > 599)
                errors.add("status", "The status field must be an HTTP status between 100 and 599.");
            else
                answer.status = *status;
            if (const auto it = body.find("retry_after"); it != body.end() && !it->is_null()) {
                if (it->is_string())
                    answer.retryAfter = it->get<std::string>();
                else if (it->is_number_integer())
                    answer.retryAfter = std::to_string(it->get<long long>());
                else
                    errors.add("retry_after", "The retry_after field must be a text or a whole number.");
            }
            answer.code = stringField(body, "code", errors);
            answer.message = stringField(body, "message", errors);
            if (const auto type = stringField(body, "content_type", errors))
                answer.contentType = *type;
            if (const auto it = body.find("body"); it != body.end())
                answer.body = *it;
            if (const auto it = body.find("filler_bytes"); it != body.end() && !it->is_null()) {
                if (it->is_number_unsigned())
                    answer.fillerBytes = it->get<std::uint64_t>();
                else
                    errors.add("filler_bytes", "The filler_bytes field must be a whole number.");
            }
            if (const auto it = body.find("announced"); it != body.end() && it->is_boolean())
                answer.announced = it->get<bool>();
            if (errors.empty())
                faults.addAnswer(common.pattern, std::move(answer), common.times);
        });
    });

    server.Post("/__control/drop",
                [&faults, cut = std::move(cut)](const httplib::Request& req, httplib::Response& res) {
                    withBody(req, res, [&](const Json& body, const CommonFields& common, FieldErrors& errors) {
                        const bool after = afterHandling(body, errors);
                        if (errors.empty() && after) {
                            faults.addDropAfter(common.pattern, common.times);
                        } else if (errors.empty()) {
                            faults.addDrop(common.pattern, common.times);
                            if (common.pattern == "*" && cut)
                                cut();
                        }
                    });
                });

    // The switches that take no body.
    const auto release = [&faults](httplib::Response& res) {
        faults.releaseArrived();
        ok(res);
    };
    const auto clear = [&faults, &sync](httplib::Response& res) {
        faults.clear();
        sync.clearSwitches();
        ok(res);
    };
    server.Post("/__control/release", [release](const httplib::Request&, httplib::Response& res) { release(res); });
    server.Post("/__control/clear", [clear](const httplib::Request&, httplib::Response& res) { clear(res); });
    // `curl -X POST` without data sends a POST that declares no body at all, which the library
    // refuses with a 400 before any route sees it; those two switches answer it here first.
    server.set_pre_routing_handler([release, clear](const httplib::Request& req, httplib::Response& res) {
        if (req.method != "POST" || req.has_header("Content-Length") || req.has_header("Transfer-Encoding"))
            return httplib::Server::HandlerResponse::Unhandled;
        if (req.path == "/__control/clear")
            clear(res);
        else if (req.path == "/__control/release")
            release(res);
        else
            return httplib::Server::HandlerResponse::Unhandled;
        return httplib::Server::HandlerResponse::Handled;
    });

    server.Get("/__control/requests", [&log](const httplib::Request&, httplib::Response& res) {
        Json list = Json::array();
        for (const auto& entry : log.entries())
            list.push_back(entry.toJson());
        sendJson(res, 200, Json{{"data", std::move(list)}});
    });

    server.Delete("/__control/requests", [&log](const httplib::Request&, httplib::Response& res) {
        log.clear();
        ok(res);
    });

    registerSyncControlRoutes(server, sync);
}

} // namespace kvts
