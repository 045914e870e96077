/*
 * Sends each draft operation as a live request below the dossier's drafts path and returns the
 * answer as a plain Json map. The two path helpers build every address and draftMap reads the
 * answers, except that locking and unlocking ignore theirs and the PDF call extracts a single
 * text. The lock is not tracked here: the caller orders lockDraft, updateDraft and unlockDraft.
 */
#include "services/endpoints/drafts.h"

#include "services/api_values.h"
#include "services/record_answers.h"
#include "services/request_builders.h"

namespace kv {

using namespace requests;

using namespace Qt::StringLiterals;

namespace {

QString draftsPath(const DossierToken& company, const QString& tail = {})
{
    return u"/companies/"_s + seg(company) + u"/drafts"_s + tail;
}

// Builds on draftsPath: token T with the tail "/lock" ends in "/drafts/T/lock". Tails carry their
// own slash.
QString draftPath(const DossierToken& company, const QString& draftToken, const QString& tail = {})
{
    return draftsPath(company, u"/"_s + seg(draftToken) + tail);
}

Json draftMap(const HttpResponse& answer) { return answers::strictMap(answer); }

} // namespace

// Both levels are always written, false included: edit true and send false gives levels {edit:
// true, send: false}. The message sits between the two flags in the parameter list.
Json ApiClientDrafts::mandateRequestBody(bool edit, const QString& message, bool send)
{
    Json levels = Json::object();
    levels["edit"] = edit;
    levels["send"] = send;
    Json body = Json::object();
    body["levels"] = std::move(levels);
    if (!message.isEmpty())
        body["message"] = values::text(message);
    return body;
}

QCoro::Task<Json> ApiClientDrafts::drafts(DossierToken company)
{
    Json query = Json::object();
    query["page"] = 1;
    query["per_page"] = 100;
    // The body comes before the query in live's parameters, so a GET with a query has to pass
    // nullopt first.
    co_return draftMap(co_await send(live(u"GET"_s, draftsPath(company), std::nullopt, std::move(query))));
}

QCoro::Task<Json> ApiClientDrafts::draft(DossierToken company, QString draftToken)
{
    co_return draftMap(co_await send(live(u"GET"_s, draftPath(company, draftToken))));
}

QCoro::Task<Json> ApiClientDrafts::draftOptions(DossierToken company)
{
    co_return draftMap(co_await send(live(u"GET"_s, draftsPath(company, u"/options"_s))));
}

QCoro::Task<void> ApiClientDrafts::lockDraft(DossierToken company, QString draftToken)
{
    co_await send(live(u"POST"_s, draftPath(company, draftToken, u"/lock"_s)));
}

QCoro::Task<void> ApiClientDrafts::unlockDraft(DossierToken company, QString draftToken)
{
    // Same path as lockDraft, only the verb differs, so it needs the same draft token.
    co_await send(live(u"DELETE"_s, draftPath(company, draftToken, u"/lock"_s)));
}

QCoro::Task<Json> ApiClientDrafts::updateDraft(DossierToken company, QString draftToken, Json content)
{
    co_return draftMap(co_await send(live(u"PUT"_s, draftPath(company, draftToken), std::move(content))));
}

QCoro::Task<Json> ApiClientDrafts::sendDraft(DossierToken company, QString draftToken, QString channel)
{
    Json body = Json::object();
    // Always true, so any question to the user must be settled before this call.
    body["confirmed"] = true;
    body["channel"] = values::text(channel);
    co_return draftMap(co_await send(live(u"POST"_s, draftPath(company, draftToken, u"/send"_s), std::move(body))));
}

QCoro::Task<QString> ApiClientDrafts::draftPdfUrl(DossierToken company, QString draftToken)
{
    const auto read = [](const HttpResponse& r) {
        return answers::readBody(r, [](const auto& body) {
            const auto url = json::at(body, "url");
            // The caller needs an address to open, so a missing or non-text url goes to json::fail
            // instead of becoming an empty text.
            if (!url || !url->is_string())
                json::fail("url", "a text");
            return json::textOf(url);
        });
    };
    co_return read(co_await send(live(u"GET"_s, draftPath(company, draftToken, u"/pdf-url"_s))));
}

QCoro::Task<Json> ApiClientDrafts::draftMandate(DossierToken company)
{
    co_return draftMap(co_await send(live(u"GET"_s, draftsPath(company, u"/mandate"_s))));
}

QCoro::Task<Json> ApiClientDrafts::requestDraftMandate(DossierToken company, bool edit, QString message, bool send)
{
    // The bool parameter send hides the member function of that name, so the call must be
    // qualified to compile.
    co_return draftMap(co_await ApiGroup::send(
        live(u"POST"_s, draftsPath(company, u"/mandate/request"_s), mandateRequestBody(edit, message, send))));
}

} // namespace kv
