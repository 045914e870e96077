// A whole year of books in the second dossier (Van den Berg Consulting BV, closed year 2024), as
// a small consultancy keeps them: three sales invoices a month at 21 %, the monthly telecom
// bill, a quarterly purchase at 6 % and 21 %, the bank settling most of them (lettered with
// the invoice they pay), one sales number never used, one invoice reversed, and the year-end
// regularisation. Every line booked with a VAT code keeps that code and its base, so the books,
// VAT registers and VAT summary the device makes from a downloaded copy have something to show.
#include "core/database.h"
#include "core/seed.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace kvts {

namespace {

struct YearBooks {
    Database& db;
    std::int64_t companyId = 0;
    std::int64_t yearId = 0;
    std::int64_t authorId = 0;
    std::map<std::string, std::int64_t> accounts; // by number
    std::map<std::string, std::int64_t> vatCodes; // by code
    std::map<std::string, std::int64_t> journals; // by type
    std::map<std::string, int> numbers;           // last number by journal type, this year

    std::int64_t one(Statement&& q) { return q.step() ? q.integerOrNull(0).value_or(0) : 0; }

    void load()
    {
        auto a = db.prepare("SELECT number, id FROM accounts WHERE company_id = ?;");
        a.with(companyId);
        while (a.step())
            accounts[a.text(0)] = a.integer(1);
        auto v = db.prepare("SELECT code, id FROM vat_codes WHERE company_id = ?;");
        v.with(companyId);
        while (v.step())
            vatCodes[v.text(0)] = v.integer(1);
        auto j = db.prepare("SELECT type, MIN(id) FROM journals WHERE company_id = ? GROUP BY type;");
        j.with(companyId);
        while (j.step())
            journals[j.text(0)] = j.integer(1);
    }

    std::int64_t party(const char* name)
    {
        return one(std::move(
            db.prepare("SELECT id FROM third_parties WHERE company_id = ? AND name = ?;").with(companyId, name)));
    }

    // The journal's numbers of this year follow one another unless `skip` leaves one out.
    std::int64_t entry(const char* journal, const std::string& day, const std::string& label,
                       std::optional<std::int64_t> partyId, std::optional<std::string> reference, bool skip = false)
    {
        int& number = numbers[journal];
        number += skip ? 2 : 1;
        db.prepare(R"sql(
            INSERT INTO journal_entries (company_id, journal_id, fiscal_year_id, number, entry_date, label, reference,
                                         third_party_id, status, posted_at, created_by)
            VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'posted', ?, ?);)sql")
            .with(companyId, journals.at(journal), yearId, number, day, label, reference, partyId,
                  day + "T10:30:00+01:00", authorId)
            .run();
        return db.lastInsertId();
    }

    void line(std::int64_t entryId, int position, const char* account, long long debit, long long credit,
              const std::string& label, std::optional<std::int64_t> partyId = std::nullopt,
              std::optional<std::string> letter = std::nullopt, const char* vatCode = nullptr, long long base = 0)
    {
        std::optional<std::int64_t> code;
        if (vatCode)
            code = vatCodes.at(vatCode);
        db.prepare(R"sql(
            INSERT INTO entry_lines (entry_id, position, account_id, debit_cents, credit_cents, label,
                                     reconciliation_code, third_party_id, vat_code_id, vat_base_cents)
            VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?);)sql")
            .with(entryId, position, accounts.at(account), debit, credit, label, letter, partyId, code,
                  code ? std::optional<long long>(base) : std::nullopt)
            .run();
    }
};

std::string day(int month, int dayOfMonth)
{
    const auto two = [](int n) { return (n < 10 ? "0" : "") + std::to_string(n); };
    return "2024-" + two(month) + "-" + two(dayOfMonth);
}

long long vatOf(long long net, int rate) { return (net * rate + 50) / 100; }

// "A", "B", … "Z", "AA", "AB", …: the letters that tie a payment to its invoice.
std::string letterOf(int n)
{
    std::string out;
    for (++n; n > 0; n = (n - 1) / 26)
        out.insert(out.begin(), char('A' + (n - 1) % 26));
    return out;
}

} // namespace

