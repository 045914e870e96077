// Document calls of a dossier's inbox, answered from the seeded documents:
//
// GET   /v1/companies/{c}/documents ?sort&dir&type&direction&status&q&from&to&third_party_id
//                                    &amount_min&amount_max&page&per_page  -> one page, with "counts";
//                                    merged documents only under status=merged
// POST  /v1/companies/{c}/documents/{id}/book         -> {"document", "journal_entry"}; 422 unless pending
// POST  /v1/companies/{c}/documents/{id}/ignore       {"restore"} -> the document
// PATCH /v1/companies/{c}/documents/{id}/lines/{line} {"account_id"} -> the line
// GET   /v1/companies/{c}/documents/{id}/duplicates   -> {"duplicates": [...]} (same party and amount)
// POST  /v1/companies/{c}/documents/{id}/duplicates/{other}/dismiss
// POST  /v1/companies/{c}/documents/{id}/merge-into/{target} {"strategy"} -> {"data": target document}
// GET   /v1/companies/{c}/documents/{id}/editor       -> the editable content (as last saved)
// PUT   /v1/companies/{c}/documents/{id}/editor       -> the stored content
// POST  /v1/companies/{c}/documents/book-all ?type&direction -> {"booked", "skipped", "skipped_documents"}
//
// Booking marks the document booked and answers the entry it would get (its journal and the
// journal's next number); the stand-in writes no entry lines.
#include "documents/routes_documents.h"
#include "documents/sales_switches.h"

#include "core/database.h"
#include "core/http_util.h"
#include "core/records_json.h"
#include "core/router.h"
#include "core/routes.h"
#include "core/sessions.h"
#include "core/signed_file_host.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>

