#include "core/router.h"

#include "core/faults.h"
#include "core/http_util.h"
#include "core/request_log.h"

#include <httplib.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <memory>
#include <string>

namespace kvts {

namespace {

void writeForced(httplib::Response& res, const ForcedAnswer& answer)
{
    res.status = answer.status;
    if (answer.retryAfter)
        res.set_header("Retry-After", *answer.retryAfter);
    if (answer.fillerBytes) {
        const std::uint64_t total = *answer.fillerBytes;
        const auto filler = std::make_shared<const std::string>(std::size_t(64) << 10, 'k');
        // Gives the next piece from `offset`; false (the client hung up) ends the answer.
        const auto give = [total, filler](std::uint64_t offset, httplib::DataSink& sink) {
            const std::size_t piece = std::size_t(std::min<std::uint64_t>(filler->size(), total - offset));
            return sink.write(filler->data(), piece);
        };
        if (answer.announced) {
            res.set_content_provider(
                std::size_t(total), "application/octet-stream",
                [give](std::size_t offset, std::size_t, httplib::DataSink& sink) { return give(offset, sink); });
        } else {
            res.set_chunked_content_provider("application/octet-stream",
                                             [give, total](std::size_t offset, httplib::DataSink& sink) {
                                                 if (offset >= total) {
                                                     sink.done();
                                                     return true;
                                                 }
                                                 return give(offset, sink);
                                             });
        }
        return;
    }
    if (answer.body) {
        if (answer.body->is_string())
            res.set_content(answer.body->get<std::string>(), answer.contentType);
        else
            res.set_content(dumpJson(*answer.body), "application/json");
        return;
    }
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
        if (error == std::errc() && end == text.data() + text.size())
            body["retry_after"] = seconds;
    }
    sendJson(res, answer.status, body);
}

// The library answers in brotli whenever a client accepts it, at the encoder's densest and
// slowest setting: the accountant's list of 300 dossiers took one core a second and a half to
// compress, on every load of every test. Over loopback that buys nothing, so the request is made
// to accept gzip only (the client still gets and unpacks a compressed answer). The request
// object is the library's own, not a const one, and the log has already kept what was sent.
void acceptGzipOnly(const httplib::Request& req)
{
    auto& headers = const_cast<httplib::Request&>(req).headers;
    const auto found = headers.find("Accept-Encoding");
    if (found == headers.end() || found->second.find("br") == std::string::npos)
        return;
    std::string kept;
    std::size_t from = 0;
    while (from <= found->second.size()) {
        std::size_t comma = found->second.find(',', from);
        if (comma == std::string::npos)
            comma = found->second.size();
        std::string token = found->second.substr(from, comma - from);
        token.erase(0, token.find_first_not_of(" \t"));
        if (!token.empty() && token.find("br") == std::string::npos)
            kept += (kept.empty() ? "" : ", ") + token;
        from = comma + 1;
    }
    found->second = kept;
}

bool isWrite(const std::string& method)
{
    return method == "POST" || method == "PUT" || method == "PATCH" || method == "DELETE";
}

} // namespace

const std::regex& RoutePatterns::compiled(const std::string& pattern)
{
    std::lock_guard lock(m_mutex);
    std::unique_ptr<const std::regex>& slot = m_compiled[pattern];
    if (!slot)
        slot = std::make_unique<const std::regex>(pattern);
    return *slot;
}

Router::Router(httplib::Server& server, RequestLog& log, FaultTable& faults, std::shared_ptr<RoutePatterns> patterns)
    : m_server(server), m_log(log), m_faults(faults), m_patterns(std::move(patterns))
{}

Router::~Router() = default;

bool Router::intercept(const httplib::Request& req, httplib::Response& res, FaultPlan& plan, std::uint64_t& arrival)
{
    // Unknown control paths end in the catch-all too; controls are never logged or faulted.
    if (req.path.rfind("/__control/", 0) == 0)
        return false;
    // Taken before the request shows in the log: a release that follows the log lets it go.
    arrival = m_faults.releases();
    m_log.record(req);
    plan = m_faults.planFor(req.path);
    if (plan.delay)
        m_faults.wait(*plan.delay, arrival);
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
    return [this, handler = std::move(handler)](const httplib::Request& req, httplib::Response& res) {
        FaultPlan plan;
        std::uint64_t arrival = 0;
        if (!intercept(req, res, plan, arrival)) {
            if (m_writeHook && isWrite(req.method))
                m_writeHook(req, res, handler);
            else
                handler(req, res);
            if (m_readHook && req.method == "GET")
                m_readHook(req, res);
            if (plan.holdAfter)
                m_faults.wait(*plan.holdAfter, arrival);
            if (plan.dropAfter && !dropConnection(req))
                std::fprintf(stderr, "kestravon-test-service: could not find the connection to drop for %s\n",
                             req.path.c_str());
        }
        acceptGzipOnly(req);
    };
}

