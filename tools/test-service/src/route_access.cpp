/*
 * Turns a request and a public token into the ids a route works with, or answers the request and
 * gives nothing. Each check starts from the session and then looks up the firm or dossier for that
 * user, so a caller must stop when it gets no value, because the response is already filled in.
 */
#include "route_access.h"

#include "database.h"
#include "http_util.h"
#include "records_json.h"
#include "sessions.h"

#include <httplib.h>

#include <algorithm>

namespace kvts {

std::optional<FirmMembership> requireFirmMembership(Database& db, const httplib::Request& req, httplib::Response& res,
                                            const std::string& firmToken)
{
    const auto session = requireSession(db, req, res);
    if (!session)
        return std::nullopt;
    auto q = db.prepare(R"sql(
        SELECT f.id, m.role FROM firms f JOIN firm_members m ON m.firm_id = f.id
        WHERE f.public_token = ? AND m.user_id = ? AND m.is_active = 1;)sql");
    // Membership is part of the query, so an unknown firm, another's firm and an inactive
    // membership all give the same 404.
    if (!q.with(firmToken, session->userId).step()) {
        sendError(res, 404, "Firm not found.");
        return std::nullopt;
    }
    return FirmMembership{session->userId, q.integer(0), q.text(1)};
}

std::optional<FirmMembership> requireFirmManagement(Database& db, const httplib::Request& req, httplib::Response& res,
                                             const std::string& firmToken)
{
    auto access = requireFirmMembership(db, req, res, firmToken);
    // The first test matters: without a membership the answer is already written and must not be
    // overwritten with a 403.
    if (access && !access->canManage()) {
        sendError(res, 403, "Only the firm's administrators may do this.");
        return std::nullopt;
    }
    return access;
}

std::optional<CompanyAccess> requireCompany(Database& db, const httplib::Request& req, httplib::Response& res,
                                            const std::string& companyToken)
{
    const auto session = requireSession(db, req, res);
    if (!session)
        return std::nullopt;
    auto q = db.prepare("SELECT id FROM companies WHERE public_token = ?;");
    if (q.with(companyToken).step()) {
        const auto id = q.integer(0);
        // An existing dossier outside this list falls through to the same 404 as an unknown token.
        const auto visible = visibleCompanyIds(db, session->userId);
        if (std::find(visible.begin(), visible.end(), id) != visible.end())
            return CompanyAccess{session->userId, id};
    }
    sendError(res, 404, "Dossier not found.");
    return std::nullopt;
}

} // namespace kvts
