/*
 * Runs the test service in-process: a database seeded at construction, an HTTP server on a thread
 * of its own, and beside it the signed file host. Impl holds all state; start() builds a new
 * server and router around it and stop() tears these down, while the data, the request log and the
 * fault table last until the object is destroyed. Most public methods just pass on to the fault
 * table, the sync hub or the log, so tests can steer the service while it answers. SeedImage seeds
 * one database and lets services start from a copy of its bytes.
 */
#include "core/test_service.h"

#include "account_security/update_feed.h"

#include "core/http_util.h"
#include "core/router.h"
#include "core/routes.h"
#include "core/schema.h"
#include "core/sessions.h"
#include "core/signed_file_host.h"
#include "sync/sync_hub.h"

#include <httplib.h>
#include <sqlite3.h>

#include <sys/socket.h>

#include <atomic>
#include <cstring>
#include <csignal>
#include <cstdio>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace kvts {

namespace {

constexpr const char* kHost = "127.0.0.1";
// Request bodies above this are refused with 413 before any handler runs. The largest a client
// sends is one chunk of document imports: 20 files of at most 25 MiB, with the parts' headers.
constexpr std::size_t kMaxBodyBytes = 520u * 1024u * 1024u;

// Writing to a socket the other side has closed raises SIGPIPE, whose default action ends the
// process, and with it the tests running in it. It is replaced only while it still has that
// default, so a handler the host program installed stays in place.
void ignoreSigpipeByDefault()
{
    struct sigaction current {};
    if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGPIPE, &ignore, nullptr);
    }
}

// The options as the service runs with them: a service made from an image signs in with the
// secrets the image was seeded with.
TestService::Options withImageSecrets(TestService::Options options)
{
    // Without an image the options pass unchanged. With one, its seed options replace the
    // caller's, because the accounts in its bytes were made with them.
    if (options.image) {
        if (!options.databasePath.empty())
            throw std::invalid_argument("a seed image is copied into an in-memory database only");
        options.seed = options.image->options();
    }
    return options;
}

} // namespace

SeedImage::SeedImage(SeedOptions options)
    : m_options(std::move(options)), m_patterns(std::make_shared<RoutePatterns>())
{
    Database db("");
    prepareDatabase(db);
    createSchema(db);
    m_facts = seedDemoData(db, m_options);
    sqlite3_int64 size = 0;
    // With flags of 0 SQLite returns a buffer of its own that the caller must free, hence the copy
    // into m_bytes and the sqlite3_free after it.
    unsigned char* bytes = sqlite3_serialize(db.handle(), "main", &size, 0);
    if (!bytes)
        throw DatabaseError("the seeded database cannot be serialised");
    m_bytes.assign(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
    sqlite3_free(bytes);
}

void SeedImage::copyInto(Database& db) const
{
    // SQLite takes the buffer over and frees it with the connection.
    auto* copy = static_cast<unsigned char*>(sqlite3_malloc64(m_bytes.size()));
    if (!copy)
        throw DatabaseError("no memory for a copy of the seeded database");
    std::memcpy(copy, m_bytes.data(), m_bytes.size());
    const auto size = static_cast<sqlite3_int64>(m_bytes.size());
    // The two sizes are the length of the content and the capacity of the buffer, equal here.
    // RESIZEABLE lets SQLite grow the buffer on later writes, which is why it must come from
    // sqlite3_malloc64. FREEONCLOSE also makes SQLite free it when this call fails, so the throw
    // below has nothing to release.
    if (sqlite3_deserialize(db.handle(), "main", copy, size, size,
                            SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE)
        != SQLITE_OK)
        throw DatabaseError(std::string("the seeded database cannot be copied: ") + sqlite3_errmsg(db.handle()));
    // Foreign key enforcement belongs to the connection and is not stored in the database's bytes,
    // so each copy has to switch it on.
    db.execScript("PRAGMA foreign_keys = ON;");
}

struct TestService::Impl {
    // Members are initialised in the order of their declarations, whatever this list says: options
    // must stay ahead of patterns, store and context, which read it. opts has been moved from by
    // then, so the list reads the member.
    explicit Impl(Options opts)
        : options(withImageSecrets(std::move(opts))), store(options.databasePath),
          context{store, options.seed, &signedFiles, &updates}
    {
        facts = store.run([this](Database& db) {
            // An image already holds the schema and the rows, so this branch creates neither and
            // takes over the facts recorded with them.
            if (options.image) {
                options.image->copyInto(db);
                return options.image->facts();
            }
            prepareDatabase(db);
            createSchema(db);
            return seedDemoData(db, options.seed);
        });
    }

    // Runs once for each server start() makes, before it is bound. What it registers refers to
    // members of this Impl, which must therefore outlive the server.
    void configure(httplib::Server& server)
    {
        // The library's default also sets SO_REUSEPORT, which would let a second service
        // share the port and take half of the requests; a port stays ours alone.
        server.set_socket_options([](socket_t sock) {
            int yes = 1;
            setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        });
        server.set_payload_max_length(kMaxBodyBytes);
        // One request per connection: an idle kept-alive connection would hold a worker
        // thread, and so stop(), for seconds. The wait for a silent client is kept short.
        server.set_keep_alive_max_count(1);
        server.set_keep_alive_timeout(2);
        server.set_error_handler(
            httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
                // Only answers that have no body yet (413 and the like from the library).
                if (!res.body.empty() || res.has_header("Content-Type"))
                    return httplib::Server::HandlerResponse::Unhandled;
                sendError(res, res.status);
                return httplib::Server::HandlerResponse::Handled;
            }));
        server.set_exception_handler([](const httplib::Request& req, httplib::Response& res, std::exception_ptr ep) {
            std::string what = "unknown failure";
            // An exception_ptr can be read only by throwing it again. Something thrown that is no
            // std::exception keeps the text "unknown failure"; in both cases the text goes to
            // stderr and the client gets a 500.
            try {
                if (ep)
                    std::rethrow_exception(ep);
            } catch (const std::exception& e) {
                what = e.what();
            } catch (...) {
            }
            std::fprintf(stderr, "kestravon-test-service: %s %s failed: %s\n", req.method.c_str(), req.path.c_str(),
                         what.c_str());
            sendError(res, 500);
        });

        // The listener is copied under the lock and called outside it, so it may call onCut()
        // itself without a deadlock.
        registerControlRoutes(server, faults, log, sync, [this] {
            std::function<void()> listener;
            {
                std::lock_guard lock(cutMutex);
                listener = cutListener;
            }
            if (listener)
                listener();
        });
        registerUpdateControlRoutes(server, updates);
        router = std::make_unique<Router>(server, log, faults, patterns);
        // First, so that no broader dossier pattern of another family takes these paths.
        registerSyncRoutes(*router, sync);
        registerServiceRoutes(*router, context);
        router->finish();
        sync.attach(router.get());
    }

    Options options;
    // The image's when there is one, else the service's own, kept over its restarts.
    std::shared_ptr<RoutePatterns> patterns =
        options.image ? options.image->routePatterns() : std::make_shared<RoutePatterns>();
    DataStore store;
    SignedFileHost signedFiles;
    UpdateFeed updates;
    RouteContext context;
    SeedFacts facts;
    FaultTable faults;
    RequestLog log;
    // Built from store, so it has to be declared after it.
    SyncHub sync{store};
    std::mutex cutMutex;
    std::function<void()> cutListener;

    mutable std::mutex lifecycle; // server, router, thread
    std::unique_ptr<httplib::Server> server;
    std::unique_ptr<Router> router; // the running server's handlers point into it
    std::thread thread;
    std::atomic<int> port{0};
};

