#pragma once
// The new customer invoice or credit note: customer, kind, dates, subject, communication and
// free lines with their VAT, the totals they preview, and the one request that issues the
// document. While open it is a live editor of the sheet dock; minimised, it waits there with
// its content.
//
// Object names: "customerInvoice" (the dialog), "invoice-customer", "invoice-kind",
// "invoice-date", "invoice-due-date", "invoice-subject", "invoice-communication",
// "invoice-line-<n>" with "invoice-description", "invoice-amount", "invoice-rate",
// "invoice-remove-line"; "invoice-add-line", "invoice-totals", "invoice-error",
// "invoice-cancel", "invoice-create", "invoice-minimize".
#include <QPointer>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/sales/logic/customer_invoice_form.h"
#include "kit/dialogs/wide_alert_dialog.h"
#include "kit/dock/minimizable_editor.h"
#include "kit/navigation/focus_path.h"
#include "models/company.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace kv {

class ApiClient;
class SelectField;

class CustomerInvoiceDialog : public WideAlertDialog, public MinimizableEditor {
    Q_OBJECT
public:
    using Answer = std::shared_ptr<std::optional<QString>>;

    CustomerInvoiceDialog(ApiClient& api, Company company, std::optional<Json> draft, SheetDock* dock, Answer answer,
                          QWidget* parent = nullptr);
    ~CustomerInvoiceDialog() override;

    const invoice::InvoiceForm& form() const { return m_form; }
    bool loading() const { return m_loading; }
    QSize sizeHint() const override;
    bool busy() const { return m_busy; }

    QCoro::Task<void> load();
    QCoro::Task<void> submit();
    QCoro::Task<void> requestClose();

    // ---- MinimizableEditor ----
    QString dockId() const override { return invoice::dockId(m_company.token()); }
    QString dockKind() const override;
    QString dockTitle() const override;
    QString dockCompanyToken() const override { return m_company.publicToken; }
    QString dockCompanyCode() const override;
    Json dockData() const override { return m_form.dockData(); }
    bool dockDirty() const override { return m_form.dirty(); }
    void onMinimized() override;
    QWidget* dockWidget() override { return this; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildContent();
    void rebuildLines();
    void refresh();
    QCoro::Task<void> pickDate(bool due);
    void close(std::optional<QString> result);

    ApiClient& m_api;
    Company m_company;
    Answer m_answer;
    invoice::InvoiceForm m_form;
    bool m_loading = true;
    bool m_busy = false;
    bool m_closed = false;
    bool m_started = false;
    std::optional<QString> m_error;

    QWidget* m_body = nullptr;
    QWidget* m_spinner = nullptr;
    SelectField* m_customer = nullptr;
    SelectField* m_kind = nullptr;
    QPushButton* m_date = nullptr;
    QPushButton* m_dueDate = nullptr;
    QLineEdit* m_subject = nullptr;
    QLineEdit* m_communication = nullptr;
    QVBoxLayout* m_lines = nullptr;
    // The keyboard's place across the lines made again (a line added or removed).
    FocusHold m_linesFocus;
    QPushButton* m_addLine = nullptr;
    QLabel* m_totals = nullptr;
    QLabel* m_errorLabel = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_create = nullptr;
    QWidget* m_minimize = nullptr;
};

// Shows the dialog over `context`'s window: the issued document's number (empty when the
// service gave none), none when it closed any other way. Without `draft`, a new invoice of the
// dossier still waiting in the dock opens as the draft.
QCoro::Task<std::optional<QString>> showCustomerInvoice(QWidget* context, ApiClient& api, Company company,
                                                        SheetDock* dock, std::optional<Json> draft = std::nullopt);

} // namespace kv
