// History, trash and activity calls of a dossier. The stand-in keeps no revision log of its
// own: the history is a fixed set of recorded changes of July 2025 (seeded below: operations
// of several revisions, neighbours of one operation apart, a change at 23:30 UTC in summer,
// changes synchronised from offline, made by the system and by the bridge), followed by the
// posting of each journal entry (one "created" revision per entry, its id the entry's id, its
// operation "op-<id>"). The first dossier's trash holds two fixed deleted records; the other
// dossiers' trash holds five, one that cannot be restored and one whose restore is refused.
// Restored and purged records leave the trash for the rest of the run.
//
// Scripted refusals: reverting revision 70003 or operation "op-refused" answers 409 with the
// code "conflict"; revision 70006 answers 422 with a "period_locked" field error; restoring the
// recurring entry 9003 answers 409 "conflict"; purging needs a manager of the dossier's firm
// (or a platform administrator), others get 403.
//
// GET    history                          {"data", "meta": {"current_page", "last_page", "total"}},
//                                         25 per page; filters subject_type, user_id, action, from,
//                                         to (day in UTC), q
// GET    {kind}/{id}/history               one record's revisions (entries have one)
// GET    history/users                     {"data": [{"id", "name"}]}
// GET    history/export                    the filtered history as CSV, with a file name
// POST   history/{id}/revert               {"reason"} optional; 404 for an unknown revision
// POST   history/operations/{op}/revert
// GET    trash                             {"counts", "data"}; filters type, q
// POST   trash/{type}/{id}/restore, DELETE trash/{type}/{id}
// GET    activity                          {"data": [...]}; filters user_id, from, to
#include "books/accounting_routes.h"

#include "core/http_util.h"
#include "core/records_json.h"
#include "core/router.h"
#include "core/routes.h"
#include "core/sessions.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <ctime>
#include <string>
#include <vector>

