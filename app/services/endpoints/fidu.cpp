// The fiduciary group: shared routines, the dossier tools and the firm tools.
// The official files are in api_client_fidu_files.cpp.
#include "services/endpoints/fidu.h"

#include "l10n/strings.h"
#include "services/record_answers.h"
#include "services/request_builders.h"

namespace kv {

using namespace requests;

using namespace Qt::StringLiterals;

namespace {

// Builds the usual JSON call of this file: a live request with fdLive's default receive time-out
// of 120 seconds. The body comes before the query, so a GET with parameters passes std::nullopt to
// hold the body's place. fdBankFile, fdMigration and fdIntegrity go round this helper because they
// need longer limits than it can express.
HttpRequest req(const QString& method, const QString& path, std::optional<Json> body = std::nullopt,
                Json query = Json::object())
{
    return ApiClientFidu::fdLive(requests::request(method, path, std::move(body), std::move(query)));
}

} // namespace

// ---- shared routines -----------------------------------------------------------------------

HttpRequest ApiClientFidu::fdLive(HttpRequest request, std::chrono::seconds timeout, std::optional<ResponseType> type)
{
    // The time-out is written after live() has returned, so the caller's value stands whatever the
    // request held before. Swapping the two steps would make the result depend on what live()
    // sets.
    request = requests::live(std::move(request));
    request.receiveTimeout = timeout;
    // Without a type the request keeps the response type it came with. The file downloads pass
    // Bytes here, the JSON calls pass nothing.
    if (type)
        request.responseType = *type;
    return request;
}

// Common start of the dossier paths. It has no trailing slash, so whatever is appended must begin
// with one; fdCompanyRaw and fdUpdateCompanySettings use it bare to address the dossier itself.
QString ApiClientFidu::companySeg(const DossierToken& company) { return u"/companies/"_s + seg(company); }

Json ApiClientFidu::fdMap(const Json& body) { return body.is_object() ? body : Json::object(); }

namespace {

// Written once as a template so that an owned Json body and a JsonView are read by the same rules.
// A body {"data":[{"id":1},7]} gives two rows, {"id":1} and {}, so the second row still stands for
// the second element.
template <typename V>
std::vector<Json> fdRowsOf(const V& body)
{
    std::vector<Json> out;
    const auto data = json::at(body, "data");
    // A missing "data" counts as no rows, not as an error; only a "data" of the wrong kind fails,
    // just below.
    if (!data)
        return out;
    if (!data->is_array())
        throw RecordReadError("\"data\" is not a list");
    out.reserve(data->size());
    // One row per element, so row positions match the service's list.
    for (const auto& e : *data)
        out.push_back(e.is_object() ? answers::mapOrEmpty(e) : Json::object());
    return out;
}

} // namespace

std::vector<Json> ApiClientFidu::fdRows(const Json& body) { return fdRowsOf(body); }
std::vector<Json> ApiClientFidu::fdRows(const JsonView& body) { return fdRowsOf(body); }

MultipartFile ApiClientFidu::filePart(const QString& field, const QString& fileName, const QString& path)
{
    // Callers build the part before they send, so a missing path ends the call with a translated
    // error and no request goes out. Inside a coroutine the exception is stored in the task and
    // surfaces when the caller awaits it.
    if (path.isEmpty())
        throw ApiException(Strings::of(u"error.invalid_request"_s));
    MultipartFile f;
    f.field = field;
    f.path = path;
    f.fileName = fileName;
    return f;
}

// Last step of the calls that answer with one object: it sends the request and reduces the
// response through mapOrEmpty. Time-outs, body and multipart form must be set before the request
// is moved in. An exception from send is not caught here and reaches whoever awaits the outer
// task.
QCoro::Task<Json> ApiClientFidu::mapCall(HttpRequest request)
{
    const auto read = [](const HttpResponse& r) { return answers::mapOrEmpty(r); };
    co_return read(co_await send(std::move(request)));
}

// ---- dossier tools -------------------------------------------------------------------------

QCoro::Task<std::vector<Json>> ApiClientFidu::fdAccessLog(DossierToken company)
{
    // The limit is only asked of the service. Nothing is cut off here, so the caller gets as many
    // rows as the answer holds.
    Json query = Json::object();
    query["limit"] = 200;
    const auto read = [](const HttpResponse& r) {
        // The auto parameter lets the fdRows overload follow the kind of body that readBody hands
        // over, Json or JsonView.
        return answers::readBody(r, [](const auto& body) { return fdRows(body); });
    };
    co_return read(
        co_await send(req(u"GET"_s, companySeg(company) + u"/access-log"_s, std::nullopt, std::move(query))));
}

// The token is taken by value, here as in the other coroutines, because the call may outlive the
// caller's variable: a by-value parameter lives in the coroutine frame across the suspension, a
// reference would not keep its target alive.
QCoro::Task<Json> ApiClientFidu::fdBackups(DossierToken company)
{
    co_return co_await mapCall(req(u"GET"_s, companySeg(company) + u"/backups"_s));
}

QCoro::Task<Json> ApiClientFidu::fdSelfEmployed(DossierToken company, std::int64_t fiscalYearId)
{
    co_return co_await mapCall(
        req(u"GET"_s, companySeg(company) + u"/fiscal-years/"_s + seg(fiscalYearId) + u"/self-employed-summary"_s));
}

QCoro::Task<Json> ApiClientFidu::fdTaxSchedule(DossierToken company, std::int64_t fiscalYearId)
{
    co_return co_await mapCall(
        req(u"GET"_s, companySeg(company) + u"/fixed-assets/tax-schedule/"_s + seg(fiscalYearId)));
}

// Posts the same form to the same path as fdIntervatRegenerate, but without the "format" query and
// as an ordinary JSON call, so the result is an object instead of a file. A change to the form's
// fields concerns both methods.
QCoro::Task<Json> ApiClientFidu::fdIntervatReread(DossierToken company, bool keepSelfRepresentative, QString fileName,
                                                  QString filePath)
{
    // No JSON body is given, since the payload travels in the multipart form attached below.
    HttpRequest r = req(u"POST"_s, companySeg(company) + u"/intervat/regenerate"_s);
    MultipartForm form;
    form.files.append(filePart(u"file"_s, fileName, filePath));
    form.fields.append({u"keep_self_representative"_s, keepSelfRepresentative ? u"1"_s : u"0"_s});
    // Files and fields sit in two separate lists, so the order of the append calls says nothing
    // about which kind comes first. This flag carries that order.
    form.filesFirst = true;
    r.multipart = std::move(form);
    co_return co_await mapCall(std::move(r));
}

QCoro::Task<Json> ApiClientFidu::fdAml(DossierToken company)
{
    co_return co_await mapCall(req(u"GET"_s, companySeg(company) + u"/aml"_s));
}

// The body is passed on as the caller built it, with no key checked or added, so only the keys
// present in it are part of the PATCH.
QCoro::Task<Json> ApiClientFidu::fdAmlUpdate(DossierToken company, Json body)
{
    co_return co_await mapCall(req(u"PATCH"_s, companySeg(company) + u"/aml"_s, std::move(body)));
}

QCoro::Task<Json> ApiClientFidu::fdAmlRisk(DossierToken company, Json answers)
{
    // The answers are nested under one key: {"q1":true} is posted as {"answers":{"q1":true}}.
    Json body = Json::object();
    body["answers"] = std::move(answers);
    co_return co_await mapCall(req(u"POST"_s, companySeg(company) + u"/aml/risk"_s, std::move(body)));
}

QCoro::Task<Json> ApiClientFidu::fdAmlOwners(DossierToken company, std::vector<Json> owners)
{
    Json body = Json::object();
    // The array is created before the loop so that an empty vector still sends {"owners":[]}. Left
    // to push_back alone, the key would be missing and the request would no longer state an empty
    // list.
    body["owners"] = Json::array();
    // Each element is moved out of the coroutine's own copy of the vector, which is why the loop
    // variable is a non-const reference.
    for (Json& o : owners)
        body["owners"].push_back(std::move(o));
    co_return co_await mapCall(req(u"PUT"_s, companySeg(company) + u"/aml/beneficial-owners"_s, std::move(body)));
}

QCoro::Task<Json> ApiClientFidu::fdVatDeclaration(DossierToken company, std::int64_t declarationId)
{
    co_return co_await mapCall(req(u"GET"_s, companySeg(company) + u"/vat-declarations/"_s + seg(declarationId)));
}

QCoro::Task<Json> ApiClientFidu::fdVatReplace(DossierToken company, std::int64_t declarationId,
                                              std::optional<QString> intervatReference)
{
    // Starting from an empty object means the POST carries {} when there is no reference.
    // std::nullopt and "" both end that way, while a reference of two spaces is not empty and is
    // sent.
    Json body = Json::object();
    // Sent as typed: the reference is the filing's own, blanks included.
    if (intervatReference && !intervatReference->isEmpty())
        body["intervat_reference"] = u8(*intervatReference);
    co_return co_await mapCall(req(u"POST"_s,
                                   companySeg(company) + u"/vat-declarations/"_s + seg(declarationId) + u"/replace"_s,
                                   std::move(body)));
}

// Reads rows like fdAccessLog but asks for no limit. An answer without "data" gives an empty
// vector, and a "data" that is no list makes the awaited task throw.
QCoro::Task<std::vector<Json>> ApiClientFidu::fdMandates(DossierToken company)
{
    const auto read = [](const HttpResponse& r) {
        return answers::readBody(r, [](const auto& body) { return fdRows(body); });
    };
    co_return read(co_await send(req(u"GET"_s, companySeg(company) + u"/mandates"_s)));
}

QCoro::Task<Json> ApiClientFidu::fdCreateMandate(DossierToken company, Json body)
{
    co_return co_await mapCall(req(u"POST"_s, companySeg(company) + u"/mandates"_s, std::move(body)));
}

QCoro::Task<Json> ApiClientFidu::fdUpdateMandate(DossierToken company, std::int64_t mandateId, Json body)
{
    co_return co_await mapCall(
        req(u"PATCH"_s, companySeg(company) + u"/mandates/"_s + seg(mandateId), std::move(body)));
}

// The service's answer is still read as an object, so a caller can look at what came back after
// the removal.
QCoro::Task<Json> ApiClientFidu::fdEndMandate(DossierToken company, std::int64_t mandateId)
{
    co_return co_await mapCall(req(u"DELETE"_s, companySeg(company) + u"/mandates/"_s + seg(mandateId)));
}

QCoro::Task<Json> ApiClientFidu::fdLetter(DossierToken company, std::int64_t letterId)
{
    co_return co_await mapCall(req(u"GET"_s, companySeg(company) + u"/engagement-letters/"_s + seg(letterId)));
}

QCoro::Task<Json> ApiClientFidu::fdLetterCreate(DossierToken company, Json body)
{
    co_return co_await mapCall(req(u"POST"_s, companySeg(company) + u"/engagement-letters"_s, std::move(body)));
}

// The file name, not the path, decides whether a copy is attached. With no name, a given path is
// ignored and only the status is posted; with a name and an empty path, filePart throws and the
// status is not sent either.
QCoro::Task<Json> ApiClientFidu::fdLetterStatus(DossierToken company, std::int64_t letterId, QString status,
                                                std::optional<QString> signedFileName, QString signedFilePath)
{
    // The form is multipart even when no file goes along, so the status reaches the service as a
    // form field in both cases.
    HttpRequest r = req(u"POST"_s, companySeg(company) + u"/engagement-letters/"_s + seg(letterId) + u"/status"_s);
    MultipartForm form;
    form.fields.append({u"status"_s, status});
    if (signedFileName)
        form.files.append(filePart(u"signed_file"_s, *signedFileName, signedFilePath));
    r.multipart = std::move(form);
    co_return co_await mapCall(std::move(r));
}

QCoro::Task<Json> ApiClientFidu::fdBankFile(DossierToken company, QString fileName, QString filePath)
{
    // Built without req because both time-outs are set by hand: 180 seconds to send the file and
    // 180 to wait for the answer, where req would only set a receive limit of 120.
    HttpRequest r =
        requests::live(requests::request(u"POST"_s, companySeg(company) + u"/integrations/file_import/sync"_s));
    r.sendTimeout = std::chrono::seconds(180);
    r.receiveTimeout = std::chrono::seconds(180);
    MultipartForm form;
    form.files.append(filePart(u"file"_s, fileName, filePath));
    r.multipart = std::move(form);
    co_return co_await mapCall(std::move(r));
}

QCoro::Task<Json> ApiClientFidu::fdMigration(DossierToken company, QString source, QString kind, bool commit,
                                             QString fileName, QString filePath, bool updateExisting)
{
    // Source and kind pass through seg one by one and the slash between them is added as a
    // literal, so they stay two separate path segments.
    HttpRequest r = requests::live(
        requests::request(u"POST"_s, companySeg(company) + u"/dossier-migration/"_s + seg(source) + u'/' + seg(kind)));
    // Five minutes in each direction, the longest limits in this group. They apply to the preview
    // as well as to the real import, since both upload the whole file.
    r.sendTimeout = std::chrono::seconds(300);
    r.receiveTimeout = std::chrono::seconds(300);
    MultipartForm form;
    // Both flags are always written, as "1" or "0", so a preview says commit=0 outright instead of
    // relying on a missing field.
    form.fields.append({u"commit"_s, commit ? u"1"_s : u"0"_s});
    form.fields.append({u"update_existing"_s, updateExisting ? u"1"_s : u"0"_s});
    form.files.append(filePart(u"file"_s, fileName, filePath));
    r.multipart = std::move(form);
    co_return co_await mapCall(std::move(r));
}

QCoro::Task<Json> ApiClientFidu::fdIntegrity(DossierToken company)
{
    // Calls fdLive directly because req offers no time-out parameter; the wait here is 180 seconds
    // instead of 120.
    co_return co_await mapCall(
        fdLive(requests::request(u"GET"_s, companySeg(company) + u"/integrity/chain"_s), std::chrono::seconds(180)));
}

QCoro::Task<Json> ApiClientFidu::fdGdprExport(DossierToken company, std::int64_t thirdPartyId)
{
    co_return co_await mapCall(
        req(u"GET"_s, companySeg(company) + u"/third-parties/"_s + seg(thirdPartyId) + u"/gdpr-export"_s));
}

// The year travels in the query here, while the Belcotax and client-listing calls put it in the
// path.
QCoro::Task<Json> ApiClientFidu::fdDeadlines(DossierToken company, int year)
{
    Json query = Json::object();
    query["year"] = year;
    co_return co_await mapCall(req(u"GET"_s, companySeg(company) + u"/deadlines"_s, std::nullopt, std::move(query)));
}

// Sends the scheme and extra rubrics under the same rules as fdXbrlFile, so a check and the file
// made afterwards can be given the same input.
QCoro::Task<Json> ApiClientFidu::fdXbrlCheck(DossierToken company, std::int64_t fiscalYearId, Json extraRubrics,
                                             QString scheme)
{
    Json body = Json::object();
    body["scheme"] = u8(scheme);
    // Null, a list or an empty object all leave the key out; only an object with at least one
    // entry is sent.
    if (extraRubrics.is_object() && !extraRubrics.empty())
        body["extra_rubrics"] = std::move(extraRubrics);
    co_return co_await mapCall(
        req(u"POST"_s, companySeg(company) + u"/fiscal-years/"_s + seg(fiscalYearId) + u"/annual-accounts/xbrl/check"_s,
            std::move(body)));
}

QCoro::Task<Json> ApiClientFidu::fdBelcotaxPreview(DossierToken company, int year)
{
    co_return co_await mapCall(req(u"GET"_s, companySeg(company) + u"/belcotax/"_s + seg(year) + u"/preview"_s));
}

QCoro::Task<Json> ApiClientFidu::fdCorporateTax(DossierToken company, std::int64_t fiscalYearId)
{
    co_return co_await mapCall(
        req(u"GET"_s, companySeg(company) + u"/fiscal-years/"_s + seg(fiscalYearId) + u"/corporate-tax"_s));
}

// The estimated tax stays text all the way, so an amount such as "1234.50" is not rounded or
// reformatted by a conversion to a number.
QCoro::Task<Json> ApiClientFidu::fdAdvancePayments(DossierToken company, QString estimatedTax,
                                                   bool smallCompanyFirstYears, QString taxpayer)
{
    Json query = Json::object();
    query["estimated_tax"] = u8(estimatedTax);
    query["taxpayer"] = u8(taxpayer);
    // The flag is sent only when set; false is expressed by leaving the key out, not by a 0.
    if (smallCompanyFirstYears)
        query["small_company_first_years"] = 1;
    co_return co_await mapCall(
        req(u"GET"_s, companySeg(company) + u"/advance-payments"_s, std::nullopt, std::move(query)));
}

QCoro::Task<Json> ApiClientFidu::fdAppropriation(DossierToken company, std::int64_t fiscalYearId)
{
    co_return co_await mapCall(
        req(u"GET"_s, companySeg(company) + u"/fiscal-years/"_s + seg(fiscalYearId) + u"/appropriation"_s));
}

// Writes to the path that fdAppropriation reads; only the HTTP method and the body differ.
QCoro::Task<Json> ApiClientFidu::fdAppropriate(DossierToken company, std::int64_t fiscalYearId, Json body)
{
    co_return co_await mapCall(req(u"POST"_s,
                                   companySeg(company) + u"/fiscal-years/"_s + seg(fiscalYearId) + u"/appropriation"_s,
                                   std::move(body)));
}

QCoro::Task<Json> ApiClientFidu::fdCompanyRaw(DossierToken company)
{
    co_return co_await mapCall(req(u"GET"_s, companySeg(company)));
}

// The PATCH holds the single key "settings", so the dossier's other fields are not mentioned in
// it. The caller's object goes in whole, without being merged here with the settings already
// stored.
QCoro::Task<Json> ApiClientFidu::fdUpdateCompanySettings(DossierToken company, Json settings)
{
    Json body = Json::object();
    body["settings"] = std::move(settings);
    co_return co_await mapCall(req(u"PATCH"_s, companySeg(company), std::move(body)));
}

// The options are themselves the body, with no key wrapped round them, unlike the settings in
// fdUpdateCompanySettings.
QCoro::Task<Json> ApiClientFidu::fdVatOptions(DossierToken company, std::int64_t declarationId, Json options)
{
    co_return co_await mapCall(req(u"PATCH"_s,
                                   companySeg(company) + u"/vat-declarations/"_s + seg(declarationId) + u"/options"_s,
                                   std::move(options)));
}

QCoro::Task<Json> ApiClientFidu::fdVatReopen(DossierToken company, std::int64_t declarationId)
{
    co_return co_await mapCall(
        req(u"POST"_s, companySeg(company) + u"/vat-declarations/"_s + seg(declarationId) + u"/reopen"_s));
}

// Same path as fdClientListingXml; leaving out "format" is what asks for the JSON reading.
QCoro::Task<Json> ApiClientFidu::fdClientListing(DossierToken company, int year)
{
    co_return co_await mapCall(req(u"GET"_s, companySeg(company) + u"/vat-declarations/client-listing/"_s + seg(year)));
}

// The JSON counterpart of fdIntracomXml on the same path. Year and period are passed on as given,
// without a range check here.
QCoro::Task<Json> ApiClientFidu::fdIntracom(DossierToken company, int year, int period)
{
    Json query = Json::object();
    query["year"] = year;
    query["period"] = period;
    co_return co_await mapCall(
        req(u"GET"_s, companySeg(company) + u"/vat-declarations/intracom-listing"_s, std::nullopt, std::move(query)));
}

// ---- firm tools ----------------------------------------------------------------------------

QCoro::Task<Json> ApiClientFidu::fdFirmDeadlines(QString firm, int days)
{
    Json query = Json::object();
    query["days"] = days;
    co_return co_await mapCall(req(u"GET"_s, firmPath(firm, u"/deadlines"_s), std::nullopt, std::move(query)));
}

QCoro::Task<Json> ApiClientFidu::fdFirmGlobalAssessment(QString firm)
{
    co_return co_await mapCall(req(u"GET"_s, firmPath(firm, u"/aml/global-assessment"_s)));
}

// The content is sent even when it is empty, as {"content":""}, so an emptied text is still
// posted.
QCoro::Task<Json> ApiClientFidu::fdFirmGlobalAssessmentSave(QString firm, QString content)
{
    Json body = Json::object();
    body["content"] = u8(content);
    co_return co_await mapCall(req(u"POST"_s, firmPath(firm, u"/aml/global-assessment"_s), std::move(body)));
}

QCoro::Task<Json> ApiClientFidu::fdFirmRaw(QString firm) { co_return co_await mapCall(req(u"GET"_s, firmPath(firm))); }

// The fields form the PATCH body directly, on the same path that fdFirmRaw reads.
QCoro::Task<Json> ApiClientFidu::fdFirmUpdate(QString firm, Json fields)
{
    co_return co_await mapCall(req(u"PATCH"_s, firmPath(firm), std::move(fields)));
}

QCoro::Task<Json> ApiClientFidu::fdFirmAtypical(QString firm)
{
    co_return co_await mapCall(req(u"GET"_s, firmPath(firm, u"/aml/atypical"_s)));
}

// Posts one record to the path that fdFirmAtypical reads; the record is the whole body, without a
// wrapping key.
QCoro::Task<Json> ApiClientFidu::fdFirmAtypicalCreate(QString firm, Json record)
{
    co_return co_await mapCall(req(u"POST"_s, firmPath(firm, u"/aml/atypical"_s), std::move(record)));
}

} // namespace kv
