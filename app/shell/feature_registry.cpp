/*
 * Keeps what the features contribute to the application, such as screens, tabs, commands and link
 * routes, and builds their widgets on request. A registry hangs on a QObject as a property and is
 * found by walking up the parents, so code deep in the widget tree needs only its own object.
 * Adding a tab or a command assembles the shortcut rows again, and a tab's view may be registered
 * before or after the tab itself. A screen without a factory is replaced by a placeholder page
 * that finds its way back through the navigator.
 */
#include "shell/feature_registry.h"

#include "offline/offline_contract.h"

#include <limits>

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariant>

#include <algorithm>

#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "shell/back_keys.h"
#include "shell/shortcut_dispatcher.h"
#include "theme/metrics.h"
#include "theme/theme.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {
// The property of the object a registry is attached to.
constexpr const char* kRegistryProperty = "kv.featureRegistry";

// Width and height of the back button in pixels, leaving a margin around its 22 pixel icon.
constexpr int kBackButton = 36;

// The name a page that stands for a screen shows: the screen's name in the user's language;
// a name without one in the catalogues (already a translated text) as it is.
QString screenTitle(const QString& name)
{
    // Strings::of gives the key itself back when the catalogues have no text for it, which is how
    // a missing name is recognised.
    const QString key = u"frame.screen."_s + name;
    const QString title = Strings::of(key);
    return title == key ? name : title;
}

// The page that stands for a screen not yet available. It can be left like every other page:
// its back arrow, Escape, Alt+Left, the mouse's back button, or Ctrl+O back to the dossiers.
class PlaceholderPage : public QWidget {
public:
    explicit PlaceholderPage(const QString& name)
    {
        setObjectName(u"placeholder:"_s + name);
        // A plain child widget paints no background of its own, so what lies behind would show
        // through.
        setAutoFillBackground(true);
        // A plain QWidget takes no keyboard focus by default, and this page has no field that
        // would take it instead.
        setFocusPolicy(Qt::StrongFocus);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(Spacing::page(), Spacing::page(), Spacing::page(), Spacing::page());
        auto* top = new QHBoxLayout;
        m_back = new QToolButton(this);
        m_back->setObjectName(u"placeholderBack"_s);
        m_back->setIcon(makeIcon(icon::arrowBack, PaletteRole::ink));
        m_back->setIconSize(QSize(22, 22));
        m_back->setFixedSize(kBackButton, kBackButton);
        m_back->setCursor(Qt::PointingHandCursor);
        m_back->setAutoRaise(true);
        // Hidden until showEvent can tell whether there is a page to go back to.
        m_back->hide();
        connect(m_back, &QToolButton::clicked, this, [this] { leave(); });
        top->addWidget(m_back);
        top->addStretch(1);
        layout->addLayout(top);
        auto* label = new QLabel(this);
        label->setObjectName(u"placeholderText"_s);
        // The name may be free text, so it must not be read as markup.
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        label->setFont(TextStyles::bodyMedium());
        layout->addWidget(label, 1);
        // The one place where these texts are set, so that a change of language rewrites them. The
        // raw name is captured and not its title, which has to be looked up again for each
        // language.
        AppLocale::instance().code.listen(this, [this, label, name](const QString&) {
            label->setText(Strings::of(u"frame.screen_unavailable"_s, {{u"name"_s, screenTitle(name)}}));
            m_back->setToolTip(Strings::of(u"dbar.back"_s));
            // The button shows only an icon, so a screen reader needs the words.
            m_back->setAccessibleName(m_back->toolTip());
        });
        leaveOnBackKeys(this, [this] { leave(); });
        // The navigator is looked up when the key is pressed, because the page is not inside one
        // yet while it is being built.
        m_keys = new ShortcutScope(this, {{u"switch_company"_s, [this] {
                                               if (Navigator* nav = Navigator::of(this))
                                                   nav->popToFirst();
                                           }}});
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        QWidget::showEvent(event);
        // A page shown over another offers the way back; a dialog has its own close.
        const Route* own = route();
        // Decided on each showing, since the depth is unknown at construction. A route found by
        // route() implies a navigator, so the second lookup needs no null check.
        m_back->setVisible(own && own->kind() == RouteKind::page && Navigator::of(this)->depth() > 1);
    }

private:
    // Null when the page stands outside a navigator or is not on a route of it; callers must test
    // for that.
    Route* route() const
    {
        const Navigator* nav = Navigator::of(this);
        return nav ? nav->routeOf(this) : nullptr;
    }

    void leave()
    {
        // The isDone test lets a second request pass without effect, such as Escape pressed right
        // after a click. A page at depth 1 stays, one at depth 2 closes, and a dialog closes at
        // either depth.
        Route* own = route();
        // The first page is the home screen: nothing lies below it to go back to.
        if (!own || own->isDone() || (own->kind() == RouteKind::page && Navigator::of(this)->depth() <= 1))
            return;
        own->close();
    }

    QToolButton* m_back = nullptr;
    ShortcutScope* m_keys = nullptr;
};

} // namespace

