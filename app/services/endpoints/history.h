#pragma once
// A dossier's change history (all of it or one record's), its users, the trash and its
// restoration, the activity feed, reverting changes, the history's CSV export, and document
// previews kept for offline use. The service words these answers in the user's language: the
// common request hook adds "locale" to every history, trash and activity path.
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "models/dossier_token.h"
#include "models/history.h"
#include "services/api_group.h"
#include "util/preview_source.h"

namespace kv {

// The filters of the history list and of its export. Dates are sent as given (the history
// tab passes YYYY-MM-DD texts); a date that is given is sent even when empty.
struct HistoryFilter {
    std::optional<QString> action{};
    std::optional<QString> from{};
    QString search{};
    std::optional<QString> subjectType{};
    std::optional<QString> to{};
    std::optional<std::int64_t> userId{};
};

class ApiClientHistory : ApiGroup, public PreviewSource {
public:
    QCoro::Task<HistoryPage> history(DossierToken company, HistoryFilter filter, int page);
    // `kind` is a path segment: "entries", "documents", "third-parties", ...
    QCoro::Task<HistoryPage> subjectHistory(DossierToken company, QString kind, std::int64_t id);
    QCoro::Task<std::vector<HistoryUser>> historyUsers(DossierToken company);
    QCoro::Task<TrashList> trash(DossierToken company, QString search, std::optional<QString> type = std::nullopt);
    QCoro::Task<void> restoreTrash(DossierToken company, QString type, std::int64_t id);
    QCoro::Task<std::vector<ActivityItem>> activity(DossierToken company, std::optional<QString> from = std::nullopt,
                                                    std::optional<QString> to = std::nullopt,
                                                    std::optional<std::int64_t> userId = std::nullopt);

    // The preview kept in the offline file store for `previewUrl`; none without the offline
    // layer, when nothing is kept or the kept file is empty.
    QCoro::Task<std::optional<QByteArray>> localPreviewBytes(QString previewUrl) override;
    // Fetches `fetchUrl` and lets the offline layer keep the bytes under the key of
    // `previewUrl`. None without the offline layer (no request is made), for an empty answer
    // and on any failure: it never throws.
    QCoro::Task<std::optional<QByteArray>> previewBytes(QString previewUrl, QString fetchUrl) override;

    // ---- writes ---------------------------------------------------------------------------
    // The reason is sent only when it is not empty.
    QCoro::Task<void> revertRevision(DossierToken company, std::int64_t revisionId, QString reason);
    QCoro::Task<void> revertOperation(DossierToken company, QString operationId, QString reason);
    QCoro::Task<DownloadedFile> exportHistoryCsv(DossierToken company, HistoryFilter filter);
    QCoro::Task<void> purgeTrash(DossierToken company, QString type, std::int64_t id);

    static Json historyQuery(const HistoryFilter& filter, std::optional<int> page = std::nullopt);
    // "preview|" followed by the stable file key of the preview's address.
    static QString previewStoreKey(const QString& previewUrl);

private:
    // Made by the client only: it owns one of each group.
    friend class ApiClient;
    explicit ApiClientHistory(ApiClient& api) : ApiGroup(api) {}
};

} // namespace kv
