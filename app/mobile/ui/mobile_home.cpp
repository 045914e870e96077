/*
 * Builds the phone's tabbed home around one data hub and opens conversations from it. The
 * constructor makes the hub first, then the tabs and the bar, connects them and only then starts
 * the hub. A tab change from the bar, the dossiers tab or requestedTab goes through select, which
 * keeps m_tab, the stack and the bar in step. openMobileThread works beside the home as a
 * coroutine: it finds the home and the navigator from the tapped widget, pushes the page and
 * refreshes the hub afterwards. makeMobileHome fills the dependencies from the frame's
 * environment.
 */
#include "mobile/ui/mobile_home.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QTimer>

#include "features/messenger/logic/messenger_screens.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/ui_trace.h"
#include "mobile/logic/account_store.h"
#include "mobile/logic/app_lifecycle.h"
#include "mobile/logic/mobile_haptics.h"
#include "mobile/logic/mobile_security.h"
#include "mobile/ui/mobile_dossier_page.h"
#include "mobile/ui/mobile_home_parts.h"
#include "mobile/ui/mobile_kit.h"
#include "mobile/ui/mobile_tab_bar.h"
#include "mobile/ui/mobile_tab_header.h"
#include "mobile/ui/mobile_tabs.h"
#include "services/api_client.h"
#include "shell/feature_registry.h"
#include "shell/page_bar.h"
#include "theme/palette.h"
#include "util/async.h"
#include "util/preferences.h"
#include "util/service_address.h"
#include "util/user_time.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace size = mobile_home_size;

MobileHome::MobileHome(MobileHomeDeps deps, QWidget* parent)
    : QWidget(parent), m_deps(std::move(deps)), m_firm(m_deps.prefs)
{
    setObjectName(u"mobileHome"_s);
    // A source handed in wins over the client's; with neither, the hub gets a null source. It is
    // moved out, so m_deps.source is empty from here on.
    std::unique_ptr<MobileDataSource> source = std::move(m_deps.source);
    if (!source && m_deps.api)
        source = mobileApiSource(*m_deps.api);
    // The hub must exist before the tabs below: they are given *this and can reach it through
    // data(), which dereferences m_data.
    m_data = std::make_unique<MobileData>(std::move(source),
                                          MobileData::Options{.ticker = m_deps.ticker, .badge = m_deps.badge});
    m_firm.load();

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    auto* ground = new MobileBackground;
    col->addWidget(ground);
    m_stack = new QStackedWidget;
    m_stack->setObjectName(u"mobileHomeTabs"_s);
    m_dossiersTab = new MobileDossiersTab(*this, [this] { select(search); });
    m_messagesTab = new MobileMessagesTab(*this);
    m_searchTab = new MobileSearchTab(*this);
    m_stack->addWidget(m_dossiersTab);
    m_stack->addWidget(m_messagesTab);
    m_stack->addWidget(m_searchTab);
    ground->setContent(m_stack);

    // The bar floats over the bottom of the tabs.
    m_bar = new MobileTabBar([this](int i) { select(i); }, this);
    m_bar->raise();
    connect(m_data.get(), &MobileData::changed, this, [this] { m_bar->setUnread(m_data->unreadTotal()); });
    connect(&requestedTab, &NotifierBase::changed, this, [this] {
        const std::optional<int> wanted = requestedTab.value();
        if (!wanted)
            return;
        // Cleared before select, so that a request made while the tab changes is not wiped. If
        // clearing runs this handler again, the empty value ends it at the test above.
        requestedTab.set(std::nullopt);
        select(*wanted);
    });
    // Only the resumed state counts as foreground for the hub; every other lifecycle state passes
    // false.
    if (m_deps.env)
        connect(&m_deps.env->lifecycle, &LifecycleSource::changed, this,
                [this](AppLifecycle state) { m_data->setForeground(state == AppLifecycle::resumed); });
    // Started after the connections above, so that a change reported during the start already
    // reaches the bar.
    m_data->start();
    if (m_deps.env)
        launch(rememberAccount(), u"phone home remembers the account"_s);
}

QCoro::Task<void> MobileHome::rememberAccount()
{
    QPointer self(this);
    // The account is saved with its token once the client knows its user; any failure leaves
    // the home working without a saved account, and says nothing.
    try {
        ApiClient& api = m_deps.env->api;
        if (!api.user()) {
            auto me = co_await api.me();
            Q_UNUSED(me);
        }
        // The home can be destroyed while an await is pending, and m_deps goes with it; each later
        // use of m_deps therefore follows a fresh test of self.
        if (!self)
            co_return;
        ApiAccountClient client(api);
        co_await m_deps.env->accounts.remember(client);
        if (!self)
            co_return;
        co_await m_deps.env->security.applyPrivacy();
    } catch (const std::exception&) {
    }
}

QWidget* MobileHome::makeHeader(const QString& title, const QString& subtitle, std::vector<QWidget*> actions)
{
    if (m_deps.env)
        return makeMobileTabHeader(*m_deps.env, title,
                                   subtitle.isEmpty() ? std::nullopt : std::optional<QString>(subtitle),
                                   std::move(actions), nullptr);
    return mobileHomeHeader(title, subtitle, actions);
}

void MobileHome::selectionClick() const
{
    if (m_deps.haptics)
        m_deps.haptics->feedback(MobileHaptics::Kind::selectionClick);
}

