// Dossier transfers between firms, the dossiers a user still reaches through firms he has
// left, dossier imports from a file, and the sibling product's link requests.
//
// The transfers and link requests are fixed examples kept in memory (their state changes as
// they are accepted or refused). Each firm starts with two pending requests (one planned in a
// month, one as soon as accepted) and a history whose planned dates are past, today (a bare
// date), unreadable or missing, one of them in a status the client does not list; the claimed
// request is planned for today (UTC). Imports read
// the uploaded CSV into the report the dialog shows (counts and line errors), compared with
// what the dossier holds; a commit without errors writes it into the dossier, so a second run
// skips it; a commit with errors is refused with 422 and the same list.
//
// GET  /v1/firms/{firm}/dossier-transfers                 {"items", "can_manage"}
// POST /v1/firms/{firm}/dossier-transfers/claim           {"code"}; the one valid code is "KV-4821"
// POST /v1/firms/{firm}/dossier-transfers/{token}/accept  a pending incoming request (managers only)
// POST /v1/firms/{firm}/dossier-transfers/{token}/refuse
// GET  /v1/former-firm-accesses                           {"items"}
// POST /v1/companies/{c}/dossier-import/{kind}            multipart "commit", "update_existing", "file";
//      a commit writes what the file holds into the dossier
// GET  /v1/companies/{c}/dossier-import/{kind}/template   the CSV template, holding what the
//                                                         dossier has of that kind (dossierFile)
// GET  /v1/firms/{firm}/link-requests                     {"requests": the pending ones, "can_manage"}
// POST /v1/firms/{firm}/link-requests/{token}/accept|reject {"message", "result", "request"}; a
//                                                          request decided already is gone (404)
#include "core/database.h"
#include "core/http_util.h"
#include "core/request_log.h"
#include "core/route_access.h"
#include "core/router.h"
#include "core/routes.h"
#include "core/sessions.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>

namespace kvts {

namespace {

// The claim handler compares this exactly, so case and the hyphen count.
constexpr const char* kTransferCode = "KV-4821";

// Filled by position in seedTransfers and in the claim handler, so a new or moved field must be
// followed there. The Json fields hold text or null and go to the client unchanged, which lets a
// seeded example carry a date the client cannot read.
struct Transfer {
    std::string token;
    std::string direction; // "incoming" or "outgoing"
    std::string status;    // "pending", "accepted", "completed", "refused", "expired", ...
    std::string shop;
    Json shopVat;     // text or null
    std::string from; // the firm that keeps the dossier now (incoming) or kept it
    std::string to;   // the firm it left for (outgoing)
    Json requestedBy; // text or null
    Json requestedAt; // ISO date-time, or null when missing
    Json effectiveOn; // a bare date, a date-time, an unreadable text or null
    Json completedAt;
    bool messenger = false;
};

// Dates around the service's clock, so that "today" and "in a month" hold on every run.
std::string dayFromToday(int days)
{
    // Flooring to whole days gives the UTC date, whatever the time zone of the machine. An offset
    // that crosses a month or year end is carried by the calendar conversion below.
    const auto day = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now()) + std::chrono::days(days);
    const std::chrono::year_month_day ymd{day};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", int(ymd.year()), unsigned(ymd.month()), unsigned(ymd.day()));
    return text;
}

// The offset moves the day only; the time is fixed text, and the closing Z marks it as UTC.
std::string instantFromToday(int days, const char* time = "09:30:00") { return dayFromToday(days) + "T" + time + "Z"; }

// The dates are worked out when a firm's list is first asked for, not when the service starts. Of
// the two pending requests, "tr-in-2" has no planned date, so accepting it completes it at once,
// while "tr-in-1" stays accepted until its date.
std::vector<Transfer> seedTransfers()
{
    return {
        {"tr-in-1", "incoming", "pending", "Menuiserie Collard SRL", "BE0456789123", "Fiduciaire Lambert", "",
         "Marc Collard", instantFromToday(-3), dayFromToday(30), nullptr, true},
        {"tr-in-2", "incoming", "pending", "Boulangerie Renard", nullptr, "Bureau Verhoeven", "", nullptr,
         instantFromToday(-1, "16:05:00"), nullptr, nullptr, false},
        {"tr-in-3", "incoming", "accepted", "Garage Lemaire", "BE0811222333", "Bureau Verhoeven", "", "Anne Lemaire",
         instantFromToday(-12), dayFromToday(0), nullptr, false},
        {"tr-out-1", "outgoing", "completed", "Café du Parc", nullptr, "", "Bureau Verhoeven", "Paul Marchal",
         instantFromToday(-60), dayFromToday(-40), instantFromToday(-40, "06:00:00"), true},
        {"tr-in-4", "incoming", "on_hold", "Librairie Ardente", nullptr, "Fiduciaire Lambert", "", nullptr,
         instantFromToday(-5), "bientôt", nullptr, false},
        {"tr-in-5", "incoming", "expired", "Atelier Verre & Co", nullptr, "Cabinet Moreau", "", nullptr, nullptr,
         dayFromToday(-90), nullptr, false},
    };
}

// Empty text stands for a detail the request did not give, and linkRequestJson leaves most such
// details out.
struct LinkRequest {
    std::string token;
    std::string business;
    std::string email;
    std::string status; // "pending", "accepted", "rejected"
    std::string city;
    std::string country;
    std::string vat;
    Json invitedAt = nullptr; // as the sibling product sent it, a date or not
};

// Shared by the transfer and link request handlers. Hold the mutex before calling either accessor
// and for as long as the returned list, or an iterator into it, is in use: another request could
// otherwise change the same vector.
struct TransferState {
    std::mutex mutex;
    std::map<std::int64_t, std::vector<Transfer>> transfers; // per firm id
    std::map<std::int64_t, std::vector<LinkRequest>> linkRequests;

