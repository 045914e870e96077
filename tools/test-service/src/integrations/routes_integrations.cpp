// A dossier's integrations and the sibling product (Brevalund) seen from the dossier.
//
// The catalogue is fixed: WinAuditor, the file import and one integration still to come first,
// then the client-account packages, the sibling product, banks, payments, documents and the
// programmatic accesses, one of each category and status the client knows and some it does not.
// Each dossier starts with some of them connected (one in error, some with the client's recorded
// agreement, one deactivated with its last result). What changes while the service runs
// (activations, settings, interest, tests, jobs, the connector's document states) is kept in memory for the life of the service,
// per dossier. Settings ask for their own refusals by value ("refuse:field", "refuse:bare",
// "refuse:other", "refuse:two"); secrets come back masked.
//
// GET    /v1/companies/{c}/integrations                       {"integrations": [...]}
// GET    /v1/companies/{c}/integrations/{slug}/runs?limit=N   {"runs": [...]} (most recent first)
// GET    /v1/companies/{c}/integrations/{slug}/overview
// POST   /v1/companies/{c}/integrations/{slug}/activate       {"config"?, "consent"?} -> {"integration"}
// PATCH  /v1/companies/{c}/integrations/{slug}/config         {"config"} -> {"data": integration}
// POST   /v1/companies/{c}/integrations/{slug}/test           {"ok", "message", "authorize_url"}
// POST   /v1/companies/{c}/integrations/{slug}/sync           {"full"?} or multipart "file" -> {"run", "result"}
// POST   /v1/companies/{c}/integrations/{slug}/action         {"action", "document_id"?}
// GET    /v1/companies/{c}/integrations/{slug}/progress
// POST   /v1/companies/{c}/integrations/{slug}/interest       {"registered": true}
// POST   /v1/companies/{c}/integrations/{slug}/deactivate     -> the integration, bare
// GET    /v1/companies/{c}/integrations/winauditor/documents  connection, counts, items, years
//                                                      (every category, a duplicate, an ignored row)
// POST   /v1/companies/{c}/integrations/winauditor/documents/send|ignore|retry  send: queued and
//                                                      failed (ids from 900000); retry: 422 below 800000
// POST   /v1/companies/{c}/integrations/winauditor/overview/__links  {"links": n}: n recent links in
//                                                      the overview from then on (0: twelve)
// POST   /v1/companies/{c}/integrations/winauditor/documents/__rows  {"rows": n}: n made-up
//                                                      documents from then on (0: the dossier's own)
// POST   /v1/companies/{c}/sync/brevalund                     the counts of what was pulled
// The sibling product's inventory, payroll, document history, invitation and the
// document-sharing settings are in routes_sibling.cpp.
#include "core/database.h"
#include "core/http_util.h"
#include "core/wording.h"
#include "core/request_log.h"
#include "core/route_access.h"
#include "core/router.h"
#include "core/routes.h"
#include "core/sessions.h"
#include "documents/routes_documents.h"
#include "fiduciary/bank_file_import.h"
#include "integrations/routes_sibling.h"

#include <httplib.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>

