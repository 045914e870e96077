#pragma once
// The dossier's history view: the change history with its filters, grouped by day and by user
// operation, with the revert of an operation and the CSV export; beside it the trash and the
// users' activity. Each tab keeps its filters and pages while another is shown.
#include <QByteArray>
#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <vector>

#include "models/company.h"

class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;

namespace kv {

class ActivityTab;
class ApiClient;
class Session;
class FilterDropdown;
class HistoryTabState;
struct HistoryOperation;
class PeriodButton;
class ProgressRing;
class TrashTab;

class HistoryTab : public QWidget {
    Q_OBJECT
public:
    // `session`: the signed-in user's, in whose time zone times show (none: the default zone).
    HistoryTab(ApiClient& api, Company company, Session* session, QWidget* parent = nullptr);
    ~HistoryTab() override;

    HistoryTabState& state() const { return *m_state; }
    QLineEdit* searchField() const { return m_search; }
    FilterDropdown* userFilter() const { return m_user; }
    FilterDropdown* typeFilter() const { return m_type; }
    FilterDropdown* actionFilter() const { return m_action; }
    PeriodButton* periodButton() const { return m_period; }
    QPushButton* exportButton() const { return m_export; }
    // Where the exported file goes: saveFileWithFeedback unless a test hands in its own.
    using SaveFile = std::function<QCoro::Task<bool>(QWidget*, QString, QByteArray)>;
    void setSaveFile(SaveFile save) { m_saveFile = std::move(save); }

private:
    QWidget* buildList();
    void updateHost();
    QWidget* dayHeader(const QString& title, QWidget* parent);
    QWidget* operationCard(const HistoryOperation& operation, QWidget* parent);
    void syncMore(QVBoxLayout* column);
    void syncControls();
    QCoro::Task<void> exportCsv();
    QCoro::Task<void> loadMore();
    QCoro::Task<void> revertOperation(QString operationId, int size);

    ApiClient& m_api;
    QPointer<Session> m_session;
    Company m_company;
    HistoryTabState* m_state = nullptr;
    QLineEdit* m_search = nullptr;
    FilterDropdown* m_user = nullptr;
    FilterDropdown* m_type = nullptr;
    FilterDropdown* m_action = nullptr;
    PeriodButton* m_period = nullptr;
    QPushButton* m_export = nullptr;
    ProgressRing* m_exportRing = nullptr;
    QPointer<QScrollArea> m_scroll;
    SaveFile m_saveFile;

    // The list's parts (day headers and operation cards), kept from one page to the next: a page
    // loaded below the others makes only what it adds, so the cards above keep their widgets,
    // their unfolded changes and the list's scroll place.
    struct ShownPart {
        QString key;
        QByteArray look;
        QPointer<QWidget> widget;
    };
    QPointer<QWidget> m_host;
    std::vector<ShownPart> m_parts;
    QPointer<QPushButton> m_more;
};

class HistoryView : public QWidget {
    Q_OBJECT
public:
    // `session`: the signed-in user's, in whose time zone times show (none: the default zone).
    HistoryView(ApiClient& api, Company company, Session* session, QWidget* parent = nullptr);

    QTabBar* tabs() const { return m_tabs; }
    HistoryTab* historyTab() const { return m_history; }
    TrashTab* trashTab() const { return m_trash; }
    ActivityTab* activityTab() const { return m_activity; }
    // Shows tab 0 (history), 1 (trash) or 2 (activity).
    void showTab(int index);

private:
    QTabBar* m_tabs = nullptr;
    QStackedWidget* m_stack = nullptr;
    HistoryTab* m_history = nullptr;
    TrashTab* m_trash = nullptr;
    ActivityTab* m_activity = nullptr;
};

} // namespace kv
