// The parties list at a realistic size in "Brasserie De Smet BV" (the fourth dossier): 600
// customers and 400 suppliers beside its own four, with the valid numbers tests look up,
// private individuals, parties the register calls inactive, suppliers under the 30bis rules,
// Peppol checks old and fresh, and open invoices spread over 2025 so that an aged balance at
// any date of the year fills every bucket. A few parties appear in no entry, so they can be
// deleted; the others are used by the books, which refuse their deletion.
#include "third_parties/party_list_facts.h"

#include "books/accounting_routes.h"
#include "core/database.h"
#include "core/seed.h"
#include "core/sessions.h"

#include <array>
#include <chrono>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

namespace kvts {

namespace {

// Handed out in order to the customers whose n is a multiple of 3, so the five Belgian ones go to
// n = 0, 3, 6, 9 and 12, the French one to 15 and the Luxembourg one to 18. The first two
// characters of each must be its country code, as the seeding loop cuts the country from there.
constexpr std::array kPartyListKnownNumbers = {"BE0417497106", "BE0202239951", "BE0403227515", "BE0400378485",
                                               "BE0214596464", "FR59542051180", "LU20260743"};
constexpr std::array kPartyListFirstNames = {"Marie", "Luc", "Sophie", "Jan", "Anne", "Pieter", "Claire", "Tom"};
constexpr std::array kPartyListLastNames = {"Peeters", "Janssens", "Maes", "Dubois", "Lambert", "Willems"};
constexpr std::array kPartyListTrades = {"Brouwerij", "Café", "Drankhandel", "Logistiek", "Horeca", "Glas"};
constexpr std::array kPartyListForms = {"NV", "BV", "SRL", "SA", "CV"};
constexpr std::array kPartyListCategories = {"Horeca", "Groothandel", "Export", ""};

// Gives the first column of the first row, or 0 when there is none. The company id is the only
// value bound, so the query may hold just one placeholder, and its ORDER BY decides which row
// wins.
std::int64_t partyListFirst(Database& db, Sql sql, std::int64_t companyId)
{
    auto q = db.prepare(sql);
    q.with(companyId);
    return q.step() ? q.integer(0) : 0;
}

} // namespace

void seedThirdPartyList(Database& db, SeedFacts& facts)
{
    // The index counts from zero, so the dossiers must already stand in facts, at least four of
    // them, before this runs.
    const SeedDossier& dossier = facts.dossiers.at(3);
    SeedPartyList& list = facts.partyList;
    list.token = dossier.publicToken;
    // Has to come before insertFacts is prepared below, because SQLite resolves table names when
    // it compiles a statement. The retainments table is created up here too, ahead of its first
    // insert.
    ensurePartyListFacts(db);
    // Lets a search for one party's entry lines use the index and not read the whole table.
    db.execScript("CREATE INDEX IF NOT EXISTS entry_lines_party ON entry_lines(third_party_id);");
    db.execScript(R"sql(
        CREATE TABLE IF NOT EXISTS third_party_retainments (
            third_party_id INTEGER PRIMARY KEY, status TEXT NOT NULL, fiscal_pct INTEGER, social_pct INTEGER);)sql");

    const std::int64_t c = dossier.id;
    const std::int64_t saleJournal =
        partyListFirst(db, "SELECT id FROM journals WHERE company_id = ? AND type = 'sale' ORDER BY id;", c);
    const std::int64_t purchaseJournal =
        partyListFirst(db, "SELECT id FROM journals WHERE company_id = ? AND type = 'purchase' ORDER BY id;", c);
    const std::int64_t receivable =
        partyListFirst(db, "SELECT id FROM accounts WHERE company_id = ? AND number LIKE '40%' ORDER BY number;", c);
    const std::int64_t payable =
        partyListFirst(db, "SELECT id FROM accounts WHERE company_id = ? AND number LIKE '44%' ORDER BY number;", c);
    const std::int64_t sales =
        partyListFirst(db, "SELECT id FROM accounts WHERE company_id = ? AND number LIKE '70%' ORDER BY number;", c);
    const std::int64_t charges =
        partyListFirst(db, "SELECT id FROM accounts WHERE company_id = ? AND number LIKE '6%' ORDER BY number;", c);
    // The year must cover the whole of 2025, since the invoices below are dated from January to
    // December and are all booked in it. ISO dates compare correctly as text.
    const std::int64_t year = partyListFirst(
        db, "SELECT id FROM fiscal_years WHERE company_id = ? AND starts_on <= '2025-01-01' AND ends_on >= '2025-12-31';",
        c);
    // Read once, so all the parties checked "today" carry the same moment.
    const std::string now = nowIso();

    // The parameters are numbered so that the loop can bind them in separate steps, some of them
    // depending on whether the party has a VAT number. The payment term is 30 days for everyone.
    auto insertParty = db.prepare(R"sql(
        INSERT INTO third_parties (company_id, type, code, name, vat_number, country, city, postal_code, category,
                                   is_natural_person, enterprise_number, vies_valid, vies_checked_at,
                                   activity_status, payment_terms_days, iban, email)
        VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, 30, ?15, ?16);)sql");
    auto insertFacts = db.prepare(R"sql(
        INSERT INTO third_party_list_facts (third_party_id, peppol_registered, peppol_checked_at, activity_checked_at,
                                            inactive_since)
        VALUES (?, ?, ?, ?, ?);)sql");
    // ?5 serves twice: as the entry date and, with a time appended, as the moment of posting.
    auto insertEntry = db.prepare(R"sql(
        INSERT INTO journal_entries (company_id, journal_id, fiscal_year_id, number, entry_date, due_date, label,
                                     reference, third_party_id, status, posted_at, created_by)
        VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, 'posted', ?5 || 'T09:00:00Z', ?10);)sql");
    auto insertLine = db.prepare(R"sql(
        INSERT INTO entry_lines (entry_id, position, account_id, debit_cents, credit_cents, label, third_party_id)
        VALUES (?, ?, ?, ?, ?, ?, ?);)sql");
    // Numbering goes on after the entries a journal already holds and starts at 1 in an empty one.
    // It is read once per journal; from there the two counters are raised in memory.
    auto nextNumber = db.prepare("SELECT COALESCE(MAX(number), 0) + 1 FROM journal_entries WHERE journal_id = ?;");
    // The comma operator runs the step first and then reads the column.
    std::int64_t saleNumber = (nextNumber.with(saleJournal).step(), nextNumber.integer(0));
    // SQLite refuses new bindings on a statement that has been stepped and not reset.
    nextNumber.reset();
    std::int64_t purchaseNumber = (nextNumber.with(purchaseJournal).step(), nextNumber.integer(0));

    int known = 0;
    for (int i = 0; i < SeedPartyList::kCustomers + SeedPartyList::kSuppliers; ++i) {
        const bool customer = i < SeedPartyList::kCustomers;
        // n restarts at 0 for the suppliers, so both halves show the same patterns, while i stays
        // unique over the whole run and serves where two parties must not share a value.
        const int n = customer ? i : i - SeedPartyList::kCustomers;
        // Picks n = 4, 13, 22 and so on. These are never multiples of 3, so a private individual
        // cannot take one of the known numbers.
        const bool person = n % 9 == 4;
        // Picks n = 5, 42, 79 and so on, among customers and suppliers alike.
        const bool inactive = n % 37 == 5;
        const bool retained = !customer && n % 50 == 7;
        std::string name;
        if (person) {
            // For n = 13 this gives "Pieter Janssens 13". A customer and a supplier with the same
            // n share this name; their type and code tell them apart.
            name = std::string(kPartyListFirstNames[n % kPartyListFirstNames.size()]) + " "
                   + kPartyListLastNames[(n / 8) % kPartyListLastNames.size()] + " " + std::to_string(n);
        } else {
            // For customer 0 this gives "Brouwerij Klant 1 NV". The number in the name is one
            // higher than the one in the code, which is K10000 here.
            name = std::string(kPartyListTrades[n % kPartyListTrades.size()]) + (customer ? " Klant " : " Leverancier ")
                   + std::to_string(n + 1) + " " + kPartyListForms[n % kPartyListForms.size()];
        }
        std::optional<std::string> vat;
        std::string country = "BE";
        if (!person && n % 3 == 0 && known < static_cast<int>(kPartyListKnownNumbers.size())) {
            vat = kPartyListKnownNumbers[static_cast<std::size_t>(known++)];
            country = vat->substr(0, 2);
        } else if (!person || n % 2 == 0) {
            // Built from i, not n, so that a customer and a supplier never get the same number:
            // the base runs from 3000131 at i = 1 to 3130869 at i = 999. Individuals with an odd n
            // skip this branch and stay without a number.
            vat = vatFromEnterpriseNumber(beEnterpriseNumber(3000000LL + i * 131LL)); // 0300... to 0313...: none of the known ones
        }
        // Starting at 10000 keeps all codes the same length, so sorting them as text follows n.
        const std::string code = (customer ? "K" : "L") + std::to_string(10000 + n);
        const std::string category = kPartyListCategories[(n / 3) % kPartyListCategories.size()];
        // The enterprise number is the Belgian VAT number without its "BE"; foreign parties and
        // those without a number have none.
        std::optional<std::string> enterprise;
        if (vat && country == "BE")
            enterprise = vat->substr(2);
        // A reset keeps the old bindings in SQLite, so all sixteen parameters are bound again in
        // each round, nulls included. A skipped one would carry over the previous party's value.
        insertParty.reset();
        insertParty.bind(1, c)
            .bind(2, std::string(customer ? "customer" : "supplier"))
            .bind(3, code)
            .bind(4, name)
            .bind(5, vat)
            .bind(6, country)
            .bind(7, std::string(n % 2 ? "Brugge" : "Gent"))
            .bind(8, std::string(n % 2 ? "8000" : "9000"))
            .bind(9, category.empty() ? std::nullopt : std::optional<std::string>(category))
            .bind(10, person)
            .bind(11, enterprise);
        // A party with a number was checked at VIES, one in 23 found invalid; one without, never.
        if (vat)
            insertParty.bind(12, n % 23 != 11).bind(13, "2025-11-0" + std::to_string(1 + n % 9) + "T08:00:00Z");
        else
            insertParty.bind(12, nullptr).bind(13, nullptr);
        // Inactive outranks the rest: individual 301 has no number and is still "inactive", while
        // individual 13, also without one, is "unknown".
        insertParty.bind(14, std::string(inactive ? "inactive" : vat ? "active" : "unknown"))
            .bind(15, n % 4 == 0 ? std::optional<std::string>("BE71096123456769") : std::nullopt)
            .bind(16, n % 5 == 0 ? std::optional<std::string>("boekhouding" + std::to_string(i) + "@example.be")
                                 : std::nullopt)
            .run();
        // Taken before the entries are inserted, since each later insert on the connection
        // replaces the last id.
        const std::int64_t id = db.lastInsertId();
        if (i == 0)
            list.firstCustomer = id;
        if (i == SeedPartyList::kCustomers)
            list.firstSupplier = id;
        // Keeps only the first match, customer 5, with 0 meaning not found yet.
        if (customer && inactive && !list.inactiveCustomer)
            list.inactiveCustomer = id;
        // A third of the parties with a number were checked long ago, a third this very day,
        // the rest never: the bulk check looks again at the first and the last.
        std::optional<bool> peppol;
        std::optional<std::string> peppolAt;
        // Even n are registered and odd ones not, so customer 0 has an old positive answer and
        // customer 3 an old negative one.
        if (vat && n % 3 == 0) {
            peppol = n % 2 == 0;
            peppolAt = "2025-01-15T10:00:00Z";
        } else if (vat && n % 3 == 1) {
            // Customer 1 is registered and customer 4 is not, both with a fresh check. Where n
            // leaves remainder 2, or there is no number, both values stay null.
            peppol = n % 4 == 1;
            peppolAt = now;
        }
        // Each party gets a row here, even one whose facts are all null.
        insertFacts.reset();
        insertFacts
            .with(id, peppol, peppolAt, vat ? std::optional<std::string>("2025-11-20T07:30:00Z") : std::nullopt,
                  inactive ? std::optional<std::string>("2025-06-30") : std::nullopt)
            .run();
        if (retained) {
            db.prepare(R"sql(INSERT INTO third_party_retainments (third_party_id, status, fiscal_pct, social_pct)
                             VALUES (?, 'obligation', 15, 35);)sql")
                .with(id)
                .run();
            // The first one is supplier 7, with code L10007.
            if (!list.retainedSupplier)
                list.retainedSupplier = id;
        }
        // Every party but each tenth one has one or two open invoices in 2025.
        if (n % 10 == 9) {
            // Customer 9 is the first, and it also holds one of the known numbers. The continue
            // below skips the invoices, so no entry made here refers to these parties.
            if (customer && !list.unusedCustomer)
                list.unusedCustomer = id;
            continue;
        }
        // An even n gets one invoice and an odd n two. Ten parties in a row thus give 13, which
        // makes 1300 entries for 1000 parties.
        for (int k = 0; k < 1 + n % 2; ++k) {
            // 5 shares no factor with 12, so successive n walk through all twelve months. For n =
            // 1 the two invoices fall on 2025-06-04 and 2025-01-05.
            const int month = 1 + (n * 5 + k * 7) % 12;
            // Stays within 1 to 28, so the day exists in every month, also when the due date
            // reuses it a month later.
            const int day = 1 + (n * 3 + k) % 28;
            const std::string date = "2025-" + std::string(month < 10 ? "0" : "") + std::to_string(month) + "-"
                                     + std::string(day < 10 ? "0" : "") + std::to_string(day);
            // A December invoice falls due on its own date, which keeps all due dates inside 2025:
            // customer 7 has one dated and due 2025-12-22.
            const int dueMonth = month == 12 ? 12 : month + 1;
            const std::string due = "2025-" + std::string(dueMonth < 10 ? "0" : "") + std::to_string(dueMonth) + "-"
                                    + std::string(day < 10 ? "0" : "") + std::to_string(day);
            // Amounts run from 121.00 to at most 2620.99; the first invoice for n = 1 is 12100 +
            // 997 = 13097 cents.
            const long long cents = 12100 + (n * 997 + k * 313) % 250000;
            insertEntry.reset();
            insertEntry.bind(1, c)
                .bind(2, customer ? saleJournal : purchaseJournal)
                .bind(3, year)
                .bind(4, customer ? saleNumber++ : purchaseNumber++)
                .bind(5, date)
                .bind(6, due)
                .bind(7, std::string(customer ? "Factuur " : "Aankoop ") + code)
                .bind(8, code + "-" + std::to_string(k + 1))
                .bind(9, id)
                .bind(10, facts.admin.id)
                .run();
            // Must be read before the two lines are inserted, because they change the last id.
            const std::int64_t entry = db.lastInsertId();
            ++list.entries;
            const std::string label = std::string(customer ? "Factuur " : "Aankoop ") + code;
            insertLine.reset();
            // The party's side: a customer's invoice is a debit on the receivable account, a
            // supplier's a credit on the payable one. No reconciliation code is set.
            insertLine
                .with(entry, 1, customer ? receivable : payable, customer ? cents : 0LL, customer ? 0LL : cents, label,
                      id)
                .run();
            insertLine.reset();
            // The counterpart has the same amount on the other side, so the entry balances. It
            // names no party; otherwise the two lines would cancel out in a sum per party.
            insertLine
                .with(entry, 2, customer ? sales : charges, customer ? 0LL : cents, customer ? cents : 0LL, label,
                      std::optional<std::int64_t>())
                .run();
        }
    }
}

