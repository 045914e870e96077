#pragma once
// The invoice entry form: the content of the workspace's invoice tab. The rules and the state
// live in InvoiceEntryModel; this view shows them and keeps its row widgets alive, so a
// keystroke updates texts and totals in place. It takes its dossier's draft out of the sheet
// dock once loaded, and docks its unsaved content when it goes.
#include <QByteArray>
#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "features/books/logic/invoice_entry_model.h"
#include "kit/dock/minimizable_editor.h"
#include "kit/fields/select_field_model.h"
#include "models/company.h"

class QLabel;
class QLineEdit;
class QCompleter;
class QStringListModel;
class QStackedWidget;
class QVBoxLayout;
class QPushButton;
class QToolButton;

namespace kv {

class AccountPicker;
class ApiClient;
class DateField;
class MinimizeButton;
class PrimaryButton;
class SelectField;
class ShortcutScope;

// One line's widgets; they live as long as their line.
class InvoiceLineRow : public QWidget {
    Q_OBJECT
public:
    explicit InvoiceLineRow(QWidget* parent = nullptr);
    QLabel* side = nullptr;
    AccountPicker* account = nullptr;
    QLineEdit* label = nullptr;
    QLineEdit* amount = nullptr;
    SelectField* vatCode = nullptr;
    QLabel* vat = nullptr;
    QToolButton* remove = nullptr;
};

class InvoiceEntryView : public QWidget, public MinimizableEditor {
    Q_OBJECT
public:
    // `dock`: the signed-in user's, where the form minimises to (none: it cannot).
    InvoiceEntryView(ApiClient& api, Company company, SheetDock* dock, std::function<void()> afterSave,
                     std::function<void()> afterMinimise, QDateTime now = QDateTime::currentDateTime(),
                     QWidget* parent = nullptr);
    ~InvoiceEntryView() override;

    const InvoiceEntryModel& model() const { return m_model; }
    bool isLoaded() const { return m_loaded; }
    std::optional<QString> loadFailure() const { return m_loadFailure; }

    // Named parts, for tests and the end-to-end journeys.
    SelectField* journalField() const { return m_journal; }
    QLineEdit* partyField() const { return m_party; }
    QCompleter* partyCompleter() const { return m_partyCompleter; }
    QLineEdit* referenceField() const { return m_reference; }
    QLineEdit* communicationField() const { return m_communication; }
    QLineEdit* labelField() const { return m_label; }
    QLineEdit* totalField() const { return m_total; }
    QLabel* remainingBox() const { return m_remaining; }
    QLabel* retainmentBox() const { return m_retainment; }
    QLabel* errorLabel() const { return m_error; }
    // The period, the number the entry will take and the side.
    QLabel* factsLabel() const { return m_facts; }
    QWidget* summaryCard() const { return m_summary; }
    QString summaryText() const;
    PrimaryButton* saveButton() const { return m_save; }
    QPushButton* clearButton() const { return m_clear; }
    QPushButton* addLineButton() const { return m_addLine; }
    MinimizeButton* minimizeButton() const { return m_minimize; }
    const std::vector<InvoiceLineRow*>& rows() const { return m_rows; }
    QLabel* totalBaseLabel() const { return m_totalBase; }
    QLabel* totalVatLabel() const { return m_totalVat; }
    QLabel* totalInclLabel() const { return m_totalIncl; }

    // What the party field's suggestion does when picked.
    void pickParty(const ThirdParty& party);
    void retryLoad();
    void save();
    void clear();

    // ---- MinimizableEditor ----
    QString dockId() const override { return m_model.dockId(); }
    QString dockKind() const override;
    QString dockTitle() const override { return m_model.dockTitle(); }
    QString dockCompanyToken() const override { return m_model.company().publicToken; }
    QString dockCompanyCode() const override;
    Json dockData() const override { return m_model.dockData(); }
    bool dockDirty() const override { return m_model.dockDirty(); }
    void onMinimized() override;
    QWidget* dockWidget() override { return this; }

Q_SIGNALS:
    void loaded();
    // A save ended (saved or refused), for tests that wait on it.
    void saveEnded();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCoro::Task<void> load();
    // Asks the service for the journals again, for the number the next entry will take: the
    // one the form was opened with is spent by every entry booked since.
    QCoro::Task<void> askNumber();
    // The "kv.ui" line of what the summary shows, written when that changes.
    void traceSummary(const QString& codes, const QString& remaining);
    QCoro::Task<void> runSave();
    QCoro::Task<void> createParty();
    void buildForm();
    InvoiceLineRow* makeRow();
    int rowIndex(const InvoiceLineRow* row) const;
    void syncRows();
    void fillRow(int index);
    // Updates every computed text in place; rebuilds no widget.
    void refresh();
    void refreshPartyField();
    void refreshSummary();
    QString summaryCodeText(const InvoiceVatGroup& group) const;
    void refreshShortcuts();
    void refreshMinimise();
    void applyDirection();
    QString amountText(Decimal value) const;
    QList<SelectItem> vatItems() const;

    ApiClient& m_api;
    InvoiceEntryModel m_model;
    std::function<void()> m_afterSave;
    std::function<void()> m_afterMinimise;
    bool m_loaded = false;
    std::uint64_t m_numberAsk = 0;
    std::optional<QString> m_loadFailure;
    bool m_lastDirection = true;
    std::vector<ThirdParty> m_partyOffers;

    QStackedWidget* m_stack = nullptr;
    QWidget* m_failurePage = nullptr;
    QLabel* m_failureText = nullptr;
    QWidget* m_form = nullptr;
    SelectField* m_journal = nullptr;
    QLabel* m_partyLabel = nullptr;
    QLineEdit* m_party = nullptr;
    QCompleter* m_partyCompleter = nullptr;
    QStringListModel* m_partyModel = nullptr;
    QLabel* m_retainment = nullptr;
    DateField* m_date = nullptr;
    DateField* m_due = nullptr;
    QLabel* m_referenceLabel = nullptr;
    QLineEdit* m_reference = nullptr;
    QLineEdit* m_communication = nullptr;
    QLineEdit* m_label = nullptr;
    QLineEdit* m_total = nullptr;
    QLabel* m_remaining = nullptr;
    QLabel* m_facts = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
    std::vector<InvoiceLineRow*> m_rows;
    QLabel* m_sideNote = nullptr;
    QPushButton* m_addLine = nullptr;
    QLabel* m_totalBase = nullptr;
    QLabel* m_totalVat = nullptr;
    QLabel* m_totalIncl = nullptr;
    QWidget* m_summary = nullptr;
    QVBoxLayout* m_summaryRows = nullptr;
    QLabel* m_error = nullptr;
    QPushButton* m_clear = nullptr;
    PrimaryButton* m_save = nullptr;
    QLabel* m_autoNote = nullptr;
    MinimizeButton* m_minimize = nullptr;
    ShortcutScope* m_shortcuts = nullptr;
    QString m_summaryTrace;
    // What the VAT summary shows: each keystroke refreshes the form, and the summary is made
    // again only when a figure of it changed.
    QByteArray m_summaryShown;
    QPoint m_addLineTrace;
};

} // namespace kv
