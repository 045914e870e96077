/*
 * Runs the workspace of one dossier: a sidebar of tabs, a bar, and a stage that holds the current
 * tab's view. Handlers change a few shared members (dossier, fiscal year, tab, error, view
 * generation) and then call rebuild(), which derives the page, sidebar, bar and view from them. A
 * view is made again only when its identity string changes, so raising m_viewGeneration before
 * rebuild() is the way to force fresh data. Requests are coroutines that check after each wait
 * that the screen still exists; those that fetch the dossier also hold a ticket of m_loads, so an
 * overtaken answer is dropped. Views talk back through the WorkspaceContext, and docked sheets
 * return through restorers registered with the session's dock.
 */
#include "features/workspace/ui/company_screen.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QPainter>
#include <QPainterPath>
#include <QStackedLayout>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "features/messenger/logic/messenger_events.h"
#include "features/messenger/logic/messenger_inbox_entry.h"
#include "features/workspace/logic/sibling_activation_entry.h"
#include "features/workspace/logic/sidebar_address_entry.h"
#include "features/workspace/logic/workspace_events.h"
#include "features/workspace/logic/workspace_offline.h"
#include "features/workspace/logic/workspace_screens.h"
#include "features/workspace/ui/fiscal_year_dialog.h"
#include "features/workspace/ui/workspace_bar.h"
#include "features/workspace/ui/workspace_views.h"
#include "kit/controls/kit_style.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/motion.h"
#include "kit/controls/offline_marks.h"
#include "kit/controls/party_avatar.h"
#include "kit/controls/small_controls.h"
#include "kit/controls/spinner.h"
#include "kit/icons/icon.h"
#include "kit/navigation/help_link.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/sidebar.h"
#include "kit/navigation/tour_anchor.h"
#include "kit/navigation/tour_hooks.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "local_export/scope.h"
#include "offline/offline_hub.h"
#include "security/screen_tracker.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "services/endpoints/companies.h"
#include "services/endpoints/drafts.h"
#include "services/endpoints/integrations.h"
#include "services/endpoints/third_parties.h"
#include "services/endpoints/transfer.h"
#include "session/session.h"
#include "shell/account_menu.h"
#include "shell/compliance_door.h"
#include "shell/feature_registry.h"
#include "shell/mail_report_door.h"
#include "shell/offline_strip.h"
#include "shell/session_parts.h"
#include "shell/shortcut_table.h"
#include "shell/window_inset.h"
#include "theme/palette.h"
#include "theme/theme.h"
#include "theme/tones.h"
#include "util/app_preferences.h"
#include "util/async.h"
#include "util/screen_action.h"

Q_LOGGING_CATEGORY(lcWorkspace, "kv.workspace")

namespace kv {

using namespace Qt::StringLiterals;

namespace {

// The dark colour that joins the sidebar: the page behind the rounded right column.
const QColor kFrameColour = QColor::fromRgba(tone::kNight);
// Shared by the size of the corner widgets, the circle they cut out and the place of the lower
// corner in eventFilter, which have to agree.
constexpr int kColumnRadius = 18;
constexpr std::chrono::milliseconds kMessageTime{4000};
constexpr int kViewMotionMs = 260;
// A share of the stage's height: on a stage 800 pixels high the new view starts int(9.6) = 9
// pixels below its place.
constexpr double kViewRise = 0.012;

// The tabs of the entry forms; a docked form of either kind reopens there.
constexpr QStringView kInvoiceEntryTab = u"invoice";
constexpr QStringView kMiscEntryTab = u"misc";

// The token is taken by value so that it lives in the coroutine's frame; a reference to the
// caller's string could dangle once the request suspends. The client is not owned and has to
// outlive the request.
QCoro::Task<std::vector<Json>> fetchLogos(ApiClient* api, QString token)
{
    ApiClientThirdParties& parties = api->thirdParties();
    co_return co_await parties.thirdPartyLogos(DossierToken{std::move(token)});
}

// Paints the frame colour outside a quarter circle, over the right column's left corners, so
// the column reads as a sheet with rounded corners on the dark frame.
class ColumnCorner : public QWidget {
public:
    ColumnCorner(bool top, QWidget* parent) : QWidget(parent), m_top(top)
    {
        // The square lies over the column's content, so without this it would swallow clicks meant
        // for what is beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedSize(kColumnRadius, kColumnRadius);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath outside;
        outside.addRect(QRectF(rect()));
        QPainterPath round;
        const double d = 2.0 * kColumnRadius;
        // The circle is 36 wide against a square of 18, so one quarter of it falls inside. For the
        // top corner its centre is (18, 18); for the bottom one the shift of -18 puts the centre
        // at (18, 0). What remains after the subtraction is the sliver at the outer left corner.
        round.addEllipse(QRectF(0, m_top ? 0 : -kColumnRadius, d, d));
        p.fillPath(outside.subtracted(round), kFrameColour);
    }

private:
    bool m_top;
};

} // namespace

// The view area: holds the current view and, while a new one arrives, lets it fade in and rise
// from slightly below while the outgoing view fades out beneath it.
class WorkspaceViewStage : public QWidget {
public:
    explicit WorkspaceViewStage(QWidget* parent) : QWidget(parent) { setObjectName(u"viewStage"_s); }

    QWidget* current() const { return m_current; }
    QString key() const { return m_key; }

