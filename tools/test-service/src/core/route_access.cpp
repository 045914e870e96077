/*
 * Turns a session and a public token into an access record, or into an error answer already
 * written to the response. The firm and dossier checks both start from the session, then look the
 * token up together with what that user may reach. withDossier() and withFirm() wrap a route
 * handler so that the check and the handler run inside one store.run() call, on the same Database.
 */
#include "core/route_access.h"

#include "core/database.h"
#include "core/http_util.h"
#include "core/records_json.h"
#include "core/sessions.h"
#include "core/wording.h"

#include <httplib.h>

#include <algorithm>
#include <charconv>

namespace kvts {

namespace {

// Both forms are a 404 with the same text; only the "not_found" code differs.
void refuse(httplib::Response& res, const char* message, Refusal refusal)
{
    if (refusal == Refusal::messageAndCode)
        sendError(res, 404, message, "not_found");
    else
        sendError(res, 404, message);
}

} // namespace

std::optional<FirmMembership> requireFirmMembership(Database& db, const httplib::Request& req, httplib::Response& res,
                                                    const std::string& firmToken, Refusal refusal)
{
    const auto session = requireSession(db, req, res);
    if (!session)
        return std::nullopt;
    // The join demands the firm and an active membership in one row, so an unknown token, a
    // stranger and a deactivated member all give no row and the same 404.
    auto q = db.prepare(R"sql(
        SELECT f.id, m.role FROM firms f JOIN firm_members m ON m.firm_id = f.id
        WHERE f.public_token = ? AND m.user_id = ? AND m.is_active = 1;)sql");
    if (!q.with(firmToken, session->userId).step()) {
        refuse(res, "Firm not found.", refusal);
        return std::nullopt;
    }
    return FirmMembership{session->userId, q.integer(0), q.text(1), firmToken};
}

std::optional<FirmMembership> requireFirmManagement(Database& db, const httplib::Request& req, httplib::Response& res,
                                                    const std::string& firmToken)
{
    auto access = requireFirmMembership(db, req, res, firmToken);
    // Only an active member gets this far, so the 403 tells nobody else that the firm exists.
    if (access && !access->canManage()) {
        sendError(res, 403, "Only the firm's administrators may do this.");
        return std::nullopt;
    }
    return access;
}

std::optional<DossierContext> openDossier(Database& db, const httplib::Request& req, httplib::Response& res,
                                          const std::string& dossierToken, Refusal refusal)
{
    const auto session = requireSession(db, req, res);
    if (!session)
        return std::nullopt;
    auto q = db.prepare("SELECT id FROM companies WHERE public_token = ?;");
    if (q.with(dossierToken).step()) {
        const auto id = q.integer(0);
        // The token alone grants nothing: its id must also be among the companies this user can
        // see. Failing either test falls through to the one refusal below.
        const auto visible = visibleCompanyIds(db, session->userId);
        if (std::find(visible.begin(), visible.end(), id) != visible.end())
            return DossierContext{session->userId, id, dossierToken, answerLanguage(db, req, session->userId)};
    }
    refuse(res, "Dossier not found.", refusal);
    return std::nullopt;
}

std::function<void(const httplib::Request&, httplib::Response&)> withDossier(DataStore& store, DossierRoute handler,
                                                                             Refusal refusal)
{
    // The store is held by reference and must outlive the route; the handler is moved in, so the
    // route owns it.
    return [&store, handler = std::move(handler), refusal](const httplib::Request& req, httplib::Response& res) {
        store.run([&](Database& db) {
            // matches[0] is the whole path, so the first capture group is at index 1.
            const std::string token = req.matches.size() > 1 ? req.matches[1].str() : std::string();
            if (const auto dossier = openDossier(db, req, res, token, refusal))
                handler(db, *dossier, req, res);
        });
    };
}

std::function<void(const httplib::Request&, httplib::Response&)> withFirm(DataStore& store, FirmRoute handler,
                                                                          Refusal refusal)
{
    return [&store, handler = std::move(handler), refusal](const httplib::Request& req, httplib::Response& res) {
        store.run([&](Database& db) {
            const std::string token = req.matches.size() > 1 ? req.matches[1].str() : std::string();
            if (const auto firm = requireFirmMembership(db, req, res, token, refusal))
                handler(db, *firm, req, res);
        });
    };
}

std::int64_t captureId(const httplib::Request& req, std::size_t index)
{
    if (req.matches.size() <= index)
        return 0;
    const std::string text = req.matches[index].str();
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must fill the whole group: "42" gives 42, while "42x" stops before the x and
    // gives 0. Empty or overflowing text sets an error and also gives 0. A leading minus is
    // accepted, so "-5" gives -5.
    return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

} // namespace kvts
