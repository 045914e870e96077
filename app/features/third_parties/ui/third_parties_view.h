#pragma once
// The third parties tab of a dossier: its customers or its suppliers with their balance and
// open items, searched on the service and narrowed here by party kind, category and register
// activity; the aged balance at a date; and, on a selection that survives changes of kind, the
// CSV export and the deletion. A bulk Peppol check asks the service, two batches at a time,
// for the parties whose last check is stale and shows the fresh answers in the list.
//
// The rows are painted by the kit's data grid (only those in view), as a plain table or, with
// the appearance's grid mode, as a grid whose layout each kind keeps. A narrow window gets its
// own header (title, creation and a menu of the tools over the kind and the search) and a
// one-column list of painted rows; the filters keep their values there and still apply.
#include <QDate>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

#include "features/third_parties/logic/third_party_list.h"
#include "features/third_parties/ui/third_party_compact_list.h"
#include "kit/grid/data_grid.h"
#include "models/company.h"
#include "models/third_party_ledger.h"
#include "util/clock.h"
#include "util/live_query.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QComboBox;
class QMenu;
class QAction;
class QToolButton;
class QHBoxLayout;
class QVBoxLayout;
class QStackedWidget;

namespace kv {

class ApiClient;
class SegmentedControl;
class NarrowFormWatch;
class ShortcutScope;
class FileSaver;
class Session;
class OfflineHub;
class PeppolPulse;

// The signed-in user's session, and what a test hands in instead of the machine's clock, timers
// and save dialog.
struct ThirdPartiesViewOptions {
    Now now;                    // none: the system clock
    SleepFor sleep;             // none: a real timer (the bulk check's wait after a rate limit)
    FileSaver* saver = nullptr; // none: the application's
    // Whose zone tells the days of the checks and today's date; none: the default zone.
    QPointer<Session> session;
    // The offline layer of this run, through which a deletion is taken back; none: online only.
    QPointer<OfflineHub> offline;
};

class ThirdPartiesView : public QWidget {
    Q_OBJECT
public:
    using Options = ThirdPartiesViewOptions;

    ThirdPartiesView(ApiClient& api, Company company, Options options = {}, QWidget* parent = nullptr);
    ~ThirdPartiesView() override;

    LiveQuery<ThirdPartyListAnswer>& query() { return *m_query; }
    LiveQuery<AgedBalance>& agedQuery() { return *m_aged; }

    const QString& kind() const { return m_kind; }
    void setKind(const QString& kind);
    const ThirdPartyListFilter& filter() const { return m_filter; }
    void setFilter(const ThirdPartyListFilter& filter);
    void setSearch(const QString& text);
    const std::vector<ThirdParty>& visibleRows() const { return m_visible; }
    const std::vector<ThirdPartyCategory>& categories() const { return m_categories; }
    // Inactive parties among the last answer (before it, among the last fetched).
    int inactiveShown() const;

    int cursor() const { return m_cursor; }
    void move(int delta);
    const ThirdParty* current() const;

    bool selectMode() const { return m_selectMode; }
    void setSelectMode(bool on);
    void toggleSelected(std::int64_t id);
    const QSet<std::int64_t>& selection() const { return m_selection; }

    bool agedMode() const { return m_agedMode; }
    void setAgedMode(bool on);
    std::optional<QDate> agedTo() const { return m_agedTo; }
    void setAgedTo(std::optional<QDate> day);

    bool checking() const { return m_checking; }
    int checkDone() const { return m_done; }
    int checkTotal() const { return m_total; }
    const PeppolResults& peppolResults() const { return m_peppolResults; }
    const QSet<std::int64_t>& pendingPeppol() const { return m_pending; }
    bool deleting() const { return m_deleting; }
    // What the pending parties' Peppol marks pulse by while a check runs.
    PeppolPulse* peppolPulse() const { return m_peppolPulse; }

    DataGrid* grid() const { return m_grid; }
    DataGrid* agedGrid() const { return m_agedGrid; }
    // The narrow window's form: its header, its menu and its list (none in the wide form).
    bool compact() const { return m_compact; }
    QWidget* phoneHeader() const { return m_phoneHeader; }
    QMenu* phoneMenu() const { return m_phoneMenu; }
    ThirdPartyCompactList* phoneList() const { return m_phoneList; }

