// Dossier transfers between firms, the dossiers a user still reaches through firms he has
// left, dossier imports from a file, and the sibling product's link requests.
//
// The transfers and link requests are fixed examples kept in memory (their state changes as
// they are accepted or refused); imports count the rows of the uploaded file.
//
// GET  /v1/firms/{firm}/dossier-transfers                 {"items", "can_manage"}
// POST /v1/firms/{firm}/dossier-transfers/claim           {"code"}; the one valid code is "KV-4821"
// POST /v1/firms/{firm}/dossier-transfers/{token}/accept  an incoming transfer still offered
// POST /v1/firms/{firm}/dossier-transfers/{token}/refuse
// GET  /v1/former-firm-accesses                           {"items"}
// POST /v1/companies/{c}/dossier-import/{kind}            multipart "commit", "update_existing", "file"
// GET  /v1/companies/{c}/dossier-import/{kind}/template   the CSV template
// GET  /v1/firms/{firm}/link-requests                     {"items", "pending"}
// POST /v1/firms/{firm}/link-requests/{token}/accept|reject
#include "database.h"
#include "http_util.h"
#include "request_log.h"
#include "route_access.h"
#include "router.h"
#include "routes.h"
#include "sessions.h"

#include <httplib.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

namespace kvts {

namespace {

// The claim route compares the submitted code with this text exactly, so letter case and
// surrounding spaces count at that comparison.
constexpr const char* kTransferCode = "KV-4821";

// One dossier handover as seen from the firm whose list holds it. The token is what the accept and
// refuse paths match on. Seeded firms all start with the same tokens, so a token identifies a
// transfer only together with its firm id.
struct Transfer {
    std::string token;
    std::string direction; // "incoming" or "outgoing"
    std::string dossier;
    std::string otherFirm;
    // Only "offered" can still change: decide() moves it to "accepted" or "refused" and answers
    // 409 for anything else. An entry added through the claim route starts as "claimed", so it can
    // never be accepted or refused afterwards.
    std::string status; // "offered", "accepted", "refused", "claimed"
};

// A request waiting for the firm's answer. It leaves "pending" once, through answerRequest(), and
// stays in the list with its final status.
struct LinkRequest {
    std::string token;
    std::string business;
    std::string email;
    std::string status; // "pending", "accepted", "rejected"
};

// Holds the mutable data behind the transfer and link request routes. One mutex guards both maps.
// The two accessors don't lock it themselves, so a handler must lock it before calling them and
// keep it until it has finished with the returned reference. Locking again inside an accessor
// would be an error, since std::mutex is not recursive.
struct TransferState {
    std::mutex mutex;
    std::map<std::int64_t, std::vector<Transfer>> transfers; // per firm id
    std::map<std::int64_t, std::vector<LinkRequest>> linkRequests;

    // Returns the firm's list, creating it with three sample transfers on first use. Because of
    // that insertion even a plain listing writes to the map and needs the lock. The reference
    // stays valid when other firms are added, as std::map doesn't move its elements, but appending
    // to the vector can invalidate iterators into it.
    std::vector<Transfer>& transfersOf(std::int64_t firmId)
    {
        auto it = transfers.find(firmId);
        if (it == transfers.end())
            it = transfers
                     .emplace(firmId,
                              std::vector<Transfer>{
                                  {"tr-in-1", "incoming", "Menuiserie Collard SRL", "Fiduciaire Lambert", "offered"},
                                  {"tr-in-2", "incoming", "Boulangerie Renard", "Bureau Verhoeven", "offered"},
                                  {"tr-out-1", "outgoing", "Café du Parc", "Bureau Verhoeven", "offered"},
                              })
                     .first;
        return it->second;
    }

