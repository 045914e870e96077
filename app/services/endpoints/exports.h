#pragma once
// Files the service makes from a dossier's data: the export catalogue, direct downloads of
// one export, of the whole dossier and of the Wings pack, the export of journal entries,
// and the signed-in user's asynchronous export jobs.
#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "models/dossier_token.h"
#include "models/export_catalogue.h"
#include "services/api_group.h"
#include "util/decimal.h"

namespace kv {

struct ExportDownloadOptions {
    std::optional<std::int64_t> fiscalYearId{};
    std::optional<QDate> from{};
    std::optional<QDate> to{};
    // Extra parameters in their order; blank values are left out and a name used above
    // replaces that value.
    QList<std::pair<QString, QString>> params{};
};

// The entries to export: the selected ids when there are any, with the view's filters.
struct EntryExportFilter {
    QString format{};
    std::int64_t fiscalYearId = 0;
    std::vector<std::int64_t> ids{}; // not sent when empty
    std::optional<std::int64_t> journalId{};
    std::optional<QDate> from{};
    std::optional<QDate> to{};
    std::optional<std::int64_t> thirdPartyId{};
    std::optional<Decimal> amountMin{};
    std::optional<Decimal> amountMax{};
    std::optional<QString> accountPrefix{}; // not sent when empty
    std::optional<QString> q{};             // not sent when empty
    std::optional<QString> sort{};          // "dir" goes with it
    bool ascending = false;
};

class ApiClientExports : ApiGroup {
public:
    // In the interface language when the service speaks it, else in English.
    QCoro::Task<ExportCatalog> exportCatalog(DossierToken company);
    QCoro::Task<DownloadedFile> downloadExport(DossierToken company, QString code, QString format,
                                               ExportDownloadOptions options = {});
    QCoro::Task<DownloadedFile> downloadFullDossier(DossierToken company, std::int64_t fiscalYearId);
    QCoro::Task<DownloadedFile> downloadWingsExport(DossierToken company, std::optional<QDate> from = std::nullopt,
                                                    std::optional<QDate> to = std::nullopt);
    QCoro::Task<QByteArray> exportEntries(DossierToken company, EntryExportFilter filter);

    QCoro::Task<std::vector<Json>> exportJobs();
    QCoro::Task<Json> exportJob(std::int64_t jobId);
    // The body is sent as given; the answer is the queued job.
    QCoro::Task<Json> createExportJob(DossierToken company, Json body);
    QCoro::Task<void> dismissExportJob(std::int64_t jobId);
    QCoro::Task<void> markExportJobDownloaded(std::int64_t jobId);

    // ---- building blocks, public for their tests ---------------------------------------------
    static QString catalogLanguage(const QString& interfaceLanguage);
    static Json exportQuery(const QString& format, const ExportDownloadOptions& options);
    static Json entriesBody(const EntryExportFilter& filter);
    static std::vector<Json> jobs(const Json& answer);
    static std::vector<Json> jobs(const JsonView& answer);
    static Json jobData(const Json& answer);
    static Json jobData(const JsonView& answer);

private:
    // Made by the client only: it owns one of each group.
    friend class ApiClient;
    explicit ApiClientExports(ApiClient& api) : ApiGroup(api) {}
};

} // namespace kv
