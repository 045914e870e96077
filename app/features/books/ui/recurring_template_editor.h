#pragma once
// The editor that creates one recurring entry template: journal, label, reference, frequency,
// next and end dates, third party, and balanced lines of account, label, debit and credit. It
// loads the dossier's accounts and third parties, shows the totals and the balance as typed, and
// sends only what its model accepts (RecurringTemplateForm).
#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

#include "features/books/logic/recurring_template_form.h"
#include "kit/navigation/focus_path.h"
#include "models/account_chart.h"
#include "models/company.h"
#include "util/clock.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;

namespace kv {

class ApiClient;
class AccountPicker;
class BalanceLine;
class DateField;
class SelectField;

class RecurringTemplateEditor : public QWidget {
    Q_OBJECT
public:
    RecurringTemplateEditor(ApiClient& api, Company company, Now now = {}, QWidget* parent = nullptr);

    const RecurringTemplateForm& form() const { return m_form; }
    bool loaded() const { return m_loaded; }
    bool saving() const { return m_saving; }
    QPushButton* createButton() const { return m_create; }
    QPushButton* cancelButton() const { return m_cancel; }

    QCoro::Task<void> load();
    QCoro::Task<void> save();

Q_SIGNALS:
    // Closes the editor: true once the service created the template, false on "Annuler".
    void finished(bool created);
    void formChanged();

private:
    void buildForm();
    void rebuildLines();
    QWidget* lineWidget(std::size_t index, QWidget* parent);
    // The line a row shows now: rows are kept as lines come and go, and renumbered.
    static std::size_t indexOf(const QWidget* row);
    void addLineRow();
    void removeLineRow(QWidget* row);
    void syncLastLine();
    void syncLineRows();
    void refresh();
    void setError(const QString& text);

    ApiClient& m_api;
    Company m_company;
    Now m_now;
    RecurringTemplateForm m_form;
    AccountChart m_accounts; // shared by every line's picker
    std::vector<ThirdParty> m_parties;
    bool m_loaded = false;
    bool m_saving = false;
    std::uint64_t m_loadRun = 0;

    QStackedLayout* m_stack = nullptr;
    QWidget* m_loadingPage = nullptr;
    QWidget* m_failurePage = nullptr;
    QWidget* m_formPage = nullptr;
    QVBoxLayout* m_lines = nullptr;
    // The keyboard's place among the lines when one goes (its remove button pressed with Space).
    FocusHold m_lineFocus;
    QLabel* m_totalDebit = nullptr;
    QLabel* m_totalCredit = nullptr;
    QLabel* m_badge = nullptr;
    BalanceLine* m_balanceLine = nullptr;
    QLabel* m_error = nullptr;
    DateField* m_endDate = nullptr;
    QToolButton* m_clearEnd = nullptr;
    QPushButton* m_create = nullptr;
    QPushButton* m_cancel = nullptr;
};

// Shows the editor in a dismissible dialog: true when a template was created, false on
// "Annuler", none when dismissed.
QCoro::Task<std::optional<bool>> showRecurringTemplateEditor(QWidget* context, ApiClient& api, Company company,
                                                             Now now = {});

} // namespace kv
