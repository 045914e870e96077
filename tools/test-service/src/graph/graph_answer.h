#pragma once
// The relationship graph of a dossier, made from its records: its parties, documents, bank
// movements (the entries of its financial journals) and other entries, with the links between
// them. A dossier may be switched to a made-up graph of n nodes for the sizes tests and the
// benchmark need (`POST /v1/companies/{c}/graph/__seed {"nodes": n, "limit": n?}`; 0 goes back).
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace httplib {
struct Request;
}

namespace kvts {

class Database;
using Json = nlohmann::ordered_json;

// GET .../graph with "focus" and "depth", or "from", "to" and "open_only". `root`: the
// service's own address, for the thumbnails' absolute links.
Json graphAnswer(Database& db, std::int64_t companyId, const httplib::Request& req, const std::string& root);
// Switches a dossier to a made-up graph of `nodes` nodes (none with 0) cut at `limit`.
void setGraphSize(Database& db, std::int64_t companyId, int nodes, int limit);
// The bytes of a thumbnail: a small PNG.
const std::string& graphThumbnailPng();

} // namespace kvts
