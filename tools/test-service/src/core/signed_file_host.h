#pragma once
// A second host beside the service, as the storage that signed download links point to: its
// own HTTP server on another loopback port, so that the client sees a different origin. The
// service signs an address here (files/preview-url); the link then answers the file's bytes
// to anyone who holds it, without a session. Every request it receives is logged with its
// headers, so a test can check that no bearer token or device identity reached it.
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/request_log.h"

namespace httplib {
class Server;
}

namespace kvts {

class SignedFileHost {
public:
    SignedFileHost();
    ~SignedFileHost();
    SignedFileHost(const SignedFileHost&) = delete;
    SignedFileHost& operator=(const SignedFileHost&) = delete;

    // On any free loopback port; throws std::runtime_error when it cannot listen.
    void start();
    void stop();
    bool isRunning() const { return m_port.load() != 0; }
    int port() const { return m_port.load(); }
    std::string rootUrl() const; // "http://127.0.0.1:<port>"

    // A signed link to the file at `address`; signing the same address again gives another
    // link (another signature) to the same bytes.
    std::string sign(const std::string& address);
    // The bytes a link to `address` answers unless the resolver knows the address: a real
    // PDF of two pages that names the address.
    static std::string bytesOf(const std::string& address);
    // Gives the bytes of the addresses it knows (the service's own files), none for others.
    using Resolver = std::function<std::optional<std::string>(const std::string& address)>;
    void setResolver(Resolver resolver);

    std::vector<LoggedRequest> requests() const { return m_log.entries(); }
    void clearRequests() { m_log.clear(); }

private:
    struct Link {
        std::string address;
        std::string signature;
    };

    mutable std::mutex m_mutex; // m_links, m_signed, m_resolver
    Resolver m_resolver;
    std::map<long long, Link> m_links;
    long long m_signed = 0;
    RequestLog m_log;

    std::mutex m_lifecycle;
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    std::atomic<int> m_port{0};
};

} // namespace kvts