// The nearest holder wins, so a registry attached lower in the tree hides one further up. Null
// when no parent carries one.
FeatureRegistry* FeatureRegistry::of(const QObject* context)
{
    for (const QObject* at = context; at; at = at->parent()) {
        const QVariant held = at->property(kRegistryProperty);
        // The pointer travels as void*, so this cast has to name the same type that attach stored.
        if (held.isValid())
            return static_cast<FeatureRegistry*>(held.value<void*>());
    }
    return nullptr;
}

// The holder does not own the registry. Detach it with a null registry before the registry is
// destroyed, or of() would still find the old pointer.
void FeatureRegistry::attach(QObject* holder, FeatureRegistry* registry)
{
    if (!holder)
        return;
    // Setting an invalid QVariant removes a dynamic property in Qt, so the search then goes on to
    // the parents.
    holder->setProperty(kRegistryProperty, registry ? QVariant::fromValue<void*>(registry) : QVariant());
}

// Here, where the offline contracts it keeps are whole types.
FeatureRegistry::FeatureRegistry() = default;
FeatureRegistry::~FeatureRegistry() = default;

// Each new kind of contribution needs its line here, or it would survive a clear.
void FeatureRegistry::clear()
{
    m_screens.clear();
    m_tabs.clear();
    m_tabViews.clear();
    // Goes back to the built-in table and not to an empty list, so the basic shortcuts remain.
    m_shortcutRows = Shortcuts::table();
    m_settingsSections.clear();
    m_accountMenuRows.clear();
    m_commands.clear();
    m_linkRoutes.clear();
    m_openLinkRoute = {};
    m_companyLinkListeners.clear();
    m_entryPoints.clear();
    m_sheetReopeners.clear();
    m_offlineContracts.clear();
    m_sessionLayers.clear();
    m_signedOutLayers.clear();
}

// Appended without looking for an equal one: adding a contract twice keeps it twice.
void FeatureRegistry::addOfflineContract(OfflineContract contract)
{
    m_offlineContracts.push_back(std::move(contract));
}

// A second reopener for the same kind replaces the first.
void FeatureRegistry::addSheetReopener(const QString& kind, SheetReopener reopener)
{
    m_sheetReopeners[kind] = std::move(reopener);
}

FeatureRegistry::SheetReopener FeatureRegistry::sheetReopener(const QString& kind) const
{
    const auto found = m_sheetReopeners.find(kind);
    // An unknown kind gives an empty function, which the caller must test before calling.
    return found == m_sheetReopeners.end() ? SheetReopener() : found->second;
}

FeatureRegistry::ScreenFactory FeatureRegistry::screenFactory(QStringView name) const
{
    const auto found = m_screens.find(name.toString());
    return found == m_screens.end() ? ScreenFactory() : found->second;
}

// The last registration of a name wins, so a screen can be replaced by adding it again.
void FeatureRegistry::addScreen(QStringView name, ScreenFactory factory)
{
    m_screens[name.toString()] = std::move(factory);
}

bool FeatureRegistry::hasScreen(QStringView name) const
{
    const auto found = m_screens.find(name.toString());
    // A name registered with an empty factory counts as missing, just as in makeScreen.
    return found != m_screens.end() && found->second;
}

QWidget* FeatureRegistry::makeScreen(QStringView name, ApiClient& api, const ScreenArguments& arguments) const
{
    const auto found = m_screens.find(name.toString());
    if (found == m_screens.end() || !found->second)
        return nullptr;
    return found->second(api, arguments);
}

// A factory that returns null leads to the placeholder too, so the caller always gets a widget.
QWidget* FeatureRegistry::screenOrPlaceholder(QStringView name, ApiClient& api, const ScreenArguments& arguments) const
{
    if (QWidget* screen = makeScreen(name, api, arguments))
        return screen;
    return placeholder(name.toString());
}

// For code that has only its context: without a registry above it the placeholder is shown.
QWidget* FeatureRegistry::screenOrPlaceholder(const QObject* context, QStringView name, ApiClient& api,
                                              const ScreenArguments& arguments)
{
    if (const FeatureRegistry* registry = of(context))
        return registry->screenOrPlaceholder(name, api, arguments);
    return placeholder(name.toString());
}

// Made without a parent, so the caller has to give it one or delete it.
QWidget* FeatureRegistry::placeholder(const QString& name) { return new PlaceholderPage(name); }

void FeatureRegistry::addTab(TabSpec tab)
{
    // A view registered earlier through addTabView takes the place of the one the tab brings
    // along.
    if (const auto view = m_tabViews.find(tab.id); view != m_tabViews.end())
        tab.view = view->second;
    // A tab with a known id is replaced where it stands, which keeps the order of the tabs.
    const auto same = std::find_if(m_tabs.begin(), m_tabs.end(), [&](const TabSpec& t) { return t.id == tab.id; });
    if (same != m_tabs.end())
        *same = std::move(tab);
    else
        m_tabs.push_back(std::move(tab));
    // The rows are built from tabs and commands together, so a change to either list has to
    // assemble them anew.
    m_shortcutRows = Shortcuts::assemble(m_tabs, m_commands);
}

