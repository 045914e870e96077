/*
 * Shows the dossiers of the signed-in user and starts what can be done from the list. Data takes
 * one path: runLoad fills m_loaded, rebuildContent derives m_visible from it by user, firm and
 * filter, and the collection draws that; row indexes and m_selected refer to m_visible. What
 * depends on the firm, the session or the demo is renewed by refreshChrome. Dialogs, menus and
 * pages run as coroutines that test a QPointer to the list after waiting, and several end in a
 * reload. Other features are looked up in the registry, and a missing one leads to a placeholder
 * page or to nothing.
 */
#include "features/dossiers/ui/companies_screen.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStackedLayout>
#include <QTimer>

#include <utility>

#include "features/agenda/logic/agenda_entry.h"
#include "features/dossiers/logic/dossier_transfers_entry.h"
#include "features/dossiers/logic/firm_admin_entries.h"
#include "features/dossiers/logic/firm_fidu_entry.h"
#include "features/dossiers/logic/firm_integrations_entry.h"
#include "features/dossiers/logic/update_check_entry.h"
#include "features/dossiers/ui/company_collection.h"
#include "features/dossiers/ui/firm_bar.h"
#include "features/dossiers/ui/lead_code_dialog.h"
#include "features/dossiers/ui/new_company_dialog.h"
#include "features/messenger/logic/messenger_inbox_entry.h"
#include "features/workspace/logic/dossier_opener.h"
#include "features/workspace/logic/workspace_screens.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/offline_marks.h"
#include "kit/controls/small_controls.h"
#include "kit/controls/spinner.h"
#include "kit/dock/sheet_dock.h"
#include "kit/icons/icon_names.h"
#include "kit/navigation/list_menu.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/tour_hooks.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "services/endpoints/companies.h"
#include "session/session.h"
#include "session/session_keeper.h"
#include "shell/account_menu.h"
#include "shell/compliance_door.h"
#include "shell/feature_registry.h"
#include "shell/offline_strip.h"
#include "shell/session_parts.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/theme.h"
#include "util/app_preferences.h"
#include "util/async.h"
#include "util/clock.h"
#include "util/preferences.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

constexpr auto kCopiedFor = std::chrono::seconds(2);
// A load that never settles must not hold a waiting new-dossier request for ever.
constexpr auto kLoadWaitLimit = std::chrono::minutes(10);
constexpr int kToolbarGap = 18;

// Opens a gate from the event loop, once the caller's step is over: a waiter never resumes in
// the middle of a reload or of the list's destruction.
void openLater(std::shared_ptr<Gate> gate)
{
    // The lambda holds its own reference to the gate, which is also the context object of the
    // queued call. The gate therefore lives until it has been opened, even when the list has
    // already let go of it.
    QMetaObject::invokeMethod(
        gate.get(), [gate] { gate->open(); }, Qt::QueuedConnection);
}

// The sheet dock's open-dossier callback while this list exists.
struct OpenFromList {
    // The dock belongs to the session and can hold this callback longer than the list lives; once
    // the list is gone a call does nothing.
    QPointer<CompaniesScreen> screen;
    void operator()(const QString& token) const
    {
        if (screen)
            screen->openToken(token);
    }
};

} // namespace

CompaniesScreen::CompaniesScreen(ApiClient& api, QWidget* parent) : CompaniesScreen(api, Options{}, parent) {}

CompaniesScreen::CompaniesScreen(ApiClient& api, Options options, QWidget* parent)
    : QWidget(parent), m_api(api), m_options(options), m_loadGate(std::make_shared<Gate>())
{
    setObjectName(u"companiesScreen"_s);
    // The stored firm is read before anything is shown, so the first build filters by it.
    m_firmToken = m_api.preferences().string(firmPreferenceKey());

    // Has to come before followSession and the connections below: they reach for the bar, the
    // toolbar and the content pages made here.
    buildFrame();

    // Quick-panel actions: those that arrive while the list exists, and once after the first
    // frame one that was set before it existed.
    // They are the signed-in user's: they come through the session, and a new owner's session
    // (another account, a demo) brings its own. The session's sheet dock opens dossiers through
    // this list while it exists; on dispose a list takes the callback back only while it is
    // still its own, so a newer list's stays.
    if (SessionKeeper* sessions = m_options.sessions) {
        followSession(sessions->current());
        connect(sessions, &SessionKeeper::sessionChanged, this, [this](Session* session) {
            followSession(session);
            refreshChrome();
        });
    }
    QTimer::singleShot(0, this, &CompaniesScreen::panelAction);

    // The toolbar writes a chosen layout to the preferences and nothing more. The change comes
    // back through this handler, which sets the toolbar's mark and rebuilds the content.
    connect(&AppPreferences::instance().state, &NotifierBase::changed, this, [this] {
        if (m_toolbar)
            m_toolbar->setLayoutShown(layoutShown());
        rebuildContent();
    });
    connect(&m_api, &ApiClient::demoChanged, this, &CompaniesScreen::refreshChrome);
    connect(&AppLocale::instance().code, &NotifierBase::changed, this, &CompaniesScreen::rebuildContent);
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, qOverload<>(&QWidget::update));

    if (m_options.loadOnStart) {
        // The load and the user request run side by side and may finish in either order.
        // visibleCompanies depends on the user, so fetchUser rebuilds the content when it ends.
        runLoad();
        if (!m_api.user())
            launch(fetchUser(), u"dossier list: signed-in user"_s);
    } else {
        rebuildContent();
    }
    refreshChrome();
}

