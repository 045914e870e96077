// Recurring entry templates of a dossier.
//
// Every dossier starts with two canned templates (ids 901 and 902): a monthly rent and a
// quarterly insurance premium, their next dates after today so that nothing is due at first.
// Templates are kept in the table "recurring_templates"; a deleted one goes to the trash and
// comes back with its restore. "Today" is the service's own day unless a test fixes it.
//
// GET    recurring-entries                   the templates not in the trash, by id
// POST   recurring-entries                   {"journal_id", "label", "reference", "third_party_id", "frequency",
//                                            "next_date", "end_date", "is_active", "lines": [{"account_id",
//                                            "third_party_id", "label", "debit", "credit"}]} -> 201 template;
//                                            422 with "errors"
// PATCH  recurring-entries/{id}              "label", "reference", "frequency", "next_date", "end_date",
//                                            "is_active" -> the template
// DELETE recurring-entries/{id}              to the trash -> 204
// POST   recurring-entries/generate          every due occurrence of every active template (a template
//                                            behind by several periods catches up) -> {"generated", "entries"}
// POST   recurring-entries/{id}/generate     the template's next occurrence, due or not, unless it is past
//                                            its end date
// POST   trash/recurring_entries/{id}/restore, DELETE trash/recurring_entries/{id}   back from the trash, or
//                                            purged (ids 9000-9999 are left to the history routes)
// POST   /__control/recurring-today          {"today": "YYYY-MM-DD"} fixes the day; {"today": null} lets it go
#include "books/accounting_routes.h"

#include "core/http_util.h"
#include "core/records_json.h"
#include "core/router.h"
#include "core/routes.h"
#include "core/sessions.h"
#include "util/json_text.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace kvts {

namespace {

// Keeps a dossier's recurring templates as JSON text in SQLite and answers the calls that list,
// change, trash and run them. Routes reach a template through recurringFind or recurringList,
// which create the tables and seed the dossier before they read. recurringOccurrence then advances
// the JSON in memory, and the route must write it back with recurringStore or the move is lost. An
// occurrence is an answer with a reference and a date; no journal entry is inserted for it. The
// fixed day in recurring_control is shared by all dossiers, while templates, seed marks and
// reference numbers are kept per company.
constexpr const char* kRecurringEditableKeys[] = {"label",     "reference", "frequency",
                                                  "next_date", "end_date",  "is_active"};

// Runs before the tables are first touched on a path, from recurringToday, recurringSeed and the
// control route; IF NOT EXISTS makes repeated calls harmless to the rows. The whole template lives
// in body, with the trashed flag in its own column, so rewriting the JSON leaves the trash state
// alone.
void recurringTables(Database& db)
{
    db.execScript(R"sql(
        CREATE TABLE IF NOT EXISTS recurring_templates (
            company_id INTEGER NOT NULL, id INTEGER NOT NULL, body TEXT NOT NULL,
            trashed INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (company_id, id));
        CREATE TABLE IF NOT EXISTS recurring_seeded (company_id INTEGER PRIMARY KEY);
        CREATE TABLE IF NOT EXISTS recurring_control (key TEXT PRIMARY KEY, value TEXT NOT NULL);
        CREATE TABLE IF NOT EXISTS recurring_numbers (company_id INTEGER PRIMARY KEY, last INTEGER NOT NULL);)sql");
}

// Gives the fixed day as it was stored. Callers dereference recurringDay of this text without a
// test, which is why the control route refuses a day that recurringDay cannot read.
std::string recurringToday(Database& db)
{
    recurringTables(db);
    auto q = db.prepare("SELECT value FROM recurring_control WHERE key = 'today';");
    if (q.step())
        return q.text(0);
    return todayIso();
}

// Reads the first ten characters as a day and ignores what follows, so "2025-03-15T10:00" gives 15
// March. A value that is no text, too short or not a real day gives none, which callers use both
// as validation and as "no date set".
std::optional<std::chrono::year_month_day> recurringDay(const Json& value)
{
    if (!value.is_string())
        return std::nullopt;
    int y = 0;
    unsigned m = 0, d = 0;
    const std::string text = value.get<std::string>();
    // The length test refuses "2025-3-1", which sscanf alone would accept with its three numbers.
    if (text.size() < 10 || std::sscanf(text.c_str(), "%4d-%2u-%2u", &y, &m, &d) != 3)
        return std::nullopt;
    const std::chrono::year_month_day day{std::chrono::year{y}, std::chrono::month{m}, std::chrono::day{d}};
    // The scan does not know the calendar: "2025-02-30" yields three numbers and is refused here.
    if (!day.ok())
        return std::nullopt;
    return day;
}

// Zero padding gives ten characters for a four-digit year, the same form recurringDay reads back.
std::string recurringDayText(const std::chrono::year_month_day& day)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", int(day.year()), unsigned(day.month()), unsigned(day.day()));
    return text;
}

