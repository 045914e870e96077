#pragma once
// The firm's integration catalogue: the ten partners, WinAuditor live and the others announced,
// the assistant entry card above them, and the firm's WinAuditor account in a dialog. Loads
// overlap when the user refreshes while the credentials card reloads: the newest started wins.
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

#include <qcoro/qcorotask.h>

#include "models/json_read.h"

class QGridLayout;
class QLineEdit;
class QVBoxLayout;

namespace kv {

class ApiClient;
class Session;
class WinauditorFirmCard;

class FirmIntegrationsScreen : public QWidget {
    Q_OBJECT
public:
    FirmIntegrationsScreen(ApiClient& api, QString firm, Session* session, QWidget* parent = nullptr);

    void load();
    bool loading() const { return m_loading; }
    const std::optional<Json>& winauditor() const { return m_winauditor; }

Q_SIGNALS:
    void rebuilt();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<void> fetch(std::uint64_t generation);
    void rebuild();
    void buildPage();
    QWidget* filterBar();
    QWidget* entryCard(const QString& slug);
    QCoro::Task<void> open(QString slug);

    ApiClient& m_api;
    QString m_firm;
    QPointer<Session> m_session;
    std::optional<Json> m_answer;
    std::optional<Json> m_winauditor;
    QString m_error;
    bool m_loading = true;
    std::uint64_t m_generation = 0;
    QString m_category = QStringLiteral("all");
    QLineEdit* m_search = nullptr;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_body = nullptr;
    QPointer<WinauditorFirmCard> m_openCard;
    int m_columns = 0;
};

QCoro::Task<void> openFirmIntegrations(QWidget* context, ApiClient& api, Session* session, QString firm);

} // namespace kv
