// Bookkeeping calls of a dossier.
//
// GET    entries                         one page {"data", "current_page", "last_page", "per_page", "total"};
//                                        filters fiscal_year_id, journal_id, third_party_id, from, to,
//                                        account (number prefix), amount_min / amount_max (the entry's
//                                        total); "dir" = "desc" reverses the date order
// GET    entries/{id}                    one entry
// POST   entries                         a balanced entry {"journal_id", "entry_date", "label", "reference",
//                                        "lines": [{"account_id", "third_party_id", "label", "debit",
//                                        "credit"}]} -> 201 entry; 422 with "errors" (fewer than two lines,
//                                        unbalanced, an amount finer than a cent); a closed year or a
//                                        locked period -> 422 "period_locked"
// POST   entries/invoice                 the invoice form's map ("journal_id", "third_party_id",
//                                        "entry_date", "due_date", "reference", "structured_communication",
//                                        "label", "lines": [{"account_id", "amount", "vat_code_id", "label"}])
//                                        booked with each line's VAT (base x rate / 100 to the cent, halves
//                                        away from zero) and the party's total -> 201 entry with "total"
// POST   /__control/provisional-numbers  {"company", "prefix"}: the dossier's new entries carry a
//                                        provisional number (prefix and a four-digit count) until the
//                                        switch is sent again with "prefix" null
// POST   entries/export                  {"format": "xlsx" | "csv" | "pdf", "fiscal_year_id", the list's filters,
//                                        "ids", "q", "sort", "dir"} -> the file; nothing to export -> 404
//                                        (the list takes "sort" among date, journal, number, label,
//                                        third_party, amount, and "q" too)
// POST   /__control/entries-register     {"company", "open_year_entries", "closed_year_entries", "lines"}
// POST   entries/{id}/reverse            the reversing entry -> 201; an entry already reversed -> 422
// (journals, journal rules and document series: routes_journals.cpp)
// GET    accounts?postable=1             the chart; with "postable" = 1 without its heading accounts
// POST   accounts {"number", "label", "default_vat_code_id"?} -> 201 account; PATCH accounts/{id}
//                                        {"label", "default_vat_code_id"} -> the account (the number stays)
// GET    vat-codes                       {"data": [...]}
// (recurring entries: routes_recurring.cpp)
// POST   fixed-assets/{id}/book/{fy}     the asset with that year's line booked
// POST   fixed-assets/book-period/{fy}   {"period_number"} -> {"entry", "period"}
// POST   fiscal-years/{id}/close         {} closes, {"reopen": true} reopens -> the fiscal year
// PATCH  fiscal-years/{fy}/periods/{id}  {"is_locked": bool} -> the period
#include "books/accounting_routes.h"

#include "books/entry_amounts.h"

#include "books/seed_books.h"
#include "core/http_util.h"
#include "core/records_json.h"
#include "core/router.h"
#include "core/routes.h"
#include "core/sessions.h"
#include "documents/routes_documents.h"
#include "util/json_text.h"
#include "workspace/workspace_items.h"

#include <httplib.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace kvts {

namespace {

// One line of an entry, in whole cents. The order of the fields matters: recordInvoice and
// reverseEntry fill them by position, so exchanging `debit` and `credit` would compile and book
// every such line on the wrong side. bookDepreciationEntry names the fields, which also has to
// follow this order.
struct Line {
    std::int64_t accountId = 0;
    std::int64_t debit = 0;
    std::int64_t credit = 0;
    std::optional<std::string> label;
    std::optional<std::int64_t> thirdPartyId;
};

// An entry before it is stored. The route fills it from its input, placeEntry sets `fiscalYearId`
// from the date (bookDepreciationEntry knows the year and sets it itself), and insertEntry writes
// it. An empty optional is stored as NULL. Whoever fills `lines` answers for the balance, since
// insertEntry does not check it.
struct NewEntry {
    std::int64_t journalId = 0;
    std::int64_t fiscalYearId = 0;
    std::string date;
    std::string label;
    std::optional<std::string> reference;
    std::optional<std::string> dueDate;
    std::optional<std::int64_t> thirdPartyId;
    std::optional<std::int64_t> reversedEntryId;
    std::vector<Line> lines;
};

std::optional<std::int64_t> intParam(const httplib::Request& req, const char* key)
{
    const auto text = queryParam(req, key);
    if (!text || text->empty())
        return std::nullopt;
    // stoll throws on a text without a number and on one out of range, and stops quietly at the
    // first foreign character. The catch and the comparison of `used` turn all three into none:
    // "12abc" uses 2 of 5 characters and is dropped, not read as 12.
    try {
        std::size_t used = 0;
        const long long value = std::stoll(*text, &used);
        if (used == text->size())
            return value;
    } catch (...) {
    }
    return std::nullopt;
}

std::optional<std::int64_t> idField(const Json& body, const char* key)
{
    const auto it = body.find(key);
    // Only a JSON integer counts: 12 is read, while "12", 12.0 and null are none. find() on a
    // value that is no object returns end(), so a line sent as a bare number or text ends here
    // too.
    if (it == body.end() || !it->is_number_integer())
        return std::nullopt;
    return it->get<std::int64_t>();
}

std::optional<std::string> textField(const Json& body, const char* key)
{
    const auto it = body.find(key);
    // An empty text counts as absent, so that an optional column gets NULL and a default given
    // with value_or applies.
    if (it == body.end() || !it->is_string() || it->get<std::string>().empty())
        return std::nullopt;
    return it->get<std::string>();
}

// The member of an object, or nullptr (also when `value` is no object).
const Json* member(const Json& value, const char* key)
{
    if (!value.is_object())
        return nullptr;
    const auto it = value.find(key);
    return it == value.end() ? nullptr : &*it;
}

bool isIsoDate(const std::string& text)
{
    // Ten characters, dashes at positions 4 and 7 and digits elsewhere. This form is what makes
    // the text comparisons with the bounds of years and periods work: "2025-3-1" would sort after
    // "2025-12-31".
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return false;
    for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u})
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

// The message of a line amount that does not read as whole cents.
constexpr const char* kFinerThanCent = "Amounts are given to the cent: at most two decimals.";

// Provisional numbering of a dossier's new entries, switched on by a control call: the
// answer then carries the number a disconnected service would give, as the register lists it.
void ensureProvisionalTables(Database& db)
{
    // Can be run any number of times. It has to run before a statement that names one of these
    // tables is prepared, since SQLite refuses to prepare a statement on a missing table. Once it
    // has run, hasEntryPatches answers true for this database.
    db.execScript(R"sql(
        CREATE TABLE IF NOT EXISTS provisional_numbering (company_id INTEGER PRIMARY KEY, prefix TEXT NOT NULL);
        CREATE TABLE IF NOT EXISTS entry_json_patches (entry_id INTEGER PRIMARY KEY, patch TEXT NOT NULL);)sql");
}

// The new entry as answered: its JSON with the provisional number when the dossier uses them.
Json newEntryAnswer(Database& db, std::int64_t companyId, std::int64_t entryId)
{
    Json entry = journalEntryJson(db, entryId);
    ensureProvisionalTables(db);
    auto mode = db.prepare("SELECT prefix FROM provisional_numbering WHERE company_id = ?;");
    // Without a row here the dossier's switch is off and the entry is answered as stored.
    if (!mode.with(companyId).step())
        return entry;
    // The join limits the count to this dossier, because the patches themselves do not name one.
    // The LIKE leaves out patches that only carry other differences.
    auto count = db.prepare(R"sql(
        SELECT COUNT(*) FROM entry_json_patches p JOIN journal_entries e ON e.id = p.entry_id
        WHERE e.company_id = ? AND p.patch LIKE '%provisional_number%';)sql");
    count.with(companyId).step();
    std::string sequence = std::to_string(count.integer(0) + 1);
    // Padded to four digits: with 11 numbers given, the next is 12 and becomes "0012", so prefix
    // "P-" gives "P-0012". From 10000 on nothing is added, which the condition ensures: 4 - size()
    // on an unsigned size would wrap to a huge count.
    sequence.insert(0, sequence.size() < 4 ? 4 - sequence.size() : 0, '0');
    const Json patch{{"provisional_number", mode.text(0) + sequence}};
    // Kept as a patch, so that listedEntryJson shows the same number when the entry appears in the
    // list later.
    db.prepare("INSERT OR REPLACE INTO entry_json_patches (entry_id, patch) VALUES (?, ?);")
        .with(entryId, patch.dump())
        .run();
    entry.merge_patch(patch);
    return entry;
}