CompaniesScreen::~CompaniesScreen()
{
    // Whoever waits for the load goes on (and finds the list gone).
    openLater(m_loadGate);
    if (m_dock)
        m_dock->clearOnOpenCompany(this);
    // The hooks are taken at the first show, so a list that was never shown has nothing to
    // withdraw.
    if (m_tourHooks) {
        TourHooks::set(m_tourHooks->openFirstCompany, this, {});
        TourHooks::set(m_tourHooks->closeCompany, this, {});
    }
}

// ---- state ---------------------------------------------------------------------------------

const CurrentUser* CompaniesScreen::user() const { return m_api.user() ? &*m_api.user() : nullptr; }

// Worked out anew at each call from the user and m_firmToken, so it can change while a coroutine
// waits. Code that needs the same firm after a wait keeps its own copy.
std::optional<FirmRef> CompaniesScreen::activeFirm() const { return dossiers::activeFirm(user(), m_firmToken); }

bool CompaniesScreen::canManageFirm() const { return dossiers::canManageFirm(user(), activeFirm(), inDemo()); }

ListLayout CompaniesScreen::layoutShown() const
{
    // The compact variant (always the grid) belongs to phone-sized windows only.
    return AppPreferences::instance().current().companiesLayout;
}

ErrorMessage* CompaniesScreen::failure() const { return m_failure.data(); }

QLineEdit* CompaniesScreen::searchField() const { return m_toolbar ? m_toolbar->searchField() : nullptr; }

// ---- frame -----------------------------------------------------------------------------

void CompaniesScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Palette::current().background());
}

// Runs once; later updates switch the page of m_content and fill the slots. The bar, the toolbar
// and the collection are children of this list and go with it, so their callbacks capture a plain
// this. Callbacks handed to other features use a QPointer.
void CompaniesScreen::buildFrame()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_bar = new FirmBar(this);
    m_bar->onFirmAction = [this](dossiers::FirmAction action) { runFirmAction(action); };
    m_bar->onAgenda = [this] { openAgenda(); };
    m_bar->onFirmSettings = [this] { openFirmSettings(); };
    m_bar->onSwitchFirm = [this](const QString& token) { switchFirm(token); };
    m_bar->makeTransfersButton = [this](const FirmRef& firm) -> QToolButton* {
        const auto* transfers = FeatureRegistry::find<DossierTransfersEntry>(this);
        if (!transfers || !transfers->makeButton)
            return nullptr;
        // The zone is asked for through a function and not passed as a value, so the button gets
        // that of the session the list follows at that moment.
        QPointer<CompaniesScreen> self(this);
        return transfers->makeButton(
            m_api, firm.publicToken, [self] { return Session::zoneOf(self ? self->m_session.data() : nullptr); },
            [self] {
                if (self)
                    self->reload();
            });
    };
    auto* account = new AccountMenuButton(m_api);
    account->setOfflineHub(m_options.offline);
    m_bar->setAccountButton(account);
    column->addWidget(m_bar);
    column->addWidget(makeOfflineBanner(
        m_options.offline, [this] { return Session::zoneOf(m_session); }, this));

    auto* body = new QWidget(this);
    body->setObjectName(u"companiesBody"_s);
    auto* bodyColumn = new QVBoxLayout(body);
    const int margin = Spacing::page() + 4;
    bodyColumn->setContentsMargins(margin, margin, margin, margin);
    bodyColumn->setSpacing(0);

    m_toolbar = new CompaniesToolbar(layoutShown(), body);
    m_toolbar->onSearchChanged = [this](const QString& text) { setFilter(text); };
    m_toolbar->onLayoutChosen = [](ListLayout layout) { AppPreferences::instance().setCompaniesLayout(layout); };
    m_toolbar->onNewCompany = [this] { launch(newCompany(), u"new dossier"_s); };
    m_toolbar->onLeadCode = [this] { launch(leadCode(), u"lead code"_s); };
    bodyColumn->addWidget(m_toolbar);
    bodyColumn->addSpacing(kToolbarGap);
    // Two empty slots keep their place above the dossiers: placeLinkRequests fills the first, the
    // first showEvent the second if a feature provides an offer card.
    m_linkRequestsSlot = new QVBoxLayout;
    m_linkRequestsSlot->setContentsMargins(0, 0, 0, 0);
    bodyColumn->addLayout(m_linkRequestsSlot);
    m_tourOfferSlot = new QVBoxLayout;
    m_tourOfferSlot->setContentsMargins(0, 0, 0, 0);
    bodyColumn->addLayout(m_tourOfferSlot);

    auto* content = new QWidget(body);
    content->setObjectName(u"companiesContent"_s);
    m_content = new QStackedLayout(content);
    m_content->setContentsMargins(0, 0, 0, 0);

    m_loading = new QWidget(content);
    auto* loadingColumn = new QVBoxLayout(m_loading);
    loadingColumn->addStretch(1);
    loadingColumn->addWidget(new Spinner(28, m_loading), 0, Qt::AlignHCenter);
    loadingColumn->addStretch(1);
    m_content->addWidget(m_loading);

    // Starts as an empty page; rebuildContent puts the message in when a load fails.
    m_failurePage = new QWidget(content);
    new QVBoxLayout(m_failurePage);
    m_failurePage->layout()->setContentsMargins(0, 0, 0, 0);
    m_content->addWidget(m_failurePage);

    m_empty = new QLabel(content);
    m_empty->setObjectName(u"empty"_s);
    m_empty->setTextFormat(Qt::PlainText);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setFont(TextStyles::bodyLarge());
    m_content->addWidget(m_empty);

    m_collection = new CompanyCollection(content);
    m_collection->onOpen = [this](int index) { openAt(index); };
    // The dossier is copied into the coroutine, so the open menu keeps its subject when a reload
    // replaces m_visible. The index is checked because it comes from the collection, while the
    // vector belongs to the list.
    m_collection->onMenu = [this](int index, QPoint global) {
        if (index >= 0 && index < int(m_visible.size()))
            launch(showCompanyMenu(m_visible[size_t(index)], global), u"dossier menu"_s);
    };
    m_content->addWidget(m_collection);

    bodyColumn->addWidget(content, 1);
    column->addWidget(body, 1);

    // The handlers reflect the state at the time they are made. refreshChrome, rebuildContent and
    // applySelection therefore set them again after changing something they depend on.
    m_shortcuts = new ShortcutScope(this, shortcutActions());
}