// Months later, the day kept or, in a shorter month, its last day.
std::chrono::year_month_day recurringAddMonths(const std::chrono::year_month_day& day, int months)
{
    // Adding to a year_month carries over the year and takes negative counts too: November 2025
    // plus 3 is February 2026, and the seed passes -1 or -3 to step back one period.
    const std::chrono::year_month ym = std::chrono::year_month{day.year(), day.month()} + std::chrono::months{months};
    const std::chrono::year_month_day_last last{ym.year(), std::chrono::month_day_last{ym.month()}};
    // 31 January 2025 plus one month becomes min(31, 28), so 28 February; in 2024 it would be the
    // 29th.
    const std::chrono::day d = std::min(day.day(), last.day());
    return {ym.year(), ym.month(), d};
}

// Months per period. A missing, non-text or unknown frequency counts as monthly, so the step is
// never zero and each occurrence moves the next date forward.
int recurringStep(const Json& frequency)
{
    const std::string f = frequency.is_string() ? frequency.get<std::string>() : "monthly";
    if (f == "quarterly")
        return 3;
    if (f == "yearly")
        return 12;
    return 1;
}

// Takes the lowest account number that starts with the prefix, or none when the dossier's chart
// has no such account.
std::optional<std::int64_t> recurringAccountLike(Database& db, std::int64_t companyId, const char* prefix)
{
    auto q = db.prepare(R"sql(
        SELECT id FROM accounts WHERE company_id = ? AND number LIKE ? || '%' ORDER BY number LIMIT 1;)sql");
    if (!q.with(companyId, prefix).step())
        return std::nullopt;
    return q.integer(0);
}

// The line as listed: with the account's number and label.
Json recurringLineOut(Database& db, Json line)
{
    // The type is tested before the value is read, since get would throw on a text. A line without
    // an integer account goes out unchanged.
    const auto id = line.contains("account_id") && line["account_id"].is_number_integer()
                        ? std::optional<std::int64_t>(line["account_id"].get<std::int64_t>())
                        : std::nullopt;
    if (id) {
        auto q = db.prepare("SELECT number, label FROM accounts WHERE id = ?;");
        if (q.with(*id).step()) {
            // Added to the copy passed in, so the stored template keeps the id alone and a renamed
            // account shows its new label at the next listing.
            line["account_number"] = q.text(0);
            line["account_label"] = q.text(1);
        }
    }
    return line;
}

// Gives JSON null for an unknown journal; recurringNextReference takes that as a sign to use its
// default code.
Json recurringJournal(Database& db, std::int64_t journalId)
{
    auto q = db.prepare("SELECT id, code FROM journals WHERE id = ?;");
    if (!q.with(journalId).step())
        return nullptr;
    return Json{{"id", q.integer(0)}, {"code", q.text(1)}};
}

// Takes the raw JSON value so that a null or missing third party needs no test by the caller:
// whatever is not an integer, or matches no row, gives null.
Json recurringParty(Database& db, const Json& id)
{
    if (!id.is_number_integer())
        return nullptr;
    auto q = db.prepare("SELECT id, name FROM third_parties WHERE id = ?;");
    if (!q.with(id.get<std::int64_t>()).step())
        return nullptr;
    return Json{{"id", q.integer(0)}, {"name", q.text(1)}};
}