// The year must be open and the entry's period unlocked.
bool periodOpen(Database& db, std::int64_t fiscalYearId, const std::string& date)
{
    auto year = db.prepare("SELECT is_closed FROM fiscal_years WHERE id = ?;");
    // An unknown year counts as closed, so a wrong id can never open the way to a booking.
    if (!year.with(fiscalYearId).step() || year.flag(0))
        return false;
    auto period = db.prepare(R"sql(
        SELECT is_locked FROM periods WHERE fiscal_year_id = ? AND starts_on <= ?2 AND ends_on >= ?2;)sql");
    period.bind(1, fiscalYearId).bind(2, date);
    // A date that no period covers is open; only a period that is found and locked refuses. A year
    // without period rows can therefore still be booked until it is closed.
    return !period.step() || !period.flag(0);
}

std::int64_t insertEntry(Database& db, const DossierContext& dossier, const NewEntry& entry)
{
    // Numbers run per journal, across fiscal years, and start at 1: COALESCE turns the NULL of an
    // empty journal into 0. Reading the maximum and inserting are two statements, so they rely on
    // the data lock the routes run under; two writers in between would get the same number.
    auto number = db.prepare("SELECT COALESCE(MAX(number), 0) + 1 FROM journal_entries WHERE journal_id = ?;");
    number.with(entry.journalId).step();
    db.prepare(R"sql(
        INSERT INTO journal_entries (company_id, journal_id, fiscal_year_id, number, entry_date, due_date, label,
                                     reference, third_party_id, status, reversed_entry_id, posted_at, created_by)
        VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 'posted', ?, ?, ?);)sql")
        .with(dossier.companyId, entry.journalId, entry.fiscalYearId, number.integer(0), entry.date, entry.dueDate,
              entry.label, entry.reference, entry.thirdPartyId, entry.reversedEntryId, nowIso(), dossier.userId)
        .run();
    // Taken before the lines are inserted, since each insert into entry_lines changes the last id.
    const std::int64_t id = db.lastInsertId();
    auto insertLine = db.prepare(R"sql(
        INSERT INTO entry_lines (entry_id, position, account_id, debit_cents, credit_cents, label, third_party_id)
        VALUES (?, ?, ?, ?, ?, ?, ?);)sql");
    int position = 0;
    for (const Line& line : entry.lines) {
        // Positions start at 1 and keep the order of `lines`; reverseEntry reads them back in this
        // order. The reset after each run makes the one prepared statement ready for the next
        // line.
        insertLine.with(id, ++position, line.accountId, line.debit, line.credit, line.label, line.thirdPartyId).run();
        insertLine.reset();
    }
    return id;
}

// Checks the date and the year of a new entry; answers the failure itself.
bool placeEntry(Database& db, const DossierContext& dossier, NewEntry& entry, FieldErrors& errors,
                httplib::Response& res)
{
    // The three checks build on each other: the form of the date, then the year that contains it,
    // then the state of that year and its period. On false the answer has already been written, so
    // the caller must return without sending another. Callers first send the errors they have
    // collected themselves, so `errors` arrives here empty.
    if (!isIsoDate(entry.date)) {
        errors.add("entry_date", "The entry date must be a date (YYYY-MM-DD).");
        errors.send(res);
        return false;
    }
    const auto year = fiscalYearOn(db, dossier.companyId, entry.date);
    if (!year) {
        errors.add("entry_date", "No fiscal year of this dossier covers this date.");
        errors.send(res);
        return false;
    }
    if (!periodOpen(db, *year, entry.date)) {
        sendError(res, 422, "This period is locked.", "period_locked");
        return false;
    }
    // Set only once every check has passed; insertEntry needs it.
    entry.fiscalYearId = *year;
    return true;
}

std::optional<std::int64_t> accountLike(Database& db, std::int64_t companyId, const char* prefix)
{
    // Takes the lowest number that begins with the prefix. With accounts 451000 and 451200, the
    // prefix "451" gives 451000.
    auto q = db.prepare(R"sql(
        SELECT id FROM accounts WHERE company_id = ? AND number LIKE ? || '%' ORDER BY number LIMIT 1;)sql");
    if (!q.with(companyId, prefix).step())
        return std::nullopt;
    return q.integer(0);
}

// The year's depreciation of `asset` (its plan line in that fiscal year, less what was booked of
// it already) as one entry of the miscellaneous journal on the year's last day: the charge on the
// asset's expense account, the write-off on its depreciation account. Nothing is booked for a
// year booked before or without a line; a refusal (the year's last period locked) says why.
std::optional<std::string> bookDepreciationEntry(Database& db, const DossierContext& dossier, const Json& asset,
                                                 std::int64_t fiscalYearId)
{
    auto year = db.prepare("SELECT starts_on, ends_on, is_closed FROM fiscal_years WHERE id = ?;");
    // A closed year books nothing and returns none, as does a year booked without trouble. The
    // caller cannot tell the two apart: only a text means refusal.
    if (!year.with(fiscalYearId).step() || year.flag(2))
        return std::nullopt;
    const std::string startsOn = year.text(0);
    const std::string endsOn = year.text(1);
    std::int64_t amount = 0;
    const auto lines = asset.find("lines");
    // A missing or malformed "lines" runs the loop over an empty array, so the amount stays 0 and
    // nothing is booked.
    for (const Json& line : lines != asset.end() && lines->is_array() ? *lines : Json::array()) {
        const auto end = line.find("period_end");
        const auto status = line.find("status");
        // A plan line belongs to the year when its "period_end" falls within it, both bounds
        // included. Lines already marked "booked" are passed over, which keeps a second call from
        // booking the same depreciation twice.
        if (end == line.end() || !end->is_string() || end->get<std::string>() < startsOn
            || end->get<std::string>() > endsOn || (status != line.end() && *status == "booked"))
            continue;
        const Json planned = line.value("amount", Json(0));
        const Json done = line.value("booked_amount", Json(0));
        // Only the rest is booked: with 1200.00 planned and 300.00 booked before, 120000 - 30000 =
        // 90000 cents. An amount that cannot be read counts as 0.
        amount += centsOf(&planned).value_or(0) - centsOf(&done).value_or(0);
    }
    // Also leaves when more was booked than planned, since a negative amount must not reach the
    // debit or credit column.
    if (amount <= 0)
        return std::nullopt;
    auto journal =
        db.prepare("SELECT id FROM journals WHERE company_id = ? AND type = 'miscellaneous' ORDER BY id LIMIT 1;");
    if (!journal.with(dossier.companyId).step())
        return std::nullopt;
    // Asked before the accounts are looked up, because that lookup may add accounts to the chart;
    // a refused booking must leave nothing behind.
    if (!periodOpen(db, fiscalYearId, endsOn))
        return std::string("This period is locked.");
    // The asset's own accounts when they are a charge (63) and a write-off (2x09, 2x19, 28);
    // else the chart's usual ones, opened in the dossier's chart as a real chart holds them.
    const auto accountOf = [&](const char* key, std::initializer_list<const char*> fits, const char* number,
                               const char* label) -> std::int64_t {
        // This lambda hides the function accountOf of the same name within this function. The
        // asset's own account is taken only when it has an integer id and a number that begins
        // with one of `fits`; "630200" passes for {"63"}, "612000" does not.
        const auto ref = asset.find(key);
        if (ref != asset.end() && ref->is_object() && ref->contains("id") && ref->at("id").is_number_integer()
            && ref->contains("number") && ref->at("number").is_string()) {
            const std::string own = ref->at("number").get<std::string>();
            for (const char* prefix : fits)
                if (own.rfind(prefix, 0) == 0)
                    return ref->at("id").get<std::int64_t>();
        }
        // The fallback is looked up by its exact number and created at most once; later bookings
        // in this dossier find it again.
        auto found = db.prepare("SELECT id FROM accounts WHERE company_id = ? AND number = ?;");
        if (found.with(dossier.companyId, number).step())
            return found.integer(0);
        db.prepare("INSERT INTO accounts (company_id, number, label) VALUES (?, ?, ?);")
            .with(dossier.companyId, number, label)
            .run();
        return db.lastInsertId();
    };
    // Only chooses the fallback for the write-off, 241900 for a vehicle and 240900 for anything
    // else. An asset with a fitting account of its own is not affected.
    const bool vehicle = asset.value("category", Json("")) == Json("vehicle");
    const auto expense =
        accountOf("expense_account", {"63"}, "630200", "Dotations aux amortissements sur immobilisations corporelles");
    const auto writeOff =
        accountOf("depreciation_account", {"2409", "2419", "2109", "2209", "2309", "2509", "2609", "28"},
                  vehicle ? "241900" : "240900",
                  vehicle ? "Matériel roulant : amortissements actés" : "Mobilier : amortissements actés");
    const auto reference = asset.find("reference");
    // An asset without a reference is named by its id, "#801" for instance. The name goes into
    // both the label and the reference of the entry.
    const std::string name = reference != asset.end() && reference->is_string()
                                 ? reference->get<std::string>()
                                 : std::string("#") + std::to_string(asset.value("id", std::int64_t{0}));
    NewEntry entry;
    entry.journalId = journal.integer(0);
    entry.fiscalYearId = fiscalYearId;
    entry.date = endsOn;
    entry.label = "Amortissement " + name + " " + endsOn.substr(0, 4);
    entry.reference = name;
    // Both lines carry the same amount, so the entry is balanced by construction.
    entry.lines = {Line{.accountId = expense, .debit = amount, .label = entry.label},
                   Line{.accountId = writeOff, .credit = amount, .label = entry.label}};
    insertEntry(db, dossier, entry);
    return std::nullopt;
}