// Firm-dependent parts of the bar and the toolbar follow the user, the active firm and demo mode.
void CompaniesScreen::refreshChrome()
{
    const CurrentUser* u = user();
    FirmBarModel model;
    model.firm = activeFirm();
    if (u)
        model.firms = u->firms;
    model.demo = inDemo();
    model.canManage = canManageFirm();
    m_bar->setModel(std::move(model));
    if (auto* account = qobject_cast<AccountMenuButton*>(m_bar->accountButton()))
        account->setFirm(activeFirm());
    m_toolbar->setLeadEnabled(activeFirm().has_value());
    if (m_shortcuts)
        m_shortcuts->setHandlers(shortcutActions());
    // Both calls can be repeated freely: they leave the present widget alone while the conditions
    // it was made for still hold.
    placeBell();
    placeLinkRequests();
}

void CompaniesScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A lookup that found no registry entry before gets another try at each show.
    placeBell();
    placeLinkRequests();
    // After the first frame; the provider asks the feed once per run.
    QTimer::singleShot(0, this, [this] {
        // The list may be hidden again before the timer fires; the check is then left to a later
        // show.
        if (const auto* updates = FeatureRegistry::find<UpdateCheckEntry>(this);
            updates && updates->checkOnce && isVisible())
            updates->checkOnce(this, m_api);
    });
    // m_tourHooks is empty up to the first show, which makes this block run once and keeps a
    // second offer card from being added.
    if (!m_tourHooks) {
        QPointer<CompaniesScreen> self(this);
        m_tourHooks = TourHooks::of(this);
        TourHooks::set(m_tourHooks->openFirstCompany, this, [self] { return self->tourOpenFirst(); });
        TourHooks::set(m_tourHooks->closeCompany, this, [self] { return self->tourClose(); });
        if (const auto* views = FeatureRegistry::find<TourViews>(this); views && views->offerCard) {
            m_tourOfferSlot->addWidget(views->offerCard(this));
        }
    }
}

QCoro::Task<void> CompaniesScreen::tourOpenFirst()
{
    // The list may still be loading: it has three seconds to fill while it is shown.
    QPointer<CompaniesScreen> self(this);
    const SleepFor sleep = qtSleep();
    // 25 waits of 120 ms make the three seconds. After each wait self is tested first, because the
    // loop condition reads members of a list that may have been destroyed meanwhile. Hiding the
    // list ends the waiting early.
    for (int i = 0; i < 25 && m_visible.empty() && isVisible(); ++i) {
        co_await sleep(std::chrono::milliseconds(120));
        if (!self)
            co_return;
    }
    if (m_visible.empty())
        co_return;
    // Launched, not awaited: an opening lasts until its workspace closes, and the tour goes on
    // inside it meanwhile.
    Company first = m_visible.front();
    launch(open(std::move(first)), u"open the first dossier for the tour"_s);
}

QCoro::Task<void> CompaniesScreen::tourClose()
{
    if (Navigator* nav = Navigator::of(this))
        nav->popToFirst();
    co_return;
}

void CompaniesScreen::placeInbox()
{
    const auto* entry = FeatureRegistry::find<MessengerInboxEntry>(this);
    // The inbox button is made for one session. With a button in place and the session unchanged
    // nothing happens; another session gets a new button.
    if (!entry || !entry->button || (m_bar->inbox() && m_inboxSession == m_session))
        return;
    m_inboxSession = m_session;
    m_bar->setInbox(entry->button(m_api, {.session = m_session, .tickers = {}}, m_bar));
}

