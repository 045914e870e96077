/*
 * Registers the service's routes on the HTTP server with a common step in front of each handler.
 * That step logs the request, asks the fault table for a plan and may delay, drop or answer the
 * request before the handler sees it. Each registration also notes its method under its pattern,
 * and finish() uses those notes to answer 405 and 404. It has to be called after the last route is
 * registered.
 */
#include "router.h"

#include "faults.h"
#include "http_util.h"
#include "request_log.h"

#include <httplib.h>

#include <charconv>
#include <cstdio>

namespace kvts {

namespace {

// A body in the plan wins over its message and code. A string goes out as it is with the plan's
// content type, anything else as JSON.
void writeForced(httplib::Response& res, const ForcedAnswer& answer)
{
    res.status = answer.status;
    if (answer.retryAfter)
        res.set_header("Retry-After", *answer.retryAfter);
    if (answer.body) {
        if (answer.body->is_string())
            res.set_content(answer.body->get<std::string>(), answer.contentType);
        else
            res.set_content(dumpJson(*answer.body), "application/json");
        return;
    }
    // A bare success status gets an empty object, while a message or code leads to the
    // error-shaped body below even under 400.
    if (answer.status < 400 && !answer.message && !answer.code) {
        sendJson(res, answer.status, Json::object());
        return;
    }
    Json body = {{"message", answer.message ? *answer.message : defaultMessage(answer.status)}};
    if (answer.code)
        body["code"] = *answer.code;
    if (answer.status == 429 && answer.retryAfter) {
        long long seconds = 0;
        const auto& text = *answer.retryAfter;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
        // The whole header must be a number to be repeated in the body: "30" gives 30, while "30s"
        // or an HTTP date leaves the header alone.
        if (error == std::errc() && end == text.data() + text.size())
            body["retry_after"] = seconds;
    }
    sendJson(res, answer.status, body);
}

} // namespace

Router::Router(httplib::Server& server, RequestLog& log, FaultTable& faults)
    : m_server(server), m_log(log), m_faults(faults)
{
}

// True means the request is dealt with and the handler must not run.
bool Router::intercept(const httplib::Request& req, httplib::Response& res)
{
    // Unknown control paths end in the catch-all too; controls are never logged or faulted.
    if (req.path.rfind("/__control/", 0) == 0)
        return false;
    m_log.record(req);
    // Asked for once per request. The wait comes before the other two faults, so a delay can be
    // combined with a drop or a forced answer, or simply slow down the real handler.
    const FaultPlan plan = m_faults.planFor(req.path);
    if (plan.delay)
        m_faults.wait(*plan.delay);
    if (plan.drop) {
        if (dropConnection(req)) {
            res.status = 500; // never reaches the client: its connection is gone
            return true;
        }
        std::fprintf(stderr, "kestravon-test-service: could not find the connection to drop for %s\n",
                     req.path.c_str());
        sendError(res, 500, "The test service could not drop this connection.");
        return true;
    }
    if (plan.answer) {
        writeForced(res, *plan.answer);
        return true;
    }
    return false;
}

Router::Handler Router::wrap(Handler handler)
{
    // The stored handler keeps a pointer to this router, so the router must outlive the server's
    // use of its routes.
    return [this, handler = std::move(handler)](const httplib::Request& req, httplib::Response& res) {
        if (!intercept(req, res))
            handler(req, res);
    };
}

void Router::remember(const std::string& pattern, const char* method)
{
    // Keyed by the pattern's exact text, so the methods of one path are only seen together if they
    // are registered with the same string.
    m_methods[pattern].insert(method);
}

void Router::get(const std::string& pattern, Handler handler)
{
    remember(pattern, "GET");
    m_server.Get(pattern, wrap(std::move(handler)));
}

void Router::post(const std::string& pattern, Handler handler)
{
    remember(pattern, "POST");
    m_server.Post(pattern, wrap(std::move(handler)));
}

void Router::put(const std::string& pattern, Handler handler)
{
    remember(pattern, "PUT");
    m_server.Put(pattern, wrap(std::move(handler)));
}

void Router::patch(const std::string& pattern, Handler handler)
{
    remember(pattern, "PATCH");
    m_server.Patch(pattern, wrap(std::move(handler)));
}

void Router::del(const std::string& pattern, Handler handler)
{
    remember(pattern, "DELETE");
    m_server.Delete(pattern, wrap(std::move(handler)));
}

void Router::finish()
{
    // The library tries routes in the order they were registered, so these come last:
    // first another method on a known path (405), then everything else (404).
    const auto notAllowed = wrap([](const httplib::Request&, httplib::Response& res) { sendError(res, 405); });
    // A pattern with GET and POST, for example, gets the 405 for PUT, PATCH and DELETE. Both
    // fallbacks are wrapped too, so these requests are logged and can be faulted like the rest.
    for (const auto& [pattern, methods] : m_methods) {
        if (!methods.count("GET"))
            m_server.Get(pattern, notAllowed);
        if (!methods.count("POST"))
            m_server.Post(pattern, notAllowed);
        if (!methods.count("PUT"))
            m_server.Put(pattern, notAllowed);
        if (!methods.count("PATCH"))
            m_server.Patch(pattern, notAllowed);
        if (!methods.count("DELETE"))
            m_server.Delete(pattern, notAllowed);
    }

    const auto notFound = wrap([](const httplib::Request&, httplib::Response& res) { sendError(res, 404); });
    const std::string any = ".*";
    m_server.Get(any, notFound);
    m_server.Post(any, notFound);
    m_server.Put(any, notFound);
    m_server.Patch(any, notFound);
    m_server.Delete(any, notFound);
    // OPTIONS is not among the methods above, so it gives 404 even on a known path.
    m_server.Options(any, notFound);
}

} // namespace kvts
