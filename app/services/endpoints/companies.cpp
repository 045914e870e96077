/*
 * Builds one HTTP request per dossier, firm or reference-data call and turns the answer into typed
 * records. Each coroutine assembles path, query and body, awaits send, then passes the response to
 * a small reader that checks the JSON shape before calling fromJson. The readers differ in
 * strictness: some want a bare list, some a bare object, and others also accept the payload under
 * "data" or "company". An answer of the wrong shape surfaces as an exception from the awaited
 * task, not as an empty result. The methods store nothing in the group, so none relies on state
 * left by an earlier call.
 */
#include "services/endpoints/companies.h"
#include "services/record_answers.h"
#include "services/request_builders.h"

namespace kv {

using namespace requests;

using namespace Qt::StringLiterals;

namespace {

// A list answer whose every element is an object.
template <typename R, typename V>
std::vector<R> objectArrayOf(const V& body, const char* what)
{
    // A wrapped list such as {"data": []} is refused here; callers that must accept the wrapper go
    // through referenceRows instead. `what` serves only the error text, for example "dossier
    // answer is not a list".
    if (!body.is_array())
        throw RecordReadError(std::string(what) + " answer is not a list");
    std::vector<R> out;
    out.reserve(body.size());
    for (const auto& e : body) {
        // One bad element fails the whole list: for [{...}, 3] the first record is built, then the
        // 3 throws and that record is dropped with `out`. Callers therefore never get a silently
        // shortened list.
        if (!e.is_object())
            throw RecordReadError(std::string(what) + " answer holds an element that is not an object");
        out.push_back(R::fromJson(e));
    }
    return out;
}

template <typename R>
std::vector<R> objectArray(const HttpResponse& r, const char* what)
{
    // The lambda is generic because the reader has to work for more than one body type. It
    // captures the `what` pointer, not the text, so callers must pass a string that outlives the
    // read; the literals used below do.
    return answers::readAs<R>(r, [what](const auto& body) { return objectArrayOf<R>(body, what); });
}

template <typename R>
R objectAnswer(const HttpResponse& r)
{
    return answers::strictRecord<R>(r);
}

Company companyAnswer(const HttpResponse& r) { return objectAnswer<Company>(r); }

// The rows of a reference list: the objects of a bare list, or of the list under "data".
template <typename R>
std::vector<R> referenceRows(const HttpResponse& r)
{
    return answers::dataRecords<R>(r);
}

} // namespace

namespace {

// The dossier an answer of applying a company sheet carries: under "company", under "data",
// or the answer itself.
template <typename V>
Company appliedCompanyOf(const V& body)
{
    return answers::nestedRecord<Company>(body, "company");
}

} // namespace

// Two overloads over one template, so the generic lambda in applyCompanySheet can pass on either
// body type and both follow the same lookup order.
Company ApiClientCompanies::appliedCompany(const Json& body) { return appliedCompanyOf(body); }
Company ApiClientCompanies::appliedCompany(const JsonView& body) { return appliedCompanyOf(body); }

QCoro::Task<std::vector<Company>> ApiClientCompanies::companies()
{
    const auto read = [](const HttpResponse& r) { return objectArray<Company>(r, "dossier"); };
    co_return read(co_await send(requests::request(u"GET"_s, u"/companies"_s)));
}

QCoro::Task<Company> ApiClientCompanies::company(DossierToken company)
{
    co_return companyAnswer(co_await send(requests::request(u"GET"_s, companyPath(company))));
}

QCoro::Task<Company> ApiClientCompanies::createCompany(Json body)
{
    // `body` is the coroutine's own copy, so it can be moved into the request without changing
    // anything the caller still holds.
    co_return companyAnswer(co_await send(requests::request(u"POST"_s, u"/companies"_s, std::move(body))));
}

QCoro::Task<Company> ApiClientCompanies::updateCompany(DossierToken company, Json body)
{
    co_return companyAnswer(co_await send(requests::request(u"PATCH"_s, companyPath(company), std::move(body))));
}

QCoro::Task<CompanySettings> ApiClientCompanies::companySettings(DossierToken company)
{
    co_return objectAnswer<CompanySettings>(
        co_await send(requests::request(u"GET"_s, companyPath(company, u"/settings"_s))));
}

QCoro::Task<SheetResponse> ApiClientCompanies::companySheet(DossierToken company)
{
    co_return objectAnswer<SheetResponse>(
        co_await send(requests::request(u"GET"_s, companyPath(company, u"/sheet"_s))));
}

QCoro::Task<Company> ApiClientCompanies::applyCompanySheet(DossierToken company, QString identifier, bool refresh)
{
    Json body = Json::object();
    body["identifier"] = u8(identifier);
    // "refresh" is left out when false, while "overwrite" goes with every call. With identifier
    // "A1" and refresh false the body is {"identifier": "A1", "overwrite": true}.
    if (refresh)
        body["refresh"] = true;
    body["overwrite"] = true;
    // The request needs a name here because its timeout is changed before it is moved into send.
    HttpRequest r = requests::request(u"POST"_s, companyPath(company, u"/apply-sheet"_s), std::move(body));
    // The register may be slow to answer.
    r.receiveTimeout = std::chrono::seconds(40);
    const auto read = [](const HttpResponse& a) {
        return answers::readBody(a, [](const auto& body) { return appliedCompany(body); });
    };
    co_return read(co_await send(std::move(r)));
}

QCoro::Task<std::vector<CountryPack>> ApiClientCompanies::countryPacks()
{
    const auto read = [](const HttpResponse& r) { return objectArray<CountryPack>(r, "country pack"); };
    co_return read(co_await send(requests::request(u"GET"_s, u"/country-packs"_s)));
}

QCoro::Task<Firm> ApiClientCompanies::firm(QString firm)
{
    co_return objectAnswer<Firm>(co_await send(requests::request(u"GET"_s, u"/firms/"_s + seg(firm))));
}

QCoro::Task<std::vector<LegalForm>> ApiClientCompanies::legalForms(DossierToken company, QString country)
{
    Json query = Json::object();
    query["country"] = u8(country);
    // The scope prefix comes from the token, so the same reference list can be asked for with or
    // without a dossier. In the request call below, std::nullopt fills the body position and the
    // query follows it.
    const QString path = requests::scope(company) + u"/reference/legal-forms"_s;
    co_return referenceRows<LegalForm>(
        co_await send(requests::request(u"GET"_s, path, std::nullopt, std::move(query))));
}

QCoro::Task<std::vector<NaceCode>> ApiClientCompanies::naceCodes(DossierToken company, QString country, int limit,
                                                                 QString q)
{
    Json query = Json::object();
    query["country"] = u8(country);
    // "q" is sent even when the search text is empty, and `limit` goes out unchecked by this
    // method.
    query["q"] = u8(q);
    query["limit"] = limit;
    const QString path = requests::scope(company) + u"/reference/nace"_s;
    co_return referenceRows<NaceCode>(co_await send(requests::request(u"GET"_s, path, std::nullopt, std::move(query))));
}

QCoro::Task<LookupCapabilities> ApiClientCompanies::lookupCapabilities(QString country, DossierToken company)
{
    Json query = Json::object();
    query["country"] = u8(country);
    const QString path = requests::scope(company) + u"/lookup/capabilities"_s;
    const auto read = [](const HttpResponse& r) {
        return answers::readBody(r, [](const auto& body) {
            // The inner object wins when "data" is one. If "data" is missing or is, say, a list,
            // the whole body is read as the record instead, after strictObject has checked it.
            if (const auto data = json::at(body, "data"); data && data->is_object())
                return LookupCapabilities::fromJson(*data);
            return LookupCapabilities::fromJson(answers::strictObject(body));
        });
    };
    co_return read(co_await send(requests::request(u"GET"_s, path, std::nullopt, std::move(query))));
}

} // namespace kv
