#pragma once
// Reports mailed from a dossier: who may receive them, the templates, the history, and
// previewing and sending one. Every call reaches the service directly and may wait three
// minutes, since the service may render the reports first.
#include <QString>

#include "models/dossier_token.h"
#include "services/api_group.h"

namespace kv {

class ApiClientMailReports : ApiGroup {
public:
    QCoro::Task<Json> mailReportRecipients(DossierToken company);
    QCoro::Task<Json> mailReportTemplates(DossierToken company);
    // The first 50 mailed reports.
    QCoro::Task<Json> mailReportHistory(DossierToken company);
    QCoro::Task<Json> mailReportPreview(DossierToken company, Json reportMail);
    QCoro::Task<Json> mailReportSend(DossierToken company, Json reportMail);

    // Live, with a receive time-out of 180 s.
    static HttpRequest mailReportLive(HttpRequest request);
    // A copy of an object answer, the empty object otherwise; never fails.
    static Json mailReportMap(const HttpResponse& answer);

private:
    // Made by the client only: it owns one of each group.
    friend class ApiClient;
    explicit ApiClientMailReports(ApiClient& api) : ApiGroup(api) {}
};

} // namespace kv
