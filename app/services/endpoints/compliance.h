#pragma once
// The compliance state the service keeps per dossier (register status, VAT validity,
// retention obligation, Peppol registration, alerts): one dossier's state, the firm-wide
// overview, the user's notifications, recomputing one or several dossiers, and the export of
// the alerts list. Compliance always comes from the service itself: every call is live, so
// the offline layer neither answers it from its cache nor queues it.
#include <QString>
#include <QStringList>

#include <optional>

#include "models/dossier_token.h"
#include "services/api_group.h"

namespace kv {

class ApiClientCompliance : ApiGroup {
public:
    // The dossier's state: the answer's "data" object.
    QCoro::Task<Json> compliance(DossierToken company);
    QCoro::Task<Json> refreshCompliance(DossierToken company);
    // Every dossier the user may see, or those of one firm.
    QCoro::Task<Json> complianceDashboard(std::optional<QString> firm = std::nullopt);
    // The alerts screen sends at most 200 dossiers per call.
    QCoro::Task<Json> refreshComplianceBatch(QStringList companies);
    QCoro::Task<Json> complianceNotifications();
    QCoro::Task<DownloadedFile> downloadComplianceExport(QString alert, std::optional<QString> firm, QString format,
                                                         QString search, QString sort);

    // The answer, which must be an object.
    static Json answerMap(const HttpResponse& answer);
    // The answer's "data", which must be an object.
    static Json dataObject(const HttpResponse& answer);

private:
    // Made by the client only: it owns one of each group.
    friend class ApiClient;
    explicit ApiClientCompliance(ApiClient& api) : ApiGroup(api) {}
};

} // namespace kv
