#pragma once
// What the file import makes of a bank statement file: CODA 2.x (records 1, 21, 8 and 9) or
// camt.053 (its Stmt elements), one statement line each with its balances and checks, and the
// movements as bank transactions of the dossier.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace kvts {

using Json = nlohmann::ordered_json;

struct ImportedStatementFile {
    std::string kind; // "coda" or "camt.053"
    Json statements = Json::array();
    std::vector<Json> movements; // value date, amount in cents, communication, account
};

// None for a file of neither format.
std::optional<ImportedStatementFile> readStatementFile(const std::string& content);

} // namespace kvts
