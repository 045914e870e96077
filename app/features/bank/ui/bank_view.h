#pragma once
// The bank tab of the company workspace: the dossier's bank transactions with the service's
// matching proposals, the CODA files card and the card-statements card. The view owns the tab's
// state (BankViewModel) and lays out, from top to bottom: the header (title, search, match,
// book matched, refresh), the filter bar and its active-filters line, the selection bar, the
// CODA card, the card-statements card, then the transactions, which take the remaining height:
// in the kit's data grid when the appearance's grid mode is on, else in a plain table. It
// answers the tab's shortcuts and is the host the two cards act through.
#include <QPointer>
#include <QWidget>

#include <memory>

#include "features/bank/logic/bank_view_model.h"
#include "features/bank/ui/bank_cards.h"
#include "kit/grid/data_grid.h"
#include "shell/shortcut_dispatcher.h"

class QAction;
class QCheckBox;
class QHBoxLayout;
class QToolButton;
class QTimer;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QVBoxLayout;

namespace kv {

class BankGridRows;
class DataGrid;
class DateRangeButton;
class DocumentSelectionBar;
class NarrowFormWatch;
class OfflineHub;
class SegmentedControl;
class Session;
class ShortcutScope;

class BankView : public QWidget, public BankCardsHost {
    Q_OBJECT
public:
    // `session`: the signed-in user's, whose background batches take a batch sent away (none: a
    // view shown alone); `offline`: the offline layer of this run (none: online only).
    BankView(ApiClient& api, Company company, FiscalYear fiscalYear, Session* session, OfflineHub* offline,
             BankViewModel::Dependencies deps = {}, QWidget* parent = nullptr);
    ~BankView() override;

    BankViewModel& model() { return *m_model; }

    // ---- the places of the column ----------------------------------------------------------
    QLineEdit* searchField() const { return m_search; }
    QWidget* filterBar() const { return m_filterBar; }
    // The selection line: count, select all visible, clear.
    DocumentSelectionBar* selectionBar() const { return m_selectionBar; }
    // The CODA files card ("bankCodaCard") and the card-statements card
    // ("bankCardStatementsCard"), one above the other between the selection bar and the list.
    QWidget* codaCard() const { return m_codaCard; }
    QWidget* cardStatementsCard() const { return m_cardStatementsCard; }
    // The transactions ("bankTransactions"), in a plain table.
    QTableWidget* listArea() const { return m_table; }
    // The same transactions in the data grid ("bankGrid"), shown instead in grid mode.
    DataGrid* gridArea() const { return m_grid; }
    // How long a press on a row must be held to start a selection (the platform's hold
    // interval unless a test sets its own).
    void setLongPressDelay(int ms);
    QPushButton* matchButton() const { return m_matchButton; }
    // The phone layout's header (windows narrower than the phone breakpoint) and its filters
    // button, which opens the filters in a sheet ("bankFiltersSheet").
    QWidget* phoneHeader() const { return m_phoneHeader; }
    QToolButton* filtersButton() const { return m_filtersButton; }
    QPushButton* bookMatchedButton() const { return m_bookMatchedButton; }
    // The shortcut table's handlers as they stand (an absent id is unavailable).
    ShortcutHandlers shortcutActions();

    // ---- the operations of the header, the rows and the shortcuts ------------------------
    void runMatch();
    void runBookMatched();
    void book(const BankTransaction& transaction);
    void ignore(const BankTransaction& transaction, bool restore);

    // ---- BankCardsHost -------------------------------------------------------------------
    ApiClient& api() override;
    DossierToken companyToken() const override;
    QString vatRegime() const override;
    DocSelection& selection() override;
    std::optional<BankDateSpan> chosenRange() const override;
    void refreshSelectable() override;
    void showSnack(const QString& text, bool error) override;
    OfflineHub* offlineHub() const override { return m_offline; }
    Session* session() const override;

