#pragma once
// The demo data every test service starts with, and the facts tests need about it.
//
// One firm with two members (an admin who works on every dossier and a collaborator
// assigned to three), eight dossiers (five of the Belgian pack, one French, one
// Luxembourg, then a Belgian one whose documents inbox holds 1,200 documents), each with two fiscal years and their monthly periods, a chart of a few
// accounts, VAT codes, journals, customers and suppliers, documents and entries; a
// company user of one dossier who signs in with an authenticator second factor; and
// the demo account that /auth/demo signs in.
//
// Ids and public tokens are the same on every run. Seeding is data-driven from the
// tables in seed.cpp so more firms and dossiers can be added there; the seeds of one area
// (seed_<area>.cpp) sit in that area's folder.
#include <cstdint>
#include <string>
#include <vector>

namespace kvts {

class Database;

// Secrets of the seeded accounts, and how much the exports' catalogue ties to a fiscal year.
// Settings, not constants: the program takes the secrets from its environment and the rest from
// its arguments, in-process tests from TestService::Options.
struct SeedOptions {
    // The password of every seeded account that signs in with one.
    std::string password = "kestravon-test";
    // The one authenticator code the second factor accepts.
    std::string totpCode = "123456";
    // When not empty, the exports' codes the catalogue keeps as belonging to a fiscal year;
    // every other row says "fiscal_year": false. A client's offline download keeps a copy of
    // each format of each year export, one file request after another at the client's pace: the
    // end-to-end journeys' service names only the exports a device cannot make itself for a
    // past or closed year (the balances and the financial statements), so each of their
    // downloads fetches ten copies instead of fifty.
    std::vector<std::string> yearExports;
};

struct SeedUser {
    std::int64_t id = 0;
    std::string name;
    std::string email;
};

struct SeedDossier {
    std::int64_t id = 0;
    std::string publicToken;
    std::string name;
    std::string countryPack;
};

// The documents inbox at a realistic size: "Vandamme Ateliers SRL", which the firm's admin
// works on. Fiscal year 2025 (open, January locked) holds exactly 1,200 documents; 2024 is
// closed and holds a few booked ones. Counts of the seed, for tests that filter it:
struct SeedDocumentsInbox {
    std::int64_t companyId = 0;
    std::string token;
    std::int64_t customerWith500 = 0;       // a third party with exactly 500 documents in 2025
    std::int64_t supplierWith450 = 0;       // a third party with exactly 450 documents in 2025
    std::int64_t sourceDeletedSupplier = 0; // its documents carry a "source_deleted" warning
    std::int64_t vatInvalidSupplier = 0;    // its documents carry a "vat_invalid_zero_rated" warning
    std::int64_t receiptsSupplier = 0;      // the fuel station whose tickets are the "receipts"
    // Another dossier (Dr Dubois' practice) none of whose reading engines is configured.
    std::string dossierWithoutEngines;
    static constexpr int kYearDocuments = 1200;
    static constexpr int kPending = 500;
    static constexpr int kBooked = 560;
    static constexpr int kIgnored = 100;
    static constexpr int kMerged = 40;
};

// The parties list at a realistic size, in the fourth dossier (seed_third_parties.cpp).
struct SeedPartyList {
    static constexpr int kCustomers = 600;
    static constexpr int kSuppliers = 400;
    std::string token;
    std::int64_t firstCustomer = 0;    // the first seeded customer: used by the books
    std::int64_t firstSupplier = 0;    // the first seeded supplier
    std::int64_t inactiveCustomer = 0; // a customer the register calls inactive
    std::int64_t retainedSupplier = 0; // a supplier under the 30bis rules
    std::int64_t unusedCustomer = 0;   // a customer no entry uses: it may be deleted
    int entries = 0;                   // the open invoices booked for them, one entry each
};

struct SeedFacts {
    std::int64_t firmId = 0;
    std::string firmToken;
    std::string firmName;

    SeedUser admin;        // firm role "admin", works on every dossier
    SeedUser collaborator; // firm role "encoder", assigned to three dossiers
    SeedUser totpUser;     // company user of one dossier, authenticator second factor
    SeedUser demoUser;     // the demo account; it has no password

    std::vector<SeedDossier> dossiers;             // in seeding order: BE x5, FR, LU, the inbox (BE)
    std::vector<std::string> collaboratorDossiers; // public tokens
    std::vector<std::string> totpUserDossiers;
    std::vector<std::string> demoDossiers;
    // The demonstration's own firm, which the demo account runs; its dossiers are the two
    // above, reviewed as the firm's clients.
    std::string demoFirmToken;

    // The dossier-list account: administrator of one firm, encoder of another, 300 dossiers.
    SeedUser listUser;
    std::vector<std::string> listFirmTokens; // the firm he manages, then the other
    std::vector<std::string> listDossiers;   // public tokens, in seeding order

    // The dossier of the large documents inbox (seed_documents_inbox.cpp), the last of `dossiers`.
    SeedDocumentsInbox inbox;
    SeedPartyList partyList;

    const SeedDossier* dossier(const std::string& publicToken) const;
};

// A Belgian enterprise number "0123.456.789" made of the eight digits of `base` and their check
// digits (97 minus their remainder by 97).
std::string beEnterpriseNumber(long long base);
// "BE" and the enterprise number's ten digits.
std::string vatFromEnterpriseNumber(const std::string& enterpriseNumber);

// Fills an empty database that has the schema; runs in one transaction.
SeedFacts seedDemoData(Database& db, const SeedOptions& options);
// The imports, bank lines, statement files, card statements and drafts of every dossier.
void seedDocumentFlows(Database& db);
// The 1,200 documents, extra third parties and imports of the inbox dossier (the last one).
void seedDocumentsInbox(Database& db, SeedFacts& facts);
// The 300 bank lines of the inbox dossier (seed_bank.cpp).
void seedBankRegister(Database& db, const SeedFacts& facts);
// Suspected duplicate documents and imports of each level in the third dossier (seed_duplicates.cpp).
void seedDuplicates(Database& db, const SeedFacts& facts);
// The fiduciary workspace, messenger, agenda and notification items (workspace_items.h).
void seedWorkspaceItems(Database& db, const SeedFacts& facts);
// Two more firms and an accountant of both with 300 dossiers (seed_dossier_list.cpp).
void seedDossierList(Database& db, SeedFacts& facts);
// The firm team of the administration screens (firm_admin/seed_firm_team.cpp).
void seedFirmTeam(Database& db, const SeedFacts& facts, const std::string& password);
// What the entry forms need beyond the books: every VAT rate both ways, parties under retention (seed_books.cpp).
void seedEntryForms(Database& db, const SeedFacts& facts);
// 600 customers and 400 suppliers with their open invoices in the fourth dossier (seed_third_parties.cpp).
void seedThirdPartyList(Database& db, SeedFacts& facts);
// seed_third_parties.cpp, once the books are seeded: the reminders the follow-up sent for the
// customers' overdue open invoices (by days overdue) and the contact persons of the parties.
void seedPartyFollowUp(Database& db);
// seed_bank_files.cpp: CODA samples and card statements of the second dossier.
void seedBankFiles(Database& db);
// seed_year_books.cpp: a whole year of books (2024) in the second dossier, VAT codes and bases on its lines.
void seedYearBooks(Database& db, const SeedFacts& facts);
// The entries of that year: 36 invoices, one reversal, 16 purchases, 45 bank movements, one
// regularisation.
inline constexpr int kYearBooksEntries = 99;

} // namespace kvts
