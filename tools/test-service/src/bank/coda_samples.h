#pragma once
// Public sample statements in the Belgian CODA format, served as the raw files of the seeded CODA
// records, and the few fields of their records 1 and 8 the seed describes them with.
#include <optional>
#include <string>
#include <vector>

namespace kvts {

struct CodaSample {
    std::string fileName;
    std::string bytes;
};
const std::vector<CodaSample>& codaSamples();

// What records 1 and 8 of a CODA file say (test tooling only: the client never reads CODA).
struct CodaSummary {
    int statementNumber = 0;
    std::string account;        // the Belgian account number of record 1, 12 digits
    long long openingCents = 0; // signed
    std::string openingDate;    // yyyy-MM-dd
    long long closingCents = 0;
    std::string closingDate;
    int movements = 0; // records 21
};
std::optional<CodaSummary> readCodaSummary(const std::string& bytes);
// "BE68539007547034" from "539007547034".
std::string belgianIban(const std::string& account);

} // namespace kvts
