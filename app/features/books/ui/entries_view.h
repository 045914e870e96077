#pragma once
// The entries tab of a dossier's workspace: the journal entries of one fiscal year, filtered by
// the service, searched among the rows held, shown as an expandable list or, in grid mode, in
// the data grid with every further page on demand; reversal, exports and the document and
// history actions of a row. The state and its rules live in EntriesRegister.
#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <vector>

#include "features/books/logic/entries_register.h"
#include "kit/grid/data_grid.h"
#include "models/company.h"
#include "models/third_party.h"
#include "util/live_query.h"

class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

namespace kv {

class OfflineHub;

class ApiClient;
class Session;
class DateRangeButton;
class LiveResultsBase;
class SegmentedControl;
class SelectField;

class EntriesView : public QWidget {
    Q_OBJECT
public:
    // `session`: the signed-in user's, in whose time zone times show (none: the default zone);
    // `offline`: the offline layer of this run (none: online only).
    EntriesView(ApiClient& api, Company company, FiscalYear year, Session* session, OfflineHub* offline,
                QWidget* parent = nullptr);
    ~EntriesView() override;

    EntriesRegister& state() { return *m_state; }
    LiveQuery<std::vector<JournalEntry>>& query() { return *m_query; }
    DataGrid* grid() const { return m_grid; }
    QWidget* body() const { return m_body; }

    // The actions, as the controls run them (public for the screen tests).
    QCoro::Task<void> reverse(std::int64_t entryId);
    QCoro::Task<void> exportEntries(QString format, bool forSelection);
    QCoro::Task<void> loadAllPages();
    QCoro::Task<void> openEntry(std::int64_t entryId);
    QCoro::Task<void> previewDocument(std::int64_t entryId);

private:
    void buildHeader(QVBoxLayout* column);
    void buildFilterBar(QVBoxLayout* column);
    void refreshFilterControls();
    void refreshBody();
    QWidget* buildBody();
    QWidget* buildList();
    QWidget* buildGrid();
    QWidget* buildRow(const JournalEntry& entry, int index);
    QWidget* buildDetails(const JournalEntry& entry);
    void loadUsers();
    std::vector<const JournalEntry*> loadedEntries() const;
    QWidget* buildFooter();
    QWidget* exportMenuButton(bool forSelection);
    void installShortcuts();
    void runAction(std::function<QCoro::Task<void>()> action, QString what);
    void openFile(const QString& url);
    void showHistory(const JournalEntry& entry);
    bool gridModeOn() const;

    ApiClient& m_api;
    QPointer<Session> m_session;
    QPointer<OfflineHub> m_offline;
    Company m_company;
    FiscalYear m_year;
    EntriesRegister* m_state = nullptr;
    LiveQuery<std::vector<JournalEntry>>* m_query = nullptr;
    std::vector<ThirdParty> m_parties;
    // The dossier's users, who name the author of an entry; asked for at the first details.
    std::vector<HistoryUser> m_users;
    bool m_usersAsked = false;

    QLineEdit* m_search = nullptr;
    SegmentedControl* m_journals = nullptr;
    DateRangeButton* m_period = nullptr;
    SelectField* m_party = nullptr;
    QLineEdit* m_account = nullptr;
    QLineEdit* m_min = nullptr;
    QLineEdit* m_max = nullptr;
    QWidget* m_activeLine = nullptr;
    QLabel* m_activeText = nullptr;
    LiveResultsBase* m_results = nullptr;
    QPointer<QWidget> m_bodyHost;
    QPointer<QWidget> m_body;
    QPointer<DataGrid> m_grid;
    QList<QPointer<QToolButton>> m_exportButtons;
    bool m_refreshQueued = false;
};

} // namespace kv
