#pragma once
// What the features bring to the shell. The shell knows no feature: each feature hands in its
// screens (the home screens and the screens links open), its workspace tab views, its commands
// (their keys, menu rows and palette rows), its link routes and the entry points other features
// open its views through, from its one registration function, before the root view is made. The
// shell then asks by name (screens, tabs, links) or by type (entry points); what nobody
// registered shows a plain page naming it (or, for links, does nothing).
//
// The application makes one registry (app_entry) and hands it to the root view, which makes
// it reachable from every widget of its window (`FeatureRegistry::of`); tests make their own.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <typeindex>
#include <vector>

#include <QCoro/QCoroTask>

#include "models/company.h"
#include "models/json_read.h"
#include "security/signin_links.h"
#include "shell/command_registration.h"
#include "shell/link_route.h"
#include "shell/shortcut_table.h"
#include "shell/workspace_context.h"
#include "util/workspace_tab.h"

namespace kv {

class ApiClient;
class DeviceOwnerCheck;
class OfflineHub;
// What a feature hands the offline layer (offline/offline_contract.h): only the registrations
// and the hub's maker need the whole of it.
struct OfflineContract;
class Session;
class SessionKeeper;

// The screens the root view itself opens by name: the home screens, the start animation, and
// what a sign-on link or a sign-in waiting for this device's approval opens. A feature's other
// screens are named in that feature's logic/ (under the same namespace), where those who open
// them find the name.
namespace screen_names {
inline constexpr QStringView login = u"login";
inline constexpr QStringView passwordChange = u"passwordChange";
inline constexpr QStringView companies = u"companies";
// The start animation; it is placed in front of the home screen and finishes itself (it is
// deleted once done, or closes when it emits QObject::destroyed).
inline constexpr QStringView splash = u"splash";
inline constexpr QStringView sso = u"sso";
inline constexpr QStringView approveLogin = u"approveLogin";
} // namespace screen_names

// What a screen is opened with; each screen takes the part it needs.
struct ScreenArguments {
    QString token;                          // a sign-on ticket, or the approval's token
    std::optional<QString> company;         // a dossier's public token
    std::optional<QString> name;            // the dossier's name, when a link resolved it
    std::optional<QString> tab;             // the workspace tab to open on (none: the user's home tab)
    std::optional<QString> search;          // a search text for the opened view
    std::optional<QString> firm;            // a firm's public token, for the firm's screens
    std::optional<Json> challenge;          // the approval's challenge as the poll delivered it
    DeviceOwnerCheck* ownerCheck = nullptr; // the check an approval must pass
    // What keeps the signed-in user's session: a screen takes its session from here and follows
    // it (none: a screen shown alone, without a session).
    SessionKeeper* sessions = nullptr;
    // The offline layer of this run, none when it works online only.
    OfflineHub* offline = nullptr;
};

// What the account menu is opened for: the dossier and fiscal year being worked on, none on
// the dossier list.
struct AccountMenuContext {
    std::optional<Company> company;
    std::optional<FiscalYear> fiscalYear;
    // The signed-in user's session and the offline layer of this run (none: online only).
    QPointer<Session> session;
    OfflineHub* offline = nullptr;
};

// A row a feature adds to the account menu, between the fixed rows of the user and the
// interface language (the user's own pages), or after the language (the interface's and the
// firm's pages). The row is offered only while `offered` answers true for where the menu
// opens (none: always);
// choosing it closes the menu, then calls `open` with a widget of the window it was chosen in.
struct AccountMenuRow {
    QString name;     // object name of the entry
    QString labelKey; // catalogue key of its text
    QString icon;     // Material icon name
    bool afterLanguage = false;
    std::function<bool(const AccountMenuContext& where)> offered;
    std::function<void(QWidget* context, ApiClient& api, const AccountMenuContext& where)> open;
    // A key the row's action answers to as well, shown after its label in brackets ("F1").
    QString keyCaption;
    // Set: the row opens a submenu of these rows beside itself instead of calling `open`.
    std::function<std::vector<AccountMenuRow>(const AccountMenuContext& where)> submenu;
};

class FeatureRegistry {
public:
    using ScreenFactory = std::function<QWidget*(ApiClient&, const ScreenArguments&)>;
    // A view of a dossier's workspace, made with what the workspace hands every view.
    using TabViewFactory = std::function<QWidget*(ApiClient&, WorkspaceContext&)>;