// The filters of the entry list and of its export, read from the query or from the body.
struct EntryListFilter {
    // An empty optional means no restriction, and so does an empty `ids`. The amounts are in cents
    // and compare with the total of an entry's debits.
    std::optional<std::int64_t> fiscalYear, journal, party, amountMin, amountMax;
    std::optional<std::string> from, to, account, q, sort;
    bool descending = false;
    std::vector<std::int64_t> ids;
};

EntryListFilter entryFilterOfQuery(const httplib::Request& req)
{
    const auto cents = [&](const char* key) -> std::optional<std::int64_t> {
        const auto text = queryParam(req, key);
        if (!text)
            return std::nullopt;
        // Wrapped in a JSON text so that centsOf reads it: "12.50" gives 1250. An amount that
        // cannot be read leaves its filter off and does not fail the request.
        const Json value = *text;
        return centsOf(&value);
    };
    EntryListFilter f;
    f.fiscalYear = intParam(req, "fiscal_year_id");
    f.journal = intParam(req, "journal_id");
    f.party = intParam(req, "third_party_id");
    f.from = queryParam(req, "from");
    f.to = queryParam(req, "to");
    f.account = queryParam(req, "account");
    f.amountMin = cents("amount_min");
    f.amountMax = cents("amount_max");
    f.q = queryParam(req, "q");
    f.sort = queryParam(req, "sort");
    // Only the exact text "desc" reverses; anything else, or nothing, means ascending.
    f.descending = queryParam(req, "dir") == std::optional<std::string>("desc");
    return f;
}

EntryListFilter entryFilterOfBody(const Json& body)
{
    // The body is read by type, where the query is read from text: the id 7 sets a filter, "7"
    // does not. A value of the wrong type is treated as absent.
    const auto whole = [&](const char* key) -> std::optional<std::int64_t> {
        const auto it = body.find(key);
        if (it == body.end() || !it->is_number_integer())
            return std::nullopt;
        return it->get<std::int64_t>();
    };
    const auto text = [&](const char* key) -> std::optional<std::string> {
        const auto it = body.find(key);
        if (it == body.end() || !it->is_string())
            return std::nullopt;
        return it->get<std::string>();
    };
    EntryListFilter f;
    f.fiscalYear = whole("fiscal_year_id");
    f.journal = whole("journal_id");
    f.party = whole("third_party_id");
    f.from = text("from");
    f.to = text("to");
    f.account = text("account");
    // Amounts may come as a number or as a text, unlike the ids above.
    f.amountMin = centsOf(member(body, "amount_min"));
    f.amountMax = centsOf(member(body, "amount_max"));
    f.q = text("q");
    f.sort = text("sort");
    f.descending = text("dir") == std::optional<std::string>("desc");
    // Elements that are not integers are skipped one by one; the integers around them still count.
    if (const auto ids = body.find("ids"); ids != body.end() && ids->is_array())
        for (const Json& id : *ids)
            if (id.is_number_integer())
                f.ids.push_back(id.get<std::int64_t>());
    return f;
}

