#pragma once
// A dossier's connections to outside software through the service's integration catalogue:
// the catalogue, runs and overview of an integration, activation, settings, tests,
// synchronisations, actions and their progress; the sibling product's synchronisation,
// inventory and payroll; the accounting-software connector's documents; and the
// document-sharing settings. These reads and writes pass through the offline layer.
#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "models/dossier_token.h"
#include "models/integration.h"
#include "services/api_group.h"

namespace kv {

class ApiClientIntegrations : ApiGroup {
public:
    // ---- catalogue, runs and the sibling product ------------------------------------------
    QCoro::Task<std::vector<Integration>> integrations(DossierToken company);
    // The 20 most recent runs.
    QCoro::Task<std::vector<IntegrationRun>> integrationRuns(DossierToken company, QString slug);
    QCoro::Task<Json> integrationOverview(DossierToken company, QString slug);
    QCoro::Task<SyncResult> syncBrevalund(DossierToken company);
    // method: "wac" or "last".
    QCoro::Task<Json> brevalundInventory(DossierToken company, QDate date, QString method,
                                         std::optional<QString> warehouseId = std::nullopt);
    QCoro::Task<DownloadedFile> downloadBrevalundInventoryCsv(DossierToken company, QDate date, QString method,
                                                              std::optional<QString> warehouseId = std::nullopt);
    QCoro::Task<Json> brevalundPayroll(DossierToken company, int year);
    // kind: "payslip" or "company" (the employer's documents).
    QCoro::Task<QByteArray> brevalundPayrollFile(DossierToken company, QString kind, std::int64_t documentId);
    QCoro::Task<Json> winauditorDocuments(DossierToken company);
    QCoro::Task<Json> carrowbyConfig(DossierToken company);

    // ---- activation, settings and runs ----------------------------------------------------
    // "config" is sent only when given and not empty, "consent" only when given.
    QCoro::Task<Integration> activateIntegration(DossierToken company, QString slug,
                                                 std::optional<Json> config = std::nullopt,
                                                 std::optional<Json> consent = std::nullopt);
    QCoro::Task<Integration> updateIntegrationConfig(DossierToken company, QString slug, Json config);
    QCoro::Task<IntegrationTestResult> testIntegration(DossierToken company, QString slug);
    // With a file, the file alone is uploaded (as "file", named after the path's last piece);
    // fails with code "sync_in_progress" when a synchronisation is already running.
    QCoro::Task<IntegrationSyncResult> syncIntegration(DossierToken company, QString slug,
                                                       std::optional<QString> filePath = std::nullopt,
                                                       bool full = false);
    QCoro::Task<Json> integrationAction(DossierToken company, QString slug, QString action,
                                        std::optional<std::int64_t> documentId = std::nullopt);
    QCoro::Task<Json> integrationProgress(DossierToken company, QString slug);
    // Whether the interest was registered; an answer that is not an object counts as yes.
    QCoro::Task<bool> integrationInterest(DossierToken company, QString slug);
    QCoro::Task<Integration> deactivateIntegration(DossierToken company, QString slug);
    QCoro::Task<Json> updateCarrowbyConfig(DossierToken company, Json settings);
    QCoro::Task<Json> winauditorSendDocuments(DossierToken company, std::vector<std::int64_t> documentIds);
    QCoro::Task<Json> winauditorIgnoreDocuments(DossierToken company, QStringList keys, bool ignored);
    QCoro::Task<Json> winauditorRetryDocument(DossierToken company, std::int64_t documentId);

    // ---- readers ------------------------------------------------------------------------------
    // The "integration" object, else the "data" object, else the answer itself (an object).
    static Integration integration(const Json& body);
    static Integration integration(const JsonView& body);
    static std::vector<Integration> integrationList(const Json& body);
    static std::vector<Integration> integrationList(const JsonView& body);
    static std::vector<IntegrationRun> runList(const Json& body);
    static std::vector<IntegrationRun> runList(const JsonView& body);
    // The last piece of a local path, split at "/" and "\".
    static QString uploadName(const QString& filePath);

private:
    // Made by the client only: it owns one of each group.
    friend class ApiClient;
    explicit ApiClientIntegrations(ApiClient& api) : ApiGroup(api) {}
};

} // namespace kv