// Can be called repeatedly, as an existing table is left alone. The party id is the primary key,
// so there is at most one row per party, which the upsert in notePeppolCheck relies on.
void ensurePartyListFacts(Database& db)
{
    db.execScript(R"sql(
        CREATE TABLE IF NOT EXISTS third_party_list_facts (
            third_party_id INTEGER PRIMARY KEY, peppol_registered INTEGER, peppol_checked_at TEXT,
            activity_checked_at TEXT, inactive_since TEXT);)sql");
}

// Adds the stored facts to a party's JSON, which must already hold "id". Without a row the object
// is left as it was, and a null column adds no key, so a reader can tell "not registered" from
// "never checked".
void layPartyListFacts(Database& db, Json& party)
{
    auto q = db.prepare(R"sql(
        SELECT peppol_registered, peppol_checked_at, activity_checked_at, inactive_since
        FROM third_party_list_facts WHERE third_party_id = ?;)sql");
    if (!q.with(party.at("id").get<std::int64_t>()).step())
        return;
    if (const auto registered = q.integerOrNull(0))
        party["peppol_registered"] = *registered != 0;
    if (const auto at = q.textOrNull(1))
        party["peppol_checked_at"] = *at;
    if (const auto at = q.textOrNull(2))
        party["activity_checked_at"] = *at;
    if (const auto since = q.textOrNull(3))
        party["inactive_since"] = *since;
}

