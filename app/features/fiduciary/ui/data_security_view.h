#pragma once
// The dossier's data and security: a bank statement file sent to the bank transactions, a
// migration from another accounting package (checked, then imported), the integrity chain of the
// bookings, the access log, a third party's personal data under the GDPR and the backups. Each
// tab's pane lives only while its tab is shown; every call is live.
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

#include "models/company.h"
#include "models/json_read.h"
#include "util/picked_file.h"

class QAbstractButton;
class QPushButton;
class QVBoxLayout;

namespace kv {

class ApiClient;
class FiduTabbedView;

class DataSecurityView : public QWidget {
    Q_OBJECT
public:
    // `onChanged`: the dossier's data changed (a bank import, a committed migration).
    DataSecurityView(ApiClient& api, Company company, QString zone, std::function<void()> onChanged,
                     QWidget* parent = nullptr);
    FiduTabbedView* tabs() const { return m_tabs; }

private:
    FiduTabbedView* m_tabs = nullptr;
};

class BankFilePane : public QWidget {
    Q_OBJECT
public:
    BankFilePane(ApiClient& api, Company company, std::function<void()> onChanged, QWidget* parent = nullptr);
    QCoro::Task<void> upload();
    // Sends a file already chosen (what upload() does once the user picked one).
    QCoro::Task<void> send(PickedFile file);
    QCoro::Task<void> activate();
    bool busy() const { return m_busy; }
    bool notConnected() const { return m_notConnected; }
    const std::optional<Json>& result() const { return m_result; }

private:
    void redraw();

    ApiClient& m_api;
    Company m_company;
    std::function<void()> m_onChanged;
    std::optional<Json> m_result;
    std::optional<QString> m_fileName;
    bool m_busy = false;
    bool m_notConnected = false;
    QVBoxLayout* m_body = nullptr;
    QPointer<QPushButton> m_upload;
};

class MigrationPane : public QWidget {
    Q_OBJECT
public:
    MigrationPane(ApiClient& api, Company company, std::function<void()> onChanged, QWidget* parent = nullptr);
    QCoro::Task<void> choose();
    QCoro::Task<void> pickFile(PickedFile file);
    QCoro::Task<void> sendFile(bool commit);
    void setSource(const QString& source);
    void setKind(const QString& kind);
    void setUpdateExisting(bool on);
    bool busy() const { return m_busy; }
    const std::optional<Json>& report() const { return m_report; }

private:
    void redraw();

    ApiClient& m_api;
    Company m_company;
    std::function<void()> m_onChanged;
    QString m_source = QStringLiteral("winbooks");
    QString m_kind = QStringLiteral("accounts");
    std::optional<PickedFile> m_file;
    std::optional<Json> m_report;
    bool m_updateExisting = false;
    bool m_busy = false;
    QVBoxLayout* m_body = nullptr;
};

class IntegrityPane : public QWidget {
    Q_OBJECT
public:
    IntegrityPane(ApiClient& api, Company company, QWidget* parent = nullptr);
    QCoro::Task<void> verify();
    bool busy() const { return m_busy; }

private:
    void redraw();

    ApiClient& m_api;
    Company m_company;
    std::optional<Json> m_result;
    bool m_busy = false;
    QVBoxLayout* m_body = nullptr;
    QPointer<QPushButton> m_verify;
};

class GdprPane : public QWidget {
    Q_OBJECT
public:
    GdprPane(ApiClient& api, Company company, QWidget* parent = nullptr);
    void choose(std::int64_t partyId);
    QCoro::Task<void> exportData();
    bool busy() const { return m_busy; }

private:
    void applyBusy();

    ApiClient& m_api;
    Company m_company;
    std::optional<std::int64_t> m_chosen;
    QList<std::pair<std::int64_t, QString>> m_parties;
    bool m_busy = false;
    QPointer<QAbstractButton> m_export;
};

// The access log and the backups: read once each time their tab is shown.
QWidget* accessLogPane(ApiClient& api, const Company& company, const QString& zone);
QWidget* backupsPane(ApiClient& api, const Company& company, const QString& zone);

} // namespace kv
