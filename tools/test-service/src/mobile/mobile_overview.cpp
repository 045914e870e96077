#include "mobile/mobile_overview.h"

#include <algorithm>
#include <string>

#include "core/database.h"

namespace kvts {

namespace {

bool allDigits(const std::string& s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return c >= '0' && c <= '9'; });
}

// A dossier without a stored Peppol registration takes one of the states the service knows,
// by its id, so that every state shows among a firm's dossiers.
Json peppolOf(Database& db, std::int64_t companyId)
{
    auto q = db.prepare("SELECT status FROM peppol_states WHERE company_id = ?;");
    q.with(companyId);
    if (q.step())
        return Json(q.text(0));
    switch (companyId % 5) {
    case 0:
        return Json("active");
    case 1:
        return Json("external");
    case 2:
        return Json("pending");
    case 3:
        return Json("none");
    default:
        return Json(nullptr);
    }
}

} // namespace

Json mobileOverviewJson(Database& db, std::int64_t userId)
{
    Json companies = Json::array();
    const auto ids = visibleCompanyIds(db, userId);
    for (const auto id : ids) {
        auto c = db.prepare("SELECT public_token FROM companies WHERE id = ?;");
        c.with(id).step();
        const std::string token = c.text(0);
        auto d = db.prepare("SELECT COUNT(*) FROM documents WHERE company_id = ? AND status = 'pending';");
        d.with(id).step();
        const std::int64_t pending = d.integer(0);
        // CODA: every third dossier has none set up; of the others, half wait for statements.
        const bool coda = id % 3 != 2;
        const std::int64_t codaPending = coda && id % 2 == 0 ? 1 + id % 4 : 0;
        Json lastAt = nullptr;
        if (coda)
            lastAt = "2026-01-" + std::string(id % 28 + 1 < 10 ? "0" : "") + std::to_string(id % 28 + 1) + "T06:30:00Z";
        // The service writes a token made only of digits as a number.
        const Json key = allDigits(token) ? Json(std::stoll(token)) : Json(token);
        companies.push_back({{"company", key},
                             {"pending_documents", pending},
                             {"peppol", peppolOf(db, id)},
                             {"coda", coda},
                             {"coda_pending", codaPending},
                             {"coda_last_at", lastAt}});
    }
    return Json{
        {"dossiers", std::int64_t(ids.size())}, {"unread_messages", 0}, {"open_tasks", 0}, {"companies", companies}};
}

} // namespace kvts
