#pragma once
// Registers the service's routes so that every request is first logged and put through
// the fault switches (delay, drop, forced answer) before its handler runs; requests no
// route takes get the service's JSON 404 (or 405 for a known path with another method).
//
// Handler patterns are regular expressions matched against the whole decoded path, as
// the HTTP library does (captures in req.matches).
//
// A request can also be handed to the routes from inside the service (dispatch): the sync
// push applies each change it carries through the same handler a request of its own would
// reach, so a change pushed and a change sent alone are checked and stored alike.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

namespace kvts {

class FaultTable;
class RequestLog;
struct FaultPlan;

// The routes' patterns, each compiled once for every router handed the same set: the services
// a suite starts from one seed image share it (SeedImage::routePatterns), so a case's service
// does not compile again the hundreds of patterns the cases before it compiled, which was a
// fifth of what the offline crash tests' services cost. A compiled pattern is only read once
// made, so services running side by side match with it at once.
class RoutePatterns {
public:
    const std::regex& compiled(const std::string& pattern);

private:
    std::mutex m_mutex;
    std::map<std::string, std::unique_ptr<const std::regex>> m_compiled;
};

class Router {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    // Runs instead of the handler of every write (POST, PUT, PATCH or DELETE) that passed
    // the switches, and calls the handler itself when it lets the write through.
    using WriteHook = std::function<void(const httplib::Request&, httplib::Response&, const Handler&)>;

    // Runs after the handler of every read (GET) that passed the switches, with its answer.
    using ReadHook = std::function<void(const httplib::Request&, httplib::Response&)>;

    // What a request handed over from inside the service was answered.
    struct InternalAnswer {
        int status = 0;
        std::string body;
        std::string contentType;
        bool succeeded() const { return status >= 200 && status < 300; }
    };

    Router(httplib::Server& server, RequestLog& log, FaultTable& faults, std::shared_ptr<RoutePatterns> patterns);
    ~Router();

    void get(const std::string& pattern, Handler handler);
    void post(const std::string& pattern, Handler handler);
    void put(const std::string& pattern, Handler handler);
    void patch(const std::string& pattern, Handler handler);
    void del(const std::string& pattern, Handler handler);

    // Registers the catch-all answers; call after every route.
    void finish();

    // Set before the server starts.
    void setWriteHook(WriteHook hook);
    void setReadHook(ReadHook hook);

    // Runs the handler that a request of `method` on `path` (with "/v1", no query) would
    // reach, with `body` and the headers of `caller` (its session above all). The request is
    // neither logged nor put through the switches nor the write hook: it is part of the
    // caller's. A path no route takes answers 404, or 405 when another method takes it.
    InternalAnswer dispatch(const std::string& method, const std::string& path, const std::string& body,
                            const httplib::Request& caller);

private:
    struct Route {
        std::string method;
        std::string pattern;
        Handler handler;
        const std::regex* compiled = nullptr; // found at the first dispatch that looks at it
    };

    Handler wrap(Handler handler);
    // Logs the request and applies the switches; true when they took the request over.
    // `plan` tells what acts once the handler has run; `arrival` is the release count taken
    // as the request arrived.
    bool intercept(const httplib::Request& req, httplib::Response& res, FaultPlan& plan, std::uint64_t& arrival);
    void remember(const std::string& pattern, const char* method, const Handler& handler);
    // Whether a route of any method takes `path` (the routes' patterns, compiled at first use).
    bool takenWithAnotherMethod(const std::string& path);

    httplib::Server& m_server;
    RequestLog& m_log;
    FaultTable& m_faults;
    std::map<std::string, std::set<std::string>> m_methods; // pattern -> methods it answers
    std::shared_ptr<RoutePatterns> m_patterns;
    WriteHook m_writeHook;
    ReadHook m_readHook;
    std::mutex m_routesMutex;    // the lazily compiled patterns of m_routes
    std::vector<Route> m_routes; // in registration order, which is the order they are tried in
};

} // namespace kvts
