// The dossier's e-mail invoice inbox:
//
// GET /v1/companies/{c}/invoice-inbox -> {"id", "enabled", "address", "forward_to", "allowed_senders",
//     "auto_process", "notify", "journals": [{"code", "address"}]}; the journals are the dossier's
//     purchase, sale and credit-note journals, each with an address of its own made by the service
// PUT /v1/companies/{c}/invoice-inbox -> the settings after the change. "id", "address" and
//     "journals" are the service's and are not changed; other keys are kept as sent. 422 with the
//     field's message for "enabled" that is not a boolean, "forward_to" that is neither null nor an
//     e-mail address, "allowed_senders" that is not a list of addresses or "@domain" entries
#include "core/database.h"
#include "core/http_util.h"
#include "core/route_access.h"
#include "core/router.h"
#include "core/routes.h"
#include "documents/routes_documents.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <regex>

namespace kvts {

namespace {

std::string inboxLower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string inboxDossierCode(Database& db, std::int64_t companyId)
{
    auto q = db.prepare("SELECT COALESCE(code, public_token) FROM companies WHERE id = ?;");
    return inboxLower(q.with(companyId).step() ? q.text(0) : std::to_string(companyId));
}

const char* const kInboxDomain = "@factures.kestravon.test";

KeptRecord inboxRecord(Database& db, std::int64_t companyId)
{
    const std::string key = "inbox-" + std::to_string(companyId);
    if (auto found = findKeptByKey(db, "invoice_inbox", key))
        return *found;
    return keepRecord(db, "invoice_inbox", companyId, std::nullopt,
                      Json{{"id", companyId},
                           {"enabled", false},
                           {"address", inboxDossierCode(db, companyId) + kInboxDomain},
                           {"forward_to", nullptr},
                           {"auto_process", true},
                           {"allowed_senders", Json::array()},
                           {"notify", true}},
                      key);
}

// The settings with the journals' addresses as they are now.
Json inboxAnswer(Database& db, std::int64_t companyId)
{
    Json body = inboxRecord(db, companyId).body;
    const std::string dossier = inboxDossierCode(db, companyId);
    Json journals = Json::array();
    auto q = db.prepare("SELECT code FROM journals WHERE company_id = ? AND is_active = 1 AND type IN "
                        "('purchase', 'sale', 'purchase_credit_note', 'sale_credit_note') ORDER BY id;");
    q.with(companyId);
    while (q.step()) {
        const std::string code = q.text(0);
        journals.push_back({{"code", code}, {"address", dossier + "+" + inboxLower(code) + kInboxDomain}});
    }
    body["journals"] = std::move(journals);
    return body;
}

bool inboxIsAddress(const std::string& text)
{
    static const std::regex address(R"(^[^@\s]+@[^@\s]+\.[^@\s]+$)");
    return std::regex_match(text, address);
}

bool inboxIsSender(const std::string& text)
{
    static const std::regex domain(R"(^@[^@\s]+\.[^@\s]+$)");
    return inboxIsAddress(text) || std::regex_match(text, domain);
}

void inboxCheck(const Json& body, FieldErrors& errors)
{
    if (body.contains("enabled") && !body["enabled"].is_boolean())
        errors.add("enabled", "The enabled field must be true or false.");
    if (body.contains("forward_to")) {
        const Json& forward = body["forward_to"];
        if (!forward.is_null() && !(forward.is_string() && inboxIsAddress(forward.get<std::string>())))
            errors.add("forward_to", "The forward to field must be a valid email address.");
    }
    if (body.contains("allowed_senders")) {
        const Json& senders = body["allowed_senders"];
        if (!senders.is_array()) {
            errors.add("allowed_senders", "The allowed senders field must be a list.");
            return;
        }
        for (const Json& sender : senders)
            if (!sender.is_string() || !inboxIsSender(sender.get<std::string>())) {
                errors.add("allowed_senders", "Each allowed sender must be an email address or @domain.");
                return;
            }
    }
}

} // namespace

void registerInvoiceInboxRoutes(Router& router, RouteContext& context)
{
    DataStore& store = context.store;

    router.get(
        "/v1/companies/([^/]+)/invoice-inbox",
        withDossier(store, [](Database& db, const DossierContext& access, const httplib::Request&,
                              httplib::Response& res) { sendJson(res, 200, inboxAnswer(db, access.companyId)); }));

    router.put("/v1/companies/([^/]+)/invoice-inbox",
               withDossier(store, [](Database& db, const DossierContext& access, const httplib::Request& req,
                                     httplib::Response& res) {
                   const auto body = readJsonObject(req, res);
                   if (!body)
                       return;
                   FieldErrors errors;
                   inboxCheck(*body, errors);
                   if (!errors.empty())
                       return errors.send(res);
                   KeptRecord inbox = inboxRecord(db, access.companyId);
                   for (auto it = body->begin(); it != body->end(); ++it)
                       if (it.key() != "id" && it.key() != "address" && it.key() != "journals")
                           inbox.body[it.key()] = it.value();
                   updateKept(db, inbox.id, inbox.body);
                   sendJson(res, 200, inboxAnswer(db, access.companyId));
               }));
}

} // namespace kvts
