/*
 * Asks the registers for companies, VAT numbers, streets and cities. A method gathers its query,
 * picks a path, and passes both through lookupRequest, which sets how long to wait for the answer.
 * Single records are then unwrapped from an optional "data" envelope, while address hits are read
 * as rows. No state is kept between calls, so look-ups can run in any order.
 */
#include "services/endpoints/lookups.h"
#include "services/record_answers.h"
#include "services/request_builders.h"

namespace kv {

using namespace requests;

using namespace Qt::StringLiterals;

namespace {

// `receive`: the limit of a slow register; none keeps the client's default.
HttpRequest lookupRequest(const QString& path, Json query, std::optional<std::chrono::seconds> receive)
{
    // The look-ups are GET requests, so the body slot stays empty and the parameters travel in the
    // query.
    HttpRequest r = requests::request(u"GET"_s, path, std::nullopt, std::move(query));
    if (receive)
        r.receiveTimeout = *receive;
    return r;
}

// The answer's "data" object when it has one, else the answer, which must be an object.
template <typename V>
auto dataOrSelf(const V& body) -> std::conditional_t<std::is_same_v<V, Json>, const Json&, JsonView>
{
    // Only a "data" that is itself an object is unwrapped; when it is null or a list, the whole
    // body is taken instead. For Json the result is a reference, not a copy, so it must be used
    // while the body is alive, as the callers do by parsing it at once.
    if (const auto data = json::at(body, "data"); data && data->is_object())
        return *data;
    // A bare list or a plain value is refused here, so the caller gets an error and not a blank
    // record.
    if (!body.is_object())
        throw RecordReadError("the answer is not an object");
    return body;
}

// A bare list of hits, or the list under "data"; elements that are not objects are skipped.
template <typename R>
std::vector<R> hitRows(const HttpResponse& r)
{
    return answers::dataRecords<R>(r);
}

} // namespace

QCoro::Task<CompanySheet> ApiClientLookups::lookupCompany(QString number, DossierToken company, QString country)
{
    Json query = Json::object();
    // An empty country is left out of the query altogether; lookupSearch and the address look-ups
    // send theirs even when empty.
    if (!country.isEmpty())
        query["country"] = u8(country);
    // Trimming comes before encoding, since a pasted " 123 " would otherwise carry its spaces into
    // the path segment.
    const QString path = requests::scope(company) + u"/lookup/companies/"_s + seg(number.trimmed());
    const auto read = [](const HttpResponse& r) {
        return answers::readBody(r, [](const auto& body) { return CompanySheet::fromJson(dataOrSelf(body)); });
    };
    co_return read(co_await send(lookupRequest(path, std::move(query), std::chrono::seconds(40))));
}

QCoro::Task<CompanyLookupResult> ApiClientLookups::lookupSearch(QString q, DossierToken company, QString country)
{
    Json query = Json::object();
    query["q"] = u8(q);
    query["country"] = u8(country);
    const QString path = requests::scope(company) + u"/lookup/search"_s;
    const auto read = [](const HttpResponse& r) {
        // An object is handed over whole, without dataOrSelf, so fromJson sees its outermost
        // fields. Both branches must return the same type, as the lambda's return type is deduced.
        return answers::readBody(r, [](const auto& body) {
            if (body.is_object())
                return CompanyLookupResult::fromJson(body);
            // An older service answers the hits as a bare list.
            return CompanyLookupResult::fromHits(body);
        });
    };
    co_return read(co_await send(lookupRequest(path, std::move(query), std::chrono::seconds(20))));
}

QCoro::Task<VatCheckResult> ApiClientLookups::lookupVat(QString vat, DossierToken company, QString country)
{
    Json query = Json::object();
    query["vat"] = u8(vat);
    if (!country.isEmpty())
        query["country"] = u8(country);
    const QString path = requests::scope(company) + u"/lookup/vat"_s;
    const auto read = [](const HttpResponse& r) {
        return answers::readBody(r, [](const auto& body) { return VatCheckResult::fromJson(dataOrSelf(body)); });
    };
    co_return read(co_await send(lookupRequest(path, std::move(query), std::chrono::seconds(30))));
}

QCoro::Task<QuickVerifyResult> ApiClientLookups::lookupQuickVerify(DossierToken company, QString country,
                                                                   std::optional<QString> enterpriseNumber,
                                                                   std::optional<QString> vat)
{
    // Either number may be absent, and an absent one adds no key; one that is given but empty is
    // still sent. With neither, the query holds the country alone.
    Json query = Json::object();
    if (vat)
        query["vat"] = u8(*vat);
    if (enterpriseNumber)
        query["enterprise_number"] = u8(*enterpriseNumber);
    query["country"] = u8(country);
    // The path is built from the token directly and not by requests::scope(), so there is no
    // account-level form of this check.
    const QString path = u"/companies/"_s + seg(company) + u"/lookup/quick-verify"_s;
    const auto read = [](const HttpResponse& r) { return answers::looseRecord<QuickVerifyResult>(r); };
    co_return read(co_await send(lookupRequest(path, std::move(query), std::chrono::seconds(45))));
}

QCoro::Task<std::vector<StreetHit>> ApiClientLookups::lookupStreets(DossierToken company, QString country, QString q,
                                                                    QString zipcode)
{
    Json query = Json::object();
    query["zipcode"] = u8(zipcode);
    query["q"] = u8(q);
    query["country"] = u8(country);
    const QString path = requests::scope(company) + u"/lookup/streets"_s;
    // Passing no limit keeps the client's default receive time-out, unlike the company and VAT
    // look-ups above.
    co_return hitRows<StreetHit>(co_await send(lookupRequest(path, std::move(query), std::nullopt)));
}

QCoro::Task<std::vector<CityHit>> ApiClientLookups::lookupCities(QString q, DossierToken company, QString country)
{
    Json query = Json::object();
    query["q"] = u8(q);
    query["country"] = u8(country);
    const QString path = requests::scope(company) + u"/lookup/cities"_s;
    co_return hitRows<CityHit>(co_await send(lookupRequest(path, std::move(query), std::nullopt)));
}

} // namespace kv
