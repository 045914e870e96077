#pragma once
// The company workspace: the one screen that hosts every view of a single dossier. It loads
// the dossier and chooses the fiscal year, then shows the dark navigation sidebar on the left
// and, on the right, the workspace bar and the view of the selected tab. Each view belongs to
// its own feature; the workspace decides which one is shown, what it is given and what happens
// when the view calls back.
//
// Only the desktop frame is built: the application's window is never narrower than 1024
// logical pixels, so the phone-sized layout never shows here.
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "features/workspace/logic/dossier_opener.h"
#include "features/workspace/logic/workspace_rules.h"
#include "kit/dock/sheet_dock.h"
#include "kit/navigation/sidebar.h"
#include "models/company.h"
#include "models/json_read.h"
#include "shell/shortcut_dispatcher.h"
#include "shell/workspace_context.h"

class QStackedLayout;
class QVBoxLayout;

namespace kv {

class TourHooks;

class ApiClient;
class ErrorMessage;
class FeatureRegistry;
class OfflineHub;
class Session;
namespace workspace {
class WorkspaceOffline;
}
class WorkspaceBar;
class WorkspaceViewStage;

class CompanyScreen : public QWidget {
    Q_OBJECT
public:
    // `features`: the registry whose tabs the workspace shows (it outlives the screen);
    // `session`: the signed-in user's, whose dock, usage log and logos the workspace uses (none:
    // a workspace shown alone); `offline`: the offline layer of this run (none: online only).
    CompanyScreen(ApiClient& api, const FeatureRegistry& features, Session* session, OfflineHub* offline,
                  DossierToken publicToken, std::optional<QString> initialTab = std::nullopt,
                  std::optional<QString> cloudQuery = std::nullopt, QWidget* parent = nullptr);
    // Opened from a screen above the dossier: the session is the one `scope`'s keeper holds,
    // and what the workspace opens in turn (the firm's dashboard, another dossier) gets `scope`.
    CompanyScreen(ApiClient& api, const FeatureRegistry& features, ScreenScope scope, DossierOpening opening,
                  QWidget* parent = nullptr);
    ~CompanyScreen() override;

    enum class Page { loading, failure, noFiscalYear, workspace };

    // ---- state, as the views and tests see it --------------------------------------------
    QString publicToken() const { return m_publicToken.text(); }
    const std::optional<Company>& company() const { return m_company; }
    const std::optional<FiscalYear>& fiscalYear() const { return m_fiscalYear; }
    const std::optional<QString>& error() const { return m_error; }
    const QString& tab() const { return m_tab; }
    QString cloudQuery() const { return m_cloudQuery; }
    bool draftsAllowed() const { return m_draftsAllowed; }
    int viewGeneration() const { return m_viewGeneration; }
    bool isSyncing() const { return m_syncing; }
    const std::optional<Json>& formerAccess() const { return m_former; }
    Page page() const { return m_page; }
    // What the views are handed of the signed-in user: the session, its dock, the offline layer.
    Session* session() const;
    SheetDock* dock() const { return m_dock; }
    OfflineHub* offline() const;
    // The tabs of the sidebar, top to bottom.
    std::vector<QString> order() const;
    // The sidebar's rows as last given to it.
    const QList<SidebarItem>& sidebarItems() const { return m_items; }
    // The view shown now and its identity ("<tab>-<generation>-<fiscal year id>").
    QWidget* currentView() const;
    QString currentViewIdentity() const;

    Sidebar* sidebar() const { return m_sidebar; }
    WorkspaceBar* bar() const { return m_bar; }
    ErrorMessage* failureNotice() const;

