#pragma once
// The trash tab without its widgets: the listed items in a live query, the type chips, the
// search, the row whose restore or purge runs, the restore of all listed items and who may
// purge.
#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "models/company.h"
#include "models/history.h"
#include "util/clock.h"
#include "util/live_query.h"

namespace kv {

class ApiClient;

struct TrashChip {
    std::optional<QString> type; // none: the all-chip
    QString label;
    bool selected = false;
    bool operator==(const TrashChip&) const = default;
};

// The all-chip, then one chip per type named by the counts, the items or the filter, in text
// order; counts follow the labels where the service sent them.
std::vector<TrashChip> trashChips(const TrashList& list, const std::optional<QString>& typeFilter);

// Whether the signed-in user may purge: a platform administrator, or a manager of the dossier's
// firm. Nobody when signed out.
bool canPurgeTrash(const std::optional<CurrentUser>& user, const std::optional<QString>& dossierFirm);

// "type-id": the row of an item.
QString trashItemKey(const TrashItem& item);
// "Supprimé le … par …" and "purge automatique le …", joined by " · ".
QString trashItemDetails(const TrashItem& item, const QString& zone, const QString& language);
// Empty for a restorable item; else its blocked reason, else "trash.not_restorable".
QString trashRestoreTooltip(const TrashItem& item);

// What one restore, purge or restore of all ended with: the words and whether it is a success
// (green), a failure (red) or a plain notice.
struct TrashOutcome {
    enum class Tone { success, failure, notice };
    Tone tone = Tone::notice;
    QString message;
    bool reload = false;
};

class TrashTabState : public QObject {
    Q_OBJECT
public:
    TrashTabState(ApiClient& api, DossierToken company, SleepFor sleep = {}, QObject* parent = nullptr);
    ~TrashTabState() override;

    LiveQuery<TrashList>& query() { return *m_query; }
    const std::optional<QString>& typeFilter() const { return m_type; }
    const QString& search() const { return m_search; }
    const std::optional<QString>& busyKey() const { return m_busyKey; }
    bool restoringAll() const { return m_restoringAll; }

    // Choosing a chip (even the selected one) runs the query at once.
    void chooseType(std::optional<QString> type);
    void setSearch(QString text);
    void refresh();

    // The restorable items among those listed now, in list order.
    std::vector<TrashItem> restorableItems() const;

    QCoro::Task<TrashOutcome> restore(TrashItem item);
    QCoro::Task<TrashOutcome> purge(TrashItem item);
    QCoro::Task<TrashOutcome> restoreAll(std::vector<TrashItem> items);

Q_SIGNALS:
    void changed();

private:
    void setBusy(std::optional<QString> key);

    ApiClient& m_api;
    DossierToken m_company;
    LiveQuery<TrashList>* m_query = nullptr;
    std::optional<QString> m_type;
    QString m_search;
    std::optional<QString> m_busyKey;
    bool m_restoringAll = false;
};

} // namespace kv
