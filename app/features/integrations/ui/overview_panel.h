#pragma once
// The live dashboard of one connected integration: the service's overview of it (the
// WinAuditor comparison, a connector's deposits, the sibling product's synchronisations), a
// normal and a full synchronisation, and the server jobs its buttons start, each followed in a
// progress box until it ends. One progress request is out at a time, and an answer that
// belongs to an earlier job is dropped.
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/integrations/logic/overview_readers.h"
#include "models/dossier_token.h"
#include "models/json_read.h"
#include "util/clock.h"
#include "util/live_query.h"

class QPushButton;
class QVBoxLayout;

namespace kv {

class ApiClient;

class IntegrationOverviewPanel : public QWidget {
    Q_OBJECT
public:
    // `tickers` stands in for the job's poll (a tick a second) in tests.
    IntegrationOverviewPanel(ApiClient& api, DossierToken token, QString slug, std::function<void()> onChanged,
                             QString zone, TickerFactory tickers = {}, QWidget* parent = nullptr);
    ~IntegrationOverviewPanel() override;

    struct ActionRequest {
        QString action;
        std::optional<std::int64_t> documentId;
        std::optional<QString> confirmTitle, confirmBody, confirmOk;
    };
    QCoro::Task<void> startAction(ActionRequest request);
    QCoro::Task<void> poll();
    QCoro::Task<void> synchronise(bool full);
    // The progress box shows this answer (a tick's repaint: the overview stays as it is).
    void showProgress(Json progress);

    bool isConnector() const;
    bool isSyncing() const { return m_syncing; }
    bool isRunning() const { return m_running; }
    bool isBusy() const { return m_running || m_syncing; }
    const std::optional<Json>& progress() const { return m_progress; }
    LiveQuery<Json>* query() const { return m_query; }
    QPushButton* syncButton() const { return m_sync; }
    QPushButton* fullSyncButton() const { return m_fullSync; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refreshHeader();
    void refreshProgress();
    QWidget* buildOverview(const Json& overview);
    void say(const QString& text, bool failure);
    void launchStep(std::function<QCoro::Task<void>()> step, const char* what);

    ApiClient& m_api;
    DossierToken m_token;
    QString m_slug;
    std::function<void()> m_onChanged;
    QString m_zone;
    LiveQuery<Json>* m_query = nullptr;
    bool m_syncing = false;
    bool m_running = false;
    std::optional<Json> m_progress;
    integrations::ProgressFollow m_follow;
    std::unique_ptr<Ticker> m_poll;
    QPushButton* m_sync = nullptr;
    QPushButton* m_fullSync = nullptr;
    QWidget* m_progressBox = nullptr;
    QWidget* m_overviewHost = nullptr;
    QVBoxLayout* m_overviewColumn = nullptr;
};

} // namespace kv
