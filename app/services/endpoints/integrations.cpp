/*
 * Talks to the service about a dossier's integrations: the catalogue and its runs, activation and
 * settings, synchronisation, and the routes of particular products. Methods build a path under the
 * dossier, raise the receive timeout where the service may work for long, await the inherited send
 * and read the answer. Three ways of reading are used: typed records, a strict object, and a
 * lenient object that is empty when the answer has another shape. The record readers are also
 * public statics, with an overload for each of the two JSON forms, so a body can be read without a
 * request.
 */
#include "services/endpoints/integrations.h"

#include "services/api_client_bytes.h"
#include "services/endpoints/firm_team.h"
#include "services/record_answers.h"
#include "services/request_builders.h"

namespace kv {

using namespace requests;

using namespace Qt::StringLiterals;
using std::chrono::seconds;

namespace {

// The slug goes through seg as one path segment. Callers append their own suffix, so "/runs" or
// "/sync" must bring its slash.
QString integrationPath(const DossierToken& company, const QString& slug)
{
    return companyPath(company) + u"/integrations/"_s + seg(slug);
}

// Takes the request by value and returns it, so a request can be built, adjusted and sent in one
// expression. Only the wait for the answer changes; the send timeout stays as it was.
HttpRequest withTimeout(HttpRequest request, std::chrono::milliseconds receive)
{
    request.receiveTimeout = receive;
    return request;
}

// For routes whose callers can go on without data: a list or a bare value reads as {} instead of
// failing.
Json objectOrEmpty(const HttpResponse& r) { return answers::mapOrEmpty(r); }

Json strictObject(const HttpResponse& r) { return answers::strictMap(r); }

Integration readIntegration(const HttpResponse& r)
{
    return answers::readBody(r, [](const auto& body) { return ApiClientIntegrations::integration(body); });
}

// Every element of a list answer read as R; the list must be a list of objects.
template <class R, typename V>
std::vector<R> recordElements(const V& list, const char* key)
{
    // The key serves only to word the errors here; finding the list is the work of recordList.
    if (!list.is_array())
        throw RecordReadError(std::string("the ") + key + " answer is not a list");
    std::vector<R> out;
    out.reserve(list.size());
    for (const auto& e : list) {
        // One bad element fails the whole list: [{...}, 3] throws at the second element, and the
        // record already read is dropped. A shortened list is never returned as if it were
        // complete.
        if (!e.is_object())
            throw RecordReadError(std::string("an element of the ") + key + " list is not an object");
        out.push_back(R::fromJson(e));
    }
    return out;
}

// A list answer: the named member of an object (else its "data"; neither gives no rows), or
// the answer itself; every element must be an object.
template <class R, typename V>
std::vector<R> recordList(const V& body, const char* key)
{
    // Anything that is not an object goes straight on: a bare list is read as the rows, and a
    // number or a text throws there as not a list.
    if (!body.is_object())
        return recordElements<R>(body, key);
    auto list = json::at(body, key);
    if (json::absent(list))
        list = json::at(body, "data");
    // For "runs", {"data": [...]} gives its rows and {} gives none. A member that is present with
    // another shape is not treated as missing: {"runs": "x"} throws.
    if (json::absent(list))
        return {};
    return recordElements<R>(*list, key);
}

// The integration of an answer: its "integration" object, else its "data" object, else the
// answer itself, which must then be an object.
template <typename V>
Integration integrationOf(const V& body)
{
    return answers::nestedRecord<Integration>(body, "integration");
}


// Shared by the inventory on screen and its CSV, so both ask for the same figures. 31 March 2024
// is sent as "2024-03-31"; an invalid QDate would be sent as an empty text. Without a warehouse
// the member is left out.
Json inventoryQuery(const QDate& date, const QString& method, const std::optional<QString>& warehouseId)
{
    Json query = Json::object();
    query["date"] = date.toString(Qt::ISODate).toStdString();
    if (warehouseId)
        query["warehouse_id"] = warehouseId->toStdString();
    query["method"] = method.toStdString();
    return query;
}

} // namespace

// ---- readers ------------------------------------------------------------------------------------

Integration ApiClientIntegrations::integration(const Json& body) { return integrationOf(body); }
Integration ApiClientIntegrations::integration(const JsonView& body) { return integrationOf(body); }

// Both overloads name the same key, so the two JSON forms of one answer give the same rows. A
// change to the key has to be made in both.
std::vector<Integration> ApiClientIntegrations::integrationList(const Json& body)
{
    return recordList<Integration>(body, "integrations");
}
std::vector<Integration> ApiClientIntegrations::integrationList(const JsonView& body)
{
    return recordList<Integration>(body, "integrations");
}

std::vector<IntegrationRun> ApiClientIntegrations::runList(const Json& body)
{
    return recordList<IntegrationRun>(body, "runs");
}
std::vector<IntegrationRun> ApiClientIntegrations::runList(const JsonView& body)
{
    return recordList<IntegrationRun>(body, "runs");
}

// Takes what follows the last separator of either kind, so Windows and Unix paths both work. In
// "a/b.csv" the slash is at 1 and mid(2) gives "b.csv". With no separator both searches give -1,
// and mid(0) keeps the whole text. A path that ends in a separator gives an empty name.
QString ApiClientIntegrations::uploadName(const QString& filePath)
{
    const qsizetype cut = std::max(filePath.lastIndexOf(u'/'), filePath.lastIndexOf(u'\\'));
    return filePath.mid(cut + 1);
}

// ---- catalogue, runs and the sibling product ----------------------------------------------------

QCoro::Task<std::vector<Integration>> ApiClientIntegrations::integrations(DossierToken company)
{
    const auto read = [](const HttpResponse& r) {
        return answers::readBody(r, [](const auto& body) { return integrationList(body); });
    };
    co_return read(co_await send(requests::request(u"GET"_s, companyPath(company) + u"/integrations"_s)));
}

QCoro::Task<std::vector<IntegrationRun>> ApiClientIntegrations::integrationRuns(DossierToken company, QString slug)
{
    Json query = Json::object();
    // Asks for 20 runs; the method has no parameter for more or for a further page.
    query["limit"] = 20;
    const auto read = [](const HttpResponse& r) {
        return answers::readBody(r, [](const auto& body) { return runList(body); });
    };
    co_return read(
        co_await send(requests::request(u"GET"_s, integrationPath(company, slug) + u"/runs"_s, std::nullopt, query)));
}

QCoro::Task<Json> ApiClientIntegrations::integrationOverview(DossierToken company, QString slug)
{
    co_return objectOrEmpty(co_await send(
        withTimeout(requests::request(u"GET"_s, integrationPath(company, slug) + u"/overview"_s), seconds(60))));
}

QCoro::Task<SyncResult> ApiClientIntegrations::syncBrevalund(DossierToken company)
{
    const auto read = [](const HttpResponse& r) { return answers::strictRecord<SyncResult>(r); };
    co_return read(co_await send(requests::request(u"POST"_s, companyPath(company) + u"/sync/brevalund"_s)));
}

QCoro::Task<Json> ApiClientIntegrations::brevalundInventory(DossierToken company, QDate date, QString method,
                                                            std::optional<QString> warehouseId)
{
    co_return strictObject(
        co_await send(withTimeout(requests::request(u"GET"_s, companyPath(company) + u"/brevalund/inventory"_s,
                                                    std::nullopt, inventoryQuery(date, method, warehouseId)),
                                  seconds(60))));
}

QCoro::Task<DownloadedFile> ApiClientIntegrations::downloadBrevalundInventoryCsv(DossierToken company, QDate date,
                                                                                 QString method,
                                                                                 std::optional<QString> warehouseId)
{
    // The same ISO form as in the query, so the file name shows the date that was asked for:
    // "inventaire-brevalund-2024-03-31.csv".
    const QString isoDate = date.toString(Qt::ISODate);
    co_return co_await download(companyPath(company) + u"/brevalund/inventory.csv"_s,
                                u"inventaire-brevalund-"_s + isoDate + u".csv"_s, seconds(60),
                                inventoryQuery(date, method, warehouseId));
}

QCoro::Task<Json> ApiClientIntegrations::brevalundPayroll(DossierToken company, int year)
{
    Json query = Json::object();
    query["year"] = year;
    // Read strictly, like the inventory: an answer that is not an object is a failure here, not an
    // empty payroll.
    co_return strictObject(co_await send(
        withTimeout(requests::request(u"GET"_s, companyPath(company) + u"/brevalund/payroll"_s, std::nullopt, query),
                    seconds(60))));
}

QCoro::Task<QByteArray> ApiClientIntegrations::brevalundPayrollFile(DossierToken company, QString kind,
                                                                    std::int64_t documentId)
{
    HttpRequest request = requests::request(u"GET"_s, companyPath(company) + u"/brevalund/payroll/"_s + seg(kind) + u'/'
                                                          + seg(documentId) + u"/file"_s);
    // The answer is a document and not JSON, so the body is asked for as raw bytes, which
    // answerBytes then takes out.
    request.responseType = ResponseType::Bytes;
    request.receiveTimeout = seconds(60);
    co_return answerBytes(co_await send(std::move(request)));
}

QCoro::Task<Json> ApiClientIntegrations::winauditorDocuments(DossierToken company)
{
    co_return objectOrEmpty(co_await send(withTimeout(
        requests::request(u"GET"_s, companyPath(company) + u"/integrations/winauditor/documents"_s), seconds(60))));
}

QCoro::Task<Json> ApiClientIntegrations::carrowbyConfig(DossierToken company)
{
    co_return strictObject(co_await send(requests::request(u"GET"_s, companyPath(company) + u"/carrowby"_s)));
}

// ---- activation, settings and runs ------------------------------------------------------------------

QCoro::Task<Integration> ApiClientIntegrations::activateIntegration(DossierToken company, QString slug,
                                                                    std::optional<Json> config,
                                                                    std::optional<Json> consent)
{
    Json body = Json::object();
    // A config that is null, {} or not an object is left out, so activation without settings sends
    // no "config" at all. The consent is treated differently: whatever it holds is sent as soon as
    // it is given.
    if (config && config->is_object() && !config->empty())
        body["config"] = std::move(*config);
    if (consent)
        body["consent"] = std::move(*consent);
    co_return readIntegration(
        co_await send(requests::request(u"POST"_s, integrationPath(company, slug) + u"/activate"_s, std::move(body))));
}

QCoro::Task<Integration> ApiClientIntegrations::updateIntegrationConfig(DossierToken company, QString slug, Json config)
{
    Json body = Json::object();
    // Sent even when empty, unlike on activation: here the settings are the whole point of the
    // call.
    body["config"] = std::move(config);
    co_return readIntegration(
        co_await send(requests::request(u"PATCH"_s, integrationPath(company, slug) + u"/config"_s, std::move(body))));
}

QCoro::Task<IntegrationTestResult> ApiClientIntegrations::testIntegration(DossierToken company, QString slug)
{
    const auto read = [](const HttpResponse& r) { return answers::strictRecord<IntegrationTestResult>(r); };
    // The receive timeout is raised to 60 seconds, since a test can mean waiting for the outside
    // software.
    co_return read(co_await send(
        withTimeout(requests::request(u"POST"_s, integrationPath(company, slug) + u"/test"_s), seconds(60))));
}

QCoro::Task<IntegrationSyncResult> ApiClientIntegrations::syncIntegration(DossierToken company, QString slug,
                                                                          std::optional<QString> filePath, bool full)
{
    // Starts without a body; the branches below set exactly one of the two kinds, a multipart form
    // or a JSON object.
    HttpRequest request = requests::request(u"POST"_s, integrationPath(company, slug) + u"/sync"_s);
    // With a file the form carries nothing else, so `full` counts only for a synchronisation
    // without one.
    if (filePath) {
        MultipartForm form;
        MultipartFile file;
        file.field = u"file"_s;
        file.path = *filePath;
        // The full path is used to open the file on this machine; the name given for the upload is
        // only its last part, so local folder names stay out of it.
        file.fileName = uploadName(*filePath);
        form.files.append(std::move(file));
        request.multipart = std::move(form);
    } else {
        Json body = Json::object();
        // "full" is sent only as true. An ordinary synchronisation sends {}, so the service's
        // default decides.
        if (full)
            body["full"] = true;
        request.json = std::move(body);
    }
    // Both directions get five minutes: the upload of a large file and the wait while the service
    // works through it.
    request.sendTimeout = seconds(300);
    request.receiveTimeout = seconds(300);
    const auto read = [](const HttpResponse& r) {
        return answers::readBody(r, [](const auto& body) {
            // Must run before the result is read, because the answer about a running
            // synchronisation is an object too and would pass strictObject.
            ApiClientFirmTeam::throwIfSyncInProgress(body);
            return IntegrationSyncResult::fromJson(answers::strictObject(body));
        });
    };
    co_return read(co_await send(std::move(request)));
}

QCoro::Task<Json> ApiClientIntegrations::integrationAction(DossierToken company, QString slug, QString action,
                                                           std::optional<std::int64_t> documentId)
{
    Json body = Json::object();
    body["action"] = action.toStdString();
    // Left out for an action that concerns the integration as a whole, not one document.
    if (documentId)
        body["document_id"] = *documentId;
    // Allowed as long as a synchronisation, 300 seconds, but only for the answer; the small body
    // needs no longer send timeout.
    co_return objectOrEmpty(co_await send(withTimeout(
        requests::request(u"POST"_s, integrationPath(company, slug) + u"/action"_s, std::move(body)), seconds(300))));
}

QCoro::Task<Json> ApiClientIntegrations::integrationProgress(DossierToken company, QString slug)
{
    // Keeps the request's default timeout, unlike the long calls it reports on, and reads {} when
    // the answer is not an object.
    co_return objectOrEmpty(
        co_await send(requests::request(u"GET"_s, integrationPath(company, slug) + u"/progress"_s)));
}

QCoro::Task<bool> ApiClientIntegrations::integrationInterest(DossierToken company, QString slug)
{
    const auto read = [](const HttpResponse& r) {
        return answers::readBody(r, [](const auto& body) {
            // An object is judged by its "registered" flag, so {"registered": false} gives false.
            // Any other shape counts as registered, because send has already let the answer
            // through as a success.
            return body.is_object() ? answers::flag(json::at(body, "registered")) : true;
        });
    };
    co_return read(co_await send(requests::request(u"POST"_s, integrationPath(company, slug) + u"/interest"_s)));
}

QCoro::Task<Integration> ApiClientIntegrations::deactivateIntegration(DossierToken company, QString slug)
{
    // The answer is read as an integration, so the caller gets the record after the change and
    // needs no second request.
    co_return readIntegration(
        co_await send(requests::request(u"POST"_s, integrationPath(company, slug) + u"/deactivate"_s)));
}

QCoro::Task<Json> ApiClientIntegrations::updateCarrowbyConfig(DossierToken company, Json settings)
{
    // The settings are the body itself and are not wrapped in a "config" member, as
    // updateIntegrationConfig does.
    co_return strictObject(
        co_await send(requests::request(u"PUT"_s, companyPath(company) + u"/carrowby"_s, std::move(settings))));
}

QCoro::Task<Json> ApiClientIntegrations::winauditorSendDocuments(DossierToken company,
                                                                 std::vector<std::int64_t> documentIds)
{
    // An array from the start, so an empty selection goes out as "rq_ids": [] and not as a missing
    // member.
    Json ids = Json::array();
    for (const std::int64_t id : documentIds)
        ids.push_back(id);
    Json body = Json::object();
    // The member names differ between the document calls: "rq_ids" here, "id" for a retry,
    // "document_id" for an action. They belong to the service's interface and cannot be made
    // uniform on this side alone.
    body["rq_ids"] = std::move(ids);
    co_return objectOrEmpty(co_await send(
        withTimeout(requests::request(u"POST"_s, companyPath(company) + u"/integrations/winauditor/documents/send"_s,
                                      std::move(body)),
                    seconds(180))));
}

QCoro::Task<Json> ApiClientIntegrations::winauditorIgnoreDocuments(DossierToken company, QStringList keys, bool ignored)
{
    Json list = Json::array();
    for (const QString& k : keys)
        list.push_back(k.toStdString());
    Json body = Json::object();
    body["keys"] = std::move(list);
    // One call serves both directions: true sets the listed keys aside, false takes that back. The
    // flag applies to the whole list, so a mixed change needs two calls.
    body["ignored"] = ignored;
    co_return objectOrEmpty(co_await send(requests::request(
        u"POST"_s, companyPath(company) + u"/integrations/winauditor/documents/ignore"_s, std::move(body))));
}

QCoro::Task<Json> ApiClientIntegrations::winauditorRetryDocument(DossierToken company, std::int64_t documentId)
{
    Json body = Json::object();
    // One document for each call, its id sent as a number in the body and not in the path.
    body["id"] = documentId;
    co_return objectOrEmpty(co_await send(requests::request(
        u"POST"_s, companyPath(company) + u"/integrations/winauditor/documents/retry"_s, std::move(body))));
}

} // namespace kv
