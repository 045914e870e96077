// The fiduciary group's official files: VAT returns and consignments, listings, annual
// accounts, Belcotax and corporate-tax files. They are held in memory and never cached
// by the offline layer.
#include "services/endpoints/fidu.h"

#include "l10n/strings.h"
#include "services/record_answers.h"
#include "services/request_builders.h"

namespace kv {

using namespace requests;

using namespace Qt::StringLiterals;

namespace {

// Counterpart of the JSON helper for calls that return a file. Asking for Bytes matters because
// fdDownload refuses any other kind of body, so a request built without it would end in the
// empty-export error.
HttpRequest fileRequest(const QString& method, const QString& path, std::optional<Json> body = std::nullopt,
                        Json query = Json::object())
{
    // The default time-out has to be named because the response type comes after it in the
    // parameter list.
    return ApiClientFidu::fdLive(requests::request(method, path, std::move(body), std::move(query)),
                                 ApiClientFidu::kLiveTimeout, ResponseType::Bytes);
}

} // namespace

// The file calls in this group end here. It sends the request, checks that bytes came back, picks
// a name and returns the content in memory; nothing is written to disk.
QCoro::Task<DownloadedFile> ApiClientFidu::fdDownload(HttpRequest request, QString defaultName)
{
    const auto read = [](const HttpResponse& a) {
        // A body of another kind is treated like an empty one, so a JSON answer cannot be passed
        // off as the requested file.
        if (a.body.kind != HttpBody::Kind::Bytes || a.body.bytes.isEmpty())
            throw ApiException(Strings::of(u"exports.error_empty"_s));
        return a;
    };
    const HttpResponse answer = read(co_await send(std::move(request)));
    // A missing header is read as an empty string. When no name can be drawn from it, the caller's
    // default is used, for instance intervat_42.xml for declaration 42.
    const auto name = answers::dispositionFilename(answer.headers.value(u"content-disposition"_s).value_or(QString()));
    co_return DownloadedFile{name.value_or(defaultName), answer.body.bytes, false};
}

QCoro::Task<DownloadedFile> ApiClientFidu::fdVatXml(DossierToken company, std::int64_t declarationId,
                                                    std::optional<bool> representative)
{
    Json query = Json::object();
    // Three cases: unset leaves the key out, true sends 1 and false sends 0. The client listing
    // differs, as its plain bool can only send 1 or nothing.
    if (representative)
        query["representative"] = *representative ? 1 : 0;
    co_return co_await fdDownload(
        fileRequest(u"GET"_s, companySeg(company) + u"/vat-declarations/"_s + seg(declarationId) + u"/xml"_s,
                    std::nullopt, std::move(query)),
        u"intervat_"_s + QString::number(declarationId) + u".xml"_s);
}

QCoro::Task<DownloadedFile> ApiClientFidu::fdFirmVatConsignment(QString firm, std::vector<std::int64_t> declarationIds,
                                                                QString reference)
{
    Json body = Json::object();
    // The array exists even for an empty vector, which sends []. The ids keep the caller's order,
    // and repeated ids are not merged.
    body["declaration_ids"] = Json::array();
    for (const std::int64_t id : declarationIds)
        body["declaration_ids"].push_back(id);
    // An empty reference leaves the key out, but one made of blanks is sent, since nothing is
    // trimmed here.
    if (!reference.isEmpty())
        body["reference"] = u8(reference);
    co_return co_await fdDownload(
        fileRequest(u"POST"_s, u"/firms/"_s + seg(firm) + u"/intervat/vat-consignment"_s, std::move(body)),
        u"intervat_lot.xml"_s);
}

QCoro::Task<DownloadedFile> ApiClientFidu::fdClientListingXml(DossierToken company, int year, bool representative,
                                                              std::optional<QString> turnover)
{
    Json query = Json::object();
    // This key sets the request apart from fdClientListing, which reads the same path as JSON.
    query["format"] = "xml";
    if (representative)
        query["representative"] = 1;
    // Turnover is passed on as text, unparsed and untrimmed; unset and empty both leave it out.
    if (turnover && !turnover->isEmpty())
        query["turnover"] = u8(*turnover);
    co_return co_await fdDownload(fileRequest(u"GET"_s,
                                              companySeg(company) + u"/vat-declarations/client-listing/"_s + seg(year),
                                              std::nullopt, std::move(query)),
                                  u"listing_clients_"_s + QString::number(year) + u".xml"_s);
}

// Year and period go into the query and also into the fallback name: 2024 and 3 give
// releve_intracom_2024_3.xml.
QCoro::Task<DownloadedFile> ApiClientFidu::fdIntracomXml(DossierToken company, int year, int period,
                                                         std::optional<bool> representative)
{
    Json query = Json::object();
    query["year"] = year;
    query["period"] = period;
    query["format"] = "xml";
    if (representative)
        query["representative"] = *representative ? 1 : 0;
    co_return co_await fdDownload(fileRequest(u"GET"_s, companySeg(company) + u"/vat-declarations/intracom-listing"_s,
                                              std::nullopt, std::move(query)),
                                  u"releve_intracom_"_s + QString::number(year) + u'_' + QString::number(period)
                                      + u".xml"_s);
}

QCoro::Task<DownloadedFile> ApiClientFidu::fdIntervatRegenerate(DossierToken company, bool keepSelfRepresentative,
                                                                QString fileName, QString filePath)
{
    // The query asks for the file form of the answer; without it the path is the one
    // fdIntervatReread uses to get an object.
    Json query = Json::object();
    query["format"] = "xml";
    HttpRequest r =
        fileRequest(u"POST"_s, companySeg(company) + u"/intervat/regenerate"_s, std::nullopt, std::move(query));
    MultipartForm form;
    form.files.append(filePart(u"file"_s, fileName, filePath));
    form.fields.append({u"keep_self_representative"_s, keepSelfRepresentative ? u"1"_s : u"0"_s});
    // Puts the file ahead of the field, as in fdIntervatReread; the two lists in the form cannot
    // express that order themselves.
    form.filesFirst = true;
    r.multipart = std::move(form);
    co_return co_await fdDownload(std::move(r), u"intervat_regenere.xml"_s);
}

QCoro::Task<DownloadedFile> ApiClientFidu::fdXbrlFile(DossierToken company, std::int64_t fiscalYearId,
                                                      Json extraRubrics, QString scheme)
{
    Json body = Json::object();
    body["scheme"] = u8(scheme);
    // Sent with every file request and absent from fdXbrlCheck, so it is the one key by which the
    // two bodies differ for the same input.
    body["with_vendor"] = true;
    if (extraRubrics.is_object() && !extraRubrics.empty())
        body["extra_rubrics"] = std::move(extraRubrics);
    co_return co_await fdDownload(
        fileRequest(u"POST"_s,
                    companySeg(company) + u"/fiscal-years/"_s + seg(fiscalYearId) + u"/annual-accounts/xbrl"_s,
                    std::move(body)),
        u"comptes_annuels_bnb.zip"_s);
}

QCoro::Task<DownloadedFile> ApiClientFidu::fdBelcotaxFile(DossierToken company, int year, Json fields)
{
    Json query = Json::object();
    // Anything but an object yields no fields at all, and the file is then requested with an empty
    // query.
    if (fields.is_object()) {
        for (auto it = fields.begin(); it != fields.end(); ++it) {
            const Json& v = it.value();
            // Null is skipped before the conversion, so it can never turn into text in the query.
            if (v.is_null())
                continue;
            // Strings are taken by their content and other values through textOf, then trimmed.
            // With {"a":" x ","b":"  ","c":null} only a=x is sent: b trims to nothing and c was
            // skipped.
            const QString value = (v.is_string() ? json::fromUtf8(v.get<std::string>()) : json::textOf(v)).trimmed();
            if (!value.isEmpty())
                query[it.key()] = u8(value);
        }
    }
    co_return co_await fdDownload(fileRequest(u"GET"_s, companySeg(company) + u"/belcotax/"_s + seg(year) + u"/file"_s,
                                              std::nullopt, std::move(query)),
                                  u"belcotax_28150_"_s + QString::number(year) + u".jsonl"_s);
}

// Uses the path of fdCorporateTax; the "format" key and the Bytes response type turn the same
// resource into a download.
QCoro::Task<DownloadedFile> ApiClientFidu::fdCorporateTaxCsv(DossierToken company, std::int64_t fiscalYearId)
{
    Json query = Json::object();
    query["format"] = "csv";
    co_return co_await fdDownload(
        fileRequest(u"GET"_s, companySeg(company) + u"/fiscal-years/"_s + seg(fiscalYearId) + u"/corporate-tax"_s,
                    std::nullopt, std::move(query)),
        u"isoc_preparation.csv"_s);
}

} // namespace kv