// The ids of the dossier's entries that pass the filter, in the asked order: by date and
// number, else by one of the six sort keys (an unknown key keeps the date order).
std::vector<std::int64_t> filteredEntryIds(Database& db, std::int64_t companyId, const EntryListFilter& f)
{
    // Each `?n IS NULL OR` switches its condition off when the filter is not set, so one statement
    // serves every combination. The account condition uses EXISTS, so an entry with several
    // matching lines appears once. An entry without lines has a NULL debit sum and fails any
    // amount bound, while its amount for sorting is 0.
    auto q = db.prepare(R"sql(
        SELECT e.id, e.entry_date, j.code, e.number, lower(e.label), lower(COALESCE(t.name, '')),
               (SELECT COALESCE(SUM(debit_cents), 0) FROM entry_lines WHERE entry_id = e.id)
        FROM journal_entries e
        JOIN journals j ON j.id = e.journal_id
        LEFT JOIN third_parties t ON t.id = e.third_party_id
        WHERE e.company_id = ?1
          AND (?2 IS NULL OR e.fiscal_year_id = ?2)
          AND (?3 IS NULL OR e.journal_id = ?3)
          AND (?4 IS NULL OR e.third_party_id = ?4)
          AND (?5 IS NULL OR e.entry_date >= ?5)
          AND (?6 IS NULL OR e.entry_date <= ?6)
          AND (?7 IS NULL OR EXISTS (SELECT 1 FROM entry_lines l JOIN accounts a ON a.id = l.account_id
                                     WHERE l.entry_id = e.id AND a.number LIKE ?7 || '%'))
          AND (?8 IS NULL OR (SELECT SUM(debit_cents) FROM entry_lines WHERE entry_id = e.id) >= ?8)
          AND (?9 IS NULL OR (SELECT SUM(debit_cents) FROM entry_lines WHERE entry_id = e.id) <= ?9)
          AND (?10 IS NULL OR instr(lower(e.label), lower(?10)) > 0
               OR instr(lower(COALESCE(e.reference, '')), lower(?10)) > 0
               OR instr(lower(COALESCE(t.name, '')), lower(?10)) > 0)
        ORDER BY e.entry_date, e.number, e.id;)sql");
    // The places 1 to 10 match the numbers in the statement, so a new condition needs its number
    // in both. An empty search text is bound as NULL and thus switches the search off.
    q.bind(1, companyId)
        .bind(2, f.fiscalYear)
        .bind(3, f.journal)
        .bind(4, f.party)
        .bind(5, f.from)
        .bind(6, f.to)
        .bind(7, f.account)
        .bind(8, f.amountMin)
        .bind(9, f.amountMax)
        .bind(10, f.q && !f.q->empty() ? f.q : std::nullopt);
    struct Row {
        std::int64_t id;
        std::string date, journal;
        std::int64_t number;
        std::string label, party;
        std::int64_t amount;
    };
    std::vector<Row> rows;
    while (q.step()) {
        Row r{q.integer(0), q.text(1), q.text(2), q.integer(3), q.text(4), q.text(5), q.integer(6)};
        // Applied on top of the SQL conditions: an id that was asked for but fails another filter
        // stays out. The result keeps the date order, not the order of `ids`.
        if (f.ids.empty() || std::find(f.ids.begin(), f.ids.end(), r.id) != f.ids.end())
            rows.push_back(std::move(r));
    }
    const std::string key = f.sort.value_or(std::string());
    // Returns -1, 0 or 1 so that one comparison serves both directions. Labels and party names
    // were lowered in the SQL, so "achat" and "Achat" compare equal; an entry without a party has
    // an empty name and comes first when ascending.
    const auto compare = [&](const Row& a, const Row& b) -> int {
        const auto cmp = [](const auto& x, const auto& y) { return x < y ? -1 : (y < x ? 1 : 0); };
        if (key == "journal")
            return cmp(a.journal, b.journal);
        if (key == "number")
            return cmp(a.number, b.number);
        if (key == "label")
            return cmp(a.label, b.label);
        if (key == "third_party")
            return cmp(a.party, b.party);
        if (key == "amount")
            return cmp(a.amount, b.amount);
        return cmp(a.date, b.date);
    };
    // The rows already arrive by date, number and id, so ascending needs no work here.
    if (key.empty()) {
        // Without a key "dir" = "desc" turns the date order round.
        if (f.descending)
            std::reverse(rows.begin(), rows.end());
    } else {
        // The sort is stable, so rows with equal keys keep their order by date, number and id.
        // "desc" flips the comparison instead of reversing the result, which keeps those ties
        // ascending: for entries 3 and 4 of the same day, "sort=date" with "desc" gives 3, 4,
        // while "desc" alone gives 4, 3.
        std::stable_sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
            const int c = compare(a, b);
            return f.descending ? c > 0 : c < 0;
        });
    }
    std::vector<std::int64_t> ids;
    ids.reserve(rows.size());
    for (const Row& r : rows)
        ids.push_back(r.id);
    return ids;
}

// An entry as listed: what the tables hold, with the seeded differences laid over it.
Json listedEntryJson(Database& db, JournalEntriesJson& entries, std::int64_t entryId, bool patched)
{
    Json entry = entries.entry(entryId);
    // `patched` says whether the patch table exists. Without it the statement below could not even
    // be prepared.
    if (!patched)
        return entry;
    auto p = db.prepare("SELECT patch FROM entry_json_patches WHERE entry_id = ?;");
    if (!p.with(entryId).step())
        return entry;
    Json patch = storedJson(p.text(0));
    // "first_debit_add" is an instruction and not a field of the entry: its value is added to the
    // debit of the first line. It is erased afterwards, as merge_patch would otherwise copy it
    // into the answer.
    if (const auto add = patch.find("first_debit_add"); add != patch.end()) {
        if (entry["lines"].is_array() && !entry["lines"].empty()) {
            Json& debit = entry["lines"][0]["debit"];
            // The shortest text of the sum, as the service would send a sub-cent amount.
            const double sum = std::round((debit.get<double>() + add->get<double>()) * 1e6) / 1e6;
            // Rounded to six decimals, since 0.1 + 0.2 would otherwise be sent as
            // 0.30000000000000004.
            debit = sum;
        }
        patch.erase("first_debit_add");
    }
    // The document's differences apply only to an entry that has a document. The part is erased in
    // either case; left in, merge_patch would give a document to entries that have none.
    if (patch.contains("document") && entry["document"].is_object())
        entry["document"].merge_patch(patch["document"]);
    patch.erase("document");
    // A merge patch overwrites the members it names, removes those it sets to null and keeps the
    // rest.
    entry.merge_patch(patch);
    return entry;
}

bool hasEntryPatches(Database& db)
{
    // ensureProvisionalTables creates the table on demand, so a database may not have it yet.
    // listEntries asks once per page and passes the answer on, not once per entry.
    return db.prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'entry_json_patches';").step();
}

// One page of a whole year in date order, read from the year's date index: the register loads
// a year page after page, and filtering and sorting the year again for each page made the
// last pages of a large dossier cost as much as the whole year. Only the orders the index
// holds are read this way (none when the filter asks for more than the year); the others go
// through filteredEntryIds.
struct EntryPage {
    std::vector<std::int64_t> ids;
    std::int64_t total = 0;
};

std::optional<EntryPage> indexedEntryPage(Database& db, std::int64_t companyId, const EntryListFilter& f,
                                          std::int64_t offset, std::int64_t limit)
{
    // Any filter beyond the year rules the short way out. A new field in EntryListFilter that
    // restricts the entries has to be added here, or a plain year page would ignore it.
    const bool yearOnly = f.fiscalYear && !f.journal && !f.party && !f.from && !f.to && !f.account && !f.amountMin
                          && !f.amountMax && !(f.q && !f.q->empty()) && f.ids.empty();
    const std::string key = f.sort.value_or(std::string());
    // None means "not this way" and not "no entries": an empty year gives a page without ids and a
    // total of 0. An unknown sort key also leaves here, and filteredEntryIds then falls back to
    // the date order.
    if (!yearOnly || !(key.empty() || key == "date"))
        return std::nullopt;
    // The orders of filteredEntryIds: without a key, date, number and id, all turned round for
    // "desc"; by date, the dates alone turned round, a day's entries kept by number and id.
    auto q = !f.descending ? db.prepare(R"sql(
                 SELECT id FROM journal_entries WHERE company_id = ?1 AND fiscal_year_id = ?2
                 ORDER BY entry_date, number, id LIMIT ?3 OFFSET ?4;)sql")
             : key.empty() ? db.prepare(R"sql(
                 SELECT id FROM journal_entries WHERE company_id = ?1 AND fiscal_year_id = ?2
                 ORDER BY entry_date DESC, number DESC, id DESC LIMIT ?3 OFFSET ?4;)sql")
                           : db.prepare(R"sql(
                 SELECT id FROM journal_entries WHERE company_id = ?1 AND fiscal_year_id = ?2
                 ORDER BY entry_date DESC, number, id LIMIT ?3 OFFSET ?4;)sql");
    // Every variant of the statement uses the same four numbers, so one set of binds fits
    // whichever was chosen.
    q.bind(1, companyId).bind(2, *f.fiscalYear).bind(3, limit).bind(4, offset);
    EntryPage page;
    while (q.step())
        page.ids.push_back(q.integer(0));
    // Counted apart, because LIMIT cuts the rows read above; the total must cover the whole year
    // for "last_page" to be right.
    auto count = db.prepare("SELECT COUNT(*) FROM journal_entries WHERE company_id = ? AND fiscal_year_id = ?;");
    count.with(companyId, *f.fiscalYear).step();
    page.total = count.integer(0);
    return page;
}

