#pragma once
// The service's side of the client's offline synchronisation, for end-to-end tests of it.
//
// Routes (under /v1/companies/{token}/sync/, routes_sync.cpp):
//   GET  bootstrap                   {"cursor"}: the end of the dossier's change log
//   GET  pull?since=&limit=          {"changes": [{"resource", "id", "op", "data", "version"}], "cursor",
//                                    "has_more", "full_resync"}; limit 1..1000, 500 when absent
//   POST push {"device", "mutations"} {"results": [...]}, one per change, applied in order
//   GET  conflicts?status=open|resolved|all   the dossier's conflicts (a list; {"data": list} by switch)
//   POST conflicts/{id}/resolve {"choice": "client"|"server"|"merge", "data"?}  {"data": record}
//
// A pushed change is applied through the handler that the request it stands for would reach
// (sync_routing.h), with the pusher's session, so it is checked and stored as a direct write
// is. Its result:
//   "applied"   {"id", "data": the record as its GET answers it, "version"}
//   "duplicate" the same, for a client mutation id already applied (nothing applied again)
//   "conflict"  {"conflict": {"id", "server_data", "fields", "server_version"}}: its
//               "base_version" is not the record's version; the conflict joins the open list
//   "rejected"  {"errors", "message"}: the handler refused it, the change cannot be routed,
//               or its data holds a negative (temporary) id, which is also counted
//
// Direct writes on the routed paths (the client's replay, and its writes made online) pass
// through directWrite(): a repeated "X-Client-Mutation-Id" is answered as the first time
// without being applied again; a negative id answers 422 (counted); by switch the next ones
// answer 409 {"conflict"}; what the handler accepted is versioned and logged.
//
// Every applied write (push, direct write, conflict settled on the client's side, a record
// edited elsewhere) raises the record's version by one (a creation starts at 1, a record
// never written is at 1) and lands in the dossier's change log that pull reads. The dossier's
// own answer and the records of the versioned collections (lists and single records, the
// lines inside a document too) carry their "version" whenever they are read, so a client that
// keeps them knows which version an offline change was made on. The versions,
// ledger, log and conflicts live in the service's database (schema.cpp).
//
// Threads: pushes, routed writes, resolutions and edits run one at a time (their own lock,
// taken before the data lock and never inside it); the switches have a lock of their own.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/router.h"
#include "sync/sync_routing.h"

namespace httplib {
struct Request;
struct Response;
} // namespace httplib

namespace kvts {

using Json = nlohmann::ordered_json;

class DataStore;
struct DossierContext;

// Which results a push leaves out of its answer.
struct PushOmission {
    std::set<std::string> clientMutationIds;
    bool everyOther = false;   // the second, fourth, ... change of the push
    bool applyOmitted = false; // applied all the same (the answer lost them), else not applied
    std::optional<int> times;  // pushes it applies to; none until cleared
};

struct SyncLedgerRow {
    std::string company;
    std::string clientMutationId;
    std::string status; // "applied", "conflict" or "rejected": the latest outcome
    std::optional<std::int64_t> id;
    std::optional<std::int64_t> version;
};

struct SyncState {
    std::vector<SyncLedgerRow> ledger;
    // dossier token -> resource -> record id -> version
    std::map<std::string, std::map<std::string, std::map<std::int64_t, std::int64_t>>> versions;
    std::int64_t negativeKeysSeen = 0;
    std::map<std::string, std::int64_t> appliedCountById;

    // {"ledger": [{"client_mutation_id", "status", "id", "version", "company"}],
    //  "versions": {token: {resource: {"<id>": version}}}, "negative_keys_seen", "applied_count_by_id"}
    Json toJson() const;
};

// A record changed behind the client's back.
struct SyncEdit {
    Json record;
    std::int64_t version = 0;
};

class SyncHub {
public:
    explicit SyncHub(DataStore& store);

    // The running server's router (handed over requests go through it); null while stopped.
    void attach(Router* router);

    void bootstrap(const httplib::Request& req, httplib::Response& res);
    void pull(const httplib::Request& req, httplib::Response& res);
    void push(const httplib::Request& req, httplib::Response& res);
    void conflicts(const httplib::Request& req, httplib::Response& res);
    void resolve(const httplib::Request& req, httplib::Response& res);
    // The router's write hook.
    void directWrite(const httplib::Request& req, httplib::Response& res, const Router::Handler& handler);
    // The router's read hook: puts each versioned record's "version" in a read's answer.
    void stampVersions(const httplib::Request& req, httplib::Response& res);

    // ---- switches ----
    void omitPushResults(PushOmission omission);
    // The next pull of that dossier (of any dossier when empty) answers "full_resync" true.
    void fullResyncOnNextPull(const std::string& company);
    // The conflict list answers {"data": [...]} instead of the bare list.
    void wrapConflictList(bool wrapped);
    // The next `times` direct writes of an existing record (until cleared when none) answer 409
    // with the record's current state as the conflict, instead of being applied.
    void conflictOnReplay(std::optional<int> times);
    void clearSwitches();

    // Changes fields of a record as another user would (through its update route), raising
    // its version and logging the change. Throws std::invalid_argument for a dossier,
    // resource or record it cannot change so, with the reason.
    SyncEdit editElsewhere(const std::string& company, const std::string& resource, std::int64_t id,
                           const Json& changes);

    SyncState state();

private:
    struct Applied {
        std::optional<std::int64_t> id;
        Json data;
        std::optional<std::int64_t> version;
    };
    struct Answer {
        int status = 0;
        std::string body;
        std::string contentType;
    };

    Json applyPushed(const DossierContext& dossier, const Json& mutation, const httplib::Request& caller);
    // Versions and logs a write its handler accepted; `answer` is what the handler answered.
    Applied recordApplied(RoutedWrite change, const Answer& answer, const httplib::Request& caller);
    // The record as its GET answers it now; `answer` (a write's answer) stands in for
    // records that have no GET of their own.
    Json currentRecord(const RoutedWrite& change, std::optional<std::int64_t> id, const Json& answer,
                       const httplib::Request& caller);
    // Adds an open conflict and gives its details as a push result carries them.
    Json openConflict(const RoutedWrite& change, const WriteRequest& request, const std::string& clientMutationId,
                      const Json& clientData, const httplib::Request& caller);
    void rememberOutcome(const std::string& company, const std::string& clientMutationId, const std::string& status,
                         const RoutedWrite& change, const Applied* applied, const Answer* answer);
    void countNegativeKey();
    Router::InternalAnswer hand(const std::string& method, const std::string& path, const std::string& body,
                                const httplib::Request& caller);

    bool takeOmission(PushOmission& omission);
    bool takeFullResync(const std::string& company);
    bool takeReplayConflict();

    DataStore& m_store;
    Router* m_router = nullptr;
    std::mutex m_writes; // one sync-aware write at a time

    std::mutex m_switches;
    std::optional<PushOmission> m_omission;
    std::set<std::string> m_fullResync;
    bool m_wrapConflicts = false;
    bool m_replayConflicts = false;
    std::optional<int> m_replayConflictsLeft;
};

} // namespace kvts
