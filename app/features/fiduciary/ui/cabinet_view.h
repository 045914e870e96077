/*
 * Declares a tabbed view and the three panes that talk to the server for it. CabinetView keeps
 * only a pointer to its tabs; each pane holds a reference to the ApiClient and its own company and
 * zone, so panes share the client but no other member. Server work is written as QCoro tasks that
 * take their arguments by value, which keeps them alive in the coroutine frame while a call is
 * suspended. Keep new task parameters by value too.
 */
#pragma once
// The firm's own records on one dossier: its tax mandates, the anti-money-laundering file (the
// client's identification, beneficial owners and risk assessment) and the engagement letters.
// Each tab's pane lives only while its tab is shown; every call is live.
#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <vector>

#include "features/fiduciary/logic/cabinet_rules.h"
#include "models/company.h"
#include "models/json_read.h"

class QAbstractButton;
class QLineEdit;
class QPlainTextEdit;
class QStackedLayout;
class QVBoxLayout;

namespace kv {

class ApiClient;
class FiduTabbedView;

class CabinetView : public QWidget {
    Q_OBJECT
public:
    CabinetView(ApiClient& api, Company company, QString zone, QWidget* parent = nullptr);
    FiduTabbedView* tabs() const { return m_tabs; }

private:
    FiduTabbedView* m_tabs = nullptr;
};

class MandatesPane : public QWidget {
    Q_OBJECT
public:
    MandatesPane(ApiClient& api, Company company, QString zone, QWidget* parent = nullptr);
    // Records a new mandate (none) or changes one through the mandate dialog.
    QCoro::Task<void> edit(std::optional<Json> mandate);
    QCoro::Task<void> end(Json mandate);

private:
    void reload();
    QWidget* list(const Json& rows);

    // A plain reference, not owned: the client must outlive the pane and any task still running on
    // it.
    ApiClient& m_api;
    Company m_company;
    QString m_zone;
    QVBoxLayout* m_area = nullptr;
};

class AmlPane : public QWidget {
    Q_OBJECT
public:
    AmlPane(ApiClient& api, Company company, QString zone, QWidget* parent = nullptr);
    QCoro::Task<void> load();
    QCoro::Task<void> saveIdentity(bool verified = false);
    QCoro::Task<void> computeRisk();
    QCoro::Task<void> addOwner();
    QCoro::Task<void> removeOwner(int index);
    void setKind(const QString& kind);
    void setRiskAnswer(const QString& factor, bool yes);
    bool busy() const { return m_busy; }
    // Hands out a reference to the member itself, so what the caller sees changes with the next
    // assignment and ends with the pane.
    const std::optional<Json>& answer() const { return m_answer; }
    QLineEdit* identityField(const QString& key);

private:
    void apply(const Json& answer);
    void redraw();
    void buildForm();
    // The action is a function that makes the task, not the task: a QCoro task starts as soon as
    // it is created, so this leaves run() to choose the moment.
    QCoro::Task<void> run(std::function<QCoro::Task<Json>()> action, QString messageKey, bool reload);
    QCoro::Task<void> sendOwners(std::vector<Json> owners);

    ApiClient& m_api;
    Company m_company;
    QString m_zone;
    std::optional<Json> m_answer;
    std::optional<QString> m_failure;
    bool m_busy = false;
    QString m_kind = QStringLiteral("legal_entity");
    QHash<QString, QLineEdit*> m_identity;
    QHash<QString, QWidget*> m_identityRows;
    QLineEdit* m_method = nullptr;
    QLineEdit* m_started = nullptr;
    QLineEdit* m_ended = nullptr;
    QLineEdit* m_uboProof = nullptr;
    QPlainTextEdit* m_purpose = nullptr;
    std::vector<Json> m_owners;
    // A vector of pairs keeps the order of insertion, which a QHash would not, but does not itself
    // stop a factor from appearing twice.
    std::vector<std::pair<QString, bool>> m_risk;
    QStackedLayout* m_pages = nullptr;
    QWidget* m_loading = nullptr;
    QWidget* m_content = nullptr;
    QWidget* m_failed = nullptr;
    QVBoxLayout* m_status = nullptr;
    QVBoxLayout* m_ownersBox = nullptr;
    QVBoxLayout* m_riskBox = nullptr;
    // Entries turn null when their button is destroyed, so test each one before use.
    QList<QPointer<QAbstractButton>> m_actions;
    QPointer<QWidget> m_kindSelect;
};

class LetterPane : public QWidget {
    Q_OBJECT
public:
    LetterPane(ApiClient& api, Company company, QString zone, QWidget* parent = nullptr);
    QCoro::Task<void> create();
    QCoro::Task<void> open(std::int64_t id);
    QCoro::Task<void> changeStatus(std::int64_t id, QString target);
    QLineEdit* field(const QString& key) const;
    bool busy() const { return m_busy; }

private:
    void reload();
    QWidget* list(const Json& answer);
    QCoro::Task<void> show(Json letter);

    ApiClient& m_api;
    Company m_company;
    QString m_zone;
    // Holds plain QWidget pointers while field() returns a QLineEdit, so reading one out needs a
    // cast.
    QHash<QString, QWidget*> m_fields;
    bool m_busy = false;
    QVBoxLayout* m_area = nullptr;
    QPointer<QAbstractButton> m_create;
    QPointer<QWidget> m_noticeError;
};

} // namespace kv
