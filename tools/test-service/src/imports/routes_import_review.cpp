// The way out of an import review: its validation into a document of the dossier.
//
// POST /v1/companies/{c}/document-imports/{id}/validate
//      {"extracted", "third_party_id" | "new_third_party", "direction", "lines", "book",
//       "push_to_brevalund", "force"?}; "number" and "date" beside them win over the data's, and
//      without "extracted" or "lines" the analysis's own are used
//      -> {"import", "entry", "brevalund"}
//      422 with field errors: "third_party_id" (unknown party), "new_third_party.name" (blank),
//      "date" (no document date), "lines" (an empty list); 422 "import_done" for a validated or merged import;
//      409 "duplicate" with "duplicates" and "merge_options" when the dossier already holds a
//      document of that number (for a known party: of that party; for a new one: of the same
//      gross amount), unless "force" is true.
//      A new party is created first; "book": true books the document at once in the journal of
//      its direction (lines on their accounts, VAT on the dossier's VAT account, the gross on the
//      journal's control account).
#include "documents/routes_documents.h"

#include "core/database.h"
#include "core/http_util.h"
#include "core/records_json.h"
#include "core/router.h"
#include "core/routes.h"
#include "core/sessions.h"

#include <httplib.h>

#include <cmath>

namespace kvts {

namespace {

// Turns a reviewed import into a document of the dossier and, on request, into a posted journal
// entry. The one handler checks the request against the kept import, gathers field errors, looks
// for duplicates, and only then writes: a new party if one was sent, the document, the entry, and
// last the import's own record. Later writes use ids made by earlier ones, so their order matters.
// Amounts travel as whole cents between the helpers, which hold the parsing, the account lookup
// and the double-entry arithmetic.
const char* kReviewValidate = "/v1/companies/([^/]+)/document-imports/(\\d+)/validate";

// Accepts an amount as a number or as text and gives whole cents. Rounding matters because doubles
// fall just short of many decimals: 0.29 * 100 is 28.999..., which a plain cast would cut to 28
// while llround gives 29. Text that does not parse, null and other types count as 0 instead of
// failing the request.
std::int64_t reviewCents(const Json& amount)
{
    if (amount.is_number())
        return std::llround(amount.get<double>() * 100.0);
    if (amount.is_string()) {
        try {
            return std::llround(std::stod(amount.get<std::string>()) * 100.0);
        } catch (const std::exception&) {
            return 0;
        }
    }
    return 0;
}

// Treats a missing, non-text or empty member alike, so optional party columns get no value rather
// than an empty string.
std::optional<std::string> reviewText(const Json& object, const char* key)
{
    const Json& v = jsonMember(object, key);
    if (!v.is_string() || v.get<std::string>().empty())
        return std::nullopt;
    return v.get<std::string>();
}

// Works on a copy of the body, so the file address, which depends on the request, goes into the
// answer without being kept in the record.
Json reviewImportAnswer(const KeptRecord& record, const httplib::Request& req)
{
    Json out = record.body;
    out["file_url"] = importFileAddress(req, record.id);
    return out;
}

// Tries the prefixes in the order given and returns the lowest account number under the first one
// that matches, so callers list the narrower prefix first. With {"70", "7"}, a dossier without any
// 70 account falls back to its first account in 7.
std::optional<std::int64_t> reviewAccountByPrefix(Database& db, std::int64_t companyId,
                                                  std::initializer_list<const char*> prefixes)
{
    for (const char* prefix : prefixes) {
        auto q = db.prepare("SELECT id FROM accounts WHERE company_id = ? AND number LIKE ? ORDER BY number LIMIT 1;");
        if (q.with(companyId, std::string(prefix) + "%").step())
            return q.integer(0);
    }
    return std::nullopt;
}

// A new party of the dossier from the review's "new_third_party"; its code follows the last one.
std::int64_t reviewCreateParty(Database& db, std::int64_t companyId, const Json& party)
{
    // Only the exact text "customer" makes a customer; a missing or different type becomes a
    // supplier.
    const std::string type = memberText(party, "type") == "customer" ? "customer" : "supplier";
    // The count is taken per dossier and type, plus one. The first supplier of a dossier has a
    // count of 1 and so gets the code F1001, and the first customer gets C1001.
    auto count = db.prepare("SELECT COUNT(*) + 1 FROM third_parties WHERE company_id = ? AND type = ?;");
    count.with(companyId, type).step();
    const std::string code = (type == "customer" ? "C" : "F") + std::to_string(1000 + count.integer(0));
    db.prepare(R"sql(
        INSERT INTO third_parties (company_id, type, code, name, vat_number, country, iban, bic, email, address,
                                   postal_code, city, language, phone, enterprise_number)
        VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);)sql")
        .with(companyId, type, code, memberText(party, "name"), reviewText(party, "vat_number"),
              reviewText(party, "country").value_or("BE"), reviewText(party, "iban"), reviewText(party, "bic"),
              reviewText(party, "email"), reviewText(party, "address"), reviewText(party, "postal_code"),
              reviewText(party, "city"), reviewText(party, "language"), reviewText(party, "phone"),
              reviewText(party, "enterprise_number"))
        .run();
    return db.lastInsertId();
}

// The documents of the dossier that the validated one would repeat.
Json reviewDuplicates(Database& db, std::int64_t companyId, std::optional<std::int64_t> partyId,
                      const std::string& number, std::int64_t gross)
{
    Json out = Json::array();
    // Without a number there is nothing to match on, so an unnumbered document never counts as a
    // repeat.
    if (number.empty())
        return out;
    // A known party is matched on number and party whatever the amount, since one supplier does
    // not normally reuse a number. A new party has no id to compare yet, so the gross has to agree
    // as well, or unrelated suppliers sharing a number would block each other.
    auto q = partyId ? db.prepare("SELECT id, number, document_date, amount_gross_cents FROM documents "
                                  "WHERE company_id = ? AND number = ? AND third_party_id = ? ORDER BY id;")
                     : db.prepare("SELECT id, number, document_date, amount_gross_cents FROM documents "
                                  "WHERE company_id = ? AND number = ? AND amount_gross_cents = ? ORDER BY id;");
    if (partyId)
        q.with(companyId, number, *partyId);
    else
        q.with(companyId, number, gross);
    while (q.step()) {
        // With a gross of 12100 cents, a stored 12100 gives score 95 and "exact", while a stored
        // 12000 gives 80 and "probable". The second case arises only for a known party, because
        // the other query already demands an equal gross.
        const bool sameAmount = q.integer(3) == gross;
        out.push_back(
            Json{{"type", "document"},
                 {"id", q.integer(0)},
                 {"score", sameAmount ? 95 : 80},
                 {"level", sameAmount ? "exact" : "probable"},
                 {"reasons", sameAmount ? Json::array({"same_number", "same_amount"}) : Json::array({"same_number"})},
                 {"number", q.text(1)},
                 {"date", q.text(2)},
                 {"amount_gross", money(q.integer(3))}});
    }
    return out;
}

Json reviewMergeOptions()
{
    return Json::array({{{"strategy", "attach_file"}, {"label", "Attach the file"}, {"available", true}},
                        {{"strategy", "fill_missing"}, {"label", "Fill in what is missing"}, {"available", true}},
                        {{"strategy", "replace_data"}, {"label", "Replace the data"}, {"available", true}},
                        {{"strategy", "replace_file"}, {"label", "Replace the file"}, {"available", true}}});
}

// Books the new document: the lines' nets on their accounts (the first line takes what the
// rounding leaves so the entry balances), the VAT, and the gross on the party's side.
Json reviewBook(Database& db, std::int64_t companyId, std::optional<std::int64_t> userId, std::int64_t documentId,
                bool sale, std::int64_t partyId, const std::string& number, const std::string& date,
                const std::string& dueDate, std::int64_t net, std::int64_t vat, const Json& lines)
{
    // The journal and the fiscal year are looked up before anything is inserted. If either is
    // missing the function returns null with nothing written: the document stays 'pending' and the
    // answer carries a null entry.
    auto journal = db.prepare("SELECT id, control_account_id, code FROM journals WHERE company_id = ? AND type = ? "
                              "ORDER BY id LIMIT 1;");
    if (!journal.with(companyId, sale ? "sale" : "purchase").step())
        return nullptr;
    const std::int64_t journalId = journal.integer(0);
    const auto control = journal.integerOrNull(1);
    // Both ends of the year are inclusive, and where years overlap the one that starts last is
    // taken.
    auto year = db.prepare("SELECT id FROM fiscal_years WHERE company_id = ? AND starts_on <= ? AND ends_on >= ? "
                           "ORDER BY starts_on DESC LIMIT 1;");
    if (!year.with(companyId, date, date).step())
        return nullptr;
    // Entry numbers run per journal, not per year or dossier; COALESCE makes the first entry of an
    // empty journal number 1.
    auto next = db.prepare("SELECT COALESCE(MAX(number), 0) + 1 FROM journal_entries WHERE journal_id = ?;");
    next.with(journalId).step();
    const std::int64_t entryNumber = next.integer(0);
    const std::string label = (sale ? "Facture " : "Achat ") + (number.empty() ? "#" : number);
    db.prepare(R"sql(
        INSERT INTO journal_entries (company_id, journal_id, fiscal_year_id, number, entry_date, due_date, label,
                                     reference, third_party_id, status, posted_at, created_by, document_id)
        VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 'posted', ?, ?, ?);)sql")
        .with(companyId, journalId, year.integer(0), entryNumber, date,
              dueDate.empty() ? std::nullopt : std::optional<std::string>(dueDate), label,
              number.empty() ? std::nullopt : std::optional<std::string>(number), partyId, nowIso(), userId, documentId)
        .run();
    const std::int64_t entryId = db.lastInsertId();
    int position = 0;
    // Writes one line of the entry. A zero amount or an absent account writes nothing and uses up
    // no position, so the positions stay consecutive.
    const auto line = [&](std::optional<std::int64_t> account, std::int64_t amount, bool debit,
                          std::optional<std::int64_t> lineParty) {
        if (amount == 0 || !account)
            return;
        // A negative amount moves to the other side, so neither column holds a negative figure:
        // -5000 asked as a debit is stored as a credit of 5000.
        if (amount < 0) {
            amount = -amount;
            debit = !debit;
        }
        db.prepare(R"sql(
            INSERT INTO entry_lines (entry_id, position, account_id, debit_cents, credit_cents, label, third_party_id)
            VALUES (?, ?, ?, ?, ?, ?, ?);)sql")
            .with(entryId, ++position, *account, debit ? amount : 0, debit ? 0 : amount, label, lineParty)
            .run();
    };
    const bool chargeDebit = !sale; // a purchase debits its charges, a sale credits its income
    // The account for lines that name none, and for a document without lines: the broad income or
    // charge class serves when the usual 70 or 60 accounts are absent.
    const auto fallback = reviewAccountByPrefix(db, companyId, {sale ? "70" : "60", sale ? "7" : "6"});
    std::int64_t netLeft = net;
    std::vector<std::pair<std::optional<std::int64_t>, std::int64_t>> charges;
    for (const Json& l : lines.is_array() ? lines : Json::array()) {
        const Json& account = jsonMember(l, "account_id");
        charges.emplace_back(account.is_number_integer() ? std::optional<std::int64_t>(account.get<std::int64_t>())
                                                         : fallback,
                             reviewCents(jsonMember(l, "amount_net")));
        // What remains here after the loop is the difference between the document's net and the
        // sum of its lines.
        netLeft -= charges.back().second;
    }
    if (charges.empty())
        charges.emplace_back(fallback, 0);
    // For a net of 10000 and three lines of 3333 the remainder is 1, so the first line becomes
    // 3334 and the lines add up to the net again. For a document without lines, the placeholder
    // added just above takes the whole net.
    charges.front().second += netLeft;
    for (const auto& [account, amount] : charges)
        line(account, amount, chargeDebit, std::nullopt);
    // VAT goes on the same side as the charges or income, because together they face the gross on
    // the party's account.
    line(sale ? reviewAccountByPrefix(db, companyId, {"451"}) : reviewAccountByPrefix(db, companyId, {"411"}), vat,
         chargeDebit, std::nullopt);
    // The gross is net plus VAT on the opposite side, which is what balances the entry: 10000 and
    // 2100 debited against 12100 credited for a purchase. It is the one line that carries the
    // party.
    line(control ? control : reviewAccountByPrefix(db, companyId, {sale ? "400" : "440"}), net + vat, !chargeDebit,
         partyId);
    db.prepare("UPDATE documents SET status = 'booked', journal_entry_id = ? WHERE id = ?;")
        .with(entryId, documentId)
        .run();
    return Json{{"id", entryId}, {"number", entryNumber}, {"journal", {{"id", journalId}, {"code", journal.text(2)}}}};
}

} // namespace

