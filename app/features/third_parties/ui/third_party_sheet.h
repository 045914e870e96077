#pragma once
// The one editor of a customer or supplier: the form, and for a saved party its ledger lines,
// totals, register activity and official company sheet. It minimises into the sheet dock with
// its unsaved input and comes back from there, also after a restart.
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "features/dossiers/logic/company_fields_entry.h"
#include "features/third_parties/logic/third_party_form.h"
#include "kit/dock/docked_sheet.h"
#include "kit/dock/minimizable_editor.h"
#include "models/company.h"
#include "models/company_sheet.h"
#include "models/third_party.h"
#include "util/decimal.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class QCheckBox;

namespace kv {

class AccountPicker;
class ApiClient;
class Route;
class Session;
class ElidedLabel;
class PeppolMark;
class SelectField;
class ShortcutScope;
class SegmentedControl;

// The official company sheet's card of the last tab; none: the kit's card over the party's
// register sheet. The card is made afresh whenever the tab shows; `revision` rises
// whenever a check changed the party. `refresh` refetches the register sheet on the service and
// refills the form (asking first when it holds unsaved input); it throws the failure to show.
using CompanySheetCardFactory =
    std::function<QWidget*(ApiClient& api, DossierToken companyToken, std::int64_t partyId, int revision,
                           std::function<QCoro::Task<void>()> refresh, QWidget* parent)>;

struct ThirdPartySheetArgs {
    QString countryPack;  // the dossier's ("BE"): only the art. 30bis row reads it
    DossierToken companyToken; // the dossier's public token
    QString kind;         // "customer" or "supplier"
    std::optional<Company> company;
    std::optional<DockedSheet> draft; // a docked sheet coming back: its input is laid over the form
    std::vector<FiscalYear> fiscalYears;
    std::function<void()> onDeleted;
    // The opener's figures, shown until the sheet has read the party's balance itself.
    std::optional<std::int64_t> openItems;
    std::optional<Decimal> outstanding;
    std::optional<ThirdParty> thirdParty; // none: a new party
    CompanySheetCardFactory companySheetCard;
    // The dock it minimises into; none: the dock of the shell around the context.
    SheetDock* dock = nullptr;
    // The signed-in user's session, whose zone tells the sheet's times; none: the session of the
    // shell around the context.
    QPointer<Session> session;
    // The dossier forms' register detection, VAT number, legal-form, activity and address
    // fields; none: those of the registry of the context's window (without them the number and
    // the address are typed in plain fields, and there is no detection).
    std::optional<CompanyFieldsEntry> fields;
};

// Shows the sheet over `context`'s window; answers the saved party, the party as the service
// changed it while the sheet was open (checks, an applied register sheet), else none.
QCoro::Task<std::optional<ThirdParty>> showThirdPartySheet(QWidget* context, ApiClient& api, ThirdPartySheetArgs args);
// Reopens a docked sheet from its draft. Only a party the service no longer knows (404) comes
// back as a new one; any other failure says so and leaves the sheet in the dock. Answers
// whether the dossier's data changed.
QCoro::Task<bool> reopenThirdPartySheet(QWidget* context, ApiClient& api, Company company, Json draftData);

// The sheet of a saved party as other features open it (a list row, a document, an entry).
QCoro::Task<void> openThirdPartySheetOf(QWidget* context, ApiClient& api, Company company, ThirdParty party);
// The sheet of a new party as an entry form opens it, with no figures, years or draft; answers
// the party saved.
QCoro::Task<std::optional<ThirdParty>> createThirdPartyWithSheet(QWidget* context, ApiClient& api, DossierToken dossier,
                                                                 QString kind, QString countryPack);

class ThirdPartySheetView : public QWidget, public MinimizableEditor {
    Q_OBJECT
public:
    using Answer = std::shared_ptr<std::optional<ThirdParty>>;
    ThirdPartySheetView(ApiClient& api, ThirdPartySheetArgs args, Answer answer, SheetDock* dock,
                        QWidget* parent = nullptr);
    ~ThirdPartySheetView() override;