namespace kvts {

namespace {

// The first capture of a document path is the company, so a document id further along the path is
// capture 2 and a second id (a line, another document) is capture 3.
const char* kDocs = "/v1/companies/([^/]+)/documents";

// The tail may hold captures of its own; they count on from the company's.
std::string documentRoute(const char* tail) { return std::string(kDocs) + tail; }

// Checks the id together with the company, so an id that exists in another dossier looks the same
// as one that does not exist.
bool documentOfCompany(Database& db, std::int64_t companyId, std::int64_t documentId)
{
    auto q = db.prepare("SELECT 1 FROM documents WHERE id = ? AND company_id = ?;");
    return q.with(documentId, companyId).step();
}

// The document of the path's second capture, or a 404.
std::optional<std::int64_t> pathDocument(Database& db, const httplib::Request& req, httplib::Response& res,
                                         std::int64_t companyId, std::size_t capture = 2)
{
    // An id that does not parse and an id of another dossier get the same 404. The response is
    // already written when nothing comes back, so a caller just returns without sending anything
    // more. Paths that name two documents call this twice, the second time with capture 3.
    const auto id = wholeNumber(req.matches[capture].str());
    if (!id || !documentOfCompany(db, companyId, *id)) {
        sendError(res, 404, "Document not found.");
        return std::nullopt;
    }
    return id;
}

// A member of an object the routes wrote themselves; null when missing.
double documentNumber(const Json& object, const char* key)
{
    // A null or textual member counts as 0, like a missing one. A document without a gross
    // therefore passes an amount filter whose minimum is 0.
    const auto it = object.find(key);
    return it != object.end() && it->is_number() ? it->get<double>() : 0.0;
}

std::string lowerText(std::string s)
{
    // The lambda takes an unsigned char because tolower is undefined for negative values, which
    // bytes above 127 become where char is signed. The text is folded byte by byte, not by UTF-8
    // letters.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The filters of the inbox list and of the filtered export, read from the query or the body.
struct DocumentFilter {
    // An unset member puts no limit on the documents; the ones that are set must all hold.
    std::optional<std::string> type, direction, status, q, from, to;
    std::optional<std::int64_t> thirdPartyId;
    std::optional<double> amountMin, amountMax;
    // Without a status the list shows what the inbox still holds: a merged document lives on
    // in the one it went into and is found only by asking for merged ones. The status
    // segments' own counts still see every status.
    bool everyStatus = false;

    // Reads only members of the document's JSON and no database, so the list can run several
    // filters over the same documents. The first condition that fails ends the check.
    bool matches(const Json& d) const
    {
        if (type && memberText(d, "type") != *type)
            return false;
        if (direction && memberText(d, "direction") != *direction)
            return false;
        // The conditional splits the whole test: with a status asked for, the document's must
        // equal it; without one, only a merged document is turned away, and not even that when
        // everyStatus is set. So status=merged finds merged documents although everyStatus is
        // false.
        if (status ? memberText(d, "status") != *status : !everyStatus && memberText(d, "status") == "merged")
            return false;
        // Dates are compared as text, which follows the calendar as long as both sides are written
        // year first with padded months and days. Both bounds are inclusive. A document without a
        // date reads as empty text, which sorts before any date, so it fails a "from" and passes a
        // "to".
        const std::string date = memberText(d, "document_date");
        if (from && date < *from)
            return false;
        if (to && date > *to)
            return false;
        // The type is checked before the value is read as an integer, so a document with no party
        // fails this filter instead of throwing.
        if (thirdPartyId
            && (!jsonMember(d, "third_party_id").is_number()
                || jsonMember(d, "third_party_id").get<std::int64_t>() != *thirdPartyId))
            return false;
        // The bounds are widened by half a cent, because amounts are doubles and may sit a hair
        // beside their decimal value. With a minimum of 100, a gross of 99.996 passes and 99.99
        // does not.
        const double gross = documentNumber(d, "amount_gross");
        if (amountMin && gross < *amountMin - 0.005)
            return false;
        if (amountMax && gross > *amountMax + 0.005)
            return false;
        // The three texts are joined by single spaces and searched as one, without regard to ASCII
        // case. A search can run across the seam: "12 dup" finds number "F-12" of party "Dupont".
        if (q) {
            const std::string needle = lowerText(*q);
            const std::string hay = lowerText(memberText(d, "number") + " " + memberText(d, "third_party_name") + " "
                                              + memberText(d, "subject"));
            if (hay.find(needle) == std::string::npos)
                return false;
        }
        return true;
    }
};

// The list's sort keys: those of the list header ("date", "number", "third_party", "total",
// "status"), "due", and the grid's other columns. Documents without the value come last
// either way; ties keep the service's order (newest first).
void sortDocuments(std::vector<Json>& documents, const std::string& key, bool ascending)
{
    // Maps the sort key of the query to the member it reads. Several keys may share a member:
    // "total", "amount" and "gross" order the same way.
    static const std::map<std::string, std::string> numeric = {{"total", "amount_gross"},
                                                               {"amount", "amount_gross"},
                                                               {"gross", "amount_gross"},
                                                               {"net", "amount_net"},
                                                               {"vat", "amount_vat"}};
    static const std::map<std::string, std::string> text = {
        {"date", "document_date"},  {"number", "number"}, {"third_party", "third_party_name"},
        {"status", "status"},       {"due", "due_date"},  {"type", "type"},
        {"direction", "direction"}, {"origin", "origin"}, {"subject", "subject"}};
    if (const auto it = numeric.find(key); it != numeric.end()) {
        const char* member = it->second.c_str();
        // Descending order swaps the operands rather than reversing the result, so equal amounts
        // keep their incoming order in both directions. It also keeps the comparison strict, which
        // stable_sort requires; negating x < y would not.
        std::stable_sort(documents.begin(), documents.end(), [&](const Json& a, const Json& b) {
            const double x = documentNumber(a, member);
            const double y = documentNumber(b, member);
            return ascending ? x < y : y < x;
        });
        return;
    }
    if (key == "paid") {
        // False comes before true, so ascending lists the unpaid documents first. A missing or
        // null "is_paid" counts as unpaid.
        std::stable_sort(documents.begin(), documents.end(), [&](const Json& a, const Json& b) {
            const bool x = jsonMember(a, "is_paid") == true;
            const bool y = jsonMember(b, "is_paid") == true;
            return ascending ? x < y : y < x;
        });
        return;
    }
    // A key found in neither map is not an error; the list is then sorted by document date.
    const auto it = text.find(key);
    const std::string member = it != text.end() ? it->second : "document_date";
    // Names and subjects are ordered without regard to case; the other members are compared as
    // they stand.
    const bool caseless = member == "third_party_name" || member == "subject";
    // Each sort value is worked out once and kept beside its document, instead of being read and
    // lowered again in each comparison.
    std::vector<std::pair<std::string, Json>> keyed;
    keyed.reserve(documents.size());
    for (auto& d : documents) {
        // The value has to be read before the document is moved into the pair below, since the
        // move leaves d without its content.
        std::string value = memberText(d, member.c_str());
        if (caseless)
            value = lowerText(std::move(value));
        keyed.emplace_back(std::move(value), std::move(d));
    }
    std::stable_sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
        // When just one side is empty, the filled one goes first whatever the direction. This test
        // has to precede the direction test, or ascending order would put the empty values at the
        // top. Two empty values compare as equal and keep their order.
        if (a.first.empty() != b.first.empty())
            return b.first.empty();
        return ascending ? a.first < b.first : b.first < a.first;
    });
    // What is left here are moved-from shells; they are dropped before the documents come back in
    // sorted order.
    documents.clear();
    for (auto& [value, d] : keyed)
        documents.push_back(std::move(d));
}

// Reads a whole text as a finite number, or gives nothing. A filter built from text that is not a
// number stays unset, and the request is not refused.
std::optional<double> decimalText(const std::optional<std::string>& text)
{
    if (!text)
        return std::nullopt;
    try {
        std::size_t used = 0;
        // stod stops at the first character it cannot use and reports how far it came, so "12abc"
        // gives 12 with used = 2 and is turned down for its length of 5. It also accepts "inf" and
        // "nan", which the finite test excludes. Text with no number or one out of range throws,
        // and that ends as no value too.
        const double v = std::stod(*text, &used);
        if (used == text->size() && std::isfinite(v))
            return v;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// Leaves everyStatus at false, so a query without a status hides merged documents. The list
// handler turns it on in a copy for its status counts.
DocumentFilter filterFromQuery(const httplib::Request& req)
{
    DocumentFilter f;
    f.type = queryText(req, "type");
    f.direction = queryText(req, "direction");
    f.status = queryText(req, "status");
    f.q = queryText(req, "q");
    f.from = queryText(req, "from");
    f.to = queryText(req, "to");
    // A party id that does not parse leaves the filter unset.
    if (const auto party = queryText(req, "third_party_id"))
        f.thirdPartyId = wholeNumber(*party);
    f.amountMin = decimalText(queryText(req, "amount_min"));
    f.amountMax = decimalText(queryText(req, "amount_max"));
    return f;
}

std::string documentFileName(const Json& d)
{
    // A number such as "2024/15" becomes "2024-15.pdf", since a slash or backslash would read as a
    // folder in a file name. A document without a number is named after its id, as in
    // "document-7.pdf".
    std::string name = memberText(d, "number");
    if (name.empty())
        name = "document-" + std::to_string(jsonMember(d, "id").get<std::int64_t>());
    for (char& c : name)
        if (c == '/' || c == '\\')
            c = '-';
    // The signed file route cuts exactly the last four characters to turn this into an XML name,
    // so the ending must stay four characters long.
    return name + ".pdf";
}

// Why the date of a document keeps it from being booked: no fiscal year holds it, its year is
// closed or its period locked. Empty when it can be booked.
std::string closedPeriodRefusal(Database& db, std::int64_t companyId, const std::string& date)
{
    // Both ends of a year are inclusive. Should two years hold the date, the one that starts later
    // counts; bookDocumentEntry picks its year by the same order, so the year checked here is the
    // year the entry lands in. Change both queries together.
    auto year = db.prepare(R"sql(
        SELECT id, is_closed FROM fiscal_years WHERE company_id = ? AND starts_on <= ? AND ends_on >= ?
        ORDER BY starts_on DESC LIMIT 1;)sql");
    // An empty date is refused before the query is run, with the same words as a date outside the
    // fiscal years.
    if (date.empty() || !year.with(companyId, date, date).step())
        return "No fiscal year holds the date of this document.";
    if (year.flag(1))
        return "The fiscal year of this document is closed.";
    auto period = db.prepare(R"sql(
        SELECT is_locked FROM periods WHERE fiscal_year_id = ? AND starts_on <= ? AND ends_on >= ?
        ORDER BY starts_on LIMIT 1;)sql");
    // A date that falls in no period is not held back: only a period that is found and locked
    // refuses. The year's query still stands on its row here, which is where the id comes from.
    if (period.with(year.integer(0), date, date).step() && period.flag(0))
        return "The period of this document is locked.";
    return {};
}

// Why booking this document cannot proceed; empty when it can.
std::string bookingRefusal(Database& db, std::int64_t companyId, const Json& d)
{
    if (memberText(d, "status") != "pending")
        return "Only a pending document can be booked.";
    if (!jsonMember(d, "third_party_id").is_number())
        return "The document has no third party.";
    for (const auto& line : jsonMember(d, "lines"))
        if (!jsonMember(line, "actual_account").is_object())
            return "A line has no account.";
    return closedPeriodRefusal(db, companyId, memberText(d, "document_date"));
}

std::int64_t documentCents(const Json& amount)
{
    // Rounds rather than truncates, because a decimal amount is rarely exact as a double: 19.99 *
    // 100 comes out just under 1999 and a plain cast would give 1998. An amount that is null or
    // not a number counts as 0 cents.
    return amount.is_number() ? static_cast<std::int64_t>(std::llround(amount.get<double>() * 100.0)) : 0;
}

// The first account of the dossier whose number starts with one of the prefixes.
std::optional<std::int64_t> accountByPrefix(Database& db, std::int64_t companyId,
                                            std::initializer_list<const char*> prefixes)
{
    // The order of the prefixes is an order of preference: a later prefix is tried only when no
    // account matches the earlier ones. With "451" before "4457", an account under 451 wins
    // whenever there is one. Within a prefix the lowest number is taken.
    for (const char* prefix : prefixes) {
        auto q = db.prepare("SELECT id FROM accounts WHERE company_id = ? AND number LIKE ? || '%' ORDER BY number "
                            "LIMIT 1;");
        if (q.with(companyId, prefix).step())
            return q.integer(0);
    }
    return std::nullopt;
}

// Books a document that bookingRefusal let through: the entry in the journal of its kind
// (sales, purchases or their credit notes), numbered after the journal's last one, with the
// party's gross on the journal's control account, the lines' net on their accounts and the
// VAT on the dossier's VAT account. Gives the entry as the booking answers it.
Json bookDocumentEntry(Database& db, std::int64_t companyId, std::optional<std::int64_t> userId, const Json& d)
{
    // Anything other than "sale" is booked as a purchase.
    const bool sale = memberText(d, "direction") == "sale";
    const bool creditNote = jsonMember(d, "is_credit_note") == true;
    const char* type =
        sale ? (creditNote ? "sale_credit_note" : "sale") : (creditNote ? "purchase_credit_note" : "purchase");
    // Accepts the exact journal type or the plain one of the same side, and the sort puts an exact
    // match first. A sales credit note thus goes to a "sale_credit_note" journal when the dossier
    // has one and to its "sale" journal otherwise; among equals the lowest id wins.
    auto journalQuery = db.prepare(R"sql(
        SELECT id, control_account_id FROM journals WHERE company_id = ? AND type IN (?, ?)
        ORDER BY type = ? DESC, id LIMIT 1;)sql");
    // Without a journal on that side the function gives null before anything is written, and the
    // document keeps its status.
    if (!journalQuery.with(companyId, type, sale ? "sale" : "purchase", type).step())
        return nullptr;
    const std::int64_t journalId = journalQuery.integer(0);
    const auto control = journalQuery.integerOrNull(1);
    const std::string date = memberText(d, "document_date");
    auto year = db.prepare("SELECT id FROM fiscal_years WHERE company_id = ? AND starts_on <= ? AND ends_on >= ? "
                           "ORDER BY starts_on DESC LIMIT 1;");
    // The result of the step is not tested, since bookingRefusal has already found a year for this
    // date. Calling this function without that check first breaks the read of the year's id below.
    year.with(companyId, date, date).step();
    // Numbers run per journal and across fiscal years. A journal without entries starts at 1, one
    // whose highest number is 41 goes on with 42.
    auto next = db.prepare("SELECT COALESCE(MAX(number), 0) + 1 FROM journal_entries WHERE journal_id = ?;");
    next.with(journalId).step();
    const std::int64_t number = next.integer(0);
    const std::string reference = memberText(d, "number");
    // Gives "Facture F-12" for a sale numbered F-12 and "Achat #7" for a purchase with id 7 and no
    // number. The entry and its lines carry the same label.
    const std::string label =
        (sale ? "Facture " : "Achat ") + (reference.empty() ? "#" + dumpJson(d["id"]) : reference);
    const auto party = jsonMember(d, "third_party_id").get<std::int64_t>();
    const auto due = memberText(d, "due_date");
    // An empty due date or reference is stored as null rather than as empty text. The entry is
    // written as posted at once; there is no draft step.
    db.prepare(R"sql(
        INSERT INTO journal_entries (company_id, journal_id, fiscal_year_id, number, entry_date, due_date, label,
                                     reference, third_party_id, status, posted_at, created_by, document_id)
        VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 'posted', ?, ?, ?);)sql")
        .with(companyId, journalId, year.integer(0), number, date,
              due.empty() ? std::nullopt : std::optional<std::string>(due), label,
              reference.empty() ? std::nullopt : std::optional<std::string>(reference), party, nowIso(), userId,
              jsonMember(d, "id").get<std::int64_t>())
        .run();
    // Read directly after the insert, because the line inserts below would change the last id.
    const std::int64_t entryId = db.lastInsertId();

    // The party's side is debited for a sale and credited for a purchase; a credit note turns it round.
    const bool partyDebit = sale != creditNote;
    int position = 0;
    // Writes one side of the entry. A zero amount writes nothing and uses no position, so
    // positions stay without gaps. A negative amount moves to the other side with its sign
    // dropped: -500 meant as a credit becomes a debit of 500, which keeps both columns at zero or
    // above.
    auto line = [&](std::int64_t account, std::int64_t amount, bool debit, std::optional<std::int64_t> lineParty) {
        if (amount == 0)
            return;
        if (amount < 0) {
            amount = -amount;
            debit = !debit;
        }
        db.prepare(R"sql(
            INSERT INTO entry_lines (entry_id, position, account_id, debit_cents, credit_cents, label, third_party_id)
            VALUES (?, ?, ?, ?, ?, ?, ?);)sql")
            .with(entryId, ++position, account, debit ? amount : 0, debit ? 0 : amount, label, lineParty)
            .run();
    };
    // The prefixes differ for VAT on sales and on purchases, and in each list the first that has
    // an account is used.
    const auto vatAccount = sale ? accountByPrefix(db, companyId, {"451", "4457", "4614"})
                                 : accountByPrefix(db, companyId, {"411", "4456", "4216"});
    const std::int64_t gross = documentCents(jsonMember(d, "amount_gross"));
    const std::int64_t vat = documentCents(jsonMember(d, "amount_vat"));
    // What the document lines have to add up to, in cents. With a gross of 100.01, no VAT and
    // three lines of 33.34, the first two take 3334 each and the last gets the remaining 3333, so
    // the lines total 10001 and not 10002.
    std::int64_t netLeft = gross - vat;
    std::optional<std::int64_t> firstAccount;
    const auto& lines = jsonMember(d, "lines");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Read without a test: bookingRefusal turns away a document with a line that has no
        // account object.
        const auto account = jsonMember(jsonMember(lines[i], "actual_account"), "id").get<std::int64_t>();
        // Keeps the account of the first line, since value_or returns the stored one once it is
        // set. It stands in below when the dossier has no VAT account or the journal no control
        // account.
        firstAccount = firstAccount.value_or(account);
        // The last line takes what rounding left, so the entry balances.
        const std::int64_t amount = i + 1 == lines.size() ? netLeft : documentCents(jsonMember(lines[i], "amount_net"));
        netLeft -= amount;
        // The lines and the VAT go on the side opposite the party. For a sale of 121.00 with 21.00
        // VAT that is 10000 and 2100 cents in credit against 12100 in debit.
        line(account, amount, !partyDebit, std::nullopt);
    }
    line(vatAccount.value_or(firstAccount.value_or(0)), vat, !partyDebit, std::nullopt);
    // The whole gross goes on the control account, and this is the one line that carries the
    // party.
    line(control.value_or(firstAccount.value_or(0)), gross, partyDebit, party);

    // Sets the status and the link to the entry together, once the entry's lines are in. From here
    // on bookingRefusal rejects the document, which prevents a second entry.
    db.prepare("UPDATE documents SET status = 'booked', journal_entry_id = ? WHERE id = ?;")
        .with(entryId, jsonMember(d, "id").get<std::int64_t>())
        .run();
    const Json journal = journalJson(db, journalId);
    return Json{{"id", entryId},
                {"number", number},
                {"journal",
                 {{"id", jsonMember(journal, "id")},
                  {"code", jsonMember(journal, "code")},
                  {"label", jsonMember(journal, "label")}}}};
}

// Checks neither the dossier nor the current status and takes any text. Callers resolve the id
// through pathDocument first and make their own checks on the status.
void setStatus(Database& db, std::int64_t documentId, const char* status)
{
    db.prepare("UPDATE documents SET status = ? WHERE id = ?;").with(status, documentId).run();
}

// The smaller id comes first, so (12, 5) and (5, 12) both give "5:12" and a pair dismissed from
// one document is also dismissed when seen from the other.
std::string pairKey(std::int64_t a, std::int64_t b)
{
    return std::to_string(std::min(a, b)) + ":" + std::to_string(std::max(a, b));
}

// The editor's payload: the document's header under "document", its lines in the editor's keys,
// whether it is booked. A saved body is shown as it was saved.
Json editorContent(Database& db, std::int64_t documentId)
{
    // An "editor" object among the switches replaces the whole answer, before the document or any
    // saved body is read.
    const Json switches = salesSwitches(db);
    if (const Json& forced = jsonMember(switches, "editor"); forced.is_object())
        return forced;
    const Json d = documentJson(db, documentId);
    const bool booked = memberText(d, "status") == "booked";
    Json document{{"number", jsonMember(d, "number")},
                  {"subject", jsonMember(d, "subject")},
                  {"communication", jsonMember(d, "communication")},
                  {"document_date", jsonMember(d, "document_date")},
                  {"due_date", jsonMember(d, "due_date")},
                  {"vat_regime", "vat_applicable"},
                  {"third_party_name", jsonMember(d, "third_party_name")},
                  {"third_party_vat", jsonMember(d, "third_party_vat")}};
    // Saved content wins over the document for the six keys listed. The party's name and VAT
    // number are not taken from it and keep coming from the document.
    if (const auto saved = findKeptByKey(db, "document_editor", std::to_string(documentId))) {
        for (const char* key : {"number", "subject", "communication", "document_date", "due_date", "vat_regime"})
            document[key] = jsonMember(saved->body, key);
        // The lines are those of the saved body as a whole, not merged with the document's. The
        // booked flag still tells the document's present status, whatever was saved.
        return Json{{"id", documentId}, {"document", document}, {"lines", jsonMember(saved->body, "lines")},
                    {"booked", booked}};
    }
    Json lines = Json::array();
    // Translates the document's line keys into the editor's: "tax_rate" becomes "vat_rate", and
    // the id inside "actual_account" becomes "account_id", null while the line has no account.
    for (const auto& line : jsonMember(d, "lines"))
        lines.push_back(Json{{"description", jsonMember(line, "description")},
                             {"quantity", jsonMember(line, "quantity")},
                             {"unit_price", jsonMember(line, "unit_price")},
                             {"discount_pct", 0},
                             {"vat_rate", jsonMember(line, "tax_rate")},
                             {"vat_category", nullptr},
                             {"account_id", jsonMember(line, "actual_account").is_object()
                                                ? jsonMember(jsonMember(line, "actual_account"), "id")
                                                : Json(nullptr)}});
    // "lines_source" appears only in this answer, built from the document's own lines, not in the
    // one built from a saved body.
    return Json{{"id", documentId}, {"document", document}, {"lines", std::move(lines)}, {"booked", booked},
                {"lines_source", nullptr}};
}

// The document whose file a signed address names ("/signed-files/documents/{id}?..."), when
// the address is one.
std::optional<std::int64_t> signedDocumentOf(const std::string& address)
{
    static const std::string marker = "/signed-files/documents/";
    // The marker may stand anywhere in the address, so a full address with its host works as well
    // as a bare path.
    const auto at = address.find(marker);
    if (at == std::string::npos)
        return std::nullopt;
    const auto start = at + marker.size();
    auto end = start;
    // Takes the digits up to the first other character: "/signed-files/documents/42?format=xml"
    // gives 42. The cast is there because isdigit is undefined for negative values.
    while (end < address.size() && std::isdigit(static_cast<unsigned char>(address[end])))
        ++end;
    return wholeNumber(std::string_view(address).substr(start, end - start));
}

// The amount is printed as its JSON value, so it is not padded to two decimals.
std::string documentXml(const Json& d)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Invoice><ID>" + memberText(d, "number") + "</ID><IssueDate>"
           + memberText(d, "document_date") + "</IssueDate><PayableAmount currencyID=\"" + memberText(d, "currency")
           + "\">" + dumpJson(jsonMember(d, "amount_gross")) + "</PayableAmount></Invoice>\n";
}

} // namespace