// Mirrors the choice in makeHeader: the frame's header takes an absent subtitle as nullopt, while
// the plain one gets the string and hides its label when that is empty.
void MobileHome::setHeaderSubtitle(QWidget* header, const QString& subtitle)
{
    if (auto* tab = qobject_cast<MobileTabHeader*>(header))
        tab->setSubtitle(subtitle.isEmpty() ? std::nullopt : std::optional<QString>(subtitle));
    else
        setMobileHeaderSubtitle(header, subtitle);
}

// The tabs are child widgets and are deleted by the QWidget base, after m_data has been destroyed;
// their destructors must not use the hub.
MobileHome::~MobileHome() { m_data->dispose(); }

MobileHome* MobileHome::of(const QWidget* w)
{
    // A page pushed from the home is no child of it: it names the home it was opened from.
    for (const QWidget* p = w; p; p = p->parentWidget()) {
        if (auto* home = qobject_cast<MobileHome*>(const_cast<QWidget*>(p)))
            return home;
        // The search ends at a dossier page even when its home has gone, and the result is then
        // null.
        if (auto* page = qobject_cast<const MobileDossierPage*>(p))
            return page->home();
    }
    return nullptr;
}

QString MobileHome::zone() const { return m_deps.zone ? m_deps.zone() : UserTime::defaultZone(); }

QDateTime MobileHome::now() const { return nowFrom(m_deps.now); }

QLineEdit* MobileHome::searchField() const { return m_searchTab->field(); }

void MobileHome::select(int index)
{
    if (index < dossiers || index > search)
        return;
    // Choosing the current tab again gives no click and no switch; on the search tab it puts the
    // focus back in the field.
    if (index == m_tab) {
        if (index == search)
            m_searchTab->field()->setFocus(Qt::OtherFocusReason);
        return;
    }
    selectionClick();
    // m_tab changes before the stack and the bar, so a call coming back from either for the same
    // index stops at the test above.
    m_tab = index;
    m_stack->setCurrentIndex(index);
    m_bar->setCurrent(index);
    qCDebug(lcUi).noquote() << "phone tab" << (index == dossiers ? "dossiers" : index == messages ? "messages" : "search");
    if (index == search) {
        // The focus follows once the tab is shown, as the keyboard would rise after it.
        QPointer<QLineEdit> field = m_searchTab->field();
        // The user may have left the search tab within the 120 ms, so m_tab is tested again. With
        // this as context, the timer's call is dropped if the home goes first.
        QTimer::singleShot(120, this, [this, field] {
            if (field && m_tab == search)
                field->setFocus(Qt::OtherFocusReason);
        });
    }
}

void MobileHome::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeTabBar();
}

void MobileHome::placeTabBar()
{
    m_bar->setGeometry(size::sideMargin, height() - size::tabBarBottom - size::tabBarHeight,
                       width() - 2 * size::sideMargin, size::tabBarHeight);
    m_bar->raise();
}

QCoro::Task<void> openMobileThread(QWidget* from, ApiClient* api, QPointer<MobileData> data, QString token,
                                   QString name)
{
    // A guarded pointer, so that a widget deleted as a result of the steps below, such as a list
    // made again after markRead, reads as null at the next test.
    QPointer<QWidget> origin(from);
    if (MobileHome* from = origin ? MobileHome::of(origin) : nullptr)
        from->selectionClick();
    // Read on the device first, so that the badges drop before the page has loaded anything.
    if (data)
        data->markRead(token);
    auto* nav = origin ? Navigator::of(origin) : nullptr;
    // The conversation is already marked read on the device at this point, even when no page can
    // be opened.
    if (!nav || !api)
        co_return;
    auto* page = new QWidget;
    page->setObjectName(u"mobileThreadPage"_s);
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    MobileHome* home = MobileHome::of(origin);
    Session* session = home ? home->deps().scope.session() : nullptr;
    col->addWidget(makePageBar(page, name, session).bar);
    ScreenArguments arguments;
    arguments.company = token;
    arguments.name = name;
    if (home) {
        arguments.sessions = home->deps().scope.sessions;
        arguments.offline = home->deps().scope.offline;
    }
    col->addWidget(FeatureRegistry::screenOrPlaceholder(origin, screen_names::messengerDossier, *api, arguments), 1);
    // Suspends while the page is open; the hub may go in the meantime, hence the second test of
    // data.
    co_await nav->pushPage(page, u"mobileThread"_s);
    // The service's own counts come back once the conversation was read.
    if (data)
        co_await data->refreshInbox();
}

QWidget* makeMobileHome(const MobileHomeEnv& env, QWidget* parent)
{
    MobileHomeDeps deps;
    deps.api = &env.api;
    deps.prefs = &Preferences::shared();
    const QString zone = QString::fromUtf8(env.zone.id());
    deps.zone = [zone] { return zone.isEmpty() ? UserTime::defaultZone() : zone; };
    MobileSecurity* security = &env.security;
    // The count is limited before it is narrowed to int: 3,000,000,000 becomes 2,147,483,647
    // instead of a wrapped number. The security object is held by plain pointer and must outlive
    // the home.
    deps.badge = [security](std::int64_t n) {
        launch(security->setBadge(int(std::min<std::int64_t>(n, std::numeric_limits<int>::max()))), u"phone badge"_s);
    };
    deps.scope = ScreenScope{.sessions = env.sessions, .offline = env.offline};
    deps.webAddress = defaultWebAppAddress();
    deps.haptics = &env.haptics;
    deps.env.emplace(env);
    return new MobileHome(std::move(deps), parent);
}

} // namespace kv
