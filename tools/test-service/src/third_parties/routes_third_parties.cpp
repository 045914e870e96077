// Third-party calls of a dossier: the parties themselves, their categories (by name), logos,
// balances and aged balances from the books, the register activity check, the ledger lines
// of a party with lettering, and the register sheet.
//
// GET    third-parties?type&q                 every party, or those of a type / matching a name or code
// (POST third-parties, the creation: routes_dossier_records.cpp)
// GET    third-parties/{id}, PATCH (every field the sheet edits: party_fields.h), DELETE (to the
//        trash; refused while the books use it), POST trash/third_parties/{id}/restore (back from it)
//        A party under the 30bis retention rules carries "retainment_status", "retainment_fiscal_pct"
//        and "retainment_social_pct" (seed_books.cpp seeds them)
// GET    third-parties/categories             {"data": [{"name", "customers", "suppliers"}]}
// POST   third-parties/categories/rename {"from", "to"}, .../delete {"name"} -> the new list
// GET    third-party-logos                    {"data": [{"id", "name", "url"}]}
// POST   third-parties/{id}/activity-check    {"third_party": ..., "retainment": ...}
// GET    third-parties/{id}/activity-history?limit
// GET    third-party-balance/{type}            [{"third_party_id", "outstanding", "open_items"}]
// GET    aged-balance/{type}?to                {"rows", "totals"}
// GET    third-parties/{id}/entries?lettered&fiscal_year_id   {"rows", "summary"}
// POST   third-parties/{id}/entries/{line}/remind              {"line": ..., "ok": true}: each one
//        raises the line's reminder level, up to 3
// POST   third-parties/{id}/letter|unletter {"line_ids"}, POST third-parties/{id}/letter-auto
// GET    third-parties/{id}/totals?fiscal_year_id&mode        {"rows", "total"}: period 0 carries
//        what earlier years left, 99 the year's lines outside its months
// GET    third-parties/{id}/sheet (outside Belgium, validity only); POST third-parties/{id}/apply-sheet {"identifier", "refresh", "overwrite"}
// POST   third-parties/peppol/check-all {"only_stale", "limit"}: one batch; with only_stale, the
//        parties checked in the last seven days wait; each check is kept (party_list_facts.h)
#include "books/accounting_routes.h"

#include "core/http_util.h"
#include "core/records_json.h"
#include "core/router.h"
#include "core/routes.h"
#include "core/sessions.h"
#include "core/wording.h"
#include "dossiers/company_register.h"
#include "third_parties/party_fields.h"
#include "third_parties/party_list_facts.h"
#include "workspace/workspace_items.h"

#include <httplib.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace kvts {

