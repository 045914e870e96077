#pragma once
// The quick panel's own client of the service. Its base is the application's address
// (configured, else the default) + "/v1", read at each request, and the session token is read
// afresh from the vault for each request too: signing in or out in the application takes
// effect on the panel's next request. The bearer token goes to the base's origin only, redirects
// included; downloads of service-given addresses send no header at all, only over https (or
// http to this machine), and stay in memory within their size bound.
//
// Its own QNetworkAccessManager: no cookies, no cache; 15 s without data and 60 s for a whole
// request end it as offline. A cancelled request never completes.
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <chrono>

#include "panel/model/panel_ports.h"
#include "panel/services/panel_links.h"
#include "panel_index/index_fetcher.h"

class QNetworkReply;

namespace kv {
class Preferences;
class SecretStore;
} // namespace kv

namespace kv::panel {

struct PanelRestOptions {
    std::function<QUrl()> base;                                 // ".../v1", read per request
    std::function<QCoro::Task<std::optional<QString>>()> token; // read per request; empty counts as none
    std::function<QString()> language;                          // "Accept-Language"
    std::chrono::milliseconds idleLimit{std::chrono::seconds(15)};
    std::chrono::milliseconds requestLimit{std::chrono::seconds(60)};
    qint64 previewLimit = qint64(100) << 20;
};

// The application's address + "/v1": the environment's override, else the address configured in
// `preferences`, else the build's default.
QUrl panelServiceBase(const Preferences& preferences);
// The user's session token from `vault` (the item the service client keeps; never the demo's).
QCoro::Task<std::optional<QString>> readPanelToken(SecretStore& vault);

// Whether `url` may be fetched for the panel: https with a host, or http to this machine; no
// user name or password.
bool isFetchableAddress(const QUrl& url);

class PanelRestClient : public QObject, public QxPanelApi, public panel_index::IndexFetcher {
    Q_OBJECT
public:
    explicit PanelRestClient(PanelRestOptions options, QObject* parent = nullptr);
    ~PanelRestClient() override;

    // `path` is "/"-separated below the base; each part is one segment (percent-escapes in it
    // are read, then the whole segment encoded again). A part that is empty or only dots sends
    // nothing and answers server with status 0.
    std::shared_ptr<QxPanelRequest> get(const QString& path, const QMap<QString, QString>& query,
                                        std::function<void(QxPanelAnswer)> done) override;
    std::shared_ptr<QxPanelRequest> download(
        const QUrl& url, std::function<void(std::optional<QByteArray> body, QString mimeType)> done) override;

    void fetchPage(const DossierToken& dossier, const QString& kind, qint64 after,
                   std::function<void(std::optional<Json>)> done) override;
    void download(const QUrl& url, qint64 maxBytes, std::function<void(std::optional<QByteArray>)> done) override;

    // The address a request for `path` and `query` goes to; none when a segment is refused.
    std::optional<QUrl> address(const QString& path, const QMap<QString, QString>& query) const;

    struct Pending;

private:
    QCoro::Task<void> runGet(std::shared_ptr<Pending> pending, QString path, QMap<QString, QString> query,
                             std::function<void(QxPanelAnswer)> done);
    QCoro::Task<void> runDownload(std::shared_ptr<Pending> pending, QUrl url, qint64 maxBytes,
                                  std::function<void(std::optional<QByteArray>, QString)> done);
    // Starts `request`, bounded in time and bytes; follows redirects only where `follow` allows.
    QNetworkReply* start(const std::shared_ptr<Pending>& pending, QNetworkRequest request, qint64 maxBytes,
                         std::function<bool(const QUrl&)> follow);

    PanelRestOptions m_options;
    QNetworkAccessManager* m_network = nullptr;
};

} // namespace kv::panel