    // Takes over `view` by making the stage its parent. The view shown so far becomes the outgoing
    // one and is deleted when the change settles. The caller is expected to pass a new widget with
    // the key that describes it, as rebuildView does.
    void present(QWidget* view, const QString& key)
    {
        // The keyboard follows the view when it was in the one leaving (or nowhere): left to
        // the hidden view's tab chain, or dropped with a view replaced mid-animation, it would
        // end outside the workspace and its shortcuts would stop answering.
        QWidget* focus = QApplication::focusWidget();
        const bool keyboardFollows = !focus || focus == this || isAncestorOf(focus);
        // At most two views are kept. If C arrives while B is still fading in over A, A is deleted
        // here, B becomes the outgoing view and C the current one.
        if (m_outgoing)
            m_outgoing->deleteLater();
        m_outgoing = m_current;
        m_current = view;
        m_key = key;
        view->setParent(this);
        // The stage has no layout, so the size is set by hand here, in resizeEvent and in
        // settle().
        view->setGeometry(rect());
        view->show();
        view->raise();
        if (keyboardFollows) {
            if (QWidget* stop = firstTabStop(view))
                stop->setFocus(Qt::OtherFocusReason);
            else
                setFocus(Qt::OtherFocusReason);
        }
        // The running animation has to stop before new effects are set below: setGraphicsEffect
        // deletes the widget's earlier effect, and the old callback still holds a plain pointer to
        // it.
        if (m_anim) {
            m_anim->stop();
            m_anim->deleteLater();
            m_anim = nullptr;
        }
        const int ms = kit::motion(kViewMotionMs);
        // With motion turned off, with no earlier view, or while the stage is hidden, the change
        // is made at once. The first view therefore appears at full opacity.
        if (ms == 0 || !m_outgoing || !isVisible()) {
            settle();
            return;
        }
        auto* fadeIn = new QGraphicsOpacityEffect(view);
        setFadeOpacity(fadeIn, 0);
        view->setGraphicsEffect(fadeIn);
        auto* fadeOut = new QGraphicsOpacityEffect(m_outgoing);
        setFadeOpacity(fadeOut, 1);
        m_outgoing->setGraphicsEffect(fadeOut);
        m_anim = new QVariantAnimation(this);
        m_anim->setStartValue(0.0);
        m_anim->setEndValue(1.0);
        m_anim->setDuration(ms);
        m_anim->setEasingCurve(kit::standardCurve());
        // One value drives all three changes. On a stage 800 high, t = 0 gives opacities 0 and 1
        // with an offset of 9; t = 0.5 gives 0.5 and 0.5 with an offset of 4; t = 1 gives 1 and 0
        // with no offset.
        connect(m_anim, &QVariantAnimation::valueChanged, this, [this, fadeIn, fadeOut](const QVariant& v) {
            const double t = v.toDouble();
            setFadeOpacity(fadeIn, t);
            setFadeOpacity(fadeOut, 1 - t);
            if (m_current)
                m_current->move(0, int((1 - t) * kViewRise * height()));
        });
        connect(m_anim, &QVariantAnimation::finished, this, [this] { settle(); });
        m_anim->start();
    }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        // Both views follow the stage, since the outgoing one can still be visible in the middle
        // of a fade.
        for (QWidget* w : {m_current.data(), m_outgoing.data()})
            if (w)
                w->setGeometry(rect());
    }

private:
    // Brings the stage to its resting state, with or without an animation before it. The outgoing
    // view goes through deleteLater because it may be on the call stack: a view that asks for
    // another tab leads through selectTab and rebuild to here. Clearing the effect lets the
    // current view paint directly again.
    void settle()
    {
        if (m_outgoing) {
            m_outgoing->hide();
            m_outgoing->deleteLater();
        }
        m_outgoing = nullptr;
        if (m_current) {
            m_current->setGraphicsEffect(nullptr);
            m_current->setGeometry(rect());
        }
        if (m_anim) {
            m_anim->deleteLater();
            m_anim = nullptr;
        }
    }

    // Guarded pointers, as a view can be destroyed by others while the stage still refers to it;
    // they then read as null.
    QPointer<QWidget> m_current;
    QPointer<QWidget> m_outgoing;
    QString m_key;
    QVariantAnimation* m_anim = nullptr;
};

CompanyScreen::CompanyScreen(ApiClient& api, const FeatureRegistry& features, ScreenScope scope, DossierOpening opening,
                             QWidget* parent)
    : CompanyScreen(api, features, scope.session(), scope.offline, std::move(opening.dossier), std::move(opening.tab),
                    std::move(opening.search), parent)
{
    // The delegated constructor has already run with a scope that holds the offline hub but no
    // sessions. The full scope is set here, before the callbacks for the bell and the compliance
    // page can read it.
    m_scope = scope;
}

CompanyScreen::CompanyScreen(ApiClient& api, const FeatureRegistry& features, Session* session, OfflineHub* offline,
                             DossierToken publicToken, std::optional<QString> initialTab,
                             std::optional<QString> cloudQuery, QWidget* parent)
    : QWidget(parent), m_api(api), m_session(session), m_hub(offline), m_scope{.sessions = nullptr, .offline = offline},
      m_publicToken(std::move(publicToken)), m_features(features)
{
    setObjectName(u"companyScreen"_s);
    qCDebug(lcUi).noquote() << "workspace open" << m_publicToken;
    m_tab = initialTab ? *initialTab
                       : workspace::homeTabOrDefault(m_features.tabs(), AppPreferences::instance().current().homeTab);
    m_cloudQuery = cloudQuery.value_or(QString());
    // Opened on the drafts tab: its row shows at once; the mandate check may take it away.
    m_draftsAllowed = initialTab == workspace::tab_id::drafts;

    // The order matters: the listeners further down use m_sidebar and rebuild(), and selectTab()
    // uses m_offline, so the frame and the offline part exist before the sidebar's selection is
    // connected.
    buildFrame();
    m_offline = new workspace::WorkspaceOffline(
        m_hub, m_publicToken, [this] { onLocalDataChanged(); }, this);

    // The signed-in user's dock; the workspace of a user who signed out docks nothing more.
    m_dock = m_session ? &sessionDock(*m_session) : nullptr;
    m_shortcuts = new ShortcutScope(this, shortcutActions());
    if (m_dock) {
        // The comparison is true exactly when the table is out of date: minimise is offered while
        // no editor is live, or not offered while one is. Other changes of the dock leave the
        // handlers alone.
        connect(m_dock, &SheetDock::changed, this, [this] {
            if (m_shortcuts && m_dock && m_minimizeOffered == m_dock->liveIds().isEmpty())
                m_shortcuts->setHandlers(shortcutActions());
        });
        m_dock->setCurrentCompanyToken(m_publicToken.text(), this);
        qCDebug(lcUi).noquote() << "workspace dock" << m_publicToken;
    }
    registerRestorers();

    // An empty signature makes rebuildSidebar() set the items anew, even if the texts happen to
    // read the same in the new language.
    AppLocale::instance().code.listen(this, [this](const QString&) {
        m_sidebarSignature.clear();
        rebuild();
    });
    rebuild();
    connect(&m_api, &ApiClient::demoChanged, this, &CompanyScreen::rebuild);
    AppPreferences::instance().state.listen(this, [this](const AppPreferencesState&) { applySidebarLayout(); });
    // The sidebar takes the inset directly, while the bar gets it through rebuild().
    WindowInset::instance().inset.listen(this, [this](int inset) {
        m_sidebar->setTopInset(inset);
        rebuild();
    });
    // The row is an index into m_order as rebuildSidebar() last set it. The range test drops -1
    // and any row past the end.
    connect(m_sidebar, &Sidebar::selectionRequested, this, [this](int row) {
        if (row >= 0 && row < int(m_order.size()))
            selectTab(m_order[std::size_t(row)]);
    });
    connect(m_sidebar, &Sidebar::collapsedChoiceRequested, this,
            [](bool collapsed) { AppPreferences::instance().setSidebarCollapsed(collapsed); });

    launch(
        [self = QPointer<CompanyScreen>(this)]() -> QCoro::Task<void> {
            if (self)
                co_await self->load();
        },
        u"workspace load"_s);
    // Work that needs the first frame: the logo table and the former-firm access.
    QTimer::singleShot(0, this, [this] {
        ensurePartyLogos();
        launch(
            [self = QPointer<CompanyScreen>(this)]() -> QCoro::Task<void> {
                if (self)
                    co_await self->loadFormer();
            },
            u"workspace former access"_s);
    });
}