namespace {

// A query parameter as a whole number; none when it is absent, empty or holds anything but digits,
// so "-5" and "12a" count as not given instead of failing the call. The entries route then shows
// all years, and the history route falls back to a limit of 60.
std::optional<std::int64_t> ledgerIntParam(const httplib::Request& req, const char* key)
{
    const auto text = queryParam(req, key);
    // Eighteen digits at most: the largest signed 64-bit value has nineteen, so std::stoll below
    // cannot go out of range and throw.
    if (!text || text->empty() || text->size() > 18 || text->find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoll(*text);
}

// Looks up the party in the dossier; a route's own groups are numbered from 2 here, so capture 2
// is its id. On false the 404 is already sent and the caller must simply return. ledger, partyJson
// and sheetJson take a bare party id and check no dossier, so a handler comes through here first,
// or takes its ids from a query limited to the dossier.
bool requireParty(Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res)
{
    if (thirdPartyOf(db, captureId(req, 2), dossier.companyId))
        return true;
    sendError(res, 404);
    return false;
}

// The categories in use, and those created without a party yet (workspace items
// "tp_category"), by name.
Json categories(Database& db, const DossierContext& dossier)
{
    // Customers first, suppliers second. The map merges both sources under one name and gives the
    // list its order.
    std::map<std::string, std::pair<std::int64_t, std::int64_t>> counts;
    // A comparison is 1 or 0 in SQLite, so each SUM counts the parties of one type: two customers
    // and a supplier in the same category give 2 and 1.
    auto q = db.prepare(R"sql(
        SELECT category, SUM(type = 'customer'), SUM(type = 'supplier') FROM third_parties
        WHERE company_id = ? AND category IS NOT NULL AND category <> '' GROUP BY category;)sql");
    q.with(dossier.companyId);
    while (q.step())
        counts[q.text(0)] = {q.integer(1), q.integer(2)};
    // try_emplace adds only the names no party uses; a created category that is in use keeps the
    // counts found above instead of falling back to zero.
    for (const Json& item : workspace::listItems(db, dossier.token, "tp_category"))
        if (item.contains("name") && item.at("name").is_string())
            counts.try_emplace(item.at("name").get<std::string>(), 0, 0);
    Json data = Json::array();
    for (const auto& [name, count] : counts)
        data.push_back(Json{{"name", name}, {"customers", count.first}, {"suppliers", count.second}});
    return Json{{"data", data}};
}

// Renames (or, without a new name, removes) the created categories of that name.
void changeCreatedCategories(Database& db, const DossierContext& dossier, const std::string& from,
                             const std::optional<std::string>& to)
{
    // The category list merges the parties' own column with these items, so the rename and delete
    // routes change both: a name left in either one would still be listed. The loop does not stop
    // at the first match, since several items may carry the same name.
    for (Json item : workspace::listItems(db, dossier.token, "tp_category")) {
        if (item.value("name", std::string()) != from)
            continue;
        const std::int64_t id = item.at("id").get<std::int64_t>();
        if (to) {
            // The item is a copy, so the new name counts only once the whole item, with its other
            // keys, is written back.
            item["name"] = *to;
            workspace::replaceItem(db, id, item);
        } else {
            workspace::removeItem(db, dossier.token, "tp_category", id);
        }
    }
}

// One line of a party's account: the lines booked on its receivable or payable with its id.
struct LedgerLine {
    // ledger fills this struct by position from its SELECT, so the fields, the selected columns
    // and the values it pushes must keep the same order.
    std::int64_t id = 0;
    std::int64_t entryId = 0;
    std::string journalCode;
    std::int64_t number = 0;
    std::string entryDate;
    std::optional<std::string> dueDate;
    // In cents and signed: a customer invoice of 121.00 is 12100 and its payment -12100, so lines
    // that settle each other add up to zero. Supplier invoices come out negative.
    std::int64_t amount = 0; // debit - credit
    // None while the line is open. The balances, reminders and automatic lettering look at open
    // lines only.
    std::optional<std::string> letter;
    std::optional<std::string> label;
    std::optional<std::string> reference;
};

// Reads a party's lines, oldest first, of one fiscal year or of all years when none is given. It
// does not check whose party it is. The result is a snapshot: letters written to the database
// afterwards do not show in it, which is why letter-auto also marks its own copy.
std::vector<LedgerLine> ledger(Database& db, std::int64_t partyId, std::optional<std::int64_t> fiscalYearId)
{
    // The parameters are numbered because the year is used twice but bound once; a null year
    // switches its condition off. A line's own label wins over its entry's. The entry id and the
    // position settle ties within a day, so the order stays the same from call to call, and
    // letter-auto's choice of pairs depends on it.
    auto q = db.prepare(R"sql(
        SELECT l.id, e.id, j.code, e.number, e.entry_date, e.due_date, l.debit_cents - l.credit_cents,
               l.reconciliation_code, COALESCE(l.label, e.label), e.reference
        FROM entry_lines l JOIN journal_entries e ON e.id = l.entry_id JOIN journals j ON j.id = e.journal_id
        WHERE l.third_party_id = ?1 AND (?2 IS NULL OR e.fiscal_year_id = ?2)
        ORDER BY e.entry_date, e.id, l.position;)sql");
    q.bind(1, partyId).bind(2, fiscalYearId);
    std::vector<LedgerLine> out;
    while (q.step())
        out.push_back({q.integer(0), q.integer(1), q.text(2), q.integer(3), q.text(4), q.textOrNull(5), q.integer(6),
                       q.textOrNull(7), q.textOrNull(8), q.textOrNull(9)});
    return out;
}

// The answer form of a line. The reminder is looked up here and not in ledger, so a line read
// before a reminder was stored still comes out with the new level.
Json lineJson(Database& db, const LedgerLine& l)
{
    auto reminder = db.prepare("SELECT level, sent_at FROM line_reminders WHERE line_id = ?;");
    // A line never reminded has no row: it answers level 0 and a null date. The columns may be
    // read only when step() found a row.
    const bool reminded = reminder.with(l.id).step();
    const std::int64_t reminderLevel = reminded ? reminder.integer(0) : 0;
    const std::optional<std::string> remindedAt = reminded ? reminder.textOrNull(1) : std::nullopt;
    return Json{{"line_id", l.id},
                {"entry_id", l.entryId},
                {"journal_code", l.journalCode},
                {"entry_number", l.number},
                {"document_number", l.reference ? Json(*l.reference) : Json(nullptr)},
                {"period_number", nullptr},
                {"entry_date", l.entryDate},
                {"due_date", l.dueDate ? Json(*l.dueDate) : Json(nullptr)},
                {"amount", units(l.amount)},
                {"reconciliation_code", l.letter ? Json(*l.letter) : Json(nullptr)},
                {"label", l.label ? Json(*l.label) : Json(nullptr)},
                {"reminder_level", reminderLevel},
                {"reminder_sent_at", remindedAt ? Json(*remindedAt) : Json(nullptr)},
                {"is_lettered", l.letter.has_value()}};
}

// The line ids of a lettering request. On an error the list is empty or cut short, so the caller
// must look at `errors` before using it. An empty list is accepted here; letter applies its own
// minimum when it is not undoing.
std::vector<std::int64_t> idsOf(const Json& body, FieldErrors& errors)
{
    std::vector<std::int64_t> ids;
    const auto it = body.find("line_ids");
    if (it == body.end() || !it->is_array()) {
        errors.add("line_ids", "The line_ids field must be a list.");
        return ids;
    }
    for (const Json& id : *it) {
        // One error is enough, so reading stops at the first value that is not a whole number, a
        // numeric text such as "12" included.
        if (!id.is_number_integer()) {
            errors.add("line_ids", "Every line id must be a whole number.");
            return ids;
        }
        ids.push_back(id.get<std::int64_t>());
    }
    return ids;
}

// The next free letter code of the dossier: "A", "B", ... "Z", "AA", ...
std::string nextLetter(Database& db, std::int64_t companyId)
{
    // Counts the distinct codes in use over the whole dossier, not just this party's, so that two
    // parties do not get the same code. The aggregate gives a row even without lettered lines, and
    // the count is then 0, which makes "A".
    auto q = db.prepare(R"sql(
        SELECT COUNT(DISTINCT l.reconciliation_code) FROM entry_lines l JOIN journal_entries e ON e.id = l.entry_id
        WHERE e.company_id = ? AND l.reconciliation_code IS NOT NULL;)sql");
    q.with(companyId).step();
    std::int64_t n = q.integer(0);
    std::string code;
    // Writes the count in letters, last letter first. The - 1 is needed because there is no letter
    // for zero: 25 gives "Z"; 26 gives "A" with 26 / 26 - 1 = 0 left, hence a second "A" and "AA";
    // 27 gives "AB". The do loop makes sure that 0 still yields a letter.
    do {
        code.insert(code.begin(), static_cast<char>('A' + n % 26));
        n = n / 26 - 1;
    } while (n >= 0);
    // Skip codes that exist already (a code may have been freed in between).
    while (db.prepare(R"sql(
               SELECT 1 FROM entry_lines l JOIN journal_entries e ON e.id = l.entry_id
               WHERE e.company_id = ? AND l.reconciliation_code = ?;)sql")
               .with(companyId, code)
               .step())
        code += "X";
    // With A, B and C given out and B freed since, the count is 2 and leads to "C", which is
    // taken, so the answer is "CX". The code is not reserved: the caller has to write it to a line
    // before asking for the next one.
    return code;
}

// The shared answer of letter, unletter and letter-auto: the codes set or removed, the lines
// touched, and how many groups they form.
Json letterResult(const std::vector<std::string>& codes, const std::vector<std::int64_t>& ids, std::int64_t groups)
{
    return Json{{"codes", codes}, {"line_ids", ids}, {"groups", groups}};
}

// Letters the given lines of a party as one group, or with `undo` takes their letters off. All
// lines are checked in a first pass and written only in a second, so a refused request changes
// nothing.
void letter(Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res, bool undo)
{
    if (!requireParty(db, dossier, req, res))
        return;
    const auto body = readJsonObject(req, res);
    if (!body)
        return;
    FieldErrors errors;
    const auto ids = idsOf(*body, errors);
    if (!errors.empty())
        return errors.send(res);
    // All years are read, because an invoice of one year may be settled by a payment in the next.
    // Finding an id in this list also proves that the line belongs to the party.
    const auto lines = ledger(db, captureId(req, 2), std::nullopt);
    std::int64_t sum = 0;
    for (const auto id : ids) {
        const auto it = std::find_if(lines.begin(), lines.end(), [&](const LedgerLine& l) { return l.id == id; });
        if (it == lines.end()) {
            errors.add("line_ids", "A line does not belong to this party.");
            return errors.send(res);
        }
        // Lettering needs open lines and undoing needs lettered ones, so one comparison covers
        // both: a line is refused when having a letter differs from `undo`.
        if (it->letter.has_value() != undo) {
            errors.add("line_ids", undo ? "A line is not lettered." : "A line is already lettered.");
            return errors.send(res);
        }
        // Whole cents add up exactly, so the test for zero below needs no tolerance.
        sum += it->amount;
    }
    // Undoing asks for neither a balance nor a minimum of two lines.
    if (undo) {
        std::vector<std::string> codes;
        for (const auto id : ids) {
            const auto it = std::find_if(lines.begin(), lines.end(), [&](const LedgerLine& l) { return l.id == id; });
            // Lines of one group share a code, so it is listed once, in the order first met: lines
            // lettered A, A and B give the codes A and B and two groups. The letter is read from
            // the snapshot, which still holds it after the update.
            if (std::find(codes.begin(), codes.end(), *it->letter) == codes.end())
                codes.push_back(*it->letter);
            db.prepare("UPDATE entry_lines SET reconciliation_code = NULL WHERE id = ?;").with(id).run();
        }
        return sendJson(res, 200, letterResult(codes, ids, static_cast<std::int64_t>(codes.size())));
    }
    // An invoice of 12100 with payments of -10000 and -2100 adds up to 0 and passes. A single line
    // is refused even when its amount is zero, since a letter ties lines together.
    if (ids.size() < 2 || sum != 0) {
        errors.add("line_ids", "The lines to letter must balance.");
        return errors.send(res);
    }
    // Asked for once, before the loop, so that all lines of the group get the same code.
    const std::string code = nextLetter(db, dossier.companyId);
    for (const auto id : ids)
        db.prepare("UPDATE entry_lines SET reconciliation_code = ? WHERE id = ?;").with(code, id).run();
    sendJson(res, 200, letterResult({code}, ids, 1));
}

// Builds a party's sheet in one of three forms: the register's entry when it knows the party's
// number, a short validity answer for a country other than BE, and otherwise a sheet made from the
// party's own columns. The register is tried first, so the country counts only for a number it
// does not know. The caller must have checked that the party exists, as the row is read without
// testing step().
Json sheetJson(Database& db, std::int64_t partyId, const std::string& language)
{
    auto q = db.prepare(R"sql(
        SELECT name, enterprise_number, vat_number, address, postal_code, city, country, email, phone
        FROM third_parties WHERE id = ?;)sql");
    q.with(partyId).step();
    // The enterprise number goes first and the VAT number stands in for it; with neither, the text
    // is empty and the register is not asked.
    const auto number = q.textOrNull(1).value_or(q.textOrNull(2).value_or(std::string()));
    // A number the register knows reads its entry there, which may differ from what the party holds.
    if (const auto entry = number.empty() ? std::nullopt : findRegisteredCompany(db, number)) {
        // Empty texts of the register entry are answered as null, the way the other two forms
        // answer empty columns. The contacts still come from the party's row, not from the entry.
        const auto orNullText = [](const std::string& text) { return text.empty() ? Json(nullptr) : Json(text); };
        return Json{{"sheet", Json{{"name", entry->name},
                                   {"status", activeRegisterStatus(language)},
                                   {"enterprise_number", orNullText(entry->enterpriseNumber)},
                                   {"vat_number", orNullText(entry->vatNumber)},
                                   {"address", Json{{"street", orNullText(entry->street)},
                                                    {"house_number", orNullText(entry->houseNumber)},
                                                    {"postal_code", orNullText(entry->postalCode)},
                                                    {"city", orNullText(entry->city)},
                                                    {"country", entry->country}}},
                                   {"contacts", Json{{"email", q.textOrNull(7) ? Json(q.text(7)) : Json(nullptr)},
                                                     {"phone", q.textOrNull(8) ? Json(q.text(8)) : Json(nullptr)}}},
                                   {"nace_codes", Json::array()},
                                   {"fetched_at", "2025-03-01T08:00:00Z"}}},
                    {"sheet_at", "2025-03-01T08:00:00Z"},
                    {"map", nullptr}};
    }
    // A party outside Belgium has no register here: its sheet says only whether VIES knows its number.
    if (q.text(6) != "BE")
        return Json{{"sheet", Json{{"valid", true},
                                   {"vat_number", q.textOrNull(2) ? Json(q.text(2)) : Json(nullptr)},
                                   {"country", q.text(6)},
                                   {"fetched_at", "2025-03-01T08:00:00Z"}}},
                    {"sheet_at", "2025-03-01T08:00:00Z"},
                    {"map", nullptr}};
    // Here the party is in BE and its number is missing or not in the register, so the sheet
    // repeats what the party itself holds.
    return Json{{"sheet", Json{{"name", q.text(0)},
                               {"status", activeRegisterStatus(language)},
                               {"enterprise_number", number},
                               {"vat_number", q.textOrNull(2) ? Json(q.text(2)) : Json(nullptr)},
                               {"address", Json{{"street", q.textOrNull(3) ? Json(q.text(3)) : Json(nullptr)},
                                                {"postal_code", q.textOrNull(4) ? Json(q.text(4)) : Json(nullptr)},
                                                {"city", q.textOrNull(5) ? Json(q.text(5)) : Json(nullptr)},
                                                {"country", q.text(6)}}},
                               {"contacts", Json{{"email", q.textOrNull(7) ? Json(q.text(7)) : Json(nullptr)},
                                                 {"phone", q.textOrNull(8) ? Json(q.text(8)) : Json(nullptr)}}},
                               {"nace_codes", Json::array()},
                               {"fetched_at", "2025-03-01T08:00:00Z"}}},
                {"sheet_at", "2025-03-01T08:00:00Z"},
                {"map", nullptr}};
}

// The parties' retention facts have no column of the shared table: they live beside it.
void ensureRetainmentTable(Database& db)
{
    // partyJson reads the retention table without creating it, and its query would fail on a
    // database that lacks the table. The three routes that answer with partyJson therefore call
    // this first. IF NOT EXISTS makes repeated calls harmless to rows already there.
    ensurePartyListFacts(db);
    db.execScript(R"sql(
        CREATE TABLE IF NOT EXISTS third_party_retainments (
            third_party_id INTEGER PRIMARY KEY, status TEXT NOT NULL, fiscal_pct INTEGER, social_pct INTEGER);)sql");
}

// A party as these routes answer it: the shared record with its retention facts laid over.
Json partyJson(Database& db, std::int64_t id)
{
    // Starts from the shared record and adds to it, so the facts laid on later win over a key of
    // the same name.
    Json party = thirdPartyJson(db, id);
    layPartyListFacts(db, party);
    // A party without a row gets none of the three retention keys, while a row with an empty
    // percentage gives that key as null: "not under the rules" and "percentage not known" stay
    // apart.
    auto q = db.prepare("SELECT status, fiscal_pct, social_pct FROM third_party_retainments WHERE third_party_id = ?;");
    if (q.with(id).step()) {
        party["retainment_status"] = q.text(0);
        party["retainment_fiscal_pct"] = q.integerOrNull(1) ? Json(*q.integerOrNull(1)) : Json(nullptr);
        party["retainment_social_pct"] = q.integerOrNull(2) ? Json(*q.integerOrNull(2)) : Json(nullptr);
    }
    return party;
}

// Changes only the fields the body names and answers with the party read back from the database,
// so the client sees what was really stored, including held fields that kept their value.
void updateParty(Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res)
{
    if (!requireParty(db, dossier, req, res))
        return;
    const std::int64_t id = captureId(req, 2);
    const auto body = readJsonObject(req, res);
    if (!body)
        return;
    FieldErrors errors;
    // Must come before writePartyFields, which relies on the values having been checked. All
    // errors are gathered before the answer, so one call reports each faulty field.
    checkPartyFields(db, dossier.companyId, *body, errors);
    if (!errors.empty())
        return errors.send(res);
    writePartyFields(db, id, *body);
    ensureRetainmentTable(db);
    sendJson(res, 200, partyJson(db, id));
}

} // namespace

// Ties the calls to their handlers. The handlers share no state in memory; what one call leaves
// for the next is in the database. Routes with a party id take digits only, so "categories" and
// "peppol" cannot be mistaken for an id, and neither can a negative one.
void registerThirdPartyRoutes(Router& router, RouteContext& context)
{
    onDossier(router, context, "GET", "/third-parties",
              [](Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res) {
                  // A filter that is not given is bound as null and lets all parties through.
                  // instr looks for the search text literally, so "%" and "_" are no wildcards as
                  // they would be with LIKE. SQLite's own lower() folds ASCII letters only, so
                  // accented capitals match only themselves. The id settles the order of equal
                  // names.
                  auto q = db.prepare(R"sql(
                      SELECT id FROM third_parties WHERE company_id = ?1 AND (?2 IS NULL OR type = ?2)
                        AND (?3 IS NULL OR instr(lower(name), lower(?3)) > 0 OR instr(lower(code), lower(?3)) > 0)
                      ORDER BY name COLLATE NOCASE, id;)sql");
                  q.bind(1, dossier.companyId).bind(2, queryParam(req, "type")).bind(3, queryParam(req, "q"));
                  // The ids are read out first; partyJson then runs its own queries for each of
                  // them, in the order found here.
                  std::vector<std::int64_t> ids;
                  while (q.step())
                      ids.push_back(q.integer(0));
                  ensureRetainmentTable(db);
                  Json list = Json::array();
                  for (const auto id : ids)
                      list.push_back(partyJson(db, id));
                  sendJson(res, 200, list);
              });
    onDossier(router, context, "GET", "/third-parties/categories",
              [](Database& db, const DossierContext& dossier, const httplib::Request&, httplib::Response& res) {
                  sendJson(res, 200, categories(db, dossier));
              });
    onDossier(router, context, "POST", "/third-parties/categories/rename",
              [](Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res) {
                  const auto body = readJsonObject(req, res);
                  if (!body)
                      return;
                  // Both names are checked before answering, so a body without either gets both
                  // errors at once.
                  FieldErrors errors;
                  const auto from = stringField(*body, "from", errors);
                  const auto to = stringField(*body, "to", errors);
                  if (!from || from->empty())
                      errors.add("from", "The category to rename is required.");
                  if (!to || to->empty())
                      errors.add("to", "The new name is required.");
                  if (!errors.empty())
                      return errors.send(res);
                  // Renaming to a name already in use merges the two categories: parties of both
                  // then carry the same text and are counted together. The match is on the exact
                  // text, within this dossier only.
                  db.prepare("UPDATE third_parties SET category = ? WHERE company_id = ? AND category = ?;")
                      .with(*to, dossier.companyId, *from)
                      .run();
                  // Runs before the answer is built, as the list below reads the created
                  // categories again.
                  changeCreatedCategories(db, dossier, *from, *to);
                  sendJson(res, 200, categories(db, dossier));
              });
    onDossier(router, context, "POST", "/third-parties/categories/delete",
              [](Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res) {
                  const auto body = readJsonObject(req, res);
                  if (!body)
                      return;
                  FieldErrors errors;
                  const auto name = stringField(*body, "name", errors);
                  if (!name || name->empty())
                      errors.add("name", "The category is required.");
                  if (!errors.empty())
                      return errors.send(res);
                  // The parties themselves stay; they are only left without a category, and
                  // categories() skips those.
                  db.prepare("UPDATE third_parties SET category = NULL WHERE company_id = ? AND category = ?;")
                      .with(dossier.companyId, *name)
                      .run();
                  // No new name means removal. Without this step a deleted category that was also
                  // created by hand would come back in the list with zero parties.
                  changeCreatedCategories(db, dossier, *name, std::nullopt);
                  sendJson(res, 200, categories(db, dossier));
              });
    onDossier(
        router, context, "POST", "/third-parties/peppol/check-all",
        [](Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res) {
            const auto body = readJsonObject(req, res);
            if (!body)
                return;
            // A batch is 8 parties unless the body says otherwise, and a size outside 1 to 50 is
            // brought to the nearest bound: 0 becomes 1 and 200 becomes 50.
            const std::int64_t limit = std::clamp<std::int64_t>(body->value("limit", 8), 1, 50);
            const bool onlyStale = body->value("only_stale", false);
            // The freshness test and the noting of checks below work on these facts, so they are
            // set up first.
            ensurePartyListFacts(db);
            const std::string weekAgo = peppolStaleLimit();
            // The id order makes batches predictable. A party without a number is kept with an
            // empty text, so it is still checked and counted.
            auto q = db.prepare(R"sql(
                      SELECT id, COALESCE(enterprise_number, vat_number, '') FROM third_parties
                      WHERE company_id = ? ORDER BY id;)sql");
            q.with(dossier.companyId);
            std::vector<std::pair<std::int64_t, std::string>> stale;
            while (q.step())
                stale.emplace_back(q.integer(0), q.text(1));
            // Leaves out the parties whose check is recent enough. This is what moves a series of
            // batches forward: without only_stale, each call begins again at the lowest id.
            if (onlyStale)
                std::erase_if(stale, [&](const auto& p) { return isPeppolCheckFresh(db, p.first, weekAgo); });
            Json results = Json::array();
            std::int64_t registered = 0;
            // Counted after the filter, so `remaining` below tells what is still due: 20 parties
            // with a limit of 8 leave 12, and 5 parties leave 0.
            const std::int64_t total = static_cast<std::int64_t>(stale.size());
            // Taken once, so the whole batch carries the same time in the answer and in the stored
            // checks.
            const std::string now = nowIso();
            for (std::int64_t i = 0; i < std::min(total, limit); ++i) {
                const auto& [id, number] = stale[static_cast<std::size_t>(i)];
                // No network is asked: the last character of the number decides, so tests can
                // foresee the result. A number ending in 8 counts as registered, one ending in 7
                // does not, and an empty one never does; testing for empty first keeps back() from
                // being called on an empty text.
                const bool known = !number.empty() && (number.back() - '0') % 2 == 0;
                registered += known;
                notePeppolCheck(db, id, known, now);
                results.push_back(Json{{"id", id}, {"registered", known}, {"checked_at", now}, {"error", nullptr}});
            }
            sendJson(res, 200,
                     Json{{"checked", static_cast<std::int64_t>(results.size())},
                          {"registered", registered},
                          {"errors", 0},
                          {"skipped", 0},
                          {"remaining", std::max<std::int64_t>(0, total - limit)},
                          {"results", results}});
        });
    onDossier(router, context, "GET", "/third-parties/(\\d+)",
              [](Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res) {
                  // Prepares the tables that partyJson reads; an unknown party still ends in the
                  // 404 sent by requireParty.
                  ensureRetainmentTable(db);
                  if (requireParty(db, dossier, req, res))
                      sendJson(res, 200, partyJson(db, captureId(req, 2)));
              });
    onDossier(router, context, "PATCH", "/third-parties/(\\d+)", updateParty);
    onDossier(router, context, "DELETE", "/third-parties/(\\d+)",
              [](Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res) {
                  if (!requireParty(db, dossier, req, res))
                      return;
                  const std::int64_t id = captureId(req, 2);
                  // One row from the entries, their lines or the documents is enough to refuse.
                  // Lines are looked at apart from entries, because a line can name a party that
                  // its entry does not. Deleting such a party would leave those records pointing
                  // at nothing.
                  if (db.prepare(R"sql(
                          SELECT 1 FROM journal_entries WHERE third_party_id = ?1
                          UNION SELECT 1 FROM entry_lines WHERE third_party_id = ?1
                          UNION SELECT 1 FROM documents WHERE third_party_id = ?1;)sql")
                          .with(id)
                          .step())
                      return sendError(res, 422, "This party is used by the books and cannot be deleted.",
                                       "third_party_in_use");
                  // To the trash, as it was, so that the deletion can be taken back.
                  db.prepare("INSERT INTO third_parties_trash SELECT * FROM third_parties WHERE id = ?;").with(id).run();
                  // Only after the copy above, which reads the row from this table. SELECT *
                  // copies by position, so a column added to third_parties has to be added to the
                  // trash table at the same place.
                  db.prepare("DELETE FROM third_parties WHERE id = ?;").with(id).run();
                  res.status = 204;
              });
    // Before the history routes, whose fixed trash keeps the ids 9000-9999.
    onDossier(router, context, "POST", "/trash/third_parties/(?!9\\d{3}/)(\\d+)/restore",
              [](Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res) {
                  // The lookahead in the route's pattern captures nothing, so the id is still
                  // group 2. It turns away exactly the four-digit ids that begin with 9: 9001 is
                  // left to the other routes, while 900 and 90000 arrive here.
                  const std::int64_t id = captureId(req, 2);
                  // The dossier is checked on the trashed row itself; requireParty cannot help,
                  // since the party is no longer in its table.
                  if (!db.prepare("SELECT 1 FROM third_parties_trash WHERE id = ? AND company_id = ?;")
                           .with(id, dossier.companyId)
                           .step())
                      return sendError(res, 404);
                  // The id may be in use again since the deletion. The insert below brings the old
                  // id back, so it is refused here with a conflict instead of failing on a
                  // duplicate key.
                  if (db.prepare("SELECT 1 FROM third_parties WHERE id = ?;").with(id).step())
                      return sendError(res, 409, "Un autre tiers porte déjà cet identifiant.", "conflict");
                  // Put back under its old id and then taken out of the trash, in that order,
                  // since the copy needs the trashed row. A second restore of the same party
                  // therefore ends in the 404 above.
                  db.prepare("INSERT INTO third_parties SELECT * FROM third_parties_trash WHERE id = ?;").with(id).run();
                  db.prepare("DELETE FROM third_parties_trash WHERE id = ?;").with(id).run();
                  sendJson(res, 200, Json{{"message", "Restored."}});
              });
    onDossier(router, context, "GET", "/third-party-logos",
              [](Database& db, const DossierContext& dossier, const httplib::Request&, httplib::Response& res) {
                  // At most three suppliers, the lowest ids first, so the same parties have a logo
                  // on each call and the rest have none.
                  auto q = db.prepare(R"sql(
                      SELECT id, name FROM third_parties WHERE company_id = ? AND type = 'supplier'
                      ORDER BY id LIMIT 3;)sql");
                  q.with(dossier.companyId);
                  Json data = Json::array();
                  while (q.step())
                      data.push_back(Json{{"id", q.integer(0)},
                                          {"name", q.text(1)},
                                          {"url", "https://logos.test/" + std::to_string(q.integer(0)) + ".png"}});
                  sendJson(res, 200, Json{{"data", data}});
              });
    onDossier(router, context, "POST", "/third-parties/(\\d+)/activity-check",
              [](Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res) {
                  if (!requireParty(db, dossier, req, res))
                      return;
                  const std::int64_t id = captureId(req, 2);
                  // The time of the check is kept in vies_checked_at, which activity-history
                  // answers as activity_checked_at.
                  db.prepare("UPDATE third_parties SET vies_checked_at = ? WHERE id = ?;").with(nowIso(), id).run();
                  // Read after the update so that it shows the new check. This is the shared
                  // record, without the retention facts that partyJson would add.
                  Json party = thirdPartyJson(db, id);
                  // Added to the answer only; this handler does not store it under that name.
                  party["activity_checked_at"] = nowIso();
                  sendJson(res, 200,
                           Json{{"third_party", party},
                                {"retainment", Json{{"status", "not_required"}}},
                                {"result", Json{{"status", party.at("activity_status")}}}});
              });
    onDossier(router, context, "GET", "/third-parties/(\\d+)/activity-history",
              [](Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res) {
                  if (!requireParty(db, dossier, req, res))
                      return;
                  // The history is one made-up check built from the party's present state, so its
                  // status and VAT validity agree with the party's record. The limit is read and
                  // echoed but does not shorten the list.
                  const Json party = thirdPartyJson(db, captureId(req, 2));
                  sendJson(res, 200,
                           Json{{"third_party", Json{{"activity_checked_at", party.at("vies_checked_at")},
                                                     {"activity_changed_at", nullptr},
                                                     {"inactive_since", nullptr},
                                                     {"registry_status_label", activeRegisterLabel(dossier.language)},
                                                     {"vies_valid", party.at("vies_valid")}}},
                                {"data", Json::array({Json{{"checked_at", "2025-03-01T08:00:00Z"},
                                                           {"source", "auto"},
                                                           {"status", party.at("activity_status")},
                                                           {"previous_status", nullptr},
                                                           {"changed", false},
                                                           {"vat_valid", party.at("vies_valid")},
                                                           {"vat_name", nullptr},
                                                           {"registry_code", "AC"},
                                                           {"registry_label", activeRegisterLabel(dossier.language)},
                                                           {"error", nullptr}}})},
                                {"documents_after_cessation", 0},
                                {"limit", ledgerIntParam(req, "limit").value_or(60)}});
              });
    onDossier(
        router, context, "GET", "/third-party-balance/(customer|supplier)",
        [](Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res) {
            // The route's pattern allows only the two words "customer" and "supplier", so the
            // capture can be compared with the type column as it stands.
            auto q = db.prepare("SELECT id FROM third_parties WHERE company_id = ? AND type = ? ORDER BY id;");
            q.with(dossier.companyId, req.matches[2].str());
            std::vector<std::int64_t> ids;
            while (q.step())
                ids.push_back(q.integer(0));
            Json list = Json::array();
            for (const auto id : ids) {
                // The open amount keeps its sign, debit minus credit: an unpaid supplier invoice
                // of 50.00 counts as -5000 cents.
                std::int64_t open = 0;
                std::int64_t items = 0;
                for (const LedgerLine& l : ledger(db, id, std::nullopt))
                    if (!l.letter) {
                        open += l.amount;
                        ++items;
                    }
                // The number of open lines decides, not the amount: a party with an open 100.00
                // and an open -100.00 is listed with an outstanding of 0 and two items, while one
                // whose lines are all lettered is left out.
                if (items > 0)
                    list.push_back(Json{{"third_party_id", id}, {"outstanding", units(open)}, {"open_items", items}});
            }
            sendJson(res, 200, list);
        });
    onDossier(router, context, "GET", "/aged-balance/(customer|supplier)",
              [](Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res) {
                  // An ISO date, today when not given. Such dates sort as text, so they are
                  // compared below without being parsed.
                  const std::string to = queryParam(req, "to").value_or(todayIso());
                  auto q = db.prepare(R"sql(
                      SELECT id, code, name FROM third_parties WHERE company_id = ? AND type = ?
                      ORDER BY name, id;)sql");
                  q.with(dossier.companyId, req.matches[2].str());
                  std::vector<std::tuple<std::int64_t, std::string, std::string>> parties;
                  while (q.step())
                      parties.emplace_back(q.integer(0), q.text(1), q.text(2));
                  Json rows = Json::array();
                  std::map<std::string, std::int64_t> totals;
                  for (const auto& [id, code, name] : parties) {
                      std::map<std::string, std::int64_t> buckets;
                      std::int64_t total = 0;
                      for (const LedgerLine& l : ledger(db, id, std::nullopt)) {
                          // Lines booked after the chosen day are left out, and so are lettered
                          // ones; the letter carries no date, so its present state is what counts.
                          if (l.letter || l.entryDate > to)
                              continue;
                          // A line without a due date is taken as due on the day it was booked.
                          const std::string due = l.dueDate.value_or(l.entryDate);
                          // Age in whole months is close enough for the stand-in's buckets.
                          const int months = (std::stoi(to.substr(0, 4)) - std::stoi(due.substr(0, 4))) * 12
                                             + std::stoi(to.substr(5, 2)) - std::stoi(due.substr(5, 2));
                          // With `to` at 2025-03-31, a line due that day or later is current, one
                          // due 2025-03-10 is 0 months old and falls in d30, 2025-02-15 gives 1
                          // and d60, 2025-01-20 gives 2 and d90, and 2024-12-05 gives (2025 -
                          // 2024) * 12 + 3 - 12 = 3 and d90plus. The test for current must come
                          // first, since a date later in the same month also gives 0.
                          const char* bucket = due >= to    ? "current"
                                               : months < 1 ? "d30"
                                               : months < 2 ? "d60"
                                               : months < 3 ? "d90"
                                                            : "d90plus";
                          buckets[bucket] += l.amount;
                          total += l.amount;
                      }
                      // A party whose open lines cancel out gets no row, even when its separate
                      // buckets are not zero. Skipping it before the totals are raised keeps them
                      // equal to the sum of the rows shown.
                      if (total == 0)
                          continue;
                      Json row = {{"third_party_id", id}, {"code", code}, {"name", name}};
                      // operator[] makes a missing bucket zero, so each row carries all five
                      // columns.
                      for (const char* key : {"current", "d30", "d60", "d90", "d90plus"}) {
                          row[key] = units(buckets[key]);
                          totals[key] += buckets[key];
                      }
                      row["total"] = units(total);
                      totals["total"] += total;
                      rows.push_back(row);
                  }
                  // Filled from a fixed list of keys, so a dossier without open lines still
                  // answers all six totals, as zeros.
                  Json totalsJson = Json::object();
                  for (const char* key : {"current", "d30", "d60", "d90", "d90plus", "total"})
                      totalsJson[key] = units(totals[key]);
                  sendJson(res, 200, Json{{"rows", rows}, {"totals", totalsJson}});
              });
    onDossier(router, context, "GET", "/third-parties/(\\d+)/entries",
              [](Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res) {
                  if (!requireParty(db, dossier, req, res))
                      return;
                  // "no" keeps the open lines and "yes" the lettered ones; another value shows
                  // both, as "all" does.
                  const std::string lettered = queryParam(req, "lettered").value_or("all");
                  Json rows = Json::array();
                  std::int64_t balance = 0;
                  std::int64_t open = 0;
                  std::int64_t done = 0;
                  for (const LedgerLine& l : ledger(db, captureId(req, 2), ledgerIntParam(req, "fiscal_year_id"))) {
                      (l.letter ? done : open) += 1;
                      // Counts and balance are taken before the filter below, so the summary
                      // covers the whole account of the chosen years whichever lines are shown.
                      // The balance is that of the open lines only.
                      if (!l.letter)
                          balance += l.amount;
                      if ((lettered == "no" && l.letter) || (lettered == "yes" && !l.letter))
                          continue;
                      rows.push_back(lineJson(db, l));
                  }
                  sendJson(res, 200,
                           Json{{"rows", rows},
                                {"summary",
                                 Json{{"balance", units(balance)}, {"open_count", open}, {"lettered_count", done}}}});
              });
    onDossier(router, context, "POST", "/third-parties/(\\d+)/entries/(\\d+)/remind",
              [](Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res) {
                  if (!requireParty(db, dossier, req, res))
                      return;
                  // The line is looked for among this party's own, so the id of another party's
                  // line ends in a 404.
                  const auto lines = ledger(db, captureId(req, 2), std::nullopt);
                  const std::int64_t lineId = captureId(req, 3);
                  const auto it =
                      std::find_if(lines.begin(), lines.end(), [&](const LedgerLine& l) { return l.id == lineId; });
                  if (it == lines.end())
                      return sendError(res, 404);
                  // A lettered line is settled and leaves nothing to remind of; it is refused
                  // before the level is touched.
                  if (it->letter)
                      return sendError(res, 422, "This line is already settled.", "line_lettered");
                  // Each reminder raises the line's level, up to the formal notice of the third.
                  db.prepare(R"sql(
                      INSERT INTO line_reminders (line_id, level, sent_at) VALUES (?1, 1, ?2)
                      ON CONFLICT (line_id) DO UPDATE SET level = MIN(level + 1, 3), sent_at = ?2;)sql")
                      .with(lineId, nowIso())
                      .run();
                  // lineJson reads the reminder from the database, so although the line was
                  // fetched before the update, the answer has the new level: 1 after the first
                  // call, 2 and 3 after the next two, and still 3 after a fourth, with a fresh
                  // date each time.
                  sendJson(res, 200, Json{{"line", lineJson(db, *it)}, {"ok", true}});
              });
    onDossier(router, context, "POST", "/third-parties/(\\d+)/letter",
              [](Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res) {
                  letter(db, dossier, req, res, false);
              });
    onDossier(router, context, "POST", "/third-parties/(\\d+)/unletter",
              [](Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res) {
                  letter(db, dossier, req, res, true);
              });
    onDossier(
        router, context, "POST", "/third-parties/(\\d+)/letter-auto",
        [](Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res) {
            if (!requireParty(db, dossier, req, res))
                return;
            // Pairs an open line with the first later open line of the opposite amount.
            auto lines = ledger(db, captureId(req, 2), std::nullopt);
            std::vector<std::string> codes;
            std::vector<std::int64_t> ids;
            // The lines come oldest first, so the oldest open line is served first. With 50.00,
            // 50.00 and -50.00, the first is paired with the payment and the second stays open.
            // Only pairs are made: 100.00 against two payments of 50.00 is left for lettering by
            // hand.
            for (std::size_t i = 0; i < lines.size(); ++i) {
                if (lines[i].letter)
                    continue;
                // Starting after i avoids pairing a line with itself, which a zero amount would
                // otherwise allow, and avoids trying a pair twice.
                for (std::size_t k = i + 1; k < lines.size(); ++k) {
                    if (lines[k].letter || lines[k].amount != -lines[i].amount)
                        continue;
                    // nextLetter looks at the codes in the database, so each pair has to be
                    // written before the next one asks; gathering the updates until the end would
                    // give all pairs the same code.
                    const std::string code = nextLetter(db, dossier.companyId);
                    for (const auto id : {lines[i].id, lines[k].id}) {
                        db.prepare("UPDATE entry_lines SET reconciliation_code = ? WHERE id = ?;").with(code, id).run();
                        ids.push_back(id);
                    }
                    // Marks both lines in the copy as well, since it is not read again: the outer
                    // and inner loops would otherwise use them for another pair.
                    lines[i].letter = lines[k].letter = code;
                    codes.push_back(code);
                    // A line is settled by one counterpart, so the search ends here and goes on
                    // with the next open line.
                    break;
                }
            }
            sendJson(res, 200, letterResult(codes, ids, static_cast<std::int64_t>(codes.size())));
        });
    onDossier(router, context, "GET", "/third-parties/(\\d+)/totals",
              [](Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res) {
                  if (!requireParty(db, dossier, req, res))
                      return;
                  const auto yearId = ledgerIntParam(req, "fiscal_year_id");
                  const std::string mode = queryParam(req, "mode").value_or("balance");
                  // The year is needed and must belong to the dossier, since its period labels are
                  // read below by its id alone. A wrong mode is reported under the same field.
                  if (!yearId || !fiscalYearOf(db, *yearId, dossier.companyId)
                      || (mode != "balance" && mode != "debit" && mode != "credit")) {
                      FieldErrors errors;
                      errors.add("fiscal_year_id", "A fiscal year of this dossier and a mode are required.");
                      return errors.send(res);
                  }
                  // Label and amount by period number. The map keeps the rows in order: 0 for what
                  // was carried over, the year's months, then 99.
                  std::map<std::int64_t, std::pair<std::string, std::int64_t>> byPeriod;
                  std::int64_t total = 0;
                  // Works on the net amount of one line: -3000 cents gives 0 for debit, 3000 for
                  // credit and -3000 for balance. In debit and credit mode nothing is offset
                  // between lines, so those totals are turnovers.
                  const auto amountOf = [&mode](const LedgerLine& l) {
                      return mode == "debit"    ? std::max<std::int64_t>(l.amount, 0)
                             : mode == "credit" ? std::max<std::int64_t>(-l.amount, 0)
                                                : l.amount;
                  };
                  auto start = db.prepare("SELECT starts_on FROM fiscal_years WHERE id = ?;");
                  start.with(*yearId).step();
                  const std::string startsOn = start.text(0);
                  // What earlier years left on the party opens the year, as period 0.
                  std::int64_t carried = 0;
                  // All years are read and the entry date decides what is earlier. The mode
                  // applies here too, so in debit mode the carried amount is the sum of earlier
                  // debits, not a balance.
                  for (const LedgerLine& l : ledger(db, captureId(req, 2), std::nullopt))
                      if (l.entryDate < startsOn)
                          carried += amountOf(l);
                  // Nothing carried means no period 0 row at all, rather than one of zero.
                  if (carried != 0) {
                      byPeriod[0] = {"Report à nouveau", carried};
                      total += carried;
                  }
                  for (const LedgerLine& l : ledger(db, captureId(req, 2), yearId)) {
                      // Finds the period whose dates enclose the entry's. Limiting the numbers to
                      // 1 to 98 keeps a stored period 0 or 99 from matching, as those two numbers
                      // are given out by this handler itself.
                      auto p = db.prepare(R"sql(
                          SELECT number, label FROM periods
                          WHERE fiscal_year_id = ?1 AND starts_on <= ?2 AND ends_on >= ?2
                            AND number BETWEEN 1 AND 98;)sql");
                      p.bind(1, *yearId).bind(2, l.entryDate);
                      // A line of the year outside its months is a closing one: period 99.
                      const bool inMonth = p.step();
                      // operator[] opens the slot at zero on its first line and later lines add to
                      // it. The columns of `p` may be read only when a period was found, hence the
                      // test on inMonth for both number and label.
                      auto& slot = byPeriod[inMonth ? p.integer(0) : 99];
                      slot.first = inMonth ? p.text(1) : "Clôture";
                      slot.second += amountOf(l);
                      total += amountOf(l);
                  }
                  // Only periods that have lines get a row. The total was raised along with each
                  // slot, so it equals the sum of the rows.
                  Json rows = Json::array();
                  for (const auto& [number, slot] : byPeriod)
                      rows.push_back(Json{
                          {"period_number", number}, {"period_label", slot.first}, {"amount", units(slot.second)}});
                  sendJson(res, 200, Json{{"rows", rows}, {"total", units(total)}, {"mode", mode}});
              });
    onDossier(router, context, "GET", "/third-parties/(\\d+)/sheet",
              [](Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res) {
                  if (requireParty(db, dossier, req, res))
                      sendJson(res, 200, sheetJson(db, captureId(req, 2), dossier.language));
              });
    onDossier(
        router, context, "POST", "/third-parties/(\\d+)/apply-sheet",
        [](Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res) {
            if (!requireParty(db, dossier, req, res))
                return;
            const auto body = readJsonObject(req, res);
            if (!body)
                return;
            FieldErrors errors;
            // May be an enterprise number or a VAT number; it is handed to the register as sent.
            const auto identifier = stringField(*body, "identifier", errors);
            if (!identifier || identifier->empty())
                errors.add("identifier", "The enterprise or VAT number is required.");
            if (!errors.empty())
                return errors.send(res);
            const std::int64_t id = captureId(req, 2);
            // The register's entry gives the party its name, numbers and address; a number the
            // register does not know is kept as the party's own and changes nothing else.
            const auto entry = findRegisteredCompany(db, *identifier);
            // A number the register does not know is stored whether or not `overwrite` is set;
            // that flag only governs a known entry. With a known entry and overwrite false,
            // nothing is written and the answer shows the party as it was.
            if (!entry) {
                db.prepare("UPDATE third_parties SET enterprise_number = ? WHERE id = ?;").with(*identifier, id).run();
            } else if (body->value("overwrite", true) == true) {
                // Keeps the digits only, so a number written "0123.456.789" is stored as
                // "0123456789".
                std::string enterprise;
                for (const char c : entry->enterpriseNumber)
                    if (c >= '0' && c <= '9')
                        enterprise += c;
                // An empty text becomes null, and COALESCE in the statement below then keeps what
                // the party already has. A gap in the register's entry thus never wipes a known
                // address or number.
                const auto orNullText = [](const std::string& text) {
                    return text.empty() ? std::optional<std::string>() : std::optional<std::string>(text);
                };
                // Name and country are set without COALESCE and so always follow the entry. The
                // parameters are numbered because some values appear twice in the wish to keep the
                // old one, and the id, though used last, is passed first.
                db.prepare(R"sql(
                    UPDATE third_parties SET name = ?2, enterprise_number = COALESCE(?3, enterprise_number),
                           vat_number = COALESCE(?4, vat_number), address = COALESCE(?5, address),
                           house_number = COALESCE(?6, house_number), postal_code = COALESCE(?7, postal_code),
                           city = COALESCE(?8, city), country = ?9
                    WHERE id = ?1;)sql")
                    .with(id, entry->name, orNullText(enterprise), orNullText(entry->vatNumber),
                          orNullText(entry->street), orNullText(entry->houseNumber), orNullText(entry->postalCode),
                          orNullText(entry->city), entry->country)
                    .run();
            }
            // Read after the writes, so the answer shows the party with the values just taken
            // over.
            Json party = thirdPartyJson(db, id);
            // Part of the answer only; it is not written to the party's row here.
            party["company_sheet_at"] = nowIso();
            // sheetJson reads the party again and looks its number up anew, so after a successful
            // takeover the sheet is that of the new number. Only its inner "sheet" is passed on,
            // without the date and map around it.
            sendJson(res, 200,
                     Json{{"third_party", party}, {"sheet", sheetJson(db, id, dossier.language).at("sheet")}});
        });
}

} // namespace kvts
