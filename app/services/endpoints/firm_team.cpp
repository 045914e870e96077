/*
 * Sends the firm's administration requests and turns the answers into records or plain objects. A
 * typical method builds a path under the firm, fills a JSON body where one is needed, awaits the
 * inherited send and passes the answer to one of the small readers at the top. Claiming a lead
 * goes another way: it fetches from the HTTP client directly, sorts the refusals itself and leaves
 * the remaining ones to translate. The test for a synchronisation that is still running is public,
 * because the integrations' own synchronisation uses it too.
 */
#include "services/endpoints/firm_team.h"

#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/record_answers.h"
#include "services/request_builders.h"

namespace kv {

using namespace requests;

using namespace Qt::StringLiterals;

namespace {

// The stem for a member's update, removal, password and dossier access. It ends without a slash,
// so callers append suffixes that start with one, such as "/password".
QString memberPath(const QString& firm, std::int64_t memberId)
{
    return firmPath(firm) + u"/members/"_s + seg(memberId);
}

Firm readFirm(const HttpResponse& r) { return answers::strictRecord<Firm>(r); }

FirmMember readMember(const HttpResponse& r) { return answers::strictRecord<FirmMember>(r); }

Json readObject(const HttpResponse& r) { return answers::strictMap(r); }

} // namespace

namespace {

// A template, so that a parsed Json and a JsonView pass the same test. Only the exact text
// "in_progress" counts: {"coalesced": true} or an object without the member is an ordinary answer.
template <typename V>
bool syncInProgress(const V& body)
{
    // A list or a bare value has no members to look up. It counts as not running, and the reader
    // that follows judges its shape.
    if (!body.is_object())
        return false;
    const auto coalesced = json::at(body, "coalesced");
    return coalesced && coalesced->is_string() && json::textOf(coalesced) == u"in_progress";
}

// A refusal handed on whole, as a value of its own.
Json wholeAnswer(const Json& body) { return body; }
Json wholeAnswer(const JsonView& body) { return body.toJson(); }

} // namespace

// 202 is a success status in HTTP, so such an answer arrives like a finished one. Throwing here
// keeps callers from reading it as the result of a synchronisation.
void ApiClientFirmTeam::throwIfSyncInProgress(const Json& body)
{
    if (syncInProgress(body))
        throw ApiException(Strings::of(u"sync.in_progress"_s), 202, {}, u"sync_in_progress"_s);
}

void ApiClientFirmTeam::throwIfSyncInProgress(const JsonView& body)
{
    if (syncInProgress(body))
        throw ApiException(Strings::of(u"sync.in_progress"_s), 202, {}, u"sync_in_progress"_s);
}

QCoro::Task<Firm> ApiClientFirmTeam::updateFirm(QString firm, Json fields)
{
    co_return readFirm(co_await send(requests::request(u"PATCH"_s, firmPath(firm), std::move(fields))));
}

QCoro::Task<Firm> ApiClientFirmTeam::syncFirm(QString firm)
{
    const auto read = [](const HttpResponse& r) {
        // One reading of the text: the firm is read only when no sync is still running.
        return answers::readBody(r, [](const auto& body) {
            // This must come before the record is read: {"coalesced": "in_progress"} is itself an
            // object and would otherwise go on to Firm::fromJson.
            throwIfSyncInProgress(body);
            return Firm::fromJson(answers::strictObject(body));
        });
    };
    co_return read(co_await send(requests::request(u"POST"_s, firmPath(firm) + u"/sync"_s)));
}

QCoro::Task<ApiClientFirmTeam::AddedMember> ApiClientFirmTeam::addFirmMember(QString firm, Json fields)
{
    // The member is read the same way in both cases and only the status tells them apart: 201
    // gives created = true, a 200 gives false.
    const auto read = [](const HttpResponse& r) { return AddedMember{r.status == 201, readMember(r)}; };
    co_return read(co_await send(requests::request(u"POST"_s, firmPath(firm) + u"/members"_s, std::move(fields))));
}

QCoro::Task<FirmMember> ApiClientFirmTeam::updateFirmMember(QString firm, std::int64_t memberId, Json fields)
{
    co_return readMember(co_await send(requests::request(u"PATCH"_s, memberPath(firm, memberId), std::move(fields))));
}

QCoro::Task<void> ApiClientFirmTeam::removeFirmMember(QString firm, std::int64_t memberId)
{
    // The answer's content is not read; a refusal reaches the caller as the exception that send
    // throws.
    co_await send(requests::request(u"DELETE"_s, memberPath(firm, memberId)));
}

QCoro::Task<GeneratedMemberPassword> ApiClientFirmTeam::generateFirmMemberPassword(QString firm, std::int64_t memberId,
                                                                                   QString delivery)
{
    Json body = Json::object();
    body["delivery"] = delivery.toStdString();
    const auto read = [](const HttpResponse& r) {
        return answers::strictRecord<GeneratedMemberPassword>(r);
    };
    co_return read(
        co_await send(requests::request(u"POST"_s, memberPath(firm, memberId) + u"/password"_s, std::move(body))));
}

QCoro::Task<FirmMember> ApiClientFirmTeam::setFirmMemberCompanies(QString firm, std::int64_t memberId,
                                                                  QStringList companyTokens, QString role)
{
    // Built as an array from the start, so an empty list of tokens still goes out as
    // "company_tokens": []. The single role below goes with the whole list.
    Json tokens = Json::array();
    for (const QString& t : companyTokens)
        tokens.push_back(t.toStdString());
    Json body = Json::object();
    body["company_tokens"] = std::move(tokens);
    body["role"] = role.toStdString();
    co_return readMember(
        co_await send(requests::request(u"PUT"_s, memberPath(firm, memberId) + u"/companies"_s, std::move(body))));
}

QCoro::Task<Firm> ApiClientFirmTeam::setFirmCompanyMembers(QString firm, DossierToken company,
                                                           std::vector<CompanyMember> members)
{
    // Here each row has its own role, unlike the call above: user 7 as an encoder becomes
    // {"user_id": 7, "role": "encoder"}. The answer is read as the whole firm, not as a member.
    Json list = Json::array();
    for (const CompanyMember& m : members) {
        Json row = Json::object();
        row["user_id"] = m.userId;
        row["role"] = m.role.toStdString();
        list.push_back(std::move(row));
    }
    Json body = Json::object();
    body["members"] = std::move(list);
    co_return readFirm(co_await send(requests::request(
        u"PUT"_s, firmPath(firm) + u"/companies/"_s + seg(company) + u"/members"_s, std::move(body))));
}

QCoro::Task<Json> ApiClientFirmTeam::brevalundLead(QString firm, QString code)
{
    co_return readObject(
        co_await send(requests::request(u"GET"_s, firmPath(firm) + u"/brevalund-leads/"_s + seg(code))));
}

QCoro::Task<Json> ApiClientFirmTeam::claimBrevalundLead(QString firm, QString code, QString email)
{
    Json body = Json::object();
    // Without an address the member is left out and the body stays {}; the header's
    // "email_required" is one of the refusals that come back as a result.
    if (!email.isEmpty())
        body["email"] = email.toStdString();
    HttpRequest request = requests::request(
        u"POST"_s, firmPath(firm) + u"/brevalund-leads/"_s + seg(code) + u"/claim"_s, std::move(body));
    request.receiveTimeout = std::chrono::seconds(120);

    // Sent without the call wrapper: a refusal that names a "status" is an answer the claim
    // dialog shows, not an error.
    std::optional<HttpError> failure;
    HttpResponse answer;
    try {
        answer = co_await m_api.httpClient()->fetch(std::move(request));
    } catch (const HttpError& e) {
        // Only stored here: C++ does not allow co_await inside a catch handler, and translate has
        // to be awaited further down. Exceptions of other types leave the method untouched.
        failure = e;
    }
    if (!failure)
        co_return readObject(answer);

    // A 401 ends the local session whatever the request was, so it goes to the wrapper's
    // translation even when its body carries a message.
    if (failure->response && failure->response->status != 401) {
        // Read from the answer's text: only an answer that names its status is kept whole.
        struct Refusal {
            std::optional<Json> answer;
            std::optional<QString> message;
        };
        // "status" is looked at before "message", so {"status": "email_in_use", "message": "..."}
        // is returned whole, while {"message": "..."} alone becomes an exception with that text. A
        // body with neither, or one that is not an object, falls through to translate, as does a
        // failure that came without a response.
        const auto refusal = RateLimitRetryInterceptor::readBody(failure->response, [](const auto& body) {
            Refusal out;
            if (!body.is_object())
                return out;
            if (const auto status = json::at(body, "status"); status && status->is_string())
                out.answer = wholeAnswer(body);
            else if (const auto message = json::at(body, "message"); message && message->is_string())
                out.message = json::textOf(message);
            return out;
        });
        if (refusal && refusal->answer)
            co_return std::move(*refusal->answer);
        if (refusal && refusal->message)
            throw ApiException(*refusal->message);
    }
    // Awaited into a variable first: g++ 12 destroys the exception twice when a throw
    // expression holds the co_await itself.
    ApiException translated = co_await translate(std::move(*failure));
    throw translated;
}

} // namespace kv