// Inserts or overwrites by company and id. The conflict branch touches body alone, so an update
// keeps the trashed flag and a new row starts with the column's default of 0. The body must carry
// an integer "id", otherwise at or get throws.
void recurringStore(Database& db, std::int64_t companyId, const Json& body)
{
    db.prepare(R"sql(
        INSERT INTO recurring_templates (company_id, id, body) VALUES (?, ?, ?)
        ON CONFLICT (company_id, id) DO UPDATE SET body = excluded.body;)sql")
        .with(companyId, body.at("id").get<std::int64_t>(), dumpJson(body))
        .run();
}

// The two canned templates, written once per dossier.
void recurringSeed(Database& db, std::int64_t companyId)
{
    // Comes before the first query because recurring_seeded may not exist yet.
    recurringTables(db);
    // A mark of its own, rather than a search for ids 901 and 902, keeps a purged canned template
    // from coming back at the next call.
    auto seeded = db.prepare("SELECT 1 FROM recurring_seeded WHERE company_id = ?;");
    if (seeded.with(companyId).step())
        return;
    // The mark is written before the journal and accounts are looked up. A dossier that lacks one
    // of them is therefore marked too, and is not tried again later.
    db.prepare("INSERT INTO recurring_seeded (company_id) VALUES (?);").with(companyId).run();
    auto journal = db.prepare(R"sql(
        SELECT id FROM journals WHERE company_id = ? AND type = 'miscellaneous' ORDER BY id LIMIT 1;)sql");
    const auto expense = recurringAccountLike(db, companyId, "61");
    const auto bank = recurringAccountLike(db, companyId, "5");
    // The templates need a journal, an expense account and a bank account; without one of the
    // three the dossier simply starts with an empty list.
    if (!journal.with(companyId).step() || !expense || !bank)
        return;
    const std::int64_t journalId = journal.integer(0);
    const auto today = *recurringDay(Json(recurringToday(db)));
    // Counting from the first of the month puts the rent strictly after today: on 1 or 15 March
    // 2025 the next date is 1 April.
    const std::chrono::year_month_day firstOfMonth{today.year(), today.month(), std::chrono::day{1}};
    const auto nextMonth = recurringAddMonths(firstOfMonth, 1);
    // Integer division finds the quarter's first month: August gives (8 - 1) / 3 * 3 + 1 = 7, and
    // three months later is 1 October. December gives 10, hence 1 January of the next year.
    const unsigned quarterStart = (unsigned(today.month()) - 1) / 3 * 3 + 1;
    const auto nextQuarter =
        recurringAddMonths({today.year(), std::chrono::month{quarterStart}, std::chrono::day{1}}, 3);
    // The step repeats the frequency in months so that the last generated date can be worked back
    // from the next one. Amounts are text with two decimals, the form recurringCreate stores as
    // well.
    struct Canned {
        std::int64_t id;
        const char* label;
        const char* frequency;
        const char* amount;
        std::chrono::year_month_day next;
        int step;
    };
    for (const Canned& c : {Canned{901, "Loyer bureau", "monthly", "1200.00", nextMonth, 1},
                            Canned{902, "Assurance incendie", "quarterly", "310.50", nextQuarter, 3}}) {
        // The same amount is debited to the expense and credited to the bank, so the template
        // balances.
        const Json lines = Json::array({Json{{"account_id", *expense},
                                             {"third_party_id", nullptr},
                                             {"label", c.label},
                                             {"debit", c.amount},
                                             {"credit", "0.00"}},
                                        Json{{"account_id", *bank},
                                             {"third_party_id", nullptr},
                                             {"label", c.label},
                                             {"debit", "0.00"},
                                             {"credit", c.amount}}});
        // The template looks as if it had already run three times: with the next rent on 1 April,
        // the last one is dated 1 March.
        recurringStore(db, companyId,
                       Json{{"id", c.id},
                            {"journal_id", journalId},
                            {"label", c.label},
                            {"reference", nullptr},
                            {"third_party_id", nullptr},
                            {"frequency", c.frequency},
                            {"next_date", recurringDayText(c.next)},
                            {"end_date", nullptr},
                            {"is_active", true},
                            {"lines", lines},
                            {"generated_count", 3},
                            {"last_generated_on", recurringDayText(recurringAddMonths(c.next, -c.step))}});
    }
}

