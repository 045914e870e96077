// The workspace's demo data: on the first dossier an anti-money-laundering file, a mandate,
// an engagement letter, access-log lines, backups and the messenger (messenger_seed.cpp); on the firm
// agenda events, the register of atypical operations and the global assessment; for the
// firm's admin 150 compliance notifications.
#include "agenda/seed_agenda.h"

#include "core/database.h"
#include "core/seed.h"
#include "messenger/messenger_seed.h"
#include "workspace/workspace_items.h"
#include <ctime>
#include <iterator>

namespace kvts {

using namespace workspace;

namespace {

std::string isoUtc(std::time_t at)
{
    std::tm parts{};
    gmtime_r(&at, &parts);
    char text[24];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

// The admin's 150 compliance notifications, newest first every three hours back from
// 1 March 2025: each kind of status change and alert in turn, two thirds of them unread.
void seedComplianceNotifications(Database& db, const SeedFacts& facts, const std::string& user)
{
    struct Kind {
        const char* type;
        const char* level;
        Json data;
    };
    const Kind kinds[] = {
        {"bce_changed", "critical", {{"from", "active"}, {"to", "ceased"}, {"since", "2024-03-05"}}},
        {"vat_changed", "critical", {{"from", "valid"}, {"to", "invalid"}}},
        {"vat_changed", "info", {{"from", "unknown"}, {"to", "valid"}}},
        {"retainment_changed", "critical", {{"from", "clear"}, {"to", "debt"}}},
        {"peppol_changed", "info", {{"from", "unregistered"}, {"to", "registered"}}},
        {"peppol_unregistered", "warning", Json::object()},
        {"vat_not_in_vies", "warning", Json::object()},
        {"retainment_changed", "info", {{"from", "unchecked"}, {"to", "clear"}}},
    };
    constexpr int kCount = 150;
    const std::time_t newest = 1740816000; // 2025-03-01T08:00:00Z
    // Added oldest first, so that ids rise with time.
    for (int i = kCount - 1; i >= 0; --i) {
        const Kind& kind = kinds[i % std::size(kinds)];
        const SeedDossier& dossier = facts.dossiers[std::size_t(i) % facts.dossiers.size()];
        addItem(db, user, "compliance_notification",
                {{"type", kind.type},
                 {"level", kind.level},
                 {"data", kind.data},
                 {"read", i % 3 == 1},
                 {"company", {{"name", dossier.name}, {"token", dossier.publicToken}}},
                 {"created_at", isoUtc(newest - std::time_t(3) * 3600 * i)}});
    }
}

} // namespace

void seedWorkspaceItems(Database& db, const SeedFacts& facts)
{
    db.execScript(R"sql(
CREATE TABLE IF NOT EXISTS workspace_items (
    id    INTEGER PRIMARY KEY,
    scope TEXT NOT NULL,
    kind  TEXT NOT NULL,
    body  TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS workspace_items_scope ON workspace_items(scope, kind);
)sql");
    if (facts.dossiers.empty())
        return;

    const std::string dossier = facts.dossiers.front().publicToken;
    const std::string admin = std::to_string(facts.admin.id);

    saveSingleItem(db, dossier, "aml",
                   {{"risk_level", "medium"},
                    {"risk_score", 42},
                    {"identification", {{"verified", true}, {"method", "itsme"}, {"verified_at", "2025-01-14"}}},
                    {"owners", Json::array({{{"name", "Jean Martin"}, {"share", 60}, {"nationality", "BE"}},
                                            {{"name", "Sophie Martin"}, {"share", 40}, {"nationality", "BE"}}})},
                    {"reviewed_at", "2025-01-14T09:30:00Z"}});
    addItem(db, dossier, "mandate",
            {{"kind", "vat"},
             {"authority", "SPF Finances"},
             {"starts_on", "2024-01-01"},
             {"ends_on", nullptr},
             {"status", "active"}});
    addItem(db, dossier, "letter",
            {{"title", "Lettre de mission 2025"},
             {"status", "sent"},
             {"missions", Json::array({"bookkeeping", "vat", "annual_accounts"})},
             {"fee_amount", "2400.00"},
             {"created_at", "2025-01-06T10:00:00Z"},
             {"signed_at", nullptr}});
    addItem(db, dossier, "access_log",
            {{"user", facts.admin.name}, {"action", "open"}, {"ip", "192.0.2.10"}, {"at", "2025-03-03T08:12:00Z"}});
    addItem(db, dossier, "access_log",
            {{"user", facts.collaborator.name},
             {"action", "export"},
             {"ip", "192.0.2.11"},
             {"at", "2025-03-04T14:40:00Z"}});
    addItem(db, dossier, "backup",
            {{"created_at", "2025-03-01T02:00:00Z"}, {"size_bytes", 1843200}, {"status", "done"}});

    seedMessenger(db, facts);

    const std::string firm = facts.firmToken;
    seedAgenda(db, facts);
    addItem(db, firm, "atypical",
            {{"company", dossier},
             {"description", "Versement en espèces inhabituel"},
             {"amount", "9500.00"},
             {"reported", false},
             {"noted_on", "2025-02-12"}});
    saveSingleItem(db, firm, "global_assessment",
                   {{"content", "Évaluation globale des risques du cabinet."}, {"updated_at", "2025-01-02T08:00:00Z"}});

    seedComplianceNotifications(db, facts, "user:" + admin);
}

} // namespace kvts