void CompaniesScreen::placeBell()
{
    placeInbox();
    const auto* entry = FeatureRegistry::find<ComplianceEntry>(this);
    const bool withFirm = activeFirm().has_value();
    // The bell depends on the session and on whether there is a firm, not on which firm. If the
    // user arrives after the first build and brings a firm, withFirm goes from false to true and
    // the bell is made again, this time with openLinkRequests.
    if (!entry || !entry->bell || (m_bar->bell() && m_bellForFirm == withFirm && m_bellSession == m_session))
        return;
    m_bellForFirm = withFirm;
    m_bellSession = m_session;
    ComplianceBellHost host;
    host.openAlerts = [this] { runFirmAction(dossiers::FirmAction::compliance); };
    if (withFirm)
        host.openLinkRequests = [this] { showLinkRequests(); };
    host.iconSize = layoutShown() == ListLayout::grid ? 20 : 18;
    host.session = m_session;
    host.sessions = m_options.sessions;
    host.offline = m_options.offline;
    m_bar->setBell(entry->bell(m_api, std::move(host), m_bar));
}

// Chooses the page for the load state. The visible list is derived in the done state alone, so
// whoever changes m_loaded, m_firmToken, m_filter or the user has to call this afterwards. The
// counter and the shortcuts are renewed in each state.
void CompaniesScreen::rebuildContent()
{
    if (m_loadState == LoadState::loading) {
        m_content->setCurrentWidget(m_loading);
    } else if (m_loadState == LoadState::failed) {
        // One notice per failure text; it follows the language and the theme by itself.
        if (!m_failure || m_failure->message() != m_failureText) {
            if (m_failure)
                m_failure->deleteLater();
            m_failure = new ErrorMessage(
                m_failureText, [this] { reload(); }, m_failurePage);
            m_failure->setObjectName(u"loadFailure"_s);
            m_failurePage->layout()->addWidget(m_failure);
            m_failure->show();
        }
        m_content->setCurrentWidget(m_failurePage);
    } else {
        m_visible = dossiers::visibleCompanies(m_loaded, user(), m_firmToken, m_filter);
        qCDebug(lcUi).noquote() << "dossiers shown" << m_visible.size();
        if (m_visible.empty()) {
            m_empty->setText(Strings::of(u"companies.empty"_s));
            QPalette pal = m_empty->palette();
            pal.setColor(QPalette::WindowText, Palette::current().inkMuted());
            m_empty->setPalette(pal);
            m_content->setCurrentWidget(m_empty);
        } else {
            const ListLayout layout = layoutShown();
            const std::optional<FirmRef> firm = activeFirm();
            // The key is made from the layout, the filter, the firm and the number of rows, not
            // from the dossiers themselves: a reload that returns as many rows under the same
            // settings gives the same key.
            const QString key = dossiers::contentKey(
                layout, m_filter, firm ? std::optional(firm->publicToken) : std::nullopt, m_visible.size());
            m_collection->setSelected(m_selected);
            m_collection->setContent(m_visible, layout, key);
            m_content->setCurrentWidget(m_collection);
        }
    }
    m_toolbar->setCounter(dossiers::counterText(m_visible.size(), m_loaded.size(), m_filter));
    if (m_shortcuts)
        m_shortcuts->setHandlers(shortcutActions());
    Q_EMIT rebuilt();
}

// Moves the mark without deriving the list again. The shortcuts are renewed because "open" depends
// on the selection.
void CompaniesScreen::applySelection()
{
    m_collection->setSelected(m_selected);
    m_collection->ensureShown(m_selected);
    if (m_shortcuts)
        m_shortcuts->setHandlers(shortcutActions());
    Q_EMIT rebuilt();
}

// ---- loading -----------------------------------------------------------------------------

void CompaniesScreen::reload() { runLoad(); }

void CompaniesScreen::runLoad()
{
    // Each load takes the next number and compares it when its answer arrives. If load 4 starts
    // while 3 is still out, the answer of 3 finds 4 in m_loadGeneration and leaves state, gate and
    // content untouched.
    const int generation = ++m_loadGeneration;
    // Whoever waited for the replaced load now waits for this one.
    std::shared_ptr<Gate> replaced = std::exchange(m_loadGate, std::make_shared<Gate>());
    // The new gate is already in m_loadGate when the old one opens. A waiter compares the two,
    // sees that its load was replaced and waits on the new gate.
    openLater(replaced);
    // The dossiers shown so far stay the visible list until the new answer is built.
    m_loadState = LoadState::loading;
    rebuildContent();
    QPointer<CompaniesScreen> self(this);
    ApiClient* api = &m_api;
    launch(
        [self, api, generation]() -> QCoro::Task<void> {
            // The outcome is kept in locals and handled after the try block, so that a success and
            // a failure pass the same test for an overtaken load.
            std::optional<std::vector<Company>> answer;
            QString failure;
            try {
                ApiClientCompanies& companies = api->companies();
                answer = co_await companies.companies();
            } catch (const std::exception& e) {
                failure = failureText(e);
            }
            // Only the newest load is shown; an overtaken answer is dropped.
            if (!self || generation != self->m_loadGeneration)
                co_return;
            if (answer) {
                self->showLoaded(std::move(*answer));
            } else {
                // A failed load empties both lists: the counter gets zero for both sizes, and no
                // row is left for the shortcuts or the menu to act on.
                self->m_loaded.clear();
                self->m_visible.clear();
                self->m_failureText = failure;
                self->m_loadState = LoadState::failed;
                self->rebuildContent();
                // Opened after the state is set, so a waiter that resumes finds LoadState::failed.
                // The matching generation means that this is still the gate of this load.
                self->m_loadGate->open();
                Q_EMIT self->loadSettled();
            }
        },
        u"dossier list: load"_s);
}

