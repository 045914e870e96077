/*
 * Runs a small HTTP server on its own thread that answers PDF bytes for the links sign() hands
 * out. sign() files an address under a growing number; the GET handler finds it by that number and
 * asks the resolver for the bytes, falling back on bytesOf(). Callers and the server's threads
 * share the links and the resolver under m_mutex, while m_lifecycle keeps start() and stop()
 * apart. Links are kept over a restart, but their URLs carry the port of the moment, so sign after
 * start().
 */
#include "core/signed_file_host.h"

#include "core/http_util.h"
#include "documents/routes_documents.h"

#include <httplib.h>

#include <sys/socket.h>

#include <chrono>
#include <stdexcept>

namespace kvts {

namespace {

constexpr const char* kFileHost = "127.0.0.1";

} // namespace

SignedFileHost::SignedFileHost() = default;

SignedFileHost::~SignedFileHost() { stop(); }

void SignedFileHost::start()
{
    std::lock_guard lock(m_lifecycle);
    if (m_thread.joinable())
        return;
    auto server = std::make_unique<httplib::Server>();
    server->set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    server->set_keep_alive_max_count(1);
    server->set_keep_alive_timeout(2);
    server->Get("/signed/(\\d+)", [this](const httplib::Request& req, httplib::Response& res) {
        m_log.record(req);
        Link link;
        Resolver resolve;
        {
            // The lock covers just the lookup and the copies. The resolver runs after it is
            // released, so a slow one holds up no other link and it may itself call sign().
            std::lock_guard links(m_mutex);
            resolve = m_resolver;
            const auto it = m_links.find(std::stoll(req.matches[1].str()));
            if (it == m_links.end() || req.get_param_value("signature") != it->second.signature) {
                sendError(res, 403);
                return;
            }
            link = it->second;
        }
        std::optional<std::string> bytes;
        if (resolve)
            bytes = resolve(link.address);
        res.set_content(bytes ? std::move(*bytes) : bytesOf(link.address), "application/pdf");
    });
    // Paths the route does not match are logged here. The handler's own 403 is already logged and
    // does not pass the test for 404.
    server->set_error_handler([this](const httplib::Request& req, httplib::Response& res) {
        if (res.status == 404)
            m_log.record(req);
    });
    const int bound = server->bind_to_any_port(kFileHost);
    if (bound <= 0)
        throw std::runtime_error("the signed file host cannot listen");
    auto finished = std::make_shared<std::atomic<bool>>(false);
    // The thread keeps a plain pointer, which stays valid when the unique_ptr moves into m_server
    // below.
    httplib::Server* raw = server.get();
    m_thread = std::thread([raw, finished] {
        raw->listen_after_bind();
        finished->store(true);
    });
    while (!raw->is_running() && !finished->load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (finished->load()) {
        m_thread.join();
        throw std::runtime_error("the signed file host stopped as it started");
    }
    m_server = std::move(server);
    m_port = bound;
}

void SignedFileHost::stop()
{
    std::lock_guard lock(m_lifecycle);
    if (!m_thread.joinable())
        return;
    // stop() makes the listen call return, which lets the join end; the server may be destroyed
    // only after that, as the thread still uses it.
    m_server->stop();
    m_thread.join();
    m_server.reset();
    m_port = 0;
}

std::string SignedFileHost::rootUrl() const
{
    return "http://" + std::string(kFileHost) + ":" + std::to_string(port());
}

std::string SignedFileHost::sign(const std::string& address)
{
    std::lock_guard lock(m_mutex);
    const long long id = ++m_signed;
    // The first link gets "s104760" (1 * 104729 + 31) and the second "s209489", even for the same
    // address.
    const std::string signature = "s" + std::to_string(id * 104729 + 31);
    m_links[id] = Link{address, signature};
    return rootUrl() + "/signed/" + std::to_string(id) + "?signature=" + signature + "&expires=300";
}

std::string SignedFileHost::bytesOf(const std::string& address)
{
    return multiPagePdf("Stored copy", {"Address: " + address}, 2);
}

void SignedFileHost::setResolver(Resolver resolver)
{
    std::lock_guard lock(m_mutex);
    m_resolver = std::move(resolver);
}

} // namespace kvts