// The dock, the tour hooks and the session's tracker are not owned by this screen, so what was
// registered with them has to be withdrawn while its members still exist.
CompanyScreen::~CompanyScreen()
{
    // Late answers of requests started earlier find a stale ticket and are dropped.
    m_loads.invalidate();
    m_offline->close();
    // Set at the first show; a workspace that was never shown has no hook to withdraw and
    // announces no closing.
    if (m_tourHooks) {
        m_tourHooks->setSelectTab(this, {});
        Q_EMIT m_tourHooks->companyClosed();
    }
    unregisterRestorers();
    if (m_dock)
        m_dock->clearCurrentCompanyToken(this);
    // Back on the dossier list, the help's page is that of the list.
    setHelpContext(QStringLiteral("getting-started/companies"));
    qCDebug(lcUi).noquote() << "workspace closed";
    // Back on the dossier list.
    if (m_session)
        m_session->screenTracker().track(u"getting-started/companies"_s);
}

// ---- the frame -------------------------------------------------------------------------------

void CompanyScreen::buildFrame()
{
    // The sidebar stands on the left. The column on the right stacks the bar, the offline banner
    // and a body of three pages (loading, notice, view), of which rebuild() shows one.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    m_sidebar = new Sidebar(this);
    m_sidebar->setObjectName(u"company.sidebar"_s);
    setTourAnchor(m_sidebar, u"company.sidebar"_s);
    m_sidebar->setTopInset(WindowInset::instance().inset.value());
    const QString version = QCoreApplication::applicationVersion();
    if (!version.isEmpty())
        m_sidebar->setFooter(u"Kestravon v"_s + version);
    // Once the screen stands in its window, where the registry is found.
    QTimer::singleShot(0, m_sidebar, [this, version] {
        const auto* address = FeatureRegistry::find<SidebarAddressEntry>(this);
        if (!address || !address->follow || !m_session || version.isEmpty())
            return;
        // The address may arrive after the sidebar is gone, so the callback holds a guarded
        // pointer and the version by value.
        QPointer<Sidebar> sidebar(m_sidebar);
        address->follow(m_api, *m_session, m_sidebar, [sidebar, version](QString line) {
            if (sidebar)
                sidebar->setFooter(u"Kestravon v"_s + version, line);
        });
    });
    row->addWidget(m_sidebar);

    m_column = new QWidget(this);
    m_column->setObjectName(u"workspaceColumn"_s);
    m_column->setAutoFillBackground(false);
    row->addWidget(m_column, 1);
    auto* column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // These callbacks may hold `this` directly, because the bar is a descendant of the screen and
    // dies with it. The coroutines they start can outlast the screen and so hold a QPointer
    // instead.
    WorkspaceBarActions actions;
    actions.back = [this] { closeWorkspace(); };
    actions.fiscalYearChosen = [this](const FiscalYear& year) { chooseFiscalYear(year); };
    actions.managePeriods = [this] {
        launch(
            [self = QPointer<CompanyScreen>(this)]() -> QCoro::Task<void> {
                if (self)
                    co_await self->managePeriods();
            },
            u"workspace periods"_s);
    };
    actions.sync = [this] {
        launch(
            [self = QPointer<CompanyScreen>(this)]() -> QCoro::Task<void> {
                if (self)
                    co_await self->syncBrevalund();
            },
            u"workspace sync"_s);
    };
    actions.mailReport = [this] {
        launch(
            [self = QPointer<CompanyScreen>(this)]() -> QCoro::Task<void> {
                if (self)
                    co_await self->openMailReport();
            },
            u"workspace mail report"_s);
    };
    actions.activation = [this] {
        launch(
            [self = QPointer<CompanyScreen>(this)]() -> QCoro::Task<void> {
                if (self)
                    co_await self->openActivation();
            },
            u"workspace activation"_s);
    };
    m_bar = new WorkspaceBar(std::move(actions), m_session, m_column);
    auto* account = new AccountMenuButton(m_api);
    account->setSession(m_session);
    account->setOfflineHub(m_hub);
    m_bar->setAccountButton(account);
    column->addWidget(m_bar);
    column->addWidget(makeOfflineBanner(
        m_hub, [this] { return Session::zoneOf(m_session); }, this));

    auto* body = new QWidget(m_column);
    body->setObjectName(u"workspaceBody"_s);
    m_body = new QStackedLayout(body);
    column->addWidget(body, 1);

    m_loadingPage = centredSpinner(body);
    m_loadingPage->setObjectName(u"workspaceLoading"_s);
    m_body->addWidget(m_loadingPage);

    m_noticePage = new QWidget(body);
    m_noticePage->setObjectName(u"workspaceNotice"_s);
    m_noticeLayout = new QVBoxLayout(m_noticePage);
    m_noticeLayout->setContentsMargins(0, 0, 0, 0);
    m_body->addWidget(m_noticePage);

    m_viewPage = new QWidget(body);
    m_viewPage->setObjectName(u"workspaceViewPage"_s);
    m_viewLayout = new QVBoxLayout(m_viewPage);
    m_viewLayout->setContentsMargins(0, 0, 0, 0);
    m_viewLayout->setSpacing(0);
    m_stage = new WorkspaceViewStage(m_viewPage);
    m_viewLayout->addWidget(m_stage, 1);
    m_body->addWidget(m_viewPage);

    // Top first, then bottom: eventFilter() relies on that order. The corners are in no layout and
    // are placed when the column is resized.
    for (bool top : {true, false}) {
        auto* corner = new ColumnCorner(top, m_column);
        m_corners << corner;
    }
    m_column->installEventFilter(this);
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, qOverload<>(&QWidget::update));
    // No dossier is loaded yet, so this first pass shows the loading page and hides the sidebar,
    // the corners and the bar.
    rebuild();
}

int CompanyScreen::windowWidth() const
{
    // A widget outside any window is its own window(); its own width is then all there is to go
    // by.
    const QWidget* top = window();
    return top && top != this ? top->width() : width();
}

bool CompanyScreen::hasRouteBelow() const
{
    const Navigator* nav = Navigator::of(this);
    if (!nav)
        return false;
    const Route* own = nav->routeOf(this);
    if (!own)
        return false;
    const auto& routes = nav->routes();
    // With the list first and the workspace above it the answer is true; when the workspace is
    // itself the first route it is false, and the bar shows no way back.
    return !routes.empty() && routes.front() != own;
}

void CompanyScreen::closeWorkspace()
{
    Navigator* nav = Navigator::of(this);
    if (!nav)
        return;
    if (Route* own = nav->routeOf(this))
        own->close();
}

// Asks for the way back to the first route, where closeWorkspace() closes just the workspace's own
// route.
void CompanyScreen::switchCompany()
{
    if (Navigator* nav = Navigator::of(this))
        nav->popToFirst();
}

void CompanyScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The dark frame belongs to the workspace page alone. On the other pages the sidebar and the
    // corners are hidden, so the ordinary background fills the whole screen.
    p.fillRect(rect(), m_page == Page::workspace ? kFrameColour : Palette::current().background());
    // The right column's sheet, in the page colour of the theme.
    if (m_column)
        p.fillRect(m_column->geometry(), Palette::current().background());
}

void CompanyScreen::applySidebarLayout()
{
    // Decided against the window's width: nothing to decide before the workspace is in one, and
    // a first decision made against a guess would animate the sidebar at the first show.
    if (window() == this)
        return;
    m_sidebar->setLayoutInputs(AppPreferences::instance().current().sidebarCollapsed, windowWidth());
}

void CompanyScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    applySidebarLayout();
    // The bar's layout depends on the window's width, so it is worked out again at each resize.
    rebuildBar();
}

bool CompanyScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_column && event->type() == QEvent::Resize && m_corners.size() == 2) {
        m_corners[0]->move(0, 0);
        // The lower corner sits at the column's height less 18, for example 582 in a column of
        // 600. The limit keeps it at 0 while the column is lower than the corner.
        m_corners[1]->move(0, std::max(0, m_column->height() - kColumnRadius));
        for (QWidget* corner : m_corners)
            corner->raise();
    }
    return QWidget::eventFilter(watched, event);
}

void CompanyScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Done once, at the first show, because the navigator, the registry and the tour hooks are
    // looked up from the widget's place in the window. The layout and the rebuild below run at
    // each show.
    if (!m_shown) {
        m_shown = true;
        if (Navigator* nav = Navigator::of(this))
            connect(nav, &Navigator::topmostChanged, this, [this] { rebuildBar(); });
        placeBell();
        // The way back into a tour left unfinished, at the sidebar's foot.
        if (const auto* views = FeatureRegistry::find<TourViews>(this); views && views->resumeButton)
            m_sidebar->setBottomWidget(views->resumeButton(m_sidebar));
        m_tourHooks = TourHooks::of(this);
        // The hook calls the screen without testing the pointer, so it relies on the destructor
        // withdrawing it.
        m_tourHooks->setSelectTab(this, [self = QPointer<CompanyScreen>(this)](QString tab) -> QCoro::Task<bool> {
            return self->tourSelectTab(std::move(tab));
        });
    }
    applySidebarLayout();
    rebuild();
}

void CompanyScreen::placeInbox()
{
    const auto* entry = FeatureRegistry::find<MessengerInboxEntry>(this);
    // The test for an existing button keeps a repeated call from adding a second one.
    if (!entry || !entry->button || m_bar->inbox())
        return;
    QWidget* button = entry->button(m_api, {.session = m_session, .tickers = {}}, m_bar);
    // The guided tour points at the way into the firm's messenger from here.
    setTourAnchor(button, u"tour2.messenger_inbox"_s);
    m_bar->setInbox(button);
}

void CompanyScreen::placeBell()
{
    placeInbox();
    const auto* entry = FeatureRegistry::find<ComplianceEntry>(this);
    if (!entry || !entry->bell)
        return;
    ComplianceBellHost host;
    host.iconSize = 18;
    host.session = m_session;
    host.offline = m_hub;
    host.openAlerts = [this] { launch(pushCompliance(), u"compliance dashboard"_s); };
    host.openDossier = [this](const DossierToken& dossier) {
        // A notification about the dossier already open only changes the tab; one about another
        // dossier goes through the opener, if a feature provides it.
        if (dossier == m_publicToken) {
            selectTab(u"compliance"_s);
            return;
        }
        if (const auto* opener = FeatureRegistry::find<DossierOpener>(this))
            launch(opener->open(this, m_api, m_scope,
                                {.dossier = dossier, .tab = u"compliance"_s, .search = std::nullopt}),
                   u"dossier from a notification"_s);
    };
    m_bar->setBell(entry->bell(m_api, std::move(host), m_bar));
}

QCoro::Task<void> CompanyScreen::pushCompliance()
{
    Navigator* nav = Navigator::of(this);
    if (!nav)
        co_return;
    // The firm is left unset, which the compliance screen takes as the user's own.
    ScreenArguments arguments;
    arguments.sessions = m_scope.sessions;
    arguments.offline = m_hub;
    QWidget* page = FeatureRegistry::screenOrPlaceholder(this, screen_names::complianceAlerts, m_api, arguments);
    (void)co_await nav->pushPage(page, u"complianceAlerts"_s);
}

void CompanyScreen::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A new parent can change both the window's width and whether a route lies below, and the bar
    // shows both.
    if (event->type() == QEvent::ParentChange)
        rebuildBar();
}

// ---- building --------------------------------------------------------------------------------

std::vector<QString> CompanyScreen::order() const
{
    return workspace::sidebarOrder(
        m_features.tabs(), workspace::sidebarInputs(m_company ? &*m_company : nullptr, m_draftsAllowed, inDemo()));
}

Session* CompanyScreen::session() const { return m_session; }

OfflineHub* CompanyScreen::offline() const { return m_hub; }

// Without a session there is no demo.
bool CompanyScreen::inDemo() const { return m_session && m_session->demo().active.value(); }

ErrorMessage* CompanyScreen::failureNotice() const { return m_notice.data(); }

QWidget* CompanyScreen::currentView() const { return m_stage ? m_stage->current() : nullptr; }

QString CompanyScreen::currentViewIdentity() const { return m_stage ? m_stage->key() : QString(); }

