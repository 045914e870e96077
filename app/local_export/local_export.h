#pragma once
// Exports made on this device from the offline copy, for when the service cannot be reached.
//
// The engine that builds them sits on the offline layer and registers itself here once its
// local store is open; until one is registered every local export is unavailable and callers
// stay on the service. The reading of failures (which ones mean "the service is out of reach",
// and the text of a refused or unavailable local export) lives here too, so every caller
// decides the same way when to fall back to the device.
#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace kv {

// A ZIP of documents made on the device: the archive, how many documents went in and the ids
// of those whose data or files the device does not hold.
struct LocalZip {
    QByteArray bytes;
    int count = 0;
    std::vector<std::int64_t> missing;
};

// The dossier does not allow this local export; `reasonKey` is a catalogue key saying why.
class LocalExportRefused : public std::exception {
public:
    explicit LocalExportRefused(QString reasonKey);
    QString reasonKey;
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    std::string m_what;
};

// The device cannot make the export of `type` ("documents-zip", ...) for `reason` ("no_store",
// "not_cached", ...).
class LocalExportUnavailable : public std::exception {
public:
    LocalExportUnavailable(QString type, QString reason);
    QString type;
    QString reason;
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    std::string m_what;
};

// What the offline layer offers for exports on the device.
class LocalExportEngine {
public:
    virtual ~LocalExportEngine() = default;
    // An open local store exists on this device.
    virtual bool available() const = 0;
    // Whether the offline layer's synchronisation sees the service as reachable now.
    virtual bool serviceReachable() const = 0;
    // Checks that "documents-zip" is allowed for the dossier, then builds the ZIP of the given
    // documents from the cached data and files only, with the service's format codes
    // ("accountant", "files", "pdf", "xml"). Raises LocalExportRefused or LocalExportUnavailable.
    virtual QCoro::Task<LocalZip> documentsZip(QString companyToken, std::vector<std::int64_t> documentIds,
                                               QString format) = 0;
};

namespace local_export {
// The engine of the signed-in session, not owned; nullptr takes it away. The session that
// registered it clears it before it goes.
void setEngine(LocalExportEngine* engine);
LocalExportEngine* engine();
} // namespace local_export

// True when an engine is registered and its local store is open.
bool localExportAvailable();
// Whether the engine's offline layer currently sees the service as reachable; true without an
// engine (nothing says otherwise).
bool localServiceReachable();

// The engine's ZIP of the given documents; without an engine, LocalExportUnavailable
// ("documents-zip", "no_store").
QCoro::Task<LocalZip> localDocumentsZip(QString companyToken, std::vector<std::int64_t> documentIds, QString format);

// The text of a refused or unavailable local export; none for any other failure.
std::optional<QString> describeLocalExportError(std::exception_ptr failure);

// Whether a failure means the service cannot be reached (so a local export may stand in): the
// offline layer's refusal, a service failure coded "offline" or "requires_connection" or
// without an HTTP status or with a status of 500 and above, a time-out, a network failure, an
// HTTP failure with such a status or caused by the offline layer.
bool isServerUnavailable(std::exception_ptr failure);

} // namespace kv
