// Document batches, sales drafts and mailed reports.
//
// POST   /v1/companies/{c}/document-batches {"action": "zip"|"print", "items": ["document:<id>", "import:<id>",
//                                          "cloud:<id>", "draft:<token>"]}
//        -> 201 the batch {"token", "action", "status": "queued", "total", "done", ...}
// GET    /v1/companies/{c}/document-batches/{token}  -> the batch; each poll moves it one step:
//        queued, then "running" for a few polls with "done" growing, then "ready" (or the outcome
//        the switches of batch_switches.h ask for: "expired", "failed" with an "error_code")
// GET    /v1/companies/{c}/document-batches/{token}/download -> once ready, the ZIP (made with
//        libzip, one PDF per document) or the print PDF (libharu, one page per document); 409 before
// DELETE /v1/companies/{c}/document-batches/{token}
// POST   /__control/document-batches {"outcome", "error_code", "file_name", "running_polls"};
// DELETE /__control/document-batches   how the next batches end (batch_switches.h)
//
// GET    /v1/companies/{c}/drafts ?page&per_page   -> {"mandate", "data", ...} one page of drafts
// GET    /v1/companies/{c}/drafts/options          -> {"customers", "vat_rates", "units", "channels"}
// GET    /v1/companies/{c}/drafts/mandate          -> {"linked", "mandate", "request"}
// POST   /v1/companies/{c}/drafts/mandate/request  {"levels": {"edit", "send"}, "message"} -> the same
// GET    /v1/companies/{c}/drafts/{token}          -> the draft
// PUT    /v1/companies/{c}/drafts/{token}          -> the stored draft; 409 "lock_required" without the lock
// POST   /v1/companies/{c}/drafts/{token}/lock     -> takes or renews the lock; 423 "draft_locked" when
//        another user holds it
// DELETE /v1/companies/{c}/drafts/{token}/lock     -> releases the caller's lock
// POST   /__control/sales {...} / DELETE /__control/sales   how the sales routes answer (sales_switches.h)
// POST   /v1/companies/{c}/drafts/{token}/send     {"confirmed": true, "channel"} -> the sent draft;
//        422 "channel_changed" when the draft's channel is another
// GET    /v1/companies/{c}/drafts/{token}/pdf-url  -> {"url", "expires_at"}, a signed address served by
// GET    /v1/draft-files/{token}.pdf?signature=... (no session: the signature is the access)
//
// GET    /v1/companies/{c}/mail-reports/recipients -> {"data", "max_typed", "can_send"}
// GET    /v1/companies/{c}/mail-reports/templates  -> {"templates", "fiscal_years", "vat_periods", "locales",
//        "can_send"}
// GET    /v1/companies/{c}/mail-reports ?page&per_page -> one page of the mailed reports, newest first
// POST   /v1/companies/{c}/mail-reports/preview {"template", "params", ...} -> {"subject", "text",
//        "attachments", "warnings"}
// POST   /v1/companies/{c}/mail-reports/send {"template", "params", "recipients", ...} -> {"sent", "failed"}
// POST   /__control/mail-reports {"can_send", "send_status", "demo_mode", "send_errors", "preview_errors",
//                                 "failed", "preview_delay_ms"};
// DELETE /__control/mail-reports   how the mailed-report routes answer (mail_report_switches.h)
#include "documents/routes_documents.h"

#include "cloud/routes_cloud.h"

#include "core/database.h"
#include "core/http_util.h"
#include "core/records_json.h"
#include "core/router.h"
#include "core/routes.h"
#include "core/secrets.h"
#include "core/sessions.h"
#include "core/wording.h"
#include "documents/batch_switches.h"
#include "documents/mail_report_switches.h"
#include "documents/sales_switches.h"

#include <httplib.h>
#include <zip.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <ctime>
#include <set>
#include <stdexcept>
#include <thread>