// Each open line gets one reminder row, at the highest level it has reached: the CASE tests 60
// days first, then 30, then 15. With books up to 2025-12-28, an invoice due 2025-11-20 is 38 days
// late, so it gets level 2, sent on 2025-12-20. The two-argument MIN takes the earlier of the
// company's last entry date and today. A line that already has a reminder keeps it.
void seedPartyFollowUp(Database& db)
{
    // The follow-up runs on the day the dossier's books were last brought up to date, never
    // after today: the first reminder 15 days after the due date, the second at 30, the formal
    // notice at 60. Only customers' invoices still open are reminded.
    db.prepare(R"sql(
        INSERT INTO line_reminders (line_id, level, sent_at)
        SELECT id, level, date(due, CASE level WHEN 1 THEN '+15 days' WHEN 2 THEN '+30 days' ELSE '+60 days' END)
                          || 'T08:30:00Z'
        FROM (SELECT l.id AS id, e.due_date AS due,
                     CASE WHEN julianday(r.as_of) - julianday(e.due_date) >= 60 THEN 3
                          WHEN julianday(r.as_of) - julianday(e.due_date) >= 30 THEN 2
                          WHEN julianday(r.as_of) - julianday(e.due_date) >= 15 THEN 1
                          ELSE 0 END AS level
              FROM entry_lines l JOIN journal_entries e ON e.id = l.entry_id JOIN journals j ON j.id = e.journal_id
              JOIN third_parties t ON t.id = l.third_party_id
              JOIN (SELECT company_id, MIN(MAX(entry_date), ?1) AS as_of FROM journal_entries GROUP BY company_id) r
                ON r.company_id = e.company_id
              WHERE j.type = 'sale' AND t.type = 'customer' AND l.reconciliation_code IS NULL
                AND l.debit_cents > l.credit_cents AND e.due_date IS NOT NULL)
        WHERE level > 0
        ON CONFLICT (line_id) DO NOTHING;)sql")
        .with(todayIso())
        .run();

    // A contact person at each company among the parties (not at private individuals), named
    // in the party's language; one in seven gave none.
    static constexpr std::array frenchFirst = {"Isabelle", "Philippe", "Nathalie", "Olivier", "Catherine", "Benoît"};
    static constexpr std::array frenchLast = {"Dumont", "Lemaire", "Leclercq", "Dupont", "Renard", "Simon"};
    static constexpr std::array dutchFirst = {"Els", "Koen", "Griet", "Wim", "An", "Bart"};
    static constexpr std::array dutchLast = {"De Clercq", "Claes", "Goossens", "Wouters", "Mertens", "Jacobs"};
    // Covers the parties of all companies. Names already filled in are kept, and a party without a
    // language counts as French-speaking.
    auto parties = db.prepare(R"sql(
        SELECT id, COALESCE(language, 'fr') FROM third_parties
        WHERE contact_name IS NULL AND is_natural_person = 0 ORDER BY id;)sql");
    // All rows are read before the first update, since the updates change the very column this
    // query filters on.
    std::vector<std::pair<std::int64_t, bool>> companies; // id, Dutch-speaking
    while (parties.step())
        companies.emplace_back(parties.integer(0), parties.text(1) == "nl");
    auto name = db.prepare("UPDATE third_parties SET contact_name = ? WHERE id = ?;");
    for (const auto& [id, dutch] : companies) {
        if (id % 7 == 3)
            continue;
        // Copies id in by name because C++17 does not let a lambda capture a structured binding
        // directly. The salts make the first and last name move differently: for id 8, 40 % 6 = 4
        // and 56 % 6 = 2 give "An Goossens" or "Catherine Leclercq".
        const auto pick = [id = id](const auto& names, std::int64_t salt) {
            return std::string(names[static_cast<std::size_t>((id * salt) % static_cast<std::int64_t>(names.size()))]);
        };
        const std::string contact = dutch ? pick(dutchFirst, 5) + " " + pick(dutchLast, 7)
                                          : pick(frenchFirst, 5) + " " + pick(frenchLast, 7);
        name.with(contact, id).run();
        name.reset();
    }
}

