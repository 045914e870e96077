#pragma once
// What the offline layer must know of the books (entries, journals, the chart of accounts,
// recurring entries, analytic codes, fixed assets, the dossier's history and its figures):
// what a download fetches of them, which of their writes may be queued, and the records a
// queued entry, journal or fixed asset is answered with.
#include <cstdint>
#include <optional>

#include "models/json_read.h"
#include "offline/offline_contract.h"

namespace kv {

OfflineContract booksOfflineContract();

// How an entry line or a document line shows the account it books on: its id, number,
// label and type as cached, else the id alone with blank texts.
Json accountReference(const std::optional<Json>& account, std::optional<std::int64_t> id);

} // namespace kv
