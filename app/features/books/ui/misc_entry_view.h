#pragma once
// The miscellaneous entry form, the content of the workspace's miscellaneous-entry tab: a
// journal, a date, a label and a reference, free debit and credit lines, their totals and the
// balance badge, and the save that records the entry. It lives in the sheet dock as a live
// editor once loaded, and takes its dossier's draft back from there.
//
// The rows are made once per line and live on: typing updates the line's amount, the totals,
// the badge and the buttons in place, so a long entry stays as quick as a short one.
#include <QDate>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "features/books/logic/misc_entry_model.h"
#include "kit/dock/minimizable_editor.h"
#include "kit/navigation/focus_path.h"
#include "models/company.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace kv {

class AccountPicker;
class ApiClient;
class BalanceLine;
class DateField;
class MinimizeButton;
class SelectField;
class ShortcutScope;

class MiscEntryRow : public QWidget {
    Q_OBJECT
public:
    MiscEntryRow(std::uint64_t key, QWidget* parent = nullptr);
    std::uint64_t key() const { return m_key; }

    AccountPicker* account = nullptr;
    SelectField* party = nullptr;
    QLineEdit* label = nullptr;
    QLineEdit* debit = nullptr;
    QLineEdit* credit = nullptr;
    QToolButton* remove = nullptr;

private:
    std::uint64_t m_key;
};

class MiscEntryView : public QWidget, public MinimizableEditor {
    Q_OBJECT
public:
    // `dock`: the signed-in user's, where the form minimises to (none: it cannot).
    MiscEntryView(ApiClient& api, Company company, SheetDock* dock, std::function<void()> afterSave,
                  std::function<void()> afterMinimise, QWidget* parent = nullptr);
    ~MiscEntryView() override;

    const misc::MiscEntryModel& model() const { return *m_model; }
    bool loaded() const { return m_loaded; }
    // The rows in line order (tests and the benchmark look at them).
    const std::vector<MiscEntryRow*>& rows() const { return m_rows; }
    QPushButton* saveButton() const { return m_save; }

    // What the buttons do, for the shortcuts and tests.
    void save();
    void reset();
    void addLine();
    void balanceLastLine();
    // What the date field reports when a date is picked.
    void setEntryDate(QDate day);

    // ---- MinimizableEditor ----
    QString dockId() const override { return m_model->dockId(); }
    QString dockKind() const override;
    QString dockTitle() const override { return m_model->dockTitle(); }
    QString dockCompanyToken() const override { return m_company.publicToken; }
    QString dockCompanyCode() const override;
    Json dockData() const override { return m_model->dockData(); }
    bool dockDirty() const override { return m_model->dockDirty(); }
    void onMinimized() override;
    QWidget* dockWidget() override { return this; }

private:
    QCoro::Task<void> load();
    QCoro::Task<void> runSave(Json body);
    void buildForm();
    MiscEntryRow* makeRow(const misc::MiscLine& line, QWidget* parent);
    void syncRowTexts(MiscEntryRow* row, const misc::MiscLine& line);
    void rebuildRows();
    int rowIndex(std::uint64_t key) const;
    void removeLine(std::uint64_t key);
    // Totals, badge, balance line, error text and enabled states, from the model.
    void refresh();
    void markAmountErrors(MiscEntryRow* row, const misc::MiscLine& line);
    void minimise();

    ApiClient& m_api;
    Company m_company;
    std::function<void()> m_afterSave;
    std::function<void()> m_afterMinimise;
    std::unique_ptr<misc::MiscEntryModel> m_model;
    bool m_loaded = false;
    bool m_attached = false;

    QStackedWidget* m_stack = nullptr;
    QWidget* m_form = nullptr;
    SelectField* m_journal = nullptr;
    DateField* m_date = nullptr;
    QLineEdit* m_label = nullptr;
    QLineEdit* m_reference = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
    std::vector<MiscEntryRow*> m_rows;
    // The keyboard's place among the rows when one goes (its remove button pressed with Space).
    FocusHold m_rowFocus;
    QLabel* m_totalDebit = nullptr;
    QLabel* m_totalCredit = nullptr;
    BalanceLine* m_balance = nullptr;
    QLabel* m_badge = nullptr;
    QLabel* m_error = nullptr;
    QPushButton* m_clear = nullptr;
    QPushButton* m_save = nullptr;
    MinimizeButton* m_minimise = nullptr;
    ShortcutScope* m_shortcuts = nullptr;
};

} // namespace kv