void seedYearBooks(Database& db, const SeedFacts& facts)
{
    const SeedDossier& dossier = facts.dossiers.at(1);
    YearBooks books{db, dossier.id};
    books.authorId = facts.admin.id;
    books.yearId = books.one(
        std::move(db.prepare("SELECT id FROM fiscal_years WHERE company_id = ? AND code = '2024';").with(dossier.id)));
    if (books.yearId == 0)
        return;
    books.load();
    const std::int64_t logistics = books.party("Logistiek Vlaanderen NV");
    const std::int64_t rhein = books.party("Consult Rhein GmbH");
    const std::int64_t office = books.party("Kantoorpark Gent NV");
    const std::int64_t telecom = books.party("Telenet Zakelijk BV");
    int letters = 0;

    for (int month = 1; month <= 12; ++month) {
        // Three consultancy invoices; the second of May is numbered one past a number never used.
        for (int k = 0; k < 3; ++k) {
            const long long net = 125000 + month * 8500 + k * 31050;
            const long long vat = vatOf(net, 21);
            const int dayOfMonth = 5 + k * 9;
            const std::int64_t customer = k == 2 && month % 3 == 0 ? rhein : logistics;
            const std::string number =
                "VDB-2024-" + std::to_string(books.numbers["sale"] + (month == 5 && k == 1 ? 2 : 1));
            const std::int64_t sale = books.entry("sale", day(month, dayOfMonth), "Factuur " + number, customer, number,
                                                  month == 5 && k == 1);
            const bool settled = !(month == 12 && k > 0);
            const std::optional<std::string> letter =
                settled ? std::optional<std::string>(letterOf(letters++)) : std::nullopt;
            books.line(sale, 1, "400000", net + vat, 0, number, customer, letter);
            books.line(sale, 2, "700000", 0, net, "Adviesopdracht " + day(month, 1).substr(0, 7), std::nullopt,
                       std::nullopt, "V21", net);
            books.line(sale, 3, "451000", 0, vat, number);
            if (month == 3 && k == 1) {
                // Billed twice by mistake: reversed the same day.
                db.prepare("UPDATE journal_entries SET status = 'reversed' WHERE id = ?;").with(sale).run();
                const std::int64_t back =
                    books.entry("sale", day(month, dayOfMonth), "Tegenboeking " + number, customer, number);
                db.prepare("UPDATE journal_entries SET reversed_entry_id = ? WHERE id = ?;").with(sale, back).run();
                books.line(back, 1, "400000", 0, net + vat, number, customer, letter);
                books.line(back, 2, "700000", net, 0, "Tegenboeking " + number, std::nullopt, std::nullopt, "V21",
                           -net);
                books.line(back, 3, "451000", vat, 0, number);
                continue;
            }
            if (!settled)
                continue;
            const int paidDay = dayOfMonth + 12 > 28 ? 28 : dayOfMonth + 12;
            const std::int64_t paid =
                books.entry("financial", day(month, paidDay), "Ontvangst " + number, customer, std::nullopt);
            books.line(paid, 1, "550000", net + vat, 0, "Ontvangst " + number);
            books.line(paid, 2, "400000", 0, net + vat, number, customer, letter);
        }

        // The monthly telecom bill, paid by direct debit at the end of the month.
        {
            const long long net = 8900 + (month % 4) * 450;
            const long long vat = vatOf(net, 21);
            const std::string number = "TZ" + std::to_string(2400100 + month);
            const std::int64_t bill = books.entry("purchase", day(month, 3), "Telenet " + number, telecom, number);
            const std::string letter = letterOf(letters++);
            books.line(bill, 1, "610000", net, 0, "Internet en telefonie", std::nullopt, std::nullopt, "A21", net);
            books.line(bill, 2, "411000", vat, 0, number);
            books.line(bill, 3, "440000", 0, net + vat, number, telecom, letter);
            const std::int64_t paid =
                books.entry("financial", day(month, 27), "Domiciliëring " + number, telecom, std::nullopt);
            books.line(paid, 1, "440000", net + vat, 0, number, telecom, letter);
            books.line(paid, 2, "550000", 0, net + vat, "Domiciliëring " + number);
        }

        // Each quarter the office park bills its rent (21 %) and the documentation shelf (6 %).
        if (month % 3 == 1) {
            const long long rent = 240000;
            const long long books6 = 18500 + month * 300;
            const long long vat = vatOf(rent, 21) + vatOf(books6, 6);
            const std::string number = "KPG/24/" + std::to_string(month / 3 + 1);
            const std::int64_t bill = books.entry("purchase", day(month, 10), "Kantoorpark " + number, office, number);
            books.line(bill, 1, "610000", rent, 0, "Huur kantoor kwartaal", std::nullopt, std::nullopt, "A21", rent);
            books.line(bill, 2, "604000", books6, 0, "Vakliteratuur", std::nullopt, std::nullopt, "A6", books6);
            books.line(bill, 3, "411000", vat, 0, number);
            books.line(bill, 4, "440000", 0, rent + books6 + vat, number, office, std::nullopt);
        }
    }

    // The year-end regularisation of a payment nobody could place.
    const std::int64_t misc =
        books.entry("miscellaneous", day(12, 31), "Regularisatie wachtrekening", std::nullopt, std::nullopt);
    books.line(misc, 1, "610000", 4250, 0, "Bankkosten 2024");
    books.line(misc, 2, "499000", 0, 4250, "Bankkosten 2024");
}

} // namespace kvts
