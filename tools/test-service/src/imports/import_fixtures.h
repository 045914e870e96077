#pragma once
// What the stand-in's analysis "reads" from an uploaded file, chosen by the file's name: the
// outcome of the analysis, how the party is recognised, the lines with their rates and the
// totals as printed. A name that is not in the table gets the plain purchase invoice of the
// dossier's first supplier. Tests and the journeys upload files under these names to reach
// each road of the review.
//
// Amounts are decimal texts ("10.004"), written into the JSON as numbers exactly as given,
// so the client's money rules meet the rounding edges untouched.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace kvts {

using Json = nlohmann::ordered_json;

class Database;

struct ImportFixtureLine {
    std::string description;
    std::string quantity; // "1" when the document shows none
    std::string unitPrice;
    std::string vatRate;   // percent, as printed ("21", "21.00")
    std::string amountNet; // as printed; may differ from quantity × price by a rounding
    std::string amountVat;
    std::string amountGross;
};

struct ImportFixture {
    std::string fileName; // matched without regard to case
    // The status the analysis ends on: "ready", "needs_review", "duplicate" or "error".
    std::string outcome = "ready";
    std::string engine = "builtin"; // "builtin", "ai" or "xml" (UBL files)
    // How the party is found in the dossier: "vat", "iban", "name" or "none" (a party the
    // dossier does not know yet, with its own VAT number and address).
    std::string partyBy = "vat";
    std::string documentType = "invoice";
    std::string direction = "purchase";
    std::string number; // empty: "IMP-<import id>"
    std::string date = "2025-03-12";
    std::string dueDate = "2025-04-11";
    std::string communication; // structured communication, empty when none
    std::vector<ImportFixtureLine> lines;
    // Totals as printed; empty texts: the sums of the lines.
    std::string totalNet;
    std::string totalVat;
    std::string totalGross;
    std::vector<std::string> warnings; // with outcome "needs_review"
    std::string error;                 // the import's "error" with outcome "error"
    std::string confidence = "0.88";
    bool noExtraction = false; // the analysis read nothing: "extracted" stays null
    // With outcome "duplicate": "probable" copies the number and gross amount of the dossier's
    // latest purchase document; an upload of bytes the dossier already holds is "exact"
    // whatever its name.
    std::string duplicateLevel;
};

// The whole table, in a fixed order.
const std::vector<ImportFixture>& importFixtures();
// The fixture of an uploaded file's name, or none.
const ImportFixture* findImportFixture(std::string_view fileName);

// The party a fixture names, as the dossier knows it (or the new party for "none").
struct FixtureParty {
    std::optional<std::int64_t> id; // the dossier's third party; none for a new party
    std::string name;
    std::optional<std::string> vatNumber;
    std::optional<std::string> iban;
    std::optional<std::string> address;
};
FixtureParty fixtureParty(Database& db, std::int64_t companyId, const ImportFixture& fixture);

// The "extracted" member of an import analysed under `fixture` (null for `noExtraction`).
// `content` is the uploaded file: a UBL invoice's own number, date, party and totals win over
// the fixture's when the file carries them.
Json fixtureExtraction(Database& db, std::int64_t companyId, const ImportFixture& fixture, std::int64_t importId,
                       const std::string& content);

// Reads a decimal text as a JSON number that prints back as the same digits.
Json decimalJson(const std::string& text);

} // namespace kvts
