#pragma once
// The demo data every test service starts with, and the facts tests need about it.
//
// One firm with two members (an admin who works on every dossier and a collaborator
// assigned to three), seven dossiers (five of the Belgian pack, one French, one
// Luxembourg), each with two fiscal years and their monthly periods, a chart of a few
// accounts, VAT codes, journals, customers and suppliers, documents and entries; a
// company user of one dossier who signs in with an authenticator second factor; and
// the demo account that /auth/demo signs in.
//
// Ids and public tokens are the same on every run. Seeding is data-driven from the
// tables in seed.cpp so more firms and dossiers can be added there.
#include <cstdint>
#include <string>
#include <vector>

namespace kvts {

class Database;

// Secrets of the seeded accounts. Settings, not constants: the program takes them from
// its environment, in-process tests from TestService::Options.
struct SeedOptions {
    // The password of every seeded account that signs in with one.
    std::string password = "kestravon-test";
    // The one authenticator code the second factor accepts.
    std::string totpCode = "123456";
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

struct SeedFacts {
    std::int64_t firmId = 0;
    std::string firmToken;
    std::string firmName;

    SeedUser admin;        // firm role "admin", works on every dossier
    SeedUser collaborator; // firm role "encoder", assigned to three dossiers
    SeedUser totpUser;     // company user of one dossier, authenticator second factor
    SeedUser demoUser;     // the demo account; it has no password

    std::vector<SeedDossier> dossiers;             // in seeding order: BE x5, FR, LU
    std::vector<std::string> collaboratorDossiers; // public tokens
    std::vector<std::string> totpUserDossiers;
    std::vector<std::string> demoDossiers;

    // The dossier-list account: administrator of one firm, encoder of another, 300 dossiers.
    SeedUser listUser;
    std::vector<std::string> listFirmTokens; // the firm he manages, then the other
    std::vector<std::string> listDossiers;   // public tokens, in seeding order

    const SeedDossier* dossier(const std::string& publicToken) const;
};

// Fills an empty database that has the schema; runs in one transaction.
SeedFacts seedDemoData(Database& db, const SeedOptions& options);
// The imports, bank lines, statement files, card statements and drafts of every dossier.
void seedDocumentFlows(Database& db);
// The fiduciary workspace, messenger, agenda and notification items (workspace_items.h).
void seedWorkspaceItems(Database& db, const SeedFacts& facts);
// Two more firms and an accountant of both with 300 dossiers (seed_dossier_list.cpp).
void seedDossierList(Database& db, SeedFacts& facts);

} // namespace kvts