void FeatureRegistry::addTabView(const QString& id, TabViewFactory view)
{
    // Remembered for a tab added later, and given below to one already there, so the order of the
    // two registrations does not matter.
    m_tabViews[id] = view;
    for (TabSpec& tab : m_tabs)
        if (tab.id == id)
            tab.view = view;
}

QWidget* FeatureRegistry::makeTabView(const QString& id, ApiClient& api, WorkspaceContext& context) const
{
    for (const TabSpec& tab : m_tabs)
        if (tab.id == id)
            return tab.view ? tab.view(api, context) : nullptr;
    return nullptr;
}

const std::vector<Shortcut>& FeatureRegistry::shortcutRowsOf(const QObject* context)
{
    if (const FeatureRegistry* registry = of(context))
        return registry->shortcutRows();
    return Shortcuts::table();
}

void FeatureRegistry::addSettingsSection(int order, TabViewFactory factory)
{
    m_settingsSections.emplace(order, std::move(factory));
}

void FeatureRegistry::addAccountMenuRow(int order, AccountMenuRow row)
{
    m_accountMenuRows.emplace(order, std::move(row));
}

std::vector<AccountMenuRow> FeatureRegistry::offeredAccountMenuRows(const AccountMenuContext& where) const
{
    std::vector<AccountMenuRow> rows;
    // A row without a condition is always offered; one with a condition is asked again on each
    // call.
    for (const auto& [order, row] : m_accountMenuRows)
        if (!row.offered || row.offered(where))
            rows.push_back(row);
    return rows;
}

std::vector<QWidget*> FeatureRegistry::makeSettingsSections(ApiClient& api, WorkspaceContext& context) const
{
    return makeSettingsSections(api, context, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
}

// The range includes from and excludes to: 10 to 20 takes the orders 10 and 19 but not 20.
// Neighbouring ranges can therefore share a bound without building a section twice.
std::vector<QWidget*> FeatureRegistry::makeSettingsSections(ApiClient& api, WorkspaceContext& context, int from,
                                                            int to) const
{
    std::vector<QWidget*> made;
    for (const auto& [order, factory] : m_settingsSections)
        if (factory && order >= from && order < to)
            if (QWidget* section = factory(api, context))
                made.push_back(section);
    return made;
}

void FeatureRegistry::addCompanyLinkListener(CompanyLinkListener listener)
{
    m_companyLinkListeners.push_back(std::move(listener));
}

void FeatureRegistry::notifyCompanyLink(Session& session, const QxPanelTarget& target) const
{
    // Called one after another in the order they were added.
    for (const CompanyLinkListener& listener : m_companyLinkListeners)
        listener(session, target);
}

void FeatureRegistry::addCommand(CommandSpec command)
{
    // As with tabs, a command with a known id is replaced in place and keeps its position.
    const auto same =
        std::find_if(m_commands.begin(), m_commands.end(), [&](const CommandSpec& c) { return c.id == command.id; });
    if (same != m_commands.end())
        *same = std::move(command);
    else
        m_commands.push_back(std::move(command));
    m_shortcutRows = Shortcuts::assemble(m_tabs, m_commands);
}

std::vector<ShortcutClash> FeatureRegistry::shortcutClashes() const
{
    // Works on a copy, so the system's rows join the comparison without entering the registry's
    // own list.
    std::vector<Shortcut> rows = m_shortcutRows;
    // The two ends come from separate calls, so systemRows must return a reference to one and the
    // same container.
    rows.insert(rows.end(), Shortcuts::systemRows().begin(), Shortcuts::systemRows().end());
    return Shortcuts::clashes(rows);
}

void FeatureRegistry::addLinkRoute(LinkRoute route)
{
    // The same pattern replaces the earlier route and keeps its place, which counts because
    // linkRoute takes the first match.
    const auto same = std::find_if(m_linkRoutes.begin(), m_linkRoutes.end(),
                                   [&](const LinkRoute& r) { return r.pattern == route.pattern; });
    if (same != m_linkRoutes.end())
        *same = std::move(route);
    else
        m_linkRoutes.push_back(std::move(route));
}

// The pointer leads into the registry's own list: use it at once and do not keep it past a clear
// or a later addLinkRoute.
const LinkRoute* FeatureRegistry::linkRoute(QStringView path) const
{
    // Routes without a handler are passed over, so a later pattern that also fits the path still
    // gets its turn. Where two patterns fit, the one added first wins.
    for (const LinkRoute& route : m_linkRoutes)
        if (route.handle && linkPathMatches(route.pattern, path))
            return &route;
    return nullptr;
}

// Layers have no id to compare, so a factory added twice is kept twice; the same goes for the
// signed-out layers below.
void FeatureRegistry::addSessionLayer(SessionLayerFactory factory) { m_sessionLayers.push_back(std::move(factory)); }

void FeatureRegistry::addSignedOutLayer(SignedOutLayerFactory factory)
{
    m_signedOutLayers.push_back(std::move(factory));
}

} // namespace kv