    // Seeds a firm's list on first use, so every firm starts from the same examples and its
    // decisions do not touch another firm's. The reference stays valid when other firms are added,
    // because a std::map does not move its elements.
    std::vector<Transfer>& transfersOf(std::int64_t firmId)
    {
        auto it = transfers.find(firmId);
        if (it == transfers.end())
            it = transfers.emplace(firmId, seedTransfers()).first;
        return it->second;
    }

    // Works like transfersOf, with its own map: asking for link requests does not seed transfers.
    std::vector<LinkRequest>& linkRequestsOf(std::int64_t firmId)
    {
        auto it = linkRequests.find(firmId);
        if (it == linkRequests.end())
            it = linkRequests
                     .emplace(firmId,
                              std::vector<LinkRequest>{
                                  {"lr-1", "Fleuriste Aubépine", "contact@aubepine.test", "pending", "Namur", "BE",
                                   "BE0712345678", "2026-11-02T09:30:00Z"},
                                  {"lr-2", "Atelier Vélo Mons", "hello@velo-mons.test", "pending", "Mons", "BE", "",
                                   "le 3 novembre"},
                                  // Only a name: no place, no number, no date.
                                  {"lr-3", "Épicerie Lambert", "", "pending"},
                              })
                     .first;
        return it->second;
    }
};

Json transferJson(const Transfer& t)
{
    Json out = {{"token", t.token},
                {"direction", t.direction},
                {"status", t.status},
                {"shop_name", t.shop},
                {"shop_vat", t.shopVat},
                {"from_name", t.from},
                {"to_name", t.to},
                {"requested_by", t.requestedBy},
                {"effective_on", t.effectiveOn},
                {"completed_at", t.completedAt},
                {"include_messenger", t.messenger}};
    // A missing request date is left out altogether, whereas the other unknown values are sent as
    // null. "tr-in-5" shows this case.
    if (!t.requestedAt.is_null())
        out["requested_at"] = t.requestedAt;
    return out;
}

// City, country and VAT number appear only when known, so the shop of "lr-3" holds a name alone.
// The email is always present, even when empty.
Json linkRequestJson(const LinkRequest& r)
{
    Json shop = {{"name", r.business}};
    if (!r.city.empty())
        shop["city"] = r.city;
    if (!r.country.empty())
        shop["country"] = r.country;
    if (!r.vat.empty())
        shop["vat"] = r.vat;
    Json out = {{"token", r.token}, {"email", r.email}, {"status", r.status}, {"shop", shop}};
    if (!r.invitedAt.is_null())
        out["invited_at"] = r.invitedAt;
    return out;
}

// Also serves as the test for a known kind: null means there is no such import. The column order
// is a contract, since dossierFile writes by it and importReport and writeImport read cells by
// position. A column moved here must move in all three.
const char* templateOf(const std::string& kind)
{
    if (kind == "accounts")
        return "number;label;vat_code\n";
    if (kind == "third-parties")
        return "name;kind;vat_number;iban;email\n";
    if (kind == "entries")
        return "journal;date;reference;account;label;debit;credit\n";
    return nullptr;
}

// What the imports of each dossier wrote: account numbers and their labels, third parties by
// name, entries by journal and reference.
struct ImportedRecords {
    // The keys must be built exactly as importReport builds them. An entry's key is the journal
    // code, a slash and the reference, such as "ACH/2025-14"; another form would make a known
    // entry look new.
    std::map<std::string, std::string> accounts;
    std::map<std::string, std::string> parties;
    std::set<std::string> entries;
};

// What the dossier holds now, as an import's report compares a file with it: the chart's
// numbers and labels, the parties by name, the entries by journal and reference.
ImportedRecords dossierRecords(Database& db, std::int64_t companyId)
{
    // Read afresh for each import request, so that the report reflects what earlier imports wrote.
    ImportedRecords out;
    auto accounts = db.prepare("SELECT number, label FROM accounts WHERE company_id = ?;");
    accounts.with(companyId);
    while (accounts.step())
        out.accounts[accounts.text(0)] = accounts.text(1);
    auto parties = db.prepare("SELECT name FROM third_parties WHERE company_id = ?;");
    parties.with(companyId);
    while (parties.step())
        out.parties[parties.text(0)] = parties.text(0);
    // An entry without a reference has nothing a file row could be matched with, so it is left
    // out.
    auto entries = db.prepare(R"sql(
        SELECT j.code, e.reference FROM journal_entries e JOIN journals j ON j.id = e.journal_id
        WHERE e.company_id = ? AND e.reference IS NOT NULL;)sql");
    entries.with(companyId);
    while (entries.step())
        out.entries.insert(entries.text(0) + "/" + entries.text(1));
    return out;
}

std::string trimmedCell(std::string cell)
{
    // The parameter is an unsigned char so that the bytes of accented letters reach isspace as
    // valid values.
    const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    while (!cell.empty() && blank(cell.back()))
        cell.pop_back();
    std::size_t from = 0;
    // For a cell of blanks only, the loop above has already emptied it, so this one stops at once
    // and the result is empty.
    while (from < cell.size() && blank(cell[from]))
        ++from;
    return cell.substr(from);
}

// The file's rows below its header, split on ";" (or "," when the header has no ";"), with the
// line number each came from.
std::vector<std::pair<int, std::vector<std::string>>> csvRows(const std::string& content)
{
    std::vector<std::pair<int, std::vector<std::string>>> rows;
    std::istringstream in(content);
    std::string line;
    // Stays a semicolon unless the header has a comma and no semicolon; a header with neither
    // keeps it too.
    char separator = ';';
    int number = 0;
    while (std::getline(in, line)) {
        // Counted before any line is skipped, so blank lines count as well and an error points to
        // the line a text editor shows.
        ++number;
        // getline stops at the line feed and leaves the carriage return of a Windows file, which
        // has to go.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The first line is always taken as the header: it settles the separator and is never read
        // as data, whatever it holds.
        if (number == 1) {
            if (line.find(';') == std::string::npos && line.find(',') != std::string::npos)
                separator = ',';
            continue;
        }
        if (trimmedCell(line).empty())
            continue;
        std::vector<std::string> cells;
        std::string cell;
        std::istringstream cellsIn(line);
        // getline yields no cell after a closing separator, so "a;b;" gives two cells and not
        // three. Rows can thus be shorter than the header, which is why the readers go through
        // cellAt.
        while (std::getline(cellsIn, cell, separator))
            cells.push_back(trimmedCell(cell));
        rows.emplace_back(number, std::move(cells));
    }
    return rows;
}

// A column missing at the end of a row reads as an empty cell, so the checks treat both alike.
std::string cellAt(const std::vector<std::string>& cells, std::size_t index)
{
    return index < cells.size() ? cells[index] : std::string();
}

bool allDigits(const std::string& text)
{
    // Empty text is refused explicitly, because all_of is true for an empty range.
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

// An amount in cents ("1234,5", "1234.50", empty for 0); none when unreadable.
std::optional<std::int64_t> centsOf(std::string text)
{
    if (text.empty())
        return 0;
    // Makes the decimal comma and the decimal point the same. Thousands separators are not
    // understood: "1.234,50" becomes "1.234.50", whose fraction "234.50" is not all digits, so it
    // is unreadable.
    std::replace(text.begin(), text.end(), ',', '.');
    const auto dot = text.find('.');
    const std::string whole = text.substr(0, dot);
    std::string fraction = dot == std::string::npos ? std::string() : text.substr(dot + 1);
    // Digits only also rules out a sign and a missing whole part, so "-5" and ",50" are
    // unreadable. "5," passes with no fraction, and more than two decimals are refused instead of
    // rounded.
    if (!allDigits(whole) || (!fraction.empty() && !allDigits(fraction)) || fraction.size() > 2)
        return std::nullopt;
    // Pads on the right, since one decimal means tenths: "1234,5" has the fraction "5", which
    // becomes "50", and the result is 123400 + 50 = 123450 cents.
    fraction.resize(2, '0');
    return std::stoll(whole) * 100 + std::stoll(fraction);
}

// The reverse of centsOf, for amounts of zero or more. The cents are padded on the left: 123450
// gives "1234.50" and 5 gives "0.05".
std::string amountText(std::int64_t cents)
{
    char text[32];
    std::snprintf(text, sizeof text, "%lld.%02lld", static_cast<long long>(cents / 100),
                  static_cast<long long>(cents % 100));
    return text;
}

bool readableDate(const std::string& text)
{
    int y = 0, m = 0, d = 0;
    char tail = 0;
    // The final %c catches anything after the date. A clean date fills three values, while
    // "2025-01-31x" fills four and is refused. The ISO form is tried first, then day/month/year.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3
        && std::sscanf(text.c_str(), "%2d/%2d/%4d%c", &d, &m, &y, &tail) != 3)
        return false;
    // The patterns check only the shape; ok() checks the calendar, so 31/02/2025 is refused, and
    // 29 February passes only in a leap year.
    return std::chrono::year_month_day{std::chrono::year(y), std::chrono::month(unsigned(m)),
                                       std::chrono::day(unsigned(d))}
        .ok();
}

// A cell of a dossier file: the reader splits on ";" and knows no quoting, so none is written.
std::string dossierFileCell(std::string text)
{
    // A semicolon left in a label would shift the cells after it, and a line break would start a
    // new row. "Frais; divers" is written as "Frais, divers", so the text read back may differ
    // slightly from the one stored.
    std::replace(text.begin(), text.end(), ';', ',');
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

// The dossier file of a kind as the service hands it out: the template's header, then what
// the dossier holds in those columns (its chart with the default VAT codes, its parties once
// by name, the lines of its entries that carry a reference, dates and amounts written the
// Belgian way), so a file filled from it, or read back as it is, imports without a surprise.
std::string dossierFile(Database& db, std::int64_t companyId, const std::string& kind)
{
    // The kind must be one that templateOf knows, because a string cannot be built from the null
    // it returns otherwise. The route checks this first.
    std::string out = templateOf(kind);
    if (kind == "accounts") {
        // The left join keeps accounts without a default VAT code; their third cell is empty.
        auto q = db.prepare(R"sql(
            SELECT a.number, a.label, COALESCE(v.code, '') FROM accounts a
            LEFT JOIN vat_codes v ON v.id = a.default_vat_code_id WHERE a.company_id = ? ORDER BY a.number;)sql");
        q.with(companyId);
        while (q.step())
            out += dossierFileCell(q.text(0)) + ";" + dossierFileCell(q.text(1)) + ";" + dossierFileCell(q.text(2)) + "\n";
    } else if (kind == "third-parties") {
        auto q = db.prepare(R"sql(
            SELECT name, type, COALESCE(vat_number, ''), COALESCE(iban, ''), COALESCE(email, '') FROM third_parties
            WHERE company_id = ? ORDER BY name, id;)sql");
        q.with(companyId);
        // Several parties may share a name, but the import reports a repeated name as a duplicate.
        // Only the first of each name, the one with the lowest id, is written.
        std::set<std::string> named;
        while (q.step())
            if (named.insert(q.text(0)).second)
                out += dossierFileCell(q.text(0)) + ";" + q.text(1) + ";" + dossierFileCell(q.text(2)) + ";"
                       + dossierFileCell(q.text(3)) + ";" + dossierFileCell(q.text(4)) + "\n";
    } else if (kind == "entries") {
        // Entries without a reference are left out, as the import demands one. A line without its
        // own label takes that of its entry. The order keeps the lines of an entry together and in
        // their booked positions.
        auto q = db.prepare(R"sql(
            SELECT j.code, e.entry_date, e.reference, a.number, COALESCE(l.label, e.label), l.debit_cents,
                   l.credit_cents
            FROM journal_entries e JOIN journals j ON j.id = e.journal_id JOIN entry_lines l ON l.entry_id = e.id
            JOIN accounts a ON a.id = l.account_id
            WHERE e.company_id = ? AND e.reference IS NOT NULL AND e.reference <> ''
            ORDER BY e.entry_date, e.id, l.position;)sql");
        q.with(companyId);
        // Zero is written as an empty cell, which centsOf reads back as zero, and other amounts
        // get a decimal comma: 123450 becomes "1234,50".
        const auto amount = [](std::int64_t cents) {
            if (!cents)
                return std::string();
            std::string text = amountText(cents);
            std::replace(text.begin(), text.end(), '.', ',');
            return text;
        };
        while (q.step()) {
            const std::string day = q.text(1);
            // Cuts the date by position, so it relies on entry_date being stored as yyyy-mm-dd:
            // "2025-03-09" becomes "09/03/2025", a form readableDate accepts.
            out += dossierFileCell(q.text(0)) + ";" + day.substr(8, 2) + "/" + day.substr(5, 2) + "/" + day.substr(0, 4)
                   + ";" + dossierFileCell(q.text(2)) + ";" + q.text(3) + ";" + dossierFileCell(q.text(4)) + ";"
                   + amount(q.integer(5)) + ";" + amount(q.integer(6)) + "\n";
        }
    }
    return out;
}

// Reads the rows of one kind into the report, and writes them into `records` when `write`.
Json importReport(const std::string& kind, const std::string& content, bool update, bool write,
                  ImportedRecords& records)
{
    Json errors = Json::array();
    // Errors are collected and do not end the reading, so the user sees all the bad lines of a
    // file in one go.
    const auto fail = [&](int line, const char* code, const std::string& value) {
        errors.push_back(Json{{"line", line}, {"code", code}, {"value", value}});
    };
    const auto rows = csvRows(content);
    Json report = Json{{"kind", kind}, {"rows", rows.size()}};
    if (kind == "entries") {
        // Running totals of one entry over its rows. The line is that of its first row, where an
        // imbalance is reported.
        struct Entry {
            int line = 0;
            std::int64_t debit = 0;
            std::int64_t credit = 0;
            int lines = 0;
        };
        // The map finds an entry by its key, and the vector keeps the order in which entries first
        // appear. Looping over the map instead would list the errors alphabetically.
        std::map<std::string, Entry> entries;
        std::vector<std::string> order;
        std::int64_t debit = 0, credit = 0;
        for (const auto& [line, cells] : rows) {
            const std::string key = cellAt(cells, 0) + "/" + cellAt(cells, 2);
            // A row with an error still joins its entry below, so a single row can give several
            // errors and the row and line counts stay complete.
            if (!readableDate(cellAt(cells, 1)))
                fail(line, "bad_date", cellAt(cells, 1));
            if (cellAt(cells, 2).empty())
                fail(line, "missing_reference", "");
            const auto d = centsOf(cellAt(cells, 5));
            const auto c = centsOf(cellAt(cells, 6));
            if (!d)
                fail(line, "bad_amount", cellAt(cells, 5));
            if (!c)
                fail(line, "bad_amount", cellAt(cells, 6));
            // try_emplace leaves an existing entry alone, so the line number of its first row is
            // kept. The rows of an entry need not follow one another.
            auto [it, added] = entries.try_emplace(key, Entry{line});
            if (added)
                order.push_back(key);
            // An unreadable amount counts as zero, so its entry may be reported as unbalanced as
            // well: a debit of "12x" against a credit of 12,00 gives both errors.
            it->second.debit += d.value_or(0);
            it->second.credit += c.value_or(0);
            ++it->second.lines;
            debit += d.value_or(0);
            credit += c.value_or(0);
        }
        int fresh = 0, freshLines = 0, skipped = 0;
        for (const std::string& key : order) {
            const Entry& e = entries[key];
            // Debit and credit are compared in whole cents, so no rounding is involved. The error
            // shows only the reference, the part of the key after its first slash.
            if (e.debit != e.credit)
                fail(e.line, "unbalanced", key.substr(key.find('/') + 1));
            // An entry the dossier already holds is skipped, not an error, which lets the same
            // file be imported twice. It has still been checked for balance above.
            if (records.entries.count(key)) {
                ++skipped;
            } else {
                ++fresh;
                freshLines += e.lines;
            }
        }
        report["entries"] = fresh;
        report["lines"] = freshLines;
        report["skipped"] = skipped;
        // The totals cover every row of the file, those of skipped entries included, while
        // "entries" and "lines" count only what is new.
        report["total_debit"] = amountText(debit);
        report["total_credit"] = amountText(credit);
        // This updates only the records passed in. The database is written separately, by
        // writeImport.
        if (write && errors.empty())
            for (const std::string& key : order)
                records.entries.insert(key);
    } else {
        const bool accounts = kind == "accounts";
        // Accounts and third parties share the code below, each with its own map. This is a
        // reference, so the writes at the end reach the caller's records.
        auto& known = accounts ? records.accounts : records.parties;
        std::set<std::string> seen;
        int create = 0, changed = 0, unchanged = 0;
        std::vector<std::pair<std::string, std::string>> writes;
        for (const auto& [line, cells] : rows) {
            const std::string key = cellAt(cells, 0);
            // A third party has no separate label, so its name serves as both. That lets the
            // empty-label test below report a missing name too.
            const std::string label = accounts ? cellAt(cells, 1) : key;
            if (accounts && !allDigits(key)) {
                fail(line, "bad_number", key);
                continue;
            }
            if (label.empty()) {
                fail(line, accounts ? "missing_label" : "missing_name", "");
                continue;
            }
            // Catches a key repeated within the file itself. Rows refused by the checks above are
            // not remembered, so a corrected second row for the same account is not called a
            // duplicate.
            if (!seen.insert(key).second) {
                fail(line, "duplicate", key);
                continue;
            }
            const auto found = known.find(key);
            if (found == known.end()) {
                ++create;
                // Held back until the whole file has been read, so that an error on the last line
                // leaves the records as they were.
                writes.emplace_back(key, label);
            } else if (update && found->second != label) {
                ++changed;
                writes.emplace_back(key, label);
            } else {
                ++unchanged;
            }
        }
        report["create"] = create;
        report["update"] = changed;
        report["unchanged"] = unchanged;
        if (write && errors.empty())
            for (const auto& [key, label] : writes)
                known[key] = label;
    }
    report["errors"] = errors;
    // True only for a commit that met no error; a preview always gives false.
    report["committed"] = write && errors.empty();
    return report;
}

// What a committed import holds, written into the dossier's books as the service does: the
// accounts of the chart (a new number added, a known one relabelled when updating), the third
// parties (found by name), and the entries, each booked in its journal and the fiscal year of
// its date, an account the chart lacks added with the line's label.
void writeImport(Database& db, std::int64_t companyId, const std::string& kind, const std::string& content, bool update)
{
    // Parses the same content again and checks nothing itself: it expects importReport to have
    // found no error in it. The caller wraps the call in a transaction, since one file can lead to
    // many writes.
    const auto rows = csvRows(content);
    // An empty or unknown VAT code gives no id. It is stored as null on a new account and leaves
    // the current code in place on an update.
    const auto vatCodeId = [&](const std::string& code) -> std::optional<std::int64_t> {
        auto q = db.prepare("SELECT id FROM vat_codes WHERE company_id = ? AND code = ?;");
        if (code.empty() || !q.with(companyId, code).step())
            return std::nullopt;
        return q.integer(0);
    };
    // Returns the id of an account and adds the account when the chart lacks it, under the line's
    // label or, if that is empty, its number. Calling it can therefore change the last inserted
    // id.
    const auto accountId = [&](const std::string& number, const std::string& label) {
        auto q = db.prepare("SELECT id FROM accounts WHERE company_id = ? AND number = ?;");
        if (q.with(companyId, number).step())
            return q.integer(0);
        db.prepare("INSERT INTO accounts (company_id, number, label) VALUES (?, ?, ?);")
            .with(companyId, number, label.empty() ? number : label)
            .run();
        return db.lastInsertId();
    };
    if (kind == "accounts") {
        for (const auto& [line, cells] : rows) {
            const std::string number = cellAt(cells, 0);
            auto known = db.prepare("SELECT id FROM accounts WHERE company_id = ? AND number = ?;");
            if (!known.with(companyId, number).step()) {
                db.prepare("INSERT INTO accounts (company_id, number, label, default_vat_code_id) VALUES (?, ?, ?, ?);")
                    .with(companyId, number, cellAt(cells, 1), vatCodeId(cellAt(cells, 2)))
                    .run();
            } else if (update) {
                // COALESCE keeps the present VAT code when the file names none, so an update can
                // set or replace a default code but not clear it.
                db.prepare("UPDATE accounts SET label = ?, default_vat_code_id = COALESCE(?, default_vat_code_id) "
                           "WHERE id = ?;")
                    .with(cellAt(cells, 1), vatCodeId(cellAt(cells, 2)), known.integer(0))
                    .run();
            }
        }
        return;
    }
    if (kind == "third-parties") {
        for (const auto& [line, cells] : rows) {
            const std::string name = cellAt(cells, 0);
            const std::string kindText = cellAt(cells, 1);
            // Suppliers are recognised by the English, French or Dutch word, in small letters. Any
            // other text, an empty cell included, makes a customer.
            const std::string type = kindText == "supplier" || kindText == "fournisseur" || kindText == "leverancier"
                                         ? "supplier"
                                         : "customer";
            const std::string vat = cellAt(cells, 2);
            // The country comes from the prefix of the VAT number: "FR40303265045" gives "FR". A
            // number that starts with a digit, or none at all, gives "BE".
            const std::string country = vat.size() > 2 && std::isalpha(static_cast<unsigned char>(vat[0]))
                                            ? vat.substr(0, 2)
                                            : std::string("BE");
            // Turns an empty cell into null. On an update, COALESCE then keeps the stored value,
            // so a blank cell does not erase an IBAN or an email.
            const auto orNull = [](const std::string& text) {
                return text.empty() ? std::optional<std::string>() : std::optional<std::string>(text);
            };
            auto known = db.prepare("SELECT id FROM third_parties WHERE company_id = ? AND name = ?;");
            if (known.with(companyId, name).step()) {
                // A known party is left as it is unless updating was asked for; in both cases the
                // loop moves on, so no second party of that name is added.
                if (update)
                    db.prepare(R"sql(
                        UPDATE third_parties SET type = ?, vat_number = COALESCE(?, vat_number),
                               iban = COALESCE(?, iban), email = COALESCE(?, email) WHERE id = ?;)sql")
                        .with(type, orNull(vat), orNull(cellAt(cells, 3)), orNull(cellAt(cells, 4)), known.integer(0))
                        .run();
                continue;
            }
            // The next free code of the type: C0001 for a customer, F0001 for a supplier.
            const std::string prefix = type == "supplier" ? "F" : "C";
            std::string code;
            // Tries the numbers from 1 and takes the first free one, so gaps are filled: with
            // C0001 and C0003 in use, the next customer gets C0002. Parties added by earlier rows
            // are already in the table and count as taken. Four digits is a minimum width, so
            // C9999 is followed by C10000.
            for (int n = 1; code.empty(); ++n) {
                char candidate[16];
                std::snprintf(candidate, sizeof candidate, "%s%04d", prefix.c_str(), n);
                auto taken = db.prepare("SELECT 1 FROM third_parties WHERE company_id = ? AND code = ?;");
                if (!taken.with(companyId, std::string(candidate)).step())
                    code = candidate;
            }
            db.prepare(R"sql(
                INSERT INTO third_parties (company_id, type, code, name, vat_number, country, iban, email)
                VALUES (?, ?, ?, ?, ?, ?, ?, ?);)sql")
                .with(companyId, type, code, name, orNull(vat), country, orNull(cellAt(cells, 3)),
                      orNull(cellAt(cells, 4)))
                .run();
        }
        return;
    }
    // Entries: the rows of one journal and reference make one entry.
    std::map<std::string, std::vector<std::vector<std::string>>> entries;
    std::vector<std::string> order;
    // Groups the rows by the same key as importReport, while the vector keeps the file's order,
    // which decides the numbers the entries get.
    for (const auto& [line, cells] : rows) {
        const std::string key = cellAt(cells, 0) + "/" + cellAt(cells, 2);
        if (!entries.count(key))
            order.push_back(key);
        entries[key].push_back(cells);
    }
    for (const std::string& key : order) {
        const auto& lines = entries[key];
        // The journal, date, reference and entry label come from the first row of the group; later
        // rows supply only their account, amounts and line label.
        std::string date = cellAt(lines.front(), 1);
        // Puts day/month/year into ISO order, "09/03/2025" becoming "2025-03-09". The fiscal year
        // query compares dates as text, which matches calendar order only in that form.
        if (date.size() == 10 && date[2] == '/')
            date = date.substr(6, 4) + "-" + date.substr(3, 2) + "-" + date.substr(0, 2);
        auto journal = db.prepare("SELECT id FROM journals WHERE company_id = ? AND code = ?;");
        // The numbered parameters let one bound date serve both comparisons. Closed years are
        // excluded, so nothing is booked into them.
        auto year = db.prepare(R"sql(
            SELECT id FROM fiscal_years WHERE company_id = ?1 AND starts_on <= ?2 AND ends_on >= ?2 AND is_closed = 0;)sql");
        year.bind(1, companyId).bind(2, date);
        // Both statements must be stepped onto their row here, because their ids are read from
        // them further down.
        if (!journal.with(companyId, cellAt(lines.front(), 0)).step() || !year.step())
            continue; // no journal or open year holds it: the service leaves it out
        auto reference = db.prepare("SELECT 1 FROM journal_entries WHERE journal_id = ? AND reference = ?;");
        if (reference.with(journal.integer(0), cellAt(lines.front(), 2)).step())
            continue; // imported before
        // Numbers run per journal and fiscal year, starting at 1. Entries inserted earlier in this
        // loop are counted, so two new ones in the same journal and year get consecutive numbers.
        auto next = db.prepare(
            "SELECT COALESCE(MAX(number), 0) + 1 FROM journal_entries WHERE journal_id = ? AND fiscal_year_id = ?;");
        next.with(journal.integer(0), year.integer(0)).step();
        // An entry whose first row has no label is labelled with its reference.
        const std::string label =
            cellAt(lines.front(), 4).empty() ? cellAt(lines.front(), 2) : cellAt(lines.front(), 4);
        db.prepare(R"sql(
            INSERT INTO journal_entries (company_id, journal_id, fiscal_year_id, number, entry_date, label, reference,
                                         status, posted_at)
            VALUES (?, ?, ?, ?, ?, ?, ?, 'posted', strftime('%Y-%m-%dT%H:%M:%SZ', 'now'));)sql")
            .with(companyId, journal.integer(0), year.integer(0), next.integer(0), date, label,
                  cellAt(lines.front(), 2))
            .run();
        // Must be read before the lines are written: accountId may insert an account, after which
        // the last inserted id would no longer be that of the entry.
        const std::int64_t entryId = db.lastInsertId();
        int position = 0;
        for (const auto& cells : lines)
            db.prepare(R"sql(
                INSERT INTO entry_lines (entry_id, position, account_id, debit_cents, credit_cents, label)
                VALUES (?, ?, ?, ?, ?, ?);)sql")
                .with(entryId, ++position, accountId(cellAt(cells, 3), cellAt(cells, 4)),
                      centsOf(cellAt(cells, 5)).value_or(0), centsOf(cellAt(cells, 6)).value_or(0), cellAt(cells, 4))
                .run();
    }
}

} // namespace

void registerTransferRoutes(Router& router, RouteContext& context)
{
    // Each handler that uses the state holds a copy of this pointer, so they all see the same
    // lists, which live as long as the handlers do. The context is only pointed to and must
    // outlive them.
    auto state = std::make_shared<TransferState>();
    RouteContext* ctx = &context;

    // ---- dossier transfers ----
    router.get("/v1/firms/([^/]+)/dossier-transfers",
               [ctx, state](const httplib::Request& req, httplib::Response& res) {
                   ctx->store.run([&](Database& db) {
                       const auto access = requireFirmMembership(db, req, res, req.matches[1]);
                       if (!access)
                           return;
                       // Locked after the access check and inside the store's run. Every handler
                       // that needs both takes them in this order; taking them the other way round
                       // in one place could deadlock.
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
                // Reading the list takes membership of the firm, whereas claiming, accepting and
                // refusing take management rights. The can_manage flag of the list tells the
                // client which applies.
                const auto access = requireFirmManagement(db, req, res, req.matches[1]);
                if (!access)
                    return;
                const auto body = readJsonObject(req, res);
                if (!body)
                    return;
                FieldErrors errors;
                const auto code = stringField(*body, "code", errors);
                // The code is compared only when the field itself was readable, so a missing code
                // gives one error and not two.
                if (errors.empty() && code != kTransferCode)
                    errors.add("code", "This transfer code is unknown or has expired.");
                if (!errors.empty()) {
                    errors.send(res);
                    return;
                }
                std::lock_guard lock(state->mutex);
                // Planned for today and not left without a date, so accepting it later gives
                // "accepted", not "completed". The list receives a copy, and this one is used for
                // the answer.
                Transfer claimed{"tr-claim-1",        "incoming",           "pending", "Pharmacie Dethier",
                                 "BE0699111222",      "Fiduciaire Lambert", "",        "Julie Dethier",
                                 instantFromToday(0), dayFromToday(0),      nullptr,   true};
                state->transfersOf(access->firmId).push_back(claimed);
                sendJson(res, 200, Json{{"message", "Le dossier a été réclamé."}, {"transfer", transferJson(claimed)}});
            });
        });

    // Builds the handler for accepting or refusing, which differ only in status and message. Both
    // are kept as bare pointers, which works because the callers pass string literals; a temporary
    // string would dangle.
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
                // An outgoing transfer gets the same answer as an unknown token, since only the
                // receiving firm decides.
                if (it == list.end() || it->direction != "incoming") {
                    sendError(res, 404, "Transfer not found.");
                    return;
                }
                // Guards against a second decision: "tr-in-3" is seeded as accepted, so accepting
                // or refusing it gives 409 and leaves it unchanged.
                if (it->status != "pending") {
                    sendError(res, 409, "This transfer was already decided.", "transfer_decided");
                    return;
                }
                it->status = status;
                // A request to take over at once is carried out on acceptance.
                if (it->status == std::string("accepted") && it->effectiveOn.is_null()) {
                    // Replaces the "accepted" just set, so the answer already shows the final
                    // status and completion time.
                    it->status = "completed";
                    it->completedAt = instantFromToday(0, "12:00:00");
                }
                sendJson(res, 200, Json{{"message", message}, {"transfer", transferJson(*it)}});
            });
        };
    };
    router.post("/v1/firms/([^/]+)/dossier-transfers/([^/]+)/accept", decide("accepted", "Le dossier a été accepté."));
    router.post("/v1/firms/([^/]+)/dossier-transfers/([^/]+)/refuse", decide("refused", "Le dossier a été refusé."));

    router.get("/v1/former-firm-accesses", [ctx](const httplib::Request& req, httplib::Response& res) {
        ctx->store.run([&](Database& db) {
            if (!requireSession(db, req, res))
                return;
            // The same single example for every signed-in user; no firm is involved, so a session
            // is enough.
            sendJson(res, 200,
                     Json{{"items", Json::array({Json{{"firm_name", "Fiduciaire Lambert"},
                                                      {"company_token", "former-0001"},
                                                      {"company_name", "Menuiserie Collard SRL"},
                                                      {"until", "2025-06-30"}}})}});
        });
    });

    // ---- dossier imports ----
    router.post("/v1/companies/([^/]+)/dossier-import/([^/]+)", [ctx](const httplib::Request& req,
                                                                      httplib::Response& res) {
        ctx->store.run([&](Database& db) {
            const auto access = openDossier(db, req, res, req.matches[1]);
            if (!access)
                return;
            const std::string kind = req.matches[2];
            // The kind is settled before the form is looked at, so an unknown kind gives 404 even
            // when the upload is incomplete.
            if (!templateOf(kind)) {
                sendError(res, 404, "Unknown import kind.");
                return;
            }
            FieldErrors errors;
            if (!req.is_multipart_form_data() || !req.has_file("file"))
                errors.add("file", "The file field is required.");
            // Text fields of a multipart form are read through the same calls as uploaded files. A
            // missing field and one that holds anything but "0" or "1" both give no value, and
            // both are reported below.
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
            if (!commit)
                errors.add("commit", "The commit field must be 0 or 1.");
            if (!update)
                errors.add("update_existing", "The update existing field must be 0 or 1.");
            // From here on, commit and update both hold a value, which the dereferences below rely
            // on.
            if (!errors.empty()) {
                errors.send(res);
                return;
            }
            const auto file = req.get_file_value("file");
            ImportedRecords held = dossierRecords(db, access->companyId);
            // Run for a preview and for a commit alike, so both show the same counts. They are
            // taken before the database is written, and so tell what the import changes.
            Json report = importReport(kind, file.content, *update, *commit, held);
            report["file_name"] = clientFileName(file.filename);
            report["update_existing"] = *update;
            // Only a commit is refused for errors. A preview of the same file gets 200, with the
            // errors inside the report for the dialog to show.
            if (*commit && !report["errors"].empty()) {
                sendJson(res, 422,
                         Json{{"message", "The file has errors; nothing was imported."}, {"errors", report["errors"]}});
                return;
            }
            if (*commit) {
                // All rows of the file are written in one transaction, committed only after
                // writeImport has returned.
                Transaction transaction(db);
                writeImport(db, access->companyId, kind, file.content, *update);
                transaction.commit();
            }
            sendJson(res, 200, report);
        });
    });

    router.get("/v1/companies/([^/]+)/dossier-import/([^/]+)/template",
               [ctx](const httplib::Request& req, httplib::Response& res) {
                   ctx->store.run([&](Database& db) {
                       const auto access = openDossier(db, req, res, req.matches[1]);
                       if (!access)
                           return;
                       // Must come before dossierFile, which expects a known kind.
                       if (!templateOf(req.matches[2])) {
                           sendError(res, 404, "Unknown import kind.");
                           return;
                       }
                       res.status = 200;
                       res.set_content(dossierFile(db, access->companyId, req.matches[2]), "text/csv; charset=utf-8");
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
            // Decided requests stay in memory but are no longer listed, in keeping with the 404
            // they get when answered again.
            for (const LinkRequest& r : state->linkRequestsOf(access->firmId))
                if (r.status == "pending")
                    items.push_back(linkRequestJson(r));
            sendJson(res, 200, Json{{"requests", items}, {"can_manage", access->canManage()}});
        });
    });

    // Built like decide above, with one difference: a request already answered gives 404 here, not
    // 409. As there, the status and message must be string literals.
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
                // A request decided here or elsewhere is gone.
                if (it == list.end() || it->status != "pending") {
                    sendError(res, 404, "This link request no longer exists.");
                    return;
                }
                // Changed before the answer is built, so that "request" carries the new status,
                // the same text as "result".
                it->status = status;
                sendJson(res, 200, Json{{"message", message}, {"result", status}, {"request", linkRequestJson(*it)}});
            });
        };
    };
    router.post("/v1/firms/([^/]+)/link-requests/([^/]+)/accept", answerRequest("accepted", "Demande acceptée."));
    router.post("/v1/firms/([^/]+)/link-requests/([^/]+)/reject", answerRequest("rejected", "Demande refusée."));
}

} // namespace kvts
