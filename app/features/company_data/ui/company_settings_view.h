#pragma once
// The dossier's settings tab: one page that gathers what a firm sets on a client company, in
// seven sections chosen from a side list (a strip of chips in narrow windows): identity,
// fiscal years, VAT administration, automatic entries, and the cards other features keep
// here (sends, invoice mailbox, offline availability).
//
// Edits, marks and errors of every card live here for as long as the view exists; switching
// sections loses nothing, and there is no question on leaving.
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <map>
#include <memory>
#include <optional>

#include "features/company_data/logic/identity_form.h"
#include "features/company_data/logic/settings_forms.h"
#include "kit/navigation/focus_path.h"
#include "models/account_chart.h"
#include "models/bookkeeping.h"
#include "models/company.h"
#include "models/lookup.h"
#include "shell/workspace_context.h"
#include "util/live_query.h"

class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTabBar;
class QToolButton;
class QVBoxLayout;

namespace kv {

class ApiClient;
class CompanySheetCard;
class FeatureRegistry;

// What the settings cards are drawn from.
struct SettingsData {
    Json settings = Json::object();
    std::vector<Journal> journals;
    AccountChart accounts; // shared by every account field of the settings
};

class CompanySettingsView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSectionCount = 7;

    CompanySettingsView(ApiClient& api, WorkspaceContext& context, QWidget* parent = nullptr);
    ~CompanySettingsView() override;

    int section() const { return m_section; }
    void setSection(int index);
    bool sectionDirty(int index) const;
    bool companyDirty() const { return m_companyDirty; }
    bool subDirty(const QString& id) const { return m_dirtySubs.contains(id); }
    bool subSaving(const QString& id) const { return m_savingSubs.contains(id) || m_queuedSubs.contains(id); }
    const IdentityForm& identity() const { return m_form; }
    QString vatRegime() const { return m_vatRegime; }
    LiveQuery<SettingsData>& query() { return *m_query; }

Q_SIGNALS:
    // A save, an applied or refreshed sheet or the fiscal-year dialog changed the dossier.
    void companyChanged(const kv::Company& company);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct SubPage;

    QCoro::Task<SettingsData> fetch();
    void retranslate();
    void buildNavigation();
    void refreshNavigation();
    QWidget* sectionPage(int index);
    QWidget* saveRow(const QString& name, bool dirty, bool saving, std::function<void()> onDiscard,
                     std::function<void()> onSave);

    // Identity.
    QWidget* identityPage();
    void rebuildIdentity();
    void markCompanyDirty();
    void refreshIdentitySaveRow();
    QString identityFocusName() const;
    void refocusIdentity(const QString& name);
    void showRefusedField(const QStringList& keys);
    void readIdentityTexts();
    QCoro::Task<void> saveCompany();
    QCoro::Task<void> applyDetectedSheet(CompanySheet sheet);
    QCoro::Task<void> refreshSheet();
    void fillFromCompany(const Company& company);
    QCoro::Task<bool> askBeforeReplacingIdentity();

    // Fiscal years.
    QWidget* fiscalYearsPage();
    QCoro::Task<void> managePeriods(FiscalYear year);

    // Settings cards.
    QWidget* settingsCard(const std::vector<SettingsSubForm>& forms, int sectionIndex);
    void showSettingsState();
    void fillSettings(bool all);
    void fillSub(const SettingsSubForm& form, const SettingsData& data);
    void rebuildSubPage(const SettingsSubForm& form);
    void setValue(const SettingsSubForm& form, const QString& key, Json value);
    void markSubDirty(const SettingsSubForm& form);
    void saveSub(const QString& id);
    QCoro::Task<void> runSave(QString id);
    void refreshTabs();

    void report(const QString& text, bool success);
    static QString textKey(const QString& id, const QString& key) { return id + u'/' + key; }
    void adoptCompany(const Company& company);

    ApiClient& m_api;
    QPointer<WorkspaceContext> m_context;
    Company m_company;
    QString m_zone;
    const FeatureRegistry* m_features = nullptr;
    std::unique_ptr<LiveQuery<SettingsData>> m_query;
    std::int64_t m_filledGeneration = -1;

    int m_section = 0;
    bool m_narrow = false;
    QLabel* m_title = nullptr;
    QToolButton* m_refresh = nullptr;
    QWidget* m_navCard = nullptr;
    QWidget* m_chips = nullptr;
    QScrollArea* m_chipStrip = nullptr;
    std::vector<QPushButton*> m_navButtons;
    std::vector<QPushButton*> m_chipButtons;
    QStackedWidget* m_stack = nullptr;
    std::vector<QWidget*> m_pages;

    // Identity card state.
    IdentityForm m_form;
    std::optional<LegalForm> m_legalForm;
    bool m_companyDirty = false;
    bool m_savingCompany = false;
    bool m_applyingSheet = false;
    FieldErrors m_companyErrors;
    int m_sheetRevision = 0;
    QWidget* m_identityHost = nullptr;
    // The register search, and what was typed in it when the card is made again for a language.
    QPointer<QWidget> m_detect;
    std::optional<QString> m_detectText;
    std::map<QString, QLineEdit*> m_identityEdits;
    CompanySheetCard* m_sheetCard = nullptr;
    QPointer<QWidget> m_identitySaveHolder;

    // Settings cards state.
    std::map<QString, SettingValues> m_values;
    std::map<QString, QString> m_texts; // "<id>/<key>" -> typed text
    QSet<QString> m_dirtySubs;
    QSet<QString> m_savingSubs;
    QSet<QString> m_queuedSubs;
    std::map<QString, FieldErrors> m_subErrors;
    std::map<QString, Json> m_savedSettings; // section -> settings as the last save returned them
    QString m_vatRegime = QStringLiteral("quarterly");
    std::map<QString, QWidget*> m_subPages;
    // The keyboard's place on a settings page while its save keeps the controls off.
    FocusHold m_subFocus;
    std::map<QString, QPointer<QWidget>> m_saveHolders;
    std::map<int, QTabBar*> m_tabBars;
    std::map<int, QStackedWidget*> m_cardStacks;
    std::map<int, QWidget*> m_cardStates;
};

} // namespace kv
