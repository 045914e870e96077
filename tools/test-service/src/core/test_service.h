#pragma once
// kvts::TestService: a stand-in for the accounting service, for tests and local runs.
// Test tooling only; it never ships with the client.
//
// It serves the service's REST interface under /v1 on 127.0.0.1, with its data in
// SQLite (in memory unless a file is given), created and seeded at every start with the
// demo data of seed.h. Each feature group of endpoints lives in a routes_<group>.cpp of
// its own, in the folder of its area (src/<area>/, README.md), registered from
// core/routes.cpp; the first ones were:
//   GET  /v1/ping                 reachability probe (no session needed)
//   POST /v1/auth/login           password sign-in, with the authenticator second factor
//   POST /v1/auth/demo            a session of the demo account
//   GET  /v1/auth/me              the signed-in user
//   POST /v1/auth/logout          ends the session of the bearer token
//   GET  /v1/companies            the dossiers the signed-in user may open (a JSON array)
// A second loopback host (signed_file_host.h) serves the signed download links the service
// hands out, so that they lie outside the service's origin as real ones do.
// Failures answer the service's JSON error body: {"message"} with "code" when the failure
// has one and "errors" (field -> messages) on a 422; 401 for a missing or unknown token.
//
// In-process use (a test):
//
//     kvts::TestService service;
//     service.start();                       // port 0: any free port
//     auto base = service.baseUrl();         // "http://127.0.0.1:<port>/v1"
//     const auto& seed = service.seed();     // e-mails, dossier tokens, ...
//     // password: service.options().seed.password, second factor: ....seed.totpCode
//
//     // Fault switches (patterns: the exact path, or a prefix ending in "*"; the path
//     // includes "/v1"; see faults.h):
//     service.addDelay("/v1/companies", std::chrono::milliseconds(300));
//     service.forceAnswer("/v1/companies", {.status = 429, .retryAfter = "2"}, 1);  // next request only
//     service.forceAnswer("/v1/me/x", {.status = 200, .fillerBytes = 1500000000});  // 1.5 GB, made as sent
//     service.dropConnections("/v1/auth/*", 2);   // next two requests under /v1/auth/
//     service.holdAnswers("/v1/companies/t/sync/push", std::chrono::minutes(1), 1);  // handled, then held
//     service.dropAnswers("/v1/companies/t/sync/push", 1);  // handled, then the connection closes
//     service.clearFaults();                 // the sync switches below too
//     service.releaseDelays();               // delayed and held requests that arrived answer at once
//
//     // The dossiers' offline synchronisation (sync_hub.h): switches, and what it holds.
//     service.omitPushResults({.clientMutationIds = {"m-2"}, .times = 1});
//     service.fullResyncOnNextPull(token);
//     service.wrapConflictList(true);
//     service.conflictOnReplay(1);
//     service.editElsewhere(token, "third_parties", 12, {{"name", "Changed"}});
//     service.syncState().negativeKeysSeen;
//
//     // What the service received (control requests excluded):
//     for (const auto& r : service.requests()) { r.method; r.path; r.query; r.header("Authorization"); r.body; }
//     service.clearRequests();
//
//     service.stop();                        // also done by the destructor
//
// tests/support/test_service_fixture.h wraps this for GoogleTest.
//
// Out of process: `kestravon-test-service --port N [--db FILE]` prints
// "listening on 127.0.0.1:<port>" as its first line and runs until SIGINT or SIGTERM.
// The same switches and the log are reached through /__control/ on the same port (see
// routes_control.cpp). The seeded password and second-factor code come from the
// environment variables KESTRAVON_TS_PASSWORD and KESTRAVON_TS_TOTP_CODE when set.
//
// Threads: requests are served on the HTTP library's worker threads; the data sits
// behind one lock, the switches and the log behind their own. Every member function may
// be called from any thread. start() ignores SIGPIPE for the process when it was left at
// its default, because a client that hangs up mid-answer must not end the test program.
// stop() ends running delays at once; it may wait up to two seconds for a client that
// connected and never sent its request.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "books/seed_books.h"
#include "core/database.h"
#include "core/faults.h"
#include "core/request_log.h"
#include "core/seed.h"
#include "sync/sync_hub.h"

namespace kvts {

class RoutePatterns;
class UpdateFeed;

// The data of a fresh seed with one set of secrets, made once and copied into every service
// started from it. Seeding is most of what a service costs to make (several times more under
// the sanitizers), and a suite that starts one service per case would otherwise seed the
// same data for each. A copy belongs to its service alone: what one service changes reaches
// neither the image nor another service.
class SeedImage {
public:
    explicit SeedImage(SeedOptions options = {});

