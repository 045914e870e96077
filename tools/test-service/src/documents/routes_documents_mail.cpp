// Sending a dossier's documents (or an export of its data) by e-mail.
//
// POST /v1/companies/{c}/mail/documents {"to", "cc", "subject", "message", "document_ids", "export",
//                                        "as_link"}
//      -> {"sent", "mode" ("attachments" or "link"), "recipients" (to, then cc), "documents", "as_link",
//          "link_expires_at" (links only: seven days on, at 23:30 UTC)}
//      422 with errors per field, an address under its index ("to.1", "cc.0"): one that is not an
//          address, or one at the domain "bounce.test", whose mail server refuses everything;
//      403 for the demo account, which never sends mail.
// GET  /v1/companies/{c}/mail/documents -> {"data": [{"body", "answer"}, ...]} the mails sent, oldest first
//
// Nothing is mailed: each accepted request is kept with its answer so tests can read what was sent.
#include "documents/routes_documents.h"

#include "core/database.h"
#include "core/http_util.h"
#include "core/router.h"
#include "core/routes.h"

#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <regex>

namespace kvts {

namespace {

const char* kMailKind = "mailed_documents";
const char* kRefusingDomain = "@bounce.test";

bool mailIsAddress(const std::string& text)
{
    static const std::regex pattern(R"(^[^@\s,;<>]+@[^@\s,;<>]+\.[^@\s,;<>]+$)");
    return std::regex_match(text, pattern);
}

bool mailEndsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool mailIsDemoUser(Database& db, std::int64_t userId)
{
    auto q = db.prepare("SELECT 1 FROM users WHERE id = ? AND is_demo = 1;");
    return q.with(userId).step();
}

bool mailDocumentOfCompany(Database& db, std::int64_t companyId, std::int64_t documentId)
{
    auto q = db.prepare("SELECT 1 FROM documents WHERE id = ? AND company_id = ?;");
    return q.with(documentId, companyId).step();
}

// Checks one list of addresses; each refusal is reported under the address's index.
void mailCheckAddresses(const Json& list, const std::string& field, FieldErrors& errors)
{
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string key = field + "." + std::to_string(i);
        if (!list[i].is_string() || !mailIsAddress(list[i].get<std::string>())) {
            errors.add(key, "This is not an e-mail address.");
            continue;
        }
        std::string lowered = list[i].get<std::string>();
        for (char& c : lowered)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        if (mailEndsWith(lowered, kRefusingDomain))
            errors.add(key, "The mail server of " + list[i].get<std::string>() + " refuses our mail.");
    }
}

// Seven days from today (UTC) at 23:30 UTC: already the next day in Brussels, so a client
// that shows it in its user's zone and one that shows the UTC date differ.
std::string mailLinkExpiry()
{
    using namespace std::chrono;
    const year_month_day day{floor<days>(system_clock::now()) + days(7)};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT23:30:00Z", static_cast<int>(day.year()),
                  static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
    return text;
}

} // namespace

void registerDocumentMailRoutes(Router& router, RouteContext& context)
{
    DataStore& store = context.store;

    router.post(
        "/v1/companies/([^/]+)/mail/documents",
        withDossier(store, [](Database& db, const DossierContext& access, const httplib::Request& req,
                              httplib::Response& res) {
            if (mailIsDemoUser(db, access.userId)) {
                sendError(res, 403, "The demo account does not send e-mails.");
                return;
            }
            const auto body = readJsonObject(req, res);
            if (!body)
                return;
            FieldErrors errors;
            const Json& to = jsonMember(*body, "to");
            if (!to.is_array() || to.empty())
                errors.add("to", "Give at least one recipient.");
            else
                mailCheckAddresses(to, "to", errors);
            const Json& cc = jsonMember(*body, "cc");
            if (!cc.is_null() && !cc.is_array())
                errors.add("cc", "Copies are a list of addresses.");
            else if (cc.is_array())
                mailCheckAddresses(cc, "cc", errors);
            const Json& subject = jsonMember(*body, "subject");
            if (!subject.is_null() && (!subject.is_string() || subject.get<std::string>().size() > 200))
                errors.add("subject", "The subject holds at most 200 characters.");
            const Json& message = jsonMember(*body, "message");
            if (!message.is_string() || message.get<std::string>().find_first_not_of(" \t\r\n") == std::string::npos)
                errors.add("message", "Write a message.");
            std::int64_t documents = 0;
            const Json& ids = jsonMember(*body, "document_ids");
            if (ids.is_array()) {
                for (std::size_t i = 0; i < ids.size(); ++i) {
                    if (!ids[i].is_number_integer()
                        || !mailDocumentOfCompany(db, access.companyId, ids[i].get<std::int64_t>()))
                        errors.add("document_ids." + std::to_string(i), "A document does not belong to this dossier.");
                    ++documents;
                }
            }
            const Json& description = jsonMember(*body, "export");
            if (!description.is_null()
                && (!description.is_object() || !jsonMember(description, "type").is_string()
                    || !jsonMember(description, "format").is_string()))
                errors.add("export", "An export names its type and format.");
            if (!errors.empty()) {
                errors.send(res);
                return;
            }

            const bool asLink = jsonMember(*body, "as_link") == Json(true);
            Json recipients = to;
            if (cc.is_array())
                for (const auto& address : cc)
                    recipients.push_back(address);
            Json answer{{"sent", true},
                        {"mode", asLink ? "link" : "attachments"},
                        {"recipients", std::move(recipients)},
                        {"documents", documents},
                        {"as_link", asLink}};
            if (asLink)
                answer["link_expires_at"] = mailLinkExpiry();
            keepRecord(db, kMailKind, access.companyId, access.userId, Json{{"body", *body}, {"answer", answer}});
            sendJson(res, 200, answer);
        }));

    router.get("/v1/companies/([^/]+)/mail/documents",
               withDossier(store, [](Database& db, const DossierContext& access, const httplib::Request&,
                                     httplib::Response& res) {
                   Json sent = Json::array();
                   for (const KeptRecord& record : keptOfCompany(db, kMailKind, access.companyId))
                       sent.push_back(Json{{"body", record.body.value("body", Json::object())},
                                           {"answer", record.body.value("answer", Json::object())}});
                   sendJson(res, 200, Json{{"data", std::move(sent)}});
               }));
}

} // namespace kvts