void listEntries(Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res)
{
    // A missing or unreadable size becomes 100, and any other is held between 1 and 500. The lower
    // bound also keeps the division for "last_page" from dividing by zero. With the page bound
    // below, the largest offset is about 5 x 10^11.
    const std::int64_t perPage = std::clamp<std::int64_t>(intParam(req, "per_page").value_or(100), 1, 500);
    // Bounded so that the offset below cannot overflow, however far a page is asked for.
    const std::int64_t page = std::clamp<std::int64_t>(intParam(req, "page").value_or(1), 1, 1'000'000'000);
    const EntryListFilter filter = entryFilterOfQuery(req);
    EntryPage rows;
    // The indexed way is tried first and moved into `rows`; both ways leave the same two things
    // there, the ids of this page and the total of all pages.
    if (auto indexed = indexedEntryPage(db, dossier.companyId, filter, (page - 1) * perPage, perPage))
        rows = std::move(*indexed);
    else {
        const std::vector<std::int64_t> ids = filteredEntryIds(db, dossier.companyId, filter);
        rows.total = static_cast<std::int64_t>(ids.size());
        // Page 3 of 100 with 250 entries runs from 200 to min(250, 300) = 250 and takes 50 ids. A
        // page past the end starts beyond the bound, so the loop does not run and "data" is empty.
        for (std::int64_t i = (page - 1) * perPage; i < std::min(rows.total, page * perPage); ++i)
            rows.ids.push_back(ids[static_cast<std::size_t>(i)]);
    }
    const bool patched = hasEntryPatches(db);
    const std::int64_t total = rows.total;
    Json data = Json::array();
    JournalEntriesJson entries(db);
    for (const std::int64_t id : rows.ids)
        data.push_back(listedEntryJson(db, entries, id, patched));
    // The last page is rounded up: 250 entries at 100 give (250 + 99) / 100 = 3. An empty list
    // still reports page 1 as its last.
    sendJson(res, 200,
             Json{{"data", data},
                  {"current_page", page},
                  {"last_page", std::max<std::int64_t>(1, (total + perPage - 1) / perPage)},
                  {"per_page", perPage},
                  {"total", total}});
}

void exportEntries(Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res)
{
    const auto body = readJsonObject(req, res);
    if (!body)
        return;
    const std::string format = body->value("format", std::string());
    FieldErrors errors;
    if (format != "csv" && format != "xlsx" && format != "pdf")
        errors.add("format", "The entries are exported as XLSX, CSV or PDF.");
    // Mandatory here, though optional in the list. A year of another dossier gets the same message
    // as a missing one.
    const Json* year = member(*body, "fiscal_year_id");
    if (!year || !year->is_number_integer() || !fiscalYearOf(db, year->get<std::int64_t>(), dossier.companyId))
        errors.add("fiscal_year_id", "Choose a fiscal year of this dossier.");
    if (!errors.empty()) {
        errors.send(res);
        return;
    }
    // "sort" and "dir" count here as in the list, so the file has its rows in the order asked for.
    const std::vector<std::int64_t> ids = filteredEntryIds(db, dossier.companyId, entryFilterOfBody(*body));
    // (the rows below read the same filter again for the account prefix)
    if (ids.empty()) {
        sendError(res, 404, "No entries match this export.");
        return;
    }
    // The first row holds the headings. Every row after it is one entry line, so an entry with
    // three lines gives three rows that repeat its id, date and label.
    std::vector<std::vector<std::string>> rows{
        {"entry", "journal", "number", "date", "label", "account", "debit", "credit"}};
    // With an account prefix only the lines on those accounts are written, as the list
    // finds the entries by them.
    const EntryListFilter filter = entryFilterOfBody(*body);
    const std::string prefix = filter.account.value_or(std::string());
    JournalEntriesJson entries(db);
    for (const std::int64_t id : ids) {
        const Json e = entries.entry(id);
        for (const Json& line : e["lines"]) {
            // An entry is found as soon as one of its lines matches. With the prefix "61", an
            // entry on 610000, 411000 and 440000 is exported with its 610000 line alone.
            if (!prefix.empty() && line["account"].value("number", std::string()).rfind(prefix, 0) != 0)
                continue;
            rows.push_back({std::to_string(id), e["journal"].value("code", std::string()),
                            std::to_string(e.value("number", 0)), e.value("entry_date", std::string()),
                            e.value("label", std::string()), line["account"].value("number", std::string()),
                            line["debit"].dump(), line["credit"].dump()});
        }
    }
    if (format == "xlsx") {
        sendFile(res, xlsxOfRows("Ecritures", rows),
                 "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", "entries.xlsx");
        return;
    }
    // Built for the PDF as well, although only the CSV sends it; the PDF shows a title and the
    // number of lines, without the heading row.
    std::string csv;
    for (const auto& row : rows) {
        for (std::size_t i = 0; i < row.size(); ++i)
            csv += (i ? ";" : "") + row[i];
        csv += "\n";
    }
    if (format == "csv")
        sendFile(res, csv, "text/csv; charset=utf-8", "entries.csv");
    else
        sendFile(res, simplePdf({"Ecritures", std::to_string(rows.size() - 1) + " lignes"}), "application/pdf",
                 "entries.pdf");
}

// Collects the errors of the journal, the label and the lines and sends them together, so that a
// form can show them all at once. The date and the period are checked only after that, by
// placeEntry, and nothing is written before all of it has passed.
void recordEntry(Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res)
{
    const auto body = readJsonObject(req, res);
    if (!body)
        return;
    FieldErrors errors;
    NewEntry entry;
    const auto journalId = idField(*body, "journal_id");
    if (!journalId || !journalOf(db, *journalId, dossier.companyId))
        errors.add("journal_id", "Choose a journal of this dossier.");
    const auto label = stringField(*body, "label", errors);
    if (!label || label->empty())
        errors.add("label", "The label is required.");
    entry.reference = stringField(*body, "reference", errors);
    std::int64_t debit = 0;
    std::int64_t credit = 0;
    const auto lines = body->find("lines");
    if (lines == body->end() || !lines->is_array() || lines->size() < 2) {
        errors.add("lines", "An entry needs at least two lines.");
    } else {
        for (const Json& line : *lines) {
            Line l;
            const auto account = idField(line, "account_id");
            const CentsReading debitRead = readCents(member(line, "debit"));
            const CentsReading creditRead = readCents(member(line, "credit"));
            // Asked before the general check, because such an amount has no cents either and would
            // otherwise get the message about a missing debit or credit.
            if (debitRead.finerThanCent || creditRead.finerThanCent) {
                errors.add("lines", kFinerThanCent);
                break;
            }
            const auto d = debitRead.cents;
            const auto c = creditRead.cents;
            // Both sides must be sent on every line, with a zero on the unused one: an absent or
            // null amount reads as none and is refused. Negative amounts are refused too; a
            // correction goes on the other side. The loop stops at the first bad line, so the
            // message appears once.
            if (!account || !accountOf(db, *account, dossier.companyId) || !d || !c || *d < 0 || *c < 0) {
                errors.add("lines", "Every line needs an account of this dossier, a debit and a credit.");
                break;
            }
            l.accountId = *account;
            l.debit = *d;
            l.credit = *c;
            l.label = textField(line, "label");
            l.thirdPartyId = idField(line, "third_party_id");
            debit += l.debit;
            credit += l.credit;
            entry.lines.push_back(l);
        }
        // The balance is judged only when every line was read, since the sums are incomplete after
        // a break. Sums of integers compare exactly, and `debit == 0` refuses an entry whose lines
        // are all zero.
        if (errors.empty() && (debit != credit || debit == 0))
            errors.add("lines", "The entry is not balanced.");
    }
    if (!errors.empty()) {
        errors.send(res);
        return;
    }
    // Reached only without errors, so both optionals hold a value.
    entry.journalId = *journalId;
    entry.label = *label;
    // A missing date becomes an empty text, which placeEntry refuses with its message about the
    // form of the date.
    entry.date = textField(*body, "entry_date").value_or(std::string());
    if (!placeEntry(db, dossier, entry, errors, res))
        return;
    // insertEntry runs first, as the inner argument, and newEntryAnswer then reads the stored
    // entry back by its id.
    sendJson(res, 201, newEntryAnswer(db, dossier.companyId, insertEntry(db, dossier, entry)));
}

// The account that takes an invoice's VAT: deductible on a purchase, due on a sale, by the
// chart's own numbering (French 44566 / 44571, else Belgian 411 / 451). The French prefixes
// come first: 411 is the French customers' account.
std::optional<std::int64_t> vatAccountFor(Database& db, std::int64_t companyId, bool sale)
{
    // The order of the prefixes decides: in a chart with both 44566 and 411, a purchase gets the
    // 44566 account. When neither prefix is found the result is none, and recordInvoice then books
    // no VAT.
    static const char* const kSaleVat[] = {"44571", "451"};
    static const char* const kPurchaseVat[] = {"44566", "411"};
    for (const char* prefix : sale ? kSaleVat : kPurchaseVat)
        if (const auto found = accountLike(db, companyId, prefix))
            return found;
    return std::nullopt;
}

void recordInvoice(Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res)
{
    const auto body = readJsonObject(req, res);
    if (!body)
        return;
    FieldErrors errors;
    const auto journalId = idField(*body, "journal_id");
    std::string journalType;
    std::optional<std::int64_t> control;
    // With an unknown journal the type stays empty. It then fails the test for a sale or a
    // purchase below, so one message covers a foreign journal and one of the wrong type.
    if (journalId && journalOf(db, *journalId, dossier.companyId)) {
        auto q = db.prepare("SELECT type, control_account_id FROM journals WHERE id = ?;");
        q.with(*journalId).step();
        journalType = q.text(0);
        control = q.integerOrNull(1);
    }
    // A credit-note journal belongs to the same side as its invoices. Which column an amount lands
    // in depends on that side and on the sign of the amount, not on whether the journal is for
    // credit notes.
    const bool sale = journalType == "sale" || journalType == "sale_credit_note";
    const bool purchase = journalType == "purchase" || journalType == "purchase_credit_note";
    if (!sale && !purchase)
        errors.add("journal_id", "Choose a sales or purchase journal of this dossier.");
    const auto partyId = idField(*body, "third_party_id");
    if (!partyId || !thirdPartyOf(db, *partyId, dossier.companyId))
        errors.add("third_party_id", "Choose a customer or supplier of this dossier.");
    const auto vatAccount = vatAccountFor(db, dossier.companyId, sale);
    const auto lines = body->find("lines");
    NewEntry entry;
    std::int64_t total = 0;
    if (lines == body->end() || !lines->is_array() || lines->empty()) {
        // The lines are read only when the journal and the party are right, because the side of
        // each amount depends on the journal's type.
        errors.add("lines", "An invoice needs at least one line.");
    } else if (errors.empty()) {
        for (const Json& line : *lines) {
            const auto account = idField(line, "account_id");
            const CentsReading baseRead = readCents(member(line, "amount"));
            if (baseRead.finerThanCent) {
                errors.add("lines", kFinerThanCent);
                break;
            }
            const auto base = baseRead.cents;
            if (!account || !accountOf(db, *account, dossier.companyId) || !base) {
                errors.add("lines", "Every line needs an account of this dossier and an amount.");
                break;
            }
            // Starts as 0, so a line without a VAT code, or with null, has no VAT.
            ExactDecimal rate;
            const Json* vatCode = member(line, "vat_code_id");
            if (vatCode && !vatCode->is_null()) {
                auto q = db.prepare("SELECT rate FROM vat_codes WHERE id = ? AND company_id = ?;");
                // Three cases end as none: an id that is no integer, a code of another dossier,
                // and a stored rate that does not read as a decimal. The first is tested before
                // the statement runs, so get() is never called on another type.
                const auto read =
                    vatCode->is_number_integer() && q.with(vatCode->get<std::int64_t>(), dossier.companyId).step()
                        ? rateOf(q.real(0))
                        : std::nullopt;
                if (!read) {
                    errors.add("lines", "A line's VAT code must be one of this dossier.");
                    break;
                }
                rate = *read;
            }
            // Rounded line by line, and the total below adds these rounded figures. The
            // counterpart therefore equals the sum of the booked lines to the cent.
            const std::int64_t vat = lineVatCents(*base, rate);
            const auto label = textField(line, "label");
            // A sale credits its base and VAT; a purchase debits them. Negative bases swap sides.
            const auto put = [&](std::int64_t accountId, std::int64_t cents) {
                // No line is written for a zero amount, such as the VAT of a line without a code.
                if (cents == 0)
                    return;
                // A purchase of 100.00 gives true == true and goes on the debit; a sale of 100.00
                // gives true == false and goes on the credit. A negative amount turns both round,
                // and its magnitude is booked.
                const bool onDebit = (cents > 0) == purchase;
                entry.lines.push_back(Line{accountId, onDebit ? std::llabs(cents) : 0, onDebit ? 0 : std::llabs(cents),
                                           label, std::nullopt});
            };
            put(*account, *base);
            if (vatAccount)
                put(*vatAccount, vat);
            // The VAT counts towards the total only when there is an account to book it on.
            // Otherwise the counterpart would include an amount that no line carries, and the
            // entry would not balance.
            total += *base + (vatAccount ? vat : 0);
        }
    }
    // Without a control account there is nowhere to book what the party owes, and lines that
    // cancel out, such as 50.00 and -50.00, leave a counterpart of zero. Both are refused.
    if (errors.empty() && (!control || total == 0))
        errors.add("lines", "The invoice has no amount to book.");
    if (!errors.empty()) {
        errors.send(res);
        return;
    }
    // The counterpart lies opposite the lines. A sale of 100.00 at 21 % credits 10000 and 2100
    // cents, and its total of 12100 is debited to the control account.
    const bool onDebit = (total > 0) == sale;
    // Put first, as the line for the party, and the only one that names it. `control` is known to
    // hold a value after the check above.
    entry.lines.insert(entry.lines.begin(), Line{*control, onDebit ? std::llabs(total) : 0,
                                                 onDebit ? 0 : std::llabs(total), std::nullopt, partyId});
    entry.journalId = *journalId;
    entry.thirdPartyId = partyId;
    entry.reference = textField(*body, "reference");
    entry.dueDate = textField(*body, "due_date");
    entry.label = textField(*body, "label").value_or(sale ? "Facture de vente" : "Facture d'achat");
    entry.date = textField(*body, "entry_date").value_or(std::string());
    if (!placeEntry(db, dossier, entry, errors, res))
        return;
    // The total is added to the answer only and is not stored; it is a text such as "121.00",
    // negative when the lines sum up that way.
    Json answer = newEntryAnswer(db, dossier.companyId, insertEntry(db, dossier, entry));
    // What the party owes or is owed, VAT included, as the counterpart line books it.
    answer["total"] = centsText(total);
    sendJson(res, 201, answer);
}

void reverseEntry(Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res)
{
    const std::int64_t id = captureId(req, 2);
    if (!entryOf(db, id, dossier.companyId)) {
        sendError(res, 404);
        return;
    }
    // Two signs of an earlier reversal: another entry that names this one, or this entry's own
    // status. Either is enough, so an entry marked "reversed" without a known counterpart is
    // refused as well.
    if (db.prepare("SELECT 1 FROM journal_entries WHERE reversed_entry_id = ?1 OR (id = ?1 AND status = 'reversed');")
            .with(id)
            .step()) {
        sendError(res, 422, "This entry has already been reversed.", "already_reversed");
        return;
    }
    auto q = db.prepare(R"sql(
        SELECT journal_id, entry_date, label, reference, third_party_id FROM journal_entries WHERE id = ?;)sql");
    q.with(id).step();
    NewEntry entry;
    entry.journalId = q.integer(0);
    // The reversal takes the date of the original, so it falls in the same year and period. If
    // that year has since been closed or the period locked, placeEntry refuses it.
    entry.date = q.text(1);
    entry.label = "Extourne : " + q.text(2);
    entry.reference = q.textOrNull(3);
    entry.thirdPartyId = q.integerOrNull(4);
    // insertEntry stores this link, by which a second attempt is recognised above.
    entry.reversedEntryId = id;
    auto lines = db.prepare(R"sql(
        SELECT account_id, debit_cents, credit_cents, label, third_party_id
        FROM entry_lines WHERE entry_id = ? ORDER BY position, id;)sql");
    lines.with(id);
    // Columns 2 and 1 are exchanged on purpose: the credit of the original becomes the debit of
    // the reversal. Accounts, labels and parties stay, so the two entries cancel out on every
    // account.
    while (lines.step())
        entry.lines.push_back(
            Line{lines.integer(0), lines.integer(2), lines.integer(1), lines.textOrNull(3), lines.integerOrNull(4)});
    FieldErrors errors;
    if (!placeEntry(db, dossier, entry, errors, res))
        return;
    // The original is marked only after the reversal exists, so a refusal by placeEntry leaves it
    // as it was.
    const std::int64_t reversal = insertEntry(db, dossier, entry);
    // The original keeps its place with the status "reversed"; the reversal names it.
    db.prepare("UPDATE journal_entries SET status = 'reversed' WHERE id = ?;").with(id).run();
    db.prepare("UPDATE journal_entries SET reversed_entry_id = ? WHERE id = ?;").with(id, reversal).run();
    sendJson(res, 201, journalEntryJson(db, reversal));
}

// The default VAT code of an account: absent, null (none), or a code of the dossier.
void readDefaultVatCode(Database& db, const DossierContext& dossier, const Json& body, FieldErrors& errors,
                        std::optional<std::int64_t>& vatCode)
{
    const auto it = body.find("default_vat_code_id");
    // Absent and null both leave `vatCode` empty without an error. updateAccount, which has to
    // tell them apart, looks into the body again.
    if (it == body.end() || it->is_null())
        return;
    vatCode = idField(body, "default_vat_code_id");
    // A value that is no integer fails here as well, so a text such as "3" is reported and not
    // taken as "no code".
    if (!vatCode
        || !db.prepare("SELECT 1 FROM vat_codes WHERE id = ? AND company_id = ?;")
                .with(*vatCode, dossier.companyId)
                .step())
        errors.add("default_vat_code_id", "Choose a VAT code of this dossier.");
}

void createAccount(Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res)
{
    const auto body = readJsonObject(req, res);
    if (!body)
        return;
    FieldErrors errors;
    const auto number = stringField(*body, "number", errors);
    const auto label = stringField(*body, "label", errors);
    // The number is kept as text and compared by prefix elsewhere, so leading zeros count and only
    // digits are allowed. The search for a duplicate runs only on a well-formed number and within
    // this dossier; other dossiers may use the same one.
    if (!number || number->empty() || number->size() > 10
        || number->find_first_not_of("0123456789") != std::string::npos)
        errors.add("number", "The number is required: up to ten digits.");
    else if (db.prepare("SELECT 1 FROM accounts WHERE company_id = ? AND number = ?;")
                 .with(dossier.companyId, *number)
                 .step())
        errors.add("number", "This number is already taken.");
    if (!label || label->empty())
        errors.add("label", "The label is required.");
    std::optional<std::int64_t> vatCode;
    readDefaultVatCode(db, dossier, *body, errors, vatCode);
    if (!errors.empty())
        return errors.send(res);
    // An empty `vatCode` is stored as NULL, meaning the account has no default.
    db.prepare("INSERT INTO accounts (company_id, number, label, default_vat_code_id) VALUES (?, ?, ?, ?);")
        .with(dossier.companyId, *number, *label, vatCode)
        .run();
    sendJson(res, 201, accountJson(db, db.lastInsertId()));
}

void updateAccount(Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res)
{
    const std::int64_t id = captureId(req, 2);
    if (!accountOf(db, id, dossier.companyId))
        return sendError(res, 404);
    const auto body = readJsonObject(req, res);
    if (!body)
        return;
    FieldErrors errors;
    const auto label = stringField(*body, "label", errors);
    // An absent label is fine here, since only the fields that were sent change; one that is sent
    // empty is an error.
    if (body->contains("label") && (!label || label->empty()))
        errors.add("label", "The label is required.");
    std::optional<std::int64_t> vatCode;
    readDefaultVatCode(db, dossier, *body, errors, vatCode);
    if (!errors.empty())
        return errors.send(res);
    if (label)
        db.prepare("UPDATE accounts SET label = ? WHERE id = ?;").with(*label, id).run();
    // Depends on the presence of the field and not on its value: null removes the default code, an
    // absent field leaves it as it is. All checks come before the first UPDATE, so a refused
    // request changes neither column.
    if (body->contains("default_vat_code_id"))
        db.prepare("UPDATE accounts SET default_vat_code_id = ? WHERE id = ?;").with(vatCode, id).run();
    sendJson(res, 200, accountJson(db, id));
}

} // namespace

