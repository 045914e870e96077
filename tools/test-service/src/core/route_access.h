#pragma once
// Who may reach a firm or a dossier, for the route files: each check answers the request
// itself (401, 403 or 404) when it fails and then gives none.
//
// Every route under "/v1/companies/<token>" opens its dossier through openDossier() (or
// withDossier(), which also takes the data lock), so a dossier that does not exist and one
// the user may not open are refused alike and tokens of other firms cannot be probed.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace httplib {
struct Request;
struct Response;
} // namespace httplib

namespace kvts {

class DataStore;
class Database;

// How a refused dossier or firm is answered: the older families send the message alone,
// the workspace families add the code "not_found". Clients read both, so both stay.
enum class Refusal { message, messageAndCode };

struct FirmMembership {
    std::int64_t userId = 0;
    std::int64_t firmId = 0;
    std::string role;  // the member's firm role
    std::string token; // the firm's public token
    bool canManage() const { return role == "admin" || role == "manager"; }
};

// A dossier the signed-in user may open.
struct DossierContext {
    std::int64_t userId = 0;
    std::int64_t companyId = 0;
    std::string token;           // the dossier's public token
    std::string language = "fr"; // what the service's texts are worded in (core/wording.h)
};

// The signed-in user as an active member of the firm of that public token; 404 for a firm
// that is unknown or not his.
std::optional<FirmMembership> requireFirmMembership(Database& db, const httplib::Request& req, httplib::Response& res,
                                                    const std::string& firmToken, Refusal refusal = Refusal::message);
// The same, and the member must manage the firm (admin or manager); 403 otherwise.
std::optional<FirmMembership> requireFirmManagement(Database& db, const httplib::Request& req, httplib::Response& res,
                                                    const std::string& firmToken);
// A dossier the signed-in user may open; 401 without a session, 404 for a dossier that is
// unknown or not his.
std::optional<DossierContext> openDossier(Database& db, const httplib::Request& req, httplib::Response& res,
                                          const std::string& dossierToken, Refusal refusal = Refusal::message);

// The handler of a route whose first path group is a dossier's public token: it runs under
// the store's lock once the dossier is open, openDossier() having answered otherwise.
using DossierRoute = std::function<void(Database&, const DossierContext&, const httplib::Request&, httplib::Response&)>;
std::function<void(const httplib::Request&, httplib::Response&)> withDossier(DataStore& store, DossierRoute handler,
                                                                             Refusal refusal = Refusal::message);

// The same for a route whose first path group is a firm's public token (any active member).
using FirmRoute = std::function<void(Database&, const FirmMembership&, const httplib::Request&, httplib::Response&)>;
std::function<void(const httplib::Request&, httplib::Response&)> withFirm(DataStore& store, FirmRoute handler,
                                                                          Refusal refusal = Refusal::message);

// The record id of path group `index`; 0 (which no record has) when it is missing or not a
// whole number that fits.
std::int64_t captureId(const httplib::Request& req, std::size_t index);

} // namespace kvts