    // ---- what the sidebar, the shortcuts, the bar and the views call ---------------------
    // The only way the tab changes on request.
    void selectTab(const QString& tab);
    // Loads the dossier (also the failure notice's retry); only the latest load applies.
    QCoro::Task<void> load();
    QCoro::Task<void> refreshDraftMandate();
    // The guided tour's way to a tab: whether this dossier has it (it is then shown).
    QCoro::Task<bool> tourSelectTab(QString tab);
    QCoro::Task<void> syncBrevalund();
    QCoro::Task<void> managePeriods();
    void chooseFiscalYear(const FiscalYear& year);
    // Something saved changed the dossier (an entry, a reviewed import): the tab shown is made afresh.
    void afterEntry();
    QCoro::Task<void> afterYearEnd(FiscalYear year);
    void onCompanyChanged(const Company& company);
    void onDraftMandateLost();
    void listenToViews();
    // The offline data changed: list views reload, entry forms and the later tabs stay.
    void onLocalDataChanged();
    // Returns the navigator to its first route (the dossier list).
    void switchCompany();
    // Action id -> handler, as registered with the shortcut dispatcher.
    ShortcutHandlers shortcutActions();

Q_SIGNALS:
    // After every build of the workspace (state change, tab, fiscal year, load).
    void rebuilt();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The demo runs in a session of its own.
    bool inDemo() const;
    void buildFrame();
    void rebuild();
    void rebuildSidebar();
    void rebuildBar();
    void rebuildView();
    int windowWidth() const;
    void applySidebarLayout();
    bool hasRouteBelow() const;
    void closeWorkspace();
    QCoro::Task<void> loadFormer();
    void ensurePartyLogos();
    void registerRestorers();
    void unregisterRestorers();
    void restorePending();
    QCoro::Task<void> restoreTabSheet(QPointer<QObject> context, DockedSheet sheet);
    QCoro::Task<void> restoreUnavailable(QPointer<QObject> context, QString editorName);
    // Reopens a sheet through the reopener its feature registered for its kind.
    QCoro::Task<void> restoreThroughDoor(DockedSheet sheet);
    QCoro::Task<void> openMailReport();
    // The invitation of the client to the sibling product, from the narrow bar's menu.
    QCoro::Task<void> openActivation();
    // The open dossier's scope, as its views get it.
    DossierScope dossierScope() const;
    QWidget* viewFor(const QString& tab);

    ApiClient& m_api;
    QPointer<Session> m_session;
    QPointer<OfflineHub> m_hub;
    // What the screen that opened the workspace worked in (no keeper: a workspace shown alone).
    ScreenScope m_scope;
    DossierToken m_publicToken;

    std::optional<Company> m_company;
    std::optional<FiscalYear> m_fiscalYear;
    std::optional<QString> m_error;
    const FeatureRegistry& m_features;
    QString m_tab;
    QString m_cloudQuery;
    // What the views are made with; made with the first view, when the window's registry is known.
    QPointer<WorkspaceContext> m_context;
    bool m_draftsAllowed = false;
    bool m_minimizeOffered = false;
    QString m_trackedPath;
    int m_viewGeneration = 0;
    bool m_syncing = false;
    std::optional<Json> m_former;
    workspace::LoadGeneration m_loads;
    Page m_page = Page::loading;
    // The open dossier as the offline layer sees it.
    workspace::WorkspaceOffline* m_offline = nullptr;

    // ---- the frame -----------------------------------------------------------------------
    Sidebar* m_sidebar = nullptr;
    QWidget* m_column = nullptr;
    WorkspaceBar* m_bar = nullptr;
    QStackedLayout* m_body = nullptr;
    QWidget* m_loadingPage = nullptr;
    QWidget* m_noticePage = nullptr;
    QVBoxLayout* m_noticeLayout = nullptr;
    QPointer<ErrorMessage> m_notice;
    QString m_noticeKey;
    QWidget* m_viewPage = nullptr;
    QVBoxLayout* m_viewLayout = nullptr;
    QPointer<QWidget> m_formerBanner;
    WorkspaceViewStage* m_stage = nullptr;
    QList<QWidget*> m_corners;
    QString m_sidebarSignature;
    QList<SidebarItem> m_items;
    std::vector<QString> m_order;

    ShortcutScope* m_shortcuts = nullptr;
    std::vector<std::pair<QString, SheetDock::RestorerHandle>> m_restorers;
    // The signed-in user's dock when the workspace opened; gone with that user's session.
    QPointer<SheetDock> m_dock;
    bool m_shown = false;
    QPointer<TourHooks> m_tourHooks;
    // The notification bell of the title bar and the dashboard its panel leads to.
    void placeBell();
    void placeInbox();
    QCoro::Task<void> pushCompliance();
};

} // namespace kv
