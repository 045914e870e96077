#pragma once
// The tables of the test service. Columns carry the service's JSON key names where a
// record has one, so the writers in records_json.cpp read like the records they build.
// Amounts are integer cents (`*_cents`), dates "YYYY-MM-DD", instants ISO 8601 in UTC.
namespace kvts {

class Database;

// Makes `db` an empty database of ours: a fresh file or a database this service made
// before (which is wiped). Throws DatabaseError for a non-empty file of someone else's.
void prepareDatabase(Database& db);

// Creates every table and index; the database must be empty.
void createSchema(Database& db);

} // namespace kvts