void CompaniesScreen::showLoaded(std::vector<Company> companies)
{
    // The list and the state are set before rebuildContent, which reads both. The gate opens after
    // that, so a waiting newCompany finds LoadState::done and copies the new dossiers.
    m_loaded = std::move(companies);
    m_loadState = LoadState::done;
    rebuildContent();
    m_loadGate->open();
    Q_EMIT loadSettled();
}

QCoro::Task<void> CompaniesScreen::fetchUser()
{
    QPointer<CompaniesScreen> self(this);
    ApiClient* api = &m_api;
    try {
        (void)co_await api->me();
    } catch (const std::exception&) {
        // Without a user the firm-dependent controls stay hidden; nothing else depends on it.
        co_return;
    }
    if (!self)
        co_return;
    // The answer of me() is not used directly: user() reads the client's user. Bar and content
    // both depend on it, so both are renewed.
    self->refreshChrome();
    self->rebuildContent();
}

// ---- filter, selection, firm ------------------------------------------------------------

void CompaniesScreen::setFilter(const QString& typed)
{
    m_filter = dossiers::filterTextOf(typed);
    // m_selected is an index into m_visible, which is about to change: row 2 of the old list could
    // be another dossier in the filtered one.
    m_selected = -1;
    rebuildContent();
}

void CompaniesScreen::move(int delta)
{
    // With no rows there is nothing to select, so movedSelection is called with a count of at
    // least 1.
    if (m_visible.empty())
        return;
    m_selected = dossiers::movedSelection(m_selected, delta, int(m_visible.size()));
    applySelection();
}

// Nothing is loaded again: the dossiers in memory are filtered by the new token. It is stored
// under the key the constructor reads, so a list created later starts with this firm.
void CompaniesScreen::switchFirm(const QString& firmToken)
{
    m_firmToken = firmToken;
    refreshChrome();
    rebuildContent();
    m_api.preferences().setString(firmPreferenceKey(), firmToken);
}

ShortcutHandlers CompaniesScreen::shortcutActions()
{
    // An action that cannot run at the moment keeps its key with an empty handler: "create"
    // without a firm, "next" and "previous" without rows, "open" without a valid selection. "find"
    // and "refresh" have a handler in each state.
    ShortcutHandlers map;
    QPointer<CompaniesScreen> self(this);
    map[u"find"_s] = [self] {
        if (self && self->searchField())
            self->searchField()->setFocus(Qt::ShortcutFocusReason);
    };
    map[u"refresh"_s] = [self] {
        if (self)
            self->reload();
    };
    map[u"create"_s] = {};
    if (activeFirm())
        map[u"create"_s] = [self] {
            if (self)
                launch(self->newCompany(), u"new dossier"_s);
        };
    map[u"next"_s] = {};
    map[u"previous"_s] = {};
    if (!m_visible.empty()) {
        map[u"next"_s] = [self] {
            if (self)
                self->move(+1);
        };
        map[u"previous"_s] = [self] {
            if (self)
                self->move(-1);
        };
    }
    map[u"open"_s] = {};
    if (dossiers::selectionInRange(m_selected, int(m_visible.size())))
        map[u"open"_s] = [self] {
            // The selection is read when the key is pressed, not when the handler is made, and
            // openAt checks the range once more.
            if (self)
                self->openAt(self->m_selected);
        };
    return map;
}

// ---- opening ---------------------------------------------------------------------------

void CompaniesScreen::openAt(int index, std::optional<QString> tab)
{
    if (index < 0 || index >= int(m_visible.size()))
        return;
    // open takes the dossier by value, because m_visible may be replaced while the coroutine is
    // waiting.
    launch(open(m_visible[size_t(index)], tab), u"open dossier"_s);
}

// Lasts as long as the opened workspace, then loads the list again to pick up what changed inside.
// Without a navigator or a registered opener it ends without opening anything.
QCoro::Task<void> CompaniesScreen::open(Company company, std::optional<QString> tab)
{
    Navigator* nav = Navigator::of(this);
    if (!nav)
        co_return;
    const auto* opener = FeatureRegistry::find<DossierOpener>(this);
    if (!opener)
        co_return;
    QPointer<CompaniesScreen> self(this);
    const QPointer<Navigator> navigator(nav);
    DossierOpening opening{.dossier = DossierToken{company.publicToken}, .tab = tab, .search = std::nullopt};
    co_await opener->open(this, m_api, screenScope(), std::move(opening));
    // The workspace also ends when the window closes or the session does: nothing is reloaded then.
    if (self && navigator && !navigator->destroying() && self->m_api.loggedIn().value())
        self->reload();
}

