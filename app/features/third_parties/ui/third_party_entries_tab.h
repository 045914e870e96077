#pragma once
// The ledger lines of one party: its balance and open items, the lines with their lettering and
// reminders, ticking lines to letter or unletter them, automatic lettering, a reminder on an
// overdue line and the zoom on a line's entry.
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "features/third_parties/logic/third_party_ledger_rules.h"
#include "models/company.h"
#include "models/third_party.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTableView;

namespace kv {

class ApiClient;
class SegmentedControl;
class SelectField;
class ThirdPartyLedgerModel;
struct LetterResult;

class ThirdPartyEntriesTab : public QWidget {
    Q_OBJECT
public:
    // `zone` is the user's, the one the reminders' days are told in.
    ThirdPartyEntriesTab(ApiClient& api, DossierToken companyToken, ThirdParty party,
                         std::vector<FiscalYear> fiscalYears, QString zone, QWidget* parent = nullptr);

    // A new filter: the ticks go, the lines come again.
    void reload();
    // The same filters again; the ticks stay, less those of lines the answer no longer holds.
    void refresh();
    void setNonZeroOnly(bool on);
    void toggleTick(std::int64_t lineId);
    void toggleAllTicks();
    QCoro::Task<void> letter();
    QCoro::Task<void> unletter();
    QCoro::Task<void> letterAuto();
    QCoro::Task<void> remind(std::int64_t lineId);
    QCoro::Task<void> zoom(std::int64_t lineId);

    bool isLoading() const { return m_loading; }
    bool isBusy() const { return m_busy; }
    const std::optional<ThirdPartyEntries>& answer() const { return m_answer; }
    const LedgerTicks& ticks() const { return m_ticks; }
    QString errorText() const { return m_error; }
    QTableView* table() const { return m_table; }

Q_SIGNALS:
    void settled();

private:
    QCoro::Task<void> load(bool keepTicks);
    // One action of the bar; it answers the confirmation to show. Callers name the action in a
    // local first: a temporary built inside a co_await expression is freed twice (g++ 12).
    QCoro::Task<void> run(std::function<QCoro::Task<QString>()> action, std::optional<std::int64_t> lineId);
    void build();
    void rebuild();
    // What the ticks change: the boxes, the tint, the count, the total and the actions.
    void refreshTicks();
    void placeRowButtons();
    void fitColumns();
    void refreshActions();

    ApiClient& m_api;
    DossierToken m_token;
    ThirdParty m_party;
    std::vector<FiscalYear> m_years;
    QString m_zone;
    std::optional<ThirdPartyEntries> m_answer;
    LedgerTicks m_ticks;
    std::vector<std::int64_t> m_shownIds;                 // the lines of the table's rows, in order
    std::vector<const ThirdPartyEntryLine*> m_shownLines; // the same, in the answer
    LetteringState m_state;                               // of the ticked shown lines
    QSet<int> m_buttonRows;                               // the rows whose buttons are made
    QString m_lettered = QStringLiteral("all");
    std::optional<std::int64_t> m_yearId;
    bool m_nonZeroOnly = false;
    bool m_loading = false;
    bool m_busy = false;
    std::optional<std::int64_t> m_busyLine;
    QString m_error;
    quint64 m_generation = 0;

    QLabel* m_balance = nullptr;
    QLabel* m_openCount = nullptr;
    QLabel* m_letteredCount = nullptr;
    SegmentedControl* m_filter = nullptr;
    SelectField* m_year = nullptr;
    QCheckBox* m_nonZero = nullptr;
    QStackedWidget* m_stack = nullptr;
    QTableView* m_table = nullptr;
    ThirdPartyLedgerModel* m_model = nullptr;
    QLabel* m_empty = nullptr;
    QLabel* m_selected = nullptr;
    QLabel* m_total = nullptr;
    QLabel* m_errorLabel = nullptr;
    QPushButton* m_auto = nullptr;
    QPushButton* m_unletter = nullptr;
    QPushButton* m_letter = nullptr;
};

} // namespace kv
