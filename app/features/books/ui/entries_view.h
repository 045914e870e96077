#pragma once
// The entries tab of a dossier's workspace: the journal entries of one fiscal year, filtered by
// the service, searched among the rows held, shown as an expandable list or, in grid mode, in
// the data grid with every further page on demand; reversal, exports and the document and
// history actions of a row. The state and its rules live in EntriesRegister.
#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <cstdint>
#include <memory>
#include <optional>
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
    void queueRefresh();
    QWidget* buildBody(QWidget* parent);
    QWidget* buildList(QWidget* parent);
    void updateList();
    QWidget* buildSelectionBar(QWidget* parent);
    QWidget* buildListHeader(QWidget* parent);
    QWidget* buildGrid();
    QWidget* buildRow(const JournalEntry& entry, int index, QWidget* parent);
    QWidget* buildDetails(const JournalEntry& entry, QWidget* parent);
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

    // The list's parts, kept from one change to the next: each is made again only when what it
    // shows changed, so that ticking a box makes one row, not the page.
    struct RowLook {
        const JournalEntry* entry = nullptr;
        std::uint64_t page = 0; // the answer the entry came in
        std::size_t extraPages = 0; // the reversal badges name entries of every page held
        bool cursor = false;
        bool selected = false;
        bool open = false;
        std::optional<std::int64_t> reversing; // what the open row's reversal offers
        bool operator==(const RowLook&) const = default;
    };
    struct ListRow {
        QPointer<QWidget> divider;
        QPointer<QWidget> row;
        RowLook look;
    };
    struct HeaderLook {
        int check = -1;
        entries::EntrySort sort;
        bool operator==(const HeaderLook&) const = default;
    };
    QPointer<QWidget> m_list;
    QPointer<QWidget> m_listBar;
    QPointer<QWidget> m_listHeader;
    QPointer<QWidget> m_listCard;
    QPointer<QWidget> m_listRows;
    qsizetype m_listBarCount = 0;
    HeaderLook m_listHeaderLook;
    std::vector<std::pair<std::int64_t, ListRow>> m_listRowsShown;
    std::uint64_t m_page = 0;
};

} // namespace kv
