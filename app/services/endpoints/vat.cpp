/*
 * Builds the requests for VAT returns, grid movements, the customer listing and the corporate tax
 * preparation, and reads the answers into typed records, except the preparation, which stays a
 * JSON object. Calls under the VAT declarations path share vatPath, and those that read a year, a
 * grid, the listing or the preparation wait longer for the service than the client's default
 * allows for.
 */
#include "services/endpoints/vat.h"

#include "l10n/app_locale.h"
#include "services/record_answers.h"
#include "services/request_builders.h"

namespace kv {

using namespace requests;

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The tail is either empty, for the collection itself, or starts with its own slash, as nothing is
// inserted between the two.
QString vatPath(const DossierToken& company, const QString& tail)
{
    return u"/companies/"_s + seg(company) + u"/vat-declarations"_s + tail;
}

} // namespace

Json ApiClientVat::biztaxQuery(std::optional<QString> format)
{
    // The match is exact: "nl" is sent as "nl", while a code outside these four, such as "it",
    // becomes "en".
    static const QStringList worded = {u"fr"_s, u"nl"_s, u"en"_s, u"de"_s};
    const QString language = AppLocale::instance().code.value();
    Json query = Json::object();
    query["locale"] = worded.contains(language) ? u8(language) : "en";
    if (format)
        query["format"] = u8(*format);
    return query;
}

QCoro::Task<VatYear> ApiClientVat::vatYear(DossierToken company, int year)
{
    Json query = Json::object();
    query["year"] = year;
    HttpRequest r = request(u"GET"_s, vatPath(company, {}), std::nullopt, std::move(query));
    // Counts from the moment the request is sent and starts again whenever data arrives, so a long
    // answer that keeps coming is not cut off at 120 s.
    r.receiveTimeout = 120s;
    co_return answers::record<VatYear>(co_await send(std::move(r)));
}

QCoro::Task<VatDeclaration> ApiClientVat::vatDeclaration(DossierToken company, std::int64_t declarationId)
{
    co_return answers::record<VatDeclaration>(
        co_await send(request(u"GET"_s, vatPath(company, u"/"_s + seg(declarationId)))));
}

QCoro::Task<VatDeclaration> ApiClientVat::submitVatDeclaration(DossierToken company, std::int64_t declarationId,
                                                               QString reference)
{
    Json body = Json::object();
    // Without a reference the POST still carries a JSON body, the empty object.
    if (!reference.isEmpty())
        body["reference"] = u8(reference);
    co_return answers::record<VatDeclaration>(co_await send(
        request(u"POST"_s, vatPath(company, u"/"_s + seg(declarationId) + u"/submit"_s), std::move(body))));
}

QCoro::Task<VatGridDetail> ApiClientVat::vatGridMovements(DossierToken company, QString grid,
                                                          std::optional<std::int64_t> declarationId,
                                                          std::optional<int> period, std::optional<int> year)
{
    HttpRequest r;
    // The return id wins: when it is given, period and year are ignored even if the caller filled
    // them, because the return already fixes both.
    if (declarationId) {
        r = request(u"GET"_s,
                    vatPath(company, u"/"_s + seg(*declarationId) + u"/grids/"_s + seg(grid) + u"/movements"_s));
    } else {
        // A missing value goes out as the bare key, as every null query value does.
        Json query = Json::object();
        // Both keys are present in either case: year 2024 without a period gives year=2024 plus a
        // lone period key, not a query that lacks it.
        query["year"] = year ? Json(*year) : Json();
        query["period"] = period ? Json(*period) : Json();
        r = request(u"GET"_s, vatPath(company, u"/grids/"_s + seg(grid) + u"/movements"_s), std::nullopt,
                    std::move(query));
    }
    r.receiveTimeout = 120s;
    co_return answers::record<VatGridDetail>(co_await send(std::move(r)));
}

QCoro::Task<ClientListing> ApiClientVat::clientListing(DossierToken company, int year)
{
    // The year is a path segment here, whereas vatYear sends it as a query value.
    HttpRequest r = request(u"GET"_s, vatPath(company, u"/client-listing/"_s + seg(year)));
    r.receiveTimeout = 120s;
    co_return answers::record<ClientListing>(co_await send(std::move(r)));
}

QCoro::Task<Json> ApiClientVat::biztaxPreparation(DossierToken company, std::int64_t fiscalYearId)
{
    // No format is passed, so locale is the only query value of this call.
    HttpRequest r = requests::live(
        request(u"GET"_s, u"/companies/"_s + seg(company) + u"/fiscal-years/"_s + seg(fiscalYearId) + u"/biztax"_s,
                std::nullopt, biztaxQuery()));
    r.receiveTimeout = 120s;
    const auto read = [](const HttpResponse& answer) { return answers::mapOrEmpty(answer); };
    co_return read(co_await send(std::move(r)));
}

QCoro::Task<VatDeclaration> ApiClientVat::validateVatDeclaration(DossierToken company, std::int64_t declarationId)
{
    co_return answers::record<VatDeclaration>(
        co_await send(request(u"POST"_s, vatPath(company, u"/"_s + seg(declarationId) + u"/validate"_s))));
}

} // namespace kv
