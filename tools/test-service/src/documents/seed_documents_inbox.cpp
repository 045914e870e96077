// The documents inbox at a realistic size: the last seeded dossier ("Vandamme Ateliers SRL")
// gets 1,195 documents of 2025 beside the five of its ordinary books, so that its open fiscal
// year holds exactly 1,200, plus a few booked ones of the closed year 2024, six more third
// parties, January 2025 locked and a handful of imports waiting for validation.
//
// What the inbox shows has its cases here: every status, credit notes and receipts, overdue
// purchases, probable duplicates, warnings about third parties, linked credit notes, merged
// documents, documents in the locked month, accounting-software links, sends to the
// accountant and documents that booking skips (no third party, a line without account).
//
// Everything follows from a fixed linear congruential sequence, so every run seeds the same
// documents; the counts that tests filter on are exact (seed.h, SeedDocumentsInbox). Rows go
// in with prepared statements inside the seed's one transaction, which keeps start-up fast.
#include "documents/routes_documents.h"

#include "core/database.h"
#include "core/http_util.h"
#include "core/seed.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kvts {

namespace {

// A fixed sequence (the constants of Numerical Recipes): the same numbers on every run and
// every standard library, unlike the distributions of <random>.
class InboxSequence {
public:
    // The seed fixes the whole run. Each draw moves the one shared state on, so a draw added,
    // dropped or moved anywhere changes every number after it.
    explicit InboxSequence(std::uint32_t seed) : m_state(seed) {}
    std::uint32_t next()
    {
        // Unsigned arithmetic wraps at 2^32, which is the modulus of the sequence. The low bits of
        // such a sequence repeat after short periods, so the lowest eight are dropped and results
        // lie between 0 and 2^24 - 1.
        m_state = m_state * 1664525u + 1013904223u;
        return m_state >> 8;
    }
    // Gives 0 to n - 1. n must be positive, since zero would divide by zero, and should stay well
    // under 2^24, or the upper values would never come up; the largest one used here is 480,000.
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint32_t>(n)); }

    // Fisher-Yates from the end: each place swaps with a random one at or before it. A list of k
    // items takes k - 1 draws, an empty or single-item list none. std::shuffle would not do,
    // because its result may differ between standard libraries.
    template <class T>
    void shuffle(std::vector<T>& items)
    {
        for (std::size_t i = items.size(); i > 1; --i)
            std::swap(items[i - 1], items[static_cast<std::size_t>(below(static_cast<int>(i)))]);
    }

private:
    std::uint32_t m_state;
};

// Pads with zeros to at least the given width. A longer value keeps all its digits, so
// inboxDigits(24000, 6) gives "024000" and inboxDigits(12345, 4) gives "12345".
std::string inboxDigits(long long value, int width)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%0*lld", width, value);
    return buffer;
}

// Days since 1 January 1970 and back (the civil-calendar conversion), for due dates.
long long inboxDays(int y, int m, int d)
{
    // Years are counted from March, so that the leap day comes last and month lengths follow one
    // formula. For 1 January 2025: y becomes 2024, era 5, yoe 24, doy 306, doe 9072, and the
    // result is 5 * 146097 + 9072 - 719468 = 20089.
    y -= m <= 2;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return static_cast<long long>(era) * 146097 + doe - 719468;
}

// The inverse of inboxDays, written as YYYY-MM-DD. Adding days to a day number before this call
// carries over months and years without further care: 20089 gives "2025-01-01" and 20089 + 30
// gives "2025-01-31".
std::string inboxDate(long long z)
{
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    // Takes the leap days out of the day within the 400-year era before dividing by 365; otherwise
    // the last days of a leap year would fall into the next year.
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    const long long d = doy - (153 * mp + 2) / 5 + 1;
    const long long m = mp < 10 ? mp + 3 : mp - 9;
    const long long y = yoe + era * 400 + (m <= 2);
    return inboxDigits(y, 4) + "-" + inboxDigits(m, 2) + "-" + inboxDigits(d, 2);
}

// VAT in whole cents from a percentage, with halves rounded away from zero. The negative case is
// rounded on its absolute value, so that it mirrors the positive one: 50 cents at 21 % is 10.5 and
// gives 11, and -50 gives -11.
long long inboxVat(long long netCents, int rate)
{
    const long long scaled = netCents * rate;
    return scaled >= 0 ? (scaled + 50) / 100 : -((-scaled + 50) / 100);
}

// Decides how a document is filled in: direction, type, number, amount range, due date and origin.
// Receipts is separate from Supplier because such documents get no due date and never become
// credit notes. None stands for documents without a party.
enum class InboxRole { Customer, Supplier, Receipts, None };

// The position in the party table serves as the key: documents store it, and several passes below
// test for fixed positions such as 2, 6 or 8. Reordering the table therefore changes which cases
// the documents show.
struct InboxParty {
    const char* name; // null for the plan's parties, found by their place in the dossier
    const char* type;
    InboxRole role;
    int documents;       // of the 1,195 generated ones
    const char* prefix;  // of the supplier's invoice numbers
    const char* account; // charge or sale account of its lines
    int rate;            // the ordinary VAT rate of its documents
    std::int64_t id = 0;
};

// A document as it is built up in memory. The passes below fill it in one after the other and
// nothing is written until all have run, so a later pass can still change a number, an amount or
// the extras of an earlier document.
struct InboxDocument {
    int party = -1; // index in the party table; -1 for none
    std::string status;
    int day = 0; // of 2025, 0 for 1 January
    // Place after the shuffle and before the sort by day. It breaks ties between documents of the
    // same day, and it also picks the subject and the locked sales.
    int order = 0;
    std::string type;
    std::string direction;
    bool creditNote = false;
    std::optional<std::string> number;
    long long net = 0;
    int rate = 21;
    // Empty for receipts, which keeps them out of the overdue pass and leaves due_date null.
    std::optional<long long> dueDay; // days since the epoch
    bool paid = false;
    std::string origin;
    bool withoutAccount = false;
    bool twoLines = false;
    // Collects the optional fields of the document from several passes and is stored as one JSON
    // text. Passes add keys to it and must not replace the whole object.
    Json extras = Json::object();
    std::int64_t id = 0;
};