namespace kvts {

namespace {

// Answers the integration routes from a fixed catalogue combined with a small changing state per
// dossier and slug. A handler takes the store's mutex, obtains the state through stateOf, which
// creates and seeds it on first use, changes it, and usually renders it with catalogueEntry, where
// secrets are masked. Runs, overviews and job progress are built from constants by helper
// functions, while a bank statement import writes real records to the database. The WinAuditor
// document routes share the store's other maps: send and ignore change them, and the next listing
// reflects it.
struct IntegrationState {
    // Set once and never cleared, so a connection that was deactivated does not get its example
    // data back at the next request.
    bool seeded = false;
    // Decides most of what the client sees: the actions offered, whether the connection status is
    // shown or replaced by "disconnected", and whether settings may be changed.
    bool active = false;
    std::string status = "connected"; // of an active connection: "connected" or "error"
    // Holds the values as they were sent, secrets included. Masking happens when the entry is
    // rendered, so this member must not be put into an answer directly.
    Json config = Json::object();
    Json consent = nullptr;
    // Also keeps the connection visible: an inactive integration with a result is listed as
    // disconnected, one without a result as never connected.
    Json lastResult = nullptr;
    std::optional<std::string> lastSyncAt;
    bool interested = false;
    // Counts the checks of the connection, including those made while it is inactive; the "exact"
    // answer depends on it being the first.
    int tests = 0;
    // The job an action started: its action and how many times its progress was asked.
    std::optional<std::string> job;
    // Goes back to 0 when an action starts and is raised before each progress answer, so the first
    // request after an action sees 1.
    int polls = 0;
};

// What the routes of this file remember, per dossier id.
struct IntegrationStore {
    // Guards the maps below, which several server threads may reach at once. It has to be held for
    // as long as a reference obtained from one of them is in use. It is not recursive, so a
    // handler that holds it must not lock it again.
    std::mutex mutex;
    // Keyed by dossier and slug. References to std::map elements survive later insertions, which
    // is why a handler can keep one while other states are being created.
    std::map<std::pair<std::int64_t, std::string>, IntegrationState> integrations;
    // Holds row keys such as "doc-12", whereas the set of sent documents holds the bare number 12;
    // the two are not interchangeable.
    std::map<std::int64_t, std::set<std::string>> ignoredDocuments;
    std::map<std::int64_t, std::set<std::int64_t>> sentDocuments;
    // The connector's documents of a dossier made up at a size a test asks for, per dossier id.
    std::map<std::int64_t, int> documentRows;
    // The recent links of the WinAuditor overview at a size a test asks for, per dossier id.
    std::map<std::int64_t, int> overviewLinks;
};

// The catalogue in the order the service lists it: the first three as they always were, then
// the client-account packages, the sibling product, banks, e-invoicing and the programmatic
// accesses, one of each category and status the client knows, and some it does not.
const std::vector<std::string> kOrder = {"winauditor", "file_import", "quillon", "exact",    "horus",
                                         "octopus",    "winbooks",    "wings",   "brevalund", "codabox",
                                         "ponto",      "payflow",     "docshelf", "peppol",   "api_access",
                                         "zapflow"};
// Derived from the list above so the two cannot differ. It must stay after it, since objects in
// one source file are initialised in the order they are written. A slug added to the list also
// needs its own branch in itemOf, or it is described by that function's last entry.
const std::set<std::string> kSlugs(kOrder.begin(), kOrder.end());

// Describes one setting of an integration. The "options" member is left out entirely when none are
// given, rather than sent as null.
Json field(const char* key, const char* label, const char* type, bool required, Json options = nullptr)
{
    Json f = {{"key", key}, {"label", label}, {"type", type}, {"required", required}};
    if (!options.is_null())
        f["options"] = std::move(options);
    return f;
}

// The fixed part of an entry, rebuilt at each call. The text members point to string literals, so
// they must be compared as strings and not as pointers.
struct CatalogueItem {
    const char* name;
    const char* category;
    const char* status;
    const char* description;
    Json capabilities;
    Json schema;
    Json logo;
    Json openTab;
    // Matters only for an inactive integration whose status is "coming_soon": it decides whether
    // "notify_me" is offered or no action at all.
    bool notify = false;
};

// Picks the description by comparing slugs one after the other. The keys in each schema are the
// keys expected in the stored settings, and the type "secret" on a field is what causes its value
// to be masked.
CatalogueItem itemOf(const std::string& slug)
{
    using A = Json;
    if (slug == "winauditor")
        return {"WinAuditor", "accounting", "available", "Envoie les pièces comptables vers WinAuditor.",
                A::array({"export_documents"}),
                A::array({field("folder", "Dossier WinAuditor", "text", true)}), nullptr, "winauditor"};
    if (slug == "file_import")
        return {"Import de fichier", "banking", "available", "Importe un fichier d'écritures.",
                A::array({"import_entries"}), A::array(), nullptr, nullptr};
    if (slug == "quillon")
        return {"Quillon", "e_invoicing", "coming_soon",
                "Réseau de facturation électronique entre entreprises belges, bientôt relié.", A::array({"e_invoicing"}),
                A::array(), nullptr, nullptr, true};
    // Mixes field types on purpose of coverage: plain text, a secret, and a choice whose options
    // are value and label pairs. The "octopus" entry gives its options as bare strings instead, so
    // a client has to read both forms.
    if (slug == "exact")
        return {"Exact Online", "accounting", "available",
                "Dépose les pièces du client dans son administration Exact Online et relit les écritures comptabilisées.",
                A::array({"export_entries", "import_documents"}),
                A::array({field("client_id", "Identifiant client", "text", true),
                          field("client_secret", "Secret client", "secret", true),
                          field("division", "Division", "select", true,
                                A::array({Json{{"value", "101"}, {"label", "Siège Liège"}},
                                          Json{{"value", "102"}, {"label", "Succursale Namur"}}}))}),
                nullptr, nullptr};
    if (slug == "horus")
        return {"Horus", "accounting", "beta", "Relie le dossier Horus du client ; l'autorisation se donne sur le site d'Horus.",
                A::array({"export_entries"}), A::array(), nullptr, nullptr};
    if (slug == "octopus")
        return {"Octopus", "accounting", "available",
                "Dépose chaque facture du client comme écriture dans son dossier Octopus, avec le PDF, puis relit le statut.",
                A::array({"export_entries", "import_documents"}),
                A::array({field("login", "Identifiant Octopus", "text", true),
                          field("password", "Mot de passe", "secret", true),
                          field("journal", "Journal d'achats", "select", false, A::array({"ACH", "ACH2"})),
                          field("sandbox", "Environnement de test", "bool", false)}),
                nullptr, nullptr};
    if (slug == "winbooks")
        return {"WinBooks", "accounting", "available", "Synchronise les pièces avec le dossier WinBooks on Web du comptable.",
                A::array({"export_entries"}), A::array({field("dossier", "Dossier WinBooks", "text", true)}), nullptr,
                nullptr};
    if (slug == "wings")
        return {"Wings", "accounting", "available",
                "Dépose en temps réel les documents finalisés (UBL + PDF) dans la boîte Wings Connect du dossier.",
                A::array({"export_entries", "e_invoicing"}), A::array(), nullptr, nullptr};
    if (slug == "brevalund")
        return {"Brevalund", "documents", "available", "Reprend les pièces, la banque et les immobilisations de Brevalund.",
                A::array({"import_documents", "import_bank", "import_assets"}), A::array(), nullptr, nullptr};
    if (slug == "codabox")
        return {"CodaBox", "banking", "available", "Reçoit chaque jour les extraits CODA des banques du client.",
                A::array({"import_bank"}), A::array(),
                "https://cdn.kestravon.test/integrations/File-Import.PNG", nullptr};
    if (slug == "ponto")
        return {"Ponto", "banking", "beta", "Lit les transactions bancaires par l'accès PSD2 du client.",
                A::array({"import_bank"}), A::array({field("iban", "IBAN", "text", false)}), nullptr, nullptr};
    if (slug == "payflow")
        return {"Payflow", "payments", "beta", "Rapproche les encaissements par terminal et les paiements en ligne.",
                A::array({"import_bank"}), A::array(), "http://127.0.0.1:1/payflow.png", nullptr};
    if (slug == "docshelf")
        return {"Docshelf", "documents", "coming_soon",
                "Classe les pièces reçues par e-mail dans le dossier du client. Chaque pièce est lue, datée et rangée "
                "selon son fournisseur ; les doublons sont écartés et les pièces illisibles signalées au cabinet. Le "
                "classement suit le plan comptable du dossier et la période en cours, avec un historique complet des "
                "pièces déplacées, renommées ou supprimées par l'équipe ou par le client lui-même, consultable à tout "
                "moment depuis la fiche de chaque pièce ou depuis la liste des pièces de la période.",
                A::array({"import_documents"}), A::array(), "https://cdn.kestravon.test/integrations/missing-404.png",
                nullptr, true};
    if (slug == "peppol")
        return {"Peppol", "e_invoicing", "available", "Envoie et reçoit les factures électroniques sur le réseau Peppol.",
                A::array({"e_invoicing"}), A::array(), nullptr, "peppol"};
    if (slug == "api_access")
        return {"API Kestravon", "api", "preview", "Accès programmatique aux données du dossier par jeton.",
                A::array(), A::array(), nullptr, nullptr};
    // Reached for "zapflow" and for any slug without a branch above. The routes check the slug
    // against kSlugs first, so an unknown one does not get this far.
    return {"Zapflow", "automation", "beta", "Automatise des tâches entre le dossier et d'autres applications.",
            A::array({"webhooks"}), A::array(), nullptr, nullptr};
}

// The service never sends a secret back: the first and last two characters around dots.
std::string maskSecret(const std::string& value)
{
    // Showing two characters at each end of a value this short would reveal all of it, so nothing
    // of it is shown.
    if (value.size() <= 4)
        return "••••";
    // "abcdefgh" becomes "ab••••gh". The number of dots is fixed, so the length of the value does
    // not show.
    return value.substr(0, 2) + "••••" + value.substr(value.size() - 2);
}

// What a dossier holds when the service first sees it: one integration of each connection state.
void seed(const std::string& slug, IntegrationState& s)
{
    // Later calls leave the state alone, so activations and settings changed by requests survive.
    // Slugs without a branch below keep the defaults, meaning inactive and without a result.
    if (s.seeded)
        return;
    s.seeded = true;
    // The richest example: active, with settings that include a secret, a recorded consent and a
    // long result. The switch is stored as the text "0" and not as a boolean.
    if (slug == "octopus") {
        s.active = true;
        s.config = {{"login", "fid-leclercq"}, {"password", "S3cret-octo-42"}, {"journal", "ACH"}, {"sandbox", "0"}};
        s.consent = {{"given", true}, {"given_at", "2025-02-10T08:42:17.000Z"}, {"channel", "app"},
                     {"text", "Le client a autorisé le cabinet."}};
        s.lastSyncAt = "2025-03-04T23:30:00Z";
        // The rows differ in which members they carry: some have a remote number, an e-mail
        // address or a party and others do not, one has "ref" in place of "number", and amounts
        // come as numbers or as text. Keep that variety when editing, since it is what makes a
        // client meet absent and differently typed members.
        s.lastResult = {{"documents", 14},
                        {"message", "14 pièces déposées."},
                        {"sent_total", 212},
                        {"sent_24h", 14},
                        {"pending", 3},
                        {"failed_total", 1},
                        {"booked_remote", 198},
                        {"folder", "Boulangerie Lemaire SRL (0456.789.123)"},
                        {"addresses", Json::array({"depot+lemaire@octopus.test"})},
                        {"history", Json::array({Json{{"number", "VF-2025-0142"}, {"date", "2025-03-04"},
                                                      {"remote_number", "ACH/2025/0311"}, {"status", "booked"}},
                                                 Json{{"number", "VF-2025-0141"}, {"date", "2025-03-04"},
                                                      {"email_to", "depot+lemaire@octopus.test"}, {"status", "pending"}},
                                                 Json{{"number", "VF-2025-0139"}, {"date", "2025-03-03"},
                                                      {"status", "rejected"}},
                                                 Json{{"number", "VF-2025-0137"}, {"date", "2025-03-02"},
                                                      {"status", "archived"}}})},
                        {"booked", 6},
                        {"booked_total", 198},
                        {"to_book", 3},
                        {"booking_errors", Json::array({Json{{"number", "VF-2025-0139"}, {"date", "2025-03-03"},
                                                             {"party", "Moulins Delvaux SA"},
                                                             {"reason", "Compte fournisseur inconnu"}, {"amount", 1249.5}},
                                                        Json{{"ref", "ACH-88"}, {"date", "2025-03-01"},
                                                             {"reason", "Période clôturée"}, {"amount", "86.20"}}})},
                        {"present", 206},
                        {"missing", 2},
                        {"missing_items", Json::array({Json{{"number", "VF-2025-0139"}, {"date", "2025-03-03"},
                                                            {"party", "Moulins Delvaux SA"}, {"type_label", "Facture d'achat"},
                                                            {"amount", 1249.5}},
                                                       Json{{"number", "NC-2025-0007"}, {"date", "2025-02-27"},
                                                            {"type_label", "Note de crédit"}, {"amount", -120}}})}};
    } else if (slug == "wings") {
        // Has a consent but no settings, because its schema is empty. The status keeps its
        // default, "connected".
        s.active = true;
        s.consent = {{"given", true}, {"given_at", "2025-01-20T15:05:00.000Z"}, {"channel", "app"},
                     {"text", "Le client a autorisé le cabinet."}};
        s.lastResult = {{"sent_total", 87}, {"sent_24h", 4}, {"pending", 0}, {"failed_total", 0},
                        {"addresses", Json::array({"lemaire@connect.wings.test"})},
                        {"authorize_url", "https://login.wings.test/authorize?client=kestravon"}, {"connected", true},
                        {"history", Json::array({Json{{"number", "VF-2025-0140"}, {"date", "2025-03-03"},
                                                      {"email_to", "lemaire@connect.wings.test"}, {"status", "sent"}}})}};
    } else if (slug == "winbooks") {
        // Active and in error at once: the entry then shows "error", which an inactive connection
        // would hide behind "disconnected". Activating it again sets the status back to
        // "connected".
        s.active = true;
        s.status = "error";
        s.config = {{"dossier", "LEMAIRE01"}};
        s.lastSyncAt = "2025-03-02T06:10:00Z";
        s.lastResult = {{"documents", 0}, {"message", "Le jeton WinBooks a expiré : reconnectez le dossier."}};
    } else if (slug == "ponto") {
        // Deactivated once, with the last result it had.
        s.lastResult = {{"bank_transactions", 38}, {"message", "38 transactions importées."}};
        // The active flag is left false here. Because a result is present, the entry still has a
        // connection object, with the status "disconnected", and offers "activate".
        s.lastSyncAt = "2025-02-28T07:00:00Z";
    } else if (slug == "brevalund") {
        s.active = true;
        s.lastSyncAt = "2025-03-05T06:00:00Z";
        s.lastResult = {{"documents", 5}, {"bank_transactions", 12}, {"fixed_assets", 1}};
    } else if (slug == "peppol") {
        // Active without any result or synchronisation, so the connection is present while its
        // last result and date are null.
        s.active = true;
    }
}

// Renders one integration as the client sees it: the fixed description, then the connection, then
// the actions that its state allows. It only reads the state, and the caller must hold the mutex
// while the reference is in use.
Json catalogueEntry(const std::string& slug, const IntegrationState& s)
{
    const CatalogueItem item = itemOf(slug);
    // For "winauditor" alone, being active changes the catalogue status to "connected". The others
    // keep their catalogue status and show their state in the connection object only.
    Json entry = {{"slug", slug},
                  {"name", item.name},
                  {"category", item.category},
                  {"description", item.description},
                  {"logo_url", item.logo},
                  {"status", s.active && slug == "winauditor" ? "connected" : item.status},
                  {"capabilities", item.capabilities},
                  {"config_schema", item.schema},
                  {"open_tab", item.openTab}};
    // The schema alone tells which settings are secret. A new credential must therefore be
    // declared with the type "secret" in itemOf, or it would be sent back in clear.
    std::set<std::string> secrets;
    for (const Json& f : item.schema)
        if (f.value("type", "") == "secret")
            secrets.insert(f.value("key", ""));
    const bool clientAccount = slug == "exact" || slug == "horus" || slug == "octopus" || slug == "winbooks"
                               || slug == "winauditor" || slug == "wings";
    // There is a connection if the integration is active or has left a result behind. The second
    // case is a former connection; with neither, the client receives null.
    if (s.active || !s.lastResult.is_null()) {
        Json masked = Json::object();
        for (auto it = s.config.begin(); it != s.config.end(); ++it) {
            // Masked settings are sent as text whatever was stored: the boolean true becomes
            // "true" and the number 5 becomes "5".
            const std::string text = it.value().is_string() ? it.value().get<std::string>() : dumpJson(it.value());
            masked[it.key()] = secrets.count(it.key()) ? maskSecret(text) : text;
        }
        // Only the date and the text of the stored consent are passed on, next to a fixed name. A
        // consent that is not an object gives null.
        Json consent = nullptr;
        if (s.consent.is_object())
            consent = {{"given_at", s.consent.value("given_at", Json(nullptr))},
                       {"by", "Julie Lambert"},
                       {"text", s.consent.value("text", Json(nullptr))}};
        entry["connection"] = {{"is_active", s.active},
                               {"status", s.active ? s.status : "disconnected"},
                               {"config_masked", masked},
                               {"last_sync_at", s.lastSyncAt ? Json(*s.lastSyncAt) : Json(nullptr)},
                               {"last_result", s.lastResult},
                               {"consent", consent}};
    } else {
        entry["connection"] = nullptr;
    }
    // The order of the branches matters. An inactive integration still to come offers at most
    // "notify_me", an active one offers what can be done with a connection, and the rest can only
    // be activated.
    Json actions = Json::array();
    if (std::string(item.status) == "coming_soon" && !s.active) {
        if (item.notify)
            actions.push_back("notify_me");
    } else if (s.active) {
        // "peppol" is connected but has nothing to pull, so it offers no synchronisation.
        if (slug != "peppol")
            actions.push_back("sync");
        // An integration without settings has nothing to configure, so the action follows the
        // schema.
        if (!item.schema.empty())
            actions.push_back("configure");
        actions.push_back("deactivate");
    } else {
        actions.push_back("activate");
    }
    // Added whether or not the integration is active. "winauditor" has a tab in its description as
    // well, but does not get this action.
    if (!item.openTab.is_null() && slug == "peppol")
        actions.push_back("open_tab");
    (void)clientAccount;
    entry["actions"] = actions;
    return entry;
}

// A refusal the settings ask for by their value: "refuse:field", "refuse:bare", "refuse:other",
// "refuse:two".
bool refuseSettings(const Json& config, httplib::Response& res)
{
    // The first text value that starts with "refuse:" decides the answer, and the members are
    // visited in key order. A return of true means the response has been written, so the caller
    // must stop without touching the state.
    for (auto it = config.begin(); it != config.end(); ++it) {
        if (!it.value().is_string())
            continue;
        const std::string v = it.value().get<std::string>();
        if (v.rfind("refuse:", 0) != 0)
            continue;
        FieldErrors errors;
        // For a setting named "login", "refuse:field" reports the error under "config.login" and
        // "refuse:bare" under "login" alone. "refuse:two" puts two messages on one field. Any
        // other ending is reported on "account", a name taken from none of the settings.
        if (v == "refuse:field")
            errors.add("config." + it.key(), "Cette valeur est refusée par le logiciel.");
        else if (v == "refuse:bare")
            errors.add(it.key(), "Valeur inconnue chez le fournisseur.");
        else if (v == "refuse:two") {
            errors.add("config." + it.key(), "Trop court.");
            errors.add("config." + it.key(), "Doit commencer par une lettre.");
        } else
            errors.add("account", "Le compte du fournisseur est suspendu.");
        errors.send(res);
        return true;
    }
    return false;
}

// Builds one run. It finishes at the moment it starts, unless it is running, when the end is null.
// Only an error has a message, and callers that need another one overwrite it.
Json runJson(const std::string& startedAt, const std::string& status, std::int64_t documents)
{
    return {{"started_at", startedAt},
            {"finished_at", status == "running" ? Json(nullptr) : Json(startedAt)},
            {"status", status},
            {"summary", {{"documents", documents}}},
            {"message", status == "error" ? Json("Connexion refusée.") : Json(nullptr)}};
}

// The overview of an integration in its three kinds: the sibling product's synchronisations,
// an accounting package's deposits, and the WinAuditor comparison.
Json overviewOf(const std::string& slug, bool active, int recentLinks = 12)
{
    // This branch ignores the active flag and reports the company as linked either way. One amount
    // is a number and the other is text.
    if (slug == "brevalund")
        return {{"kind", "brevalund"},
                {"company", {{"linked", true}, {"synced_at", "2025-03-05T06:00:00Z"}}},
                {"documents", {{"total", 164}, {"booked", 151}, {"last_synced_at", "2025-03-05T06:00:00Z"},
                               {"by_type", Json::array({Json{{"type", "Factures d'achat"}, {"n", 102}, {"booked", 96},
                                                             {"pushed", 0}, {"amount", 48210.4},
                                                             {"last_synced_at", "2025-03-05T06:00:00Z"}},
                                                        Json{{"type", "Factures de vente"}, {"n", 62}, {"booked", 55},
                                                             {"pushed", 4}, {"amount", "73980.00"},
                                                             {"last_synced_at", "2025-03-04T18:30:00Z"}}})}}},
                {"bank", {{"transactions", 412}, {"matched", 398}}}};
    // Only the connected flag follows the state; the counts and the history are fixed. Slugs that
    // are neither here nor above, such as "wings" or the banking ones, receive the WinAuditor
    // overview below.
    if (slug == "exact" || slug == "horus" || slug == "octopus" || slug == "winbooks")
        return {{"kind", "connector"},
                {"connected", active},
                {"folder_name", "Boulangerie Lemaire SRL"},
                {"user", "fid-leclercq"},
                {"counts", {{"sent", 212}, {"booked", 198}, {"pending", 3}}},
                {"import_supported", true},
                {"import", {{"kind", "scan"}, {"at", "2025-03-04T17:45:00Z"}, {"scanned", 240}, {"candidates", 31},
                            {"to_import", 4}, {"existing", 27}, {"items", Json::array()}}},
                {"history", Json::array({Json{{"number", "VF-2025-0142"}, {"type", "Facture"}, {"date", "2025-03-04"},
                                              {"amount", 1249.5}, {"journal", "ACH"}, {"status", "booked"}},
                                         Json{{"number", "VF-2025-0139"}, {"type", "Facture"}, {"date", "2025-03-03"},
                                              {"amount", 86.2}, {"remote_number", "ACH/2025/0311"}, {"status", "error"}}})}};
    // The links are numbered from 1, and the remainders make them vary. Link 4 is "VF-2025-0114"
    // with the status "differs", matched by amount and date and applied on 2025-03-05 at 09:14.
    // The remainders also keep the day between 1 and 5 and the minute between 10 and 19, so the
    // dates stay valid however many links are asked for.
    Json links = Json::array();
    for (int i = 1; i <= recentLinks; ++i)
        links.push_back({{"number", "VF-2025-01" + std::to_string(10 + i)},
                         {"journal", "ACH"},
                         {"wa_number", std::to_string(3000 + i)},
                         {"account", "604000"},
                         {"account_label", "Achats de marchandises"},
                         {"status", i % 4 == 0 ? "differs" : "applied"},
                         {"match_by", i % 3 == 0 ? "communication" : "amount_date"},
                         {"applied_at", "2025-03-0" + std::to_string(1 + i % 5) + "T09:1" + std::to_string(i % 10) + ":00Z"}});
    // The same kind of value appears in more than one form: one inbox is an object with a name and
    // the other plain text, and the amounts are numbers or text. Only the connected flag and the
    // list of links depend on the arguments.
    return {{"kind", "winauditor"},
            {"connected", active},
            {"dossier_id", "AC-13"},
            {"dossier_name", "Boulangerie Lemaire"},
            {"requests_today_global", 418},
            {"quota_per_day", 5000},
            {"requests_today", 37},
            {"send_enabled", true},
            {"compare", {{"exercice", "2025"}, {"since", "2025-01-01"}, {"at", "2025-03-04T23:30:00Z"},
                         {"types", {{"purchase", {{"label", "Achats"}, {"inbox", {{"name", "ACH"}}}, {"total", 4},
                                                  {"present", 3}, {"sent", 3}, {"missing", 1}}},
                                    {"sale", {{"label", "Ventes"}, {"inbox", "VEN"}, {"total", 8}, {"present", 8},
                                              {"sent", 7}, {"missing", 0}}}}}}},
            {"imputations", {{"last", "2025-03-04T22:00:00Z"}, {"by_status", {{"differs", 2}, {"ok", 5}}},
                             {"accounts", Json::array({Json{{"account", "604100"}, {"label", "Emballages"}, {"n", 3},
                                                            {"rq", nullptr}}})}}},
            {"ledger", {{"year", "2025"}, {"at", "2025-03-04T21:00:00Z"},
                        {"vat", {{"regime", "Mensuel"}, {"country", "BE"}, {"currency", "EUR"}, {"peppol", true}}}}},
            {"ledger_detail", {{"classes", {{"6", 48210.4}, {"7", 73980.0}}}}},
            {"missing_items", Json::array({Json{{"id", 11}, {"number", "VF-2025-0139"}, {"date", "2025-03-03"},
                                                {"party", "Moulins Delvaux SA"}, {"type_label", "Facture d'achat"},
                                                {"amount", 1249.5}},
                                           Json{{"number", "VF-2025-0137"}, {"date", "2025-03-02"},
                                                {"party", "Proxi Lemaire"}, {"type_label", "Facture d'achat"},
                                                {"amount", "86.20"}}})},
            {"only_at_accountant", Json::array({Json{{"journal", "ACH"}, {"number", "3021"}, {"supplier_number", "F-889"},
                                                     {"date", "2025-02-28"}, {"party", "Electrabel"},
                                                     {"comment", "Acompte"}, {"amount", 210}}})},
            {"recent_links", links}};
}

// A job moves on by one step at each request of its progress: queued, running twice, then done
// (an import ends in error).
Json progressOf(const std::optional<std::string>& job, int polls)
{
    // Before any action the answer is "idle", however often the progress has been asked for.
    if (!job)
        return {{"state", "idle"}, {"pct", 0}, {"label", ""}, {"log", Json::array()}};
    Json log = Json::array();
    const auto entry = [](const char* at, const char* msg, const char* status) {
        return Json{{"at", at}, {"msg", msg}, {"status", status}};
    };
    // The first request after an action finds the job queued, with an empty log. The log then
    // grows from one answer to the next, since each step keeps the lines before it.
    if (polls <= 1)
        return {{"state", "queued"}, {"pct", 0}, {"label", "En file d'attente"}, {"log", log}};
    log.push_back(entry("10:00:01", "Connexion au logiciel du comptable", "ok"));
    log.push_back(entry("10:00:02", "Lecture des pièces de l'exercice", "ok"));
    // The percentage is text at this step and a number at the others, so a client has to accept
    // both.
    if (polls == 2)
        return {{"state", "running"}, {"pct", "37.9"}, {"label", "Lecture des pièces"}, {"log", log}};
    log.push_back(entry("10:00:04", "Pièce VF-2025-0139 sans compte fournisseur", "warn"));
    log.push_back(entry("10:00:05", "Comparaison des montants", "ok"));
    if (polls == 3)
        return {{"state", "running"}, {"pct", 72}, {"label", "Comparaison des montants"}, {"log", log}};
    // An import stops at the 72 per cent it had reached and reports its error. The other actions
    // finish at 100.
    if (*job == "import") {
        log.push_back(entry("10:00:07", "Import refusé par le comptable", "failed"));
        return {{"state", "error"}, {"pct", 72}, {"label", "Import"}, {"error", "Le comptable a refusé l'import."},
                {"log", log}};
    }
    // From the fourth request on the answer no longer changes, so asking again after the end does
    // no harm.
    log.push_back(entry("10:00:06", "Terminé", "ok"));
    return {{"state", "done"}, {"pct", 100}, {"label", "Comparaison terminée : 1 pièce manquante."}, {"log", log}};
}

std::vector<std::pair<std::int64_t, std::string>> companyDocuments(Database& db, std::int64_t companyId)
{
    // At most five documents, oldest id first, so the position of each in the list stays stable. A
    // document without a number gets an empty one.
    auto q = db.prepare("SELECT id, number FROM documents WHERE company_id = ? ORDER BY id LIMIT 5;");
    q.with(companyId);
    std::vector<std::pair<std::int64_t, std::string>> out;
    while (q.step())
        out.push_back({q.integer(0), q.textOrNull(1).value_or("")});
    return out;
}

// `rows` documents of a large dossier, numbered as its invoices are; their ids stay below the
// ranges the send and the retry refuse.
std::vector<std::pair<std::int64_t, std::string>> madeUpDocuments(int rows)
{
    std::vector<std::pair<std::int64_t, std::string>> out;
    // The conversion needs a count that is not negative, as a negative one would become a huge
    // size. The route that stores the count clamps it to 0 at least.
    out.reserve(std::size_t(rows));
    for (int i = 0; i < rows; ++i) {
        std::string number = std::to_string(i + 1);
        // Pads to five digits: "42" becomes "00042". The size is tested before the subtraction
        // because the type is unsigned and 5 minus a longer size would wrap around to a huge
        // count.
        number.insert(0, number.size() < 5 ? 5 - number.size() : 0, '0');
        // Every third document, from the second one on, has the number of a purchase. This is the
        // same remainder that winauditorDocuments uses for the direction, so number and direction
        // agree. Position 1 gives id 200001 and "A-2024-00002".
        out.push_back({200000 + i, (i % 3 == 1 ? "A-2024-" : "VF-2024-") + number});
    }
    return out;
}

// The connector's documents answer over the dossier's documents: every category, a duplicate,
// an ignored row, a row without document id, allocation lines and served PDFs, no "send_max".
Json winauditorDocuments(const std::vector<std::pair<std::int64_t, std::string>>& documents,
                         const IntegrationStore& state, std::int64_t companyId)
{
    static const char* const kParties[] = {"Proximus SA", "Brico Dépôt Wavre", "Boulangerie Dumont", "Garage Peeters",
                                           "Electrabel",  "ACME sa",           "Vinoteca Rossi",     "Cabinet Lambert"};
    // The remainders used below, 8 for the parties and 7 for the categories, are the lengths of
    // these arrays and must change with them. The categories are ordered so that five documents
    // already show pending, sent, imported, linked and error.
    static const char* const kCategories[] = {"pending", "sent", "imported", "linked", "error", "pending", "sent"};
    // Looked up with find because the store is const here, and so that a mere listing does not
    // create an empty set for the dossier.
    const auto ignoredIt = state.ignoredDocuments.find(companyId);
    const auto sentIt = state.sentDocuments.find(companyId);
    Json items = Json::array();
    Json counts = Json::object();
    int index = 0;
    for (const auto& [id, number] : documents) {
        // The client sends this key back to ignore the row, so its form has to stay the same from
        // one listing to the next.
        const std::string key = "doc-" + std::to_string(id);
        // The category follows from the position alone, until the document has been sent. From
        // then on it is "sent", and the row can no longer be sent or retried.
        std::string category = kCategories[index % 7];
        if (sentIt != state.sentDocuments.end() && sentIt->second.count(id))
            category = "sent";
        const bool ignored = ignoredIt != state.ignoredDocuments.end() && ignoredIt->second.count(key);
        const bool sale = index % 3 != 1;
        // The first row is 121.00, which splits into 100.00 net and 21.00 VAT at 21%. Each
        // following row is 37.45 higher.
        const double amount = 121.0 + 37.45 * index;
        // An error row has an id shifted by 800000, so document 5 is listed as 800005, which is
        // the range the retry route accepts. The sixth row has a document id of 0, which five
        // documents never reach but a made-up dossier does. Dates alternate between November 2023
        // and March 2024, the two years listed at the end.
        Json row = {
            {"key", key},
            {"rq_id", index == 5 ? 0 : id},
            {"id", category == "error" ? 800000 + id : id},
            {"category", category},
            {"number", number},
            {"date", index % 2 ? "2024-03-0" + std::to_string(1 + index % 9) : "2023-11-2" + std::to_string(index % 9)},
            {"direction", sale ? "sale" : "purchase"},
            {"party", kParties[index % 8]},
            {"amount", amount},
            {"amount_net", amount / 1.21},
            {"amount_vat", amount - amount / 1.21},
            {"ignored", ignored},
            {"can_send", category == "pending"},
            {"can_retry", category == "error"},
            {"pdf_url", "/v1/files/winauditor/" + key + ".pdf"},
            {"annexes", index % 4}};
        if (category == "error")
            row["reason"] = "Le compte 604000 n'existe pas dans le plan du dossier.";
        // Only documents the accountant already has carry a reference, an account and allocation
        // lines. The two lines, base and VAT, add up to the row's amount.
        if (category == "imported" || category == "linked") {
            row["ref"] = "WA-" + std::to_string(7000 + id);
            row["account"] = sale ? "700000" : "604000";
            row["account_label"] = sale ? "Ventes de marchandises" : "Achats de fournitures";
            row["lines"] = Json::array({Json{{"account", row["account"]},
                                             {"label", "Base"},
                                             {"vat", 21},
                                             {"dc", sale ? "C" : "D"},
                                             {"amount", amount / 1.21}},
                                        Json{{"account", "451000"},
                                             {"label", "TVA"},
                                             {"dc", sale ? "C" : "D"},
                                             {"amount", amount - amount / 1.21}}});
        }
        // The third row is the duplicate and points at the first row by its key. A dossier with
        // fewer than three documents has none.
        if (index == 2)
            row["duplicate"] = {{"kind", "accountant"},
                                {"number", "A-2023-118"},
                                {"date", "2023-11-19"},
                                {"party", kParties[2]},
                                {"amount", amount},
                                {"ref", "WA-6990"},
                                {"other_key", "doc-" + std::to_string(documents.front().first)}};
        // An ignored row adds 0 to its category, so the category still appears in the counts,
        // possibly as 0. Duplicates are counted on top of their own category, so the counts can
        // add up to more than the number of rows.
        counts[category] = counts.value(category, 0) + (ignored ? 0 : 1);
        if (row.contains("duplicate") && !ignored)
            counts["duplicate"] = counts.value("duplicate", 0) + 1;
        if (ignored)
            counts["ignored"] = counts.value("ignored", 0) + 1;
        items.push_back(row);
        ++index;
    }
    // This row belongs to no document of the dossier, hence the zero ids, and it has no flags for
    // sending or retrying. It is added even when the dossier is empty, so the list always has at
    // least one item.
    items.push_back(Json{{"key", "wa-only-1"},
                         {"rq_id", 0},
                         {"id", 0},
                         {"category", "accountant_only"},
                         {"number", "WA-7350"},
                         {"date", "2024-02-14"},
                         {"direction", "purchase"},
                         {"party", "SNCB Holding"},
                         {"amount", "48.60"},
                         {"ref", "WA-7350"}});
    counts["accountant_only"] = 1;
    // The connection is fixed and does not follow the active flag of the "winauditor" state. Only
    // the counts and the items vary.
    return Json{{"connection",
                 {{"connected", true},
                  {"send_enabled", true},
                  {"deposit_allowed", true},
                  {"auto_send", true},
                  {"auto_send_plan", {{"period_label", "Mars 2024"}, {"run_on", "2024-04-05"}}},
                  {"dossier_name", "Boulangerie Dumont SRL"},
                  {"dossier_id", "4471"},
                  {"email_hint", "c•••@delvaux-associes.be"},
                  {"last_sync_at", "2024-05-02T08:15:00Z"},
                  {"last_compare_at", "2024-05-02T08:10:00Z"},
                  {"exercice", "2023, 2024"},
                  {"requests_today", 12},
                  {"requests_today_global", 5},
                  {"quota_per_day", 1000}}},
                {"counts", counts},
                {"items", items},
                {"years", Json::array({2024, 2023})},
                {"up_to_date", false},
                {"up_to_date_at", "2024-05-02T08:15:00Z"}};
}

// Registers the handlers and then goes away: the object lives only for the call to add(). The two
// helpers below build the path and the checks that come before a handler, so that the handlers
// themselves contain only their own rules.
class Routes {
public:
    Routes(Router& router, RouteContext& context) : m_router(router), m_context(context) {}