void CompaniesScreen::openToken(const QString& publicToken) { launch(openTokenNow(publicToken), u"open dossier"_s); }

// Opens a dossier by its token alone, so it need not be in the loaded list or pass the filter.
QCoro::Task<void> CompaniesScreen::openTokenNow(QString token)
{
    Navigator* nav = Navigator::of(this);
    if (!nav)
        co_return;
    const auto* opener = FeatureRegistry::find<DossierOpener>(this);
    if (!opener)
        co_return;
    QPointer<CompaniesScreen> self(this);
    // Closes the pages above the list first, so that the dossier opens from the list and not on
    // top of another one.
    nav->popToFirst();
    const QPointer<Navigator> navigator(nav);
    DossierOpening opening{.dossier = DossierToken{std::move(token)}, .tab = std::nullopt, .search = std::nullopt};
    co_await opener->open(this, m_api, screenScope(), std::move(opening));
    // The workspace also ends when the window closes or the session does: nothing is reloaded then.
    if (self && navigator && !navigator->destroying() && self->m_api.loggedIn().value())
        self->reload();
}

// ---- dialogs ---------------------------------------------------------------------------

QCoro::Task<void> CompaniesScreen::newCompany()
{
    QPointer<CompaniesScreen> self(this);
    // A load still under way is awaited (and the one that replaces it, after a reload); a failed
    // one counts as an empty list.
    std::shared_ptr<Gate> gate = m_loadGate;
    // Waking up with the same gate in m_loadGate means that the load has settled or that the limit
    // has run out, and the loop ends. A different gate means a reload took over, and the loop
    // waits on that one. The limit applies to each wait, not to their sum.
    while (self && self->m_loadState == LoadState::loading) {
        co_await gate->wait(kLoadWaitLimit);
        if (!self || self->m_loadGate == gate)
            break; // settled, or waited long enough
        gate = self->m_loadGate;
    }
    if (!self)
        co_return;
    // The dialog gets a copy of the loaded dossiers, not of the filtered ones. A wait that ran
    // into the limit also gives an empty list, as the state is then still loading.
    std::vector<Company> companies = self->m_loadState == LoadState::done ? self->m_loaded : std::vector<Company>{};
    const std::optional<bool> created = co_await showNewCompanyDialog(self, self->m_api, std::move(companies));
    if (self && created && *created)
        self->reload();
}

QCoro::Task<void> CompaniesScreen::leadCode()
{
    // The firm is fixed before the dialog opens, so a switch of firm meanwhile does not change
    // where the code goes. A dialog closed without a result, or with false, causes no reload.
    const std::optional<FirmRef> firm = activeFirm();
    if (!firm)
        co_return;
    QPointer<CompaniesScreen> self(this);
    const std::optional<bool> linked = co_await showLeadCodeDialog(this, m_api, firm->publicToken);
    if (self && linked && *linked)
        self->reload();
}

bool CompaniesScreen::inDemo() const { return m_session && m_session->demo().active.value(); }

void CompaniesScreen::followSession(Session* session)
{
    // The same session is not followed twice: a second connection would call panelAction twice for
    // one change.
    if (!session || session == m_session)
        return;
    m_session = session;
    if (auto* account = qobject_cast<AccountMenuButton*>(m_bar ? m_bar->accountButton() : nullptr))
        account->setSession(session);
    connect(&session->links().companiesAction, &NotifierBase::changed, this, &CompaniesScreen::panelAction);
    SheetDock& dock = sessionDock(*session);
    m_dock = &dock;
    // The second argument names this list as the owner of the callback; the destructor passes the
    // same pointer to clearOnOpenCompany.
    dock.setOnOpenCompany(OpenFromList{this}, this);
}

void CompaniesScreen::panelAction()
{
    Session* session = m_session;
    if (!session)
        return;
    Notifier<std::optional<QString>>& pending = session->links().companiesAction;
    // A copy, because the value is emptied below before it is used. Emptying it can signal a
    // change that leads back here, and the missing value ends that inner call.
    const std::optional<QString> action = pending.value();
    if (!action)
        return;
    // Consumed whatever it leads to, so it is never replayed later.
    pending.set(std::nullopt);
    switch (dossiers::panelActionEffect(*action, activeFirm().has_value())) {
    case dossiers::PanelEffect::newCompany:
        launch(newCompany(), u"new dossier"_s);
        break;
    case dossiers::PanelEffect::leadCode:
        launch(leadCode(), u"lead code"_s);
        break;
    case dossiers::PanelEffect::none:
        break;
    }
}

// ---- dossier menu ----------------------------------------------------------------------

