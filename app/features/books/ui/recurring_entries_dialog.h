#pragma once
// The dossier's recurring entry templates: listed with their next date and total, switched on
// and off, deleted to the trash with an undo, generated all at once or one by one, and created
// in the template editor. Templates live on the service only; the panel keeps its marks in a
// RecurringEntriesState and rebuilds its rows from the latest list.
#include <QByteArray>
#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <cstdint>
#include <optional>
#include <vector>

#include "features/books/logic/recurring_entries_state.h"
#include "kit/navigation/focus_path.h"
#include "models/company.h"
#include "models/recurring_entry.h"
#include "util/clock.h"

class QLabel;
class QPushButton;
class QStackedLayout;
class QVBoxLayout;

namespace kv {

class OfflineHub;

class ApiClient;
class Spinner;

class RecurringEntriesPanel : public QWidget {
    Q_OBJECT
public:
    // `offline`: the offline layer of this run, where a deletion may still wait (none: online only).
    RecurringEntriesPanel(ApiClient& api, Company company, OfflineHub* offline, Now now = {},
                          QWidget* parent = nullptr);

    const RecurringEntriesState& state() const { return m_state; }
    bool loading() const { return m_loading; }
    const std::optional<std::vector<RecurringEntry>>& templates() const { return m_templates; }
    QPushButton* generateAllButton() const { return m_generateAll; }
    QPushButton* newButton() const { return m_new; }

    // The operations of the buttons, awaitable for tests.
    QCoro::Task<void> reload();
    QCoro::Task<void> generate(std::optional<std::int64_t> id);
    QCoro::Task<void> toggle(std::int64_t id);
    QCoro::Task<void> remove(std::int64_t id);
    QCoro::Task<void> create();

Q_SIGNALS:
    // The close button: with whether a generation created entries.
    void closeRequested(bool generated);
    void stateChanged();

private:
    const RecurringEntry* templateOf(std::int64_t id) const;
    void rebuild();
    void updateRows();
    QByteArray rowLook(const RecurringEntry& entry) const;
    QWidget* row(const RecurringEntry& entry, QWidget* parent);
    QWidget* details(const RecurringEntry& entry, QWidget* parent);
    void applyMarks();
    void snack(const QString& message, bool error);
    QCoro::Task<bool> confirmDelete(QString label);
    void offerUndo(std::int64_t id);

    ApiClient& m_api;
    QPointer<OfflineHub> m_offline;
    Company m_company;
    Now m_now;
    RecurringEntriesState m_state;
    // The row the user just opened, unfolded once when it is next built.
    std::optional<std::int64_t> m_unfolding;
    std::uint64_t m_fetch = 0;
    bool m_loading = true;
    std::optional<std::vector<RecurringEntry>> m_templates;
    QString m_failure;

    QPushButton* m_generateAll = nullptr;
    Spinner* m_generateAllSpinner = nullptr;
    QPushButton* m_new = nullptr;
    QStackedLayout* m_stack = nullptr;
    QWidget* m_spinnerPage = nullptr;
    QWidget* m_failurePage = nullptr;
    QLabel* m_empty = nullptr;
    QWidget* m_listPage = nullptr;
    QVBoxLayout* m_rows = nullptr;

    // The rows shown, each with the divider above it and what it shows: a change (a row
    // unfolded, a template switched) makes again only the rows whose look changed, and a reload
    // leaves the others as they are, the list's scroll place with them.
    struct ShownRow {
        std::int64_t id = 0;
        QPointer<QWidget> divider;
        QPointer<QWidget> row;
        QByteArray look;
    };
    std::vector<ShownRow> m_shown;
    // Where the keyboard was in the rows when a reload hid them behind the spinner.
    FocusPath m_loadingFocus;
    FocusHold m_focus;
};

// Shows the panel in a dismissible dialog; true when closed with "Fermer" after a generation
// created entries, false otherwise (a dismissal included: the register has nothing to reload).
QCoro::Task<bool> showRecurringEntriesDialog(QWidget* context, ApiClient& api, Company company, OfflineHub* offline,
                                             Now now);

} // namespace kv