    // The manual booking dialog; none when cancelled.
    QCoro::Task<std::optional<BankManualBooking>> askManualBooking(BankTransaction transaction);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The filter controls, made for the bar and again for the phone layout's sheet.
    struct FilterControls {
        QPointer<SegmentedControl> journals;
        QPointer<SegmentedControl> status;
        QPointer<QPushButton> unjustified;
        QPointer<DateRangeButton> period;
        QPointer<QLineEdit> account;
        QPointer<QLineEdit> amountMin;
        QPointer<QLineEdit> amountMax;
    };
    FilterControls makeFilterControls(QWidget* parent);
    void syncFilterControls(const FilterControls& controls);
    QWidget* buildPhoneHeader();
    void applyCompact(bool compact);
    QCoro::Task<void> filtersSheetFlow();
    QWidget* buildHeader();
    QWidget* buildFilterBar();
    void scheduleSync();
    void sync();
    void rebuildList();
    void rebuildGrid();
    QList<GridRowAction> gridActions(const BankTransaction& transaction);
    bool gridModeOn() const;
    void startTableLongPress(int row, const QPoint& pos);
    QWidget* rowActions(const BankTransaction& transaction);
    QCoro::Task<void> bookFlow(BankTransaction transaction);
    QCoro::Task<void> bookMatchedFlow();
    void traceShown();
    void openLink(const BankLinkChip& chip);

    // The offline layer of this run lives as long as the program.
    OfflineHub* m_offline = nullptr;
    QPointer<Session> m_session;
    std::unique_ptr<BankViewModel> m_model;
    QVBoxLayout* m_column = nullptr;
    QLineEdit* m_search = nullptr;
    QWidget* m_header = nullptr;
    QHBoxLayout* m_headerSearchRow = nullptr;
    // The phone layout's header: title, filters button with the active count, refresh, more.
    QWidget* m_phoneHeader = nullptr;
    QVBoxLayout* m_phoneSearchRow = nullptr;
    QToolButton* m_filtersButton = nullptr;
    QAction* m_moreMatch = nullptr;
    QAction* m_moreBookMatched = nullptr;
    NarrowFormWatch* m_form = nullptr;
    bool m_compact = false;
    FilterControls m_sheet;
    QPointer<QPushButton> m_sheetReset;
    QWidget* m_filterBar = nullptr;
    DocumentSelectionBar* m_selectionBar = nullptr;
    QWidget* m_codaCard = nullptr;
    QWidget* m_cardStatementsCard = nullptr;
    QTableWidget* m_table = nullptr;
    DataGrid* m_grid = nullptr;
    std::shared_ptr<const BankGridRows> m_gridRows;
    QString m_gridSignature;
    // A press held on a table row without moving starts a selection with it.
    QTimer* m_longPress = nullptr;
    int m_pressRow = -1;
    QPoint m_pressPos;
    // Where the last press on the grid landed, for the chips painted in its cells.
    QPoint m_gridPressPos;
    QLabel* m_empty = nullptr;
    QLabel* m_listError = nullptr;
    QPushButton* m_matchButton = nullptr;
    QPushButton* m_bookMatchedButton = nullptr;
    SegmentedControl* m_journals = nullptr;
    SegmentedControl* m_status = nullptr;
    QPushButton* m_unjustified = nullptr;
    DateRangeButton* m_period = nullptr;
    QLineEdit* m_account = nullptr;
    QLineEdit* m_amountMin = nullptr;
    QLineEdit* m_amountMax = nullptr;
    QWidget* m_activeLine = nullptr;
    QLabel* m_activeText = nullptr;
    ShortcutScope* m_shortcuts = nullptr;
    bool m_syncQueued = false;
    // The rows the table shows, to rebuild only when they change.
    std::vector<std::int64_t> m_shownIds;
    QString m_shownSignature;
    QString m_lastTrace;
};

} // namespace kv