// The one place where the members become what is seen. It may be called at any time and as often
// as wanted: the notice, the sidebar's items and the view are each replaced only when their key,
// signature or identity differs from the last one.
void CompanyScreen::rebuild()
{
    // buildFrame() has not yet made the pages.
    if (!m_body)
        return;
    // The usage log hears of the tab shown, once per change of its help page.
    if (const QString path = workspace::helpPathFor(m_features.tabs(), m_tab); path != m_trackedPath) {
        m_trackedPath = path;
        if (m_session)
            m_session->screenTracker().track(path);
        setHelpContext(path);
    }
    // The error comes first, so a failed reload covers a dossier that is already loaded. Only a
    // later load() that succeeds clears it, which is what the retry on the failure page starts.
    if (m_error)
        m_page = Page::failure;
    else if (!m_company)
        m_page = Page::loading;
    else if (!m_fiscalYear)
        m_page = Page::noFiscalYear;
    else
        m_page = Page::workspace;

    const bool workspacePage = m_page == Page::workspace;
    m_sidebar->setVisible(workspacePage);
    for (QWidget* corner : m_corners)
        corner->setVisible(workspacePage);
    // The bar stays on the failure page and the page without a fiscal year, so the way back
    // remains in reach there.
    m_bar->setVisible(m_page != Page::loading);

    switch (m_page) {
    case Page::loading:
        m_body->setCurrentWidget(m_loadingPage);
        break;
    case Page::failure:
    case Page::noFiscalYear: {
        const QString text = m_page == Page::failure ? *m_error : Strings::of(u"company.no_fiscal_year"_s);
        // The kind of notice and its text form the key. Repeated rebuilds keep the same widget,
        // while a new message, or the missing-year text in another language, makes a new one.
        const QString key = (m_page == Page::failure ? u"failure:"_s : u"no-year:"_s) + text;
        if (key != m_noticeKey || !m_notice) {
            if (m_notice)
                m_notice->deleteLater();
            // Stays empty for a missing fiscal year, which is the outcome of a load that
            // succeeded.
            std::function<void()> retry;
            if (m_page == Page::failure)
                retry = [this] {
                    launch(
                        [self = QPointer<CompanyScreen>(this)]() -> QCoro::Task<void> {
                            if (self)
                                co_await self->load();
                        },
                        u"workspace retry"_s);
                };
            m_notice = new ErrorMessage(text, std::move(retry), m_noticePage);
            m_notice->setObjectName(m_page == Page::failure ? u"loadFailure"_s : u"noFiscalYear"_s);
            m_noticeLayout->addWidget(m_notice);
            m_noticeKey = key;
        }
        m_body->setCurrentWidget(m_noticePage);
        break;
    }
    case Page::workspace:
        m_body->setCurrentWidget(m_viewPage);
        break;
    }

    rebuildSidebar();
    rebuildBar();
    // Only on this page are the dossier and the fiscal year both known to be set; dossierScope()
    // dereferences the dossier without a test.
    if (workspacePage)
        rebuildView();
    // The screen's own background depends on m_page, so it is painted again.
    update();
    Q_EMIT rebuilt();
}

void CompanyScreen::rebuildSidebar()
{
    m_order = order();
    QList<SidebarItem> items;
    QString signature;
    for (const QString& tab : m_order) {
        const TabSpec* registered = workspace::findTab(m_features.tabs(), tab);
        // The ids come from the same registered tabs, so each is found and row n of the sidebar
        // stays m_order[n]. The selection handler depends on that match.
        if (!registered)
            continue;
        SidebarItem item;
        item.key = workspace::sidebarRowKey(tab);
        // The key caps of the tab's navigation shortcut, when its hint is shown.
        if (const QString id = registered->shortcutId(); !id.isEmpty() && ShortcutHints::isShown(id))
            if (const Shortcut* row = Shortcuts::first(m_features.shortcutRows(), id))
                item.shortcut = row->display();
        item.icon = makeIcon(registered->icon, tone::onTone());
        item.label = Strings::of(registered->labelKey);
        // The control characters mark where fields and rows end, so different rows cannot run
        // together into the same text. The icon is not part of the signature: a field whose change
        // has to refresh the rows must be added here.
        signature += item.key + u'\x1f' + item.shortcut + u'\x1f' + item.label + u'\x1e';
        items << item;
    }
    if (signature != m_sidebarSignature) {
        m_sidebarSignature = signature;
        m_items = items;
        m_sidebar->setItems(items);
    }
    // A tab without a row, such as one opened before its dossier has loaded, selects nothing (-1).
    const auto row = workspace::selectedRow(m_order, m_tab);
    if (m_sidebar->selectedIndex() != row.value_or(-1))
        m_sidebar->setSelectedIndex(row.value_or(-1));
}

void CompanyScreen::rebuildBar()
{
    if (!m_bar)
        return;
    WorkspaceBarState state;
    state.topInset = WindowInset::instance().inset.value();
    // On the failure page the bar gets no dossier, even if an earlier load left one in m_company.
    if (m_page == Page::noFiscalYear || m_page == Page::workspace)
        state.company = m_company;
    state.fiscalYear = m_fiscalYear;
    state.showActions = m_page == Page::workspace;
    state.layout = workspace::barLayoutFor(windowWidth());
    state.syncing = m_syncing;
    const bool demo = m_session && m_session->demo().active.value();
    state.offerActivation = m_company && m_company->isLinkedToBrevalund() && !demo
                            && FeatureRegistry::find<SiblingActivation>(this) != nullptr;
    state.showBack = hasRouteBelow();
    m_bar->setState(state);
    // The account menu names the dossier's firm, as the signed-in user knows it.
    if (auto* account = qobject_cast<AccountMenuButton*>(m_bar->accountButton())) {
        // Stays empty when the user is unknown, the dossier names no firm, or the user's list does
        // not hold that firm.
        std::optional<FirmRef> firm;
        if (m_api.user() && m_company && m_company->firmPublicToken)
            for (const FirmRef& f : m_api.user()->firms)
                if (f.publicToken == *m_company->firmPublicToken) {
                    firm = f;
                    break;
                }
        account->setFirm(firm);
        account->setDossier(m_company, m_fiscalYear);
    }
}

// Needs m_company to be set. viewFor() runs on the workspace page only and openActivation() tests
// it first. The scope carries copies of the dossier and the year, so a later reload does not
// change a scope already handed out.
DossierScope CompanyScreen::dossierScope() const
{
    DossierScope scope;
    scope.token = m_company->token();
    scope.company = *m_company;
    scope.fiscalYear = m_fiscalYear;
    scope.session = m_session;
    scope.offline = m_hub;
    scope.dock = m_dock;
    return scope;
}

QWidget* CompanyScreen::viewFor(const QString& tab)
{
    // Under a former-firm access only the entries and the documents stay open.
    if (m_former && !workspace::openUnderFormerAccess(tab))
        return formerAccessNotice();
    // One context serves all views, and its listeners are connected once, here. Connecting them
    // for each view would make every event act several times.
    if (!m_context) {
        m_context = new WorkspaceContext({}, &m_features, this);
        listenToViews();
    }
    // The scope and the query are set before the view is built, so that it is built with the
    // current dossier and year.
    m_context->setScope(dossierScope());
    m_context->setCloudQuery(m_cloudQuery);
    return buildTabView(tab, m_api, *m_context);
}

void CompanyScreen::listenToViews()
{
    // What a view asks of the workspace arrives through the context: the tab it shows, the
    // events it publishes.
    if (!m_context)
        return;
    WorkspaceContext* context = m_context;
    connect(context, &WorkspaceContext::openRequested, this, &CompanyScreen::selectTab);
    context->listen<EntryBooked>(this, [this](const EntryBooked&) { afterEntry(); });
    context->listen<FormsMinimised>(
        this, [this](const FormsMinimised&) { selectTab(workspace::tab_id::dashboard.toString()); });
    // The next year is copied into the coroutine, since the event is only a reference for the
    // length of this call.
    context->listen<YearClosed>(this, [this](const YearClosed& closed) {
        QPointer<CompanyScreen> self(this);
        launch(
            [self, year = closed.next]() -> QCoro::Task<void> {
                if (self)
                    co_await self->afterYearEnd(year);
            },
            u"workspace year end"_s);
    });
    context->listen<DossierChanged>(this, [this](const DossierChanged& changed) { onCompanyChanged(changed.company); });
    context->listen<DraftMandateLost>(this, [this](const DraftMandateLost&) { onDraftMandateLost(); });
    context->listen<CloudSearchRequested>(this, [this](const CloudSearchRequested& search) {
        // Stored before the tab is selected, because the query goes into the view's identity: a
        // new search on the cloud tab then gives a new view.
        m_cloudQuery = search.text;
        selectTab(workspace::tab_id::cloud.toString());
    });
}