    void setRoute(Route* route) { m_route = route; }
    QSize sizeHint() const override;

    // ---- what the user does, as buttons, shortcuts and the veil run it ----
    QCoro::Task<void> save();
    QCoro::Task<void> remove();
    QCoro::Task<void> requestClose();
    // A tap beside the sheet: unsaved input is asked about first, as closing does.
    QCoro::Task<void> veilTapped();
    QCoro::Task<void> checkVies();
    // Looks the party up on the Peppol network; what the dialog answers is shown in the sheet.
    QCoro::Task<void> openPeppol();
    // Lays a register sheet over the party: on the service for a saved party, else in the form.
    QCoro::Task<void> applyRegistrySheet(CompanySheet sheet);
    // Refetches the register sheet on the service and refills the form from the answer.
    QCoro::Task<void> refreshRegistrySheet();
    void selectTab(int index);

    // ---- what tests and the tabs read ----
    bool isLoaded() const { return m_loaded; }
    bool isDirty() const { return m_dirty; }
    bool isNew() const { return !m_args.thirdParty.has_value(); }
    const ThirdPartyFormValues& values() const { return m_values; }
    const ThirdPartyCheckState& checks() const { return m_checks; }
    std::optional<ThirdParty> currentParty() const { return m_current ? m_current : m_args.thirdParty; }
    QLineEdit* field(const QString& key) const;
    QString fieldError(const QString& key) const;
    // The register detection, VAT number, legal-form, activity and address fields as the
    // dossier forms make them (none without them).
    QWidget* detectionField() const;
    QWidget* vatNumberField() const;
    QWidget* legalFormPicker() const;
    QWidget* nacePicker() const;
    QWidget* addressFields() const;
    QString sheetError() const;
    void setHeldRegistrySheet(std::optional<CompanySheet> sheet);

    // ---- MinimizableEditor ----
    QString dockId() const override;
    QString dockKind() const override { return SheetKind::thirdParty(); }
    QString dockTitle() const override;
    QString dockCompanyToken() const override { return m_args.companyToken.text(); }
    QString dockCompanyCode() const override;
    Json dockData() const override;
    bool dockDirty() const override { return m_dirty; }
    void onMinimized() override;
    QWidget* dockWidget() override { return this; }

Q_SIGNALS:
    void loaded();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QCoro::Task<void> load();
    QCoro::Task<void> loadFigures();
    void refreshFigures();
    // Unsaved input is about to be replaced by the service's record: asks first.
    QCoro::Task<bool> mayOverwriteInput();
    void fill(const ThirdParty* party);
    void fillFromSheet(const CompanySheet& sheet);
    void markDirty();
    void closeWith(std::optional<ThirdParty> party);
    std::optional<ThirdParty> closingResult() const;
    void build();
    QWidget* buildHeader();
    QWidget* buildTabs();
    // The party's change history, from the registers (nothing while they are not built in).
    void openHistory();
    void openGraph();
    QWidget* buildForm();
    QWidget* buildActions();
    QWidget* buildViesBlock(QWidget* parent);
    QWidget* buildPeppolBlock(QWidget* parent);
    QWidget* textField(const QString& key, QWidget* parent, bool required = false, const QString& hint = {});
    QWidget* select(const QString& labelKey, const QString& errorKey, SelectField* field, QWidget* parent);
    QLineEdit* lineEdit(const QString& key, QWidget* parent);
    // The dossier forms' fields show what they were made with: they are made anew, in their
    // place in the keyboard's order, when the country, their value or their errors change by
    // anything else than the field itself.
    void refreshPickers();
    void rebuildDetection();
    void rebuildVatNumber();
    // The VAT field rewrote its number (its normal form): the form takes it.
    void takeVatNumber();
    void rebuildLegalForm();
    void rebuildNace();
    void rebuildAddress();
    QString vatNumberState() const;
    QString legalFormState() const;
    QString naceState() const;
    QString addressState() const;
    void refreshValues();
    void refreshChecks();
    void refreshErrors();
    void refreshActions();
    void refreshShortcuts();
    void refreshKind();
    void autoKind();
    void showTab(int index);
    QCoro::Task<void> loadCategories();
    QCoro::Task<void> createCategory();

