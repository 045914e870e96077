// Shared plumbing of the accounting families: opening the dossier of a route for the
// signed-in user, and small readers and writers the families have in common.
#include "books/accounting_routes.h"

#include "core/http_util.h"
#include "core/records_json.h"
#include "core/route_access.h"
#include "core/router.h"
#include "core/routes.h"
#include "core/sessions.h"

#include <httplib.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <ctime>
#include <stdexcept>

namespace kvts {

namespace {

// Maps the method's name to the router's call. The names are case-sensitive, and an unknown one
// throws while the routes are being registered, so a typing mistake shows at start-up and not at
// the first request.
void add(Router& router, const std::string& method, const std::string& pattern,
         std::function<void(const httplib::Request&, httplib::Response&)> handler)
{
    if (method == "GET")
        router.get(pattern, std::move(handler));
    else if (method == "POST")
        router.post(pattern, std::move(handler));
    else if (method == "PUT")
        router.put(pattern, std::move(handler));
    else if (method == "PATCH")
        router.patch(pattern, std::move(handler));
    else if (method == "DELETE")
        router.del(pattern, std::move(handler));
    else
        throw std::invalid_argument("unknown method " + method);
}

} // namespace

void onDossier(Router& router, RouteContext& context, const std::string& method, const std::string& tail,
               DossierRoute handler)
{
    // The token is capture 1, so the first capture of `tail` is number 2: handlers read an id in
    // the path with captureId(req, 2).
    add(router, method, "/v1/companies/([^/]+)" + tail, withDossier(context.store, std::move(handler)));
}

void onSession(Router& router, RouteContext& context, const std::string& method, const std::string& path,
               SessionHandler handler)
{
    // `context` is captured by reference and must outlive the router's handlers; the handler
    // itself is moved into the closure. The session is looked up inside store.run, on the same
    // database the handler then works with, and without a session the handler is not called.
    add(router, method, path,
        [&context, handler = std::move(handler)](const httplib::Request& req, httplib::Response& res) {
            context.store.run([&](Database& db) {
                if (const auto session = requireSession(db, req, res))
                    handler(db, session->userId, req, res);
            });
        });
}

// Rounds to the nearest cent, where readCents refuses: 12.349 becomes 1235 here. It serves the
// list filters and the depreciation plans, while the amounts of new entries and invoices go
// through readCents.
std::optional<std::int64_t> centsOf(const Json* value)
{
    if (!value || value->is_null())
        return std::nullopt;
    if (value->is_number())
        return static_cast<std::int64_t>(std::llround(value->get<double>() * 100.0));
    if (!value->is_string())
        return std::nullopt;
    const std::string text = value->get<std::string>();
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    const double parsed = std::strtod(text.c_str(), &end);
    // The whole text must be used up, so "12.50 EUR" is none, and so are "inf", "nan" and "1e999",
    // which strtod accepts but which are not finite.
    if (end != text.c_str() + text.size() || !std::isfinite(parsed))
        return std::nullopt;
    return static_cast<std::int64_t>(std::llround(parsed * 100.0));
}

Json units(std::int64_t cents) { return static_cast<double>(cents) / 100.0; }

std::string todayIso()
{
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &utc);
    return text;
}

Json periodJson(Database& db, std::int64_t periodId)
{
    auto q = db.prepare(R"sql(
        SELECT id, number, label, starts_on, ends_on, is_locked FROM periods WHERE id = ?;)sql");
    // An unknown id throws, so callers check first that the period exists, as the PATCH route of
    // the periods does.
    if (!q.with(periodId).step())
        throw std::out_of_range("no period with id " + std::to_string(periodId));
    return Json{{"id", q.integer(0)},     {"number", q.integer(1)}, {"label", q.text(2)},
                {"starts_on", q.text(3)}, {"ends_on", q.text(4)},   {"is_locked", q.flag(5)}};
}

std::optional<std::int64_t> fiscalYearOn(Database& db, std::int64_t companyId, const std::string& date)
{
    // The plain ? takes number 1 and ?2 is used twice, hence the numbered binds below. Both bounds
    // are included, and the dates compare as text, which follows the calendar only because they
    // are all written YYYY-MM-DD.
    auto q = db.prepare(R"sql(
        SELECT id FROM fiscal_years WHERE company_id = ? AND starts_on <= ?2 AND ends_on >= ?2;)sql");
    q.bind(1, companyId).bind(2, date);
    if (!q.step())
        return std::nullopt;
    return q.integer(0);
}

bool journalOf(Database& db, std::int64_t journalId, std::int64_t companyId)
{
    // A journal of another dossier and one that does not exist both give false, so callers answer
    // the two cases alike. The four checks below work the same way on their own tables.
    return db.prepare("SELECT 1 FROM journals WHERE id = ? AND company_id = ?;").with(journalId, companyId).step();
}

bool entryOf(Database& db, std::int64_t entryId, std::int64_t companyId)
{
    return db.prepare("SELECT 1 FROM journal_entries WHERE id = ? AND company_id = ?;").with(entryId, companyId).step();
}

bool accountOf(Database& db, std::int64_t accountId, std::int64_t companyId)
{
    return db.prepare("SELECT 1 FROM accounts WHERE id = ? AND company_id = ?;").with(accountId, companyId).step();
}

bool thirdPartyOf(Database& db, std::int64_t thirdPartyId, std::int64_t companyId)
{
    return db.prepare("SELECT 1 FROM third_parties WHERE id = ? AND company_id = ?;")
        .with(thirdPartyId, companyId)
        .step();
}

bool fiscalYearOf(Database& db, std::int64_t fiscalYearId, std::int64_t companyId)
{
    return db.prepare("SELECT 1 FROM fiscal_years WHERE id = ? AND company_id = ?;")
        .with(fiscalYearId, companyId)
        .step();
}

void registerAccountingRoutes(Router& router, RouteContext& context)
{
    registerJournalRoutes(router, context);   // before the history routes: its trash restores come first
    registerRecurringRoutes(router, context); // before the history routes: its trash restores come first
    registerBookkeepingRoutes(router, context);
    registerThirdPartyRoutes(router, context); // before the history routes: its trash restores come first
    registerHistoryRoutes(router, context);
    registerReportRoutes(router, context);
    registerVatRoutes(router, context);
    registerComplianceRoutes(router, context);
}

} // namespace kvts