void CompanyScreen::rebuildView()
{
    const bool limited = m_former && !workspace::openUnderFormerAccess(m_tab);
    // The suffix tells the former-access notice from the real view of the same tab. Without it,
    // both would share one identity and the stage would keep whichever it already shows.
    const QString identity =
        tabViewIdentity(m_tab, m_viewGeneration, m_fiscalYear ? std::optional(m_fiscalYear->id) : std::nullopt,
                        m_cloudQuery)
        + (limited ? u"|former"_s : QString());
    if (identity != m_stage->key()) {
        qCDebug(lcUi).noquote() << "workspace tab" << workspace::shownTab(m_features.tabs(), m_tab);
        QWidget* view = viewFor(m_tab);
        view->setProperty("kvViewIdentity", identity);
        m_stage->present(view, identity);
    }
    // Added once, above the stage. m_former is not cleared again during the life of the screen, so
    // the banner stays.
    if (m_former && !m_formerBanner) {
        m_formerBanner = formerAccessBanner(*m_former, Session::zoneOf(m_session));
        m_viewLayout->insertWidget(0, m_formerBanner);
    }
}

// ---- tabs and shortcuts ----------------------------------------------------------------------

QCoro::Task<bool> CompanyScreen::tourSelectTab(QString tab)
{
    // The tour is told false when the workspace is hidden or the sidebar does not offer the tab;
    // the tab shown then stays as it is.
    if (!isVisible() || std::find(m_order.begin(), m_order.end(), tab) == m_order.end())
        co_return false;
    if (m_tab != tab)
        selectTab(tab);
    co_return true;
}

void CompanyScreen::selectTab(const QString& tab)
{
    QToolTip::hideText();
    // The mandate can change on the service while the workspace is open, so it is asked for again
    // on the way into either tab. The tab opens without waiting; a refusal that arrives later
    // moves drafts to documents.
    if (tab == workspace::tab_id::documents || tab == workspace::tab_id::drafts)
        launch(
            [self = QPointer<CompanyScreen>(this)]() -> QCoro::Task<void> {
                if (self)
                    co_await self->refreshDraftMandate();
            },
            u"workspace drafts mandate"_s);
    m_tab = tab;
    m_offline->tabChanged();
    rebuild();
}

// The handlers are kept by the ShortcutScope and hold a guarded pointer to the screen. The table
// is complete each time, as setHandlers() is given a new one whenever the minimise action comes or
// goes.
ShortcutHandlers CompanyScreen::shortcutActions()
{
    ShortcutHandlers handlers;
    QPointer<CompanyScreen> self(this);
    for (const TabSpec& tab : m_features.tabs()) {
        if (!tab.key)
            continue;
        // The id is copied into the handler, so the handler does not depend on the loop's
        // reference.
        handlers[tab.shortcutId()] = [self, id = tab.id] {
            if (self)
                self->selectTab(id);
        };
    }
    handlers[u"refresh"_s] = [self] {
        if (!self)
            return;
        // Without a new generation the identity would be the same and rebuild() would keep the
        // present view.
        ++self->m_viewGeneration;
        self->rebuild();
    };
    handlers[u"switch_company"_s] = [self] {
        if (self)
            self->switchCompany();
    };
    // Offered only while the dock holds an open editor, so the menu and the palette show it
    // unavailable otherwise; the table is made again when that changes.
    m_minimizeOffered = m_dock && !m_dock->liveIds().isEmpty();
    if (m_minimizeOffered)
        handlers[u"minimize"_s] = [dock = m_dock] {
            if (dock)
                dock->minimizeCurrent();
        };
    return handlers;
}

// ---- loading ---------------------------------------------------------------------------------

QCoro::Task<void> CompanyScreen::load()
{
    QPointer<CompanyScreen> self(this);
    const DossierToken token = m_publicToken;
    // Taken before the request starts, so this load overtakes those begun earlier and can itself
    // be overtaken while it waits.
    const workspace::LoadGeneration::Ticket ticket = m_loads.begin();
    ApiClientCompanies& companies = m_api.companies();
    std::optional<Company> fresh;
    // Kept aside instead of shown in the handlers, so the ticket test below covers failures too:
    // the late error of an overtaken load must not cover the result of a newer one.
    std::optional<QString> failure;
    try {
        Company answer = co_await companies.company(token);
        fresh = std::move(answer);
    } catch (const ApiException& e) {
        failure = e.message;
    } catch (const std::exception& e) {
        failure = failureText(e);
    }
    if (!self || !m_loads.isCurrent(ticket))
        co_return; // closed, or a newer load overtook this one
    if (failure) {
        qCInfo(lcWorkspace) << "dossier load failed";
        m_error = failure;
        rebuild();
        co_return;
    }
    const bool demo = inDemo();
    // The year and the tab are read now, after the wait, so a choice the user made while the
    // request ran is kept.
    const auto applied =
        workspace::applyLoad(m_loads, ticket, *fresh, m_fiscalYear ? std::optional(m_fiscalYear->id) : std::nullopt,
                             m_features.tabs(), m_tab, demo);
    if (!applied)
        co_return;
    m_company = applied->company;
    m_fiscalYear = applied->fiscalYear;
    m_tab = applied->tab;
    m_error.reset();
    rebuild();
    // A dossier kept offline whose copy is stale downloads in the background.
    m_offline->afterLoad(*m_company, m_fiscalYear, demo,
                         AppPreferences::instance().offlineEnabled(m_publicToken.text()));
    // Comes after the dossier is set: a sheet that reopens through another feature's door needs
    // m_company and is otherwise left alone.
    restorePending();
    if (m_tourHooks) {
        // The tour hears that the dossier is ready only when no other page covers the workspace;
        // without a navigator it is taken as uncovered.
        const Navigator* nav = Navigator::of(this);
        if (!nav || !nav->isCovered(this))
            Q_EMIT m_tourHooks->companyReady(this);
    }
    co_await refreshDraftMandate();
}

