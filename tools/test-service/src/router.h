#pragma once
// Registers the service's routes so that every request is first logged and put through
// the fault switches (delay, drop, forced answer) before its handler runs; requests no
// route takes get the service's JSON 404 (or 405 for a known path with another method).
//
// Handler patterns are regular expressions matched against the whole decoded path, as
// the HTTP library does (captures in req.matches).
#include <functional>
#include <map>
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

class Router {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    Router(httplib::Server& server, RequestLog& log, FaultTable& faults);

    void get(const std::string& pattern, Handler handler);
    void post(const std::string& pattern, Handler handler);
    void put(const std::string& pattern, Handler handler);
    void patch(const std::string& pattern, Handler handler);
    void del(const std::string& pattern, Handler handler);

    // Registers the catch-all answers; call after every route.
    void finish();

private:
    Handler wrap(Handler handler);
    // Logs the request and applies the switches; true when they took the request over.
    bool intercept(const httplib::Request& req, httplib::Response& res);
    void remember(const std::string& pattern, const char* method);
    // Whether a route of any method takes `path` (the routes' patterns, compiled at first use).
    bool takenWithAnotherMethod(const std::string& path);

    httplib::Server& m_server;
    RequestLog& m_log;
    FaultTable& m_faults;
    std::map<std::string, std::set<std::string>> m_methods; // pattern -> methods it answers
    std::once_flag m_compiled;
    std::vector<std::regex> m_patterns;
};

} // namespace kvts
