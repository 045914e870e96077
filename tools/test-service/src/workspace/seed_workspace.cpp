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

// Breaks the time down in UTC with gmtime_r, so the seeded dates do not depend on the machine's
// time zone: 1740816000 gives "2025-03-01T08:00:00Z". That is 20 characters and a terminator,
// which the 24-byte buffer holds for four-digit years.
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
    // The two kinds without details carry an empty object, not null, so "data" is an object in
    // every notification.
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
        // Index i counts back from the newest. The eight kinds and the read test's cycle of three
        // share no factor, so each kind turns up both read and unread.
        const Kind& kind = kinds[i % std::size(kinds)];
        // The modulo needs at least one dossier; seedWorkspaceItems() returns before this call
        // when there is none.
        const SeedDossier& dossier = facts.dossiers[std::size_t(i) % facts.dossiers.size()];
        // Item i = 0 is unread and dated 08:00 on 1 March, i = 1 is read and dated 05:00, and i =
        // 149, added first, falls on 2025-02-10T17:00:00Z.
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

// Creates the table, then fills it through the item helpers, whose statements need it to exist.
// Meant to run once per database: the table and index creation can be repeated, but addItem()
// inserts a new row at each call, so a second run would double the lists.
void seedWorkspaceItems(Database& db, const SeedFacts& facts)
{
    // The insert in addItem() leaves the id out and reads back the one assigned. The body is the
    // item's JSON as text, and the index serves the scope and kind filter that the list reads use.
    db.execScript(R"sql(
CREATE TABLE IF NOT EXISTS workspace_items (
    id    INTEGER PRIMARY KEY,
    scope TEXT NOT NULL,
    kind  TEXT NOT NULL,
    body  TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS workspace_items_scope ON workspace_items(scope, kind);
)sql");
    // Returning only after the table is made lets reads on an empty database find no items instead
    // of failing on a missing table. It also guards front() below and the modulo in
    // seedComplianceNotifications().
    if (facts.dossiers.empty())
        return;

    // The public token is the scope of everything stored for this dossier; a reader must pass the
    // same token to find these items.
    const std::string dossier = facts.dossiers.front().publicToken;
    const std::string admin = std::to_string(facts.admin.id);

    // A company's file, nearly complete: its UBO proof is old and nobody verified it yet.
    saveSingleItem(db, dossier, "aml",
                   {{"file",
                     {{"client_kind", "legal_entity"},
                      {"identity",
                       {{"name", "Boulangerie Martin SRL"},
                        {"legal_form", "SRL"},
                        {"enterprise_number", "0417.497.106"},
                        {"registered_office", nullptr}}},
                      {"relationship_purpose", "Tenue de la comptabilité et déclarations fiscales."},
                      {"verification_method", "itsme"},
                      {"relationship_started_on", "2019-01-01T00:00:00Z"},
                      {"relationship_ended_on", nullptr},
                      {"ubo_proof_date", "2023-02-15"},
                      {"risk_level", "medium"},
                      {"risk_score", 40},
                      {"verified_at", nullptr},
                      {"next_review_on", "2027-01-14"}}},
                    {"beneficial_owners", Json::array({{{"name", "Jean Martin"},
                                                        {"birth_date", "1968-04-12"},
                                                        {"nationality", "BE"},
                                                        {"ownership_pct", 60},
                                                        {"control_type", "shares"}},
                                                       {{"name", "Sophie Martin"},
                                                        {"birth_date", "1971-09-30"},
                                                        {"nationality", "FR"},
                                                        {"ownership_pct", 40},
                                                        {"control_type", "votes"}}})},
                    {"risk_answers", {{"pep", false}, {"cash_intensive", true}, {"complex_structure", true}}}});
    // Mandates in each of their three states.
    addItem(db, dossier, "mandate",
            {{"type", "vat"},
             {"status", "active"},
             {"starts_on", "2024-01-01"},
             {"ends_on", nullptr},
             {"reference", "CSAM-2024-0117"},
             {"notes", "Mandat donné par le gérant."}});
    // Here the missing reference is an empty string while the missing notes are null, so a reader
    // meets both forms of an absent text.
    addItem(db, dossier, "mandate",
            {{"type", "biztax"},
             {"status", "pending"},
             {"starts_on", "2025-02-01"},
             {"ends_on", nullptr},
             {"reference", ""},
             {"notes", nullptr}});
    // The only one of the three mandates with an end date; the other two hold null there.
    addItem(db, dossier, "mandate",
            {{"type", "belcotax"},
             {"status", "ended"},
             {"starts_on", "2021-01-01"},
             {"ends_on", "2023-12-31"},
             {"reference", "BCT-88"},
             {"notes", nullptr}});
    // Letters in each of their four states, each with its text.
    const char* letterStates[] = {"draft", "sent", "signed", "ended"};
    // Each letter starts a year after the one before: i = 0 is a draft created 2021-12-15 and
    // starting 2022-01-01, i = 3 is ended, created 2024-12-15 and starting 2025-01-01. The year is
    // "202" plus one digit, so 2 + i must stay below 10.
    for (int i = 0; i < 4; ++i) {
        // Held as a std::string so that the comparisons below compare the text and not two
        // pointers.
        const std::string status = letterStates[i];
        // Only signed and ended letters have a signing date, 5 January of their starting year.
        // Both branches are wrapped in Json because the conditional needs one common type.
        addItem(db, dossier, "letter",
                {{"status", status},
                 {"starts_on", "202" + std::to_string(2 + i) + "-01-01"},
                 {"created_at", "202" + std::to_string(1 + i) + "-12-15T10:00:00Z"},
                 {"signed_at", status == "signed" || status == "ended"
                                   ? Json("202" + std::to_string(2 + i) + "-01-05T09:30:00Z")
                                   : Json(nullptr)},
                 {"content", "LETTRE DE MISSION\n\nMission de tenue de la comptabilité, exercice 202"
                                 + std::to_string(2 + i) + ".\nHonoraires : 2 400 EUR par an.\nFait à Bruxelles.\n"}});
    }
    // 250 accesses, oldest first, one every 97 minutes back from 3 March 2025: every action
    // code, an unknown one, and every shape a subject takes.
    const char* actions[] = {
        "dossier.open",         "document.view",         "file.download",          "export.download",
        "export.documents_zip", "export.full_dossier",   "bank.coda_download",     "gdpr.export",
        "official_file.vat",    "official_file.listing", "official_file.intracom", "vault.opened"};
    // Json("{}") and the raw string are JSON strings whose text looks like JSON; they are not
    // parsed here. "[x" starts like an array but does not parse, so a reader that tries to decode
    // subjects has to fall back to the plain text.
    const Json subjects[] = {Json(""),
                             Json("{}"),
                             Json{{"id", 7}, {"type", "vat"}},
                             Json(R"([{"id": 7, "type": "vat"}, {"year": 2024, "file": "grand_livre.pdf"}])"),
                             Json("[x"),
                             Json::array({Json{{"period", 3}}, "Relevé"}),
                             Json{{"fiscal_year", 2024}, {"quarter", 4}, {"note", nullptr}},
                             Json("Facture VEN-2025-0042"),
                             Json(nullptr),
                             Json(12)};
    const std::time_t newest = 1740989520; // 2025-03-03T08:12:00Z
    // With 12 actions and 10 subjects the pairs repeat every 60 rows, and an action meets only the
    // five subjects whose index has its own parity. Row i = 249 is written first, dated
    // 2025-02-14T13:39:00Z, so ids rise with time.
    for (int i = 249; i >= 0; --i) {
        // The last part of the address runs from 10 to 49: i = 45 gives 192.0.2.15.
        Json row{{"created_at", isoUtc(newest - std::time_t(97) * 60 * i)},
                 {"action", actions[i % std::size(actions)]},
                 {"subject", subjects[i % std::size(subjects)]},
                 {"ip", "192.0.2." + std::to_string(10 + i % 40)}};
        // Rows 4, 13, 22 and so on up to 247, 28 in all, name an e-mail address and have no "user"
        // key. The others have "user" and no "email", the collaborator for odd i and the admin for
        // even i, so a reader must accept either key missing.
        if (i % 9 == 4)
            row["email"] = "stagiaire@cabinet-exemple.be";
        else
            row["user"] = i % 2 ? facts.collaborator.name : facts.admin.name;
        addItem(db, dossier, "access_log", row);
    }
    addItem(db, dossier, "backup",
            {{"created_at", "2025-03-01T02:00:00Z"}, {"size_bytes", 1843200}, {"status", "done"}});

    seedMessenger(db, facts);

    // The items below belong to the firm, so listing by the dossier's token does not return them.
    const std::string firm = facts.firmToken;
    seedAgenda(db, facts);
    // The dossier is linked through its token in "company", since the scope is the firm's. The
    // amount is text, which keeps both decimals; a JSON number would lose the trailing zero.
    addItem(db, firm, "atypical",
            {{"company", dossier},
             {"description", "Versement en espèces inhabituel"},
             {"amount", "9500.00"},
             {"reported", false},
             {"noted_on", "2025-02-12"},
             {"created_at", "2025-02-12T10:30:00Z"},
             {"analysis", "Recette d'un marché de Noël, attestée par l'organisateur."},
             {"decision", "no_report"}});
    // The version is a field of the body, independent of the row's id.
    addItem(db, firm, "assessment_version",
            {{"version", 1},
             {"content", "Évaluation globale des risques du cabinet : clientèle de PME locales, peu d'espèces, "
                         "deux clients actifs dans l'immobilier suivis en vigilance renforcée."},
             {"created_at", "2025-01-02T08:00:00Z"},
             {"approved_at", "2025-01-06T09:00:00Z"}});

    // These belong to a user: for admin id 1 the scope is "user:1", and a reader must build the
    // same string, prefix included.
    seedComplianceNotifications(db, facts, "user:" + admin);
}

} // namespace kvts
