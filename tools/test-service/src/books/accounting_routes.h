#pragma once
// The dossier's accounting families of routes: bookkeeping, history and trash, reports and
// year-end, VAT and Peppol, third parties, compliance. One file per family, in the folder of
// its area (books/, history/, vat/, third_parties/, compliance/: routes_<family>.cpp);
// registerAccountingRoutes() registers them all.
//
// Every dossier route runs under the data lock with the dossier opened for the signed-in
// user: no token answers 401, a dossier the user may not open (or that does not exist)
// answers 404, so tokens of other firms cannot be probed.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "books/fixed_assets.h"
#include "core/database.h"
#include "core/route_access.h"

namespace httplib {
struct Request;
struct Response;
} // namespace httplib

namespace kvts {

using Json = nlohmann::ordered_json;

class Router;
struct RouteContext;

using SessionHandler = std::function<void(Database&, std::int64_t userId, const httplib::Request&, httplib::Response&)>;

// Registers `handler` for `method` ("GET", "POST", "PUT", "PATCH", "DELETE") on
// "/v1/companies/<token>" followed by `tail` (a regular expression; its captures follow the
// token's in req.matches).
void onDossier(Router& router, RouteContext& context, const std::string& method, const std::string& tail,
               DossierRoute handler);
// The same for a path outside a dossier, with the signed-in user's id.
void onSession(Router& router, RouteContext& context, const std::string& method, const std::string& path,
               SessionHandler handler);

// An amount sent as a number or a text ("12.50") in cents; none when it is neither.
std::optional<std::int64_t> centsOf(const Json* value);
// Cents as currency units, a JSON number.
Json units(std::int64_t cents);
// Today in UTC, "YYYY-MM-DD".
std::string todayIso();

// The JSON of one period (as inside a fiscal year).
Json periodJson(Database& db, std::int64_t periodId);
// The dossier's fiscal year that contains `date` ("YYYY-MM-DD"); none when no year does.
std::optional<std::int64_t> fiscalYearOn(Database& db, std::int64_t companyId, const std::string& date);
// Whether a row with this id belongs to the dossier, for the tables that have a company_id.
bool journalOf(Database& db, std::int64_t journalId, std::int64_t companyId);
bool entryOf(Database& db, std::int64_t entryId, std::int64_t companyId);
bool accountOf(Database& db, std::int64_t accountId, std::int64_t companyId);
bool thirdPartyOf(Database& db, std::int64_t thirdPartyId, std::int64_t companyId);
bool fiscalYearOf(Database& db, std::int64_t fiscalYearId, std::int64_t companyId);

void registerAccountingRoutes(Router& router, RouteContext& context);

void registerBookkeepingRoutes(Router& router, RouteContext& context);
void registerJournalRoutes(Router& router, RouteContext& context);
void registerHistoryRoutes(Router& router, RouteContext& context);
void registerRecurringRoutes(Router& router, RouteContext& context);
void registerReportRoutes(Router& router, RouteContext& context);
void registerVatRoutes(Router& router, RouteContext& context);
void registerThirdPartyRoutes(Router& router, RouteContext& context);
void registerComplianceRoutes(Router& router, RouteContext& context);

} // namespace kvts
