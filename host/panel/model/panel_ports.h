#pragma once
// What the quick panel's model needs of the host program, and what the host needs of the
// model, as interfaces: the tray controller owns the real services and the model and hands
// the one to the other; the model's tests hand it fakes. Every call and every completion runs
// on the main thread.
#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <variant>

#include "models/dossier_token.h"

namespace kv::panel {

// The failure of a panel request, in this order.
enum class QxPanelError { server, noSession, unauthorized, offline, disabled, decoding };

struct QxPanelFailure {
    QxPanelError error = QxPanelError::offline;
    int status = 0; // the HTTP status, for server only
};

// A dossier token or a document id as one segment of a QxPanelApi path: percent-encoded, so that
// a "/", "?", "#" or "&" in a token from the service stays inside its segment; none when it is
// empty or only dots (no request is then made, no link built).
inline std::optional<QString> qxPanelSegment(const QString& value)
{
    if (value.isEmpty() || value.count(QLatin1Char('.')) == value.size())
        return std::nullopt;
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// A JSON object, or why there is none.
using QxPanelAnswer = std::variant<nlohmann::ordered_json, QxPanelFailure>;

// A request the caller may cancel; a cancelled request never completes.
class QxPanelRequest {
public:
    virtual ~QxPanelRequest() = default;
    virtual void cancel() = 0;
};

// The panel's own client of the service: the session's bearer token, the panel's language,
// no cache.
class QxPanelApi {
public:
    virtual ~QxPanelApi() = default;
    // path is relative to the API base ("panel/overview"); no request (a null answer) when
    // there is no session token, and then done gets noSession, later, on the main thread.
    virtual std::shared_ptr<QxPanelRequest> get(const QString& path, const QMap<QString, QString>& query,
                                                std::function<void(QxPanelAnswer)> done) = 0;
    // Without bearer token; the body only on HTTP 200, with the answer's MIME type if any.
    virtual std::shared_ptr<QxPanelRequest> download(
        const QUrl& url, std::function<void(std::optional<QByteArray> body, QString mimeType)> done) = 0;
};

// The panel's settings, every key under "qx.panel.".
class QxPanelSettings {
public:
    virtual ~QxPanelSettings() = default;
    virtual QString text(const QString& key) const = 0; // empty when never written
    virtual void setText(const QString& key, const QString& value) = 0;
    virtual bool flag(const QString& key, bool fallback) const = 0;
    virtual void setFlag(const QString& key, bool value) = 0;
    // "qx.panel.protect" when written; else none, and callers read "qx.panel.appLock".
    virtual std::optional<bool> protection() const = 0;
    virtual QStringList pins(qint64 userId) const = 0;
    virtual void setPins(qint64 userId, const QStringList& ids) = 0;
    virtual QStringList recents(qint64 userId) const = 0;               // newest first
    virtual void setRecents(qint64 userId, const QStringList& ids) = 0; // keeps the first 8
    // "qx.panel.language", or "fr" when nothing is stored.
    virtual QString language() const = 0;
};

// The one device-owner lock of the panel.
class QxPanelLock {
public:
    virtual ~QxPanelLock() = default;
    virtual bool unlocked() const = 0;
    // Moves the last activity to now while unlocked.
    virtual void touch() = 0;
    // Protection in force and either never unlocked or idle for more than 900 s of uptime.
    virtual bool isLocked() const = 0;
    // Runs on relock while unlocked (screen lock, sleep, a switch of user session) and after
    // every successful unlock or change of protection.
    virtual void setOnChange(std::function<void()> onChange) = 0;
    virtual void unlock(const QString& reason, std::function<void(bool)> done) = 0;
    virtual void setEnabled(bool on, const QString& reason, std::function<void()> done) = 0;
};

class QxPanelHotKey {
public:
    virtual ~QxPanelHotKey() = default;
    // Registers the panel's hot key again when "qx.panel.enabled" and "qx.panel.hotkey" allow.
    virtual void apply() = 0;
    // Whether the key is registered now or can be at all (another program may hold it, the desktop
    // may offer none); where it cannot, the settings tell how to bind "kestravon --toggle-panel".
    virtual bool hotKeyAvailable() const { return true; }
};

class QxLoginItem {
public:
    virtual ~QxLoginItem() = default;
    virtual void set(bool on) = 0;
    virtual bool enabled() const = 0; // read back from the system
};

// The panel's view of the offline index's statistics.
struct QxOfflineStats {
    qint64 items = 0;
    qint64 files = 0;
    qint64 pendingFiles = 0;
    qint64 bytes = 0;
    bool running = false;
    std::optional<QString> lastError;
    bool operator==(const QxOfflineStats&) const = default;
};

// One search result of the panel, a plain value.
struct QxHit {
    enum class Group { sale, purchase, credit_note, bank, import, message, cloud };
    Group group = Group::sale;
    qint64 remoteId = 0;
    QString title;
    std::optional<QString> party;
    std::optional<QString> date; // as the service gives it
    std::optional<double> amount;
    std::optional<QString> snippet;
    std::optional<QString> status;
    std::optional<QString> fileUrl;
    std::optional<qint64> localFile; // the offline index's row id when its document is stored
    bool operator==(const QxHit&) const = default;
};

class QxPanelIndex {
public:
    virtual ~QxPanelIndex() = default;
    virtual void setOnStats(std::function<void(const QxOfflineStats&)> onStats) = 0;
    virtual void search(const QString& query, const DossierToken& dossier, std::function<void(QList<QxHit>)> done) = 0;
    virtual void readFile(qint64 rowId, std::function<void(std::optional<QByteArray>)> done) = 0;
    virtual void retain(const QStringList& dossiers) = 0;
    virtual void sync(qint64 owner, const QStringList& dossiers) = 0; // no file limit, no completion
    virtual void refreshStats() = 0;
    virtual void purge() = 0;
};

// The remembered export folder.
class QxSaveFolder {
public:
    virtual ~QxSaveFolder() = default;
    virtual bool remembered() const = 0;
    // The written file's path; none when no folder is remembered or the write failed (error
    // then says why, in the user's words).
    virtual std::optional<QString> write(const QByteArray& bytes, const QString& fileName, QString* error) = 0;
    // While set, a click outside the panel window does not close the panel.
    virtual void setPanelOpen(bool open) = 0;
};

// Everything the model is handed; none owned by it.
struct QxPanelServices {
    QxPanelApi* api = nullptr;
    QxPanelSettings* settings = nullptr;
    QxPanelLock* lock = nullptr;
    QxPanelHotKey* hotKey = nullptr;
    QxLoginItem* loginItem = nullptr;
    QxPanelIndex* index = nullptr;
    QxSaveFolder* saveFolder = nullptr;
    std::function<double()> uptime; // seconds of system uptime
};

// What the tray controller and the panel bridge call on the model.
class QxPanelModelPort {
public:
    virtual ~QxPanelModelPort() = default;
    virtual void panelOpened() = 0;
    virtual void panelClosed() = 0;
    virtual void escape() = 0;
    virtual void load(bool force) = 0;
    virtual void clearSensitive() = 0;
    virtual void lockChanged() = 0;
    virtual bool locked() const = 0;
    // The bridge's "sessionChanged" with anything but true.
    virtual void sessionEnded() = 0;
    // The bridge's "sessionChanged" with true: forgets the last load, then loads unless locked.
    virtual void sessionStarted() = 0;
    // Set by the tray controller: open a kestravon://open link in the application, close the
    // panel window, quit the program.
    virtual void setHostActions(std::function<void(const QUrl&)> onOpen, std::function<void()> onClose,
                                std::function<void()> onQuit) = 0;
};

} // namespace kv::panel