// The stored template (trashed ones only when asked).
std::optional<Json> recurringFind(Database& db, std::int64_t companyId, std::int64_t id, bool trashed = false)
{
    // Seeding here lets a canned template be changed or deleted by its id before the list was ever
    // asked for.
    recurringSeed(db, companyId);
    // The flag is matched exactly, so asking for trashed ones leaves out the live ones. Restore
    // and purge rely on this to answer 404 for a template that is not in the trash.
    auto q = db.prepare("SELECT body FROM recurring_templates WHERE company_id = ? AND id = ? AND trashed = ?;");
    if (!q.with(companyId, id, trashed ? 1 : 0).step())
        return std::nullopt;
    return storedJson(q.text(0));
}

// A template as the service answers it.
Json recurringOut(Database& db, Json body)
{
    // Works on its own copy: the names and the "journal" and "third_party" objects are for the
    // answer and are looked up afresh each time. Callers store the template before or without this
    // step, so none of it reaches the table.
    Json lines = Json::array();
    for (const Json& line : body.value("lines", Json::array()))
        lines.push_back(recurringLineOut(db, line));
    body["lines"] = lines;
    // contains is tested first because operator[] on a missing key would insert a null into the
    // object.
    body["journal"] = body.contains("journal_id") && body["journal_id"].is_number_integer()
                          ? recurringJournal(db, body["journal_id"].get<std::int64_t>())
                          : Json(nullptr);
    body["third_party"] = recurringParty(db, body.value("third_party_id", Json(nullptr)));
    return body;
}

// The counter runs per dossier, across its journals. The first call inserts 100 and later ones add
// 1, so a dossier's first references in journal OD are "OD 000100" and "OD 000101".
std::string recurringNextReference(Database& db, std::int64_t companyId, const Json& journal)
{
    db.prepare(R"sql(
        INSERT INTO recurring_numbers (company_id, last) VALUES (?, 100)
        ON CONFLICT (company_id) DO UPDATE SET last = last + 1;)sql")
        .with(companyId)
        .run();
    // The upsert just above guarantees a row, so the step needs no test.
    auto q = db.prepare("SELECT last FROM recurring_numbers WHERE company_id = ?;");
    q.with(companyId).step();
    char number[16];
    std::snprintf(number, sizeof number, "%06lld", static_cast<long long>(q.integer(0)));
    // "OD" stands in when the journal was not found or gives no code.
    const std::string code = journal.is_object() ? journal.value("code", std::string("OD")) : std::string("OD");
    return code + " " + number;
}

// Books the template's next occurrence when it is not past its end: moves its next date by one
// period, counts it and gives the entry's reference; none when the template has ended.
std::optional<Json> recurringOccurrence(Database& db, std::int64_t companyId, Json& body)
{
    const auto next = recurringDay(body.value("next_date", Json(nullptr)));
    const auto end = recurringDay(body.value("end_date", Json(nullptr)));
    // The end date is included: an occurrence that falls on it is still made, one a day later is
    // not. Without a readable next date there is nothing to make, and without an end date the
    // template runs on.
    if (!next || (end && std::chrono::sys_days(*next) > std::chrono::sys_days(*end)))
        return std::nullopt;
    const Json journal = body.contains("journal_id") && body["journal_id"].is_number_integer()
                             ? recurringJournal(db, body["journal_id"].get<std::int64_t>())
                             : Json(nullptr);
    // Drawn after the end test, so an ended template uses up no number.
    const std::string reference = recurringNextReference(db, companyId, journal);
    // Set before the next date moves, because the entry below takes its date from here. A monthly
    // template due 2025-04-01 gets that as its last date and 2025-05-01 as its next one.
    body["last_generated_on"] = recurringDayText(*next);
    body["next_date"] = recurringDayText(recurringAddMonths(*next, recurringStep(body.value("frequency", Json()))));
    body["generated_count"] = body.value("generated_count", 0) + 1;
    // The id is null since no entry row exists behind this answer.
    return Json{{"id", nullptr},
                {"reference", reference},
                {"entry_date", body["last_generated_on"]},
                {"label", body.value("label", std::string())}};
}

// All rows are read out before returning, so the generate route can write templates while it loops
// without a query still open on the table.
std::vector<Json> recurringList(Database& db, std::int64_t companyId)
{
    recurringSeed(db, companyId);
    auto q = db.prepare("SELECT body FROM recurring_templates WHERE company_id = ? AND trashed = 0 ORDER BY id;");
    q.with(companyId);
    std::vector<Json> out;
    while (q.step())
        out.push_back(storedJson(q.text(0)));
    return out;
}

