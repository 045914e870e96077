#pragma once
// What a party's sheet sends of a party, kept as a real service keeps it: each key the body
// holds is written, each key it leaves out stays as it was, a null clears what may be empty,
// and the fields that always hold a value (code, name, country, currency, VAT status) keep
// theirs when the body sends null or an empty text. Read back by thirdPartyJson.
#include <cstdint>

#include "core/records_json.h"

namespace kvts {

class Database;
class FieldErrors;

// Checks the body's values (texts are texts, whole numbers are whole numbers, a default VAT
// code or account belongs to the dossier); adds what is wrong to `errors` and writes nothing then.
void checkPartyFields(Database& db, std::int64_t companyId, const Json& body, FieldErrors& errors);
// Writes the checked body over the party.
void writePartyFields(Database& db, std::int64_t partyId, const Json& body);

} // namespace kvts
