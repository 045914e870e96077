#include "local_export/local_export.h"

#include "l10n/strings.h"
#include "services/api_exception.h"
#include "services/http/http_client.h"
#include "services/offline_access.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

LocalExportEngine* gLocalExportEngine = nullptr;

// The catalogue's text of `key`, or `fallback` when no catalogue holds one.
QString localExportTextOr(const QString& key, const QString& fallback)
{
    const QString text = Strings::of(key);
    return text == key ? fallback : text;
}

bool causedByOfflineLayer(const std::exception_ptr& cause)
{
    if (!cause)
        return false;
    try {
        std::rethrow_exception(cause);
    } catch (const OfflineException&) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

LocalExportRefused::LocalExportRefused(QString reasonKey_)
    : reasonKey(std::move(reasonKey_)), m_what("local export refused: " + reasonKey.toStdString())
{}

LocalExportUnavailable::LocalExportUnavailable(QString type_, QString reason_)
    : type(std::move(type_)), reason(std::move(reason_)),
      m_what("local export unavailable: " + type.toStdString() + " (" + reason.toStdString() + ")")
{}

namespace local_export {
void setEngine(LocalExportEngine* engine) { gLocalExportEngine = engine; }
LocalExportEngine* engine() { return gLocalExportEngine; }
} // namespace local_export

bool localExportAvailable() { return gLocalExportEngine && gLocalExportEngine->available(); }

bool localServiceReachable() { return !gLocalExportEngine || gLocalExportEngine->serviceReachable(); }

QCoro::Task<LocalZip> localDocumentsZip(QString companyToken, std::vector<std::int64_t> documentIds, QString format)
{
    LocalExportEngine* engine = gLocalExportEngine;
    if (!engine || !engine->available())
        throw LocalExportUnavailable(u"documents-zip"_s, u"no_store"_s);
    LocalZip zip = co_await engine->documentsZip(std::move(companyToken), std::move(documentIds), std::move(format));
    co_return zip;
}

std::optional<QString> describeLocalExportError(std::exception_ptr failure)
{
    if (!failure)
        return std::nullopt;
    try {
        std::rethrow_exception(failure);
    } catch (const LocalExportRefused& e) {
        return Strings::of(e.reasonKey);
    } catch (const LocalExportUnavailable& e) {
        return Strings::of(u"lx.unavailable"_s,
                           {{u"type"_s, localExportTextOr(u"exports.type."_s + e.type, e.type)},
                            {u"reason"_s, localExportTextOr(u"lx.reason."_s + e.reason, e.reason)}});
    } catch (...) {
        return std::nullopt;
    }
}

bool isServerUnavailable(std::exception_ptr failure)
{
    if (!failure)
        return false;
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException& e) {
        if (e.code == u"offline"_s || e.code == u"requires_connection"_s)
            return true;
        return !e.statusCode || *e.statusCode >= 500;
    } catch (const OfflineException&) {
        return true;
    } catch (const HttpError& e) {
        switch (e.kind) {
        case HttpError::Kind::ConnectionError:
        case HttpError::Kind::ConnectionTimeout:
        case HttpError::Kind::SendTimeout:
        case HttpError::Kind::ReceiveTimeout:
            return true;
        default:
            break;
        }
        if (e.response && e.response->status >= 500)
            return true;
        return causedByOfflineLayer(e.cause);
    } catch (...) {
        return false;
    }
}

} // namespace kv