std::string inboxFileAddress(std::int64_t id)
{
    return "/signed-files/documents/" + std::to_string(id) + "?signature=" + documentFileSignature(id);
}

} // namespace

void seedDocumentsInbox(Database& db, SeedFacts& facts)
{
    // Takes the dossier seeded last, so this must run after all dossiers are in the facts and the
    // list must not be empty. The accounts, journals, fiscal years and first four third parties of
    // that dossier must exist as well.
    const SeedDossier& dossier = facts.dossiers.back();
    const std::int64_t companyId = dossier.id;
    facts.inbox.companyId = companyId;
    facts.inbox.token = dossier.publicToken;

    // The transparent comparison std::less<> lets find take a string_view without building a
    // string for every lookup.
    std::map<std::string, std::int64_t, std::less<>> accounts;
    {
        auto q = db.prepare("SELECT number, id FROM accounts WHERE company_id = ?;");
        q.with(companyId);
        while (q.step())
            accounts[q.text(0)] = q.integer(1);
    }
    // An unknown account number gives an empty optional. Callers either pass that on as null or
    // turn it into 0, as the entries and the 2025 document lines do.
    auto accountId = [&](std::string_view number) -> std::optional<std::int64_t> {
        const auto it = accounts.find(number);
        return it == accounts.end() ? std::nullopt : std::optional<std::int64_t>(it->second);
    };

    // ---- third parties: the plan's four, then six more ----
    std::array<InboxParty, 10> parties{{
        {nullptr, "customer", InboxRole::Customer, 498, nullptr, "700000", 21},
        {nullptr, "customer", InboxRole::Customer, 30, nullptr, "700000", 0},
        {nullptr, "supplier", InboxRole::Supplier, 449, "QC", "604000", 21},
        {nullptr, "supplier", InboxRole::Supplier, 40, "AH", "600000", 21},
        {"Collège Saint-Louis ASBL", "customer", InboxRole::Customer, 40, nullptr, "700000", 21},
        {"Menuiserie Hansen SRL", "customer", InboxRole::Customer, 30, nullptr, "700000", 21},
        {"Électricité Gilson SRL", "supplier", InboxRole::Supplier, 30, "EG", "610000", 21},
        {"Office Plus SA", "supplier", InboxRole::Supplier, 20, "OP", "610000", 21},
        {"Imprimerie Delcourt SRL", "supplier", InboxRole::Supplier, 20, "ID", "610000", 0},
        {"Station Jambes SA", "supplier", InboxRole::Receipts, 30, "TK", "610000", 21},
    }};
    {
        auto q = db.prepare("SELECT id FROM third_parties WHERE company_id = ? ORDER BY id;");
        q.with(companyId);
        // The ids fill the first four places in order of creation, so those four rows of the table
        // must describe the parties in the order in which they were created. With fewer than four
        // rows the remaining ids would stay 0.
        for (std::size_t i = 0; i < 4 && q.step(); ++i)
            parties[i].id = q.integer(0);
    }
    auto insertParty = db.prepare(R"sql(
        INSERT INTO third_parties (company_id, type, code, name, vat_number, country, iban, email, address,
                                   postal_code, city, language, vat_status, payment_terms_days,
                                   default_account_id, activity_status)
        VALUES (?, ?, ?, ?, ?, 'BE', ?, ?, ?, '1000', 'Bruxelles', 'fr', 'subject', ?, ?, 'active');)sql");
    // Starts at 4 because the first four parties exist already. Code, enterprise number, IBAN and
    // address all derive from the position, so they differ between parties: position 4 gives
    // "C0004" and an IBAN ending in 4444, position 9 gives "F0009" and 9999.
    for (std::size_t i = 4; i < parties.size(); ++i) {
        InboxParty& p = parties[i];
        const bool customer = std::string_view(p.type) == "customer";
        const long long base = 62000000LL + static_cast<long long>(i) * 104723LL;
        insertParty
            .with(companyId, p.type, std::string(customer ? "C" : "F") + inboxDigits(static_cast<long long>(i), 4),
                  p.name, vatFromEnterpriseNumber(beEnterpriseNumber(base)), "BE12 0689 0000 " + inboxDigits(static_cast<long long>(i) * 1111, 4),
                  "compta" + std::to_string(i) + "@vandamme-partenaires.test",
                  "Rue du Commerce " + std::to_string(i * 3), customer ? 30 : 60, accountId(p.account))
            .run();
        insertParty.reset();
        // Read straight after the insert, before another row changes the last id.
        p.id = db.lastInsertId();
    }
    // Tests find these parties through the facts. The positions must match the table above and the
    // passes below, which put the source-deleted warning on position 7 and the VAT warning on
    // position 8.
    facts.inbox.customerWith500 = parties[0].id;
    facts.inbox.supplierWith450 = parties[2].id;
    facts.inbox.sourceDeletedSupplier = parties[7].id;
    facts.inbox.vatInvalidSupplier = parties[8].id;
    facts.inbox.receiptsSupplier = parties[9].id;

    // ---- January 2025 locked ----
    db.prepare(R"sql(
        UPDATE periods SET is_locked = 1
        WHERE fiscal_year_id IN (SELECT id FROM fiscal_years WHERE company_id = ? AND code = '2025') AND number = 1;)sql")
        .with(companyId)
        .run();

    // ---- the 1,195 documents of 2025 ----
    InboxSequence sequence(20250101u);
    // The counts in the party table add up to 1,187, and the eight scans bring the list to 1,195.
    // The status list below has to be just as long, since both are walked with one index.
    std::vector<InboxDocument> docs;
    for (std::size_t p = 0; p < parties.size(); ++p)
        for (int n = 0; n < parties[p].documents; ++n) {
            InboxDocument d;
            d.party = static_cast<int>(p);
            docs.push_back(std::move(d));
        }
    for (int n = 0; n < 8; ++n)
        docs.push_back(InboxDocument{}); // scans that no third party was found for
    // Without this the documents would stay grouped by party, and order, which breaks ties within
    // a day and picks subjects, would follow the party table.
    sequence.shuffle(docs);

    // Statuses: with the ordinary books' three pending and two booked documents, 2025 holds
    // exactly 500 pending, 560 booked, 100 ignored and 40 merged ones.
    std::vector<std::string> statuses;
    // 497 + 558 + 100 + 40 = 1,195, one status for each generated document. If one of these counts
    // changes, the party table or the number of scans has to change with it, or the loop below
    // would read past the end or leave statuses over.
    statuses.insert(statuses.end(), SeedDocumentsInbox::kPending - 3, "pending");
    statuses.insert(statuses.end(), SeedDocumentsInbox::kBooked - 2, "booked");
    statuses.insert(statuses.end(), SeedDocumentsInbox::kIgnored, "ignored");
    statuses.insert(statuses.end(), SeedDocumentsInbox::kMerged, "merged");
    sequence.shuffle(statuses);
    for (std::size_t i = 0; i < docs.size(); ++i) {
        docs[i].status = statuses[i];
        // 0 to 364, which covers 1 January to 31 December because 2025 is not a leap year.
        docs[i].day = sequence.below(365);
        docs[i].order = static_cast<int>(i);
    }
    // A document without third party cannot have been booked or merged: it waits.
    for (auto& d : docs) {
        if (d.party >= 0 || d.status == "pending")
            continue;
        // Swapping keeps the total of each status exact, where assigning one would not. A partner
        // is always found: there are 497 pending documents and only eight without a party. The
        // booking step relies on this pass, since it reads the party of each booked document.
        const auto swapWith = std::find_if(
            docs.begin(), docs.end(), [](const InboxDocument& o) { return o.party >= 0 && o.status == "pending"; });
        std::swap(d.status, swapWith->status);
    }
    // A merged document leaves the list (it lives on in the one it went into): the two parties
    // whose exact counts whole-filter selections rely on have none, so all of theirs are listed.
    const auto counted = [](const InboxDocument& d) { return d.party == 0 || d.party == 2; };
    // Again a swap, so the totals hold. The partner must have a party, so that scans stay pending,
    // and must belong to neither counted party. There are 240 such documents for 40 merged ones,
    // so the search always succeeds.
    for (auto& d : docs) {
        if (d.status != "merged" || !counted(d))
            continue;
        const auto swapWith = std::find_if(docs.begin(), docs.end(), [&](const InboxDocument& o) {
            return o.party >= 0 && !counted(o) && o.status != "merged";
        });
        std::swap(d.status, swapWith->status);
    }
    // The comparison never leaves two documents equal, so the unstable std::sort gives the same
    // order with every library. The passes from here on rely on date order: numbers rise with the
    // date, and "first", "earlier" and "last" mean by date.
    std::sort(docs.begin(), docs.end(), [](const InboxDocument& a, const InboxDocument& b) {
        return a.day != b.day ? a.day < b.day : a.order < b.order;
    });

    const long long firstDay = inboxDays(2025, 1, 1);
    int saleNumber = 3; // the ordinary books hold VDAM-2025-0001 and -0002
    int saleCreditNumber = 2;
    int scanNumber = 0;
    // Counts the documents of each party in date order. The count, called nth below, decides
    // credit notes, rates, origins and supplier numbers, so these cases are spread evenly over the
    // year.
    std::array<int, 10> perParty{};
    for (auto& d : docs) {
        const InboxParty* party = d.party >= 0 ? &parties[static_cast<std::size_t>(d.party)] : nullptr;
        const InboxRole role = party ? party->role : InboxRole::None;
        const int nth = party ? perParty[static_cast<std::size_t>(d.party)]++ : scanNumber++;
        d.rate = party ? party->rate : 21;
        // True for about one document in four. Each document takes two draws, this one and its net
        // amount, whatever its role; a further draw in one branch would shift all documents after
        // it.
        d.twoLines = sequence.below(4) == 0;
        switch (role) {
        case InboxRole::Customer:
            d.direction = "sale";
            // Every twelfth document of a customer: the first eleven are invoices, so a credit
            // note always has an earlier invoice to link with. Suppliers get the same with every
            // tenth.
            d.creditNote = nth % 12 == 11;
            d.type = d.creditNote ? "credit-notes" : "invoices";
            // Both counters run on across all customers, because sales are numbered by the seller.
            // Supplier numbers instead count within one party.
            d.number = d.creditNote ? "VDAM-NC-2025-" + inboxDigits(saleCreditNumber++, 4)
                                    : "VDAM-2025-" + inboxDigits(saleNumber++, 4);
            d.net = 5000 + sequence.below(480000);
            // Every fifth document of a customer at the ordinary 21 % goes to 6 %, so that sales
            // show several rates. The customer at 0 % is left alone.
            if (d.rate == 21 && nth % 5 == 2)
                d.rate = 6;
            d.dueDay = firstDay + d.day + 30;
            d.origin = "kestravon";
            break;
        case InboxRole::Supplier:
            d.direction = "purchase";
            d.creditNote = nth % 10 == 9;
            d.type = d.creditNote ? "credit-notes" : "purchases";
            // The running number is shared with the credit notes: for the prefix "QC" the first
            // document is QC-024000 and the tenth, a credit note, NC-QC-024009. The documents of
            // 2024 use 23000 upwards and so do not collide.
            d.number = std::string(d.creditNote ? "NC-" : "") + party->prefix + "-" + inboxDigits(24000 + nth, 6);
            d.net = 1500 + sequence.below(300000);
            d.dueDay = firstDay + d.day + 60;
            d.origin = nth % 3 == 0 ? "peppol" : nth % 3 == 1 ? "brevalund" : "email";
            break;
        case InboxRole::Receipts:
            d.direction = "purchase";
            d.type = "receipts";
            d.number = "TK-" + inboxDigits(81000 + nth, 6);
            d.net = 2000 + sequence.below(10000);
            d.origin = "email";
            break;
        case InboxRole::None:
            d.direction = "purchase";
            d.type = "purchases";
            // Every third scan stays without a number, so the eight give SCAN-001, 002, 004, 005,
            // 007 and 008. Code that reads the number of a document therefore has to leave out
            // documents without a party.
            if (nth % 3 != 2)
                d.number = "SCAN-" + inboxDigits(nth + 1, 3);
            d.net = 1500 + sequence.below(90000);
            d.dueDay = firstDay + d.day + 30;
            d.origin = "upload";
            break;
        }
        // Paid unless it waits and is overdue (below); booked ones mostly settled.
        d.paid = d.status == "pending" || (d.status == "booked" && nth % 10 < 7);
    }

    // Overdue: the first 60 pending documents with a third party and a due date before July,
    // unpaid. No other pending document is unpaid, so from 1 July 2025 on exactly these (and the
    // ordinary books' three pending ones) are overdue, whatever the day.
    {
        int overdue = 0;
        const long long july = inboxDays(2025, 7, 1);
        for (auto& d : docs)
            if (overdue < 60 && d.status == "pending" && d.party >= 0 && d.dueDay && *d.dueDay < july) {
                d.paid = false;
                ++overdue;
            }
    }

    // Ids follow the table's highest: the extras below name other documents by id.
    std::int64_t nextId = 1;
    {
        // COALESCE makes the first id 1 when the table is empty. The ids are handed out here and
        // written much later, so no other document may be inserted in between.
        auto q = db.prepare("SELECT COALESCE(MAX(id), 0) + 1 FROM documents;");
        q.step();
        nextId = q.integer(0);
    }
    for (auto& d : docs)
        d.id = nextId++;

    // Probable duplicates: pending purchases of the two plan suppliers in pairs, the second a
    // copy of the first (same number and amount).
    for (const auto& [party, wanted] : {std::pair{2, 8}, std::pair{3, 4}}) {
        // The second value of each pair counts pairs, not documents: eight pairs are sixteen
        // documents. Fewer come out if the party has too few pending purchases.
        int pairs = 0;
        InboxDocument* first = nullptr;
        for (auto& d : docs) {
            if (pairs >= wanted || d.party != party || d.status != "pending" || d.creditNote)
                continue;
            if (!first) {
                // Waits for a partner and is only flagged once one is found, so an odd document at
                // the end stays unmarked. The pointer stays valid because the list no longer
                // grows.
                first = &d;
                continue;
            }
            // Id, dates and origin stay the copy's own. This has to happen before credit notes are
            // linked and files are named, since both read the number, and the links read the
            // amount too.
            d.number = first->number;
            d.net = first->net;
            d.rate = first->rate;
            d.twoLines = first->twoLines;
            first->extras["has_probable_duplicate"] = true;
            d.extras["has_probable_duplicate"] = true;
            first = nullptr;
            ++pairs;
        }
    }

    // Booking skips these: a line without account on six pending purchases of one supplier.
    {
        int without = 0;
        for (auto& d : docs)
            if (without < 6 && d.party == 6 && d.status == "pending") {
                d.withoutAccount = true;
                ++without;
            }
    }

    // Merged documents point at an earlier one of their party that was kept.
    for (std::size_t i = 0; i < docs.size(); ++i) {
        if (docs[i].status != "merged")
            continue;
        std::optional<std::int64_t> target;
        // Goes back from the document to the nearest kept one. The test comes before the
        // decrement, so the unsigned index ends cleanly at 0 and i = 0 looks at nothing.
        for (std::size_t j = i; j-- > 0;)
            if (docs[j].party == docs[i].party && (docs[j].status == "booked" || docs[j].status == "pending")) {
                target = docs[j].id;
                break;
            }
        // Only when nothing earlier was kept does the first later one serve. Ignored and merged
        // documents are never targets, so no chain of merges arises. Without a target the id is
        // written as null.
        for (std::size_t j = i + 1; !target && j < docs.size(); ++j)
            if (docs[j].party == docs[i].party && (docs[j].status == "booked" || docs[j].status == "pending"))
                target = docs[j].id;
        docs[i].extras["merged_into_document_id"] = target ? Json(*target) : Json(nullptr);
    }

    // Credit notes linked with the last invoice of their party before them.
    std::array<InboxDocument*, 10> lastInvoice{};
    for (auto& d : docs) {
        if (d.party < 0 || d.type == "receipts")
            continue;
        // A reference to the slot, so that the assignment below updates the table. Credit notes do
        // not replace the invoice, so two in a row would link with the same one.
        InboxDocument*& invoice = lastInvoice[static_cast<std::size_t>(d.party)];
        if (!d.creditNote) {
            invoice = &d;
            continue;
        }
        if (!invoice)
            continue;
        // The links carry gross amounts in euros, not cents: a net of 10000 at 21 % has 2100 of
        // VAT and gives 121.0.
        const double gross = static_cast<double>(d.net + inboxVat(d.net, d.rate)) / 100.0;
        const double invoiceGross = static_cast<double>(invoice->net + inboxVat(invoice->net, invoice->rate)) / 100.0;
        // The link is written on both sides, each naming the other. Reading the numbers needs no
        // test, because only scans can lack one and they were skipped above.
        d.extras["payload"]["links"].push_back(
            Json{{"relation", "parent"}, {"number", *invoice->number}, {"amount_ttc", invoiceGross}});
        invoice->extras["payload"]["links"].push_back(
            Json{{"relation", "credit_note"}, {"number", *d.number}, {"amount_ttc", gross}});
    }

    // Accounting-software links, sends to the accountant, traces, firm locks and warnings.
    int software = 0;
    int sends = 0;
    for (auto& d : docs) {
        const std::string later = inboxDate(firstDay + d.day + 3);
        // The first 30 booked purchases of the two plan suppliers by date. The remainder of five
        // below gives them in turn two full links, a matched one, one of another software and one
        // with the software's name alone.
        if (d.status == "booked" && (d.party == 2 || d.party == 3) && software < 30) {
            Json link = {{"software", "winauditor"}};
            switch (software % 5) {
            case 0:
            case 1:
                link = Json{{"software", "winauditor"},
                            {"ref", "WA-25-" + inboxDigits(4100 + software, 5)},
                            {"account", parties[static_cast<std::size_t>(d.party)].account},
                            {"account_label", d.party == 2 ? "Achats de marchandises" : "Achats de matières premières"},
                            {"status", "applied"},
                            {"synced_at", later}};
                break;
            case 2:
                link = Json{{"software", "winauditor"},
                            {"ref", "WA-25-" + inboxDigits(4100 + software, 5)},
                            {"status", "matched"}};
                break;
            case 3:
                link = Json{{"software", "exact_online"},
                            {"ref", "EO" + inboxDigits(77000 + software, 6)},
                            {"status", "applied"}};
                break;
            default:
                break; // the software alone
            }
            d.extras["payload"]["accounting_software"] = std::move(link);
            ++software;
        }
        if (d.status == "booked" && d.party == 0 && sends < 24 && d.day % 3 == 0) {
            // Of the sends, every fourth gets a second recipient who has not been sent anything
            // yet, and every sixth a trace. The first falls on odd places and the second on even
            // ones, so no document has both.
            Json list = Json::array({Json{{"email", "compta@fidu-delvaux.test"}, {"sent_at", later + "T10:15:00Z"}}});
            if (sends % 4 == 1)
                list.push_back(Json{{"email", "claire.delvaux@fidu-delvaux.test"}, {"sent_at", nullptr}});
            // Sets its own key within the payload, which may already hold the links to credit
            // notes.
            d.extras["payload"]["accountant_sends"] = std::move(list);
            if (sends % 6 == 0)
                d.extras["payload"]["accountant_trace"] =
                    Json::array({Json{{"text", "Contrôlé le " + later}}, Json{{"text", "Envoyé à la fiduciaire"}}});
            ++sends;
        }
        if (d.origin == "kestravon" && d.status == "booked" && d.order % 3 == 0)
            d.extras["accountant_locked"] = true;
        // These two warnings go on all documents of the party whatever their status, unlike the
        // cases above, which are limited by status and number.
        if (d.party == 7)
            d.extras["source_deleted_warning"] = Json{{"code", "source_deleted"}, {"since", "2025-05-12"}};
        if (d.party == 8)
            d.extras["third_party_warning"] = Json{{"code", "vat_invalid_zero_rated"}, {"since", "2025-03-01"}};

        // The files: a PDF that the signed address serves (two to four pages), an XML for what
        // came in through the network, a delivery note now and then; scans are images.
        const std::string file = inboxFileAddress(d.id);
        Json files = Json::array();
        if (d.party >= 0) {
            const std::string name = (d.number ? *d.number : "document-" + std::to_string(d.id)) + ".pdf";
            d.extras["pdf_url"] = file;
            files.push_back(Json{{"kind", "main"},
                                 {"name", name},
                                 {"mime", "application/pdf"},
                                 {"size", 18000 + (d.id * 7919) % 42000},
                                 {"file_url", file}});
            if (d.origin == "peppol") {
                d.extras["xml_url"] = file + "&format=xml";
                files.push_back(Json{{"kind", "xml"},
                                     {"name", name.substr(0, name.size() - 4) + ".xml"},
                                     {"mime", "application/xml"},
                                     {"size", 6000 + (d.id * 31) % 4000},
                                     {"file_url", file + "&format=xml"}});
            }
            if (d.id % 9 == 0)
                files.push_back(Json{{"kind", "attachment"},
                                     {"name", "bon-de-livraison.pdf"},
                                     {"mime", "application/pdf"},
                                     {"size", 9000},
                                     {"file_url", file}});
        } else {
            files.push_back(Json{{"kind", "main"},
                                 {"name", "scan-" + std::to_string(d.id) + ".jpg"},
                                 {"mime", "image/jpeg"},
                                 {"size", 240000},
                                 {"file_url", nullptr}});
        }
        d.extras["files"] = std::move(files);
    }

    // ---- the rows ----
    // A booked document has the entry that booked it, numbered on in its journal.
    std::map<std::string, std::int64_t> journals;
    {
        auto q = db.prepare("SELECT type, id FROM journals WHERE company_id = ?;");
        q.with(companyId);
        while (q.step())
            journals[q.text(0)] = q.integer(1);
    }
    // The highest number is taken over all years of a journal. A journal without entries is not in
    // the map; its first use creates a 0, and the increment before use makes its first entry
    // number 1.
    std::map<std::int64_t, std::int64_t> entryNumbers; // the last number of each journal
    {
        auto q = db.prepare("SELECT journal_id, MAX(number) FROM journal_entries WHERE company_id = ? "
                            "GROUP BY journal_id;");
        q.with(companyId);
        while (q.step())
            entryNumbers[q.integer(0)] = q.integer(1);
    }
    // The day must lie in a fiscal year of the dossier, because the row is read without a test.
    // Dates written as YYYY-MM-DD compare as text in calendar order.
    auto yearOf = [&](const std::string& day) {
        auto q = db.prepare("SELECT id FROM fiscal_years WHERE company_id = ? AND starts_on <= ? AND ends_on >= ?;");
        q.with(companyId, day, day).step();
        return q.integer(0);
    };
    const std::int64_t year2025 = yearOf("2025-06-30");
    const std::int64_t year2024 = yearOf("2024-06-30");
    const auto receivable = accountId("400000").value_or(0);
    const auto payable = accountId("440000").value_or(0);
    const auto vatDeductible = accountId("411000").value_or(0);
    const auto vatDue = accountId("451000").value_or(0);
    auto insertEntry = db.prepare(R"sql(
        INSERT INTO journal_entries (company_id, journal_id, fiscal_year_id, number, entry_date, due_date, label,
                                     reference, third_party_id, status, posted_at, created_by, document_id)
        VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 'posted', ?, ?, ?);)sql");
    auto insertEntryLine = db.prepare(R"sql(
        INSERT INTO entry_lines (entry_id, position, account_id, debit_cents, credit_cents, label, third_party_id)
        VALUES (?, ?, ?, ?, ?, ?, ?);)sql");
    // What bookEntry needs to post a document, so that the documents of 2025 and those of 2024 go
    // through the same code. The gross is not given but computed from net and VAT, which keeps the
    // entry balanced.
    struct Booking {
        std::int64_t documentId;
        std::string date;
        std::optional<std::string> due;
        bool sale;
        bool creditNote;
        std::int64_t partyId;
        std::int64_t chargeAccount;
        long long net;
        long long vat;
        std::string number;
        std::int64_t fiscalYear;
    };
    // Writes the entry and its two or three lines and returns the id of the entry, which the
    // caller stores with the document. The document need not be written yet: its id is already
    // fixed.
    auto bookEntry = [&](const Booking& b) {
        const char* type = b.sale ? (b.creditNote ? "sale_credit_note" : "sale")
                                  : (b.creditNote ? "purchase_credit_note" : "purchase");
        // at throws when the dossier has no journal of this type, so a missing journal stops the
        // seed here.
        const std::int64_t journal = journals.at(type);
        const std::string label = std::string(b.sale ? (b.creditNote ? "Note de crédit " : "Facture ")
                                                     : (b.creditNote ? "Note de crédit fournisseur " : "Achat "))
                                  + b.number;
        insertEntry
            .with(companyId, journal, b.fiscalYear, ++entryNumbers[journal], b.date, b.due, label, b.number, b.partyId,
                  b.date + "T09:00:00Z", facts.admin.id, b.documentId)
            .run();
        insertEntry.reset();
        // Has to be read before the lines go in, since their inserts change the last id.
        const std::int64_t entry = db.lastInsertId();
        // The party's side is the gross; the other side the net and the VAT. A credit note
        // turns both round.
        const bool partyDebit = b.sale != b.creditNote;
        const long long gross = b.net + b.vat;
        int position = 0;
        auto line = [&](std::int64_t account, long long debit, long long credit, std::optional<std::int64_t> party) {
            insertEntryLine.with(entry, ++position, account, debit, credit, label, party).run();
            insertEntryLine.reset();
        };
        // Only this line carries the third party; the lines for charge or sale and VAT leave it
        // null.
        line(b.sale ? receivable : payable, partyDebit ? gross : 0, partyDebit ? 0 : gross, b.partyId);
        line(b.chargeAccount, partyDebit ? 0 : b.net, partyDebit ? b.net : 0, std::nullopt);
        // Documents at 0 % get an entry of two lines instead of a third one with zero on both
        // sides.
        if (b.vat != 0)
            line(b.sale ? vatDue : vatDeductible, partyDebit ? 0 : b.vat, partyDebit ? b.vat : 0, std::nullopt);
        return entry;
    };

    auto insertDoc = db.prepare(R"sql(
        INSERT INTO documents (id, company_id, external_id, type, direction, is_credit_note, number, document_date,
                               due_date, subject, communication, currency, amount_net_cents, amount_vat_cents,
                               amount_gross_cents, is_paid, third_party_id, status, origin, created_at, extras,
                               journal_entry_id)
        VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'EUR', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);)sql");
    auto insertLine = db.prepare(R"sql(
        INSERT INTO document_lines (document_id, position, description, quantity, unit_price_cents, tax_rate,
                                    amount_net_cents, account_id)
        VALUES (?, ?, ?, ?, ?, ?, ?, ?);)sql");
    static constexpr std::array kSaleWork{"Usinage de pièces", "Réparation de machine", "Soudure sur mesure",
                                          "Entretien trimestriel", "Découpe laser"};
    static constexpr std::array kPurchaseWork{"Visserie et boulonnerie", "Tôles d'acier",         "Outillage",
                                              "Électricité atelier",     "Fournitures de bureau", "Carburant"};
    for (const auto& d : docs) {
        const InboxParty* party = d.party >= 0 ? &parties[static_cast<std::size_t>(d.party)] : nullptr;
        const long long vat = inboxVat(d.net, d.rate);
        const std::string date = inboxDate(firstDay + d.day);
        const bool sale = d.direction == "sale";
        // Receipts take the last purchase text, fuel, and other purchases rotate through the first
        // five. A text added to the list has to go before the last one, with both constants here
        // adjusted.
        const std::string subject =
            sale ? kSaleWork[static_cast<std::size_t>(d.order) % kSaleWork.size()]
                 : kPurchaseWork[d.type == "receipts" ? 5 : static_cast<std::size_t>(d.order) % 5];
        std::optional<std::string> communication;
        if (sale) {
            // The Belgian structured communication: ten digits, then their remainder by 97 as two
            // check digits, with 97 in place of 0. Company 7 and document 1234 give 0000701234
            // with remainder 21, written +++000/0701/23421+++.
            const long long ten = (companyId * 100000 + d.id) % 10000000000LL;
            const long long check = ten % 97 == 0 ? 97 : ten % 97;
            const std::string all = inboxDigits(ten, 10) + inboxDigits(check, 2);
            communication = "+++" + all.substr(0, 3) + "/" + all.substr(3, 4) + "/" + all.substr(7, 5) + "+++";
        }
        std::optional<std::int64_t> entry;
        // Booked documents always have a party and a number here: the status swap above left those
        // without a party pending, and only they can lack a number. Without that rule this would
        // read through a null pointer.
        if (d.status == "booked")
            entry = bookEntry(Booking{
                d.id, date, d.dueDay ? std::optional<std::string>(inboxDate(*d.dueDay)) : std::nullopt, sale,
                d.creditNote, party->id, accountId(party->account).value_or(0), d.net, vat, *d.number, year2025});
        insertDoc
            .with(d.id, companyId, "ext-" + std::to_string(companyId) + "-" + inboxDigits(d.id, 5), d.type, d.direction,
                  d.creditNote, d.number, date,
                  d.dueDay ? std::optional<std::string>(inboxDate(*d.dueDay)) : std::nullopt, subject, communication,
                  d.net, vat, d.net + vat, d.paid, party ? std::optional<std::int64_t>(party->id) : std::nullopt,
                  d.status, d.origin, date + "T08:00:00Z", dumpJson(d.extras), entry)
            .run();
        insertDoc.reset();
        // Bound as an id or null: the lines of a scan and of the six skipped purchases have none.
        const std::int64_t account = d.withoutAccount || !party ? 0 : accountId(party->account).value_or(0);
        // The second line takes what the halving leaves, so the two add up to the net even for odd
        // amounts: 5001 becomes 2500 and 2501. VAT was computed once on the whole net, so the
        // split cannot shift it by a cent.
        const long long first = d.twoLines ? d.net / 2 : d.net;
        // Parameter 8 is account_id. The call has to come after with, which binds null there, and
        // before run; when there is no account the null simply stays.
        auto bindAccount = [&] {
            if (account)
                insertLine.bind(8, account);
        };
        insertLine.with(d.id, 1, subject, 1.0, first, d.rate, first, nullptr);
        bindAccount();
        insertLine.run();
        insertLine.reset();
        if (d.twoLines) {
            insertLine.with(d.id, 2, sale ? "Déplacement" : "Frais de livraison", 1.0, d.net - first, d.rate,
                            d.net - first, nullptr);
            bindAccount();
            insertLine.run();
            insertLine.reset();
        }
    }

    // ---- a few booked documents of the closed year 2024 ----
    for (int n = 0; n < 12; ++n) {
        // One document a month, dated the 10th: even n are sales to the first customer, odd n
        // purchases from the first plan supplier. They continue the ids and the journal numbers of
        // 2025 but are not in the list above, so the counts of 2025 stay as they are.
        const std::size_t p = n % 2 == 0 ? 0 : 2;
        const InboxParty& party = parties[p];
        const bool sale = p == 0;
        // Rises by 13.75 euros a month, so the amounts differ: n = 3 gives 24125 net and 5066 VAT,
        // rounded from 5066.25.
        const long long net = 20000 + n * 1375;
        const long long vat = inboxVat(net, 21);
        const std::string date = inboxDate(inboxDays(2024, 1 + n, 10));
        const std::int64_t id = nextId++;
        const std::string number = sale ? "VDAM-2024-" + inboxDigits(n + 1, 4) : "QC-" + inboxDigits(23000 + n, 6);
        const std::int64_t entry =
            bookEntry(Booking{id, date, inboxDate(inboxDays(2024, 1 + n, 10) + 30), sale, false, party.id,
                              accountId(party.account).value_or(0), net, vat, number, year2024});
        Json extras = {{"pdf_url", inboxFileAddress(id)},
                       {"files", Json::array({Json{{"kind", "main"},
                                                   {"name", number + ".pdf"},
                                                   {"mime", "application/pdf"},
                                                   {"size", 21000},
                                                   {"file_url", inboxFileAddress(id)}}})}};
        insertDoc
            .with(id, companyId, "ext-" + std::to_string(companyId) + "-" + inboxDigits(id, 5),
                  sale ? "invoices" : "purchases", sale ? "sale" : "purchase", false, number, date,
                  inboxDate(inboxDays(2024, 1 + n, 10) + 30), sale ? "Usinage de pièces" : "Tôles d'acier",
                  std::nullopt, net, vat, net + vat, true, party.id, "booked", sale ? "kestravon" : "brevalund",
                  date + "T08:00:00Z", dumpJson(extras), entry)
            .run();
        insertDoc.reset();
        insertLine
            .with(id, 1, sale ? "Usinage de pièces" : "Tôles d'acier", 1.0, net, 21, net, accountId(party.account))
            .run();
        insertLine.reset();
    }

    // ---- a dossier without any configured reading engine: Dr Dubois' practice ----
    for (const auto& other : facts.dossiers)
        if (other.name == "Cabinet Dr Anne Dubois") {
            keepRecord(db, "import_engines", other.id, std::nullopt,
                       Json{{"engines", Json::array({Json{{"id", "builtin"}, {"configured", false}},
                                                     Json{{"id", "ai"}, {"configured", false}}})}},
                       std::to_string(other.id));
            facts.inbox.dossierWithoutEngines = other.publicToken;
        }

    // ---- imports waiting for validation: ready, needs review, duplicates; two without a time ----
    struct ImportPlan {
        const char* name;
        const char* status;
        const char* created; // null: the service gave no time
        // Position in the party table, or -1 when no supplier was recognised; the suggested third
        // party is then null.
        int party;
        long long net;
    };
    // The order matters: the position gives the import's number and its date, from 15 to 22
    // November. The first row must stay the ready original, since the first duplicate, with the
    // same party and amount, points back at it.
    static constexpr std::array<ImportPlan, 8> kImports{{
        {"facture-quincaillerie-0412.pdf", "ready", "2025-11-18T08:40:00Z", 2, 48250},
        {"facture-gilson-novembre.pdf", "ready", "2025-11-19T14:05:00Z", 6, 129900},
        {"ticket-station-1811.jpg", "ready", nullptr, 9, 5480},
        {"office-plus-2025-118.pdf", "needs_review", "2025-11-20T09:12:00Z", 7, 23400},
        {"scan-sans-titre.pdf", "needs_review", nullptr, -1, 8800},
        {"delcourt-impression.pdf", "needs_review", "2025-11-21T16:30:00Z", 8, 61000},
        {"facture-quincaillerie-0412-copie.pdf", "duplicate", "2025-11-22T07:55:00Z", 2, 48250},
        {"aciers-hainaut-double.pdf", "duplicate", "2025-11-22T08:02:00Z", 3, 310000},
    }};
    // Id of the import that the next duplicate refers to, 0 for none. It is set after the first
    // row is kept and cleared once used.
    std::int64_t firstReady = 0;
    for (std::size_t i = 0; i < kImports.size(); ++i) {
        const ImportPlan& plan = kImports[i];
        const InboxParty* party = plan.party >= 0 ? &parties[static_cast<std::size_t>(plan.party)] : nullptr;
        const long long vat = inboxVat(plan.net, 21);
        const std::string number = "IMP-VDAM-" + inboxDigits(static_cast<long long>(i) + 1, 3);
        // The plan's parties have no name in the table, so a general word stands in for them. The
        // total drops the cents: 48250 net with 10133 VAT is 58383 and prints as 583 EUR.
        std::string pdf = simplePdf({plan.name, party ? (party->name ? party->name : "Fournisseur") : "",
                                     "Total: " + std::to_string((plan.net + vat) / 100) + " EUR"});
        // Measured now, because the content is moved away when the record is kept.
        const auto size = static_cast<std::int64_t>(pdf.size());
        Json extracted = {
            {"document_type", plan.party == 9 ? "receipt" : "invoice"},
            {"direction", "purchase"},
            {"counterparty", {{"name", party && party->name ? Json(party->name) : Json(nullptr)}}},
            {"number", std::string(plan.status) == "duplicate" && plan.party == 2 ? "IMP-VDAM-001" : number},
            {"date", "2025-11-" + inboxDigits(15 + static_cast<long long>(i), 2)},
            {"due_date", nullptr},
            {"currency", "EUR"},
            {"lines", Json::array({{{"description", "Fournitures"},
                                    {"quantity", 1},
                                    {"unit_price", money(plan.net)},
                                    {"vat_rate", 21},
                                    {"amount_net", money(plan.net)},
                                    {"amount_vat", money(vat)},
                                    {"amount_gross", money(plan.net + vat)}}})},
            {"totals", {{"net", money(plan.net)}, {"vat", money(vat)}, {"gross", money(plan.net + vat)}}},
            {"confidence", std::string(plan.status) == "needs_review" ? 0.54 : 0.91},
            {"language", "fr"}};
        Json body = {{"batch_id", "seed-VDAM-inbox"},
                     {"original_name", plan.name},
                     {"mime", "application/pdf"},
                     {"size", size},
                     {"kind", std::string(plan.name).ends_with(".jpg") ? "image" : "pdf"},
                     {"status", plan.status},
                     {"progress", 100},
                     {"step", "done"},
                     {"engine", "builtin"},
                     {"extracted", std::move(extracted)},
                     {"warnings",
                      std::string(plan.status) == "needs_review" ? Json::array({Json{
                          {"code", "low_confidence"}, {"message", "Some fields could not be read with confidence."}}})
                                                                 : Json::array()},
                     {"error", nullptr},
                     {"suggested_third_party_id", party ? Json(party->id) : Json(nullptr)},
                     {"suggested_third_party_via", party ? Json("vat") : Json(nullptr)},
                     {"suggested_direction", "purchase"},
                     {"imported_document_id", nullptr},
                     {"brevalund_document_id", nullptr},
                     {"created_at", plan.created ? Json(plan.created) : Json(nullptr)},
                     {"duplicates", Json::array()},
                     {"duplicate_level", nullptr}};
        if (std::string(plan.status) == "duplicate" && firstReady) {
            // A copy of the first ready import: an exact duplicate with its candidate.
            body["duplicate_of_import_id"] = firstReady;
            body["duplicate_level"] = "exact";
            body["duplicates"] = Json::array({Json{{"type", "import"},
                                                   {"id", firstReady},
                                                   {"score", 97},
                                                   {"level", "exact"},
                                                   {"reasons", Json::array({"same_number", "same_amount"})},
                                                   {"number", "IMP-VDAM-001"}}});
            firstReady = 0; // the second duplicate has neither candidates nor level
        }
        const KeptRecord r =
            keepRecord(db, "document_import", companyId, std::nullopt, std::move(body), {}, std::move(pdf));
        if (i == 0)
            firstReady = r.id;
    }
}

} // namespace kvts
