#pragma once
// The dialogs of a VAT return's filing that the VAT tab opens: the return's filing options,
// read from the service and saved back by the dialog itself; the acknowledgement reference of a
// filed return about to be replaced; and the confirmation of a firm action.
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <cstdint>
#include <optional>

#include "features/fiduciary/logic/vat_filing_options.h"
#include "kit/dialogs/alert_dialog.h"
#include "models/company.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedLayout;
class QVBoxLayout;

namespace kv {

class ApiClient;
class SwitchTile;

class VatOptionsDialog : public AlertDialog {
    Q_OBJECT
public:
    VatOptionsDialog(ApiClient& api, Company company, std::int64_t declarationId, QString periodLabel,
                     QWidget* parent = nullptr);

    // Reads the return and fills the form; a failure stays shown and Save stays off.
    QCoro::Task<void> load();
    // Sends the form; closes with true once saved, else shows why and stays open.
    QCoro::Task<void> save();

    bool loading() const { return m_loading; }
    bool saving() const { return m_saving; }
    const std::optional<QString>& failure() const { return m_failure; }
    // What the form holds now, as the body would carry it.
    VatFilingOptions options() const;

private:
    void applyState();
    void setSwitch(SwitchTile* tile, bool& value, bool on);

    ApiClient& m_api;
    Company m_company;
    std::int64_t m_declarationId;
    VatFilingOptions m_options;
    bool m_loading = true;
    bool m_saving = false;
    std::optional<QString> m_failure;

    QStackedLayout* m_pages = nullptr;
    QWidget* m_spinner = nullptr;
    QWidget* m_form = nullptr;
    SwitchTile* m_restitution = nullptr;
    SwitchTile* m_payment = nullptr;
    SwitchTile* m_nihil = nullptr;
    QLineEdit* m_replaced = nullptr;
    QPlainTextEdit* m_justification = nullptr;
    QPlainTextEdit* m_comment = nullptr;
    QVBoxLayout* m_failureArea = nullptr;
    QPushButton* m_save = nullptr;
};

// Opens the options dialog over `context`'s window: true when saved, false on Cancel, none when
// dismissed otherwise.
QCoro::Task<std::optional<bool>> showVatOptionsDialog(QWidget* context, ApiClient& api, Company company,
                                                      std::int64_t declarationId, QString periodLabel);
// The trimmed reference (possibly empty) on "replace", none when cancelled or dismissed.
QCoro::Task<std::optional<QString>> askVatReplacementReference(QWidget* context, QString periodLabel,
                                                               std::optional<QString> current);
// True only when the action's button was pressed; Cancel and any dismissal are a refusal.
QCoro::Task<bool> confirmVatAction(QWidget* context, QString actionLabel, QString text, QString title);

} // namespace kv
