// Developer access plugs in here: the firm settings' developers section, the account menu's
// API keys and assistant rows, and the assistant entry card the catalogues place.
#include <QVBoxLayout>

#include <algorithm>

#include "features/developer_access/logic/developer_entries.h"
#include "features/developer_access/ui/developer_page.h"
#include "features/developer_access/ui/developers_section.h"
#include "features/developer_access/ui/mcp_view.h"
#include "features/dossiers/logic/dossier_list_rules.h"
#include "features/dossiers/logic/firm_admin_entries.h"
#include "kit/navigation/navigator.h"
#include "l10n/strings.h"
#include "models/company.h"
#include "services/api_client.h"
#include "session/session.h"
#include "shell/feature_registry.h"
#include "util/async.h"
#include "util/preferences.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

// The orders handed to addAccountMenuRow for the two rows registered below, the API keys' being
// the lower number.
constexpr int kApiKeysMenuOrder = 390;
constexpr int kAssistantMenuOrder = 395;
constexpr int kPageWidth = 900;
// The dossier list's choice of firm, which the firm settings and the account menu follow.
const QString kFirmPreference = u"kestravon.firm"_s;

// The firm the dossier list works in, else the user's first; none when the user has none.
std::optional<FirmRef> activeFirm(ApiClient& api)
{
    const auto& user = api.user();
    // No signed-in user and a user without firms give the same answer. The check also guards the
    // front() below, which needs at least one firm.
    if (!user || user->firms.empty())
        return std::nullopt;
    const QString chosen = api.preferences().string(kFirmPreference).value_or(QString());
    // A remembered firm that is not in the user's list falls back to the first one: with firms a
    // and b, a preference of b gives b, while c or no preference gives a.
    const auto known = std::find_if(user->firms.begin(), user->firms.end(),
                                    [&chosen](const FirmRef& ref) { return ref.publicToken == chosen; });
    return known != user->firms.end() ? *known : user->firms.front();
}

// The firm and the right to manage it are worked out once, as the section is made. Without a firm
// the section gets an empty token.
QWidget* makeDevelopersSection(ApiClient& api, const ScreenScope& scope, QWidget* parent)
{
    Session* session = scope.session();
    const std::optional<FirmRef> firm = activeFirm(api);
    // A scope without a session counts as no demo.
    const bool demo = session && session->demo().active.value();
    // The user is dereferenced only when there is one, as reading an empty optional is undefined.
    // The rule gets a null pointer instead.
    const bool canManage = dossiers::canManageFirm(api.user() ? &*api.user() : nullptr, firm, demo);
    return new DevelopersSection(api, firm ? firm->publicToken : QString(), canManage, false, session, parent);
}

// Taken as a QPointer by value, the session may end while the page is open without leaving a
// dangling pointer in the coroutine.
QCoro::Task<void> openApiKeys(QWidget* context, ApiClient& api, QPointer<Session> session)
{
    // The navigator is looked up before anything is built, so leaving early has no page to free.
    Navigator* nav = Navigator::of(context);
    if (!nav)
        co_return;
    auto* page = new DeveloperPage(u"apiKeysScreen"_s, Strings::of(u"dev.api_keys"_s), session, kPageWidth, {});
    // This page passes no firm and no right to manage, unlike the firm settings' section. Adding
    // the section to the column gives it its parent.
    page->column()->addWidget(new DevelopersSection(api, QString(), false, true, session));
    page->column()->addStretch(1);
    (void)co_await nav->pushPage(page, u"apiKeys"_s);
}

QCoro::Task<void> openAssistant(QWidget* context, ApiClient& api, QPointer<Session> session)
{
    // The firm is read when the row is opened, so a choice made since registration counts.
    const std::optional<FirmRef> firm = activeFirm(api);
    co_await openMcpView(context, api, session, firm ? firm->publicToken : QString());
}

} // namespace

// Hands the registry two factories, then two menu rows whose callbacks run on demand. Nothing is
// built or asked of the service at this point.
void registerDeveloperAccessFeature(FeatureRegistry& registry)
{
    registry.provide(FirmDevelopersSection{&makeDevelopersSection});
    registry.provide(McpEntryCard{&makeMcpEntryCard});

    AccountMenuRow keys;
    keys.name = u"apiKeys"_s;
    keys.labelKey = u"dev.api_keys"_s;
    keys.icon = u"key"_s;
    keys.afterLanguage = true;
    // The session is tested before its user because the context may carry none. Without a
    // signed-in user the row is not offered.
    keys.offered = [](const AccountMenuContext& where) { return where.session && where.session->user(); };
    keys.open = [](QWidget* context, ApiClient& api, const AccountMenuContext& where) {
        // The callback is a plain function and cannot await, so the coroutine is launched with a
        // name of its own.
        launch(openApiKeys(context, api, where.session), u"api keys"_s);
    };
    registry.addAccountMenuRow(kApiKeysMenuOrder, std::move(keys));

    AccountMenuRow assistant;
    assistant.name = u"assistant"_s;
    assistant.labelKey = u"mcp.title"_s;
    assistant.icon = u"auto_awesome"_s;
    assistant.afterLanguage = true;
    assistant.offered = [](const AccountMenuContext& where) { return where.session && where.session->user(); };
    assistant.open = [](QWidget* context, ApiClient& api, const AccountMenuContext& where) {
        launch(openAssistant(context, api, where.session), u"assistant access"_s);
    };
    registry.addAccountMenuRow(kAssistantMenuOrder, std::move(assistant));
}

} // namespace kv