// Stands outside the unnamed namespace so that other files can link to it. It builds the file from
// the JSON alone and needs the whole document, since the lines are listed one by one.
std::string documentPdfBytes(const Json& d)
{
    // A missing id counts as 0 here instead of throwing; it serves the title of a document without
    // a number and the last argument of multiPagePdf.
    const std::int64_t id = jsonMember(d, "id").is_number_integer() ? jsonMember(d, "id").get<std::int64_t>() : 0;
    const std::string number = memberText(d, "number");
    const bool sale = memberText(d, "direction") == "sale";
    std::vector<std::string> lines = {"Date: " + memberText(d, "document_date"),
                                      std::string(sale ? "Client: " : "Fournisseur: ")
                                          + memberText(d, "third_party_name"),
                                      "Objet: " + memberText(d, "subject"), ""};
    for (const auto& line : jsonMember(d, "lines"))
        lines.push_back("- " + memberText(line, "description") + "   " + dumpJson(jsonMember(line, "amount_net")) + " "
                        + memberText(d, "currency"));
    lines.push_back("");
    lines.push_back("Total HTVA: " + dumpJson(jsonMember(d, "amount_net")) + " " + memberText(d, "currency"));
    lines.push_back("TVA: " + dumpJson(jsonMember(d, "amount_vat")) + " " + memberText(d, "currency"));
    lines.push_back("Total TVAC: " + dumpJson(jsonMember(d, "amount_gross")) + " " + memberText(d, "currency"));
    // The credit note flag is tested first, so it decides the title whatever the type says. What
    // is neither a credit note nor a receipt is titled an invoice, purchases included.
    const std::string kind = jsonMember(d, "is_credit_note") == true ? "Note de crédit "
                             : memberText(d, "type") == "receipts"   ? "Ticket "
                                                                     : "Facture ";
    // The last argument runs from 2 to 4 and depends on the id alone: id 7 gives 2 + 7 % 3 = 3.
    // The same document thus gets the same value on each request.
    return multiPagePdf(kind + (number.empty() ? "#" + std::to_string(id) : number), lines,
                        2 + static_cast<int>(id % 3));
}

