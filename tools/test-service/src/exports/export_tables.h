#pragma once
// The table an export's workbook and CSV file hold, shaped as its kind says: the lines of the
// journals it names, the ledger by account, the trial balance, the balance by period, the
// statements, the parties with their balances and aged balances, the customer listing, the
// intra-community listing, the VAT grids, the fixed assets, the chart of accounts, the
// documents. Headers are the French ones of the service's own files; amounts are numbers in a
// workbook, not texts.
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
// The table as the service's flat CSV: UTF-8 with a byte-order mark, ";" between fields, the
// header first, amounts written "-1234,50".
std::string exportCsv(const ExportTable& table);
// The workbook of export `code` holding that table: the statements on two sheets, "Bilan" and
// "Compte de résultats"; any other kind on one sheet named `sheetName`.
std::string exportWorkbook(const std::string& code, const std::string& sheetName, const ExportTable& table);

} // namespace kvts
