// The firm of many Belgian dossiers, made on demand: the seed's own firms keep the counts other
// tests rely on. Names, numbers and returns follow from the dossier's position alone.
#include "fiduciary/large_firm.h"

#include "core/database.h"
#include "core/http_util.h"
#include "core/secrets.h"
#include "core/seed.h"
#include "workspace/workspace_items.h"

#include <httplib.h>

#include <array>
#include <string>

namespace kvts {

namespace {

// A firm's dossier ids span 1000 numbers (see the id formula in the loop), so this bound must stay
// at or below 1000 or two firms' dossiers would collide.
constexpr int kLargeFirmMost = 500;
// Dossier ids of these firms start far above the seeded ones.
constexpr std::int64_t kLargeFirmIdBase = 500000;

constexpr std::array kLargeFirmTrades{"Boulangerie", "Garage",   "Brasserie",   "Cabinet",   "Menuiserie", "Pharmacie",
                                      "Atelier",     "Traiteur", "Bouwbedrijf", "Drukkerij", "Immo",       "Transport"};
constexpr std::array kLargeFirmNames{"Peeters", "Janssens", "Maes",    "Dubois",  "Lambert", "Mertens", "Renard",
                                     "Claes",   "Goossens", "Lemaire", "Wouters", "Simon",   "Hermans", "Dupont"};
constexpr std::array kLargeFirmForms{"SRL", "BV", "SA", "NV"};

// Pads with zeros on the left: 7 gives "007" and 42 gives "042", while a longer number stays as it
// is. The size is tested first because 3 - text.size() is unsigned and would wrap around for four
// digits.
std::string threeDigits(int value)
{
    std::string text = std::to_string(value);
    return std::string(text.size() < 3 ? 3 - text.size() : 0, '0') + text;
}

} // namespace

bool vatYearUnreadable(Database& db, std::int64_t companyId)
{
    // json_extract gives NULL when the settings lack the key, so an ordinary dossier and an
    // unknown id both answer false.
    auto q = db.prepare("SELECT json_extract(settings, '$.vat_year_unreadable') FROM companies WHERE id = ?;");
    return q.with(companyId).step() && !q.isNull(0) && q.integer(0) == 1;
}

void registerLargeFirmSwitch(Router& router, RouteContext& context)
{
    // The handler keeps a reference to the context, which therefore has to outlive the router.
    router.post("/__control/fidu-firm", [&context](const httplib::Request& req, httplib::Response& res) {
        const auto body = workspace::objectBody(req, res);
        if (!body)
            return;
        // A missing count reads as 0 and falls to the range check below.
        const auto count = body->value("dossiers", 0LL);
        if (count < 1 || count > kLargeFirmMost) {
            sendError(res, 422, "Between 1 and 500 dossiers.", "invalid");
            return;
        }
        context.store.run([&](Database& db) {
            auto user = db.prepare("SELECT id FROM users WHERE email = ?;");
            if (!user.with(body->value("member", std::string())).step()) {
                sendError(res, 404, "Unknown account.", "not_found");
                return;
            }
            const std::int64_t userId = user.integer(0);
            // The account is looked up before the transaction opens, so an unknown one leaves
            // nothing to undo. The firm, its member, the dossiers and their returns are then
            // committed together at the end, which also spares SQLite one commit per row.
            Transaction transaction(db);
            // On an empty table MAX is NULL, and COALESCE makes the first id 1.
            auto next = db.prepare("SELECT COALESCE(MAX(id), 0) + 1 FROM firms;");
            next.step();
            const std::int64_t firmId = next.integer(0);
            const std::string firmToken = derivedToken("firm", firmId);
            db.prepare(R"sql(
                INSERT INTO firms (id, public_token, name, country_code, locale, postal_code, city, source)
                VALUES (?, ?, ?, 'BE', 'fr', '1000', 'Bruxelles', 'local');)sql")
                .with(firmId, firmToken, "Fiduciaire du Sablon " + std::to_string(count))
                .run();
            db.prepare("INSERT INTO firm_members (firm_id, user_id, role, all_companies) VALUES (?, ?, 'admin', 1);")
                .with(firmId, userId)
                .run();
            // Prepared once and bound again for each dossier; the loop resets it after each run so
            // that it can take new values.
            auto dossier = db.prepare(R"sql(
                INSERT INTO companies (id, public_token, firm_id, name, code, legal_form, enterprise_number,
                                       vat_number, postal_code, city, country, country_pack, vat_regime, locale,
                                       settings)
                VALUES (?, ?, ?, ?, ?, ?, ?, ?, '1000', 'Bruxelles', 'BE', 'BE', ?, ?, ?);)sql");
            std::string unreadable;
            for (int i = 0; i < count; ++i) {
                // Firm 3's dossier at i = 7 gets 500000 + 3000 + 7 = 503007.
                const std::int64_t id = kLargeFirmIdBase + firmId * 1000 + i;
                const std::string token = derivedToken("company", id);
                // The lists turn at different paces and the number keeps names distinct within the
                // firm: i = 7 gives "Traiteur Maes 008 NV" (trade 7, name 7 / 3 = 2, form 7 % 4 =
                // 3).
                const std::string name = std::string(kLargeFirmTrades[std::size_t(i) % kLargeFirmTrades.size()]) + " "
                                         + kLargeFirmNames[std::size_t(i / 3) % kLargeFirmNames.size()] + " "
                                         + threeDigits(i + 1) + " "
                                         + kLargeFirmForms[std::size_t(i) % kLargeFirmForms.size()];
                // The positions lie 4057 apart, so i = 7 starts from 73028399.
                const std::string enterprise = beEnterpriseNumber(73000000LL + i * 4057LL);
                const bool monthly = i % 2 == 1;
                // This is the eighth dossier; a firm with fewer has none, and the answer's
                // "unreadable" is then null.
                const bool fails = i == 7;
                dossier
                    .with(id, token, firmId, name, "LF" + threeDigits(i + 1),
                          kLargeFirmForms[std::size_t(i) % kLargeFirmForms.size()], enterprise,
                          vatFromEnterpriseNumber(enterprise), monthly ? "monthly" : "quarterly",
                          i % 3 == 1 ? "nl" : "fr", fails ? R"({"vat_year_unreadable": 1})" : "{}")
                    .run();
                dossier.reset();
                if (fails)
                    unreadable = token;
                // A third validated, a third drafts, a third without returns.
                const int kind = i % 3;
                if (kind == 2)
                    continue;
                // Three years make 36 returns for a monthly filer and 12 for a quarterly one.
                for (int year = 2024; year <= 2026; ++year)
                    for (int period = 1; period <= (monthly ? 12 : 4); ++period) {
                        // March 2025 gives 202503 and the second quarter of 2025 gives 20252; six
                        // digits against five keep the two kinds apart.
                        const std::int64_t returnId = year * (monthly ? 100 : 10) + period;
                        Json state = kind == 0 ? Json{{"status", "validated"}, {"validated_at", "2026-01-10T09:00:00Z"}}
                                               : Json{{"status", "draft"}};
                        workspace::addItem(db, token + "/vat-return/" + std::to_string(returnId), "vat_return",
                                           std::move(state));
                    }
            }
            transaction.commit();
            Json tokens = Json::array();
            // The tokens follow the names without regard to case, not the order of creation, with
            // the id settling equal names.
            auto listed =
                db.prepare("SELECT public_token FROM companies WHERE firm_id = ? ORDER BY name COLLATE NOCASE, id;");
            listed.with(firmId);
            while (listed.step())
                tokens.push_back(listed.text(0));
            sendJson(res, 200,
                     {{"firm", firmToken},
                      {"dossiers", std::move(tokens)},
                      {"unreadable", unreadable.empty() ? Json(nullptr) : Json(unreadable)}});
        });
    });
}

} // namespace kvts
