// History, trash and activity calls of a dossier. The stand-in keeps no revision log of its
// own: the history is made of the posting of each journal entry (one "created" revision per
// entry, its id the entry's id, its operation "op-<id>"), and the trash holds two fixed
// deleted records.
//
// GET    history                          {"data", "current_page", "last_page"}, 25 per page; filters
//                                         subject_type, user_id, action, from, to (posting day), q
// GET    {kind}/{id}/history               one record's revisions (entries have one)
// GET    history/users                     {"data": [{"id", "name"}]}
// GET    history/export                    the filtered history as CSV, with a file name
// POST   history/{id}/revert               {"reason"} optional; 404 for an unknown revision
// POST   history/operations/{op}/revert
// GET    trash                             {"counts", "data"}; filters type, q
// POST   trash/{type}/{id}/restore, DELETE trash/{type}/{id}
// GET    activity                          {"data": [...]}; filters user_id, from, to
#include "accounting_routes.h"

#include "http_util.h"
#include "records_json.h"
#include "router.h"
#include "routes.h"
#include "sessions.h"

#include <httplib.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kvts {

namespace {

// pageOf uses it both for the slice bounds and for last_page, so the two stay in step.
constexpr std::int64_t kHistoryPageSize = 25;

// Reads a parameter as a whole number made of digits alone. With at most 18 digits the value stays
// below the 64-bit limit, so std::stoll cannot throw here. Empty, signed or non-numeric text gives
// nullopt, which callers treat like a missing parameter: user_id=abc filters nothing and page=-1
// means page 1.
std::optional<std::int64_t> historyIntParam(const httplib::Request& req, const char* key)
{
    const auto text = queryParam(req, key);
    if (!text || text->empty() || text->find_first_not_of("0123456789") != std::string::npos || text->size() > 18)
        return std::nullopt;
    return std::stoll(*text);
}

// Conditions for revisions(), all of which must hold together. An unset member switches its
// condition off. subjectType and action are checked in C++ before the query, the others are bound
// into the SQL. entryId does not come from the query string: the single-record route sets it from
// the path.
struct Filter {
    std::optional<std::string> subjectType;
    std::optional<std::int64_t> userId;
    std::optional<std::string> action;
    std::optional<std::string> from;
    std::optional<std::string> to;
    std::optional<std::string> q;
    std::optional<std::int64_t> entryId;
};

// Shared by the list and the export, so the same query string selects the same revisions in both.
// The page number is not part of it.
Filter filterOf(const httplib::Request& req)
{
    Filter f;
    f.subjectType = queryParam(req, "subject_type");
    f.userId = historyIntParam(req, "user_id");
    f.action = queryParam(req, "action");
    f.from = queryParam(req, "from");
    f.to = queryParam(req, "to");
    f.q = queryParam(req, "q");
    return f;
}

// The members stand in the column order of the SELECT in revisions(), which fills them by
// position; move one and the other must follow. userName is empty when the entry has no creator or
// the creator has no row in users.
struct Revision {
    std::int64_t id = 0;
    std::string label;
    std::optional<std::string> userName;
    std::optional<std::int64_t> userId;
    std::string postedAt;
};

// Gives the matching revisions newest first, without paging; pageOf cuts the pages afterwards,
// while the export and the activity list use the whole result.
std::vector<Revision> revisions(Database& db, std::int64_t companyId, const Filter& f)
{
    std::vector<Revision> out;
    // Entries being created are the one kind of revision there is, so asking for another subject
    // type or action gives an empty list without a query. A blank value counts as no filter.
    if ((f.subjectType && !f.subjectType->empty() && *f.subjectType != "entries")
        || (f.action && !f.action->empty() && *f.action != "created"))
        return out;
    // An entry without posted_at is shown at nine o'clock of its entry date: 2025-03-02 becomes
    // 2025-03-02T09:00:00Z. The date filters compare the first ten characters, which makes "to"
    // inclusive: a posting at 2025-03-31T18:00:00Z passes to=2025-03-31, whereas the full text
    // would sort after it. Text order equals day order just for dates written YYYY-MM-DD. The id
    // as second sort key keeps the order fixed between entries of the same moment, so pages do not
    // shuffle.
    auto q = db.prepare(R"sql(
        SELECT e.id, e.label, u.name, e.created_by, COALESCE(e.posted_at, e.entry_date || 'T09:00:00Z')
        FROM journal_entries e LEFT JOIN users u ON u.id = e.created_by
        WHERE e.company_id = ?1
          AND (?2 IS NULL OR e.created_by = ?2)
          AND (?3 IS NULL OR ?3 = '' OR substr(COALESCE(e.posted_at, e.entry_date), 1, 10) >= ?3)
          AND (?4 IS NULL OR ?4 = '' OR substr(COALESCE(e.posted_at, e.entry_date), 1, 10) <= ?4)
          AND (?5 IS NULL OR instr(lower(e.label), lower(?5)) > 0)
          AND (?6 IS NULL OR e.id = ?6)
        ORDER BY COALESCE(e.posted_at, e.entry_date) DESC, e.id DESC;)sql");
    // The SQL tests each optional value with IS NULL, so an unset one has to arrive as NULL.
    // Numbered parameters let one bind serve each place where the value appears.
    q.bind(1, companyId).bind(2, f.userId).bind(3, f.from).bind(4, f.to).bind(5, f.q).bind(6, f.entryId);
    while (q.step())
        out.push_back({q.integer(0), q.text(1), q.textOrNull(2), q.integerOrNull(3), q.text(4)});
    return out;
}

// The revision and its subject carry the same id. "user" and "actor_name" both come from userName,
// so they are null together. The operation id made here, "op-42" for entry 42, is the form that
// the operations revert route takes apart again; change both together.
Json revisionJson(const Revision& r)
{
    return Json{
        {"id", r.id},
        {"action", "created"},
        {"subject_type", "entries"},
        {"subject_id", r.id},
        {"subject_label", r.label},
        {"user", r.userName ? Json{{"name", *r.userName}} : Json(nullptr)},
        {"actor_name", r.userName ? Json(*r.userName) : Json(nullptr)},
        {"changes", Json::array({Json{{"label", "Libellé"}, {"field", "label"}, {"old", nullptr}, {"new", r.label}}})},
        {"version", 1},
        {"operation_id", "op-" + std::to_string(r.id)},
        {"origin", "online"},
        {"device_name", nullptr},
        {"occurred_at", r.postedAt},
        {"created_at", r.postedAt},
        {"can_revert", true},
        {"revert_blocked_reason", nullptr}};
}

// Pages count from 1, and a page below 1 would give a negative index, so callers raise the number
// first. With 60 revisions, page 3 holds indexes 50 to 59 and page 4 has an empty data array.
Json pageOf(const std::vector<Revision>& all, std::int64_t page)
{
    const auto total = static_cast<std::int64_t>(all.size());
    Json data = Json::array();
    for (std::int64_t i = (page - 1) * kHistoryPageSize; i < std::min(total, page * kHistoryPageSize); ++i)
        data.push_back(revisionJson(all[static_cast<std::size_t>(i)]));
    // Adding 24 before dividing rounds up: 60 revisions give 84 / 25 = 3 pages, 50 give 74 / 25 =
    // 2. An empty history gives 0, raised to 1 so that the first page exists.
    return Json{{"data", data},
                {"current_page", page},
                {"last_page", std::max<std::int64_t>(1, (total + kHistoryPageSize - 1) / kHistoryPageSize)},
                {"total", total}};
}

struct TrashEntry {
    const char* type;
    std::int64_t id;
    const char* label;
};

// Built on the first call and unchanged afterwards, so the pointers that trashEntry hands out stay
// valid. Restore and delete look records up here without removing them; both still show in the
// trash afterwards.
const std::vector<TrashEntry>& trashEntries()
{
    static const std::vector<TrashEntry> entries = {
        {"journals", 9001, "Journal Caisse 2"},
        {"third_parties", 9002, "Ancien fournisseur SPRL"},
    };
    return entries;
}

// Type and id must match together: journals/9002 gives null although the id exists under another
// type. The comparison is by content because type is a std::string; two const char* would compare
// addresses.
const TrashEntry* trashEntry(const std::string& type, std::int64_t id)
{
    for (const auto& e : trashEntries())
        if (type == e.type && id == e.id)
            return &e;
    return nullptr;
}

// Whether the entry exists for this company is the whole test, as a revision has the id of its
// entry.
bool revertible(Database& db, std::int64_t companyId, std::int64_t entryId) { return entryOf(db, entryId, companyId); }

// Answers without writing anything: a reverted entry stays in the journal and in the history.
void sendReverted(httplib::Response& res) { sendJson(res, 200, Json{{"message", "The change was reverted."}}); }

} // namespace

