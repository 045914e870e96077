#pragma once
// Everything the service tells of one integration of the dossier: its description and
// capabilities, its connection and last figures, the connector's deposits, the entries taken
// over and the documents missing at the accountant, its stored settings with a test, its
// overview panel and its synchronisation history.
#include <QString>

#include <functional>

#include <qcoro/qcorotask.h>

#include "kit/dialogs/wide_alert_dialog.h"
#include "models/dossier_token.h"
#include "models/integration.h"
#include "util/live_query.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace kv {

class ApiClient;
struct DraftMandateCard;

class DetailDialog : public WideAlertDialog {
    Q_OBJECT
public:
    DetailDialog(ApiClient& api, DossierToken token, Integration integration, std::function<void()> onChanged,
                 QString zone, const DraftMandateCard* mandateCard = nullptr, QWidget* parent = nullptr);
    ~DetailDialog() override;

    QCoro::Task<void> runTest();
    QCoro::Task<void> exportWings();
    LiveQuery<std::vector<IntegrationRun>>* runs() const { return m_runs; }
    QPushButton* testButton() const { return m_test; }
    QPushButton* wingsButton() const { return m_wings; }
    QString testText() const;

private:
    QWidget* buildContent();
    QWidget* connectionSection();
    QWidget* depositsSection(const IntegrationSyncSummary& last);
    QWidget* bookingsSection(const IntegrationSyncSummary& last);
    QWidget* missingSection(const IntegrationSyncSummary& last);
    QWidget* settingsSection();
    QWidget* runsSection();
    QWidget* runRow(const IntegrationRun& run);
    void refreshTest();

    ApiClient& m_api;
    DossierToken m_token;
    Integration m_integration;
    std::function<void()> m_onChanged;
    QString m_zone;
    // The sales feature's card of the drafts mandate; none: the stand-in.
    const DraftMandateCard* m_mandateCard = nullptr;
    LiveQuery<std::vector<IntegrationRun>>* m_runs = nullptr;
    bool m_testing = false;
    std::optional<IntegrationTestResult> m_lastTest;
    std::optional<QString> m_testError;
    bool m_exporting = false;
    QPushButton* m_test = nullptr;
    QPushButton* m_wings = nullptr;
    QWidget* m_testBox = nullptr;
    QVBoxLayout* m_testColumn = nullptr;
};

QCoro::Task<void> showDetailDialog(QWidget* context, ApiClient& api, DossierToken token, Integration integration,
                                   std::function<void()> onChanged, QString zone);

} // namespace kv