    // Made and undone where the contracts it holds are known whole.
    FeatureRegistry();
    ~FeatureRegistry();
    FeatureRegistry(const FeatureRegistry&) = delete;
    FeatureRegistry& operator=(const FeatureRegistry&) = delete;

    // The registry of the window `context` lies in: the one attached to it or to its nearest
    // ancestor; none outside a window that has one (a view shown alone in a test).
    static FeatureRegistry* of(const QObject* context);
    // Makes `registry` the one of `holder` and everything under it (none: detaches).
    static void attach(QObject* holder, FeatureRegistry* registry);

    void clear();

    // Screens, by name. A second registration under a name replaces the first.
    void addScreen(QStringView name, ScreenFactory factory);
    bool hasScreen(QStringView name) const;
    // The factory registered under `name` (none: nothing), for a registration that frames it.
    ScreenFactory screenFactory(QStringView name) const;
    // The screen made by its factory, or nullptr when none is registered (or it made none).
    QWidget* makeScreen(QStringView name, ApiClient& api, const ScreenArguments& arguments = {}) const;
    // The same, or the placeholder page named `name`.
    QWidget* screenOrPlaceholder(QStringView name, ApiClient& api, const ScreenArguments& arguments = {}) const;
    // The same from the registry of `context`'s window; the placeholder without one.
    static QWidget* screenOrPlaceholder(const QObject* context, QStringView name, ApiClient& api,
                                        const ScreenArguments& arguments = {});
    // The plain page that stands for a screen not yet available.
    static QWidget* placeholder(const QString& name);

    // Workspace tabs. A second registration under an id replaces the first.
    void addTab(TabSpec tab);
    // The view of a tab another feature registers (its label, key and place stay theirs); it
    // holds whichever of the two registrations comes first.
    void addTabView(const QString& id, TabViewFactory view);
    // Every registered tab, in registration order.
    const std::vector<TabSpec>& tabs() const { return m_tabs; }
    // The view of tab `id`, or nullptr when it has none (or is not registered).
    QWidget* makeTabView(const QString& id, ApiClient& api, WorkspaceContext& context) const;
    // Commands (command_registration.h). A second registration under an id replaces the first.
    void addCommand(CommandSpec command);
    // Every registered command, in registration order.
    const std::vector<CommandSpec>& commands() const { return m_commands; }
    // The shortcut table with the registered tabs' navigation rows and commands: the global rows,
    // then the tabs' (digit rows by digit, 1 to 9 then 0, then the others in sidebar order), then
    // the rest by their places.
    const std::vector<Shortcut>& shortcutRows() const { return m_shortcutRows; }
    // The rows of the table (and the window's own) that one key press could run at once: a
    // registration error, which the shell's tests report.
    std::vector<ShortcutClash> shortcutClashes() const;
    // The rows of the registry of `context`'s window; the fixed table without one.
    static const std::vector<Shortcut>& shortcutRowsOf(const QObject* context);

    // Sections of the dossier's settings tab, shown one under the other by rising order, for
    // the features that keep a card there until the settings view exists as a whole.
    void addSettingsSection(int order, TabViewFactory factory);
    bool hasSettingsSections() const { return !m_settingsSections.empty(); }
    // Every registered section made for the dossier, by rising order (factories that made none skipped).
    std::vector<QWidget*> makeSettingsSections(ApiClient& api, WorkspaceContext& context) const;
    // Those whose place lies in [from, to).
    std::vector<QWidget*> makeSettingsSections(ApiClient& api, WorkspaceContext& context, int from, int to) const;

    // Told of every followed dossier link before its workspace opens, so that a view can take
    // the link's start values (a search, a document to open) when it is made; they are the
    // user's, kept in the session the link was followed in.
    using CompanyLinkListener = std::function<void(Session& session, const QxPanelTarget&)>;
    void addCompanyLinkListener(CompanyLinkListener listener);
    void notifyCompanyLink(Session& session, const QxPanelTarget& target) const;

    // Links, by the pattern of their path (link_route.h). A second registration under a pattern
    // replaces the first.
    void addLinkRoute(LinkRoute route);
    // The route whose pattern `path` matches (the first registered), or none.
    const LinkRoute* linkRoute(QStringView path) const;
    const std::vector<LinkRoute>& linkRoutes() const { return m_linkRoutes; }
    // The handler of conversation links from outside (link_route.h); a second replaces the first.
    void setOpenLinkRoute(OpenLinkRoute route) { m_openLinkRoute = std::move(route); }
    // None while nobody registered one.
    const OpenLinkRoute* openLinkRoute() const { return m_openLinkRoute.handle ? &m_openLinkRoute : nullptr; }

