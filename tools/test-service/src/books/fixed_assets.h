#pragma once
// The fixed-asset register of a dossier (books/routes_reports.cpp): the canned assets, those the
// dossier created, and their depreciation plans year by year.
#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

namespace kvts {

using Json = nlohmann::ordered_json;

class Database;

// The dossier's canned fixed assets (ids 801 to 806), one depreciation line per year of their life
// while held: the lines of closed years, of years before the books booked, and of the years
// whose depreciation was booked (bookDepreciationYear).
bool fixedAssetOf(std::int64_t assetId);
std::vector<std::int64_t> fixedAssetIds();
Json fixedAssetJson(Database& db, std::int64_t companyId, std::int64_t assetId);
// An asset the dossier created (a workspace item "fixed_asset") with its depreciation plan, made
// from its cost less residual value, life, method and pro rata temporis, and booked like the
// canned ones.
Json createdFixedAssetJson(Database& db, std::int64_t companyId, Json asset);
// Remembers that a fiscal year's depreciation of an asset was booked.
void bookDepreciationYear(Database& db, std::int64_t companyId, std::int64_t assetId, std::int64_t fiscalYearId);

} // namespace kvts