void Router::remember(const std::string& pattern, const char* method, const Handler& handler)
{
    m_methods[pattern].insert(method);
    m_routes.push_back(Route{method, pattern, handler, nullptr});
}

void Router::setWriteHook(WriteHook hook) { m_writeHook = std::move(hook); }

void Router::setReadHook(ReadHook hook) { m_readHook = std::move(hook); }

Router::InternalAnswer Router::dispatch(const std::string& method, const std::string& path, const std::string& body,
                                        const httplib::Request& caller)
{
    httplib::Request req;
    req.method = method;
    req.path = path;
    req.body = body;
    for (const auto& [name, value] : caller.headers)
        if (name == "Authorization" || name == "Accept-Language" || name.rfind("X-", 0) == 0)
            req.headers.emplace(name, value);
    // The caller's own client mutation id names the caller's request, not this one.
    req.headers.erase("X-Client-Mutation-Id");
    if (!body.empty())
        req.headers.emplace("Content-Type", "application/json");
    req.remote_addr = caller.remote_addr;

    const Handler* found = nullptr;
    bool otherMethod = false;
    {
        std::lock_guard lock(m_routesMutex);
        for (Route& route : m_routes) {
            if (!route.compiled)
                route.compiled = &m_patterns->compiled(route.pattern);
            if (!std::regex_match(req.path, req.matches, *route.compiled))
                continue;
            if (route.method != method) {
                otherMethod = true;
                continue;
            }
            found = &route.handler;
            break;
        }
    }
    httplib::Response res;
    if (found)
        (*found)(req, res);
    else
        sendError(res, otherMethod ? 405 : 404);
    if (res.status == -1)
        res.status = 200; // the library's default for a handler that set no status
    return InternalAnswer{res.status, res.body, res.get_header_value("Content-Type")};
}

void Router::get(const std::string& pattern, Handler handler)
{
    remember(pattern, "GET", handler);
    m_server.Get(pattern, wrap(std::move(handler)));
}

void Router::post(const std::string& pattern, Handler handler)
{
    remember(pattern, "POST", handler);
    m_server.Post(pattern, wrap(std::move(handler)));
}

void Router::put(const std::string& pattern, Handler handler)
{
    remember(pattern, "PUT", handler);
    m_server.Put(pattern, wrap(std::move(handler)));
}

void Router::patch(const std::string& pattern, Handler handler)
{
    remember(pattern, "PATCH", handler);
    m_server.Patch(pattern, wrap(std::move(handler)));
}

void Router::del(const std::string& pattern, Handler handler)
{
    remember(pattern, "DELETE", handler);
    m_server.Delete(pattern, wrap(std::move(handler)));
}

void Router::finish()
{
    // The library tries routes in the order they were registered, so these come last: a path
    // that a route takes with another method answers 405, everything else 404. Which of the two
    // is worked out when such a request comes: registering a 405 route per missing method had
    // the library compile every pattern four more times, most of every start of the service.
    const auto fallback = wrap([this](const httplib::Request& req, httplib::Response& res) {
        sendError(res, takenWithAnotherMethod(req.path) ? 405 : 404);
    });
    const auto notFound = wrap([](const httplib::Request&, httplib::Response& res) { sendError(res, 404); });
    const std::string any = ".*";
    m_server.Get(any, fallback);
    m_server.Post(any, fallback);
    m_server.Put(any, fallback);
    m_server.Patch(any, fallback);
    m_server.Delete(any, fallback);
    m_server.Options(any, notFound);
}

bool Router::takenWithAnotherMethod(const std::string& path)
{
    // Only called for a method no route of the path answers, so any pattern that matches
    // belongs to a route of another method.
    for (const auto& [pattern, methods] : m_methods)
        if (std::regex_match(path, m_patterns->compiled(pattern)))
            return true;
    return false;
}

} // namespace kvts