    // Account menu rows, shown by rising order.
    void addAccountMenuRow(int order, AccountMenuRow row);
    // The rows offered now, by rising order.
    std::vector<AccountMenuRow> offeredAccountMenuRows(const AccountMenuContext& where) const;

    // How a sheet of a kind a feature docks (its review, its editor) is reopened over the
    // dossier's workspace from its draft data; completes when it closes again, answering whether
    // the dossier's data changed (the workspace then makes its view afresh). The workspace asks
    // by the sheet's kind; without a reopener the sheet waits in the dock.
    using SheetReopener =
        std::function<QCoro::Task<bool>(QObject* context, ApiClient& api, Company company, Json data)>;
    void addSheetReopener(const QString& kind, SheetReopener reopener);
    // The reopener of `kind`, or none.
    SheetReopener sheetReopener(const QString& kind) const;

    // Entry points: what one feature opens of another (a review, a sheet, a history) is a type
    // declared in the providing feature's logic/, provided here by that feature and found by
    // type. A second provider replaces the first; `find` answers none while nobody provides
    // it, and the caller then shows its stand-in.
    template <class Entry>
    void provide(Entry entry)
    {
        m_entryPoints[std::type_index(typeid(Entry))] = std::make_shared<Entry>(std::move(entry));
    }
    template <class Entry>
    const Entry* find() const
    {
        const auto found = m_entryPoints.find(std::type_index(typeid(Entry)));
        return found == m_entryPoints.end() ? nullptr : static_cast<const Entry*>(found->second.get());
    }
    // The same for a widget of a window with a registry (see `of`).
    template <class Entry>
    static const Entry* find(const QObject* context)
    {
        const FeatureRegistry* registry = of(context);
        return registry ? registry->find<Entry>() : nullptr;
    }

    // Layers a feature lays over the whole window for the signed-in user (the export jobs'
    // dock): made for each session with the shell as parent, above the screens and below the
    // app-lock gate, and deleted when the session goes. A layer places itself in its parent and
    // lets the clicks it does not take through.
    using SessionLayerFactory = std::function<QWidget*(QWidget* parent, Session& session, ApiClient& api)>;
    void addSessionLayer(SessionLayerFactory factory);
    const std::vector<SessionLayerFactory>& sessionLayers() const { return m_sessionLayers; }
    // The same while nobody is signed in (the sign-in screen's help): made when the window
    // starts signed out or a session ends, and deleted when a session begins.
    using SignedOutLayerFactory = std::function<QWidget*(QWidget* parent, ApiClient& api)>;
    void addSignedOutLayer(SignedOutLayerFactory factory);
    const std::vector<SignedOutLayerFactory>& signedOutLayers() const { return m_signedOutLayers; }

    // What the offline layer must know of a feature (its downloads, queued writes and
    // optimistic records), one contract per feature or planned feature; the application hands
    // them to the offline hub it makes.
    void addOfflineContract(OfflineContract contract);
    const std::vector<OfflineContract>& offlineContracts() const { return m_offlineContracts; }

private:
    std::map<QString, ScreenFactory> m_screens;
    std::vector<TabSpec> m_tabs;
    std::map<QString, TabViewFactory> m_tabViews;
    std::vector<Shortcut> m_shortcutRows = Shortcuts::table();
    std::multimap<int, TabViewFactory> m_settingsSections;
    std::multimap<int, AccountMenuRow> m_accountMenuRows;
    std::vector<CommandSpec> m_commands;
    std::vector<LinkRoute> m_linkRoutes;
    OpenLinkRoute m_openLinkRoute;
    std::vector<CompanyLinkListener> m_companyLinkListeners;
    std::map<std::type_index, std::shared_ptr<const void>> m_entryPoints;
    std::map<QString, SheetReopener> m_sheetReopeners;
    std::vector<OfflineContract> m_offlineContracts;
    std::vector<SessionLayerFactory> m_sessionLayers;
    std::vector<SignedOutLayerFactory> m_signedOutLayers;
};

} // namespace kv
