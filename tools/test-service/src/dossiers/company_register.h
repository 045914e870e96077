#pragma once
// The public register the look-ups read and a dossier takes its sheet from: the seeded
// dossiers themselves and a few Belgian, French and Luxembourg companies besides.
#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace kvts {

class Database;

struct RegisterEntry {
    std::string name;
    std::string enterpriseNumber;
    std::string vatNumber;
    std::string country;
    std::string postalCode;
    std::string city;
    std::string street;
    std::string houseNumber;
    std::optional<std::int64_t> dossierId = std::nullopt; // the register knows it as this dossier
};

// The company whose enterprise or VAT number is `number` once both are reduced to letters and
// digits; none when the register knows none.
std::optional<RegisterEntry> findRegisteredCompany(Database& db, std::string_view number);

// The register's status of an active company, {"code": "AC", "label", "active": true}, its
// label worded in `language` as the service words its texts; and that label alone.
nlohmann::ordered_json activeRegisterStatus(const std::string& language);
std::string activeRegisterLabel(const std::string& language);

} // namespace kvts
