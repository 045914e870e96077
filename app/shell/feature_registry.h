#pragma once
// What the features bring to the shell. The shell knows no feature: each feature hands in its
// screens (the home screens and the screens links open), its workspace tab views, its palette
// commands and its quick-open views, from its one registration function, before the root view
// is made. The shell then asks by name; what nobody registered shows a plain page naming it
// (or, for links, does nothing).
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "kit/navigation/quick_open.h"
#include "models/company.h"
#include "models/json_read.h"
#include "security/signin_links.h"

namespace kv {

class ApiClient;
class DeviceOwnerCheck;
class Session;

// The screens the shell asks for by name (root view, link handlers, dossier list).
namespace screen_names {
inline constexpr QStringView login = u"login";
inline constexpr QStringView passwordChange = u"passwordChange";
inline constexpr QStringView companies = u"companies";
// The start animation; it is placed in front of the home screen and finishes itself (it is
// deleted once done, or closes when it emits QObject::destroyed).
inline constexpr QStringView splash = u"splash";
inline constexpr QStringView sso = u"sso";
inline constexpr QStringView messenger = u"messenger";
inline constexpr QStringView company = u"company";
inline constexpr QStringView approveLogin = u"approveLogin";
} // namespace screen_names

// What a screen is opened with; each screen takes the part it needs.
struct ScreenArguments {
    QString token;                          // a sign-on ticket, or the approval's token
    std::optional<QString> company;         // a dossier's public token
    std::optional<QString> name;            // the dossier's name, when a link resolved it
    std::optional<int> tab;                 // the workspace tab to open on (none: the user's home tab)
    std::optional<QString> search;          // a search text for the opened view
    std::optional<Json> challenge;          // the approval's challenge as the poll delivered it
    DeviceOwnerCheck* ownerCheck = nullptr; // the check an approval must pass
};

// What the workspace gives the view of a tab; each view takes the part its tab needs.
struct TabViewInputs {
    int tab = 17;
    Company company;
    std::optional<FiscalYear> fiscalYear;
    QString cloudQuery;
    // The workspace's own tab change.
    std::function<void(int)> selectTab;
    // After a booking: the current view is replaced by a fresh one.
    std::function<void()> afterEntry;
    // The entry forms were put in the dock: back to the dashboard.
    std::function<void()> onMinimised;
    // After a year-end closing, with the year to move to.
    std::function<void(const FiscalYear&)> afterYearEnd;
    // The settings view changed the dossier.
    std::function<void(const Company&)> onCompanyChanged;
    // The drafts view lost its mandate.
    std::function<void()> onDraftMandateLost;
    // The messenger hands a search text to the cloud view.
    std::function<void(const QString&)> openCloudSearch;
};

// A row a feature adds to the command palette: it is offered while the dispatcher has a
// handler for its id (the feature's view installs one while it is shown).
struct PaletteCommand {
    QString id;
    QString labelKey; // catalogue key of the row's text
};

// What the account menu is opened for: the dossier and fiscal year being worked on, none on
// the dossier list.
struct AccountMenuContext {
    std::optional<Company> company;
    std::optional<FiscalYear> fiscalYear;
};

// A row a feature adds to the account menu, between the fixed rows of the user and the
// interface language. The row is offered only while `offered` answers true (none: always);
// choosing it closes the menu, then calls `open` with a widget of the window it was chosen in.
struct AccountMenuRow {
    QString name;     // object name of the entry
    QString labelKey; // catalogue key of its text
    QString icon;     // Material icon name
    std::function<bool()> offered;
    std::function<void(QWidget* context, ApiClient& api, const AccountMenuContext& where)> open;
};

class FeatureRegistry {
public:
    using ScreenFactory = std::function<QWidget*(ApiClient&, const ScreenArguments&)>;
    using TabViewFactory = std::function<QWidget*(ApiClient&, const TabViewInputs&)>;

    // Filled once before the root view is made; tests clear it and register what they show.
    static FeatureRegistry& instance();
    void clear();

    // Screens, by name. A second registration under a name replaces the first.
    void addScreen(QStringView name, ScreenFactory factory);
    bool hasScreen(QStringView name) const;
    // The screen made by its factory, or nullptr when none is registered (or it made none).
    QWidget* makeScreen(QStringView name, ApiClient& api, const ScreenArguments& arguments = {}) const;
    // The same, or the placeholder page named `name`.
    QWidget* screenOrPlaceholder(QStringView name, ApiClient& api, const ScreenArguments& arguments = {}) const;
    // The plain page that stands for a screen not yet available.
    static QWidget* placeholder(const QString& name);

    // Workspace tab views, by tab index.
    void addTabView(int tab, TabViewFactory factory);
    // The view of `inputs.tab`, or nullptr when no feature shows that tab.
    QWidget* makeTabView(ApiClient& api, const TabViewInputs& inputs) const;

    // Sections of the dossier's settings tab, shown one under the other by rising order, for
    // the features that keep a card there until the settings view exists as a whole.
    void addSettingsSection(int order, TabViewFactory factory);
    bool hasSettingsSections() const { return !m_settingsSections.empty(); }
    // Every registered section made for `inputs`, by rising order (factories that made none skipped).
    std::vector<QWidget*> makeSettingsSections(ApiClient& api, const TabViewInputs& inputs) const;

    // Told of every followed dossier link before its workspace opens, so that a view can take
    // the link's start values (a search, a document to open) when it is made; they are the
    // user's, kept in the session the link was followed in.
    using CompanyLinkListener = std::function<void(Session& session, const QxPanelTarget&)>;
    void addCompanyLinkListener(CompanyLinkListener listener);
    void notifyCompanyLink(Session& session, const QxPanelTarget& target) const;

    // Account menu rows, shown by rising order.
    void addAccountMenuRow(int order, AccountMenuRow row);
    // The rows offered now, by rising order.
    std::vector<AccountMenuRow> offeredAccountMenuRows() const;

    void addPaletteCommand(PaletteCommand command);
    const std::vector<PaletteCommand>& paletteCommands() const { return m_paletteCommands; }

    // The kit's quick-open seams (a third party's sheet, an entry's zoom), filled by the
    // feature that owns those views.
    void setThirdPartySheet(QuickOpenViews::ThirdPartySheet sheet);
    void setEntryZoom(QuickOpenViews::EntryZoom zoom);
    void setSubjectHistory(QuickOpenViews::SubjectHistory history);

private:
    std::map<QString, ScreenFactory> m_screens;
    std::map<int, TabViewFactory> m_tabViews;
    std::multimap<int, TabViewFactory> m_settingsSections;
    std::multimap<int, AccountMenuRow> m_accountMenuRows;
    std::vector<PaletteCommand> m_paletteCommands;
    std::vector<CompanyLinkListener> m_companyLinkListeners;
};

} // namespace kv