    ApiClient& m_api;
    ThirdPartySheetArgs m_args;
    Answer m_answer;
    QPointer<Route> m_route;
    ShortcutScope* m_shortcuts = nullptr;

    ThirdPartyFormValues m_values;
    ThirdPartyCheckState m_checks;
    std::vector<VatCode> m_vatCodes;
    AccountChart m_accounts;
    AccountChart m_accountsForKind; // what the default account is chosen among
    std::vector<ThirdPartyCategory> m_categories;
    std::optional<ThirdParty> m_current;
    std::optional<CompanySheet> m_registrySheet;
    std::map<QString, QStringList> m_fieldErrors;
    QString m_sheetError;
    QString m_loadError;
    bool m_loaded = false;
    bool m_saving = false;
    bool m_deleting = false;
    bool m_checking = false;
    bool m_applying = false;
    bool m_dirty = false;
    bool m_changed = false;
    bool m_filling = false;
    bool m_kindByHand = false;
    bool m_closed = false;
    int m_tab = 0;

    std::map<QString, QLineEdit*> m_fields;
    std::map<QString, QLabel*> m_errors;
    QPlainTextEdit* m_notes = nullptr;
    SelectField* m_country = nullptr;
    SelectField* m_language = nullptr;
    SelectField* m_currency = nullptr;
    SelectField* m_vatStatus = nullptr;
    SelectField* m_form28150 = nullptr;
    SelectField* m_vatCode = nullptr;
    AccountPicker* m_account = nullptr;
    QPushButton* m_clearAccount = nullptr;
    SelectField* m_category = nullptr;
    QWidget* m_detectHost = nullptr;
    QLabel* m_sheetUpdated = nullptr;
    QWidget* m_vatHost = nullptr;
    QWidget* m_legalFormHost = nullptr;
    QWidget* m_naceHost = nullptr;
    QWidget* m_addressHost = nullptr;
    QString m_detectShown; // the state each was made with (see refreshPickers)
    QString m_vatShown;
    QString m_legalFormShown;
    QString m_naceShown;
    QString m_addressShown;
    std::optional<QString> m_naceLabel; // the chosen activity's label, until the code changes
    QCheckBox* m_naturalPerson = nullptr;
    SegmentedControl* m_kind = nullptr;
    QLabel* m_kindReason = nullptr;
    QWidget* m_viesBlock = nullptr;
    QPushButton* m_viesCheck = nullptr;
    QLabel* m_viesText = nullptr;
    QLabel* m_registryText = nullptr;
    QLabel* m_retainmentText = nullptr;
    QLabel* m_summaryText = nullptr;
    QPushButton* m_apply = nullptr;
    PeppolMark* m_peppolMark = nullptr;
    ElidedLabel* m_peppolText = nullptr;
    QLabel* m_peppolChecked = nullptr;
    QPushButton* m_peppolDetails = nullptr;
    QStackedWidget* m_body = nullptr;
    QWidget* m_formPage = nullptr;
    QStackedWidget* m_formStack = nullptr;
    QLabel* m_loadErrorLabel = nullptr;
    std::vector<QPushButton*> m_tabButtons;
    std::vector<QWidget*> m_tabPages;
    QWidget* m_actions = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_saveButton = nullptr;
    QLabel* m_modified = nullptr;
    QLabel* m_outstanding = nullptr;
    QLabel* m_openItems = nullptr;
    QLabel* m_sheetErrorLabel = nullptr;
    class QAbstractButton* m_minimize = nullptr;
    QPushButton* m_close = nullptr;
};

} // namespace kv
