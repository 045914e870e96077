// Suspected duplicates in the third dossier (its counts no other check relies on), for the duplicates of a document and the resolver:
//   - "DUP-2025-0001" (30 June 2025, in the calendar year and in a year ending in June): a pending purchase with three look-alikes of the same supplier
//     and amount: a copy of the same number and day, "dup 2025/0001" written
//     apart, and "DUP-2025-0001-B";
//   - "DUP-PAIR-7" (26 June 2025): a pending purchase and its booked twin (booked by an entry
//     of the purchases journal, like every booked document), which keeps its data;
//   - imports of each level ("exact", "probable", "possible") whose candidates are those documents.
#include "documents/routes_documents.h"

#include "core/database.h"
#include "core/seed.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kvts {

namespace {

// One row of the document table below. The net is in cents, and the VAT and gross are worked out
// from it when the row is written. The communication is null for a document without one.
struct DupSeedDoc {
    const char* number;
    const char* date;
    const char* status;
    long long net;
    const char* communication;
};

} // namespace

// Writes the documents first, then the imports that resemble them. It needs a third dossier with a
// supplier; without either it returns before the first insert, so the tables are left as they
// were.
void seedDuplicates(Database& db, const SeedFacts& facts)
{
    // Index 2 is read just below, so a shorter list has to stop here.
    if (facts.dossiers.size() < 3)
        return;
    const std::int64_t companyId = facts.dossiers[2].id;
    // The lowest id makes the choice repeatable. Every document and import below shares this one
    // supplier, so the look-alikes differ by number, day, amount or communication and not by
    // party.
    auto partyQuery =
        db.prepare("SELECT id FROM third_parties WHERE company_id = ? AND type = 'supplier' ORDER BY id LIMIT 1;");
    if (!partyQuery.with(companyId).step())
        return;
    const std::int64_t party = partyQuery.integer(0);
    // The first two rows agree in number, day and amount, and their communications hold the same
    // twelve digits, once with signs and slashes and once bare. The pair at the end lies one day
    // apart, and its second row is the booked one. Row order decides the external ids, "dup-1" to
    // "dup-6".
    static const DupSeedDoc kDocs[] = {
        {"DUP-2025-0001", "2025-06-30", "pending", 120000, "+++090/9337/55493+++"},
        {"DUP-2025-0001", "2025-06-30", "pending", 120000, "090933755493"},
        {"dup 2025/0001", "2025-06-29", "pending", 120000, nullptr},
        {"DUP-2025-0001-B", "2025-06-28", "pending", 120000, nullptr},
        {"DUP-PAIR-7", "2025-06-26", "pending", 45000, nullptr},
        {"DUP-PAIR-7", "2025-06-25", "booked", 45000, nullptr},
    };
    auto insert = db.prepare(R"sql(
        INSERT INTO documents (company_id, external_id, type, direction, number, document_date, due_date,
                               communication, amount_net_cents, amount_vat_cents, amount_gross_cents,
                               third_party_id, status, origin, created_at, extras)
        VALUES (?, ?, 'purchases', 'purchase', ?, ?, '2025-07-31', ?, ?, ?, ?, ?, ?, 'brevalund', ?, ?);)sql");
    // Each document gets a single line of quantity 1, which is why its unit price and its net
    // amount are bound to the same figure.
    auto line = db.prepare(R"sql(
        INSERT INTO document_lines (document_id, position, description, quantity, unit_price_cents, tax_rate,
                                    amount_net_cents)
        VALUES (?, 1, 'Fournitures', 1, ?, 21, ?);)sql");
    // A booked twin has the entry that booked it, numbered on in the purchases journal.
    auto account = [&](const char* number) {
        // Account ids belong to a dossier, so the number is looked up together with the company.
        auto q = db.prepare("SELECT id FROM accounts WHERE company_id = ? AND number = ?;");
        q.with(companyId, std::string(number)).step();
        return q.integer(0);
    };
    // These three carry the twin's entry: the charge is debited with the net, the second account
    // with the VAT, and the payable account is credited with the gross.
    const std::int64_t charge = account("604000");
    const std::int64_t vatDeductible = account("411000");
    const std::int64_t payable = account("440000");
    auto journalQuery =
        db.prepare("SELECT id FROM journals WHERE company_id = ? AND type = 'purchase' ORDER BY id LIMIT 1;");
    journalQuery.with(companyId).step();
    const std::int64_t journal = journalQuery.integer(0);
    // Books a document already inserted: it finds the fiscal year and the next number, writes the
    // entry with its three lines, then stores the entry's id on the document. The entry holds the
    // document's id in turn, so the link can be followed from both sides.
    auto bookTwin = [&](std::int64_t documentId, const DupSeedDoc& d, long long vat) {
        const std::string date = d.date;
        const std::string label = std::string("Achat ") + d.number;
        // Days are kept as year-month-day texts, whose text order is their date order, so plain
        // comparisons find the year. Both bounds count as inside it.
        auto year = db.prepare("SELECT id FROM fiscal_years WHERE company_id = ? AND starts_on <= ? AND ends_on >= ? "
                               "ORDER BY id LIMIT 1;");
        year.with(companyId, date, date).step();
        // MAX over an empty journal gives NULL, which COALESCE turns into 0, so the first entry
        // gets number 1. The numbering runs over the whole journal, whatever the fiscal year.
        auto number = db.prepare("SELECT COALESCE(MAX(number), 0) + 1 FROM journal_entries WHERE journal_id = ?;");
        number.with(journal).step();
        db.prepare(R"sql(
            INSERT INTO journal_entries (company_id, journal_id, fiscal_year_id, number, entry_date, due_date, label,
                                         reference, third_party_id, status, posted_at, created_by, document_id)
            VALUES (?, ?, ?, ?, ?, '2025-07-31', ?, ?, ?, 'posted', ?, ?, ?);)sql")
            .with(companyId, journal, year.integer(0), number.integer(0), date, label, std::string(d.number), party,
                  date + "T09:00:00Z", facts.admin.id, documentId)
            .run();
        // Read before the entry lines are inserted, since those inserts change the last id.
        const std::int64_t entry = db.lastInsertId();
        auto entryLine = db.prepare(R"sql(
            INSERT INTO entry_lines (entry_id, position, account_id, debit_cents, credit_cents, label, third_party_id)
            VALUES (?, ?, ?, ?, ?, ?, ?);)sql");
        // Debits and credit balance: a net of 45000 and VAT of 9450 are debited, 54450 is
        // credited. The supplier is set on the payable line alone; the other two lines pass an
        // empty optional.
        entryLine.with(entry, 1, charge, d.net, 0LL, label, std::optional<std::int64_t>()).run();
        entryLine.reset();
        entryLine.with(entry, 2, vatDeductible, vat, 0LL, label, std::optional<std::int64_t>()).run();
        entryLine.reset();
        entryLine.with(entry, 3, payable, 0LL, d.net + vat, label, std::optional<std::int64_t>(party)).run();
        db.prepare("UPDATE documents SET journal_entry_id = ? WHERE id = ?;").with(entry, documentId).run();
    };
    int n = 0;
    for (const DupSeedDoc& d : kDocs) {
        // Multiplying before dividing keeps the cents: 120000 * 21 / 100 gives 25200, for a gross
        // of 145200.
        const long long vat = d.net * 21 / 100;
        const std::string extras = R"({"has_probable_duplicate": true})";
        insert
            .with(companyId, "dup-" + std::to_string(++n), d.number, d.date,
                  d.communication ? std::optional<std::string>(d.communication) : std::nullopt, d.net, vat, d.net + vat,
                  party, d.status, "2025-06-30T09:00:00Z", extras)
            .run();
        insert.reset();
        // This id has to be taken before the document line is inserted, as that insert replaces
        // it.
        const std::int64_t documentId = db.lastInsertId();
        line.with(documentId, d.net, d.net).run();
        line.reset();
        // The status is a C string, so it is wrapped in a string_view to compare the text and not
        // the pointer.
        if (std::string_view(d.status) == "booked")
            bookTwin(documentId, d, vat);
    }

    // Imports waiting with a duplicate of each level; the service finds their candidates afresh.
    struct DupSeedImport {
        const char* name;
        const char* level;
        const char* number;
        long long net;
    };
    // The exact import repeats the number and net of the first group. The probable one has the
    // pair's number but a net of 47000 against 45000. The possible one has a number no seeded
    // document bears, and shares only the net of 120000 with the first group.
    static const DupSeedImport kImports[] = {
        {"dup-exact-scan.pdf", "exact", "DUP-2025-0001", 120000},
        {"dup-probable-scan.pdf", "probable", "DUP-PAIR-7", 47000},
        {"dup-possible-scan.pdf", "possible", "DUP-NEW-3", 120000},
    };
    for (const DupSeedImport& i : kImports) {
        const long long vat = i.net * 21 / 100;
        // The total is printed in whole euros: 120000 plus 25200 cents reads "Total: 1452 EUR".
        std::string pdf = simplePdf({i.name, "Total: " + std::to_string((i.net + vat) / 100) + " EUR"});
        // The size is taken while the PDF is still here; its content is moved into the record at
        // the end of the loop.
        const auto size = static_cast<std::int64_t>(pdf.size());
        Json extracted = {{"document_type", "invoice"},
                          {"direction", "purchase"},
                          {"counterparty", {{"name", nullptr}}},
                          {"number", i.number},
                          {"date", "2025-06-30"},
                          {"due_date", "2025-07-31"},
                          {"currency", "EUR"},
                          {"lines", Json::array({{{"description", "Fournitures"},
                                                  {"quantity", 1},
                                                  {"unit_price", money(i.net)},
                                                  {"vat_rate", 21},
                                                  {"amount_net", money(i.net)},
                                                  {"amount_vat", money(vat)},
                                                  {"amount_gross", money(i.net + vat)}}})},
                          {"totals", {{"net", money(i.net)}, {"vat", money(vat)}, {"gross", money(i.net + vat)}}},
                          {"confidence", 0.9},
                          {"language", "fr"}};
        // The record is shaped as a finished import: progress 100, step "done", no error and no
        // imported document yet. Its level is given but its list of duplicates stays empty.
        Json body = {{"batch_id", "seed-duplicates"},
                     {"original_name", i.name},
                     {"mime", "application/pdf"},
                     {"size", size},
                     {"kind", "pdf"},
                     {"status", "duplicate"},
                     {"progress", 100},
                     {"step", "done"},
                     {"engine", "builtin"},
                     {"extracted", std::move(extracted)},
                     {"warnings", Json::array()},
                     {"error", nullptr},
                     {"suggested_third_party_id", party},
                     {"suggested_third_party_via", "vat"},
                     {"suggested_direction", "purchase"},
                     {"imported_document_id", nullptr},
                     {"brevalund_document_id", nullptr},
                     {"created_at", "2025-07-01T10:00:00Z"},
                     {"duplicates", Json::array()},
                     {"duplicate_level", i.level}};
        keepRecord(db, "document_import", companyId, std::nullopt, std::move(body), {}, std::move(pdf));
    }
}

} // namespace kvts
