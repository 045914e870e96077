#pragma once
// What the parties list shows of a party beyond the shared table: its last Peppol check and
// the register's dates. They live beside the table, as the retention facts do.
#include <cstdint>
#include <string>

#include "core/records_json.h"

namespace kvts {

class Database;

void ensurePartyListFacts(Database& db);
// Lays the party's facts over its record (nothing when it has none).
void layPartyListFacts(Database& db, Json& party);
void notePeppolCheck(Database& db, std::int64_t partyId, bool registered, const std::string& at);
// Whether the party's last Peppol check is at or after `since` (an ISO text).
// A week before now, as an ISO text: older checks are stale.
std::string peppolStaleLimit();
bool isPeppolCheckFresh(Database& db, std::int64_t partyId, const std::string& since);

} // namespace kvts
