/*
 * Fetches the preparation with a live request and wraps the answer's bytes and a file name into a
 * DownloadedFile. Nothing is written to disk here.
 */
#include "services/endpoints/tax_files.h"

#include "services/endpoints/vat.h"
#include "services/record_answers.h"
#include "services/request_builders.h"

namespace kv {

using namespace Qt::StringLiterals;

QCoro::Task<DownloadedFile> ApiClientTaxFiles::biztaxPreparationCsv(DossierToken company, std::int64_t fiscalYearId)
{
    // The same query as the preparation read ("locale"), asking for the CSV form.
    Json query = ApiClientVat::biztaxQuery(u"csv"_s);
    HttpRequest r = requests::live(requests::request(
        u"GET"_s, u"/companies/"_s + seg(company) + u"/fiscal-years/"_s + seg(fiscalYearId) + u"/biztax"_s,
        std::nullopt, std::move(query)));
    // Asks for the body as raw bytes, since CSV text is not JSON to be parsed.
    r.responseType = ResponseType::Bytes;
    const auto read = [](const HttpResponse& a) { return a; };
    const HttpResponse answer = read(co_await send(std::move(r)));
    // A body of any other kind becomes an empty file.
    const QByteArray bytes = answer.body.kind == HttpBody::Kind::Bytes ? answer.body.bytes : QByteArray();
    const auto name = answers::dispositionFilename(answer.headers.value(u"content-disposition"_s).value_or(QString()));
    // The name sent in the header wins; without one, year 12 gives "biztax_preparation_12.csv".
    co_return DownloadedFile{name.value_or(u"biztax_preparation_"_s + QString::number(fiscalYearId) + u".csv"_s), bytes,
                             false};
}

} // namespace kv