// The handlers run long after this function has returned, so what they capture must outlive the
// router. They hold the store by reference and nothing local to this call.
void registerDocumentRoutes(Router& router, RouteContext& context)
{
    DataStore& store = context.store;

    // A document's file through its signed address: no session, the signature is the key.
    router.get("/signed-files/documents/(\\d+)", [&store](const httplib::Request& req, httplib::Response& res) {
        // There is no company in this path, so the document id is capture 1.
        const auto id = wholeNumber(req.matches[1].str());
        // The signature is checked before the document is looked up. A wrong one gives 403 whether
        // or not the document exists, and the 404 below is seen only with a matching signature.
        if (!id || req.get_param_value("signature") != documentFileSignature(*id)) {
            sendError(res, 403);
            return;
        }
        // Only the reading happens inside the store's call; the file is built and sent from the
        // copy it returns. An empty result stands for a document that does not exist.
        const auto document = store.run([&](Database& db) -> std::optional<Json> {
            if (!db.prepare("SELECT 1 FROM documents WHERE id = ?;").with(*id).step())
                return std::nullopt;
            return documentJson(db, *id);
        });
        if (!document) {
            sendError(res, 404, "Document not found.");
            return;
        }
        if (req.get_param_value("format") == "xml") {
            std::string name = documentFileName(*document);
            // Replaces the ".pdf" that documentFileName puts at the end. Any format other than
            // "xml" gets the PDF.
            name.replace(name.size() - 4, 4, ".xml");
            sendFile(res, documentXml(*document), "application/xml", name);
        } else
            sendFile(res, documentPdfBytes(*document), "application/pdf");
    });
    // The second host serves the same files when the service signs a document's address there.
    if (context.signedFiles)
        context.signedFiles->setResolver([&store](const std::string& address) -> std::optional<std::string> {
            // Nothing is returned both for an address that names no document and for a document
            // that does not exist. A "format" in the address has no effect here: the answer is the
            // PDF.
            const auto id = signedDocumentOf(address);
            if (!id)
                return std::nullopt;
            return store.run([&](Database& db) -> std::optional<std::string> {
                if (!db.prepare("SELECT 1 FROM documents WHERE id = ?;").with(*id).step())
                    return std::nullopt;
                return documentPdfBytes(documentJson(db, *id));
            });
        });

    router.get(kDocs, withDossier(store, [](Database& db, const DossierContext& access, const httplib::Request& req,
                                            httplib::Response& res) {
                   const DocumentFilter filter = filterFromQuery(req);
                   // The counts of the status segments hold every filter but the status, those of
                   // the type segments every filter but the type and the direction.
                   DocumentFilter anyStatus = filter;
                   // Both changes are needed: clearing the status alone would bring back the rule
                   // that hides merged documents, and their count would stay at 0.
                   anyStatus.status.reset();
                   anyStatus.everyStatus = true;
                   // The status is kept here, so the type counts follow the chosen status segment,
                   // and without one they leave merged documents out.
                   DocumentFilter anyType = filter;
                   anyType.type.reset();
                   anyType.direction.reset();
                   // The four known statuses start at 0 so that they appear in the answer even
                   // when no document has them. Any other status met below adds a key of its own.
                   std::map<std::string, std::int64_t> statusCounts{
                       {"pending", 0}, {"booked", 0}, {"ignored", 0}, {"merged", 0}};
                   std::int64_t sales = 0, purchases = 0, creditNotes = 0, receipts = 0, allTypes = 0;
                   // Counted, filtered and sorted on what each document is listed by; only the
                   // page's documents are written whole.
                   std::vector<Json> found;
                   // Taken by reference and not const, so that a document that matches can be
                   // moved into the result.
                   for (auto& d : companyDocumentKeysJson(db, access.companyId)) {
                       if (anyStatus.matches(d))
                           ++statusCounts[memberText(d, "status")];
                       if (anyType.matches(d)) {
                           ++allTypes;
                           const std::string type = memberText(d, "type");
                           // A comparison adds 1 or 0. Direction and type are counted apart: a
                           // sales credit note raises both "sale" and "credit_notes", so the
                           // segments need not add up to "all_types".
                           sales += memberText(d, "direction") == "sale";
                           purchases += memberText(d, "direction") == "purchase";
                           creditNotes += type == "credit-notes";
                           receipts += type == "receipts";
                       }
                       // This has to be the last use of d, since the move empties it and the two
                       // counts above still read it.
                       if (filter.matches(d))
                           found.push_back(std::move(d));
                   }
                   Json counts = Json::object();
                   for (const auto& [status, count] : statusCounts)
                       counts[status] = count;
                   counts["all_types"] = allTypes;
                   counts["types_total"] = allTypes;
                   counts["sale"] = sales;
                   counts["purchase"] = purchases;
                   counts["credit_notes"] = creditNotes;
                   counts["receipts"] = receipts;
                   // Without a sort key the order stays as companyDocumentKeysJson gave it. Any
                   // "dir" other than "asc", a missing one included, sorts descending.
                   if (const auto sort = queryText(req, "sort"))
                       sortDocuments(found, *sort, req.get_param_value("dir") == "asc");
                   Json page = pageOf(found, queryInt(req, "page", 1), queryInt(req, "per_page", 50), counts);
                   // Each short entry is swapped for the whole document after paging, so the cost
                   // of building it is paid for one page and not for the whole inbox.
                   for (auto& d : page["data"]) {
                       d = documentJson(db, jsonMember(d, "id").get<std::int64_t>());
                       absoluteDocumentUrls(d, req);
                   }
                   sendJson(res, 200, page);
               }));

    router.post(
        documentRoute("/book-all"), withDossier(store, [](Database& db, const DossierContext& access,
                                                          const httplib::Request& req, httplib::Response& res) {
            // Takes only the type and the direction from the query; a date, party or amount given
            // there does not narrow what is booked. The status is fixed to pending.
            DocumentFilter filter;
            filter.type = queryText(req, "type");
            filter.direction = queryText(req, "direction");
            filter.status = "pending";
            std::int64_t booked = 0;
            Json skipped = Json::array();
            for (const auto& keys : companyDocumentKeysJson(db, access.companyId)) {
                if (!filter.matches(keys))
                    continue;
                // Its lines decide whether it can be booked: written whole once it is chosen.
                const Json d = documentJson(db, jsonMember(keys, "id").get<std::int64_t>());
                // A refusal does not stop the run: the document is listed with its reason and the
                // loop goes on with the next one.
                if (const std::string refusal = bookingRefusal(db, access.companyId, d); !refusal.empty()) {
                    skipped.push_back(Json{{"id", jsonMember(d, "id")},
                                           {"number", jsonMember(d, "number")},
                                           {"third_party", jsonMember(d, "third_party_name")},
                                           {"reason", refusal}});
                    continue;
                }
                // Each entry is written before the next number is worked out, so documents booked
                // into the same journal in one run get consecutive numbers: after 41 come 42 and
                // 43.
                bookDocumentEntry(db, access.companyId, access.userId, d);
                ++booked;
            }
            const auto skippedCount = static_cast<std::int64_t>(skipped.size());
            sendJson(res, 200, Json{{"booked", booked}, {"skipped", skippedCount}, {"skipped_documents", skipped}});
        }));

    router.post(documentRoute("/(\\d+)/book"),
                withDossier(store, [](Database& db, const DossierContext& access, const httplib::Request& req,
                                      httplib::Response& res) {
                    const auto id = pathDocument(db, req, res, access.companyId);
                    if (!id)
                        return;
                    const Json d = documentJson(db, *id);
                    // The refusal text goes out as the message, with one fixed code for all
                    // reasons. Nothing has been written at this point.
                    if (const std::string refusal = bookingRefusal(db, access.companyId, d); !refusal.empty()) {
                        sendError(res, 422, refusal, "not_bookable");
                        return;
                    }
                    const Json entry = bookDocumentEntry(db, access.companyId, access.userId, d);
                    // Read again, because d was taken before the booking and still shows the
                    // document as pending.
                    Json document = documentJson(db, *id);
                    absoluteDocumentUrls(document, req);
                    sendJson(res, 200, Json{{"document", std::move(document)}, {"journal_entry", entry}});
                }));

    router.post(documentRoute("/(\\d+)/ignore"),
                withDossier(store, [](Database& db, const DossierContext& access, const httplib::Request& req,
                                      httplib::Response& res) {
                    const auto id = pathDocument(db, req, res, access.companyId);
                    if (!id)
                        return;
                    const auto body = readJsonObject(req, res);
                    if (!body)
                        return;
                    const bool restore = body->value("restore", false);
                    // The present status is tested before either direction of the change, so
                    // "restore" cannot bring a booked or merged document back to pending. Ignoring
                    // an ignored document, or restoring a pending one, simply writes the same
                    // status again.
                    const std::string status = memberText(documentJson(db, *id), "status");
                    if (status == "booked" || status == "merged") {
                        sendError(res, 422, "A booked or merged document cannot be set aside.", "not_ignorable");
                        return;
                    }
                    setStatus(db, *id, restore ? "pending" : "ignored");
                    sendJson(res, 200, documentJson(db, *id));
                }));

    router.patch(documentRoute("/(\\d+)/lines/(\\d+)"),
                 withDossier(store, [](Database& db, const DossierContext& access, const httplib::Request& req,
                                       httplib::Response& res) {
                     const auto id = pathDocument(db, req, res, access.companyId);
                     if (!id)
                         return;
                     const auto lineId = wholeNumber(req.matches[3].str());
                     const auto body = readJsonObject(req, res);
                     if (!body)
                         return;
                     const auto account = body->find("account_id");
                     // The order of the tests matters: the member must exist before its type is
                     // read, and be an integer before it goes into the query. The account must
                     // also belong to this dossier, or a line could point at another company's
                     // account.
                     if (account == body->end() || !account->is_number_integer()
                         || !db.prepare("SELECT 1 FROM accounts WHERE id = ? AND company_id = ?;")
                                 .with(account->get<std::int64_t>(), access.companyId)
                                 .step()) {
                         FieldErrors errors;
                         errors.add("account_id", "Choose an account of this dossier.");
                         errors.send(res);
                         return;
                     }
                     // The document is part of the condition, so a line id of another document
                     // changes no row, even though the document in the path is valid.
                     db.prepare("UPDATE document_lines SET actual_account_id = ?, corrected_at = ? "
                                "WHERE id = ? AND document_id = ?;")
                         .with(account->get<std::int64_t>(), nowIso(), lineId.value_or(0), *id)
                         .run();
                     // Tells whether the update hit a row and must be asked before any other
                     // write. Zero means that this document has no such line.
                     if (db.changes() == 0) {
                         sendError(res, 404, "Line not found.");
                         return;
                     }
                     // The line is answered from the stored document, so it shows the new account
                     // in the same form as the document's JSON does.
                     const Json document = documentJson(db, *id);
                     for (const auto& line : jsonMember(document, "lines")) {
                         if (jsonMember(line, "id") == *lineId) {
                             sendJson(res, 200, line);
                             return;
                         }
                     }
                     sendError(res, 404, "Line not found.");
                 }));

    router.get(documentRoute("/(\\d+)/duplicates"),
               withDossier(store, [](Database& db, const DossierContext& access, const httplib::Request& req,
                                     httplib::Response& res) {
                   const auto id = pathDocument(db, req, res, access.companyId);
                   if (!id)
                       return;
                   const Json self = documentJson(db, *id);
                   Json candidates = Json::array();
                   // A candidate is told by what the list shows of it.
                   for (const auto& d : companyDocumentKeysJson(db, access.companyId)) {
                       const std::int64_t otherId = jsonMember(d, "id").get<std::int64_t>();
                       // The document itself, documents of other parties and merged ones are ruled
                       // out first, before the lookup of a dismissed pair.
                       if (otherId == *id || jsonMember(d, "third_party_id") != jsonMember(self, "third_party_id")
                           || memberText(d, "status") == "merged")
                           continue;
                       if (findKeptByKey(db, "dismissed_duplicate", pairKey(*id, otherId)))
                           continue;
                       // Amounts are equal when they differ by less than half a cent, since both
                       // are doubles.
                       const bool sameAmount =
                           std::fabs(documentNumber(d, "amount_gross") - documentNumber(self, "amount_gross")) < 0.005;
                       // Two documents without a number do not count as having the same one.
                       const bool sameNumber =
                           !memberText(d, "number").empty() && memberText(d, "number") == memberText(self, "number");
                       // The same party alone is not enough; the amount or the number must agree
                       // too.
                       if (!sameAmount && !sameNumber)
                           continue;
                       Json reasons = Json::array({"same_counterparty"});
                       if (sameAmount)
                           reasons.push_back("same_amount");
                       if (sameNumber)
                           reasons.push_back("same_number");
                       // Number and amount together give 98 and the level "exact", the number
                       // alone 80 and "probable", the amount alone 60 and "possible". The
                       // thresholds 95 and 75 below lie between these scores, so changing one side
                       // may mean changing the other.
                       const int score = sameNumber && sameAmount ? 98 : sameNumber ? 80 : 60;
                       candidates.push_back(Json{
                           {"type", "document"},
                           {"id", otherId},
                           {"score", score},
                           {"level", score >= 95   ? "exact"
                                     : score >= 75 ? "probable"
                                                   : "possible"},
                           {"reasons", reasons},
                           {"number", jsonMember(d, "number")},
                           {"date", jsonMember(d, "document_date")},
                           {"counterparty",
                            {{"id", jsonMember(d, "third_party_id")}, {"name", jsonMember(d, "third_party_name")}}},
                           {"amount_gross", jsonMember(d, "amount_gross")},
                           {"status", jsonMember(d, "status")},
                           {"booked", memberText(d, "status") == "booked"}});
                   }
                   sendJson(res, 200, Json{{"duplicates", candidates}});
               }));

    router.post(documentRoute("/(\\d+)/duplicates/(\\d+)/dismiss"),
                withDossier(store, [](Database& db, const DossierContext& access, const httplib::Request& req,
                                      httplib::Response& res) {
                    const auto id = pathDocument(db, req, res, access.companyId);
                    if (!id)
                        return;
                    // The other document must belong to the same dossier as well, or the 404 is
                    // sent from here.
                    const auto other = pathDocument(db, req, res, access.companyId, 3);
                    if (!other)
                        return;
                    const std::string key = pairKey(*id, *other);
                    // Dismissing a pair again, from either side, finds the record already kept and
                    // answers the same without adding a second one.
                    if (!findKeptByKey(db, "dismissed_duplicate", key))
                        keepRecord(db, "dismissed_duplicate", access.companyId, access.userId,
                                   Json{{"document_id", *id}, {"other_id", *other}}, key);
                    sendJson(res, 200, Json{{"dismissed", true}});
                }));

    router.post(documentRoute("/(\\d+)/merge-into/(\\d+)"),
                withDossier(store, [](Database& db, const DossierContext& access, const httplib::Request& req,
                                      httplib::Response& res) {
                    const auto id = pathDocument(db, req, res, access.companyId);
                    if (!id)
                        return;
                    const auto target = pathDocument(db, req, res, access.companyId, 3);
                    if (!target)
                        return;
                    const auto body = readJsonObject(req, res);
                    if (!body)
                        return;
                    // Both errors share one answer, and merging into itself is named first when
                    // both apply. The status is not touched before these checks pass.
                    if (*target == *id || memberText(*body, "strategy").empty()) {
                        FieldErrors errors;
                        errors.add(*target == *id ? "target_id" : "strategy",
                                   *target == *id ? "A document cannot be merged into itself."
                                                  : "Choose how to merge.");
                        errors.send(res);
                        return;
                    }
                    // The target is read back as it stands; the write is to the source's status
                    // alone. From then on the source is missing from the list unless status=merged
                    // is asked for, and is no longer offered as a duplicate.
                    setStatus(db, *id, "merged");
                    sendJson(res, 200, Json{{"data", documentJson(db, *target)}});
                }));

    router.get(documentRoute("/(\\d+)/editor"),
               withDossier(store, [](Database& db, const DossierContext& access, const httplib::Request& req,
                                     httplib::Response& res) {
                   const auto id = pathDocument(db, req, res, access.companyId);
                   if (!id)
                       return;
                   sendJson(res, 200, editorContent(db, *id));
               }));

    router.put(documentRoute("/(\\d+)/editor"),
               withDossier(store, [](Database& db, const DossierContext& access, const httplib::Request& req,
                                     httplib::Response& res) {
                   const auto id = pathDocument(db, req, res, access.companyId);
                   if (!id)
                       return;
                   auto body = readJsonObject(req, res);
                   if (!body)
                       return;
                   Json stored = std::move(*body);
                   // Set after the body has been taken over, so the id of the path wins over one
                   // sent in the body.
                   stored["id"] = *id;
                   stored["updated_at"] = nowIso();
                   const std::string key = std::to_string(*id);
                   // One record is kept per document under its id, and a later save replaces the
                   // body of the first. editorContent looks it up by the same name and key, so
                   // these have to change together.
                   if (const auto saved = findKeptByKey(db, "document_editor", key))
                       updateKept(db, saved->id, stored);
                   else
                       keepRecord(db, "document_editor", access.companyId, access.userId, stored, key);
                   // The document pushed to the sibling product, and booked when asked.
                   Json answer = stored;
                   // Added to the copy only: neither this member nor the booking below goes into
                   // the stored content, and the editor does not show them on the next load.
                   answer["brevalund"] = Json{{"status", "pushed"}, {"error", nullptr}};
                   // Only a JSON true books; a text such as "true" does not. The status is set
                   // directly, without bookDocumentEntry, so no journal entry is written. The
                   // entry id in the answer is worked out from the document: id 12 gives 9012.
                   if (jsonMember(stored, "book") == true) {
                       setStatus(db, *id, "booked");
                       answer["booking"] = Json{{"entry_id", 9000 + *id}, {"error", nullptr}};
                   }
                   // Applied last, so an "editor_save" switch can override anything put in the
                   // answer above. It replaces whole top-level members rather than merging into
                   // them, and what was stored stays as it is.
                   const Json switches = salesSwitches(db);
                   if (const Json& forced = jsonMember(switches, "editor_save"); forced.is_object())
                       for (auto it = forced.begin(); it != forced.end(); ++it)
                           answer[it.key()] = it.value();
                   sendJson(res, 200, answer);
               }));

    // The routes of the neighbouring groups are registered from here with the same router and
    // context, so a caller of this function gets them too.
    registerDocumentImportRoutes(router, context);
    registerDocumentFlowRoutes(router, context);
    registerDocumentExportRoutes(router, context);
    registerBankRoutes(router, context);
    registerExportRoutes(router, context);
}

} // namespace kvts