// Inserts the party's row or, if there is one, replaces only the two Peppol columns, so the
// activity check and the inactive date survive. The facts table must exist by then.
void notePeppolCheck(Database& db, std::int64_t partyId, bool registered, const std::string& at)
{
    db.prepare(R"sql(
        INSERT INTO third_party_list_facts (third_party_id, peppol_registered, peppol_checked_at) VALUES (?1, ?2, ?3)
        ON CONFLICT(third_party_id) DO UPDATE SET peppol_registered = ?2, peppol_checked_at = ?3;)sql")
        .with(partyId, registered, at)
        .run();
}

// The moment seven days ago in UTC, written as ISO text so that it can be compared directly with
// stored check times: on 2025-11-20T10:00:00Z it gives 2025-11-13T10:00:00Z.
std::string peppolStaleLimit()
{
    const std::time_t then =
        std::chrono::system_clock::to_time_t(std::chrono::system_clock::now() - std::chrono::hours(7 * 24));
    std::tm utc{};
    gmtime_r(&then, &utc);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return buffer;
}

// A party with no row, or with a row but no check time, is not fresh; a check exactly at the limit
// is. The text comparison follows time order only if both sides have the fixed-width UTC form that
// peppolStaleLimit produces.
bool isPeppolCheckFresh(Database& db, std::int64_t partyId, const std::string& since)
{
    auto q = db.prepare("SELECT peppol_checked_at FROM third_party_list_facts WHERE third_party_id = ?;");
    if (!q.with(partyId).step())
        return false;
    const auto at = q.textOrNull(0);
    return at && *at >= since;
}

} // namespace kvts
