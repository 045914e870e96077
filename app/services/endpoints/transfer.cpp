/*
 * Builds the requests that move dossiers between firms and import files into a dossier, then
 * awaits each answer and reduces it to what the dialogs use. The transfer list is read strictly
 * and fails on a wrong shape, while claim, accept, refuse, former accesses and import fall back to
 * an empty object, so their callers must be ready for missing keys. The import and its template
 * share one path per kind.
 */
#include "services/endpoints/transfer.h"

#include "services/api_client_bytes.h"
#include "services/request_builders.h"

namespace kv {

using namespace requests;

using namespace Qt::StringLiterals;

namespace {

QString transfersPath(const QString& firm) { return u"/firms/"_s + seg(firm) + u"/dossier-transfers"_s; }

QString dossierImportPath(const DossierToken& company, const QString& kind)
{
    return u"/companies/"_s + seg(company) + u"/dossier-import/"_s + seg(kind);
}

Json readTransferMap(const HttpResponse& r)
{
    // The lambda is generic so that either form of body, a Json tree or a JsonView, finds its own
    // trMap overload.
    return answers::readBody(r, [](const auto& body) { return ApiClientTransfer::trMap(body); });
}

// The list itself: an answer of another shape (a proxy's page, a bare value) is a failure the
// dialog words, never an empty list shown as if the firm had no transfers.
Json readTransferList(const HttpResponse& r) { return answers::strictMap(r); }

} // namespace

// ---- transfers -----------------------------------------------------------------------------------

QCoro::Task<Json> ApiClientTransfer::dossierTransfers(QString firm)
{
    co_return readTransferList(co_await send(live(u"GET"_s, transfersPath(firm))));
}

QCoro::Task<Json> ApiClientTransfer::claimDossierTransfer(QString firm, QString code)
{
    Json body = Json::object();
    body["code"] = code.toStdString();
    co_return readTransferMap(co_await send(live(u"POST"_s, transfersPath(firm) + u"/claim"_s, std::move(body))));
}

QCoro::Task<Json> ApiClientTransfer::acceptDossierTransfer(QString firm, QString transferToken)
{
    co_return readTransferMap(
        co_await send(live(u"POST"_s, transfersPath(firm) + u'/' + seg(transferToken) + u"/accept"_s)));
}

QCoro::Task<Json> ApiClientTransfer::refuseDossierTransfer(QString firm, QString transferToken)
{
    co_return readTransferMap(
        co_await send(live(u"POST"_s, transfersPath(firm) + u'/' + seg(transferToken) + u"/refuse"_s)));
}

QCoro::Task<Json> ApiClientTransfer::formerFirmAccesses()
{
    co_return readTransferMap(co_await send(live(u"GET"_s, u"/former-firm-accesses"_s)));
}

QCoro::Task<Json> ApiClientTransfer::dossierImport(DossierToken company, QString kind, bool commit, QString fileName,
                                                   QString filePath, bool updateExisting)
{
    MultipartForm form;
    form.fields.append({u"commit"_s, commit ? u"1"_s : u"0"_s});
    form.fields.append({u"update_existing"_s, updateExisting ? u"1"_s : u"0"_s});
    MultipartFile file;
    // Only the path is given, not the bytes: the HTTP client opens the file when it sends, and one
    // it cannot open fails the call before anything goes out. An empty fileName falls back to the
    // name in the path.
    file.field = u"file"_s;
    file.path = filePath;
    file.fileName = fileName;
    form.files.append(std::move(file));
    HttpRequest request = live(u"POST"_s, dossierImportPath(company, kind));
    request.multipart = std::move(form);
    // Both limits bound silence rather than the whole transfer, since the client restarts its
    // timer at each upload progress and each arrival of data.
    request.sendTimeout = std::chrono::seconds(300);
    request.receiveTimeout = std::chrono::seconds(300);
    co_return readTransferMap(co_await send(std::move(request)));
}

QCoro::Task<QByteArray> ApiClientTransfer::dossierImportTemplate(DossierToken company, QString kind)
{
    HttpRequest request = live(u"GET"_s, dossierImportPath(company, kind) + u"/template"_s);
    // Keeps the answer as raw bytes; the default would try to parse the template as JSON.
    request.responseType = ResponseType::Bytes;
    co_return answerBytes(co_await send(std::move(request)));
}

} // namespace kv