    void reload();
    QCoro::Task<void> open(ThirdParty party);
    QCoro::Task<void> create();
    // The participant dialog of a party's Peppol mark.
    QCoro::Task<void> openPeppol(ThirdParty party);
    QCoro::Task<void> createOfKind(QString kind);
    QCoro::Task<void> checkPeppolAll();
    QCoro::Task<void> deleteSelected();
    QCoro::Task<void> exportSelectedCsv();

Q_SIGNALS:
    // Anything the header or the rows show changed.
    void stateChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildPhoneHeader();
    QWidget* buildPhoneList();
    void applyCompact(bool compact);
    void applyPhoneMenu();
    void pickAgedTo();
    void tapRow(int row);
    QWidget* buildFilters();
    QWidget* buildListArea();
    QWidget* buildAgedArea();
    void applyState();
    void applyRows();
    void applyTexts();
    void installShortcuts();
    QCoro::Task<void> loadCategories();
    QCoro::Task<void> manageCategories();
    QCoro::Task<bool> confirmDeletion(int count);
    bool stillShown() const;
    QDateTime now() const;
    // Today in the user's zone, not the machine's.
    QDate today() const;
    QString zone() const;
    bool canActOnSelection() const;
    // One "kv.ui" line per state a person could tell apart, for the journeys that read them.
    void traceShown();

    ApiClient& m_api;
    Company m_company;
    Options m_options;
    QString m_kind = QStringLiteral("customer");
    QString m_search;
    ThirdPartyListFilter m_filter;
    int m_cursor = -1;
    std::vector<ThirdParty> m_visible;
    BalancesById m_shownBalances;
    std::vector<ThirdParty> m_lastParties;
    BalancesById m_lastBalances;
    std::vector<ThirdPartyCategory> m_categories;
    bool m_selectMode = false;
    QSet<std::int64_t> m_selection;
    bool m_agedMode = false;
    std::optional<QDate> m_agedTo;
    bool m_checking = false;
    PeppolResults m_peppolResults;
    QSet<std::int64_t> m_pending;
    int m_done = 0;
    int m_total = 0;
    bool m_deleting = false;
    PeppolPulse* m_peppolPulse = nullptr;

    LiveQuery<ThirdPartyListAnswer>* m_query = nullptr;
    LiveQuery<AgedBalance>* m_aged = nullptr;
    ShortcutScope* m_shortcuts = nullptr;

    QLabel* m_title = nullptr;
    SegmentedControl* m_kindSelector = nullptr;
    QPushButton* m_inactiveChip = nullptr;
    QLineEdit* m_searchField = nullptr;
    QPushButton* m_agedChip = nullptr;
    QPushButton* m_agedToButton = nullptr;
    QPushButton* m_selectButton = nullptr;
    QPushButton* m_csvButton = nullptr;
    QPushButton* m_deleteButton = nullptr;
    QPushButton* m_peppolButton = nullptr;
    QPushButton* m_createButton = nullptr;
    QWidget* m_filtersRow = nullptr;
    SegmentedControl* m_partyKind = nullptr;
    QComboBox* m_category = nullptr;
    QPushButton* m_manageCategories = nullptr;
    QStackedWidget* m_areas = nullptr;
    QWidget* m_listArea = nullptr;
    QWidget* m_agedArea = nullptr;
    QPointer<DataGrid> m_grid;
    QPointer<DataGrid> m_agedGrid;
    NarrowFormWatch* m_form = nullptr;
    bool m_compact = false;
    QWidget* m_header = nullptr;
    QHBoxLayout* m_headerTop = nullptr;
    QWidget* m_phoneHeader = nullptr;
    QVBoxLayout* m_phoneSearchRow = nullptr;
    QLabel* m_phoneTitle = nullptr;
    SegmentedControl* m_phoneKind = nullptr;
    QToolButton* m_phoneCreate = nullptr;
    QToolButton* m_phoneMore = nullptr;
    QMenu* m_phoneMenu = nullptr;
    QAction* m_menuAged = nullptr;
    QAction* m_menuAgedTo = nullptr;
    QAction* m_menuInactive = nullptr;
    QAction* m_menuSelect = nullptr;
    QAction* m_menuCsv = nullptr;
    QAction* m_menuDelete = nullptr;
    QAction* m_menuPeppol = nullptr;
    QPointer<ThirdPartyCompactList> m_phoneList;
    QPointer<QLabel> m_phoneEmpty;
    QString m_lastTrace;
    QStringList m_categoryEntries;
};

} // namespace kv
