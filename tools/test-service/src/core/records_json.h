#pragma once
// The service's JSON objects, written from the database.
//
// Each writer emits the keys in the order the client reads them; an optional value the
// service does not have is JSON null. Amounts go out as JSON numbers in currency units
// (cents / 100), rates as integers when they are whole, dates as "YYYY-MM-DD" and
// instants as ISO 8601 texts in UTC. A writer given an id that does not exist throws
// std::out_of_range; route handlers check existence (and access) before they write.
#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace kvts {

using Json = nlohmann::ordered_json;

class Database;

// JSON the service wrote into its own tables, read with the client's reader (kv::parseJson).
// A text it cannot read is the service's own fault: std::runtime_error.
Json storedJson(std::string_view text);

// The signed-in user with the firms he belongs to and those he may manage.
Json currentUserJson(Database& db, std::int64_t userId);

// One dossier with its fiscal years (and periods), journals and activity codes.
Json companyJson(Database& db, std::int64_t companyId);
Json fiscalYearJson(Database& db, std::int64_t fiscalYearId);
Json journalJson(Database& db, std::int64_t journalId);
Json accountJson(Database& db, std::int64_t accountId);
Json vatCodeJson(Database& db, std::int64_t vatCodeId);
Json thirdPartyJson(Database& db, std::int64_t thirdPartyId);
Json documentJson(Database& db, std::int64_t documentId);
// Every document of the dossier, newest document date first, each only with its "id" and the
// members a list filters and sorts on (type, direction, status, dates, number, subject, party,
// amounts, paid, origin), valued as documentJson writes them: a route narrows and orders these,
// then writes the documents of its page alone with documentJson.
std::vector<Json> companyDocumentKeysJson(Database& db, std::int64_t companyId);
Json journalEntryJson(Database& db, std::int64_t entryId);
// The same for a list of entries: each journal is written once for the whole list (with its
// count of entries and next number, which walk every entry of the journal) and copied into the
// entries that name it.
class JournalEntriesJson {
public:
    explicit JournalEntriesJson(Database& db) : m_db(db) {}
    Json entry(std::int64_t entryId);

private:
    Database& m_db;
    std::map<std::int64_t, Json> m_journals;
};

// A firm as its administration screens see it; `viewerId` decides "can_manage" and the
// password-reset permissions of its members.
Json firmJson(Database& db, std::int64_t firmId, std::int64_t viewerId);
Json firmMemberJson(Database& db, std::int64_t firmId, std::int64_t userId, std::int64_t viewerId);

// The dossiers a user may open, by name: those of firms where he works on every dossier,
// and those he is assigned to.
std::vector<std::int64_t> visibleCompanyIds(Database& db, std::int64_t userId);

} // namespace kvts