// In the handlers, the groups of a route's own pattern start at match 2, because the full path has
// one group before them.
void registerHistoryRoutes(Router& router, RouteContext& context)
{
    onDossier(router, context, "GET", "/history",
              [](Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res) {
                  // A missing or unreadable page becomes 1, and page=0 is raised to 1, as pageOf
                  // requires.
                  sendJson(res, 200,
                           pageOf(revisions(db, dossier.companyId, filterOf(req)),
                                  std::max<std::int64_t>(1, historyIntParam(req, "page").value_or(1))));
              });
    onDossier(router, context, "GET", "/history/users",
              [](Database& db, const DossierContext& dossier, const httplib::Request&, httplib::Response& res) {
                  // The inner join leaves out entries without a known creator, and DISTINCT names
                  // a person once however many entries they posted. The id settles the order of
                  // people with the same name.
                  auto q = db.prepare(R"sql(
                      SELECT DISTINCT u.id, u.name FROM journal_entries e JOIN users u ON u.id = e.created_by
                      WHERE e.company_id = ? ORDER BY u.name, u.id;)sql");
                  q.with(dossier.companyId);
                  Json data = Json::array();
                  while (q.step())
                      data.push_back(Json{{"id", q.integer(0)}, {"name", q.text(1)}});
                  sendJson(res, 200, Json{{"data", data}});
              });
    onDossier(
        router, context, "GET", "/history/export",
        [](Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res) {
            std::string csv = "id;action;subject_type;subject_id;subject_label;user;occurred_at\n";
            // The label and the user name are free text and may contain the separator, hence the
            // quoting. An entry without a known user gets an empty name.
            for (const Revision& r : revisions(db, dossier.companyId, filterOf(req)))
                csv += std::to_string(r.id) + ";created;entries;" + std::to_string(r.id) + ";" + csvQuoted(r.label)
                       + ";" + csvQuoted(r.userName.value_or(std::string())) + ";" + r.postedAt + "\n";
            res.set_header("Content-Disposition", "attachment; filename=\"historique-" + dossier.token + ".csv\"");
            res.set_content(csv, "text/csv; charset=utf-8");
        });
    onDossier(router, context, "POST", "/history/operations/([^/]+)/revert",
              [](Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res) {
                  const std::string operation = req.matches[2].str();
                  const auto body = readJsonObject(req, res);
                  if (!body)
                      return;
                  // Takes "op-" followed by 1 to 16 digits, so std::stoll cannot overflow: "op-42"
                  // gives 42. Any other text leaves 0, which goes through the same lookup and is
                  // meant to find no entry.
                  std::int64_t id = 0;
                  if (operation.rfind("op-", 0) == 0 && operation.size() > 3
                      && operation.find_first_not_of("0123456789", 3) == std::string::npos && operation.size() < 20)
                      id = std::stoll(operation.substr(3));
                  if (!revertible(db, dossier.companyId, id))
                      return sendError(res, 404);
                  sendReverted(res);
              });
    onDossier(router, context, "POST", "/history/(\\d+)/revert",
              [](Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res) {
                  // The body is read before the entry is looked up, so an unusable body is
                  // answered first, whatever the id. The reason it may hold is not used.
                  const auto body = readJsonObject(req, res);
                  if (!body)
                      return;
                  if (!revertible(db, dossier.companyId, captureId(req, 2)))
                      return sendError(res, 404);
                  sendReverted(res);
              });
    onDossier(router, context, "GET", "/([a-z_-]+)/(\\d+)/history",
              [](Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res) {
                  Filter f;
                  // For a kind other than entries, the subject type makes revisions() return
                  // early, so the answer is 200 with an empty page and not 404. An entry id
                  // matches at most one row, so page 1 is enough.
                  const std::string kind = req.matches[2].str();
                  if (kind != "entries")
                      f.subjectType = kind; // nothing else is logged by the stand-in
                  f.entryId = captureId(req, 3);
                  sendJson(res, 200, pageOf(revisions(db, dossier.companyId, f), 1));
              });

    onDossier(router, context, "GET", "/trash",
              [](Database&, const DossierContext&, const httplib::Request& req, httplib::Response& res) {
                  const auto type = queryParam(req, "type");
                  const auto q = queryParam(req, "q");
                  Json counts = Json::object();
                  Json data = Json::array();
                  for (const auto& e : trashEntries()) {
                      // Counted before the filters, so the counts cover the whole trash whatever
                      // type or q asks for. A type not met yet starts from 0.
                      counts[e.type] = counts.value(e.type, 0) + 1;
                      if (type && !type->empty() && *type != e.type)
                          continue;
                      // This search respects case, unlike the one in the history: "caisse" does
                      // not find "Journal Caisse 2". An empty q matches each label.
                      if (q && std::string(e.label).find(*q) == std::string::npos)
                          continue;
                      data.push_back(Json{{"type", e.type},
                                          {"id", e.id},
                                          {"label", e.label},
                                          {"deleted_at", "2025-03-02T10:15:00Z"},
                                          {"deleted_by", "Admin"},
                                          {"purge_at", "2025-06-02T10:15:00Z"},
                                          {"restorable", true},
                                          {"blocked_reason", nullptr}});
                  }
                  sendJson(res, 200, Json{{"counts", counts}, {"data", data}});
              });
    onDossier(router, context, "POST", "/trash/([a-z_-]+)/(\\d+)/restore",
              [](Database&, const DossierContext&, const httplib::Request& req, httplib::Response& res) {
                  if (!trashEntry(req.matches[2].str(), captureId(req, 3)))
                      return sendError(res, 404);
                  sendJson(res, 200, Json{{"message", "Restored."}});
              });
    onDossier(router, context, "DELETE", "/trash/([a-z_-]+)/(\\d+)",
              [](Database&, const DossierContext&, const httplib::Request& req, httplib::Response& res) {
                  // The same check as for restore, and an unknown record gives 404; success is a
                  // 204 without a body.
                  if (!trashEntry(req.matches[2].str(), captureId(req, 3)))
                      return sendError(res, 404);
                  res.status = 204;
              });

    onDossier(router, context, "GET", "/activity",
              [](Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res) {
                  // Copies just the three filters this call knows, so q or action in the query
                  // string has no effect here. The list is not paged.
                  Filter f;
                  f.userId = historyIntParam(req, "user_id");
                  f.from = queryParam(req, "from");
                  f.to = queryParam(req, "to");
                  Json data = Json::array();
                  for (const Revision& r : revisions(db, dossier.companyId, f))
                      data.push_back(Json{{"at", r.postedAt},
                                          {"user", r.userName ? Json{{"name", *r.userName}} : Json(nullptr)},
                                          {"action_label", "Écriture enregistrée"},
                                          {"subject_label", r.label},
                                          {"origin", "online"},
                                          {"device_name", nullptr}});
                  sendJson(res, 200, Json{{"data", data}});
              });
}

} // namespace kvts
