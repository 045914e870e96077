#pragma once
// The user's server-side settings (time zone, interface preferences) and the dossier's cloud
// archive and audit trail. All of these reach the service directly.
#include <QDate>
#include <QString>

#include "models/dossier_token.h"
#include "services/api_group.h"

namespace kv {

struct AuditFilter {
    std::optional<QString> family;
    std::optional<QDate> from;
    std::optional<QDate> to; // sent with its last second: the whole day counts
    QString search;
    std::optional<std::int64_t> userId;
};

struct CloudFilter {
    std::optional<QString> category;
    std::optional<int> year;
    std::optional<QString> thirdParty;
    std::optional<QString> tag;
    QString search;
};

class ApiClientCloud : ApiGroup {
public:
    // Never fails: any failure restores the locally stored zone; the preference
    // synchronisation is started afterwards in every case.
    QCoro::Task<void> refreshUserTimezone();
    QCoro::Task<void> refreshUiPreferences();
    QCoro::Task<void> saveUserTimezone(QString zone);
    QCoro::Task<Json> auditTrail(DossierToken company, AuditFilter filter = {}, int page = 1);
    QCoro::Task<QByteArray> auditExport(DossierToken company, QString format, AuditFilter filter = {});
    QCoro::Task<Json> cloudItems(DossierToken company, CloudFilter filter = {}, int page = 1);
    QCoro::Task<Json> cloudTree(DossierToken company);
    QCoro::Task<Json> cloudManifest(DossierToken company);
    QCoro::Task<QByteArray> cloudFileBytes(DossierToken company, std::int64_t documentId);
    QCoro::Task<QString> cloudFileUrl(DossierToken company, std::int64_t documentId);
    // Straight into the file; failures are the HTTP layer's own (HttpError), not ApiException.
    // With `maxBytes`, a longer answer is cut off and nothing is written (HttpError::tooLarge).
    QCoro::Task<void> cloudDownloadTo(DossierToken company, std::int64_t documentId, QString filePath,
                                      std::optional<qint64> maxBytes = std::nullopt);
    QCoro::Task<Json> cloudSyncSettings(QString firm);
    QCoro::Task<Json> saveCloudSyncSettings(QString firm, Json settings);

    static Json auditQuery(const AuditFilter& filter);

private:
    // Made by the client only: it owns one of each group.
    friend class ApiClient;
    explicit ApiClientCloud(ApiClient& api) : ApiGroup(api) {}
};

class ApiClientUiPreferences : ApiGroup {
public:
    QCoro::Task<Json> uiPreferences();
    QCoro::Task<void> saveUiPreferences(Json preferences);

private:
    // Made by the client only: it owns one of each group.
    friend class ApiClient;
    explicit ApiClientUiPreferences(ApiClient& api) : ApiGroup(api) {}
};

} // namespace kv