    const SeedOptions& options() const { return m_options; }
    const SeedFacts& facts() const { return m_facts; }
    // Replaces what the in-memory database `db` holds with a copy of the image.
    void copyInto(Database& db) const;
    // The compiled route patterns every service made from the image shares (core/router.h).
    const std::shared_ptr<RoutePatterns>& routePatterns() const { return m_patterns; }

private:
    SeedOptions m_options;
    SeedFacts m_facts;
    std::string m_bytes; // the seeded database, as SQLite serialises it
    std::shared_ptr<RoutePatterns> m_patterns;
};

class TestService {
public:
    struct Options {
        // SQLite file for the data; empty keeps it in memory. A file is wiped and seeded
        // again at every start; a file holding someone else's data is refused.
        std::string databasePath;
        SeedOptions seed;
        // When given, the in-memory data starts as a copy of it instead of being seeded
        // (its secrets replace `seed`); not with a file.
        std::shared_ptr<const SeedImage> image;
    };

    TestService();
    explicit TestService(Options options);
    ~TestService();
    TestService(const TestService&) = delete;
    TestService& operator=(const TestService&) = delete;

    // Listens on 127.0.0.1:`port` (0 picks a free port) in a background thread and
    // returns once requests are accepted. Throws std::runtime_error when it cannot listen
    // and std::logic_error when already running. May be called again after stop(); the
    // data then persists, sessions included.
    void start(int port = 0);
    void stop();
    bool isRunning() const;

    int port() const;            // 0 while stopped
    std::string rootUrl() const; // "http://127.0.0.1:<port>"
    std::string baseUrl() const; // "http://127.0.0.1:<port>/v1"

    const Options& options() const;
    const SeedFacts& seed() const;
    // The maker's update feed (account_security/update_feed.h).
    UpdateFeed& updates();

    // A session for a seeded account without going through sign-in; gives its bearer token.
    // Throws std::invalid_argument for an unknown e-mail.
    std::string issueToken(std::string_view email);

    // The seeded data by name: a dossier's books, and the changes tests make (seed_books.h).
    SeedData data() { return SeedData(store()); }

    // Runs `work` with the database, under the service's data lock.
    template <class F>
    decltype(auto) withDatabase(F&& work)
    {
        return store().run(std::forward<F>(work));
    }

    // ---- fault switches; `times` = the next N matching requests, none = until cleared ----
    void addDelay(std::string pattern, std::chrono::milliseconds delay, std::optional<int> times = std::nullopt);
    void forceAnswer(std::string pattern, ForcedAnswer answer, std::optional<int> times = std::nullopt);
    // Shorthand for forceAnswer with the generated error body of `status`.
    void forceStatus(std::string pattern, int status, std::optional<int> times = std::nullopt);
    void dropConnections(std::string pattern, std::optional<int> times = std::nullopt);
    // Acting once the request has been handled (the change it asks for is made): its answer
    // waits `hold` (or until releaseDelays()), or its connection closes without an answer.
    void holdAnswers(std::string pattern, std::chrono::milliseconds hold, std::optional<int> times = std::nullopt);
    void dropAnswers(std::string pattern, std::optional<int> times = std::nullopt);
    // Also ends the sync switches.
    void clearFaults();
    // Called (on the control request's thread) each time the control route cuts the whole
    // service, every connection set to be dropped; the data may be changed from there.
    void onCut(std::function<void()> listener);
    // Lets the delayed requests that have arrived (those in the log) answer at once; later ones
    // still wait. A test holds an answer back with a long delay and releases it once it has done
    // what must come first.
    void releaseDelays();

    // ---- request log ----
    std::vector<LoggedRequest> requests() const;
    // The logged requests to exactly this path, in arrival order.
    std::vector<LoggedRequest> requestsTo(std::string_view path) const;
    void clearRequests();

    // ---- offline synchronisation (sync_hub.h) ----
    void omitPushResults(PushOmission omission);
    // The next pull of that dossier (of any dossier when empty) answers "full_resync" true.
    void fullResyncOnNextPull(const std::string& dossierToken = {});
    void wrapConflictList(bool wrapped);
    void conflictOnReplay(std::optional<int> times = std::nullopt);
    // A change made by someone else: fields of a record changed through its update route, its
    // version raised and the change logged for pulls. Throws std::invalid_argument when it cannot.
    SyncEdit editElsewhere(const std::string& dossierToken, const std::string& resource, std::int64_t id,
                           const Json& changes);
    SyncState syncState();

    // ---- the second host, where signed download links point ----
    // "http://127.0.0.1:<another port>"; files/preview-url signs addresses there.
    std::string signedFileHostUrl() const;
    // What that host received, headers included, in arrival order.
    std::vector<LoggedRequest> signedFileRequests() const;

private:
    DataStore& store();

    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace kvts