QCoro::Task<void> CompaniesScreen::showCompanyMenu(Company company, QPoint globalPos)
{
    // The plan is kept until the choice is made: the menu returns just a value such as "bank", and
    // the plan gives the tab that belongs to it.
    const std::vector<dossiers::CompanyMenuEntry> plan =
        dossiers::companyMenuEntries(company, activeFirm().has_value());
    std::vector<ListMenuEntry> entries;
    for (const auto& e : plan) {
        // The glyph for entries that have none of their own in the chain below.
        QStringView glyph = icon::openInNew;
        if (e.value == u"documents"_s)
            glyph = icon::description;
        else if (e.value == u"bank"_s)
            glyph = icon::accountBalance;
        else if (e.value == u"vat"_s)
            glyph = icon::percent;
        else if (e.value == u"obligations"_s)
            glyph = icon::checklist;
        else if (e.value == u"compliance"_s)
            glyph = icon::verifiedUser;
        else if (e.value == u"event"_s)
            glyph = icon::editCalendar;
        else if (e.value == u"copy_vat"_s)
            glyph = icon::contentCopy;
        else if (e.value == u"edit"_s)
            glyph = icon::edit;
        entries.push_back(ListMenuEntry{e.value, Strings::of(e.textKey), glyph, false, e.dividerAfter, 40});
    }
    QPointer<CompaniesScreen> self(this);
    const QRect anchor(globalPos, QSize(1, 1));
    const QString menuName = u"companyMenu"_s;
    const std::optional<QString> chosen =
        co_await showListMenu(this, anchor, std::move(entries), company, -1, menuName);
    if (!self || !chosen)
        co_return;
    for (const auto& e : plan) {
        if (e.value != *chosen)
            continue;
        if (e.value == u"copy_vat"_s) {
            QApplication::clipboard()->setText(company.vatNumber.value_or(QString()));
            MessageBar::show(self, Strings::of(u"cm.copied"_s), kNeutralBarColour, kCopiedFor);
        } else if (e.value == u"event"_s) {
            // The firm is asked for again, since it may have changed while the menu was open;
            // without one the choice does nothing.
            if (const auto firm = self->activeFirm()) {
                if (const auto* agenda = FeatureRegistry::find<AgendaEntry>(self.data()))
                    launch(agenda->createFor(self, self->m_api, self->screenScope(), firm->publicToken,
                                             self->firmDossiers(firm->publicToken), company),
                           u"agenda event"_s);
                else
                    launch(self->pushFirmPage(Strings::of(u"cm.event"_s), false), u"agenda event"_s);
            }
        } else {
            launch(self->open(company, e.tab), u"open dossier"_s);
        }
        co_return;
    }
}

// ---- firm actions ----------------------------------------------------------------------

QCoro::Task<void> CompaniesScreen::pushFirmPage(QString name, bool reloadAfter)
{
    Navigator* nav = Navigator::of(this);
    if (!nav)
        co_return;
    QPointer<CompaniesScreen> self(this);
    (void)co_await nav->pushPage(FeatureRegistry::placeholder(name), name);
    if (self && reloadAfter)
        self->reload();
}

QCoro::Task<void> CompaniesScreen::pushCompliance()
{
    Navigator* nav = Navigator::of(this);
    if (!nav)
        co_return;
    // A user of several firms sees the active firm's dossiers; otherwise the service picks.
    ScreenArguments arguments;
    const CurrentUser* u = user();
    if (u && u->firms.size() >= 2)
        if (const auto firm = activeFirm())
            arguments.firm = firm->publicToken;
    arguments.sessions = m_options.sessions;
    arguments.offline = m_options.offline;
    QWidget* page = FeatureRegistry::screenOrPlaceholder(this, screen_names::complianceAlerts, m_api, arguments);
    (void)co_await nav->pushPage(page, u"complianceAlerts"_s);
}

void CompaniesScreen::runFirmAction(dossiers::FirmAction action)
{
    // The firm's own screens belong to the firm administration, the transfers, the integrations
    // and the fiduciary features; until they exist a page names each one.
    const bool hasFirm = activeFirm().has_value();
    // Each action but compliance needs a firm and is ignored without one. hasFirm also covers the
    // activeFirm()-> calls in the branches, as nothing waits in between.
    switch (action) {
    case dossiers::FirmAction::team:
        if (hasFirm)
            launch(openFirmScreen(true), u"team"_s);
        break;
    case dossiers::FirmAction::transfers:
        if (hasFirm)
            launch(openTransfers(activeFirm()->publicToken), u"dossier transfers"_s);
        break;
    case dossiers::FirmAction::firmIntegrations:
        if (hasFirm)
            launch(openFirmIntegrations(activeFirm()->publicToken), u"firm integrations"_s);
        break;
    case dossiers::FirmAction::compliance:
        launch(pushCompliance(), u"compliance dashboard"_s);
        break;
    case dossiers::FirmAction::fidu:
        if (hasFirm)
            launch(openFirmFidu(activeFirm()->publicToken), u"fiduciary tools"_s);
        break;
    }
}

// The token is taken by value because the coroutine outlives the call that started it. The
// dossiers are not loaded again afterwards, unlike after openTransfers.
QCoro::Task<void> CompaniesScreen::openFirmFidu(QString firm)
{
    const auto* fidu = FeatureRegistry::find<FirmFiduEntry>(this);
    if (!fidu || !fidu->open) {
        co_await pushFirmPage(Strings::of(u"fd.firm.button"_s), false); // nobody provides it: its page
        co_return;
    }
    co_await fidu->open(this, m_api, screenScope(), std::move(firm));
}

