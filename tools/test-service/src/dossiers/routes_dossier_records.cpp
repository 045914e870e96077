// Creating records in a dossier: fixed assets, journal rules, VAT
// returns, third parties and their categories, customer invoices. Third parties and
// invoices go into the dossier's books; the others are workspace items.
#include "books/fixed_assets.h"
#include "core/database.h"
#include "documents/sales_switches.h"
#include "core/http_util.h"
#include "core/records_json.h"
#include "core/router.h"
#include "core/routes.h"
#include "core/sessions.h"
#include "third_parties/party_fields.h"
#include "vat/vat_returns.h"
#include "workspace/routes_workspace.h"
#include "workspace/workspace_items.h"

#include <httplib.h>

#include <cmath>
#include <cstdio>
#include <regex>
#include <set>

namespace kvts {

using namespace workspace;

namespace {

// The whole text has to match, so "2024-03-05" passes while "2024-03-05T10:00" does not. A null or
// a number gives false, which lets callers pass in the result of member() for a key that may be
// absent.
bool isDay(const Json& v)
{
    // Static, so the pattern is compiled on the first call and then reused.
    static const std::regex day(R"(\d{4}-\d{2}-\d{2})");
    return v.is_string() && std::regex_match(v.get<std::string>(), day);
}

// False for a missing key, a null, a number and an empty string alike, so one check covers every
// way of leaving a required text out. A single space counts as text.
bool nonEmptyText(const Json& body, const char* key)
{
    const auto it = body.find(key);
    return it != body.end() && it->is_string() && !it->get<std::string>().empty();
}

// Absent keys come back as null instead of throwing. Handlers can therefore copy optional members
// straight into a record, where they show up as explicit nulls.
Json member(const Json& body, const char* key)
{
    const auto it = body.find(key);
    return it == body.end() ? Json(nullptr) : *it;
}

// An amount sent as text with two decimals (or as a number), as a number.
Json amountOf(const Json& v)
{
    // A number is passed through as it came, so an integer stays an integer in the stored item.
    if (v.is_number())
        return v;
    if (v.is_string()) {
        char* end = nullptr;
        const std::string text = v.get<std::string>();
        // The text counts only if strtod consumes it to the end: "1250.50" gives 1250.5, while
        // "1250.50 EUR" stops at the space and falls through to 0. Empty text needs its own test,
        // because there the end pointer also sits on the terminator.
        const double d = std::strtod(text.c_str(), &end);
        if (end && *end == '\0' && !text.empty())
            return d;
    }
    // Missing, null and unreadable amounts end up here as 0, without a field error.
    return 0;
}

// Only a JSON integer is taken: 12 is accepted, "12" and 12.0 give no value. The VAT route also
// reads its year and period through this.
std::optional<std::int64_t> idIn(const Json& body, const char* key)
{
    const auto it = body.find(key);
    if (it == body.end() || !it->is_number_integer())
        return std::nullopt;
    return it->get<std::int64_t>();
}

// Takes the optional as idIn returns it, so a missing id and an id from another dossier fail in
// the same way. A true result also tells the caller that the id holds a value and may be
// dereferenced.
bool journalOfDossier(Database& db, std::int64_t companyId, std::optional<std::int64_t> journalId)
{
    if (!journalId)
        return false;
    auto q = db.prepare("SELECT 1 FROM journals WHERE id = ? AND company_id = ?;");
    return q.with(*journalId, companyId).step();
}

// Same contract as journalOfDossier, for third_parties. The row's type is not looked at.
bool partyOfDossier(Database& db, std::int64_t companyId, std::optional<std::int64_t> partyId)
{
    if (!partyId)
        return false;
    auto q = db.prepare("SELECT 1 FROM third_parties WHERE id = ? AND company_id = ?;");
    return q.with(*partyId, companyId).step();
}

// Joins two sources: categories already used by parties in the books, and names kept as
// "tp_category" items under the session's token. The set drops names found in both and puts the
// rows in name order.
Json categoriesOf(Database& db, const DossierContext& access)
{
    std::set<std::string> names;
    auto q = db.prepare("SELECT DISTINCT category FROM third_parties WHERE company_id = ? AND category IS NOT NULL;");
    q.with(access.companyId);
    while (q.step())
        names.insert(q.text(0));
    // These names may have no party yet, which is why they can't be found through third_parties
    // alone.
    for (const auto& item : listItems(db, access.token, "tp_category"))
        names.insert(item["name"].get<std::string>());
    Json rows = Json::array();
    for (const auto& name : names) {
        // Each comparison yields 1 or 0, so the sums count parties by type: three customers and
        // one supplier give 3 and 1. With no matching party the query still returns one row, but
        // its sums are NULL, hence the fallback to 0 below.
        auto count = db.prepare(R"sql(
            SELECT SUM(type = 'customer'), SUM(type = 'supplier') FROM third_parties
            WHERE company_id = ? AND category = ?;)sql");
        count.with(access.companyId, name).step();
        rows.push_back({{"name", name},
                        {"customers", count.integerOrNull(0).value_or(0)},
                        {"suppliers", count.integerOrNull(1).value_or(0)}});
    }
    return rows;
}

using RecordHandler = std::function<void(Database&, const DossierContext&, const Json&, httplib::Response&)>;

// Shared frame for the POST routes here: it resolves the dossier, parses the body and then calls
// the handler. The group in the path captures a single segment, and tail is appended to that
// pattern. The handler is captured by value because it has to outlive this call.
void creation(Router& router, RouteContext& context, const std::string& tail, RecordHandler handler)
{
    router.post("/v1/companies/([^/]+)" + tail, withDossier(
                                                    context.store,
                                                    [handler](Database& db, const DossierContext& access,
                                                              const httplib::Request& req, httplib::Response& res) {
                                                        // The handler runs only when a body object was
                                                        // obtained, so handlers can call find and value on
                                                        // it without checking its kind.
                                                        if (const auto body = objectBody(req, res))
                                                            handler(db, access, *body, res);
                                                    },
                                                    Refusal::messageAndCode));
}

} // namespace

// Handlers check their input before writing and return as soon as errors were sent, so a refused
// request stores nothing. Field errors are gathered first, letting one answer name several bad
// fields.
void registerDossierRecordRoutes(Router& router, RouteContext& context)
{
    creation(router, context, "/fixed-assets",
             [](Database& db, const DossierContext& access, const Json& body, httplib::Response& res) {
                 FieldErrors errors;
                 if (!nonEmptyText(body, "name"))
                     errors.add("name", "The name is required.");
                 if (!isDay(member(body, "acquisition_date")))
                     errors.add("acquisition_date", "The acquisition date is required (YYYY-MM-DD).");
                 if (!errors.empty()) {
                     errors.send(res);
                     return;
                 }
                 // A start date that is absent or not in day form is replaced by the acquisition
                 // date, which was checked just above.
                 const Json start =
                     isDay(member(body, "start_date")) ? member(body, "start_date") : member(body, "acquisition_date");
                 // Source, status and lines are fixed here, whatever the body says. The defaults
                 // given to value() apply only when the key is absent: without useful_life_years
                 // the asset gets 5, but an explicit null is stored as null.
                 Json asset = {{"source", "manual"},
                               {"reference", member(body, "reference")},
                               {"name", member(body, "name")},
                               {"category", body.value("category", Json("other"))},
                               {"acquisition_date", member(body, "acquisition_date")},
                               {"start_date", start},
                               {"acquisition_cost", amountOf(member(body, "acquisition_cost"))},
                               {"residual_value", amountOf(member(body, "residual_value"))},
                               {"useful_life_years", body.value("useful_life_years", Json(5))},
                               {"method", body.value("method", Json("linear"))},
                               {"prorata_temporis", body.value("prorata_temporis", Json(false))},
                               {"status", "active"},
                               {"lines", Json::array()},
                               {"notes", member(body, "notes")}};
                 // The item is filed under the session's token, and the answer is built from
                 // reading it back. Dereferencing findItem relies on the same token, kind and id
                 // as this call.
                 const auto id = addItem(db, access.token, "fixed_asset", asset);
                 sendJson(res, 201,
                          createdFixedAssetJson(db, access.companyId, *findItem(db, access.token, "fixed_asset", id)));
             });

    creation(router, context, "/journal-rules",
             [](Database& db, const DossierContext& access, const Json& body, httplib::Response& res) {
                 FieldErrors errors;
                 const auto journalId = idIn(body, "journal_id");
                 if (!journalOfDossier(db, access.companyId, journalId))
                     errors.add("journal_id", "The journal does not belong to this dossier.");
                 if (!nonEmptyText(body, "match_value"))
                     errors.add("match_value", "The value to match is required.");
                 if (!errors.empty()) {
                     errors.send(res);
                     return;
                 }
                 // journalId surely holds a value here, since journalOfDossier returns false for
                 // an empty one and the handler has then already returned.
                 Json rule = {{"journal_id", *journalId},
                              {"direction", body.value("direction", Json("sale"))},
                              {"match_field", body.value("match_field", Json("number_series"))},
                              {"match_value", member(body, "match_value")},
                              {"priority", body.value("priority", Json(50))},
                              {"is_active", body.value("is_active", Json(true))}};
                 const auto id = addItem(db, access.token, "journal_rule", rule);
                 Json answer = *findItem(db, access.token, "journal_rule", id);
                 // The full journal is added to the answer only; the stored rule keeps just
                 // journal_id.
                 answer["journal"] = journalJson(db, *journalId);
                 sendJson(res, 201, answer);
             });

    // Creates the period's draft, or recomputes it (vat/vat_returns.h keeps the returns).
    creation(router, context, "/vat-declarations",
             [](Database& db, const DossierContext& dossier, const Json& body, httplib::Response& res) {
                 FieldErrors errors;
                 const auto year = idIn(body, "year");
                 const auto period = idIn(body, "period");
                 // Needed before the checks, because it decides the range of the period: 7 is
                 // accepted for a monthly dossier and refused for a quarterly one.
                 const bool monthly = monthlyVat(db, dossier.companyId);
                 // The bounds also keep the later narrowing to int from losing digits.
                 if (!year || *year < 2000 || *year > 2100)
                     errors.add("year", "The year is required.");
                 if (!period || *period < 1 || *period > (monthly ? 12 : 4))
                     errors.add("period", monthly ? "The period must be a month (1 to 12)."
                                                  : "The period must be a quarter (1 to 4).");
                 if (!errors.empty()) {
                     errors.send(res);
                     return;
                 }
                 // No sendJson follows: createVatDraft receives res and is left to answer.
                 createVatDraft(db, dossier, *vatSpan(static_cast<int>(*year), static_cast<int>(*period), monthly),
                                res);
             });

    creation(router, context, "/third-parties",
             [](Database& db, const DossierContext& access, const Json& body, httplib::Response& res) {
                 FieldErrors errors;
                 const std::string type = body.value("type", std::string());
                 if (type != "customer" && type != "supplier")
                     errors.add("type", "The type must be customer or supplier.");
                 // The other fields are checked only once there is a name, so a request without
                 // one reports the name and possibly the type, nothing further.
                 if (!nonEmptyText(body, "name"))
                     errors.add("name", "The name is required.");
                 else
                     checkPartyFields(db, access.companyId, body, errors);
                 if (!errors.empty()) {
                     errors.send(res);
                     return;
                 }
                 // Turns missing, non-text and empty members into no value, so an empty code is
                 // treated like an absent one.
                 const auto text = [&](const char* key) -> std::optional<std::string> {
                     const auto it = body.find(key);
                     if (it == body.end() || !it->is_string() || it->get<std::string>().empty())
                         return std::nullopt;
                     return it->get<std::string>();
                 };
                 std::string code = text("code").value_or("");
                 if (code.empty()) {
                     // The generated number is the count of parties of this type, plus 1, plus
                     // 100. The first customer gets C101; a supplier added after two others gets
                     // F103. Customers and suppliers are counted apart.
                     auto count =
                         db.prepare("SELECT COUNT(*) + 1 FROM third_parties WHERE company_id = ? AND type = ?;");
                     count.with(access.companyId, type).step();
                     code = type == "customer" ? "C" : "F";
                     code += std::to_string(count.integer(0) + 100);
                 }
                 // A new party never takes the id of one waiting in the trash.
                 db.prepare(R"sql(
            INSERT INTO third_parties (id, company_id, type, code, name)
            VALUES (MAX(COALESCE((SELECT MAX(id) FROM third_parties), 0),
                        COALESCE((SELECT MAX(id) FROM third_parties_trash), 0)) + 1, ?, ?, ?, ?);)sql")
                     .with(access.companyId, type, code, *text("name"))
                     .run();
                 // Read before writePartyFields runs its own statements. If the highest id is 7
                 // among the parties and 9 in the trash, this is 10.
                 const std::int64_t id = db.lastInsertId();
                 // Code and type were written by the insert. They are taken out of the copy so
                 // that an empty code in the body can't replace the generated one.
                 Json fields = body;
                 fields.erase("code");
                 fields.erase("type");
                 writePartyFields(db, id, fields);
                 sendJson(res, 201, thirdPartyJson(db, id));
             });

    creation(router, context, "/third-parties/categories",
             [](Database& db, const DossierContext& access, const Json& body, httplib::Response& res) {
                 if (!nonEmptyText(body, "name")) {
                     FieldErrors errors;
                     errors.add("name", "The name is required.");
                     errors.send(res);
                     return;
                 }
                 const std::string name = body["name"].get<std::string>();
                 bool known = false;
                 // Compares with the merged list, so a name already used by a party is not added
                 // again as an item. The match is exact: "Bakery" and "bakery" are two categories.
                 for (const auto& row : categoriesOf(db, access))
                     known = known || row["name"] == name;
                 if (!known)
                     addItem(db, access.token, "tp_category", {{"name", name}});
                 // The list is built anew to include the added name. A known name gets the same
                 // 201 answer.
                 sendJson(res, 201, {{"data", categoriesOf(db, access)}});
             });

    creation(
        router, context, "/customer-invoices",
        [](Database& db, const DossierContext& access, const Json& body, httplib::Response& res) {
            FieldErrors errors;
            const auto partyId = idIn(body, "third_party_id");
            if (!partyOfDossier(db, access.companyId, partyId))
                errors.add("third_party_id", "The customer does not belong to this dossier.");
            if (!isDay(member(body, "date")))
                errors.add("date", "The date is required (YYYY-MM-DD).");
            // A missing key becomes null, which is not an array, so it is refused together with
            // the empty list.
            const Json lines = member(body, "lines");
            if (!lines.is_array() || lines.empty())
                errors.add("lines", "At least one line is required.");
            if (!errors.empty()) {
                errors.send(res);
                return;
            }
            const bool credit = body.value("is_credit_note", false) == true;
            const std::string date = body["date"].get<std::string>();
            // Invoices and credit notes have separate sequences. The count covers the dossier's
            // documents of that kind across years, so the number after the year does not restart
            // with a new one.
            auto count = db.prepare("SELECT COUNT(*) + 1 FROM documents WHERE company_id = ? AND is_credit_note = ?;");
            count.with(access.companyId, credit).step();
            char sequence[24];
            // Four digits is a minimum width: 12 becomes 0012 and 10000 keeps its five digits. The
            // buffer has room for any 64-bit value.
            std::snprintf(sequence, sizeof sequence, "%04lld", static_cast<long long>(count.integer(0)));
            // With 11 earlier invoices and the date 2024-03-05 this gives F-2024-0012; a credit
            // note starts with NC-. Taking the first four characters as the year relies on the
            // isDay check above.
            const std::string number = (credit ? "NC-" : "F-") + date.substr(0, 4) + "-" + sequence;
            long long net = 0;
            long long vat = 0;
            for (const Json& line : lines) {
                const double amount = line.value("amount_net", 0.0);
                const double rate = line.value("vat_rate", 0.0);
                // Totals are kept in whole cents, rounded line by line, so no floating-point error
                // builds up across lines. A line without amount_net adds 0.
                net += std::llround(amount * 100);
                // The rate is a percentage, so dividing by 100 and converting to cents cancel out.
                // For 100.50 at 21, net grows by 10050 and VAT by 2111, as 2110.5 rounds away from
                // zero. Two such lines give 4222, where rounding their sum once would give 4221.
                vat += std::llround(amount * rate);
            }
            // Gross is stored as net plus VAT from the same integers, so the three columns agree.
            // Optional members of the wrong kind, or a due date not in day form, are stored as
            // NULL instead of being refused.
            db.prepare(R"sql(
            INSERT INTO documents (company_id, external_id, type, direction, is_credit_note, number, document_date,
                                   due_date, subject, communication, currency, amount_net_cents, amount_vat_cents,
                                   amount_gross_cents, third_party_id, status, origin, created_at)
            VALUES (?, ?, ?, 'sale', ?, ?, ?, ?, ?, ?, 'EUR', ?, ?, ?, ?, 'pending', 'kestravon', ?);)sql")
                .with(access.companyId, "inv-" + number, credit ? "credit-notes" : "invoices", credit, number, date,
                      body.contains("due_date") && isDay(body["due_date"])
                          ? std::optional<std::string>(body["due_date"])
                          : std::nullopt,
                      body.contains("subject") && body["subject"].is_string()
                          ? std::optional<std::string>(body["subject"])
                          : std::nullopt,
                      body.contains("communication") && body["communication"].is_string()
                          ? std::optional<std::string>(body["communication"])
                          : std::nullopt,
                      net, vat, net + vat, *partyId, nowIso())
                .run();
            // A test may have the service answer without a number, or with another one.
            const Json switches = salesSwitches(db);
            // Changes only what the caller sees; the row above keeps the computed number. A switch
            // set to null differs from an absent one: null leaves the number out of the answer,
            // absent shows the real one.
            const Json shown = switches.contains("invoice_number") ? switches["invoice_number"] : Json(number);
            Json answer{{"id", db.lastInsertId()}};
            if (!shown.is_null())
                answer["number"] = shown;
            sendJson(res, 201, answer);
        });
}

} // namespace kvts
