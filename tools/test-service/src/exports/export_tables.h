#pragma once
// The table an export's workbook holds, shaped as its kind says: the lines of the journals it
// names, the ledger by account, the trial balance, the balance by period, the statements, the
// parties' balances and aged balances, the customer listing, the VAT grids, the fixed assets,
// the chart of accounts. Headers are the French ones of the service's own files; amounts are
// numbers, not texts.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace kvts {

using Json = nlohmann::ordered_json;

class Database;

struct ExportCell {
    std::string text;
    std::optional<std::int64_t> cents; // an amount: written as a number
};

struct ExportTable {
    std::vector<std::string> header;
    std::vector<std::vector<ExportCell>> rows;
};

// The table of export `code` for the dossier, filtered by "fiscal_year_id", "from", "to" (and
// "as_of" for the aged balances); none for a kind that has no table of its own.
std::optional<ExportTable> exportTable(Database& db, std::int64_t companyId, const std::string& code,
                                       const Json& filter);
// The table as lines of text for a page: its header, then up to `rows` of its rows, cells
// separated by " | " and amounts written "1 234,50".
std::vector<std::string> exportLines(const ExportTable& table, std::size_t rows);
// The workbook of that table, one sheet named `sheetName`.
std::string exportWorkbook(const std::string& sheetName, const ExportTable& table);

} // namespace kvts
