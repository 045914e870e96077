#pragma once
// The register's three forms: a new asset (sent from the dialog, which stays open with the
// user's input when the service refuses it), the choice of a period to book for every asset,
// and the date, price and label of a disposal. The last two only collect; the register sends.
#include <QDate>
#include <QPointer>
#include <QPushButton>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "features/dashboard/logic/fixed_asset_rules.h"
#include "kit/dialogs/wide_alert_dialog.h"
#include "models/company.h"
#include "models/fixed_asset.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QPlainTextEdit;

namespace kv {

class ApiClient;
class FormField;
class SelectField;

// A read-only field showing a date that opens the kit's picker between `first` and `last`.
class AssetDateField : public QPushButton {
    Q_OBJECT
public:
    AssetDateField(const QString& objectName, QString title, QDate first, QDate last, QWidget* parent = nullptr);
    void setDate(QDate date);
    QDate date() const { return m_date; }

Q_SIGNALS:
    void picked(QDate date);

private:
    QCoro::Task<void> pick();
    QString m_title;
    QDate m_first;
    QDate m_last;
    QDate m_date;
};

class NewFixedAssetDialog : public WideAlertDialog {
    Q_OBJECT
public:
    NewFixedAssetDialog(ApiClient& api, DossierToken company, QDate today, QWidget* parent = nullptr);

    // Checks the form; when it holds, sends it and closes with true once the service accepts it.
    QCoro::Task<void> submit();
    dashboard::NewAssetForm form() const;
    bool isSaving() const { return m_saving; }
    FormField* field(dashboard::AssetField which) const;
    QLabel* errorLabel() const { return m_error; }
    AssetDateField* acquisitionField() const { return m_acquired; }
    AssetDateField* startField() const { return m_start; }
    SelectField* categoryField() const { return m_category; }
    SelectField* methodField() const { return m_method; }
    QPushButton* createButton() const { return m_create; }

private:
    void setSaving(bool saving);

    ApiClient& m_api;
    DossierToken m_company;
    QString m_categoryCode = QStringLiteral("it_equipment");
    QString m_methodCode = QStringLiteral("linear");
    std::optional<QDate> m_startDate;
    bool m_saving = false;
    FormField* m_name = nullptr;
    FormField* m_reference = nullptr;
    FormField* m_cost = nullptr;
    FormField* m_residual = nullptr;
    FormField* m_life = nullptr;
    SelectField* m_category = nullptr;
    SelectField* m_method = nullptr;
    AssetDateField* m_acquired = nullptr;
    AssetDateField* m_start = nullptr;
    QCheckBox* m_prorata = nullptr;
    QPlainTextEdit* m_notes = nullptr;
    QLabel* m_error = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_create = nullptr;
};

// True when an asset was created.
QCoro::Task<bool> showNewFixedAssetDialog(QWidget* context, ApiClient& api, DossierToken company, QDate today);

struct PeriodChoice {
    FiscalYear year;
    int number = 1;
};

class PeriodBookingDialog : public WideAlertDialog {
    Q_OBJECT
public:
    // `years`: the open fiscal years, not empty; the last is offered first.
    PeriodBookingDialog(std::vector<FiscalYear> years, QDate today, QWidget* parent = nullptr);
    // What the user has chosen so far; shared, so it outlives the dialog's route.
    std::shared_ptr<const PeriodChoice> choice() const { return m_choice; }
    SelectField* yearField() const { return m_yearField; }
    SelectField* periodField() const { return m_periodField; }

private:
    void relabel();
    std::vector<FiscalYear> m_years;
    std::size_t m_year = 0;
    std::shared_ptr<PeriodChoice> m_choice = std::make_shared<PeriodChoice>();
    SelectField* m_yearField = nullptr;
    SelectField* m_periodField = nullptr;
};


struct DisposalChoice {
    QDate date;
    QString label; // trimmed
    Decimal price;
};

class DisposalDialog : public WideAlertDialog {
    Q_OBJECT
public:
    DisposalDialog(const FixedAsset& asset, QDate today, QWidget* parent = nullptr);
    // Set when the user confirms with a price that reads; shared, so it outlives the route.
    std::shared_ptr<const std::optional<DisposalChoice>> choice() const { return m_choice; }
    FormField* priceField() const { return m_price; }
    FormField* labelField() const { return m_label; }
    AssetDateField* dateField() const { return m_date; }
    QPushButton* disposeButton() const { return m_dispose; }

private:
    AssetDateField* m_date = nullptr;
    FormField* m_price = nullptr;
    FormField* m_label = nullptr;
    QPushButton* m_dispose = nullptr;
    std::shared_ptr<std::optional<DisposalChoice>> m_choice = std::make_shared<std::optional<DisposalChoice>>();
};

} // namespace kv