namespace kvts {

namespace {

// Shared by the page slice and the last_page calculation in pageOf, so both change together.
constexpr std::int64_t kHistoryPageSize = 25;

// Reads a query parameter as a non-negative whole number and treats every other form as if the
// parameter were absent, so a bad value never turns into an error answer. "-5", "2a" and an empty
// value all give nullopt.
std::optional<std::int64_t> historyIntParam(const httplib::Request& req, const char* key)
{
    const auto text = queryParam(req, key);
    // The digit test runs before std::stoll, which would otherwise throw on text without a number.
    // The length test keeps it in range: the largest 64-bit value has 19 digits, so any 18 digits
    // fit.
    if (!text || text->empty() || text->find_first_not_of("0123456789") != std::string::npos || text->size() > 18)
        return std::nullopt;
    return std::stoll(*text);
}

// The criteria of one history query; a field left unset filters nothing. The text fields
// subjectType, action, from and to also filter nothing when present but empty, so a client may
// send "action=" for "all". Seeded changes are tested in revisionMatches and entry postings mostly
// in SQL, so a new criterion has to be added to both.
struct Filter {
    std::optional<std::string> subjectType;
    std::optional<std::int64_t> userId;
    std::optional<std::string> action;
    std::optional<std::string> from;
    std::optional<std::string> to;
    std::optional<std::string> q;
    // Not read from the query string by filterOf. The per-record history route sets it to narrow
    // entryRevisions to one entry.
    std::optional<std::int64_t> entryId;
};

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

// Lowers byte by byte for case-insensitive searches. In the default "C" locale only A-Z change, so
// the bytes of accented UTF-8 letters stay as they are and "É" does not match "é". SQLite's
// built-in lower() used in entryRevisions has the same limit.
std::string lowered(std::string text)
{
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // the bytes of accented letters would be where char is signed.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// One recorded change, seeded or made of an entry's posting.
struct Revision {
    std::int64_t id = 0;
    std::string action = "created";
    std::string subjectType = "entries";
    std::int64_t subjectId = 0;
    std::string label;
    // Set from the user account behind the change, and empty for changes made by the system or the
    // bridge. revisionJson sends a null user when it is empty, whatever userId holds.
    std::optional<std::string> userName;
    std::optional<std::int64_t> userId;
    // The name to display for whoever made the change. Seeded system and bridge changes have only
    // this name, entry postings copy userName into it, and the CSV export prefers it to userName.
    std::optional<std::string> actorName;
    // UTC time as ISO 8601 text. Filtering takes the first ten characters as the day and sorting
    // compares the whole text, so values must keep the same fixed-width layout ending in "Z".
    std::string at;
    // Revisions with the same value belong to one action. It may recur further down the list with
    // another operation in between, as "op-c" does around "op-d", so equal values are not always
    // neighbours.
    std::optional<std::string> operation;
    std::string origin = "online";
    std::optional<std::string> device;
    bool canRevert = true;
    std::optional<std::string> blockedReason;
    Json changes = Json::array();
    std::optional<std::int64_t> version = 1;
};

// Who the seeded changes name: the dossier's bookkeeper (the author of its entries).
std::optional<std::pair<std::int64_t, std::string>> historyAuthor(Database& db, std::int64_t companyId)
{
    // Picks the author of the entry with the lowest id. The inner join skips entries whose creator
    // has no user row, and a dossier without a usable entry gives nullopt.
    auto q = db.prepare(R"sql(
        SELECT u.id, u.name FROM journal_entries e JOIN users u ON u.id = e.created_by
        WHERE e.company_id = ? ORDER BY e.id LIMIT 1;)sql");
    q.with(companyId);
    if (!q.step())
        return std::nullopt;
    return std::make_pair(q.integer(0), q.text(1));
}

// Builds one line of a revision's changes: the field's label with its old and new value. The
// values are Json so that each keeps its own type: nullptr for a field that did not exist before,
// booleans, numbers or text.
Json change(const char* label, Json before, Json after)
{
    return Json{{"label", label}, {"old", std::move(before)}, {"new", std::move(after)}};
}

// The changes of July 2025, newest first: on the 15th an operation of two changes (A, A) then
// another (B), a change of the bridge at 23:30 UTC (the 16th in Brussels); on the 14th the
// operations C, D, C next to each other, and a change without operation that cannot be undone.
std::vector<Revision> seededRevisions(Database& db, std::int64_t companyId)
{
    // Name and id come from the same lookup, so they are both set or both empty. In a dossier
    // without entries the seeded changes still appear, with a null user.
    const auto author = historyAuthor(db, companyId);
    const std::optional<std::string> name = author ? std::optional(author->second) : std::nullopt;
    const std::optional<std::int64_t> userId = author ? std::optional(author->first) : std::nullopt;
    std::vector<Revision> out;
    auto add = [&](Revision r) { out.push_back(std::move(r)); };
    {
        Revision r;
        r.id = 70001;
        r.action = "updated";
        r.subjectType = "third_parties";
        r.subjectId = 301;
        r.label = "Brasserie du Quai";
        r.actorName = "Brevalund";
        // 23:30 UTC is 01:30 on 16 July in Brussels, which is two hours ahead in summer. The day
        // filters use the UTC text, so this change is found under the 15th and not under the 16th.
        r.at = "2025-07-15T23:30:00Z";
        r.operation = "op-night";
        r.origin = "bridge";
        r.changes = Json::array({change("IBAN", "BE71 0961 2345 6769", "BE68 5390 0754 7034")});
        r.version = 4;
        add(std::move(r));
    }
    {
        Revision r;
        r.id = 70002;
        r.action = "created";
        r.subjectType = "journals";
        r.subjectId = 41;
        r.label = "Journal Ventes 2";
        r.userName = name;
        r.userId = userId;
        r.at = "2025-07-15T14:05:00Z";
        r.operation = "op-a1";
        r.origin = "offline_sync";
        r.device = "MacBook Air de Sophie";
        r.changes = Json::array({change("Code", nullptr, "VEN2"), change("Actif", false, true)});
        add(std::move(r));
    }
    {
        Revision r;
        r.id = 70003;
        r.action = "updated";
        r.subjectType = "journal_rules";
        r.subjectId = 52;
        r.label = "Règle Amazon";
        r.userName = name;
        r.userId = userId;
        // Same time and same operation as revision 70002. The stable sort in revisions() keeps the
        // two in the order they are added here, so op-a1 stays in one piece and 70002 comes first.
        r.at = "2025-07-15T14:05:00Z";
        r.operation = "op-a1";
        r.origin = "offline_sync";
        r.device = "MacBook Air de Sophie";
        r.changes = Json::array({change("Priorité", 100, 20), change("Valeur", "", "AMZ-")});
        r.version = 3;
        add(std::move(r));
    }
    {
        Revision r;
        r.id = 70004;
        r.action = "updated";
        r.subjectType = "accounts";
        r.subjectId = 604000;
        r.label = "604000 Achats";
        r.actorName = "Système";
        r.at = "2025-07-15T14:00:00Z";
        r.operation = "op-b1";
        r.origin = "system";
        r.changes = Json::array({change("Libellé", "Achats", "Achats de marchandises")});
        r.version = 2;
        add(std::move(r));
    }
    {
        Revision r;
        r.id = 70005;
        r.action = "deleted";
        r.subjectType = "third_parties";
        r.subjectId = 302;
        r.label = "Ancien client SA";
        r.userName = name;
        r.userId = userId;
        r.at = "2025-07-14T09:12:00Z";
        r.operation = "op-c";
        // A deletion lists no changed fields; clients receive an empty array, not null.
        r.changes = Json::array();
        add(std::move(r));
    }
    {
        Revision r;
        r.id = 70006;
        // canRevert keeps its default of true here, as for 70003, so the history shows the change
        // as revertible and the refusal only appears once the revert is posted.
        r.action = "updated";
        r.subjectType = "vat_codes";
        r.subjectId = 21;
        r.label = "TVA 21 %";
        r.userName = name;
        r.userId = userId;
        r.at = "2025-07-14T09:11:00Z";
        r.operation = "op-d";
        r.changes = Json::array({change("Taux", 20.5, 21)});
        add(std::move(r));
    }
    {
        Revision r;
        r.id = 70007;
        r.action = "updated";
        r.subjectType = "third_parties";
        r.subjectId = 302;
        r.label = "Ancien client SA";
        r.userName = name;
        r.userId = userId;
        r.at = "2025-07-14T09:10:00Z";
        r.operation = "op-c";
        r.changes = Json::array({change("Ville", "Namur", "Liège")});
        r.version = 7;
        add(std::move(r));
    }
    {
        Revision r;
        r.id = 70008;
        r.action = "updated";
        r.subjectType = "company_settings";
        // The settings belong to the dossier itself, so its own id is the subject. The other
        // seeded subjects have fixed ids that are the same in every dossier.
        r.subjectId = companyId;
        r.label = "Paramètres";
        r.userName = name;
        r.userId = userId;
        r.at = "2025-07-14T09:00:00Z";
        // The one seeded change shown as not revertible. The reason set with it goes out as
        // revert_blocked_reason, and having no operation, it is sent with a null operation_id.
        r.canRevert = false;
        r.blockedReason = "Les paramètres d'un exercice clôturé ne changent plus.";
        r.changes = Json::array({change("Régime TVA", "monthly", "quarterly")});
        add(std::move(r));
    }
    return out;
}

// Tests one seeded change against the filter; entryRevisions applies the same rules in SQL to
// postings. entryId is not looked at here, because revisions() leaves the seeded changes out when
// it is set.
bool revisionMatches(const Revision& r, const Filter& f)
{
    if (f.subjectType && !f.subjectType->empty() && *f.subjectType != r.subjectType)
        return false;
    if (f.action && !f.action->empty() && *f.action != r.action)
        return false;
    // A revision without a user id never equals a requested one, so asking for a user drops the
    // system and bridge changes 70001 and 70004.
    if (f.userId && r.userId != f.userId)
        return false;
    // ISO dates sort as text, so plain string comparison is enough, and both bounds are inclusive.
    // With from and to both "2025-07-14", the day "2025-07-14" passes while "2025-07-15" is
    // greater than to and is dropped.
    const std::string day = r.at.substr(0, 10);
    if (f.from && !f.from->empty() && day < *f.from)
        return false;
    if (f.to && !f.to->empty() && day > *f.to)
        return false;
    // Only the label is searched. An empty q is found at position 0 of any label, so it needs no
    // test of its own.
    if (f.q && lowered(r.label).find(lowered(*f.q)) == std::string::npos)
        return false;
    return true;
}

// The postings of the dossier's entries, newest first.
std::vector<Revision> entryRevisions(Database& db, std::int64_t companyId, const Filter& f)
{
    std::vector<Revision> out;
    // Every revision built below has subject type "entries" and action "created", so a filter
    // asking for anything else cannot match and the query is skipped. A request for action
    // "deleted" ends here with an empty list.
    if ((f.subjectType && !f.subjectType->empty() && *f.subjectType != "entries")
        || (f.action && !f.action->empty() && *f.action != "created"))
        return out;
    // The left join keeps entries whose creator has no user row; they come back without a user
    // name. An entry without posted_at is dated by its entry_date at 09:00 UTC, so it still gets a
    // full timestamp that sorts among the others. The numbered placeholders let one bound value
    // serve several tests, and each "IS NULL" switches its criterion off when the optional is
    // unset.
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
    q.bind(1, companyId).bind(2, f.userId).bind(3, f.from).bind(4, f.to).bind(5, f.q).bind(6, f.entryId);
    while (q.step()) {
        Revision r;
        r.id = q.integer(0);
        // The revision id is the entry's id, which is how the revert route can look a posting up
        // again with entryOf.
        r.subjectId = r.id;
        r.label = q.text(1);
        r.userName = q.textOrNull(2);
        r.actorName = r.userName;
        r.userId = q.integerOrNull(3);
        r.at = q.text(4);
        // The operation revert route undoes this format: it strips "op-" and reads the rest as the
        // entry id.
        r.operation = "op-" + std::to_string(r.id);
        // A posting reports one change, its label going from nothing to the entry's label. It is
        // built directly because it also has a "field" key, which change() does not write.
        r.changes = Json::array({Json{{"label", "Libellé"}, {"field", "label"}, {"old", nullptr}, {"new", r.label}}});
        out.push_back(std::move(r));
    }
    return out;
}

// The whole filtered history in the service's order: by time, newest first.
std::vector<Revision> revisions(Database& db, std::int64_t companyId, const Filter& f)
{
    std::vector<Revision> out;
    // The seeded ids are not entry ids, so a search for one entry leaves them out.
    if (!f.entryId)
        for (Revision& r : seededRevisions(db, companyId))
            if (revisionMatches(r, f))
                out.push_back(std::move(r));
    for (Revision& r : entryRevisions(db, companyId, f))
        out.push_back(std::move(r));
    // Merges the two lists by time. Stability matters for equal times: seeded changes come before
    // postings, and changes of one operation keep their seeded order.
    std::stable_sort(out.begin(), out.end(), [](const Revision& a, const Revision& b) { return a.at > b.at; });
    return out;
}

// Turns a revision into the JSON sent to the client. Every key is always present and unset
// optionals become null, so a client can tell "none" without testing for missing keys. A named
// user without an id gets id 0, and created_at repeats occurred_at because only one time is kept.
Json revisionJson(const Revision& r)
{
    return Json{{"id", r.id},
                {"action", r.action},
                {"subject_type", r.subjectType},
                {"subject_id", r.subjectId},
                {"subject_label", r.label},
                {"user", r.userName ? Json{{"id", r.userId.value_or(0)}, {"name", *r.userName}} : Json(nullptr)},
                {"actor_name", r.actorName ? Json(*r.actorName) : Json(nullptr)},
                {"changes", r.changes},
                {"version", r.version ? Json(*r.version) : Json(nullptr)},
                {"operation_id", r.operation ? Json(*r.operation) : Json(nullptr)},
                {"origin", r.origin},
                {"device_name", r.device ? Json(*r.device) : Json(nullptr)},
                {"occurred_at", r.at},
                {"created_at", r.at},
                {"can_revert", r.canRevert},
                {"revert_blocked_reason", r.blockedReason ? Json(*r.blockedReason) : Json(nullptr)}};
}

// Cuts one page out of the full list; page counts from 1 and callers must not pass less. With 30
// revisions, page 2 covers indexes 25 to 29. A page past the end gives empty data while
// current_page still repeats the requested number.
Json pageOf(const std::vector<Revision>& all, std::int64_t page)
{
    const auto total = static_cast<std::int64_t>(all.size());
    Json data = Json::array();
    for (std::int64_t i = (page - 1) * kHistoryPageSize; i < std::min(total, page * kHistoryPageSize); ++i)
        data.push_back(revisionJson(all[static_cast<std::size_t>(i)]));
    return Json{{"data", data},
                {"meta",
                 {{"current_page", page},
                  {"last_page", std::max<std::int64_t>(1, (total + kHistoryPageSize - 1) / kHistoryPageSize)},
                  {"total", total}}}};
}

// One fixed record of the trash. The ages are counted in days, not stored as dates, so that the
// dates shown move along with the calendar. restorable and blockedReason go together: the reason
// is sent as the error text when a restore is refused.
struct TrashEntry {
    const char* type;
    std::int64_t id;
    const char* label;
    const char* deletedBy; // nullptr: unknown
    int deletedDaysAgo;    // before the service's today
    bool purges;           // removed for good kTrashKeptDays after its deletion
    bool restorable;
    const char* blockedReason;
};

// How long a deleted record waits in the trash before the service removes it for good.
constexpr int kTrashKeptDays = 30;

// Order matters here: trashSize returns a count and the trash of a dossier is that many entries
// from the front, so the first two are the ones the first dossier has. Entries that purge need an
// age below kTrashKeptDays for their purge date to lie ahead. The list is static, so pointers into
// it, as trashEntry returns, stay valid for the whole run.
const std::vector<TrashEntry>& trashEntries()
{
    static const std::vector<TrashEntry> entries = {
        {"journals", 9001, "Journal Caisse 2", "Admin", 2, true, true, nullptr},
        {"third_parties", 9002, "Ancien fournisseur SPRL", "Admin", 9, true, true, nullptr},
        {"recurring_entries", 9003, "Loyer bureau", "Admin", 16, true, true, nullptr},
        {"journal_rules", 9004, "Règle Stripe", "Admin", 27, true, false, "Le journal de cette règle a été supprimé."},
        {"documents", 9005, "Facture 2025-118", nullptr, 5, false, true, nullptr},
    };
    return entries;
}

// "YYYY-MM-DDT10:15:00Z" of the day `offset` days from the service's today (UTC): the trash's
// times follow the calendar, so no purge date it shows has passed already.
std::string trashTime(int offset)
{
    // A negative offset gives a past day and a positive one a future day. The entry deleted 27
    // days ago is shown with trashTime(-27) and purged at trashTime(30 - 27), three days from now.
    const std::time_t at =
        std::chrono::system_clock::to_time_t(std::chrono::system_clock::now() + std::chrono::days(offset));
    std::tm utc{};
    gmtime_r(&at, &utc);
    char text[32];
    // Only the date comes from the clock; the time of day is literal text, so repeated calls on
    // the same UTC day give the same value.
    std::strftime(text, sizeof text, "%Y-%m-%dT10:15:00Z", &utc);
    return text;
}

// The first dossier keeps the two deleted records the client's tests count; the others hold all.
std::size_t trashSize(Database& db, std::int64_t companyId)
{
    // The first dossier is the company with the smallest id, not the first one opened or listed.
    auto q = db.prepare("SELECT MIN(id) FROM companies;");
    const bool first = q.step() && q.integer(0) == companyId;
    return first ? 2 : trashEntries().size();
}

// Creates the table of removed trash records on first use. trashGone and markTrashGone both call
// it before their own statement, so neither depends on the other having run. The company is part
// of the key: removing record 9001 in one dossier leaves it in the others.
void ensureTrashLog(Database& db)
{
    db.execScript(R"sql(
        CREATE TABLE IF NOT EXISTS history_trash_gone (
            company_id INTEGER NOT NULL, type TEXT NOT NULL, id INTEGER NOT NULL,
            PRIMARY KEY (company_id, type, id));)sql");
}

bool trashGone(Database& db, std::int64_t companyId, const std::string& type, std::int64_t id)
{
    ensureTrashLog(db);
    auto q = db.prepare("SELECT 1 FROM history_trash_gone WHERE company_id = ? AND type = ? AND id = ?;");
    q.with(companyId, type, id);
    return q.step();
}

void markTrashGone(Database& db, std::int64_t companyId, const std::string& type, std::int64_t id)
{
    ensureTrashLog(db);
    // The primary key makes a second mark of the same record a conflict, which OR IGNORE turns
    // into no change.
    db.prepare("INSERT OR IGNORE INTO history_trash_gone (company_id, type, id) VALUES (?, ?, ?);")
        .with(companyId, type, id)
        .run();
}

// The dossier's deleted record of that type and id, while it is still in the trash.
const TrashEntry* trashEntry(Database& db, std::int64_t companyId, const std::string& type, std::int64_t id)
{
    const auto& all = trashEntries();
    const std::size_t size = trashSize(db, companyId);
    // Only the entries this dossier has are searched, so asking the first dossier for 9003 finds
    // nothing. A record already restored or purged gives nullptr too, which the routes answer with
    // 404.
    for (std::size_t i = 0; i < size; ++i)
        if (type == all[i].type && id == all[i].id)
            return trashGone(db, companyId, type, id) ? nullptr : &all[i];
    return nullptr;
}

// A manager of the dossier's firm, or a platform administrator.
bool mayPurge(Database& db, const DossierContext& dossier)
{
    // Either half returning a row is enough, so the result is simply whether a first row exists.
    // An inactive membership, or one with another role, does not count.
    auto q = db.prepare(R"sql(
        SELECT 1 FROM users u WHERE u.id = ?1 AND u.is_platform_admin = 1
        UNION ALL
        SELECT 1 FROM companies c JOIN firm_members m ON m.firm_id = c.firm_id
        WHERE c.id = ?2 AND m.user_id = ?1 AND m.is_active = 1 AND m.role IN ('admin', 'manager');)sql");
    q.bind(1, dossier.userId).bind(2, dossier.companyId);
    return q.step();
}

// A seeded revision or an entry's posting of the dossier.
bool revertible(Database& db, std::int64_t companyId, std::int64_t id)
{
    // Covers the ids given in seededRevisions; another seeded change would need this range
    // extended. Any other id must be an entry of this very dossier.
    if (id >= 70001 && id <= 70008)
        return true;
    return entryOf(db, id, companyId);
}

// Only the answer is sent. Neither revert route changes a revision or an entry, so the history
// reads the same afterwards.
void sendReverted(httplib::Response& res) { sendJson(res, 200, Json{{"message", "The change was reverted."}}); }

void sendConflict(httplib::Response& res)
{
    sendError(res, 409, "Une modification plus récente existe.", std::string("conflict"));
}

void sendPeriodLocked(httplib::Response& res)
{
    FieldErrors errors;
    errors.add("period_locked", "La période 2025-07 est clôturée.");
    errors.send(res);
}

// One line of the activity feed.
struct ActivityLine {
    // Empty for a line whose time is unknown. Such a line is left out as soon as a period is asked
    // for, and otherwise goes to the end of the feed.
    std::optional<std::string> at;
    std::optional<std::string> userName;
    std::optional<std::int64_t> userId;
    std::string action;
    std::optional<std::string> subject;
    std::string origin = "online";
    std::optional<std::string> device;
};

// The fixed lines of the feed, filled by position, so their values must follow the field order of
// ActivityLine. They are written separately from seededRevisions, and a change to one list does
// not reach the other.
std::vector<ActivityLine> seededActivity(Database& db, std::int64_t companyId)
{
    const auto author = historyAuthor(db, companyId);
    const std::optional<std::string> name = author ? std::optional(author->second) : std::nullopt;
    const std::optional<std::int64_t> userId = author ? std::optional(author->first) : std::nullopt;
    return {
        {"2025-07-15T23:30:00Z", std::nullopt, std::nullopt, "Tiers mis à jour par le pont", "Brasserie du Quai",
         "bridge", std::nullopt},
        {"2025-07-15T14:05:00Z", name, userId, "Journal créé", "Journal Ventes 2", "offline_sync",
         "MacBook Air de Sophie"},
        {"2025-07-15T14:00:00Z", std::nullopt, std::nullopt, "Compte renommé", "604000 Achats", "system", std::nullopt},
        {"2025-07-14T09:12:00Z", name, userId, "Tiers supprimé", "Ancien client SA", "online", "Poste Namur"},
        {std::nullopt, name, userId, "Connexion", std::nullopt, "online", std::nullopt},
    };
}

} // namespace

void registerHistoryRoutes(Router& router, RouteContext& context)
{
    onDossier(router, context, "GET", "/history",
              [](Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res) {
                  // An absent or unreadable page means 1, and the maximum raises "page=0" to 1, as
                  // pageOf requires.
                  sendJson(res, 200,
                           pageOf(revisions(db, dossier.companyId, filterOf(req)),
                                  std::max<std::int64_t>(1, historyIntParam(req, "page").value_or(1))));
              });
    onDossier(router, context, "GET", "/history/users",
              [](Database& db, const DossierContext& dossier, const httplib::Request&, httplib::Response& res) {
                  // Offers as filter choices only users who created an entry in this dossier, each
                  // once. The system and the bridge have no account and so do not appear.
                  auto q = db.prepare(R"sql(
                      SELECT DISTINCT u.id, u.name FROM journal_entries e JOIN users u ON u.id = e.created_by
                      WHERE e.company_id = ? ORDER BY u.name, u.id;)sql");
                  q.with(dossier.companyId);
                  Json data = Json::array();
                  while (q.step())
                      data.push_back(Json{{"id", q.integer(0)}, {"name", q.text(1)}});
                  sendJson(res, 200, Json{{"data", data}});
              });
    onDossier(router, context, "GET", "/history/export",
              [](Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res) {
                  std::string csv = "id;action;subject_type;subject_id;subject_label;user;occurred_at\n";
                  // Uses the same filter and order as the list but no paging, so the file holds
                  // every matching revision. Labels and names go through csvQuoted since they are
                  // free text that may contain the separator. The user column falls back from
                  // actorName to userName and then to an empty text.
                  for (const Revision& r : revisions(db, dossier.companyId, filterOf(req)))
                      csv += std::to_string(r.id) + ";" + r.action + ";" + r.subjectType + ";"
                             + std::to_string(r.subjectId) + ";" + csvQuoted(r.label) + ";"
                             + csvQuoted(r.actorName.value_or(r.userName.value_or(std::string()))) + ";" + r.at + "\n";
                  res.set_header("Content-Disposition",
                                 "attachment; filename=\"historique-" + dossier.token + ".csv\"");
                  res.set_content(csv, "text/csv; charset=utf-8");
              });
    onDossier(router, context, "POST", "/history/operations/([^/]+)/revert",
              [](Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res) {
                  // The pattern has one group, yet it is read at index 2: index 0 is the whole
                  // match and index 1 belongs to the dossier part in front. The other routes count
                  // their captures the same way.
                  const std::string operation = req.matches[2].str();
                  const auto body = readJsonObject(req, res);
                  // Without a usable body the handler stops before any scripted answer, so a bad
                  // request to "op-refused" does not get the 409.
                  if (!body)
                      return;
                  if (operation == "op-refused")
                      return sendConflict(res);
                  // The operations named in seededRevisions, accepted in every dossier. A new
                  // seeded operation must be added here, or it falls through to the entry lookup.
                  if (operation == "op-a1" || operation == "op-b1" || operation == "op-c" || operation == "op-d"
                      || operation == "op-night")
                      return sendReverted(res);
                  std::int64_t id = 0;
                  // Accepts "op-" followed by digits only. The size limit leaves at most 16
                  // digits, which std::stoll can always hold. "op-1234" gives 1234, while "op-"
                  // and "op-x1" leave id at 0 for the lookup below.
                  if (operation.rfind("op-", 0) == 0 && operation.size() > 3
                      && operation.find_first_not_of("0123456789", 3) == std::string::npos && operation.size() < 20)
                      id = std::stoll(operation.substr(3));
                  if (!entryOf(db, id, dossier.companyId))
                      return sendError(res, 404);
                  sendReverted(res);
              });
    onDossier(router, context, "POST", "/history/(\\d+)/revert",
              [](Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res) {
                  const auto body = readJsonObject(req, res);
                  if (!body)
                      return;
                  const std::int64_t id = captureId(req, 2);
                  // The two scripted refusals come before revertible(), which would accept both
                  // ids as part of the seeded range. Revision 70003 is refused alone, although
                  // reverting its whole operation op-a1 is accepted.
                  if (id == 70003)
                      return sendConflict(res);
                  if (id == 70006)
                      return sendPeriodLocked(res);
                  if (!revertible(db, dossier.companyId, id))
                      return sendError(res, 404);
                  sendReverted(res);
              });
    onDossier(router, context, "GET", "/([a-z_-]+)/(\\d+)/history",
              [](Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res) {
                  std::string kind = req.matches[2].str();
                  // Paths may write a kind with hyphens while subject types use underscores:
                  // "third-parties" becomes "third_parties" and then matches the seeded changes.
                  std::replace(kind.begin(), kind.end(), '-', '_');
                  const std::int64_t id = captureId(req, 3);
                  std::vector<Revision> found;
                  // The seeded list is already newest first, so picking from it needs no sort.
                  // Third party 302 gets its deletion 70005 and then its update 70007.
                  for (Revision& r : seededRevisions(db, dossier.companyId))
                      if (r.subjectType == kind && r.subjectId == id)
                          found.push_back(std::move(r));
                  // The id filter yields at most one posting, and none if the entry belongs to
                  // another dossier.
                  if (kind == "entries") {
                      Filter f;
                      f.entryId = id;
                      for (Revision& r : entryRevisions(db, dossier.companyId, f))
                          found.push_back(std::move(r));
                  }
                  // Always the first page; this route reads no page parameter. An unknown record
                  // gives an empty list, not 404.
                  sendJson(res, 200, pageOf(found, 1));
              });

    onDossier(router, context, "GET", "/trash",
              [](Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res) {
                  const auto type = queryParam(req, "type");
                  const auto q = queryParam(req, "q");
                  Json counts = Json::object();
                  Json data = Json::array();
                  const auto& all = trashEntries();
                  const std::size_t size = trashSize(db, dossier.companyId);
                  for (std::size_t i = 0; i < size; ++i) {
                      const TrashEntry& e = all[i];
                      if (trashGone(db, dossier.companyId, e.type, e.id))
                          continue;
                      // Counted before the type and q filters, so the counts describe the whole
                      // trash whatever is being shown. Types with nothing left have no key at all.
                      counts[e.type] = counts.value(e.type, 0) + 1;
                      if (type && !type->empty() && *type != e.type)
                          continue;
                      if (q && lowered(e.label).find(lowered(*q)) == std::string::npos)
                          continue;
                      data.push_back(Json{
                          {"type", e.type},
                          {"id", e.id},
                          {"label", e.label},
                          {"deleted_at", trashTime(-e.deletedDaysAgo)},
                          {"deleted_by", e.deletedBy ? Json(e.deletedBy) : Json(nullptr)},
                          {"purge_at", e.purges ? Json(trashTime(kTrashKeptDays - e.deletedDaysAgo)) : Json(nullptr)},
                          {"restorable", e.restorable},
                          {"blocked_reason", e.blockedReason ? Json(e.blockedReason) : Json(nullptr)}});
                  }
                  sendJson(res, 200, Json{{"counts", counts}, {"data", data}});
              });
    onDossier(router, context, "POST", "/trash/([a-z_-]+)/(\\d+)/restore",
              [](Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res) {
                  const TrashEntry* e = trashEntry(db, dossier.companyId, req.matches[2].str(), captureId(req, 3));
                  if (!e)
                      return sendError(res, 404);
                  // Tested after the lookup, so a dossier that does not hold the record answers
                  // 404 and not 409. The record stays in the trash, and each new attempt is
                  // refused again.
                  if (e->id == 9003)
                      return sendError(res, 409, "Un modèle du même nom existe déjà.", std::string("conflict"));
                  // The empty text stands in when there is no reason, so a null pointer is never
                  // passed on as the message.
                  if (!e->restorable)
                      return sendError(res, 422, e->blockedReason ? e->blockedReason : "");
                  // Restoring only takes the record out of the trash; no journal, third party or
                  // other record is created from it.
                  markTrashGone(db, dossier.companyId, e->type, e->id);
                  sendJson(res, 200, Json{{"message", "Restored."}});
              });
    onDossier(router, context, "DELETE", "/trash/([a-z_-]+)/(\\d+)",
              [](Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res) {
                  const TrashEntry* e = trashEntry(db, dossier.companyId, req.matches[2].str(), captureId(req, 3));
                  if (!e)
                      return sendError(res, 404);
                  // The lookup comes first, so a user without the right gets 403 for a record in
                  // the trash and 404 for one that is not. restorable plays no part: a record that
                  // cannot be restored can still be purged.
                  if (!mayPurge(db, dossier))
                      return sendError(res, 403, "Seul un gestionnaire du cabinet peut purger la corbeille.");
                  markTrashGone(db, dossier.companyId, e->type, e->id);
                  res.status = 204;
              });

    onDossier(
        router, context, "GET", "/activity",
        [](Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res) {
            Filter f;
            // Only user and period are read. The other criteria stay unset, so entryRevisions
            // below applies just these to the postings.
            f.userId = historyIntParam(req, "user_id");
            f.from = queryParam(req, "from");
            f.to = queryParam(req, "to");
            Json data = Json::array();
            const bool period = (f.from && !f.from->empty()) || (f.to && !f.to->empty());
            for (const ActivityLine& a : seededActivity(db, dossier.companyId)) {
                // Lines without a user, such as those of the system and the bridge, are dropped
                // when a user is asked for.
                if (f.userId && a.userId != f.userId)
                    continue;
                if (period) {
                    // A line without a time cannot be placed in a period, so the "Connexion" line
                    // shows only when no period is given.
                    if (!a.at)
                        continue;
                    const std::string day = a.at->substr(0, 10);
                    if ((f.from && day < *f.from) || (f.to && day > *f.to))
                        continue;
                }
                data.push_back(Json{
                    {"at", a.at ? Json(*a.at) : Json(nullptr)},
                    {"user", a.userName ? Json{{"id", a.userId.value_or(0)}, {"name", *a.userName}} : Json(nullptr)},
                    {"action_label", a.action},
                    {"subject_label", a.subject ? Json(*a.subject) : Json(nullptr)},
                    {"origin", a.origin},
                    {"device_name", a.device ? Json(*a.device) : Json(nullptr)}});
            }
            // The postings arrive already filtered by SQL, so none of the tests above are
            // repeated. Their user object has a name but no id, unlike that of the seeded lines.
            for (const Revision& r : entryRevisions(db, dossier.companyId, f))
                data.push_back(Json{{"at", r.at},
                                    {"user", r.userName ? Json{{"name", *r.userName}} : Json(nullptr)},
                                    {"action_label", "Écriture enregistrée"},
                                    {"subject_label", r.label},
                                    {"origin", "online"},
                                    {"device_name", nullptr}});
            // Newest first, as a feed reads; a line without a time goes last.
            std::stable_sort(data.begin(), data.end(), [](const Json& a, const Json& b) {
                const bool aTimed = a["at"].is_string();
                const bool bTimed = b["at"].is_string();
                // When just one of the two has a time, that one goes first. Two lines without a
                // time compare as equal, which std::stable_sort needs for a consistent order, and
                // they keep their places.
                if (aTimed != bTimed)
                    return aTimed;
                return aTimed && a["at"].get<std::string>() > b["at"].get<std::string>();
            });
            sendJson(res, 200, Json{{"data", data}});
        });
}

} // namespace kvts