namespace kvts {

namespace {

// How long a draft's edit lock and a PDF address stay valid.
constexpr std::chrono::minutes kLockLifetime{5};
constexpr std::chrono::minutes kPdfLifetime{10};

// Formats seconds since 1970 as UTC text, so 0 gives "1970-01-01T00:00:00Z". The trailing Z is a
// literal in the format, which is why the time must come from gmtime_r and not from local time.
std::string isoAt(std::int64_t unixSeconds)
{
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    // gmtime_r fills this caller-owned struct; plain gmtime shares one static buffer, which
    // requests served on several threads could overwrite under each other.
    std::tm utc{};
    gmtime_r(&t, &utc);
    char out[32];
    std::strftime(out, sizeof out, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return out;
}

// A record of this dossier reached by its text token, or a 404.
std::optional<KeptRecord> byToken(Database& db, httplib::Response& res, std::string_view kind, std::int64_t companyId,
                                  const std::string& token, const char* what)
{
    // The lookup goes by kind and key alone, so the dossier has to be compared afterwards. A
    // record of another dossier gets the same 404 as an unknown token, and the answer does not
    // reveal that it exists. When the result is empty, the error is already in res and the caller
    // must just return.
    auto r = findKeptByKey(db, kind, token);
    if (!r || r->companyId != companyId) {
        sendError(res, 404, std::string(what) + " not found.");
        return std::nullopt;
    }
    return r;
}

// ---- batches -----------------------------------------------------------------------------

struct BatchItem {
    // After batchItem() this is one of the three kinds, so the batch route can test for "document"
    // and "cloud" and treat what remains as an import.
    std::string kind; // "document", "import" or "cloud" (a document of the cloud archive)
    std::int64_t id = 0;
};

// Splits an item at its first colon: "import:12" becomes the kind "import" and the id 12. An item
// that is no string, has no colon, names another kind or carries no whole number gives an empty
// result, and the batch route turns that into a skip reason. "draft:<token>" is not read here,
// because its second half is a token and not a number.
std::optional<BatchItem> batchItem(const Json& item)
{
    if (!item.is_string())
        return std::nullopt;
    const std::string key = item.get<std::string>();
    const auto colon = key.find(':');
    if (colon == std::string::npos)
        return std::nullopt;
    BatchItem out{key.substr(0, colon), 0};
    const auto id = wholeNumber(std::string_view(key).substr(colon + 1));
    // The number and the kind are checked together, so "document:abc" and "bank_transaction:5" are
    // turned away alike.
    if (!id || (out.kind != "document" && out.kind != "import" && out.kind != "cloud"))
        return std::nullopt;
    out.id = *id;
    return out;
}

// A ZIP archive of the files, deflated, as libzip writes it.
std::string batchZip(const std::vector<std::pair<std::string, std::string>>& files)
{
    // Every exit below has to release this error state, the source and the archive by hand, since
    // libzip hands out plain C handles. Who owns the source changes along the way, so the order of
    // the calls matters.
    zip_error_t error;
    zip_error_init(&error);
    // A buffer source that starts without data: libzip writes the finished archive into memory
    // here instead of into a file.
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive = buffer ? zip_open_from_source(buffer, ZIP_TRUNCATE, &error) : nullptr;
    if (!archive) {
        // The archive takes over the source when it opens successfully. After a failed open the
        // source is still ours and has to be freed; it is null when creating it was what failed.
        if (buffer)
            zip_source_free(buffer);
        zip_error_fini(&error);
        throw std::runtime_error("libzip could not start an archive");
    }
    // The archive reads its sources when it is closed: keep them alive until then.
    zip_source_keep(buffer);
    // The entries point into the strings of files, which the caller keeps alive for the whole
    // call, so nothing is copied before zip_close() reads them.
    for (const auto& [name, data] : files) {
        // The last argument 0 tells libzip not to free the data, which belongs to the std::string.
        zip_source_t* entry = zip_source_buffer(archive, data.data(), data.size(), 0);
        // ZIP_FL_OVERWRITE makes a repeated name replace the earlier entry instead of failing. Two
        // files under one name would therefore end as one, which is why the batch route makes its
        // entry names unique beforehand.
        if (!entry || zip_file_add(archive, name.c_str(), entry, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            // zip_file_add() takes the entry's source over on success only, so a refused one is
            // freed here. The archive is then dropped without writing, and the reference added by
            // zip_source_keep() goes last.
            if (entry)
                zip_source_free(entry);
            zip_discard(archive);
            zip_source_free(buffer);
            throw std::runtime_error("libzip refused an entry");
        }
    }
    // The compression and the writing happen in this call. When it fails the archive stays open
    // and still holds its reference, hence the zip_discard() before the source is freed.
    if (zip_close(archive) < 0) {
        zip_discard(archive);
        zip_source_free(buffer);
        throw std::runtime_error("libzip could not write the archive");
    }
    std::string out;
    zip_stat_t stat;
    // The archive handle is gone by now, and the kept source is read back like a file: ask for its
    // size, open, read, close. If the size or the opening cannot be had, the result is an empty
    // string.
    if (zip_source_stat(buffer, &stat) == 0 && zip_source_open(buffer) == 0) {
        out.resize(static_cast<std::size_t>(stat.size));
        const auto read = zip_source_read(buffer, out.data(), stat.size);
        // Cuts the string to what was really read; a read error is reported as -1 and gives an
        // empty string.
        out.resize(read > 0 ? static_cast<std::size_t>(read) : 0);
        zip_source_close(buffer);
    }
    // Gives back the reference taken with zip_source_keep(), the last one left after zip_close().
    zip_source_free(buffer);
    return out;
}

// Each document as a page of one PDF: what the service prints.
std::string batchPrintPdf(const std::vector<std::string>& names)
{
    // multiPagePdf repeats its lines on each page and numbers the pages: one page per document.
    return multiPagePdf("Documents", names, static_cast<int>(std::max<std::size_t>(names.size(), 1)));
}

// The record kind of the batch switches. There is one such record, under the key "next" and
// without a company or a user, so a setting applies to the batches of every dossier in this
// database.
constexpr const char* kBatchSwitchKind = "document_batch_switch";

} // namespace

// Stores the switches as one record, updated in place when it exists. The keys written here are
// the ones batchSwitches() reads; change them in both places together.
void setBatchSwitches(Database& db, const BatchSwitches& switches)
{
    Json body{{"outcome", switches.outcome}, {"running_polls", switches.runningPolls}};
    // The two optional values are left out of the body when unset, so that reading them back gives
    // an empty optional again and not an empty text.
    if (switches.errorCode)
        body["error_code"] = *switches.errorCode;
    if (switches.fileName)
        body["file_name"] = *switches.fileName;
    if (const auto kept = findKeptByKey(db, kBatchSwitchKind, "next"))
        updateKept(db, kept->id, body);
    else
        keepRecord(db, kBatchSwitchKind, std::nullopt, std::nullopt, body, "next");
}

// Starts from the defaults of BatchSwitches and overlays what the record holds. A missing record,
// a missing key, an empty outcome or a value of the wrong type leaves the default in place.
BatchSwitches batchSwitches(Database& db)
{
    BatchSwitches out;
    const auto kept = findKeptByKey(db, kBatchSwitchKind, "next");
    if (!kept)
        return out;
    if (const std::string outcome = memberText(kept->body, "outcome"); !outcome.empty())
        out.outcome = outcome;
    if (const std::string code = memberText(kept->body, "error_code"); !code.empty())
        out.errorCode = code;
    // Tested by type and not by emptiness, unlike the error code above: an empty file name that
    // was set on purpose comes back as an empty name.
    if (jsonMember(kept->body, "file_name").is_string())
        out.fileName = memberText(kept->body, "file_name");
    // The limit is applied on reading, because the setter stores the number as given: 200 is kept
    // as 200 and comes back as 50, and 0 comes back as 1. The status route divides by this number,
    // so it must not reach zero.
    if (const Json& polls = jsonMember(kept->body, "running_polls"); polls.is_number_integer())
        out.runningPolls = std::clamp(polls.get<int>(), 1, 50);
    return out;
}

namespace {

// One record of this kind under the key "next", kept the same way as the batch switches and
// likewise shared by all dossiers.
constexpr const char* kMailReportSwitchKind = "mail_report_switch";

// Field errors as the switches give them: field -> a message or a list of messages.
void addSwitchErrors(FieldErrors& errors, const Json& fields)
{
    // Anything but an object adds nothing. {"subject": ["a", "b"]} adds two messages to the field
    // "subject", {"subject": "a"} adds one, and a message that is no string is added as its JSON
    // text. An empty list adds no message, so it refuses nothing by itself.
    if (!fields.is_object())
        return;
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        if (it.value().is_array()) {
            for (const auto& message : it.value())
                errors.add(it.key(), message.is_string() ? message.get<std::string>() : dumpJson(message));
        } else {
            errors.add(it.key(), it.value().is_string() ? it.value().get<std::string>() : dumpJson(it.value()));
        }
    }
}

} // namespace

// Serves two callers: the control route with a request body, and mailReportSwitches() with the
// stored record. Values of the wrong type are passed over like missing ones, so "can_send": "no"
// leaves sending allowed.
MailReportSwitches mailReportSwitchesFrom(const Json& body)
{
    MailReportSwitches out;
    if (const Json& canSend = jsonMember(body, "can_send"); canSend.is_boolean())
        out.canSend = canSend.get<bool>();
    if (const Json& status = jsonMember(body, "send_status"); status.is_number_integer())
        out.sendStatus = status.get<int>();
    if (const Json& demo = jsonMember(body, "demo_mode"); demo.is_boolean())
        out.demoMode = demo.get<bool>();
    if (const Json& errors = jsonMember(body, "send_errors"); errors.is_object())
        out.sendErrors = errors;
    if (const Json& errors = jsonMember(body, "preview_errors"); errors.is_object())
        out.previewErrors = errors;
    // A negative count becomes 0. The upper limit depends on the number of recipients and is
    // therefore applied by the send route.
    if (const Json& failed = jsonMember(body, "failed"); failed.is_number_integer())
        out.failed = std::max(0, failed.get<int>());
    // Held between 0 and 60000 milliseconds, so a preview waits one minute at most however large
    // the number sent. The preview route sleeps for this time on the thread that serves the
    // request.
    if (const Json& delay = jsonMember(body, "preview_delay_ms"); delay.is_number_integer())
        out.previewDelayMs = std::clamp(delay.get<int>(), 0, 60000);
    return out;
}

// Writes the complete set under the keys that mailReportSwitchesFrom() understands. A new switch
// has to be added in both, or it is lost between the control request and the route that asks for
// it.
void setMailReportSwitches(Database& db, const MailReportSwitches& switches)
{
    Json body{{"can_send", switches.canSend},       {"demo_mode", switches.demoMode},
              {"send_errors", switches.sendErrors}, {"preview_errors", switches.previewErrors},
              {"failed", switches.failed},          {"preview_delay_ms", switches.previewDelayMs}};
    // Left out when unset: the send route takes the mere presence of a status as an order to
    // refuse.
    if (switches.sendStatus)
        body["send_status"] = *switches.sendStatus;
    if (const auto kept = findKeptByKey(db, kMailReportSwitchKind, "next"))
        updateKept(db, kept->id, body);
    else
        keepRecord(db, kMailReportSwitchKind, std::nullopt, std::nullopt, body, "next");
}

// Reads the record through the same function as the control request, so its limits and defaults
// hold for stored values too. Without a record the defaults apply.
MailReportSwitches mailReportSwitches(Database& db)
{
    const auto kept = findKeptByKey(db, kMailReportSwitchKind, "next");
    return kept ? mailReportSwitchesFrom(kept->body) : MailReportSwitches{};
}

namespace {

// ---- drafts ------------------------------------------------------------------------------

KeptRecord mandateOf(Database& db, std::int64_t companyId)
{
    // The key carries the company id, so each dossier has one mandate record of its own.
    const std::string key = "mandate-" + std::to_string(companyId);
    if (auto found = findKeptByKey(db, "draft_mandate", key))
        return *found;
    // Created on first use, so even a GET of the drafts list or of the mandate can write this
    // record. It starts linked, with all three levels granted and no request pending; the request
    // route later fills "request" in the same record.
    return keepRecord(
        db, "draft_mandate", companyId, std::nullopt,
        Json{{"id", companyId},
             {"linked", true},
             {"mandate",
              {{"levels", {{"view", true}, {"edit", true}, {"send", true}}}, {"granted_at", "2025-01-02T09:00:00Z"},
               {"accepted_at", "2025-01-02T09:00:00Z"},
               {"accepted_by", "Claire Dumont"}}},
             {"request", nullptr}},
        key);
}

// The sales switches are kept as the raw JSON of the control request, again in one record under
// the key "next" and shared by all dossiers.
constexpr const char* kSalesSwitchKind = "sales_switch";

// A draft as the switches show it: locked by the shop, or with its sending blocked.
Json shownDraft(Json draft, const Json& switches)
{
    // The draft is a copy, so what is changed here reaches the answer and not the stored record.
    // The shop's lock goes before a user's. A user's lock is reduced to the holder's type and
    // name, which leaves the user id and the end time out of the answer.
    if (jsonMember(switches, "shop_lock") == true)
        draft["lock"] = Json{{"holder_type", "shop"}, {"holder_name", nullptr}};
    else if (jsonMember(draft, "lock").is_object())
        draft["lock"] = Json{{"holder_type", "user"}, {"holder_name", memberText(jsonMember(draft, "lock"), "name")}};
    // The reason is placed inside "send", so a draft without such an object is shown without it.
    // The send route reads the same switch and refuses with it.
    if (const Json& blocked = jsonMember(switches, "blocked"); blocked.is_string() && draft["send"].is_object())
        draft["send"]["blocked"] = blocked;
    return draft;
}

// The lock of a draft when it is held and still valid.
std::optional<std::int64_t> lockHolder(const Json& draft)
{
    // Reads the stored form of the lock, as the lock route writes it, and not the form
    // shownDraft() gives to clients. A null lock, left by a release, counts as free.
    const Json& lock = jsonMember(draft, "lock");
    if (!lock.is_object() || !jsonMember(lock, "user_id").is_number_integer())
        return std::nullopt;
    const Json& until = jsonMember(lock, "until");
    // A lock runs out by itself: nothing clears it from the record, it just stops counting here.
    // With an end time of 1300 it still holds at 1300 and is free at 1301.
    if (!until.is_number_integer() || until.get<std::int64_t>() < unixNow())
        return std::nullopt;
    return jsonMember(lock, "user_id").get<std::int64_t>();
}

} // namespace

// Returns the stored JSON as it is, or an empty object. No key is guaranteed to be present or to
// have the right type, so callers test each one where they use it.
Json salesSwitches(Database& db)
{
    const auto kept = findKeptByKey(db, kSalesSwitchKind, "next");
    return kept ? kept->body : Json::object();
}

// Hands over the whole object given and merges nothing with the earlier switches.
void setSalesSwitches(Database& db, const Json& switches)
{
    if (const auto kept = findKeptByKey(db, kSalesSwitchKind, "next"))
        updateKept(db, kept->id, switches);
    else
        keepRecord(db, kSalesSwitchKind, std::nullopt, std::nullopt, switches, "next");
}

namespace {

// The value that ties a PDF address to one draft and one end time: the first 32 hex digits of a
// SHA-256 over token, secret and expiry. A change to any of the three gives another signature. The
// route that issues addresses and the one that serves the files both call this function, so its
// input and order must stay the same for both.
std::string signatureOf(const std::string& token, const std::string& secret, std::int64_t expires)
{
    return sha256Hex(token + ":" + secret + ":" + std::to_string(expires)).substr(0, 32);
}

// ---- mailed reports -------------------------------------------------------------------------

Json recipientsOf(Database& db, std::int64_t companyId)
{
    // Firm members and the dossier's own users come from two selects with a literal fourth column
    // telling them apart. ORDER BY 4, 2 sorts by that column and then by name, and "company" sorts
    // before "firm", so the dossier's users come first.
    auto q = db.prepare(R"sql(
        SELECT u.id, u.name, u.email, 'firm' FROM users u
        JOIN firm_members m ON m.user_id = u.id AND m.is_active = 1
        JOIN companies c ON c.firm_id = m.firm_id AND c.id = ?1
        UNION ALL
        SELECT u.id, u.name, u.email, 'company' FROM users u
        JOIN company_users cu ON cu.user_id = u.id AND cu.company_id = ?1 AND cu.is_active = 1
        ORDER BY 4, 2;)sql");
    // Bound once for both selects, as they share the numbered parameter ?1.
    q.bind(1, companyId);
    Json out = Json::array();
    // A member of the firm who is also one of the dossier's users is listed once.
    std::set<std::int64_t> listed;
    // insert() reports whether the id was new. Because of the sort order the company row is met
    // first, so a person in both groups appears as "Client" with the group "company", and the
    // later firm row is dropped. Changing the ORDER BY would change that outcome.
    while (q.step())
        if (listed.insert(q.integer(0)).second)
            out.push_back(Json{{"id", "user:" + std::to_string(q.integer(0))},
                               {"name", q.text(1)},
                               {"email", q.text(2)},
                               {"group", q.text(3) == "company" ? Json("company") : Json(nullptr)},
                               {"role_label", q.text(3) == "company" ? "Client" : "Cabinet"},
                               {"user_id", q.integer(0)}});
    return out;
}

// The service words its templates in the language of the request (core/wording.h).
struct TemplateWords {
    // The value clients send back as "template". It also selects the parameters in
    // templateParams() and names the attachment of a preview.
    const char* key;
    Wording label;
    Wording description;
    const char* icon;
};

// The order here is the order in which the templates are listed. Each wording gives its texts as
// French, Dutch, English, German, and a text in the wrong place would show up in the wrong
// language.
const TemplateWords kTemplates[] = {
    {"vat_summary",
     {"Résumé TVA", "Btw-overzicht", "VAT summary", "MwSt.-Übersicht"},
     {"Le résumé de la déclaration de la période.", "Het overzicht van de aangifte van de periode.",
      "The summary of the period's return.", "Die Übersicht der Erklärung des Zeitraums."},
     "receipt"},
    {"vat_reminder",
     {"Rappel de paiement TVA", "Btw-betalingsherinnering", "VAT payment reminder", "MwSt.-Zahlungserinnerung"},
     {"Le montant à payer et la communication.", "Het te betalen bedrag en de mededeling.",
      "The amount to pay and the payment reference.", "Der zu zahlende Betrag und die Mitteilung."},
     "alarm"},
    {"annual_accounts",
     {"Comptes annuels", "Jaarrekening", "Annual accounts", "Jahresabschluss"},
     {"Les comptes annuels de l'exercice.", "De jaarrekening van het boekjaar.",
      "The annual accounts of the fiscal year.", "Der Jahresabschluss des Geschäftsjahres."},
     "balance"},
    {"unpaid",
     {"Impayés", "Openstaande posten", "Unpaid items", "Offene Posten"},
     {"La liste des factures ouvertes.", "De lijst van de openstaande facturen.", "The list of open invoices.",
      "Die Liste der offenen Rechnungen."},
     "hourglass"},
    {"documents",
     {"Documents", "Documenten", "Documents", "Dokumente"},
     {"Les documents choisis.", "De gekozen documenten.", "The chosen documents.", "Die gewählten Dokumente."},
     "files"},
    {"custom",
     {"Message libre", "Vrij bericht", "Free message", "Freie Nachricht"},
     {"Un texte de votre choix.", "Een tekst naar keuze.", "A text of your choice.", "Ein Text Ihrer Wahl."},
     "custom"},
};

// The options a client can offer for a template, each with its default. The keys repeat those of
// kTemplates; one that has no branch here gets an empty list, so "params" is an array in all
// cases.
Json templateParams(const std::string& key)
{
    if (key == "vat_summary")
        return Json::array({{{"name", "attach_pdf"}, {"default", true}}});
    if (key == "annual_accounts")
        return Json::array({{{"name", "delivery"}, {"default", "attachments"}}});
    if (key == "unpaid")
        return Json::array({{{"name", "side"}, {"default", "both"}}});
    return Json::array();
}

// Builds the list anew for each request, since the label and the description depend on the
// caller's language.
Json templates(std::string_view language)
{
    Json out = Json::array();
    for (const TemplateWords& t : kTemplates)
        out.push_back(Json{{"key", t.key},
                           {"label", worded(language, t.label)},
                           {"description", worded(language, t.description)},
                           {"icon", t.icon},
                           {"available", true},
                           {"params", templateParams(t.key)}});
    return out;
}

// An unknown key comes back unchanged. Neither the preview nor the send route checks the template
// against kTemplates, so a made-up key such as "abc" yields a mail with the subject "abc".
std::string templateLabel(const std::string& key, std::string_view language)
{
    for (const TemplateWords& t : kTemplates)
        if (key == t.key)
            return worded(language, t.label);
    return key;
}

// The language a mail is worded in: the one the sender forces, else the request's.
std::string mailLanguage(const Json& body, const std::string& requested)
{
    // Just the four exact lower-case codes are accepted. "NL", "it" or a missing "locale" falls
    // back to the language of the request without an error.
    const std::string forced = memberText(body, "locale");
    for (const char* known : {"fr", "nl", "en", "de"})
        if (forced == known)
            return forced;
    return requested;
}

// The greeting of a preview: the first recipient's name when there is one.
std::string greeting(std::string_view language, const std::string& name)
{
    // A separate wording without the placeholder, so that a missing name leaves no gap before the
    // comma: an empty name in English gives "Hello,", and "Ann" gives "Dear Ann,".
    if (name.empty())
        return worded(language, {"Bonjour,", "Beste,", "Hello,", "Guten Tag,"});
    return worded(language, {"Bonjour {name},", "Beste {name},", "Dear {name},", "Guten Tag {name},"},
                  {{"name", name}});
}

} // namespace

// Registers the handlers once; they then run per request. Most are wrapped in withDossier(), which
// gives them the database and the caller's access to the dossier, while the control routes and a
// few others call store.run() themselves. Nothing is kept in memory between requests: batches,
// locks, switches and mailed reports all live in kept records.
void registerDocumentFlowRoutes(Router& router, RouteContext& context)
{
    // The handlers hold on to this store after the function has returned, so the store must
    // outlive the router.
    DataStore& store = context.store;

    // ---- document batches ----

    router.post("/v1/companies/([^/]+)/document-batches",
                withDossier(store, [](Database& db, const DossierContext& access, const httplib::Request& req,
                                      httplib::Response& res) {
                    const auto body = readJsonObject(req, res);
                    if (!body)
                        return;
                    const std::string action = memberText(*body, "action");
                    const Json& items = jsonMember(*body, "items");
                    // Both fields are checked before answering, so a request with a wrong action
                    // and no items gets both messages at once.
                    FieldErrors errors;
                    if (action != "zip" && action != "print")
                        errors.add("action", "The action is \"zip\" or \"print\".");
                    if (!items.is_array() || items.empty())
                        errors.add("items", "Select at least one document.");
                    if (!errors.empty()) {
                        errors.send(res);
                        return;
                    }
                    // Filled side by side, one file and one page per accepted item, whichever
                    // action was asked for. The print job uses pages for its content but still
                    // needs files, whose size becomes "added".
                    std::vector<std::pair<std::string, std::string>> files;
                    std::vector<std::string> pages;
                    Json skipped = Json::array();
                    const bool printing = action == "print";
                    // Two sets with different tasks: seenItems holds the items as requested and
                    // finds repeats, usedNames holds the names given out in the archive and keeps
                    // them apart.
                    std::set<std::string> seenItems;
                    std::set<std::string> usedNames;
                    for (const auto& item : items) {
                        // An item that is no string is compared by its JSON text, so the number 5
                        // and the string "5" count as the same item.
                        const std::string key = item.is_string() ? item.get<std::string>() : item.dump();
                        // Notes the item as it was sent, together with a reason code. It does not
                        // leave the loop, so each call is followed by a continue.
                        const auto skip = [&](const char* reason) {
                            skipped.push_back(Json{{"item", item}, {"reason", reason}});
                        };
                        // Repeats are found before anything is looked up. An unknown document
                        // asked for twice is reported first as "not_found" and then as
                        // "duplicate".
                        if (!seenItems.insert(key).second) {
                            skip("duplicate");
                            continue;
                        }
                        // A sales draft of the dossier, by its token: its rendered PDF.
                        if (key.rfind("draft:", 0) == 0) {
                            // Skips the six characters of "draft:". A draft of another dossier is
                            // reported like one that does not exist.
                            const auto draft = findKeptByKey(db, "draft", key.substr(6));
                            if (!draft || draft->companyId != access.companyId) {
                                skip("not_found");
                                continue;
                            }
                            std::string entry = memberText(draft->body, "number");
                            // A slash in an entry name would create a folder in the ZIP, so it
                            // becomes a dash. That runs once as the start of the loop; the loop
                            // then goes on until the name is new. If "A-1" is the one name in use,
                            // a second "A-1" becomes "A-1-1".
                            for (std::replace(entry.begin(), entry.end(), '/', '-'); !usedNames.insert(entry).second;)
                                entry += "-" + std::to_string(usedNames.size());
                            files.emplace_back(entry + ".pdf", simplePdf({memberText(draft->body, "number")}));
                            pages.push_back(memberText(draft->body, "number"));
                            continue;
                        }
                        const auto parsed = batchItem(item);
                        // Items that cannot be parsed are told apart by the colon:
                        // "bank_transaction:5" is "unavailable", a bare "5" is "not_found".
                        if (!parsed) {
                            // A row of another kind ("bank_transaction:", "cloud:", ...): nothing here to gather.
                            skip(key.find(':') != std::string::npos ? "unavailable" : "not_found");
                            continue;
                        }
                        // Each branch below either sets the name or skips the item with continue,
                        // so it can be dereferenced after them without a test. A new kind has to
                        // keep to that.
                        std::optional<std::string> name;
                        if (parsed->kind == "document") {
                            // The owner is read before the document itself, which lets the answer
                            // tell an unknown document ("not_found") from one of another dossier
                            // ("not_allowed"). Drafts and imports do not make that difference.
                            auto owner = db.prepare("SELECT company_id FROM documents WHERE id = ?;");
                            owner.with(parsed->id);
                            if (!owner.step()) {
                                skip("not_found");
                                continue;
                            }
                            if (owner.integer(0) != access.companyId) {
                                skip("not_allowed");
                                continue;
                            }
                            const Json d = documentJson(db, parsed->id);
                            // A document without a number still needs a name for its entry and its
                            // page, so id 7 becomes "document-7".
                            name = memberText(d, "number").empty() ? "document-" + std::to_string(parsed->id)
                                                                   : memberText(d, "number");
                        } else if (parsed->kind == "cloud") {
                            const CloudDocumentFacts* d = cloudDocument(parsed->id);
                            if (!d) {
                                skip("not_found");
                                continue;
                            }
                            std::string extension = d->extension;
                            // The lower-case copy is used for the comparison with "pdf" alone. The
                            // cast to unsigned char is needed because std::tolower is undefined
                            // for negative values, which a plain char can hold for accented
                            // letters.
                            std::transform(extension.begin(), extension.end(), extension.begin(),
                                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
                            if (printing && extension != "pdf") {
                                skip("not_printable");
                                continue;
                            }
                            // The title carries its extension; the entry gets its own below.
                            name = d->title;
                            // Built from the extension as stored, not from the lower-case copy, so
                            // the title "Scan.PDF" with the extension "PDF" becomes "Scan". The
                            // strict size comparison keeps a title that consists of the suffix
                            // alone from ending up empty.
                            const std::string suffix = "." + d->extension;
                            if (name->size() > suffix.size() && name->ends_with(suffix))
                                name->resize(name->size() - suffix.size());
                        } else {
                            const auto r = findKept(db, "document_import", parsed->id);
                            if (!r || r->companyId != access.companyId) {
                                skip("not_found");
                                continue;
                            }
                            // The checks run in a fixed order and the first that applies gives the
                            // reason: no name is "no_file", an import already merged into a
                            // document is "no_document", and only then comes the question whether
                            // it can be printed.
                            name = memberText(r->body, "original_name");
                            if (name->empty()) {
                                skip("no_file");
                                continue;
                            }
                            if (jsonMember(r->body, "merged_into_document_id").is_number_integer()) {
                                skip("no_document");
                                continue;
                            }
                            // Either sign is enough to print an import: the kind "pdf" or a name
                            // ending in ".pdf". The length is tested before substr(), because
                            // size() - 4 would wrap around to a huge number for a shorter name.
                            if (printing && memberText(r->body, "kind") != "pdf" && name->size() >= 4
                                && name->substr(name->size() - 4) != ".pdf") {
                                skip("not_printable");
                                continue;
                            }
                        }
                        // One entry per document, however its number repeats.
                        std::string entry = *name;
                        // Works as for drafts, but the new name also carries the id: with one name
                        // in use, a second document "A" with id 12 becomes "A-12-1". The set grows
                        // by one per accepted item, so the number at the end differs from one item
                        // to the next.
                        for (std::replace(entry.begin(), entry.end(), '/', '-'); !usedNames.insert(entry).second;)
                            entry = *name + "-" + std::to_string(parsed->id) + "-" + std::to_string(usedNames.size());
                        files.emplace_back(entry + ".pdf", simplePdf({*name}));
                        // The page shows the document's own name, without the changes made for the
                        // archive.
                        pages.push_back(*name);
                    }
                    const bool print = action == "print";
                    // Read once here and copied into the batch record below. Changing the switches
                    // later affects new batches and leaves those already made as they were.
                    const BatchSwitches switches = batchSwitches(db);
                    // The file is made in full before the answer goes out, although the batch is
                    // reported as "queued". The later polls just play the progress, and the
                    // download hands out this content.
                    std::string content = print ? batchPrintPdf(pages) : batchZip(files);
                    const std::string token = randomHex(16);
                    // The first ten characters of the ISO time are its date, as in
                    // "documents-2025-03-21.zip".
                    const std::string day = nowIso().substr(0, 10);
                    const std::string fileName =
                        switches.fileName.value_or(print ? "impression-" + day + ".pdf" : "documents-" + day + ".zip");
                    // "total" counts the items as requested, "added" those that made it into the
                    // file. For three items of which one is a repeat, the record says total 3,
                    // added 2 and skipped_count 1. "pages" is at least 1 for a print, since
                    // batchPrintPdf() makes one page even without documents.
                    const KeptRecord r = keepRecord(
                        db, "document_batch", access.companyId, access.userId,
                        Json{{"token", token},
                             {"action", action},
                             {"status", "queued"},
                             {"total", items.size()},
                             {"done", 0},
                             {"added", files.size()},
                             {"pages", print ? std::max<std::size_t>(pages.size(), 1) : 0},
                             {"file_size", content.size()},
                             {"file_name", fileName},
                             {"skipped", skipped},
                             {"skipped_count", skipped.size()},
                             {"created_at", nowIso()},
                             {"running_polls", switches.runningPolls},
                             {"outcome", switches.outcome},
                             {"outcome_code", switches.errorCode ? Json(*switches.errorCode) : Json(nullptr)}},
                        token, content);
                    // The settings that steer the simulation stay in the record but are removed
                    // from the answer. "polls" does not exist yet at this point, and erasing a
                    // missing key does nothing. The status route removes the same four.
                    Json answer = r.body;
                    for (const char* hidden : {"running_polls", "outcome", "outcome_code", "polls"})
                        answer.erase(hidden);
                    sendJson(res, 201, answer);
                }));

    router.get("/v1/companies/([^/]+)/document-batches/([^/]+)",
               withDossier(store, [](Database& db, const DossierContext& access, const httplib::Request& req,
                                     httplib::Response& res) {
                   // Not const, because reading the status is also what moves the batch on: the
                   // body is changed below and stored again.
                   auto r = byToken(db, res, "document_batch", access.companyId, req.matches[2], "Batch");
                   if (!r)
                       return;
                   const std::string status = memberText(r->body, "status");
                   const std::int64_t total = jsonMember(r->body, "total").get<std::int64_t>();
                   // The lower limit of 1 keeps the division below from dividing by zero, and 2
                   // stands in when the record holds no whole number.
                   const std::int64_t runningPolls =
                       std::max<std::int64_t>(1, jsonMember(r->body, "running_polls").is_number_integer()
                                                     ? jsonMember(r->body, "running_polls").get<std::int64_t>()
                                                     : 2);
                   // The first poll only switches to "running" and starts the count at 0; it
                   // leaves "done" at 0. A batch therefore needs one poll more than
                   // "running_polls" to finish.
                   if (status == "queued") {
                       r->body["status"] = "running";
                       r->body["polls"] = 0;
                   } else if (status == "running") {
                       // With total 3 and two running polls, the first counted poll gives 3 * 1 /
                       // 2 = 1 done and the second 3 * 2 / 2 = 3, which ends the batch. The
                       // multiplication comes before the whole-number division, as the other way
                       // round would stay at 0 until the end.
                       const std::int64_t polls = jsonMember(r->body, "polls").get<std::int64_t>() + 1;
                       r->body["polls"] = polls;
                       // "done" climbs evenly over the running polls, then the batch ends.
                       r->body["done"] = std::min(total, total * polls / runningPolls);
                       // The wanted outcome becomes the status as it stands, so "expired" or
                       // "failed" are possible ends. The error code appears in the record only
                       // now, which keeps a running batch from giving its end away.
                       if (polls >= runningPolls) {
                           const std::string outcome = memberText(r->body, "outcome");
                           r->body["status"] = outcome.empty() ? "ready" : outcome;
                           if (jsonMember(r->body, "outcome_code").is_string())
                               r->body["error_code"] = r->body["outcome_code"];
                       }
                   }
                   // Stored after each poll, as the next one continues from "status" and "polls".
                   // Once the batch has ended neither branch applies and the record is written
                   // back with the same values.
                   updateKept(db, r->id, r->body);
                   Json answer = r->body;
                   for (const char* hidden : {"running_polls", "outcome", "outcome_code", "polls"})
                       answer.erase(hidden);
                   sendJson(res, 200, answer);
               }));

    router.get("/v1/companies/([^/]+)/document-batches/([^/]+)/download",
               withDossier(store, [](Database& db, const DossierContext& access, const httplib::Request& req,
                                     httplib::Response& res) {
                   const auto r = byToken(db, res, "document_batch", access.companyId, req.matches[2], "Batch");
                   if (!r)
                       return;
                   // Covers each state other than "ready", so a batch that ended as "failed" or
                   // "expired" answers 409 as well.
                   if (memberText(r->body, "status") != "ready") {
                       sendError(res, 409, "The batch is not ready yet.", "batch_not_ready");
                       return;
                   }
                   // The type follows from the action stored with the batch, since the content was
                   // made for that action when the batch was created.
                   const bool print = memberText(r->body, "action") == "print";
                   sendFile(res, r->content, print ? "application/pdf" : "application/zip",
                            memberText(r->body, "file_name"));
               }));

    router.del("/v1/companies/([^/]+)/document-batches/([^/]+)",
               withDossier(store, [](Database& db, const DossierContext& access, const httplib::Request& req,
                                     httplib::Response& res) {
                   // When the token is unknown, byToken() has already written the 404, so the 204
                   // must stay inside this branch.
                   if (const auto r = byToken(db, res, "document_batch", access.companyId, req.matches[2], "Batch")) {
                       removeKept(db, r->id);
                       res.status = 204;
                   }
               }));

    router.post("/__control/document-batches", [&store](const httplib::Request& req, httplib::Response& res) {
        const auto body = readJsonObject(req, res);
        if (!body)
            return;
        // Starts from the defaults and not from the stored switches, so a control request replaces
        // the whole set: sending "outcome" alone also resets an earlier file name or error code.
        BatchSwitches switches;
        if (const std::string outcome = memberText(*body, "outcome"); !outcome.empty())
            switches.outcome = outcome;
        if (jsonMember(*body, "error_code").is_string())
            switches.errorCode = memberText(*body, "error_code");
        if (jsonMember(*body, "file_name").is_string())
            switches.fileName = memberText(*body, "file_name");
        if (jsonMember(*body, "running_polls").is_number_integer())
            switches.runningPolls = jsonMember(*body, "running_polls").get<int>();
        // The request is parsed before this call, so the store is occupied just for the write.
        store.run([&](Database& db) { setBatchSwitches(db, switches); });
        res.status = 204;
    });
    router.del("/__control/document-batches", [&store](const httplib::Request&, httplib::Response& res) {
        // Goes back to the defaults by storing them; the record itself stays.
        store.run([&](Database& db) { setBatchSwitches(db, BatchSwitches{}); });
        res.status = 204;
    });

    router.post("/__control/mail-reports", [&store](const httplib::Request& req, httplib::Response& res) {
        const auto body = readJsonObject(req, res);
        if (!body)
            return;
        // Parsed before the store is entered. As with the batches, keys left out return to their
        // defaults and do not keep an earlier setting.
        const MailReportSwitches switches = mailReportSwitchesFrom(*body);
        store.run([&](Database& db) { setMailReportSwitches(db, switches); });
        res.status = 204;
    });
    router.del("/__control/mail-reports", [&store](const httplib::Request&, httplib::Response& res) {
        store.run([&](Database& db) { setMailReportSwitches(db, MailReportSwitches{}); });
        res.status = 204;
    });

    // ---- sales drafts ----

    router.post("/__control/sales", [&store](const httplib::Request& req, httplib::Response& res) {
        const auto body = readJsonObject(req, res);
        if (!body)
            return;
        // The body is stored without looking at its keys. The routes below act on "shop_lock",
        // "blocked", "extra_drafts" and "mandate_revoked"; a misspelt key is accepted and has no
        // effect there.
        store.run([&](Database& db) { setSalesSwitches(db, *body); });
        res.status = 204;
    });
    router.del("/__control/sales", [&store](const httplib::Request&, httplib::Response& res) {
        store.run([&](Database& db) { setSalesSwitches(db, Json::object()); });
        res.status = 204;
    });

    router.get("/v1/companies/([^/]+)/drafts",
               withDossier(store, [](Database& db, const DossierContext& access, const httplib::Request& req,
                                     httplib::Response& res) {
                   const Json switches = salesSwitches(db);
                   // Drafts that were sent leave the list but keep their record, so they can still
                   // be opened by their token.
                   std::vector<Json> drafts;
                   for (const auto& r : keptOfCompany(db, "draft", access.companyId))
                       if (memberText(r.body, "status") != "sent")
                           drafts.push_back(shownDraft(r.body, switches));
                   // Extra rows exist in this answer only and are not stored, which serves to fill
                   // several pages. The first is "BR-2025-1001" with "not_issued" and 12.1, the
                   // second "BR-2025-1002" with "b2b_not_sent" and 24.2.
                   const std::int64_t extra =
                       jsonMember(switches, "extra_drafts").is_number_integer() ? switches["extra_drafts"].get<std::int64_t>() : 0;
                   for (std::int64_t n = 1; n <= extra; ++n)
                       drafts.push_back(Json{{"token", "extra" + std::to_string(n)},
                                             {"number", "BR-2025-" + std::to_string(1000 + n)},
                                             {"reason", n % 2 ? "not_issued" : "b2b_not_sent"},
                                             {"customer", nullptr},
                                             {"date", "2025-03-21"},
                                             {"amount_ttc", 12.1 * static_cast<double>(n)}});
                   // The page is cut after the extra rows were added, so they count towards the
                   // paging like stored drafts.
                   Json page = pageOf(drafts, queryInt(req, "page", 1), queryInt(req, "per_page", 100));
                   // With the mandate revoked the list still answers 200 and merely lacks the
                   // "mandate" key, whereas opening a single draft is refused with 403.
                   if (jsonMember(switches, "mandate_revoked") != true)
                       page["mandate"] = jsonMember(mandateOf(db, access.companyId).body, "mandate");
                   sendJson(res, 200, page);
               }));

    router.get("/v1/companies/([^/]+)/drafts/options",
               withDossier(store, [](Database& db, const DossierContext& access, const httplib::Request& req,
                                     httplib::Response& res) {
                   // The customers are the dossier's own, sorted by name; the rates, units and
                   // channels below are fixed lists.
                   auto q = db.prepare(
                       "SELECT id, name FROM third_parties WHERE company_id = ? AND type = 'customer' ORDER BY name;");
                   q.with(access.companyId);
                   Json customers = Json::array();
                   while (q.step())
                       customers.push_back(Json{{"id", q.integer(0)}, {"name", q.text(1)}});
                   sendJson(res, 200,
                            Json{{"customers", customers},
                                 {"vat_rates", Json::array({0, 6, 12, 21})},
                                 {"units", Json::array({"unit", "hour", "day"})},
                                 {"channels", Json::array({"peppol", "email"})}});
               }));

    router.get("/v1/companies/([^/]+)/drafts/mandate", [&store](const httplib::Request& req, httplib::Response& res) {
        store.run([&](Database& db) {
            if (const auto access = openDossier(db, req, res, req.matches[1]))
                sendJson(res, 200, mandateOf(db, access->companyId).body);
        });
    });

    router.post("/v1/companies/([^/]+)/drafts/mandate/request",
                withDossier(store, [](Database& db, const DossierContext& access, const httplib::Request& req,
                                      httplib::Response& res) {
                    const auto body = readJsonObject(req, res);
                    if (!body)
                        return;
                    const Json& levels = jsonMember(*body, "levels");
                    // Only a JSON true counts as asked for. A missing level, the text "true" or
                    // the number 1 is read as not wanted.
                    const bool edit = jsonMember(levels, "edit").is_boolean() && jsonMember(levels, "edit").get<bool>();
                    const bool send = jsonMember(levels, "send").is_boolean() && jsonMember(levels, "send").get<bool>();
                    if (!edit && !send) {
                        FieldErrors errors;
                        errors.add("levels", "Ask for at least one level.");
                        errors.send(res);
                        return;
                    }
                    KeptRecord mandate = mandateOf(db, access.companyId);
                    // Replaces an earlier request and leaves the granted levels under "mandate" as
                    // they are: asking for a level does not grant it. For {"levels": {"edit":
                    // true}} the request is stored with edit true and send false.
                    mandate.body["request"] = Json{{"levels", {{"edit", edit}, {"send", send}}},
                                                   {"message", jsonMember(*body, "message")},
                                                   {"requested_at", nowIso()}};
                    updateKept(db, mandate.id, mandate.body);
                    sendJson(res, 200, mandate.body);
                }));

    // This pattern also fits the paths ending in "options" and "mandate". Their routes are
    // registered above it and should stay there, as httplib takes the first pattern that matches.
    router.get("/v1/companies/([^/]+)/drafts/([^/]+)",
               withDossier(store, [](Database& db, const DossierContext& access, const httplib::Request& req,
                                     httplib::Response& res) {
                   // Tested before the token is looked up, so a revoked mandate answers 403 for
                   // drafts that do not exist, too.
                   if (jsonMember(salesSwitches(db), "mandate_revoked") == true) {
                       sendError(res, 403, "The mandate on this dossier's drafts was revoked.", "mandate_revoked");
                       return;
                   }
                   if (const auto r = byToken(db, res, "draft", access.companyId, req.matches[2], "Draft"))
                       sendJson(res, 200, shownDraft(r->body, salesSwitches(db)));
               }));

    router.put("/v1/companies/([^/]+)/drafts/([^/]+)",
               withDossier(store, [](Database& db, const DossierContext& access, const httplib::Request& req,
                                     httplib::Response& res) {
                   auto r = byToken(db, res, "draft", access.companyId, req.matches[2], "Draft");
                   if (!r)
                       return;
                   // Compares an optional with the caller's id. An empty one, for a free or
                   // expired lock, differs from every id, so this one test refuses both a missing
                   // lock and the lock of somebody else.
                   if (lockHolder(r->body) != access.userId) {
                       sendError(res, 409, "Open the draft for editing first.", "lock_required");
                       return;
                   }
                   const auto body = readJsonObject(req, res);
                   if (!body)
                       return;
                   // A save made from an older state of the draft is refused.
                   if (body->contains("expected_updated_at")
                       && jsonMember(*body, "expected_updated_at") != jsonMember(r->body, "updated_at")) {
                       // The comparison is for equality with the stored time, not for older or
                       // newer. A request that leaves "expected_updated_at" out is saved without
                       // it.
                       sendError(res, 409, "This draft changed meanwhile. Close it and open it again.", "stale_draft");
                       return;
                   }
                   // Members are taken over one by one, so what the request leaves out keeps its
                   // value. The excluded keys are those the service sets itself, the two that are
                   // converted below, and the expected time, which belongs to the request and not
                   // to the draft.
                   for (auto it = body->begin(); it != body->end(); ++it)
                       if (it.key() != "id" && it.key() != "token" && it.key() != "status" && it.key() != "lock"
                           && it.key() != "lines" && it.key() != "customer_id" && it.key() != "expected_updated_at")
                           r->body[it.key()] = it.value();
                   // The query also asks for the dossier, so the id of another dossier's customer
                   // finds no row and its name is not given away: the customer is then stored with
                   // the id and a null name.
                   if (const Json& id = jsonMember(*body, "customer_id"); id.is_number_integer()) {
                       auto q = db.prepare("SELECT name FROM third_parties WHERE id = ? AND company_id = ?;");
                       q.with(id.get<std::int64_t>(), access.companyId);
                       r->body["customer"] = Json{{"id", id}, {"name", q.step() ? Json(q.text(0)) : Json(nullptr)}};
                   }
                   // The lines come written with the save's keys and are kept with the reading ones.
                   if (!body->contains("lines")) {
                       // Without "lines" the stored lines and the total stay as they are. Going on
                       // would replace them with an empty list and a total of 0.
                       r->body["updated_at"] = nowIso();
                       updateKept(db, r->id, r->body);
                       sendJson(res, 200, r->body);
                       return;
                   }
                   Json lines = Json::array();
                   double total = 0;
                   for (const Json& line : jsonMember(*body, "lines")) {
                       if (!line.is_object())
                           continue;
                       // A line without a type counts as a product. Lines of another type are kept
                       // as they came and add nothing to the total. contains() has to come first,
                       // because reading a missing key of a constant JSON object with [] is not
                       // allowed.
                       if (line.contains("type") && line["type"] != "product") {
                           lines.push_back(line);
                           continue;
                       }
                       // A number that is missing or of another type counts as 0 in the sum, while
                       // the line below keeps the value as it was sent. A missing price thus makes
                       // the line worth 0 and is not an error.
                       const double qty = jsonMember(line, "quantity").is_number() ? line["quantity"].get<double>() : 0;
                       const double price = jsonMember(line, "unit_price").is_number() ? line["unit_price"].get<double>() : 0;
                       const double discount =
                           jsonMember(line, "discount_percent").is_number() ? line["discount_percent"].get<double>() : 0;
                       const double rate = jsonMember(line, "tax_rate").is_number() ? line["tax_rate"].get<double>() : 0;
                       // The discount is taken off before the tax is added: 2 pieces at 50 with 10
                       // % off and 21 % tax give 2 * 50 * 0.9 * 1.21 = 108.9.
                       total += qty * price * (1 - discount / 100) * (1 + rate / 100);
                       // Translates the keys of a save into those a draft is read with:
                       // "description" becomes "product_name", "unit_price" becomes "sale_price"
                       // and "discount_percent" becomes "discount".
                       Json kept{{"type", "product"},
                                 {"product_name", jsonMember(line, "description")},
                                 {"quantity", jsonMember(line, "quantity")},
                                 {"sale_price", jsonMember(line, "unit_price")},
                                 {"discount", jsonMember(line, "discount_percent")},
                                 {"tax_rate", jsonMember(line, "tax_rate")}};
                       // Copied only when sent, so a new line has no "id" key at all instead of a
                       // null one.
                       if (line.contains("id"))
                           kept["id"] = line["id"];
                       lines.push_back(std::move(kept));
                   }
                   r->body["lines"] = std::move(lines);
                   // Rounded to cents once, on the sum and not per line: 33.333 becomes 3333.3,
                   // then 3333, then 33.33. It overwrites any "amount_ttc" that the loop above
                   // took from the request.
                   r->body["amount_ttc"] = std::round(total * 100) / 100;
                   r->body["updated_at"] = nowIso();
                   updateKept(db, r->id, r->body);
                   sendJson(res, 200, r->body);
               }));

    router.post("/v1/companies/([^/]+)/drafts/([^/]+)/lock",
                withDossier(store, [](Database& db, const DossierContext& access, const httplib::Request& req,
                                      httplib::Response& res) {
                    auto r = byToken(db, res, "draft", access.companyId, req.matches[2], "Draft");
                    if (!r)
                        return;
                    // The shop's lock comes from the switches and goes first, so it refuses even
                    // the user who holds the draft's own lock.
                    if (jsonMember(salesSwitches(db), "shop_lock") == true) {
                        sendError(res, 423, "The shop is editing this draft.", "draft_locked");
                        return;
                    }
                    // Only a valid lock of somebody else refuses. The holder passes and gets a new
                    // end time, which is how a lock is renewed, and an expired lock can be taken
                    // over by anyone with access.
                    if (const auto holder = lockHolder(r->body); holder && *holder != access.userId) {
                        sendError(res, 423, "Someone else is editing this draft.", "draft_locked");
                        return;
                    }
                    // The conversion turns five minutes into 300 seconds to match unixNow();
                    // count() on the minutes themselves would add 5.
                    const std::int64_t until = unixNow() + std::chrono::seconds(kLockLifetime).count();
                    auto who = db.prepare("SELECT name FROM users WHERE id = ?;");
                    who.with(access.userId);
                    // The end is stored twice: "until" as a number, which lockHolder() compares,
                    // and "expires_at" as text for clients. lockHolder() also needs "user_id" to
                    // be a whole number, or the draft counts as free.
                    r->body["lock"] = Json{{"user_id", access.userId},
                                           {"name", who.step() ? Json(who.text(0)) : Json(nullptr)},
                                           {"until", until},
                                           {"expires_at", isoAt(until)}};
                    updateKept(db, r->id, r->body);
                    sendJson(res, 200, Json{{"locked", true}, {"expires_at", isoAt(until)}});
                }));

    router.del("/v1/companies/([^/]+)/drafts/([^/]+)/lock",
               withDossier(store, [](Database& db, const DossierContext& access, const httplib::Request& req,
                                     httplib::Response& res) {
                   auto r = byToken(db, res, "draft", access.companyId, req.matches[2], "Draft");
                   if (!r)
                       return;
                   // The lock of another user, or one that has run out, is left alone. The answer
                   // is 204 either way, so a client can release on closing without knowing whether
                   // it still held the lock.
                   if (lockHolder(r->body) == access.userId) {
                       r->body["lock"] = nullptr;
                       updateKept(db, r->id, r->body);
                   }
                   res.status = 204;
               }));

    router.post("/v1/companies/([^/]+)/drafts/([^/]+)/send",
                withDossier(store, [](Database& db, const DossierContext& access, const httplib::Request& req,
                                      httplib::Response& res) {
                    auto r = byToken(db, res, "draft", access.companyId, req.matches[2], "Draft");
                    if (!r)
                        return;
                    const auto body = readJsonObject(req, res);
                    if (!body)
                        return;
                    // Needs a JSON true; "true" as text or 1 is refused like a missing
                    // confirmation.
                    if (jsonMember(*body, "confirmed") != true) {
                        FieldErrors errors;
                        errors.add("confirmed", "Confirm the sending.");
                        errors.send(res);
                        return;
                    }
                    const Json switches = salesSwitches(db);
                    // The text of the switch is used as the error code of the answer, so a test
                    // can choose which reason the client sees.
                    if (const Json& blocked = jsonMember(switches, "blocked"); blocked.is_string()) {
                        sendError(res, 422, "This draft cannot be sent for now.", blocked.get<std::string>());
                        return;
                    }
                    const std::string channel = memberText(*body, "channel");
                    // Compared with the stored draft, so a client that still shows the old channel
                    // cannot send through another one than its user confirmed.
                    if (channel != memberText(jsonMember(r->body, "send"), "channel")) {
                        sendError(res, 422, "The draft's sending channel has changed.", "channel_changed");
                        return;
                    }
                    // Comes after the channel test: sending a draft again with a different channel
                    // reports "channel_changed", with the same channel "already_sent".
                    if (memberText(r->body, "status") == "sent") {
                        sendError(res, 422, "This draft was already sent.", "already_sent");
                        return;
                    }
                    // The new status is what takes the draft out of the list and makes a second
                    // sending fail.
                    r->body["status"] = "sent";
                    r->body["sent_at"] = nowIso();
                    r->body["sent_via"] = channel;
                    updateKept(db, r->id, r->body);
                    sendJson(res, 200, r->body);
                }));

    router.get(
        "/v1/companies/([^/]+)/drafts/([^/]+)/pdf-url",
        withDossier(store, [](Database& db, const DossierContext& access, const httplib::Request& req,
                              httplib::Response& res) {
            auto r = byToken(db, res, "draft", access.companyId, req.matches[2], "Draft");
            if (!r)
                return;
            // The secret is made at the first request for an address and kept with the draft.
            // Later addresses use the same one, so those given out before stay valid until their
            // own end; a new secret would end them all at once.
            std::string secret = memberText(r->body, "pdf_secret");
            if (secret.empty()) {
                secret = randomHex(16);
                r->body["pdf_secret"] = secret;
                updateKept(db, r->id, r->body);
            }
            // Ten minutes, again converted to seconds. The same number goes into the address and
            // into the signature, and the file route computes the signature from the number in the
            // address.
            const std::int64_t expires = unixNow() + std::chrono::seconds(kPdfLifetime).count();
            sendJson(res, 200,
                     Json{{"url", originOf(req) + "/v1/draft-files/" + r->key + ".pdf?expires="
                                      + std::to_string(expires) + "&signature=" + signatureOf(r->key, secret, expires)},
                          {"expires_at", isoAt(expires)}});
        }));

    // Reached without a session or a dossier, so the signature is the sole check. The pattern
    // admits just the digits and the letters a to f, the form of a hex token.
    router.get("/v1/draft-files/([0-9a-f]+)\\.pdf", [&store](const httplib::Request& req, httplib::Response& res) {
        store.run([&](Database& db) {
            const auto r = findKeptByKey(db, "draft", req.matches[1].str());
            const auto expires = wholeNumber(req.get_param_value("expires"));
            const std::string secret = r ? memberText(r->body, "pdf_secret") : std::string();
            // The order matters: the record and the expiry are tested before they are dereferenced
            // at the end of the condition. An empty secret, on a draft for which no address was
            // ever issued, is refused before any signature is computed. All cases share one 403,
            // so the answer does not tell which test failed.
            if (!r || secret.empty() || !expires || *expires < unixNow()
                || !sameSecret(req.get_param_value("signature"), signatureOf(r->key, secret, *expires))) {
                sendError(res, 403, "This address is not valid (any more).");
                return;
            }
            // Made from the draft as it is now, so an address issued before a save shows the
            // changed amount.
            std::vector<std::string> lines = {memberText(r->body, "number"),
                                              memberText(jsonMember(r->body, "customer"), "name"),
                                              "Total: " + dumpJson(jsonMember(r->body, "amount_ttc")) + " EUR"};
            sendFile(res, simplePdf(lines), "application/pdf", memberText(r->body, "number") + ".pdf");
        });
    });

    // ---- mailed reports ----

    router.get("/v1/companies/([^/]+)/mail-reports/recipients",
               [&store](const httplib::Request& req, httplib::Response& res) {
                   // Written without withDossier(): the handler opens the dossier itself and goes
                   // on only when that gave access.
                   store.run([&](Database& db) {
                       if (const auto access = openDossier(db, req, res, req.matches[1]))
                           sendJson(res, 200,
                                    Json{{"data", recipientsOf(db, access->companyId)},
                                         {"max_typed", 10},
                                         {"can_send", mailReportSwitches(db).canSend}});
                   });
               });

    router.get(
        "/v1/companies/([^/]+)/mail-reports/templates",
        withDossier(store, [](Database& db, const DossierContext& access, const httplib::Request& req,
                              httplib::Response& res) {
            auto years =
                db.prepare("SELECT id, code, is_closed FROM fiscal_years WHERE company_id = ? ORDER BY starts_on;");
            years.with(access.companyId);
            // An array from the start, so a dossier without fiscal years gets an empty list and
            // not null.
            Json fiscalYears = Json::array();
            while (years.step())
                fiscalYears.push_back(
                    Json{{"id", years.integer(0)}, {"code", years.text(1)}, {"is_closed", years.flag(2)}});
            // The years come from the database, the two VAT periods are fixed values, and the
            // second of them has no "status". "can_send" is read from the same switch as in the
            // recipients route, so the two agree.
            sendJson(res, 200,
                     Json{{"templates", templates(access.language)},
                          {"fiscal_years", fiscalYears},
                          {"vat_periods",
                           Json::array({{{"year", 2025}, {"period", 1}, {"label", "T1 2025"}, {"status", "submitted"}},
                                        {{"year", 2025}, {"period", 2}, {"label", "T2 2025"}}})},
                          {"locales", Json::array({"fr", "nl", "en", "de"})},
                          {"can_send", mailReportSwitches(db).canSend}});
        }));

    router.get("/v1/companies/([^/]+)/mail-reports",
               withDossier(store, [](Database& db, const DossierContext& access, const httplib::Request& req,
                                     httplib::Response& res) {
                   std::vector<Json> sent;
                   for (const auto& r : keptOfCompany(db, "mailed_report", access.companyId))
                       sent.push_back(r.body);
                   // Puts the newest first, which relies on keptOfCompany() giving the records in
                   // the order they were made. It has to happen before the page is cut, or only
                   // the rows within a page would be turned round.
                   std::reverse(sent.begin(), sent.end());
                   sendJson(res, 200, pageOf(sent, queryInt(req, "page", 1), queryInt(req, "per_page", 50)));
               }));

    // Kept in a variable because the route below wraps it with the delay. It opens the dossier and
    // builds the answer like the other handlers.
    const auto preview = withDossier(
        store, [](Database& db, const DossierContext& access, const httplib::Request& req, httplib::Response& res) {
            const auto body = readJsonObject(req, res);
            if (!body)
                return;
            const std::string key = memberText(*body, "template");
            // The errors set by the switches are added only when a template was chosen, so a
            // missing template is reported alone.
            FieldErrors errors;
            if (key.empty())
                errors.add("template", "Choose a report.");
            else
                addSwitchErrors(errors, mailReportSwitches(db).previewErrors);
            if (!errors.empty()) {
                errors.send(res);
                return;
            }
            const std::string message = memberText(*body, "message");
            const std::string language = mailLanguage(*body, access.language);
            // For the template "unpaid" with the locale "en", the preview name "Ann" and no
            // message, the subject is "Unpaid items", the text greets with "Dear Ann," followed by
            // a blank line and "Unpaid items", and the attachment is "unpaid.pdf". A message given
            // by the sender takes the place of the label in the text and not in the subject.
            sendJson(res, 200,
                     Json{{"subject", templateLabel(key, language)},
                          {"text", greeting(language, memberText(*body, "preview_name")) + "\n\n"
                                       + (message.empty() ? templateLabel(key, language) : message) + "\n"},
                          {"attachments", Json::array({key + ".pdf"})},
                          {"warnings", Json::array()}});
        });
    // A slow preview waits outside the data lock, so that the requests after it are answered.
    router.post("/v1/companies/([^/]+)/mail-reports/preview",
                [&store, preview](const httplib::Request& req, httplib::Response& res) {
                    // Reads the delay in a short run of its own and returns just the number, so
                    // the store is free again before the wait. The dossier is opened after it, so
                    // a request that ends in a refusal waits as well. The captured copy of the
                    // handler is needed because the local variable is gone when requests arrive.
                    const int delay = store.run([](Database& db) { return mailReportSwitches(db).previewDelayMs; });
                    if (delay > 0)
                        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
                    preview(req, res);
                });

    router.post("/v1/companies/([^/]+)/mail-reports/send",
                withDossier(store, [](Database& db, const DossierContext& access, const httplib::Request& req,
                                      httplib::Response& res) {
                    const auto body = readJsonObject(req, res);
                    if (!body)
                        return;
                    const std::string key = memberText(*body, "template");
                    const Json& recipients = jsonMember(*body, "recipients");
                    // Collected here but sent only after the switches had their say: demo mode
                    // goes first, then the refusal status, then the field errors. A request
                    // without recipients therefore still gets "demo_mode" when that is switched
                    // on.
                    FieldErrors errors;
                    if (key.empty())
                        errors.add("template", "Choose a report.");
                    if (!recipients.is_array() || recipients.empty())
                        errors.add("recipients", "Choose at least one recipient.");
                    const MailReportSwitches switches = mailReportSwitches(db);
                    if (switches.demoMode) {
                        sendError(res, 403, "E-mails are not sent from the demo.", "demo_mode");
                        return;
                    }
                    if (switches.sendStatus) {
                        sendError(res, *switches.sendStatus, "Sending reports is not allowed.");
                        return;
                    }
                    // Added to the errors found in the request itself, so both kinds arrive in one
                    // answer.
                    addSwitchErrors(errors, switches.sendErrors);
                    if (!errors.empty()) {
                        errors.send(res);
                        return;
                    }
                    auto user = db.prepare("SELECT name FROM users WHERE id = ?;");
                    const std::string sender = user.with(access.userId).step() ? user.text(0) : std::string();
                    // Recipients are ids of the dossier's people ("user:<id>") or typed addresses.
                    const Json people = recipientsOf(db, access.companyId);
                    // The switch may ask for more failures than there are recipients, so it is
                    // capped: 5 for two recipients means both fail. Without the cap the number
                    // sent would turn negative.
                    const int failing = std::min<int>(switches.failed, int(recipients.size()));
                    Json delivered = Json::array();
                    int index = 0;
                    for (const auto& to : recipients) {
                        // An id such as "user:4" is replaced by that person's address. Anything
                        // that matches nobody of the dossier is taken as a typed address and kept
                        // as it is.
                        std::string email = to.is_string() ? to.get<std::string>() : dumpJson(to);
                        for (const auto& person : people)
                            if (memberText(person, "id") == email)
                                email = memberText(person, "email");
                        // The last ones fail: with three recipients and two failures the limit is
                        // 3 - 2 = 1, so index 0 is "sent" and 1 and 2 are "failed". The index has
                        // to advance for every recipient, whatever its outcome.
                        const bool fails = index++ >= int(recipients.size()) - failing;
                        delivered.push_back(Json{{"email", email}, {"status", fails ? "failed" : "sent"}});
                    }
                    // No mail leaves this handler: the counts follow from the switches, and the
                    // record below is what the list of mailed reports shows afterwards.
                    const int sent = int(recipients.size()) - failing;
                    // The status is "sent" without failures, "failed" when nobody was reached and
                    // "partial" in between; one sent out of three is "partial". Recipients are
                    // known not to be empty here, so a count of 0 sent does mean that all failed.
                    // The answer stays 200 even then.
                    keepRecord(db, "mailed_report", access.companyId, access.userId,
                               Json{{"template", key},
                                    {"subject", templateLabel(key, mailLanguage(*body, access.language))},
                                    {"status", failing == 0 ? "sent"
                                               : sent == 0  ? "failed"
                                                            : "partial"},
                                    {"sent_at", nowIso()},
                                    {"created_at", nowIso()},
                                    {"user", {{"name", sender}}},
                                    {"recipients", delivered}});
                    sendJson(res, 200, Json{{"sent", sent}, {"failed", failing}});
                }));
}

} // namespace kvts