    void add();

private:
    // Routes of one dossier: the first capture is its token.
    void company(void (Router::*method)(const std::string&, Router::Handler), const std::string& tail, DossierRoute h)
    {
        (m_router.*method)("/v1/companies/([^/]+)" + tail, withDossier(m_context.store, std::move(h)));
    }

    // Routes of one integration of the catalogue: the second capture is its slug.
    void integration(void (Router::*method)(const std::string&, Router::Handler), const std::string& tail,
                     std::function<void(Database&, const DossierContext&, const std::string&, const httplib::Request&,
                                        httplib::Response&)>
                         h)
    {
        // The slug is limited to lower-case letters and underscores, which covers the catalogue. A
        // path with other characters does not match this route at all.
        company(method, "/integrations/([a-z_]+)" + tail,
                [h](Database& db, const DossierContext& access, const httplib::Request& req, httplib::Response& res) {
                    const std::string slug = req.matches[2];
                    // Unknown slugs stop here, before any handler, so no state is created for them
                    // and itemOf receives only slugs of the catalogue.
                    if (!kSlugs.count(slug)) {
                        sendError(res, 404, "Integration not found.");
                        return;
                    }
                    h(db, access, slug, req, res);
                });
    }

    // Both references are used only while the routes are being registered; the handlers do not go
    // through this object.
    Router& m_router;
    RouteContext& m_context;
    // Shared because the handlers outlive this object. Each handler that needs the store keeps its
    // own pointer, so the store lasts as long as the routes do.
    std::shared_ptr<IntegrationStore> m_state = std::make_shared<IntegrationStore>();
};

void Routes::add()
{
    // Copied into a local so the lambdas capture the pointer itself. Capturing the member would
    // capture this, which no longer exists when requests arrive.
    auto state = m_state;
    // Returns the state of one integration, created and seeded on first use, as a reference into
    // the shared map. The caller must hold the mutex before the call and until it has finished
    // with the reference.
    auto stateOf = [state](std::int64_t companyId, const std::string& slug) -> IntegrationState& {
        IntegrationState& s = state->integrations[{companyId, slug}];
        seed(slug, s);
        return s;
    };

    // ---- the catalogue and the runs ----
    company(&Router::get, "/integrations",
            [state, stateOf](Database&, const DossierContext& a, const httplib::Request&, httplib::Response& res) {
                // Held for the whole list, because even this read can insert and seed states.
                std::lock_guard lock(state->mutex);
                Json list = Json::array();
                for (const std::string& slug : kOrder)
                    list.push_back(catalogueEntry(slug, stateOf(a.companyId, slug)));
                sendJson(res, 200, Json{{"integrations", list}});
            });

    integration(&Router::get, "/runs",
                [](Database&, const DossierContext&, const std::string& slug, const httplib::Request& req,
                   httplib::Response& res) {
                    // Without the parameter the limit is 20. A negative value or text that is not
                    // a number becomes 0 and gives an empty list.
                    std::size_t limit = 20;
                    if (req.has_param("limit"))
                        limit = static_cast<std::size_t>(std::max(0, std::atoi(req.get_param_value("limit").c_str())));
                    Json runs = Json::array();
                    if (slug == "winauditor" || slug == "octopus") {
                        runs.push_back(runJson("2025-03-04T09:15:00Z", "success", 12));
                        runs.push_back(runJson("2025-03-03T09:15:00Z", "error", 0));
                        runs.push_back(runJson("2025-03-02T09:15:00Z", "success", 4));
                    }
                    // The running run goes to the front because it is the newest, and it has no
                    // end yet. The queued one has no start and goes last.
                    if (slug == "octopus") {
                        runs.insert(runs.begin(), Json{{"started_at", "2025-03-05T10:00:00Z"}, {"finished_at", nullptr},
                                                       {"status", "running"}, {"summary", nullptr}, {"message", nullptr}});
                        runs.push_back(Json{{"started_at", nullptr}, {"finished_at", "2025-03-01T09:15:00Z"},
                                            {"status", "queued"}, {"summary", nullptr},
                                            {"message", "En attente du fournisseur."}});
                    }
                    // Trimmed from the end, so the most recent runs are kept. With a limit of 2,
                    // "octopus" keeps the running run and the success of 12 documents.
                    while (runs.size() > limit)
                        runs.erase(runs.size() - 1);
                    sendJson(res, 200, Json{{"runs", runs}});
                });

    integration(&Router::get, "/overview",
                [state, stateOf](Database&, const DossierContext& a, const std::string& slug, const httplib::Request&,
                                 httplib::Response& res) {
                    std::lock_guard lock(state->mutex);
                    const auto& s = stateOf(a.companyId, slug);
                    // The absence of an entry means the default of twelve links. The number
                    // affects only the WinAuditor kind of overview.
                    const auto links = state->overviewLinks.find(a.companyId);
                    Json overview = overviewOf(slug, s.active,
                                               links != state->overviewLinks.end() ? links->second : 12);
                    overview["slug"] = slug;
                    sendJson(res, 200, overview);
                });

    // ---- activation and settings ----
    integration(&Router::post, "/activate",
                [state, stateOf](Database&, const DossierContext& a, const std::string& slug,
                                 const httplib::Request& req, httplib::Response& res) {
                    const auto body = readJsonObject(req, res);
                    if (!body)
                        return;
                    // The status is a pointer to characters, and making one side a std::string
                    // turns the comparison into one of text rather than addresses.
                    if (itemOf(slug).status == std::string("coming_soon")) {
                        sendError(res, 422, "This integration is not available yet.", "coming_soon");
                        return;
                    }
                    // Settings may be left out, which counts as none. A value that is present but
                    // is not an object, null included, is refused.
                    const Json config = body->value("config", Json::object());
                    if (!config.is_object()) {
                        FieldErrors errors;
                        errors.add("config", "The config must be an object.");
                        errors.send(res);
                        return;
                    }
                    // Done before the lock and before any change, so refused settings leave the
                    // previous connection untouched.
                    if (refuseSettings(config, res))
                        return;
                    std::lock_guard lock(state->mutex);
                    auto& s = stateOf(a.companyId, slug);
                    // Activation replaces all the settings and clears an earlier error. The last
                    // result and its date are left as they are, so an integration that was
                    // connected before shows its old result again.
                    s.active = true;
                    s.status = "connected";
                    s.config = config;
                    s.consent = body->value("consent", Json(nullptr));
                    sendJson(res, 200, Json{{"integration", catalogueEntry(slug, s)}});
                });

    integration(&Router::patch, "/config",
                [state, stateOf](Database&, const DossierContext& a, const std::string& slug,
                                 const httplib::Request& req, httplib::Response& res) {
                    const auto body = readJsonObject(req, res);
                    if (!body)
                        return;
                    // Unlike activation, a change of settings must contain the object; leaving it
                    // out is an error here.
                    if (!body->contains("config") || !body->at("config").is_object()) {
                        FieldErrors errors;
                        errors.add("config", "The config must be an object.");
                        errors.send(res);
                        return;
                    }
                    // The refusal comes before the test of the active state, so a refused value on
                    // an inactive integration gives field errors and not the 409.
                    if (refuseSettings(body->at("config"), res))
                        return;
                    std::lock_guard lock(state->mutex);
                    auto& s = stateOf(a.companyId, slug);
                    if (!s.active) {
                        sendError(res, 409, "The integration is not active.", "not_active");
                        return;
                    }
                    // A key left out keeps what is stored: a secret is never sent back to be kept.
                    for (auto it = body->at("config").begin(); it != body->at("config").end(); ++it)
                        s.config[it.key()] = it.value();
                    sendJson(res, 200, Json{{"data", catalogueEntry(slug, s)}});
                });

    integration(&Router::post, "/deactivate",
                [state, stateOf](Database&, const DossierContext& a, const std::string& slug, const httplib::Request&,
                                 httplib::Response& res) {
                    std::lock_guard lock(state->mutex);
                    // Clears the settings, the consent and the result together, so the entry goes
                    // back to a null connection. The seeded flag, the number of tests and any
                    // started job are kept.
                    auto& s = stateOf(a.companyId, slug);
                    s.active = false;
                    s.config = Json::object();
                    s.consent = nullptr;
                    s.lastResult = nullptr;
                    s.lastSyncAt.reset();
                    sendJson(res, 200, catalogueEntry(slug, s));
                });

    integration(&Router::post, "/test",
                [state, stateOf](Database&, const DossierContext& a, const std::string& slug, const httplib::Request&,
                                 httplib::Response& res) {
                    std::lock_guard lock(state->mutex);
                    auto& s = stateOf(a.companyId, slug);
                    const bool active = s.active;
                    // Raised before it is compared below, so the first check sees 1. It also
                    // counts while the integration is inactive: "exact" gives its address only if
                    // its very first check finds it active.
                    ++s.tests;
                    // The packages that authorise on their own site: the address until the first
                    // check after it (Exact), or for ever (the others, one of each scheme).
                    static const std::map<std::string, std::string> pending = {
                        {"exact", "https://start.exactonline.test/api/oauth2/auth?client_id=kestravon&state=lemaire"},
                        {"horus", "http://auth.horus.test/authorize?dossier=lemaire"},
                        {"octopus", "file:///etc/passwd"},
                        {"winbooks", "kestravon://open/company/lemaire"}};
                    const auto address = pending.find(slug);
                    // Only an active integration asks for authorisation. Apart from "exact", the
                    // packages in the map give their address at every check. The answer is "ok"
                    // all the same, so the client has to look at the address too.
                    if (active && address != pending.end() && (slug != "exact" || s.tests == 1)) {
                        sendJson(res, 200,
                                 Json{{"ok", true},
                                      {"message", "Autorisation à donner sur le site du fournisseur."},
                                      {"authorize_url", address->second}});
                        return;
                    }
                    // A failure without any wording, whether or not the integration is active, so
                    // the client has to supply its own message.
                    if (slug == "codabox") {
                        sendJson(res, 200, Json{{"ok", false}, {"message", ""}, {"authorize_url", nullptr}});
                        return;
                    }
                    sendJson(res, 200,
                             Json{{"ok", active},
                                  {"message", active ? "Connexion établie." : "L'intégration n'est pas activée."},
                                  {"authorize_url", nullptr}});
                });

    integration(&Router::post, "/interest",
                [state, stateOf](Database&, const DossierContext& a, const std::string& slug, const httplib::Request&,
                                 httplib::Response& res) {
                    std::lock_guard lock(state->mutex);
                    // Recorded before the special answers below, so the interest is kept even when
                    // the answer does not confirm it.
                    stateOf(a.companyId, slug).interested = true;
                    if (slug == "docshelf") {
                        sendJson(res, 200, Json{{"registered", false}});
                        return;
                    }
                    // An empty list where the other slugs answer with an object, so the client
                    // also meets a success of unexpected shape.
                    if (slug == "quillon") {
                        sendJson(res, 200, Json::array());
                        return;
                    }
                    sendJson(res, 200, Json{{"registered", true}});
                });

    // ---- runs, actions and their progress ----
    integration(
        &Router::post, "/sync",
        [state, stateOf](Database& db, const DossierContext& a, const std::string& slug, const httplib::Request& req,
                         httplib::Response& res) {
            // Answers 202 with no run and no result. It returns before the body is read, so
            // nothing that was sent is examined or recorded.
            if (slug == "wings") {
                // Wings deposits in real time: a synchronisation is always already running.
                sendJson(res, 202, Json{{"coalesced", "in_progress"}});
                return;
            }
            // A synchronisation that fails inside a 200: the run has the status "error". The
            // reason is in the run for "winbooks" and in the result for "octopus", with null in
            // the other place. The stored result and date do not change.
            if (slug == "winbooks" || slug == "octopus") {
                const bool worded = slug == "winbooks";
                Json run = runJson("2025-03-05T10:00:00Z", "error", 0);
                run["message"] = worded ? Json("Le jeton WinBooks a expiré.") : Json(nullptr);
                sendJson(res, 200,
                         Json{{"run", run},
                              {"result", {{"message", worded ? Json(nullptr) : Json("Octopus ne répond pas.")}}},
                              {"slug", slug}});
                return;
            }
            Json result = Json::object();
            // A multipart request is an import of a file; anything else must be a JSON object.
            // Both branches must leave a "documents" number in the result, which is read further
            // down.
            if (req.is_multipart_form_data()) {
                if (!req.has_file("file")) {
                    FieldErrors errors;
                    errors.add("file", "The file field is required.");
                    errors.send(res);
                    return;
                }
                const auto file = req.get_file_value("file");
                if (slug == "file_import") {
                    // The lock covers this check alone. It is released before the file is
                    // processed, because the same mutex is taken again at the end and cannot be
                    // locked twice by one thread.
                    std::lock_guard lock(state->mutex);
                    if (!stateOf(a.companyId, slug).active) {
                        sendError(res, 409, "Bank file import is not activated for this dossier.", "not_connected");
                        return;
                    }
                }
                // This is the whole result for a file that is not read as a statement. For a
                // statement file, the figures of the import are added to it below.
                result = {{"documents", 1}, {"message", clientFileName(file.filename) + " importé."},
                          {"bytes", file.content.size()}};
                // A statement file: its statements, and each movement a bank transaction of
                // the dossier unless one just like it is there already.
                if (const auto read = slug == "file_import" ? readStatementFile(file.content) : std::nullopt) {
                    std::int64_t created = 0;
                    std::int64_t duplicates = 0;
                    // A movement is known by its account, day, amount and communication.
                    const auto keyOf = [](const Json& line) {
                        // The communication is stored as null when empty, and value() with a text
                        // default would throw on a null. Looking it up first lets null, missing
                        // and empty all give the same key.
                        const auto said = line.find("communication");
                        return line.value("account_iban", "") + "|" + line.value("value_date", "") + "|"
                               + dumpJson(line.value("amount", Json())) + "|"
                               + (said != line.end() && said->is_string() ? said->get<std::string>() : std::string());
                    };
                    // Starts from all the bank transactions kept for the dossier, not just those
                    // of earlier file imports, so a movement that came in another way is
                    // recognised too.
                    std::set<std::string> known;
                    for (const auto& kept : keptOfCompany(db, "bank_transaction", a.companyId))
                        known.insert(keyOf(kept.body));
                    for (const Json& movement : read->movements) {
                        // The amount is put in the stored form before the key is built; comparing
                        // raw cents with stored amounts would never find a match.
                        const Json amount = money(movement["cents"].get<std::int64_t>());
                        const Json communication = movement["communication"].get<std::string>().empty()
                                                       ? Json(nullptr)
                                                       : movement["communication"];
                        const std::string key = keyOf(Json{{"account_iban", movement["account_iban"]},
                                                           {"value_date", movement["value_date"]},
                                                           {"amount", amount},
                                                           {"communication", communication}});
                        // The insertion tests and records in one step, so a movement that occurs
                        // twice within the same file is also a duplicate the second time. Three
                        // movements of which one is already kept give 2 created and 1 duplicate.
                        if (!known.insert(key).second) {
                            ++duplicates;
                            continue;
                        }
                        // A new transaction starts as pending, with no links, match or booking.
                        // The name of the imported file is kept in the payload and in the
                        // description.
                        Json line = {{"amount", amount},
                                     {"currency", "EUR"},
                                     {"value_date", movement["value_date"]},
                                     {"journal", nullptr},
                                     {"account_iban", movement["account_iban"]},
                                     {"counterpart_name", nullptr},
                                     {"counterpart_iban", nullptr},
                                     {"communication", communication},
                                     {"description", "Import " + clientFileName(file.filename)},
                                     {"status", "pending"},
                                     {"payload", {{"file_import", clientFileName(file.filename)}}},
                                     {"links", Json::array()},
                                     {"matched_entry", nullptr},
                                     {"match_confidence", nullptr},
                                     {"match_reason", nullptr},
                                     {"booked_account", nullptr},
                                     {"journal_entry_id", nullptr},
                                     {"journal_entry", nullptr}};
                        keepRecord(db, "bank_transaction", a.companyId, std::nullopt, std::move(line));
                        ++created;
                    }
                    Json warnings = Json::array();
                    Json errors = Json::array();
                    // A statement that says nothing about its balance counts as correct. One that
                    // does not add up is reported here, but its movements have already been kept.
                    for (const Json& statement : read->statements)
                        if (statement.value("balance_ok", true) == false)
                            errors.push_back(worded(
                                a.language,
                                {"Extrait {n} : le solde final ne correspond pas aux mouvements.",
                                 "Uittreksel {n}: het eindsaldo klopt niet met de bewegingen.",
                                 "Statement {n}: the closing balance does not match the movements.",
                                 "Auszug {n}: der Endsaldo stimmt nicht mit den Bewegungen überein."},
                                {{"n", dumpJson(statement["sequence"])}}));
                    // One warning for the whole file, giving the number of movements skipped.
                    if (duplicates > 0)
                        warnings.push_back(worded(a.language,
                                                  {"{n} mouvement(s) déjà importé(s).",
                                                   "{n} beweging(en) al geïmporteerd.",
                                                   "{n} movement(s) already imported.",
                                                   "{n} Bewegung(en) bereits importiert."},
                                                  {{"n", std::to_string(duplicates)}}));
                    result["kind"] = read->kind;
                    result["transactions_created"] = created;
                    result["transactions_duplicates"] = duplicates;
                    result["statements"] = read->statements;
                    result["errors"] = errors;
                    result["warnings"] = warnings;
                }
            } else {
                const auto body = readJsonObject(req, res);
                if (!body)
                    return;
                // Only the JSON value true asks for the complete synchronisation, which reports 42
                // documents instead of 3.
                const bool full = body->contains("full") && body->at("full") == true;
                result = {{"documents", full ? 42 : 3},
                          {"message", full ? "Synchronisation complète." : "Synchronisation."}};
            }
            // at() throws if the member is missing, so each path that reaches this line has to
            // have set "documents" as a whole number.
            Json run = runJson("2025-03-05T10:00:00Z", "success", result.at("documents").get<std::int64_t>());
            {
                // A scope of its own releases the lock before the answer is sent. The result is
                // stored even if the integration is inactive, which then makes it appear as a
                // disconnected connection in the catalogue.
                std::lock_guard lock(state->mutex);
                auto& s = stateOf(a.companyId, slug);
                s.lastSyncAt = "2025-03-05T10:00:00Z";
                s.lastResult = result;
            }
            sendJson(res, 200, Json{{"run", run}, {"result", result}, {"slug", slug}});
        });

    integration(&Router::post, "/action",
                [state, stateOf](Database&, const DossierContext& a, const std::string& slug, const httplib::Request& req,
                   httplib::Response& res) {
                    const auto body = readJsonObject(req, res);
                    if (!body)
                        return;
                    FieldErrors errors;
                    const auto action = stringField(*body, "action", errors);
                    // Refused before the job is recorded, so the progress of an earlier action is
                    // left as it was.
                    if (action && *action == "scan" && slug == "winbooks") {
                        sendError(res, 409, "Le dossier WinBooks n'est pas joignable.", "not_reachable");
                        return;
                    }
                    // A new action replaces the one before, finished or not, and its progress
                    // starts again from the queue.
                    if (action && !action->empty()) {
                        std::lock_guard lock(state->mutex);
                        auto& s = stateOf(a.companyId, slug);
                        s.job = *action;
                        s.polls = 0;
                    }
                    // Missing and empty are treated alike. After this check the action is known to
                    // hold a value, which the dereference in the answer relies on.
                    if (action.value_or("").empty())
                        errors.add("action", "The action field is required.");
                    if (!errors.empty()) {
                        errors.send(res);
                        return;
                    }
                    // The job id is the same for each action of a slug; progress is found by
                    // dossier and slug, not by this id.
                    sendJson(res, 200,
                             Json{{"status", "started"},
                                  {"slug", slug},
                                  {"action", *action},
                                  {"document_id", body->value("document_id", Json(nullptr))},
                                  {"job_id", "job-" + slug + "-1"}});
                });

    integration(
        &Router::get, "/progress",
        [state, stateOf](Database&, const DossierContext& a, const std::string& slug, const httplib::Request&,
                         httplib::Response& res) {
            std::lock_guard lock(state->mutex);
            auto& s = stateOf(a.companyId, slug);
            // Each request moves the job on, although it is a GET. After an action the answers are
            // queued, 37.9 per cent, 72 per cent, then done or error. Requests made before an
            // action are counted too, but starting one resets the count.
            Json progress = progressOf(s.job, ++s.polls);
            const std::string at = progress.value("state", "");
            // Derived from the state so the two cannot disagree: queued and running give true;
            // idle, done and error give false.
            progress["running"] = at != "idle" && at != "done" && at != "error";
            sendJson(res, 200, progress);
        });

    // ---- the accounting-software connector's documents ----
    company(&Router::get, "/integrations/winauditor/documents",
            [state](Database& db, const DossierContext& a, const httplib::Request&, httplib::Response& res) {
                std::lock_guard lock(state->mutex);
                auto documents = companyDocuments(db, a.companyId);
                // Made-up rows replace the dossier's own documents completely and are not added to
                // them. The rows are generated again at each request and depend on the count
                // alone, so their ids and keys stay the same.
                if (const auto rows = state->documentRows.find(a.companyId); rows != state->documentRows.end())
                    documents = madeUpDocuments(rows->second);
                sendJson(res, 200, winauditorDocuments(documents, *state, a.companyId));
            });
    // The switch of a long comparison: {"links": n} recent links in the WinAuditor overview from
    // now on (at most 5,000; 0 goes back to twelve).
    company(&Router::post, "/integrations/winauditor/overview/__links",
            [state](Database&, const DossierContext& a, const httplib::Request& req, httplib::Response& res) {
                const auto body = readJsonObject(req, res);
                if (!body)
                    return;
                // Out-of-range values are brought to the nearest limit instead of being refused:
                // -5 gives 0 and 9000 gives 5000. The answer shows the number that was applied.
                const int links = std::clamp(body->value("links", 0), 0, 5000);
                std::lock_guard lock(state->mutex);
                // Zero removes the entry rather than storing it, because the overview goes by
                // whether an entry exists; a stored 0 would show no links.
                if (links == 0)
                    state->overviewLinks.erase(a.companyId);
                else
                    state->overviewLinks[a.companyId] = links;
                sendJson(res, 200, Json{{"links", links}});
            });
    // The switch of a large dossier: {"rows": n} documents from now on (at most 50,000; 0 goes back
    // to the dossier's own).
    company(&Router::post, "/integrations/winauditor/documents/__rows",
            [state](Database&, const DossierContext& a, const httplib::Request& req, httplib::Response& res) {
                const auto body = readJsonObject(req, res);
                if (!body)
                    return;
                // The upper limit also keeps the made-up ids in their range: the last one is
                // 249999, well under the 800000 and 900000 used by the retry and the send.
                const int rows = std::clamp(body->value("rows", 0), 0, 50000);
                std::lock_guard lock(state->mutex);
                if (rows == 0)
                    state->documentRows.erase(a.companyId);
                else
                    state->documentRows[a.companyId] = rows;
                sendJson(res, 200, Json{{"rows", rows}});
            });

    company(&Router::post, "/integrations/winauditor/documents/send",
            [state](Database&, const DossierContext& a, const httplib::Request& req, httplib::Response& res) {
                const auto body = readJsonObject(req, res);
                if (!body)
                    return;
                // A missing list becomes null and is refused like any other value that is not a
                // list.
                const Json ids = body->value("rq_ids", Json(nullptr));
                if (!ids.is_array()) {
                    FieldErrors errors;
                    errors.add("rq_ids", "The rq ids must be a list.");
                    errors.send(res);
                    return;
                }
                std::lock_guard lock(state->mutex);
                std::int64_t sent = 0;
                Json failed = Json::array();
                for (const Json& id : ids)
                    // WinAuditor refuses the documents of the "locked" range (ids of 900000 and up).
                    if (id.is_number_integer() && id.get<std::int64_t>() < 900000) {
                        // Remembered per dossier, so the next listing shows the document as sent.
                        // Sending the same id again adds nothing to the set but is still counted
                        // in the answer.
                        state->sentDocuments[a.companyId].insert(id.get<std::int64_t>());
                        ++sent;
                    } else {
                        // Values that are not integers end up here too. The id is returned exactly
                        // as it was received, so the client can find its row.
                        failed.push_back(Json{{"rq_id", id}, {"message", "Document refusé par WinAuditor."}});
                    }
                sendJson(res, 200, Json{{"sent", sent}, {"queued", sent}, {"failed", failed}});
            });

    company(&Router::post, "/integrations/winauditor/documents/ignore",
            [state](Database&, const DossierContext& a, const httplib::Request& req, httplib::Response& res) {
                const auto body = readJsonObject(req, res);
                if (!body)
                    return;
                const Json keys = body->value("keys", Json(nullptr));
                // Both members are required, and a fault in either is reported under "keys". The
                // flag must be a real boolean.
                if (!keys.is_array() || !body->contains("ignored") || !body->at("ignored").is_boolean()) {
                    FieldErrors errors;
                    errors.add("keys", "A list of keys and an ignored flag are required.");
                    errors.send(res);
                    return;
                }
                const bool ignored = body->at("ignored").get<bool>();
                std::lock_guard lock(state->mutex);
                // Ignoring a key twice, or restoring one that was not ignored, changes nothing.
                // Elements that are not text are passed over, while "updated" is the length of the
                // list that was sent.
                auto& set = state->ignoredDocuments[a.companyId];
                for (const Json& k : keys)
                    if (k.is_string()) {
                        if (ignored)
                            set.insert(k.get<std::string>());
                        else
                            set.erase(k.get<std::string>());
                    }
                sendJson(res, 200, Json{{"updated", keys.size()}, {"ignored", ignored}});
            });

    company(&Router::post, "/integrations/winauditor/documents/retry",
            [](Database&, const DossierContext&, const httplib::Request& req, httplib::Response& res) {
                const auto body = readJsonObject(req, res);
                if (!body)
                    return;
                if (!body->contains("id") || !body->at("id").is_number_integer()) {
                    FieldErrors errors;
                    errors.add("id", "The id field is required.");
                    errors.send(res);
                    return;
                }
                // Only the entries of the "error" rows (ids of 800000 and up) can be taken over again.
                const std::int64_t id = body->at("id").get<std::int64_t>();
                // Id 800004 passes and gives the reference "ACH-2024-4", from the remainder by
                // 1000. Nothing is stored, so the row is still an error in the next listing and
                // can be retried again.
                if (id < 800000) {
                    sendError(res, 422, "Cette écriture ne peut pas être reprise.");
                    return;
                }
                sendJson(res, 200, Json{{"retried", true},
                                        {"id", id},
                                        {"entry", {{"reference", "ACH-2024-" + std::to_string(id % 1000)}}}});
            });

    // ---- the sibling product ----
    company(&Router::post, "/sync/brevalund",
            [](Database&, const DossierContext&, const httplib::Request& req, httplib::Response& res) {
                // Even an empty JSON object is a body and is refused; the client must send nothing
                // at all.
                if (!req.body.empty()) {
                    sendError(res, 400, "This call takes no body.");
                    return;
                }
                // Fixed counts. The handler captures no state, so this call does not change the
                // result or date shown for "brevalund" in the catalogue.
                sendJson(res, 200,
                         Json{{"documents", 2}, {"bank_transactions", 5}, {"fixed_assets", 1}, {"coalesced", nullptr}});
            });
}

} // namespace

// The temporary object is destroyed as soon as add() returns, and the handlers keep the shared
// store alive. The sibling routes are registered afterwards, without access to that store.
void registerIntegrationRoutes(Router& router, RouteContext& context)
{
    Routes(router, context).add();
    registerSiblingRoutes(router, context);
}

} // namespace kvts