QCoro::Task<void> CompaniesScreen::openTransfers(QString firm)
{
    const auto* transfers = FeatureRegistry::find<DossierTransfersEntry>(this);
    if (!transfers || !transfers->open) {
        co_await pushFirmPage(Strings::of(u"tr.button"_s), true); // nobody provides them: their page
        co_return;
    }
    QPointer<CompaniesScreen> self(this);
    // The zone function looks the session up at each call and copes with a list that has gone. The
    // dossiers are loaded again once the transfers end.
    co_await transfers->open(this, m_api, firm,
                             [self] { return Session::zoneOf(self ? self->m_session.data() : nullptr); });
    if (self)
        self->reload();
}

QCoro::Task<void> CompaniesScreen::openFirmIntegrations(QString firm)
{
    const auto* catalogue = FeatureRegistry::find<FirmIntegrationsEntry>(this);
    if (!catalogue || !catalogue->open) {
        co_await pushFirmPage(Strings::of(u"fi.button"_s), false); // nobody provides it: its page
        co_return;
    }
    co_await catalogue->open(this, m_api, screenScope(), std::move(firm));
}

void CompaniesScreen::openAgenda()
{
    const auto firm = activeFirm();
    if (!firm)
        return;
    if (const auto* agenda = FeatureRegistry::find<AgendaEntry>(this))
        launch(agenda->open(this, m_api, screenScope(), firm->publicToken, firmDossiers(firm->publicToken)),
               u"agenda"_s);
    else
        launch(pushFirmPage(Strings::of(u"ag.button"_s), false), u"agenda"_s); // nobody provides it: its page
}

std::vector<Company> CompaniesScreen::firmDossiers(const QString& firm) const
{
    // Dossiers without a firm count for whichever firm is asked: from A, none and B, firm A gets
    // the first two. The source is m_loaded, so the search text does not shorten the result; after
    // a failed load it is empty.
    std::vector<Company> out;
    for (const Company& c : m_loaded)
        if (!c.firmPublicToken || *c.firmPublicToken == firm)
            out.push_back(c);
    return out;
}

void CompaniesScreen::openFirmSettings()
{
    if (activeFirm())
        launch(openFirmScreen(false), u"firm settings"_s);
}

QCoro::Task<void> CompaniesScreen::openFirmScreen(bool team)
{
    const auto firm = activeFirm();
    const auto* screens = FeatureRegistry::find<FirmAdminScreens>(this);
    // The conditional mixes a callback with nullptr and so yields a new value, not a reference
    // into the registry entry. Binding it to a const reference keeps it alive across the co_await
    // below.
    const auto& open = screens ? (team ? screens->openTeam : screens->openFirmSettings) : nullptr;
    if (!firm || !open) {
        // Nobody provides them: their page.
        co_await pushFirmPage(Strings::of(team ? u"companies.team"_s : u"companies.firm_settings"_s), true);
        co_return;
    }
    QPointer<CompaniesScreen> self(this);
    co_await open(this, m_api, screenScope(), firm->publicToken);
    // From the event loop: the firm's page also ends when the window goes, and a list rebuilt
    // then would be rebuilt inside a window being taken apart.
    if (self)
        QTimer::singleShot(0, self, [self] {
            if (self)
                self->reload();
        });
}

// The firm's link requests stand between the toolbar and the dossiers, made again for another
// firm or session; none in a demonstration.
void CompaniesScreen::placeLinkRequests()
{
    const auto firm = activeFirm();
    const auto* entry = FeatureRegistry::find<LinkRequestsEntry>(this);
    // No value means that no panel is wanted: there is no firm, no feature provides one, or the
    // demo is on.
    const std::optional<QString> wanted =
        firm && entry && entry->make && !inDemo() ? std::optional(firm->publicToken) : std::nullopt;
    // Keeps the panel while firm and session are the same, so calls from refreshChrome and
    // showEvent do not discard what the user sees in it.
    if (m_linkRequests && wanted == m_linkRequestsFirm && m_linkRequestsSession == m_session)
        return;
    if (m_linkRequests)
        m_linkRequests->deleteLater();
    m_linkRequestsFirm = wanted;
    m_linkRequestsSession = m_session;
    if (!wanted || !m_linkRequestsSlot)
        return;
    QPointer<CompaniesScreen> self(this);
    m_linkRequests = entry->make(
        m_api, screenScope(), *wanted,
        [self] {
            if (self)
                self->reload();
        },
        nullptr);
    // The panel is made without a parent; adding it to the slot's layout gives it one, and with it
    // an owner.
    m_linkRequestsSlot->addWidget(m_linkRequests);
}

void CompaniesScreen::showLinkRequests()
{
    // The link requests stand on the list itself, so the pages above it are closed to bring them
    // into view.
    if (Navigator* nav = Navigator::of(this))
        nav->popToFirst();
    // The search field keeps its text and the selection stays: only the filter empties.
    m_filter.clear();
    rebuildContent();
}

} // namespace kv