// Checks every field and gathers the errors, so the client gets them in one answer, and writes
// nothing until the list is empty. The template is then rebuilt key by key, which leaves unknown
// members of the request out of the table.
void recurringCreate(Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res)
{
    const auto body = readJsonObject(req, res);
    if (!body)
        return;
    FieldErrors errors;
    const Json journalId = body->value("journal_id", Json(nullptr));
    // The integer test must come first: get would throw on a text or null before the dossier test
    // could run.
    if (!journalId.is_number_integer() || !journalOf(db, journalId.get<std::int64_t>(), dossier.companyId))
        errors.add("journal_id", "The journal does not belong to this dossier.");
    const Json label = body->value("label", Json(nullptr));
    if (!label.is_string() || label.get<std::string>().empty())
        errors.add("label", "The label is required.");
    if (!recurringDay(body->value("next_date", Json(nullptr))))
        errors.add("next_date", "The next date is required (YYYY-MM-DD).");
    const Json end = body->value("end_date", Json(nullptr));
    // Null or missing means the template has no end.
    if (!end.is_null() && !recurringDay(end))
        errors.add("end_date", "The end date must be a day (YYYY-MM-DD).");
    // A missing frequency becomes monthly, but an explicit null is kept by value and fails the
    // test below.
    const Json frequency = body->value("frequency", Json("monthly"));
    if (frequency != "monthly" && frequency != "quarterly" && frequency != "yearly")
        errors.add("frequency", "The frequency is monthly, quarterly or yearly.");
    const Json party = body->value("third_party_id", Json(nullptr));
    if (!party.is_null()
        && (!party.is_number_integer() || !thirdPartyOf(db, party.get<std::int64_t>(), dossier.companyId)))
        errors.add("third_party_id", "The third party does not belong to this dossier.");
    const Json lines = body->value("lines", Json(nullptr));
    if (!lines.is_array() || lines.empty())
        errors.add("lines", "At least one line is required.");
    else
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const Json& line = lines[i];
            // The index counts from 0, so an error on the second line's account is keyed
            // "lines.1.account_id".
            const std::string at = "lines." + std::to_string(i);
            // An element that is not an object yields a null account and is reported as an account
            // error instead of throwing.
            const Json account = line.is_object() ? line.value("account_id", Json(nullptr)) : Json(nullptr);
            if (!account.is_number_integer() || !accountOf(db, account.get<std::int64_t>(), dossier.companyId))
                errors.add(at + ".account_id", "The account does not belong to this dossier.");
            for (const char* side : {"debit", "credit"}) {
                // A side that is missing or null is accepted here and stored as "0.00" further
                // down.
                const Json* amount = line.is_object() && line.contains(side) ? &line.at(side) : nullptr;
                if (amount && !amount->is_null() && !centsOf(amount))
                    errors.add(at + "." + side, "The amount must be a number.");
            }
        }
    // Past this point lines is a filled array of objects with valid account ids, which the at
    // calls below count on.
    if (!errors.empty())
        return errors.send(res);

    // Must precede the MAX query: it creates the table and puts the canned ids in place.
    recurringSeed(db, dossier.companyId);
    auto q = db.prepare("SELECT MAX(id) FROM recurring_templates WHERE company_id = ?;");
    q.with(dossier.companyId).step();
    // MAX over no rows is NULL, read as 0. The floor of 1000 makes the first created id 1001,
    // clear of the canned 901 and 902. Trashed rows count as well, so a restored template keeps an
    // id of its own.
    const std::int64_t id = std::max<std::int64_t>(q.isNull(0) ? 0 : q.integer(0), 1000) + 1;
    Json stored = Json::object();
    stored["id"] = id;
    // Missing keys are stored as null, which gives the stored object a stable set of keys.
    for (const char* key : {"journal_id", "label", "reference", "third_party_id", "frequency", "next_date", "end_date"})
        stored[key] = body->value(key, Json(nullptr));
    // Overwrites the copy made in the loop, which is null when the request left the frequency out.
    stored["frequency"] = frequency;
    stored["is_active"] = body->value("is_active", Json(true));
    Json kept = Json::array();
    for (const Json& line : lines) {
        Json one = Json::object();
        one["account_id"] = line.at("account_id");
        one["third_party_id"] = line.value("third_party_id", Json(nullptr));
        one["label"] = line.value("label", Json(nullptr));
        for (const char* side : {"debit", "credit"}) {
            const Json* amount = line.contains(side) ? &line.at(side) : nullptr;
            const auto cents = amount && !amount->is_null() ? centsOf(amount) : std::optional<std::int64_t>(0);
            char text[32];
            const std::int64_t c = cents.value_or(0);
            // The sign is written apart because -50 / 100 is 0 in integers and would lose it: -50
            // cents becomes "-0.50" and 123456 becomes "1234.56".
            std::snprintf(text, sizeof text, "%s%lld.%02lld", c < 0 ? "-" : "",
                          static_cast<long long>(std::llabs(c) / 100), static_cast<long long>(std::llabs(c) % 100));
            one[side] = text;
        }
        kept.push_back(std::move(one));
    }
    stored["lines"] = std::move(kept);
    stored["generated_count"] = 0;
    stored["last_generated_on"] = nullptr;
    recurringStore(db, dossier.companyId, stored);
    sendJson(res, 201, recurringOut(db, stored));
}