QCoro::Task<void> CompanyScreen::refreshDraftMandate()
{
    // The question only makes sense for a linked dossier outside the demo; otherwise
    // m_draftsAllowed keeps its value.
    if (!m_company || !m_company->isLinkedToBrevalund() || inDemo())
        co_return;
    QPointer<CompanyScreen> self(this);
    const DossierToken token = m_publicToken;
    ApiClientDrafts& drafts = m_api.drafts();
    Json answer;
    try {
        answer = co_await drafts.draftMandate(token);
    } catch (const std::exception&) {
        co_return; // the drafts row stays as it was
    }
    if (!self)
        co_return;
    const bool granted = workspace::mandateGrantsView(answer);
    // An unchanged answer ends here, which spares a rebuild each time documents or drafts is
    // opened.
    if (granted == m_draftsAllowed)
        co_return;
    m_draftsAllowed = granted;
    // Only a lost mandate moves the tab; one newly granted adds the row and leaves the user where
    // he is.
    if (!granted)
        m_tab = workspace::tabAfterDraftsLost(m_tab);
    rebuild();
}

void CompanyScreen::onDraftMandateLost()
{
    m_draftsAllowed = false;
    m_tab = workspace::tabAfterDraftsLost(m_tab);
    rebuild();
}

QCoro::Task<void> CompanyScreen::loadFormer()
{
    QPointer<CompanyScreen> self(this);
    const DossierToken token = m_publicToken;
    ApiClientTransfer& transfer = m_api.transfer();
    Json answer;
    try {
        answer = co_await transfer.formerFirmAccesses();
    } catch (const std::exception&) {
        co_return; // the workspace stays unlimited
    }
    if (!self)
        co_return;
    const auto row = workspace::formerAccessRow(answer, token);
    // The device's exports follow the answer both ways: a dossier the firm got back is no
    // longer limited to its former data.
    if (m_hub)
        local_export_scope::rememberFormer(*m_hub, token, row.has_value());
    if (!row)
        co_return;
    // From here on viewFor() gives the notice for any tab but entries and documents, also when the
    // user selects one later.
    m_former = *row;
    m_tab = workspace::tabUnderFormerAccess(m_tab);
    rebuild();
}

void CompanyScreen::ensurePartyLogos()
{
    // The table is the signed-in user's: none without a session.
    Session* session = m_session;
    if (!session)
        return;
    // The fetch holds the client and not the screen, because the logo table belongs to the session
    // and its request may outlast this workspace.
    ApiClient* api = &m_api;
    launch(session->partyLogos().ensure([api](QString token) { return fetchLogos(api, std::move(token)); },
                                        m_publicToken.text()),
           u"workspace party logos"_s);
}

// ---- fiscal year, callbacks of the views -----------------------------------------------------

void CompanyScreen::chooseFiscalYear(const FiscalYear& year)
{
    // Compared by id, so choosing the year already shown does nothing.
    if (m_fiscalYear && m_fiscalYear->id == year.id)
        return;
    m_fiscalYear = year;
    rebuild();
}

void CompanyScreen::afterEntry()
{
    // The tab and the year are unchanged after a booking; the new generation is what makes the
    // view read its data again.
    ++m_viewGeneration;
    rebuild();
}

QCoro::Task<void> CompanyScreen::afterYearEnd(FiscalYear year)
{
    QPointer<CompanyScreen> self(this);
    const DossierToken token = m_publicToken;
    // Also makes loads begun earlier stale, so an answer from before the year was closed cannot
    // overwrite this one.
    const auto ticket = m_loads.begin();
    ApiClientCompanies& companies = m_api.companies();
    std::optional<Company> fresh;
    try {
        Company answer = co_await companies.company(token);
        fresh = std::move(answer);
    } catch (const std::exception&) {
        fresh.reset();
    }
    if (!self)
        co_return;
    // If the request failed or was overtaken, the dossier and the year stay as they are and only
    // the view is made again. If the fresh list does not hold the new year, the record that came
    // with the event is used.
    if (fresh && m_loads.isCurrent(ticket)) {
        m_company = *fresh;
        m_fiscalYear = workspace::fiscalYearById(fresh->fiscalYears, year.id).value_or(year);
    }
    ++m_viewGeneration;
    rebuild();
}

void CompanyScreen::onCompanyChanged(const Company& company)
{
    // A record without fiscal years is not applied, as it would put the screen on the page for a
    // missing year until the reload below answers. A complete one shows at once and is then
    // replaced by the service's own.
    if (!company.fiscalYears.empty()) {
        m_company = company;
        m_fiscalYear = workspace::chooseFiscalYear(company.fiscalYears,
                                                   m_fiscalYear ? std::optional(m_fiscalYear->id) : std::nullopt);
    }
    rebuild();
    launch(
        [self = QPointer<CompanyScreen>(this)]() -> QCoro::Task<void> {
            if (self)
                co_await self->load();
        },
        u"workspace reload"_s);
}

void CompanyScreen::onLocalDataChanged()
{
    // The other tabs keep their view, so a background download does not disturb a form being
    // filled in there.
    if (!workspace::localDataChangeReloads(m_features.tabs(), m_tab))
        return;
    ++m_viewGeneration;
    rebuild();
}

// ---- the bar's actions -----------------------------------------------------------------------

QCoro::Task<void> CompanyScreen::syncBrevalund()
{
    // Keeps a second synchronisation from starting while one runs; the rebuild below passes the
    // same flag to the bar.
    if (m_syncing)
        co_return;
    QPointer<CompanyScreen> self(this);
    const DossierToken token = m_publicToken;
    m_syncing = true;
    rebuild();
    ApiClientIntegrations& integrations = m_api.integrations();
    try {
        const SyncResult result = co_await integrations.syncBrevalund(token);
        if (!self)
            co_return;
        const workspace::SyncNotice notice = workspace::syncNotice(result);
        MessageBar::show(this, Strings::of(notice.key, notice.args), kSavedBarColour, kMessageTime);
        // Raised before the closing rebuild(), which then shows the fresh view and the freed
        // action in one pass.
        if (notice.reloadsView)
            ++m_viewGeneration;
    } catch (const ApiException& e) {
        if (self) {
            // A message about the dossier itself says more than the general one and is preferred
            // when the service sends it.
            const QStringList company = e.fieldMessages(u"company"_s);
            MessageBar::show(this, company.isEmpty() ? e.message : company.first(), kNeutralBarColour, kMessageTime);
        }
    } catch (const std::exception&) {
        // The dossier may be synchronised though the answer could not be read: the view is
        // made again from what the service holds.
        if (self) {
            MessageBar::show(this, actionResultOf(std::current_exception(), ActionKind::write).message, kErrorBarColour,
                             kMessageTime);
            ++m_viewGeneration;
        }
    }
    if (!self)
        co_return;
    // Both handlers fall through to this point, so a failed synchronisation frees the action as
    // well.
    m_syncing = false;
    rebuild();
}

