#pragma once
// The messenger's seed: a dossier linked to the sibling product with a long group thread,
// private conversations and the people of its company, a dossier that is not linked, and
// dossiers whose unread counts are 0 and 120. KV_TS_MESSENGER_MESSAGES sets the length of
// the long thread (130 by default).
#include <nlohmann/json.hpp>

#include <string>

namespace kvts {

class Database;
struct SeedFacts;

void seedMessenger(Database& db, const SeedFacts& facts);
// The classes a filing may be corrected to, with their folder names.
const nlohmann::ordered_json& messengerFilingOptions();
// A picture with a transparent background and white letters, and an opaque photograph.
const std::string& messengerLogoPng();
const std::string& messengerPhotoPng();
// File bytes kept in a JSON item: as hexadecimal text, since a JSON text holds no raw bytes.
std::string messengerStoredBytes(const std::string& bytes);
std::string messengerBytesOf(const std::string& stored);

} // namespace kvts