// An UPDATE that matches no row does nothing and says nothing, so the routes look the template up
// first to answer 404.
void recurringSetTrashed(Database& db, std::int64_t companyId, std::int64_t id, bool trashed)
{
    db.prepare("UPDATE recurring_templates SET trashed = ? WHERE company_id = ? AND id = ?;")
        .with(trashed ? 1 : 0, companyId, id)
        .run();
}

} // namespace

void registerRecurringRoutes(Router& router, RouteContext& context)
{
    router.post("/__control/recurring-today",
                [&store = context.store](const httplib::Request& req, httplib::Response& res) {
                    const Json body = kv::parseJson(req.body);
                    // "today" has to be present even to let the day go, so an empty object is
                    // refused rather than taken as null.
                    if (!body.is_object() || !body.contains("today")
                        || (!body["today"].is_null() && !recurringDay(body["today"]))) {
                        sendError(res, 422, "Give \"today\" as YYYY-MM-DD, or null.");
                        return;
                    }
                    store.run([&](Database& db) {
                        // This route can run before any dossier was opened, when the tables do not
                        // exist yet.
                        recurringTables(db);
                        // Removing the row makes recurringToday fall back to the real day; a given
                        // day replaces the one set before.
                        if (body["today"].is_null())
                            db.prepare("DELETE FROM recurring_control WHERE key = 'today';").run();
                        else
                            db.prepare("INSERT OR REPLACE INTO recurring_control (key, value) VALUES ('today', ?);")
                                .with(body["today"].get<std::string>())
                                .run();
                    });
                    sendJson(res, 200, Json{{"today", body["today"]}});
                });

    onDossier(router, context, "GET", "/recurring-entries",
              [](Database& db, const DossierContext& dossier, const httplib::Request&, httplib::Response& res) {
                  Json list = Json::array();
                  for (Json& model : recurringList(db, dossier.companyId))
                      list.push_back(recurringOut(db, std::move(model)));
                  sendJson(res, 200, list);
              });
    onDossier(router, context, "POST", "/recurring-entries", recurringCreate);
    onDossier(router, context, "POST", "/recurring-entries/generate",
              [](Database& db, const DossierContext& dossier, const httplib::Request&, httplib::Response& res) {
                  // Read once, so all templates of the run are measured against the same day.
                  const auto today = std::chrono::sys_days(*recurringDay(Json(recurringToday(db))));
                  Json entries = Json::array();
                  for (Json& model : recurringList(db, dossier.companyId)) {
                      // Just the value false pauses a template; a missing or null flag counts as
                      // active.
                      if (model.value("is_active", Json(true)) == false)
                          continue;
                      // The guard below caps one call at 240 occurrences per template, twenty
                      // years of a monthly one. A template still behind then goes on from its
                      // stored next date at the next call.
                      bool changed = false;
                      // A template behind by several periods catches up, one entry per period.
                      for (int guard = 0; guard < 240; ++guard) {
                          const auto next = recurringDay(model.value("next_date", Json(nullptr)));
                          // A date equal to today is due. With today at 2025-06-15 and a monthly
                          // template at 2025-04-01, the loop makes April, May and June and stops
                          // at 2025-07-01.
                          if (!next || std::chrono::sys_days(*next) > today)
                              break;
                          const auto entry = recurringOccurrence(db, dossier.companyId, model);
                          // The template has passed its end date; its next date stays where it is.
                          if (!entry)
                              break;
                          entries.push_back(*entry);
                          changed = true;
                      }
                      // Written once after the loop, with all its periods moved.
                      if (changed)
                          recurringStore(db, dossier.companyId, model);
                  }
                  sendJson(res, 200, Json{{"generated", entries.size()}, {"entries", entries}});
              });
    onDossier(router, context, "PATCH", "/recurring-entries/(\\d+)",
              [](Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res) {
                  // Looked up before the body is read, so an unknown or trashed id is a 404
                  // whatever was sent.
                  auto model = recurringFind(db, dossier.companyId, captureId(req, 2));
                  if (!model)
                      return sendError(res, 404);
                  const auto body = readJsonObject(req, res);
                  if (!body)
                      return;
                  // The key list decides what a PATCH can reach: id, journal, lines and the
                  // generation counters stay as they are. An absent key keeps its value, while a
                  // key sent as null is stored as null, which clears an end date or a reference.
                  for (const char* key : kRecurringEditableKeys)
                      if (body->contains(key))
                          (*model)[key] = body->at(key);
                  recurringStore(db, dossier.companyId, *model);
                  sendJson(res, 200, recurringOut(db, *model));
              });
    onDossier(router, context, "DELETE", "/recurring-entries/(\\d+)",
              [](Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res) {
                  const std::int64_t id = captureId(req, 2);
                  // A template already in the trash is not found here, so deleting it twice gives
                  // 404 the second time.
                  if (!recurringFind(db, dossier.companyId, id))
                      return sendError(res, 404);
                  recurringSetTrashed(db, dossier.companyId, id, true);
                  res.status = 204;
              });
    onDossier(router, context, "POST", "/recurring-entries/(\\d+)/generate",
              [](Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res) {
                  // Neither today nor is_active is looked at on this path: a paused template, or
                  // one due next month, still gives its next occurrence.
                  auto model = recurringFind(db, dossier.companyId, captureId(req, 2));
                  if (!model)
                      return sendError(res, 404);
                  Json entries = Json::array();
                  // Past the end date nothing is stored and the answer is still 200, with
                  // "generated" at 0.
                  if (const auto entry = recurringOccurrence(db, dossier.companyId, *model)) {
                      entries.push_back(*entry);
                      recurringStore(db, dossier.companyId, *model);
                  }
                  sendJson(res, 200, Json{{"generated", entries.size()}, {"entries", entries}});
              });

    // Ids 9000 to 9999 are the history stand-in's fixed trash records: its own routes answer them.
    onDossier(router, context, "POST", "/trash/recurring_entries/(?!9\\d{3}/)(\\d+)/restore",
              [](Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res) {
                  const std::int64_t id = captureId(req, 2);
                  if (!recurringFind(db, dossier.companyId, id, true))
                      return sendError(res, 404);
                  recurringSetTrashed(db, dossier.companyId, id, false);
                  sendJson(res, 200, Json{{"message", "Restored."}});
              });
    // The lookahead ends with $ because the id closes this path, where restore has a slash after
    // it. Either way exactly four digits starting with 9 are left out, so 90001 still matches.
    onDossier(router, context, "DELETE", "/trash/recurring_entries/(?!9\\d{3}$)(\\d+)",
              [](Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res) {
                  const std::int64_t id = captureId(req, 2);
                  if (!recurringFind(db, dossier.companyId, id, true))
                      return sendError(res, 404);
                  // Removes the row for good. The seed mark stays, so a purged canned template is
                  // not written again.
                  db.prepare("DELETE FROM recurring_templates WHERE company_id = ? AND id = ?;")
                      .with(dossier.companyId, id)
                      .run();
                  res.status = 204;
              });
}

} // namespace kvts