TestService::TestService() : TestService(Options{}) {}

TestService::TestService(Options options) : m_impl(std::make_unique<Impl>(std::move(options))) {}

// Destroying a std::thread that is still joinable terminates the process, so the server is stopped
// before Impl goes.
TestService::~TestService() { stop(); }

void TestService::start(int port)
{
    if (port < 0 || port > 65535)
        throw std::invalid_argument("port out of range: " + std::to_string(port));
    std::lock_guard lock(m_impl->lifecycle);
    if (m_impl->thread.joinable())
        throw std::logic_error("the test service is already running");

    ignoreSigpipeByDefault();
    // Counterpart of the interrupt() in stop(), so that a service can be started again.
    m_impl->faults.resume();
    auto server = std::make_unique<httplib::Server>();
    m_impl->configure(*server);

    // Port 0 lets the system choose a free port. A given port comes back as itself or as -1:
    // start(8080) yields 8080 or fails, and never moves to another port.
    const int bound = port == 0 ? server->bind_to_any_port(kHost) : (server->bind_to_port(kHost, port) ? port : -1);
    if (bound <= 0)
        throw std::runtime_error("the test service cannot listen on " + std::string(kHost) + ":"
                                 + std::to_string(port));

    // Shared by the thread and this function, since the thread sets it long after start() has
    // returned.
    auto finished = std::make_shared<std::atomic<bool>>(false);
    httplib::Server* raw = server.get();
    m_impl->thread = std::thread([raw, finished] {
        raw->listen_after_bind();
        finished->store(true);
    });
    // stop() can only end a server that has entered its accept loop.
    while (!raw->is_running() && !finished->load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The accept loop has already ended, so the join is brief. It leaves the thread not joinable,
    // which the check at the top needs for a later start().
    if (finished->load()) {
        m_impl->thread.join();
        throw std::runtime_error("the test service stopped as it started");
    }
    m_impl->server = std::move(server);
    // isRunning() and rootUrl() read the port without the lock, so it is set only once the server
    // is running.
    m_impl->port = bound;
    m_impl->signedFiles.start();
}

void TestService::stop()
{
    std::lock_guard lock(m_impl->lifecycle);
    if (!m_impl->thread.joinable())
        return;
    // Both calls come before the join, which waits for the workers: a request still held by a
    // fault or a stall would keep stop() waiting.
    m_impl->faults.interrupt();
    m_impl->updates.releaseStalls();
    m_impl->server->stop();
    m_impl->thread.join(); // the library joins its workers before listen returns
    // The server goes before the router its handlers point into, and the sync hub lets go of the
    // router before that is destroyed.
    m_impl->server.reset();
    m_impl->sync.attach(nullptr);
    m_impl->router.reset();
    m_impl->port = 0;
    // Stopped last, when no worker is left that could still sign a link.
    m_impl->signedFiles.stop();
}

bool TestService::isRunning() const { return m_impl->port.load() != 0; }

int TestService::port() const { return m_impl->port.load(); }

std::string TestService::rootUrl() const { return "http://" + std::string(kHost) + ":" + std::to_string(port()); }

std::string TestService::baseUrl() const { return rootUrl() + "/v1"; }

const TestService::Options& TestService::options() const { return m_impl->options; }

const SeedFacts& TestService::seed() const { return m_impl->facts; }

UpdateFeed& TestService::updates() { return m_impl->updates; }

// Needs neither a password nor a running server, as it works on the store directly. The empty
// object leaves the session without device fields, and an inactive account is refused like an
// unknown one.
std::string TestService::issueToken(std::string_view email)
{
    return store().run([&](Database& db) {
        auto q = db.prepare("SELECT id FROM users WHERE email = ? AND is_active = 1;");
        if (!q.with(email).step())
            throw std::invalid_argument("no seeded account with that e-mail");
        return openSession(db, q.integer(0), "direct", Json::object());
    });
}

DataStore& TestService::store() { return m_impl->store; }

void TestService::addDelay(std::string pattern, std::chrono::milliseconds delay, std::optional<int> times)
{
    m_impl->faults.addDelay(std::move(pattern), delay, times);
}

void TestService::forceAnswer(std::string pattern, ForcedAnswer answer, std::optional<int> times)
{
    m_impl->faults.addAnswer(std::move(pattern), std::move(answer), times);
}

void TestService::forceStatus(std::string pattern, int status, std::optional<int> times)
{
    ForcedAnswer answer;
    answer.status = status;
    forceAnswer(std::move(pattern), std::move(answer), times);
}

void TestService::dropConnections(std::string pattern, std::optional<int> times)
{
    m_impl->faults.addDrop(std::move(pattern), times);
}

void TestService::holdAnswers(std::string pattern, std::chrono::milliseconds hold, std::optional<int> times)
{
    m_impl->faults.addHoldAfter(std::move(pattern), hold, times);
}

void TestService::dropAnswers(std::string pattern, std::optional<int> times)
{
    m_impl->faults.addDropAfter(std::move(pattern), times);
}

// Holds one listener: a new one replaces the last, and an empty function turns the notice off.
void TestService::onCut(std::function<void()> listener)
{
    std::lock_guard lock(m_impl->cutMutex);
    m_impl->cutListener = std::move(listener);
}

// Resets the sync hub's switches along with the faults. The request log, the cut listener and the
// data stay as they are.
void TestService::clearFaults()
{
    m_impl->faults.clear();
    m_impl->sync.clearSwitches();
}

void TestService::releaseDelays() { m_impl->faults.releaseArrived(); }

std::vector<LoggedRequest> TestService::requests() const { return m_impl->log.entries(); }

// Compares the whole path, so "/a" does not find "/a/1", and keeps the order of the log.
std::vector<LoggedRequest> TestService::requestsTo(std::string_view path) const
{
    std::vector<LoggedRequest> found;
    for (auto& entry : m_impl->log.entries())
        if (entry.path == path)
            found.push_back(std::move(entry));
    return found;
}

void TestService::clearRequests() { m_impl->log.clear(); }

void TestService::omitPushResults(PushOmission omission) { m_impl->sync.omitPushResults(std::move(omission)); }

void TestService::fullResyncOnNextPull(const std::string& dossierToken)
{
    m_impl->sync.fullResyncOnNextPull(dossierToken);
}

void TestService::wrapConflictList(bool wrapped) { m_impl->sync.wrapConflictList(wrapped); }

void TestService::conflictOnReplay(std::optional<int> times) { m_impl->sync.conflictOnReplay(times); }

SyncEdit TestService::editElsewhere(const std::string& dossierToken, const std::string& resource, std::int64_t id,
                                    const Json& changes)
{
    return m_impl->sync.editElsewhere(dossierToken, resource, id, changes);
}

SyncState TestService::syncState() { return m_impl->sync.state(); }

// Before start() and after stop() the port in this address is 0.
std::string TestService::signedFileHostUrl() const { return m_impl->signedFiles.rootUrl(); }

std::vector<LoggedRequest> TestService::signedFileRequests() const { return m_impl->signedFiles.requests(); }

} // namespace kvts