void registerBookkeepingRoutes(Router& router, RouteContext& context)
{
    // The benchmark's switch: lays out a dossier's entries register with that many entries.
    router.post("/__control/entries-register",
                [&store = context.store](const httplib::Request& req, httplib::Response& res) {
                    const Json body = kv::parseJson(req.body);
                    if (!body.is_object() || !body.contains("company") || !body["company"].is_string()) {
                        sendError(res, 422, "Name the dossier in \"company\".");
                        return;
                    }
                    // The counts left out of the body take the defaults given here. The answer
                    // passes on the two years that the seeding returns.
                    const EntriesRegisterSeed seed = SeedData(store).seedEntriesRegister(
                        body["company"].get<std::string>(), body.value("open_year_entries", 250),
                        body.value("closed_year_entries", 100), body.value("lines", 2));
                    sendJson(res, 200, Json{{"open_year", seed.openYear}, {"closed_year", seed.closedYear}});
                });
    // Gives a dossier's open year the three findings of the consistency checks (a numbering
    // gap, an entry dated in the year before, one booked in the wrong period).
    router.post("/__control/year-end-findings",
                [&store = context.store](const httplib::Request& req, httplib::Response& res) {
                    const Json body = kv::parseJson(req.body);
                    if (!body.is_object() || !body.contains("company") || !body["company"].is_string()) {
                        sendError(res, 422, "Name the dossier in \"company\".");
                        return;
                    }
                    SeedData(store).seedYearEndFindings(body["company"].get<std::string>());
                    sendJson(res, 200, Json::object());
                });
    router.post("/__control/provisional-numbers", [&store = context.store](const httplib::Request& req,
                                                                           httplib::Response& res) {
        const Json body = kv::parseJson(req.body);
        if (!body.is_object() || !body.contains("company") || !body["company"].is_string()) {
            sendError(res, 422, "Name the dossier in \"company\".");
            return;
        }
        // Anything but a text turns the switch off, so an absent prefix works like null.
        const std::optional<std::string> prefix = body.contains("prefix") && body["prefix"].is_string()
                                                      ? std::optional<std::string>(body["prefix"].get<std::string>())
                                                      : std::nullopt;
        store.run([&](Database& db) {
            // Comes first because the INSERT and the DELETE below both name a table that may not
            // exist yet.
            ensureProvisionalTables(db);
            const std::string token = body["company"].get<std::string>();
            auto company = db.prepare("SELECT id FROM companies WHERE public_token = ?;");
            if (!company.with(token).step())
                return sendError(res, 404);
            const std::int64_t id = company.integer(0);
            // Replacing the row changes the prefix of later entries; numbers already given stay in
            // entry_json_patches. Switching off also leaves them, so the count goes on from there
            // when the switch is used again.
            if (prefix)
                db.prepare("INSERT OR REPLACE INTO provisional_numbering (company_id, prefix) VALUES (?, ?);")
                    .with(id, *prefix)
                    .run();
            else
                db.prepare("DELETE FROM provisional_numbering WHERE company_id = ?;").with(id).run();
            sendJson(res, 200, Json{{"prefix", prefix ? Json(*prefix) : Json(nullptr)}});
        });
    });
    onDossier(router, context, "GET", "/entries", listEntries);
    onDossier(router, context, "POST", "/entries", recordEntry);
    onDossier(router, context, "POST", "/entries/export", exportEntries);
    onDossier(router, context, "POST", "/entries/invoice", recordInvoice);
    // The pattern takes digits only, so "export" and "invoice" cannot be mistaken for an id.
    onDossier(router, context, "GET", "/entries/(\\d+)",
              [](Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res) {
                  const std::int64_t id = captureId(req, 2);
                  // An entry of another dossier answers 404 like a missing one, so its existence
                  // does not show.
                  if (!entryOf(db, id, dossier.companyId))
                      return sendError(res, 404);
                  sendJson(res, 200, journalEntryJson(db, id));
              });
    onDossier(router, context, "POST", "/entries/(\\d+)/reverse", reverseEntry);

    onDossier(router, context, "GET", "/accounts",
              [](Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res) {
                  // Heading accounts group others and take no line (seed_books.cpp lays them out).
                  const bool postable = queryParam(req, "postable") == std::optional<std::string>("1");
                  // The table is created when missing, because the query below names it even when
                  // "postable" is not asked for. An empty table simply excludes nothing.
                  db.execScript("CREATE TABLE IF NOT EXISTS heading_accounts (account_id INTEGER PRIMARY KEY);");
                  auto q = db.prepare(R"sql(
                      SELECT id FROM accounts WHERE company_id = ?
                        AND (? = 0 OR id NOT IN (SELECT account_id FROM heading_accounts))
                      ORDER BY number;)sql");
                  // `postable` is bound into "? = 0": false switches the exclusion off and lists
                  // the heading accounts too.
                  q.with(dossier.companyId, postable);
                  std::vector<std::int64_t> ids;
                  while (q.step())
                      ids.push_back(q.integer(0));
                  Json list = Json::array();
                  for (const auto id : ids)
                      list.push_back(accountJson(db, id));
                  sendJson(res, 200, list);
              });
    onDossier(router, context, "POST", "/accounts", createAccount);
    onDossier(router, context, "PATCH", "/accounts/(\\d+)", updateAccount);
    onDossier(router, context, "GET", "/vat-codes",
              [](Database& db, const DossierContext& dossier, const httplib::Request&, httplib::Response& res) {
                  auto q = db.prepare("SELECT id FROM vat_codes WHERE company_id = ? ORDER BY id;");
                  q.with(dossier.companyId);
                  std::vector<std::int64_t> ids;
                  while (q.step())
                      ids.push_back(q.integer(0));
                  Json list = Json::array();
                  for (const auto id : ids)
                      list.push_back(vatCodeJson(db, id));
                  sendJson(res, 200, Json{{"data", list}});
              });

    onDossier(router, context, "POST", "/fixed-assets/(\\d+)/book/(\\d+)",
              [](Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res) {
                  const std::int64_t assetId = captureId(req, 2);
                  const std::int64_t yearId = captureId(req, 3);
                  if (!fiscalYearOf(db, yearId, dossier.companyId))
                      return sendError(res, 404);
                  // The canned ids go first; only another id is looked up among the assets the
                  // dossier created. `created` therefore also tells the steps below which of the
                  // two builders to use.
                  const auto created = fixedAssetOf(assetId)
                                           ? std::nullopt
                                           : workspace::findItem(db, dossier.token, "fixed_asset", assetId);
                  if (!fixedAssetOf(assetId) && !created)
                      return sendError(res, 404);
                  // The plan as it stands before this booking. It has to be read before
                  // bookDepreciationYear runs, since the amount to book is worked out from lines
                  // that are not yet booked.
                  const Json before = created ? createdFixedAssetJson(db, dossier.companyId, *created)
                                              : fixedAssetJson(db, dossier.companyId, assetId);
                  if (const auto refused = bookDepreciationEntry(db, dossier, before, yearId))
                      return sendError(res, 422, refused->c_str(), "period_locked");
                  // Reached only without a refusal, so a locked period does not leave the year
                  // marked as booked. It also runs when there was no amount to book. The asset is
                  // then built afresh, so that the answer shows the new state.
                  bookDepreciationYear(db, dossier.companyId, assetId, yearId);
                  sendJson(res, 200,
                           created ? createdFixedAssetJson(db, dossier.companyId, *created)
                                   : fixedAssetJson(db, dossier.companyId, assetId));
              });
    onDossier(router, context, "POST", "/fixed-assets/book-period/(\\d+)",
              [](Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res) {
                  const std::int64_t yearId = captureId(req, 2);
                  if (!fiscalYearOf(db, yearId, dossier.companyId))
                      return sendError(res, 404);
                  const auto body = readJsonObject(req, res);
                  if (!body)
                      return;
                  const auto number = idField(*body, "period_number");
                  auto q = db.prepare("SELECT label FROM periods WHERE fiscal_year_id = ? AND number = ?;");
                  // A missing number is caught before the query; the query then makes sure that
                  // the period belongs to the year in the path, and its label goes into the
                  // answer.
                  if (!number || !q.with(yearId, *number).step()) {
                      FieldErrors errors;
                      errors.add("period_number", "Choose a period of this fiscal year.");
                      return errors.send(res);
                  }
                  // The reference is made from the period's number: period 3 gives 200 + 3, so "OD
                  // 000203".
                  sendJson(
                      res, 200,
                      Json{{"entry", Json{{"id", nullptr}, {"reference", "OD 000" + std::to_string(200 + *number)}}},
                           {"period", q.text(0)}});
              });

    onDossier(router, context, "POST", "/fiscal-years/(\\d+)/close",
              [](Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res) {
                  const std::int64_t id = captureId(req, 2);
                  if (!fiscalYearOf(db, id, dossier.companyId))
                      return sendError(res, 404);
                  const auto body = readJsonObject(req, res);
                  if (!body)
                      return;
                  // Only the JSON value true reopens. An empty body object, false or the text
                  // "true" closes the year.
                  const bool reopen = body->contains("reopen") && body->at("reopen") == true;
                  // Reopening clears the closing time together with the flag. The locks of the
                  // periods are not touched, so a reopened year can still refuse dates in a locked
                  // period.
                  db.prepare("UPDATE fiscal_years SET is_closed = ?, closed_at = ? WHERE id = ?;")
                      .with(!reopen, reopen ? std::optional<std::string>() : std::optional<std::string>(nowIso()), id)
                      .run();
                  sendJson(res, 200, fiscalYearJson(db, id));
              });
    onDossier(router, context, "PATCH", "/fiscal-years/(\\d+)/periods/(\\d+)",
              [](Database& db, const DossierContext& dossier, const httplib::Request& req, httplib::Response& res) {
                  const std::int64_t yearId = captureId(req, 2);
                  const std::int64_t periodId = captureId(req, 3);
                  // The period is checked against the year and the year against the dossier.
                  // Without the second step, a period id of another dossier could be paired with
                  // one's own year and be changed.
                  if (!fiscalYearOf(db, yearId, dossier.companyId)
                      || !db.prepare("SELECT 1 FROM periods WHERE id = ? AND fiscal_year_id = ?;")
                              .with(periodId, yearId)
                              .step())
                      return sendError(res, 404);
                  const auto body = readJsonObject(req, res);
                  if (!body)
                      return;
                  // There is no default: an empty body must not unlock a period by accident, so
                  // the field has to be sent as true or false.
                  if (!body->contains("is_locked") || !body->at("is_locked").is_boolean()) {
                      FieldErrors errors;
                      errors.add("is_locked", "The is_locked field must be true or false.");
                      return errors.send(res);
                  }
                  db.prepare("UPDATE periods SET is_locked = ? WHERE id = ?;")
                      .with(body->at("is_locked").get<bool>(), periodId)
                      .run();
                  sendJson(res, 200, periodJson(db, periodId));
              });
}

} // namespace kvts
