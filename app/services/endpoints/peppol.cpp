/*
 * Turns each call into one HTTP request for a dossier, awaits it through send and reads the answer
 * into a typed record, a list of records or a raw object. Nothing is kept between calls, so this
 * code imposes no order on them. Absent and empty optional texts are left out by one shared
 * helper, and both list reads share another that accepts the rows under alternative keys. Where a
 * call needs a longer wait, the timeout is set on the request before it is moved into send.
 */
#include "services/endpoints/peppol.h"

#include "services/record_answers.h"
#include "services/request_builders.h"

namespace kv {

using namespace requests;

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The tail is either empty or starts with its own slash. Empty addresses the registration itself,
// which is what the status read and the deregistration use.
QString peppolPath(const DossierToken& company, const QString& tail)
{
    return u"/companies/"_s + seg(company) + u"/peppol"_s + tail;
}

// Leaves the key out instead of sending null or "". A plain QString converts to a filled optional,
// so the emptiness test is what drops an empty email in peppolRegister.
void putText(Json& target, const char* key, const std::optional<QString>& text)
{
    if (text && !text->isEmpty())
        target[key] = u8(*text);
}

// An answer with no list under the given keys gives an empty vector, not a failure. The first key
// goes along to the element reader whichever key the list was found under.
template <typename R>
std::vector<R> namedRows(const HttpResponse& answer, std::initializer_list<std::string_view> keys)
{
    // Capturing the initializer_list copies its handle, not its array, which lives until the
    // caller's full expression ends. The lambda must therefore be used up within this call and not
    // be stored.
    return answers::readAs<R>(answer, [keys](const auto& body) {
        const auto list = answers::namedList(body, keys);
        return list ? answers::elements<R>(*list, *keys.begin()) : std::vector<R>{};
    });
}

} // namespace

QCoro::Task<PeppolStatus> ApiClientPeppol::peppolStatus(DossierToken company)
{
    co_return answers::record<PeppolStatus>(co_await send(request(u"GET"_s, peppolPath(company, {}))));
}

QCoro::Task<std::vector<PeppolApiLog>> ApiClientPeppol::peppolLogs(DossierToken company)
{
    // One bound serves both as the limit sent and as the cut on the answer: if 70 rows came back,
    // the first 50 would stay, in the order received.
    constexpr std::size_t asked = 50;
    Json query = Json::object();
    query["limit"] = asked;
    const auto read = [](const HttpResponse& answer) { return namedRows<PeppolApiLog>(answer, {"logs", "data"}); };
    std::vector<PeppolApiLog> logs =
        read(co_await send(request(u"GET"_s, peppolPath(company, u"/logs"_s), std::nullopt, std::move(query))));
    // The card shows a row per entry: no more than were asked for, whatever the answer holds.
    if (logs.size() > asked)
        logs.resize(asked);
    co_return logs;
}

QCoro::Task<std::vector<PeppolDocumentType>> ApiClientPeppol::peppolDocumentTypes(DossierToken company)
{
    const auto read = [](const HttpResponse& answer) {
        return namedRows<PeppolDocumentType>(answer, {"document_types", "data"});
    };
    co_return read(co_await send(request(u"GET"_s, peppolPath(company, u"/document-types"_s))));
}

QCoro::Task<PeppolLookupResult> ApiClientPeppol::peppolLookup(DossierToken company, PeppolLookupQuery lookup)
{
    Json query = Json::object();
    putText(query, "identifier", lookup.identifier);
    putText(query, "vat", lookup.vat);
    putText(query, "country", lookup.country);
    HttpRequest r = request(u"GET"_s, peppolPath(company, u"/lookup"_s), std::nullopt, std::move(query));
    r.receiveTimeout = 60s;
    co_return answers::record<PeppolLookupResult>(co_await send(std::move(r)));
}

// The refresh flag goes out as 1 or 0 in either case, so a false value is stated to the service
// and not left to its default.
QCoro::Task<PeppolLookupResult> ApiClientPeppol::thirdPartyPeppol(DossierToken company, std::int64_t thirdPartyId,
                                                                  bool refresh)
{
    Json query = Json::object();
    query["refresh"] = refresh ? 1 : 0;
    HttpRequest r =
        request(u"GET"_s, u"/companies/"_s + seg(company) + u"/third-parties/"_s + seg(thirdPartyId) + u"/peppol"_s,
                std::nullopt, std::move(query));
    r.receiveTimeout = 60s;
    co_return answers::record<PeppolLookupResult>(co_await send(std::move(r)));
}

QCoro::Task<Json> ApiClientPeppol::peppolBrevalundRequest(DossierToken company, QString type)
{
    Json body = Json::object();
    body["type"] = u8(type);
    const auto read = [](const HttpResponse& answer) { return answers::strictMap(answer); };
    co_return read(co_await send(request(u"POST"_s, peppolPath(company, u"/brevalund/request"_s), std::move(body))));
}

QCoro::Task<PeppolStatus> ApiClientPeppol::peppolRegister(DossierToken company, QString email, Json options,
                                                          std::optional<QString> phone)
{
    Json body = Json::object();
    putText(body, "email", email);
    putText(body, "phone", phone);
    // Null, an array or an empty object all leave "options" out of the body; a filled object is
    // moved in whole, without its keys being checked here.
    if (options.is_object() && !options.empty())
        body["options"] = std::move(options);
    HttpRequest r = request(u"POST"_s, peppolPath(company, u"/register"_s), std::move(body));
    // Registering gets twice the 60 seconds given to the look-ups, the recheck and the
    // deregistration.
    r.receiveTimeout = 120s;
    co_return answers::record<PeppolStatus>(co_await send(std::move(r)));
}

QCoro::Task<PeppolStatus> ApiClientPeppol::peppolRefresh(DossierToken company)
{
    HttpRequest r = request(u"POST"_s, peppolPath(company, u"/refresh"_s));
    r.receiveTimeout = 60s;
    co_return answers::record<PeppolStatus>(co_await send(std::move(r)));
}

// The settings become the whole PATCH body unchanged, so the caller decides which keys are sent.
QCoro::Task<PeppolStatus> ApiClientPeppol::peppolUpdateTransport(DossierToken company, Json settings)
{
    co_return answers::record<PeppolStatus>(
        co_await send(request(u"PATCH"_s, peppolPath(company, u"/transport"_s), std::move(settings))));
}

QCoro::Task<PeppolStatus> ApiClientPeppol::peppolDelete(DossierToken company, std::optional<QString> customReason,
                                                        QString reasonType)
{
    Json body = Json::object();
    // The reason type is sent even when empty, while the custom reason goes through putText and
    // vanishes when absent or empty. Both travel in the body of the DELETE.
    body["reason_type"] = u8(reasonType);
    putText(body, "custom_reason", customReason);
    HttpRequest r = request(u"DELETE"_s, peppolPath(company, {}), std::move(body));
    r.receiveTimeout = 60s;
    co_return answers::record<PeppolStatus>(co_await send(std::move(r)));
}

} // namespace kv
