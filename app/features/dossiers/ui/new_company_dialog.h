#pragma once
// The dialog that creates a client dossier on the service: the user types the company's data
// or picks it in the register lookup, and one POST /companies creates the dossier. Answers
// true after a creation (the opener then reloads its list), false from Cancel, and nothing
// when the backdrop dismissed it.
#include <QPointer>
#include <QString>

#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "features/dossiers/logic/new_company_request.h"
#include "kit/controls/status_parts.h"
#include "kit/dialogs/wide_alert_dialog.h"
#include "features/dossiers/logic/lookup_state.h"
#include "models/company.h"
#include "models/company_sheet.h"
#include "models/lookup.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QHBoxLayout;

namespace kv {

class AddressFields;
class ApiClient;
class CompanyLookupField;
class LegalFormPicker;
class LookupTextField;
class NaceCodePicker;
class PrimaryButton;
class SelectField;
class VatNumberField;

// `context`: any widget inside the window's navigator. `companies`: the dossiers the list had
// loaded, only for the logos of the lookup's hits.
QCoro::Task<std::optional<bool>> showNewCompanyDialog(QWidget* context, ApiClient& api, std::vector<Company> companies);

class NewCompanyDialog : public WideAlertDialog {
    Q_OBJECT
public:
    // `currentYear`: the local calendar year the fiscal-year choices centre on.
    NewCompanyDialog(ApiClient& api, std::vector<Company> companies, int currentYear, QWidget* parent = nullptr);

    // Loads the country packs; a failure leaves the defaults ("BE", the default regimes).
    QCoro::Task<void> loadCountryPacks();

    void changeCountry(const QString& code);
    void applySheet(const CompanySheet& sheet);
    void chooseNace(const std::vector<CompanyNace>& values);
    void pickLegalForm(const std::optional<LegalForm>& form);
    // Validates, then sends the creation; closes with true on success.
    QCoro::Task<void> create();

    const QString& country() const { return m_country; }
    const QString& vatRegime() const { return m_vatRegime; }
    int fiscalYear() const { return m_fiscalYear; }
    const std::optional<QString>& firmToken() const { return m_firmToken; }
    const std::optional<QString>& legalFormCode() const { return m_legalFormCode; }
    const std::vector<CompanyNace>& naceCodes() const { return m_nace; }
    const std::vector<CountryPack>& countryPacks() const { return m_packs; }
    QStringList regimes() const;
    bool isCreating() const { return m_creating; }
    bool isLookupBusy() const { return m_lookupBusy; }
    const std::optional<QString>& errorMessage() const { return m_error; }

    void setVatRegime(const QString& regime);
    void setFiscalYear(int year);
    void setFirmToken(std::optional<QString> token);
    // The lookup field's work in progress (the field reports it; tests may set it).
    void setLookupBusy(bool busy);

    CompanyLookupField* lookupField() const;
    PrimaryButton* createButton() const { return m_create; }
    QPushButton* cancelButton() const { return m_cancel; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildForm();
    void rebuildLookup();
    void rebuildCountryDependents();
    void refreshCountrySelect();
    void refreshRegimeSelect();
    void refreshEnterpriseNumber();
    void refreshLegalForm();
    void refreshNace();
    void refresh();
    bool validate();
    newcompany::NewCompanyForm form() const;

    ApiClient& m_api;
    lookup::LogoMap m_logos;
    std::optional<CurrentUser> m_user;
    int m_currentYear;

    std::optional<LegalForm> m_legalForm;
    std::optional<QString> m_legalFormCode = QStringLiteral("610");
    std::vector<CompanyNace> m_nace;
    QString m_vatRegime = QStringLiteral("quarterly");
    QString m_country = QStringLiteral("BE");
    std::optional<QString> m_firmToken;
    int m_fiscalYear;
    std::vector<CountryPack> m_packs;
    bool m_creating = false;
    bool m_lookupBusy = false;
    std::optional<QString> m_error;

    // The ten typed values; the kit's fields show them but the dialog owns them.
    QLineEdit* m_code = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_enterpriseNumber = nullptr;
    QLineEdit* m_vatNumber = nullptr;
    QLineEdit* m_street = nullptr;
    QLineEdit* m_houseNumber = nullptr;
    QLineEdit* m_box = nullptr;
    QLineEdit* m_postalCode = nullptr;
    QLineEdit* m_city = nullptr;
    QLineEdit* m_iban = nullptr;

    QWidget* m_form = nullptr;
    QVBoxLayout* m_column = nullptr;
    QLabel* m_hint = nullptr;
    QPointer<CompanyLookupField> m_lookup;
    SelectField* m_firmSelect = nullptr;
    QLabel* m_firmLabel = nullptr;
    SelectField* m_countrySelect = nullptr;
    LookupTextField* m_codeField = nullptr;
    LookupTextField* m_nameField = nullptr;
    LookupTextField* m_enterpriseField = nullptr;
    QHBoxLayout* m_identityRow = nullptr;
    QPointer<LegalFormPicker> m_legalFormPicker;
    QPointer<VatNumberField> m_vatField;
    QPointer<AddressFields> m_address;
    QPointer<NaceCodePicker> m_nacePicker;
    SelectField* m_regimeSelect = nullptr;
    SelectField* m_yearSelect = nullptr;
    LookupTextField* m_ibanField = nullptr;
    ToneLabel* m_errorLabel = nullptr;
    QPushButton* m_cancel = nullptr;
    PrimaryButton* m_create = nullptr;
};

} // namespace kv