    // Works like transfersOf(): the first access for a firm id inserts two pending requests, and
    // later calls return that same list with any answers already given. An accept or reject may
    // therefore come before the first listing.
    std::vector<LinkRequest>& linkRequestsOf(std::int64_t firmId)
    {
        auto it = linkRequests.find(firmId);
        if (it == linkRequests.end())
            it = linkRequests
                     .emplace(firmId,
                              std::vector<LinkRequest>{
                                  {"lr-1", "Fleuriste Aubépine", "contact@aubepine.test", "pending"},
                                  {"lr-2", "Atelier Vélo Mons", "hello@velo-mons.test", "pending"},
                              })
                     .first;
        return it->second;
    }
};

// Builds the client's view of a transfer. Two keys differ from the member names: dossier becomes
// "dossier_name" and otherFirm becomes "firm_name". When the argument refers to a list element,
// call this with the state's mutex held.
Json transferJson(const Transfer& t)
{
    return {{"token", t.token},
            {"direction", t.direction},
            {"dossier_name", t.dossier},
            {"firm_name", t.otherFirm},
            {"status", t.status}};
}

Json linkRequestJson(const LinkRequest& r)
{
    return {{"token", r.token}, {"business_name", r.business}, {"email", r.email}, {"status", r.status}};
}

// Serves two purposes: it supplies the header line of the CSV template and, by returning null for
// an unknown kind, decides which kinds the import routes accept. A new kind added here is thus
// accepted by both routes. The returned pointers refer to string literals, so they stay valid
// after the argument is gone.
const char* templateOf(const std::string& kind)
{
    if (kind == "accounts")
        return "number;label;vat_code\n";
    if (kind == "third-parties")
        return "name;kind;vat_number;iban;email\n";
    if (kind == "entries")
        return "journal;date;account;label;debit;credit\n";
    return nullptr;
}

} // namespace

void registerTransferRoutes(Router& router, RouteContext& context)
{
    // The handlers run after this function has returned, so those that need the state copy this
    // shared pointer, and the state lives as long as one of them does. Sharing one object is what
    // makes an accepted transfer show up in the next listing.
    auto state = std::make_shared<TransferState>();
    // A plain pointer with no ownership: the context must outlive the registered handlers.
    RouteContext* ctx = &context;

    // ---- dossier transfers ----
    router.get("/v1/firms/([^/]+)/dossier-transfers",
               [ctx, state](const httplib::Request& req, httplib::Response& res) {
                   ctx->store.run([&](Database& db) {
                       // The helper gets res, and the handler returns without writing an answer
                       // when access is empty. Reading the list takes membership only, while
                       // claiming and deciding go through requireFirmManagement.
                       const auto access = requireFirmMembership(db, req, res, req.matches[1]);
                       if (!access)
                           return;
                       // The mutex is taken inside store.run and after the access check. The other
                       // handlers that use the state follow the same order; keep it in new ones,
                       // so that two requests can't wait for each other with the locks taken in
                       // opposite order.
                       std::lock_guard lock(state->mutex);
                       Json items = Json::array();
                       for (const Transfer& t : state->transfersOf(access->firmId))
                           items.push_back(transferJson(t));
                       sendJson(res, 200, Json{{"items", items}, {"can_manage", access->canManage()}});
                   });
               });

    router.post(
        "/v1/firms/([^/]+)/dossier-transfers/claim", [ctx, state](const httplib::Request& req, httplib::Response& res) {
            ctx->store.run([&](Database& db) {
                const auto access = requireFirmManagement(db, req, res, req.matches[1]);
                if (!access)
                    return;
                const auto body = readJsonObject(req, res);
                if (!body)
                    return;
                FieldErrors errors;
                const auto code = stringField(*body, "code", errors);
                // The code is compared only if stringField recorded no error, so the field doesn't
                // get a second message on top of the first.
                if (errors.empty() && code != kTransferCode)
                    errors.add("code", "This transfer code is unknown or has expired.");
                if (!errors.empty()) {
                    errors.send(res);
                    return;
                }
                std::lock_guard lock(state->mutex);
                Transfer claimed{"tr-claim-1", "incoming", "Pharmacie Dethier", "Fiduciaire Lambert", "claimed"};
                // The list receives a copy, which leaves the local object usable for the response
                // below.
                state->transfersOf(access->firmId).push_back(claimed);
                sendJson(res, 200, Json{{"message", "Le dossier a été réclamé."}, {"transfer", transferJson(claimed)}});
            });
        });

    // Builds the handler for one outcome, so accept and refuse share their checks and differ only
    // in status and message. The inner lambda copies what it captures because decide itself is
    // gone once registration ends. It keeps the bare const char* pointers, so pass string literals
    // or other text that lives as long as the handler.
    auto decide = [ctx, state](const char* status, const char* message) {
        return [ctx, state, status, message](const httplib::Request& req, httplib::Response& res) {
            ctx->store.run([&](Database& db) {
                const auto access = requireFirmManagement(db, req, res, req.matches[1]);
                if (!access)
                    return;
                std::lock_guard lock(state->mutex);
                auto& list = state->transfersOf(access->firmId);
                auto it = std::find_if(list.begin(), list.end(),
                                       [&](const Transfer& t) { return t.token == req.matches[2]; });
                // An outgoing transfer gets the same 404 as an unknown token: "tr-out-1" is in the
                // list, yet this side can't decide it.
                if (it == list.end() || it->direction != "incoming") {
                    sendError(res, 404, "Transfer not found.");
                    return;
                }
                // Accepting "tr-in-1" and then refusing it gives 200 followed by 409, and the
                // first decision stands. Check and change happen under one lock, so of two
                // simultaneous decisions only one succeeds.
                if (it->status != "offered") {
                    sendError(res, 409, "This transfer was already decided.", "transfer_decided");
                    return;
                }
                // Set before the JSON is built, so the response already carries the new status.
                it->status = status;
                sendJson(res, 200, Json{{"message", message}, {"transfer", transferJson(*it)}});
            });
        };
    };
    router.post("/v1/firms/([^/]+)/dossier-transfers/([^/]+)/accept", decide("accepted", "Le dossier a été accepté."));
    router.post("/v1/firms/([^/]+)/dossier-transfers/([^/]+)/refuse", decide("refused", "Le dossier a été refusé."));

    router.get("/v1/former-firm-accesses", [ctx](const httplib::Request& req, httplib::Response& res) {
        ctx->store.run([&](Database& db) {
            // Any session will do, and the answer is the same for each user. No lock is needed, as
            // the shared state isn't touched.
            if (!requireSession(db, req, res))
                return;
            sendJson(res, 200,
                     Json{{"items", Json::array({Json{{"firm_name", "Fiduciaire Lambert"},
                                                      {"company_token", "former-0001"},
                                                      {"company_name", "Menuiserie Collard SRL"},
                                                      {"until", "2025-06-30"}}})}});
        });
    });

    // ---- dossier imports ----
    router.post("/v1/companies/([^/]+)/dossier-import/([^/]+)",
                [ctx](const httplib::Request& req, httplib::Response& res) {
                    ctx->store.run([&](Database& db) {
                        if (!openDossier(db, req, res, req.matches[1]))
                            return;
                        const std::string kind = req.matches[2];
                        // Checked before the form fields, so an unknown kind gives 404 even when
                        // the upload is also incomplete.
                        if (!templateOf(kind)) {
                            sendError(res, 404, "Unknown import kind.");
                            return;
                        }
                        FieldErrors errors;
                        if (!req.is_multipart_form_data() || !req.has_file("file"))
                            errors.add("file", "The file field is required.");
                        // Reads a yes/no form field. httplib keeps text parts of a multipart body
                        // alongside the uploaded files, hence has_file for a field that isn't a
                        // file. A missing field and a value such as "true" both give nullopt.
                        auto flag = [&](const char* name) -> std::optional<bool> {
                            if (!req.has_file(name))
                                return std::nullopt;
                            const std::string v = req.get_file_value(name).content;
                            if (v == "1")
                                return true;
                            if (v == "0")
                                return false;
                            return std::nullopt;
                        };
                        const auto commit = flag("commit");
                        const auto update = flag("update_existing");
                        // Tests whether a valid value was sent, not whether it is true: "0" yields
                        // an optional holding false, which passes. Problems are gathered first, so
                        // one response can report all three fields.
                        if (!commit)
                            errors.add("commit", "The commit field must be 0 or 1.");
                        if (!update)
                            errors.add("update_existing", "The update existing field must be 0 or 1.");
                        if (!errors.empty()) {
                            errors.send(res);
                            return;
                        }
                        const auto file = req.get_file_value("file");
                        const auto lines = std::count(file.content.begin(), file.content.end(), '\n');
                        // A header and two rows, each ended by a newline, give 3 - 1 = 2. An empty
                        // file gives -1, which is raised to 0. The explicit template argument is
                        // needed because 0 and the count have different types.
                        const std::int64_t rows = std::max<std::int64_t>(0, lines - 1); // without the header line
                        sendJson(res, 200,
                                 Json{{"kind", kind},
                                      {"file_name", clientFileName(file.filename)},
                                      {"commit", *commit},
                                      {"update_existing", *update},
                                      {"rows", rows},
                                      {"created", *commit ? rows : 0},
                                      {"updated", 0},
                                      {"errors", Json::array()}});
                    });
                });

    router.get("/v1/companies/([^/]+)/dossier-import/([^/]+)/template",
               [ctx](const httplib::Request& req, httplib::Response& res) {
                   ctx->store.run([&](Database& db) {
                       if (!openDossier(db, req, res, req.matches[1]))
                           return;
                       const char* csv = templateOf(req.matches[2]);
                       if (!csv) {
                           sendError(res, 404, "Unknown import kind.");
                           return;
                       }
                       res.status = 200;
                       res.set_content(csv, "text/csv; charset=utf-8");
                   });
               });

    // ---- link requests ----
    router.get("/v1/firms/([^/]+)/link-requests", [ctx, state](const httplib::Request& req, httplib::Response& res) {
        ctx->store.run([&](Database& db) {
            const auto access = requireFirmMembership(db, req, res, req.matches[1]);
            if (!access)
                return;
            std::lock_guard lock(state->mutex);
            Json items = Json::array();
            int pending = 0;
            for (const LinkRequest& r : state->linkRequestsOf(access->firmId)) {
                items.push_back(linkRequestJson(r));
                // The comparison adds 1 or 0. Answered requests remain in items, so after one
                // accept on a fresh list there are two items and pending is 1.
                pending += r.status == "pending";
            }
            sendJson(res, 200, Json{{"items", items}, {"pending", pending}});
        });
    });

    // The counterpart of decide() for link requests, with the same rule about the lifetime of the
    // text pointers. There is no direction to check here, so a 404 means only that the firm's list
    // has no such token.
    auto answerRequest = [ctx, state](const char* status, const char* message) {
        return [ctx, state, status, message](const httplib::Request& req, httplib::Response& res) {
            ctx->store.run([&](Database& db) {
                const auto access = requireFirmManagement(db, req, res, req.matches[1]);
                if (!access)
                    return;
                std::lock_guard lock(state->mutex);
                auto& list = state->linkRequestsOf(access->firmId);
                auto it = std::find_if(list.begin(), list.end(),
                                       [&](const LinkRequest& r) { return r.token == req.matches[2]; });
                if (it == list.end()) {
                    sendError(res, 404, "Link request not found.");
                    return;
                }
                // A repeated answer is refused even if it is the same one: accepting "lr-1" twice
                // gives 409 the second time.
                if (it->status != "pending") {
                    sendError(res, 409, "This request was already answered.", "request_answered");
                    return;
                }
                it->status = status;
                sendJson(res, 200, Json{{"message", message}, {"request", linkRequestJson(*it)}});
            });
        };
    };
    router.post("/v1/firms/([^/]+)/link-requests/([^/]+)/accept", answerRequest("accepted", "Demande acceptée."));
    router.post("/v1/firms/([^/]+)/link-requests/([^/]+)/reject", answerRequest("rejected", "Demande refusée."));
}

} // namespace kvts
