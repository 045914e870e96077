// The workspace's demo data: on the first dossier an anti-money-laundering file, a mandate,
// an engagement letter, access-log lines, backups and a short messenger thread; on the firm
// agenda events, the register of atypical operations and the global assessment; for the
// firm's admin three compliance notifications.
#include "database.h"
#include "seed.h"
#include "workspace_items.h"

namespace kvts {

using namespace workspace;

// Items are filed under a scope string: the dossier's public token, the firm's token, or "user:"
// followed by a user id. The body is built as JSON and holds the details of each item, so adding a
// field here needs no schema change.
void seedWorkspaceItems(Database& db, const SeedFacts& facts)
{
    // The table is created before the check for dossiers, so it exists even when nothing is
    // seeded. IF NOT EXISTS lets this run on a database that already has it.
    db.execScript(R"sql(
CREATE TABLE IF NOT EXISTS workspace_items (
    id    INTEGER PRIMARY KEY,
    scope TEXT NOT NULL,
    kind  TEXT NOT NULL,
    body  TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS workspace_items_scope ON workspace_items(scope, kind);
)sql");
    // front() on an empty vector is undefined behaviour, so the function has to leave before
    // reading the first dossier.
    if (facts.dossiers.empty())
        return;

    const std::string dossier = facts.dossiers.front().publicToken;
    const std::string admin = std::to_string(facts.admin.id);

    // The owners' shares are percentages that add up to 100, here 60 and 40. Keep that sum when
    // adding an owner.
    saveSingleItem(db, dossier, "aml",
                   {{"risk_level", "medium"},
                    {"risk_score", 42},
                    {"identification", {{"verified", true}, {"method", "itsme"}, {"verified_at", "2025-01-14"}}},
                    {"owners", Json::array({{{"name", "Jean Martin"}, {"share", 60}, {"nationality", "BE"}},
                                            {{"name", "Sophie Martin"}, {"share", 40}, {"nationality", "BE"}}})},
                    {"reviewed_at", "2025-01-14T09:30:00Z"}});
    // A null end date stands beside the status "active": the mandate is open-ended.
    addItem(db, dossier, "mandate",
            {{"kind", "vat"},
             {"authority", "SPF Finances"},
             {"starts_on", "2024-01-01"},
             {"ends_on", nullptr},
             {"status", "active"}});
    // The letter is sent but not signed, hence the null signed_at. The fee is a string, "2400.00",
    // which keeps its two decimals where a JSON number would not.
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

    // The author's id and name are written into the message body itself, so a later change of the
    // user's name does not reach messages already stored.
    const Json author = {{"id", facts.admin.id}, {"name", facts.admin.name}};
    addItem(db, dossier, "message",
            {{"conversation", nullptr},
             {"author", author},
             {"body", "Bonjour, pouvez-vous nous envoyer les extraits de février ?"},
             {"mentions", Json::array()},
             {"reply_to_id", nullptr},
             {"attachments", Json::array()},
             {"created_at", "2025-03-03T09:00:00Z"}});
    // Dated five minutes after the first message, so the thread has the same order by time as by
    // insertion.
    addItem(db, dossier, "message",
            {{"conversation", nullptr},
             {"author", {{"id", facts.collaborator.id}, {"name", facts.collaborator.name}}},
             {"body", "C'est noté, merci."},
             {"mentions", Json::array()},
             {"reply_to_id", nullptr},
             {"attachments", Json::array()},
             {"created_at", "2025-03-03T09:05:00Z"}});

    // The firm's token is the scope from here on, so items that concern a dossier name it in
    // "company". The team meeting has null there because it belongs to no dossier.
    const std::string firm = facts.firmToken;
    addItem(
        db, firm, "calendar_event",
        {{"title", "Clôture TVA T1"}, {"date", "2025-03-05"}, {"kind", "task"}, {"done", false}, {"company", dossier}});
    addItem(db, firm, "calendar_event",
            {{"title", "Réunion d'équipe"},
             {"date", "2025-03-10"},
             {"kind", "meeting"},
             {"done", false},
             {"company", nullptr}});
    addItem(db, firm, "calendar_event",
            {{"title", "Dépôt des comptes annuels"},
             {"date", "2025-06-30"},
             {"kind", "task"},
             {"done", false},
             {"company", dossier}});
    addItem(db, firm, "atypical",
            {{"company", dossier},
             {"description", "Versement en espèces inhabituel"},
             {"amount", "9500.00"},
             {"reported", false},
             {"noted_on", "2025-02-12"}});
    saveSingleItem(db, firm, "global_assessment",
                   {{"content", "Évaluation globale des risques du cabinet."}, {"updated_at", "2025-01-02T08:00:00Z"}});

    // With an admin id of 7 the scope is "user:7". The prefix keeps a bare number from standing in
    // the column that also holds public tokens.
    const std::string user = "user:" + admin;
    addItem(db, user, "compliance_notification",
            {{"company", dossier}, {"kind", "vat_invalid"}, {"title", "Numéro de TVA à vérifier"}, {"read", false}});
    addItem(
        db, user, "compliance_notification",
        {{"company", dossier}, {"kind", "peppol_missing"}, {"title", "Inscription Peppol manquante"}, {"read", false}});
    // The one notification already read. The other two are unread, so both states can be seen in
    // the list.
    addItem(
        db, user, "compliance_notification",
        {{"company", dossier}, {"kind", "registry_status"}, {"title", "Statut au registre modifié"}, {"read", true}});
}

} // namespace kvts
