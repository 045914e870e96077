#pragma once
// The official status the stand-in gives each dossier: one of a fixed set of cases chosen by
// the dossier's id, so that the seeded dossiers show every case of the status card in turn
// (the first one ceased with debts, the second under the franchise scheme, ...), and the rows
// the firm's dashboard lists.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace kvts {

using Json = nlohmann::ordered_json;

class Database;

namespace compliance {

// How many cases there are; dossier id n shows case (n - 1) modulo this.
inline constexpr int kCases = 8;
// The "data" of a dossier's compliance answer, with the date of its last refresh when it had
// one; `checkedAt` records a refresh made now.
Json dossierState(Database& db, std::int64_t companyId, const std::string& checkedAt = {});
// Records a refresh of the dossier's official status at that time.
void recordCheck(Database& db, std::int64_t companyId, const std::string& checkedAt);
// The dashboard's row of a dossier.
Json dashboardRow(Database& db, std::int64_t companyId);
// Whether an alert code counts for "with alerts" (the two routine ones do not).
bool counts(const std::string& code);

} // namespace compliance
} // namespace kvts