QCoro::Task<void> CompanyScreen::managePeriods()
{
    if (!m_company || !m_fiscalYear)
        co_return;
    QPointer<CompanyScreen> self(this);
    const DossierToken token = m_publicToken;
    // Copies, because a reload may replace m_company and m_fiscalYear while the dialog is open.
    const Company company = *m_company;
    const FiscalYear year = *m_fiscalYear;
    const std::optional<bool> changed =
        co_await showFiscalYearDialog(this, m_api, company, year, Session::zoneOf(m_session));
    // A dialog that gives no answer, or reports no change, costs no request.
    if (!self || !changed || !*changed)
        co_return;
    // Taken after the dialog closes. Taken before, it would go stale with any load that ran while
    // the dialog was open, and the change would not be shown.
    const auto ticket = m_loads.begin();
    ApiClientCompanies& companies = m_api.companies();
    std::optional<Company> fresh;
    try {
        Company answer = co_await companies.company(token);
        fresh = std::move(answer);
    } catch (const std::exception&) {
        co_return; // the workspace stays as it was
    }
    if (!self || !m_loads.isCurrent(ticket))
        co_return;
    m_company = *fresh;
    // Follows the year the dialog was opened for, by its id.
    m_fiscalYear = workspace::fiscalYearAfterPeriodsChange(fresh->fiscalYears, year.id);
    ++m_viewGeneration;
    rebuild();
}

QCoro::Task<void> CompanyScreen::openActivation()
{
    const auto* activation = FeatureRegistry::find<SiblingActivation>(this);
    if (!activation || !activation->showDialog || !m_company)
        co_return;
    // A copy of the dossier as it is now, which lasts through the dialog even if a reload replaces
    // m_company meanwhile.
    const DossierScope scope = dossierScope();
    co_await activation->showDialog(this, m_api, scope);
}

QCoro::Task<void> CompanyScreen::openMailReport()
{
    if (!m_company)
        co_return;
    // No template: the dialog starts on the one the service puts first for a dossier.
    MailReportRequest request{.company = *m_company};
    co_await showMailReportDialog(this, m_api, std::move(request));
}

// ---- the sheet dock --------------------------------------------------------------------------

void CompanyScreen::registerRestorers()
{
    if (!m_dock)
        return;
    SheetDock& dock = *m_dock;
    QPointer<CompanyScreen> self(this);
    // The dock may call a restorer at any later time, so each one guards both the screen and the
    // context it is handed.
    const auto tabSheet = [self](QObject* context, DockedSheet sheet) -> QCoro::Task<void> {
        QPointer<QObject> guard(context);
        if (self)
            co_await self->restoreTabSheet(guard, std::move(sheet));
    };
    const auto unavailable = [self](QString editor) {
        return [self, editor](QObject* context, DockedSheet) -> QCoro::Task<void> {
            QPointer<QObject> guard(context);
            if (self)
                co_await self->restoreUnavailable(guard, editor);
        };
    };
    // A sheet whose editor belongs to another feature reopens through that feature's door; without
    // it the sheet waits in the dock.
    const auto door = [self, unavailable](QString editor) {
        return [self, unavailable, editor](QObject* context, DockedSheet sheet) -> QCoro::Task<void> {
            QPointer<QObject> guard(context);
            // Looked up when the sheet is restored and not at registration.
            const FeatureRegistry* features = self ? &self->m_features : nullptr;
            if (!features || !features->sheetReopener(sheet.kind)) {
                // Held in a local because the coroutine reads its captures through this object,
                // which has to live until the wait is over.
                auto placeholder = unavailable(editor);
                co_await placeholder(context, std::move(sheet));
                co_return;
            }
            if (self)
                co_await self->restoreThroughDoor(std::move(sheet));
        };
    };
    const std::pair<QString, SheetDock::Restorer> table[] = {
        {SheetKind::invoiceEntry(), tabSheet},
        {SheetKind::miscEntry(), tabSheet},
        {SheetKind::importReview(), door(u"DocumentImportReview"_s)},
        {SheetKind::thirdParty(), door(u"ThirdPartySheet"_s)},
        {SheetKind::customerInvoice(), door(u"CustomerInvoiceDialog"_s)},
    };
    // The handle is kept with its kind, since unregisterRestorers() needs both to take the
    // restorer out of the dock.
    for (const auto& [kind, restorer] : table)
        m_restorers.emplace_back(kind, dock.registerRestorer(kind, restorer));
}

void CompanyScreen::unregisterRestorers()
{
    if (m_dock)
        for (const auto& [kind, handle] : m_restorers)
            m_dock->unregisterRestorer(kind, handle);
    m_restorers.clear();
}

QCoro::Task<void> CompanyScreen::restoreTabSheet(QPointer<QObject> context, DockedSheet sheet)
{
    Q_UNUSED(context);
    // Whatever lies above the workspace (dialogs, sheets, pages) closes so the form shows.
    if (Navigator* nav = Navigator::of(this))
        if (const Route* own = nav->routeOf(this))
            nav->popUntil(own);
    // Only the two entry kinds are registered with this restorer, so whatever is not an invoice
    // entry is a miscellaneous one. The sheet's data is not used here.
    selectTab((sheet.kind == SheetKind::invoiceEntry() ? kInvoiceEntryTab : kMiscEntryTab).toString());
    co_return;
}

QCoro::Task<void> CompanyScreen::restoreThroughDoor(DockedSheet sheet)
{
    if (!m_company)
        co_return;
    QPointer<CompanyScreen> self(this);
    // Over the workspace, as the documents tab opens it: whatever lies above closes first.
    if (Navigator* nav = Navigator::of(this))
        if (const Route* own = nav->routeOf(this))
            nav->popUntil(own);
    // Looked up again by kind, as the restorer that led here tested for the door but did not pass
    // it on.
    const FeatureRegistry::SheetReopener reopen = m_features.sheetReopener(sheet.kind);
    if (!reopen)
        co_return;
    const bool changed = co_await reopen(this, m_api, *m_company, std::move(sheet.data));
    // The sheet changed the dossier's data (an import's documents, a party): the tab shown is
    // made afresh (a new generation, or the stage would keep the view it already shows).
    if (self && changed)
        self->afterEntry();
}

QCoro::Task<void> CompanyScreen::restoreUnavailable(QPointer<QObject> context, QString editorName)
{
    // The editor of this kind belongs to its own feature and is not built yet: its page says so,
    // and the sheet stays in the dock with its draft.
    if (!context || !m_company)
        co_return;
    Navigator* nav = Navigator::of(this);
    if (!nav)
        co_return;
    DialogOptions options;
    options.name = editorName;
    co_await nav->showSheet(FeatureRegistry::placeholder(editorName), options);
}

void CompanyScreen::restorePending()
{
    if (!m_dock)
        return;
    std::optional<DockedSheet> pending = m_dock->takePendingRestore(m_publicToken);
    if (!pending)
        return;
    // Runs from the event loop, after the current step of load() has let go. With the screen as
    // receiver the call is dropped if the screen is destroyed first, and the dock is tested again
    // because it may have gone in between.
    QTimer::singleShot(0, this, [this, sheet = *pending] {
        if (m_dock)
            launch(m_dock->restore(this, sheet), u"workspace pending restore"_s);
    });
}

} // namespace kv
