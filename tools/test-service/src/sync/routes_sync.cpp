// The sync protocol of a dossier (what each route answers: sync_hub.h), and its test controls:
//
// POST /__control/sync/omit-results   {"ids": [client mutation ids]?, "every_other": bool?, "apply": bool?,
//                                      "times": n?}  the next pushes leave those results out
// POST /__control/sync/full-resync    {"company": token?}  the next pull (of that dossier) starts over
// POST /__control/sync/conflict-list  {"wrapped": bool}  the conflict list as {"data": [...]}
// POST /__control/sync/replay-conflicts {"times": n?}  direct writes of a record answer 409
// POST /__control/sync/edit-elsewhere {"company", "resource", "id", "changes": {...}}
//                                     -> {"data": the record, "version"}
// GET  /__control/state               the ledger, versions and counts (SyncState::toJson)
//
// POST /__control/clear also ends these switches.
#include "core/http_util.h"
#include "core/router.h"
#include "core/routes.h"
#include "sync/sync_hub.h"

#include <httplib.h>

#include <stdexcept>

namespace kvts {

namespace {

void syncOk(httplib::Response& res) { sendJson(res, 200, Json{{"status", "ok"}}); }

// "times" of a switch: none when absent, an error when it is not a whole number of at least 1.
bool readTimes(const Json& body, std::optional<int>& times, FieldErrors& errors)
{
    // False comes back only together with an added error. An absent field leaves times unset and
    // succeeds, and a switch without a count then lasts until it is replaced or cleared.
    const Json& value = jsonMember(body, "times");
    if (value.is_null())
        return true;
    // The upper bound keeps the value inside int for the cast below. 3 passes; 0, 2.0 and "3" do
    // not, since JSON reads 2.0 as a float. An unsigned number too large for long long turns
    // negative in the conversion and fails the first test.
    if (!value.is_number_integer() || value.get<long long>() < 1 || value.get<long long>() > 1000000000LL) {
        errors.add("times", "The times field must be a whole number of at least 1.");
        return false;
    }
    times = static_cast<int>(value.get<long long>());
    return true;
}

// An absent or null field means false. A field of another type also returns false but adds an
// error, so a caller must look at the errors before it acts on the flag.
bool flagOf(const Json& body, const char* key, FieldErrors& errors)
{
    const Json& value = jsonMember(body, key);
    if (value.is_null())
        return false;
    if (!value.is_boolean()) {
        errors.add(key, std::string("The ") + key + " field must be true or false.");
        return false;
    }
    return value.get<bool>();
}

} // namespace

// The handlers keep a reference to the hub, so it must outlive the router. The hub reads the
// captures by position: group 1 is the dossier's token and group 2 the conflict id, so a new group
// in front of them would shift both.
void registerSyncRoutes(Router& router, SyncHub& hub)
{
    const std::string sync = "/v1/companies/([^/]+)/sync";
    router.get(sync + "/bootstrap",
               [&hub](const httplib::Request& req, httplib::Response& res) { hub.bootstrap(req, res); });
    router.get(sync + "/pull", [&hub](const httplib::Request& req, httplib::Response& res) { hub.pull(req, res); });
    router.post(sync + "/push", [&hub](const httplib::Request& req, httplib::Response& res) { hub.push(req, res); });
    router.get(sync + "/conflicts",
               [&hub](const httplib::Request& req, httplib::Response& res) { hub.conflicts(req, res); });
    router.post(sync + "/conflicts/(\\d+)/resolve",
                [&hub](const httplib::Request& req, httplib::Response& res) { hub.resolve(req, res); });
    // The hook receives the route's own handler instead of running after it, because directWrite
    // may answer without calling it: for a repeated mutation, a negative id or a forced conflict.
    router.setWriteHook([&hub](const httplib::Request& req, httplib::Response& res, const Router::Handler& handler) {
        hub.directWrite(req, res, handler);
    });
    // stampVersions looks at the status and rewrites the body, so it needs a response the read
    // handler has already filled.
    router.setReadHook([&hub](const httplib::Request& req, httplib::Response& res) { hub.stampVersions(req, res); });
}

// These routes go straight onto the httplib server and not through the Router that carries the two
// hooks. Each handler gathers its field errors first and touches the hub only when there are none,
// so a refused request changes no switch.
void registerSyncControlRoutes(httplib::Server& server, SyncHub& hub)
{
    server.Post("/__control/sync/omit-results", [&hub](const httplib::Request& req, httplib::Response& res) {
        const auto body = readJsonObject(req, res);
        if (!body)
            return;
        FieldErrors errors;
        PushOmission omission;
        const Json& ids = jsonMember(*body, "ids");
        // One entry that is not a text refuses the whole request; the good ids gathered beside it
        // are dropped with the local omission.
        if (ids.is_array()) {
            for (const Json& id : ids)
                if (id.is_string())
                    omission.clientMutationIds.insert(id.get<std::string>());
                else
                    errors.add("ids", "The ids must be texts.");
        } else if (!ids.is_null()) {
            errors.add("ids", "The ids field must be a list of client mutation ids.");
        }
        omission.everyOther = flagOf(*body, "every_other", errors);
        omission.applyOmitted = flagOf(*body, "apply", errors);
        readTimes(*body, omission.times, errors);
        // An omission that could match nothing is refused. The test waits for an empty error list,
        // so a mistyped ids field does not get a second message on top of its own.
        if (errors.empty() && omission.clientMutationIds.empty() && !omission.everyOther)
            errors.add("ids", "Name the results to leave out, or ask for every other one.");
        if (!errors.empty())
            return errors.send(res);
        // omitPushResults throws on a count below 1 and nothing here catches it; readTimes has
        // already turned such a count into a field error.
        hub.omitPushResults(std::move(omission));
        syncOk(res);
    });

    server.Post("/__control/sync/full-resync", [&hub](const httplib::Request& req, httplib::Response& res) {
        const auto body = readJsonObject(req, res);
        if (!body)
            return;
        FieldErrors errors;
        const auto company = stringField(*body, "company", errors);
        if (!errors.empty())
            return errors.send(res);
        // Without a company the switch belongs to no dossier in particular, and the first dossier
        // that pulls uses it up.
        hub.fullResyncOnNextPull(company.value_or(""));
        syncOk(res);
    });

    server.Post("/__control/sync/conflict-list", [&hub](const httplib::Request& req, httplib::Response& res) {
        const auto body = readJsonObject(req, res);
        if (!body)
            return;
        FieldErrors errors;
        const bool wrapped = flagOf(*body, "wrapped", errors);
        if (!errors.empty())
            return errors.send(res);
        // This switch has no count: it holds until another call changes it or the switches are
        // cleared.
        hub.wrapConflictList(wrapped);
        syncOk(res);
    });

    server.Post("/__control/sync/replay-conflicts", [&hub](const httplib::Request& req, httplib::Response& res) {
        const auto body = readJsonObject(req, res);
        if (!body)
            return;
        FieldErrors errors;
        std::optional<int> times;
        if (!readTimes(*body, times, errors))
            return errors.send(res);
        // As with the omission, readTimes has ruled out the counts for which conflictOnReplay
        // would throw.
        hub.conflictOnReplay(times);
        syncOk(res);
    });

    server.Post("/__control/sync/edit-elsewhere", [&hub](const httplib::Request& req, httplib::Response& res) {
        const auto body = readJsonObject(req, res);
        if (!body)
            return;
        FieldErrors errors;
        const auto company = stringField(*body, "company", errors);
        const auto resource = stringField(*body, "resource", errors);
        const Json& id = jsonMember(*body, "id");
        if (!company || company->empty())
            errors.add("company", "The company field is required.");
        if (!resource || resource->empty())
            errors.add("resource", "The resource field is required.");
        if (!id.is_number_integer())
            errors.add("id", "The id field must be a whole number.");
        if (!jsonMember(*body, "changes").is_object())
            errors.add("changes", "The changes field must be an object.");
        if (!errors.empty())
            return errors.send(res);
        // The checks above cover only the shape of the request. What editElsewhere finds out
        // itself, such as an unknown token, an empty changes object or an edit the route refuses,
        // arrives as invalid_argument and becomes a 422 with its text.
        try {
            // The optionals may be dereferenced only because the errors were empty. The same holds
            // for operator[] on the const body, which needs the key to exist.
            const SyncEdit edit = hub.editElsewhere(*company, *resource, id.get<std::int64_t>(), (*body)["changes"]);
            sendJson(res, 200, Json{{"data", edit.record}, {"version", edit.version}});
        } catch (const std::invalid_argument& e) {
            sendError(res, 422, e.what());
        }
    });

    server.Get("/__control/state",
               [&hub](const httplib::Request&, httplib::Response& res) { sendJson(res, 200, hub.state().toJson()); });
}

} // namespace kvts