// Refusals come in a set order: 404, an unreadable body, an import already done, the field errors
// together, then the duplicate. No write happens before the last of them, so a refused request
// leaves the dossier as it was.
void registerImportReviewRoutes(Router& router, RouteContext& context)
{
    DataStore& store = context.store;

    router.post(
        kReviewValidate, withDossier(store, [](Database& db, const DossierContext& access, const httplib::Request& req,
                                               httplib::Response& res) {
            // The second capture is the import's id; the first is the dossier's token. An import
            // of another dossier gets the same 404 as one that does not exist.
            const auto id = wholeNumber(req.matches[2].str());
            auto r = id ? findKept(db, "document_import", *id) : std::nullopt;
            if (!r || r->companyId != access.companyId) {
                sendError(res, 404, "Import not found.");
                return;
            }
            const auto body = readJsonObject(req, res);
            if (!body)
                return;
            const std::string status = memberText(r->body, "status");
            if (status == "validated" || status == "merged") {
                sendError(res, 422, "This import is already done.", "import_done");
                return;
            }
            // The reviewed data wins; what the analysis read fills what the review left out.
            const Json& stored = jsonMember(r->body, "extracted");
            const Json& sent = jsonMember(*body, "extracted");
            // The choice is made for the whole object: once "extracted" is sent, the stored one is
            // no longer consulted for single fields. Number, date, totals, due date and fallback
            // lines are then read from the object chosen here.
            const Json& extracted = sent.is_object() ? sent : stored;
            const Json& newParty = jsonMember(*body, "new_third_party");
            const Json& party = jsonMember(*body, "third_party_id");
            FieldErrors errors;
            // A "new_third_party" object takes precedence, and "third_party_id" is then not looked
            // at. Otherwise the id must be an integer naming a party of this very dossier; the
            // integer test comes first so that get() is not called on another type.
            if (newParty.is_object()) {
                if (memberText(newParty, "name").find_first_not_of(" \t") == std::string::npos)
                    errors.add("new_third_party.name", "Give the new party's name.");
            } else if (!party.is_number_integer()
                       || !db.prepare("SELECT 1 FROM third_parties WHERE id = ? AND company_id = ?;")
                               .with(party.get<std::int64_t>(), access.companyId)
                               .step()) {
                errors.add("third_party_id", "Choose a third party of this dossier.");
            }
            // A caller may also name the number and the date beside the data.
            std::string number = memberText(*body, "number");
            if (number.empty())
                number = memberText(extracted, "number");
            std::string date = memberText(*body, "date");
            if (date.empty())
                date = memberText(extracted, "date");
            if (date.size() != 10)
                errors.add("date", "Give the document's date.");
            // Lines sent must hold one at least; without them the analysis's own are booked.
            const Json& sentLines = jsonMember(*body, "lines");
            const Json& lines = sentLines.is_array() ? sentLines : jsonMember(extracted, "lines");
            // Only a list that was sent is refused for being empty. An empty list in the analysis
            // passes, and booking then puts the whole net on the fallback account.
            if (sentLines.is_array() && sentLines.empty())
                errors.add("lines", "Give at least one line.");
            if (!errors.empty()) {
                errors.send(res);
                return;
            }
            const Json& totals = jsonMember(extracted, "totals");
            const std::int64_t net = reviewCents(jsonMember(totals, "net"));
            const std::int64_t vat = reviewCents(jsonMember(totals, "vat"));
            // The checks above guarantee an integer id whenever no new party was sent, so get()
            // cannot throw here.
            const std::optional<std::int64_t> knownParty =
                newParty.is_object() ? std::nullopt : std::optional<std::int64_t>(party.get<std::int64_t>());
            const bool forced = jsonMember(*body, "force") == true;
            if (!forced) {
                // The search runs before the new party is created, so a 409 leaves no orphan party
                // behind and the caller can repeat the request with "force".
                Json duplicates = reviewDuplicates(db, access.companyId, knownParty, number, net + vat);
                if (!duplicates.empty()) {
                    sendJson(res, 409,
                             Json{{"message", "This document is already in the dossier."},
                                  {"code", "duplicate"},
                                  {"duplicates", std::move(duplicates)},
                                  {"merge_options", reviewMergeOptions()}});
                    return;
                }
            }
            const std::int64_t partyId = knownParty ? *knownParty : reviewCreateParty(db, access.companyId, newParty);
            // Any direction other than "sale", a missing one included, is handled as a purchase.
            const bool sale = memberText(*body, "direction") == "sale";
            const std::string dueDate = memberText(extracted, "due_date");
            // The external id ties the document to its import, for example "import-12". The gross
            // stored is net plus VAT; a gross among the totals is not read. The status stays
            // 'pending' unless booking changes it below.
            db.prepare(R"sql(
                    INSERT INTO documents (company_id, external_id, type, direction, number, document_date, due_date,
                                           amount_net_cents, amount_vat_cents, amount_gross_cents, third_party_id,
                                           status, origin, created_at)
                    VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'pending', 'kestravon', ?);)sql")
                .with(access.companyId, "import-" + std::to_string(r->id), sale ? "invoices" : "purchases",
                      sale ? "sale" : "purchase",
                      number.empty() ? std::optional<std::string>() : std::optional<std::string>(number), date,
                      dueDate.empty() ? std::optional<std::string>() : std::optional<std::string>(dueDate), net, vat,
                      net + vat, partyId, nowIso())
                .run();
            const std::int64_t documentId = db.lastInsertId();
            Json entry = nullptr;
            // Only the JSON value true books; 1 or "true" does not. The entry needs the document's
            // id, so the insert has to come first.
            if (jsonMember(*body, "book") == true)
                entry = reviewBook(db, access.companyId, access.userId, documentId, sale, partyId, number, date,
                                   dueDate, net, vat, lines);
            // Marking the import validated is what makes a repeated call end in the 422 above
            // instead of adding a second document.
            r->body["status"] = "validated";
            r->body["imported_document_id"] = documentId;
            // Copied because extracted may refer to the very member of the import that is replaced
            // below. The number and date that were actually used are written into it, so the kept
            // data agrees with the document.
            Json kept = extracted.is_object() ? extracted : Json::object();
            kept["number"] = number;
            kept["date"] = date;
            r->body["extracted"] = std::move(kept);
            updateKept(db, r->id, r->body);
            // The flag only chooses the word in the answer; nothing is sent from this handler.
            const bool push = jsonMember(*body, "push_to_brevalund") == true;
            sendJson(res, 200,
                     Json{{"import", reviewImportAnswer(*r, req)},
                          {"entry", entry},
                          {"brevalund",
                           {{"status", push ? "pushed" : "skipped"}, {"document_id", nullptr}, {"locked", false}}}});
        }));
}

} // namespace kvts
