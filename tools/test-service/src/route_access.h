#pragma once
// Who may reach a firm or a dossier, for the route files: each check answers the request
// itself (401, 403 or 404) when it fails and then gives none.
#include <cstdint>
#include <optional>
#include <string>

namespace httplib {
struct Request;
struct Response;
} // namespace httplib

namespace kvts {

class Database;

struct FirmMembership {
    std::int64_t userId = 0;
    std::int64_t firmId = 0;
    std::string role; // the member's firm role
    bool canManage() const { return role == "admin" || role == "manager"; }
};

struct CompanyAccess {
    std::int64_t userId = 0;
    std::int64_t companyId = 0;
};

// The signed-in user as an active member of the firm of that public token; 404 for a firm
// that is unknown or not his.
std::optional<FirmMembership> requireFirmMembership(Database& db, const httplib::Request& req, httplib::Response& res,
                                            const std::string& firmToken);
// The same, and the member must manage the firm (admin or manager); 403 otherwise.
std::optional<FirmMembership> requireFirmManagement(Database& db, const httplib::Request& req, httplib::Response& res,
                                             const std::string& firmToken);
// A dossier the signed-in user may open; 404 for a dossier that is unknown or not his.
std::optional<CompanyAccess> requireCompany(Database& db, const httplib::Request& req, httplib::Response& res,
                                            const std::string& companyToken);

} // namespace kvts
