/*
 * Hands the messenger's tab, entries, screens and link routes to the feature registry as factories
 * and handlers, so no widget is built and no request is sent at registration. The two screens look
 * up the current session when they are made, while the tab takes it from its workspace. Links lead
 * to the inbox screen: the panel's opens it directly, and one from outside first passes through
 * openConversation, which may ask the service for the dossier.
 */
#include "features/messenger/ui/messenger_feature.h"

#include <QPointer>

#include "features/messenger/logic/messenger_avatar_entry.h"
#include "features/messenger/logic/messenger_events.h"
#include "features/messenger/logic/messenger_inbox_entry.h"
#include "features/messenger/logic/messenger_screens.h"
#include "features/messenger/ui/messenger_avatar_card.h"
#include "features/messenger/ui/messenger_dossier_pane.h"
#include "features/messenger/ui/messenger_inbox_button.h"
#include "features/messenger/ui/messenger_inbox_screen.h"
#include "kit/navigation/navigator.h"
#include "l10n/strings.h"
#include "models/json_read.h"
#include "services/endpoints/messenger.h"
#include "session/session.h"
#include "session/session_keeper.h"
#include "shell/feature_registry.h"
#include "shell/workspace_context.h"
#include "util/async.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// A conversation link from outside: the service resolves a shop and fid into the dossier, then
// the inbox opens on it (unresolved: on every conversation).
QCoro::Task<void> openConversation(LinkScope scope, QxOpenTarget target)
{
    // Both parameters are taken by value, so the coroutine's frame keeps them through the waits
    // below, when the caller's own may be gone.
    std::optional<QString> company = target.company;
    std::optional<QString> name;
    // A target that already has its company needs no request; the name then stays unset, and the
    // inbox screen gets an empty one.
    if (!company) {
        try {
            ApiClientMessenger& messenger = scope.api.messenger();
            const Json answer = co_await messenger.messengerResolve(target.fid, target.shop.value_or(QString()));
            // An answer without a company ends as a failed request does: the inbox opens without a
            // dossier.
            company = json::strOrNull_(json::at(answer, "company"));
            name = json::strOrNull_(json::at(answer, "name"));
        } catch (const std::exception&) {
            company.reset(); // not resolved: the inbox opens without a dossier
        }
    }
    // The pause applies on both paths, with or without a request before it.
    co_await scope.sleep(kConversationLinkPause);
    ScreenArguments arguments;
    arguments.company = company;
    arguments.name = name;
    // Has to come before the screen is made, as the screen's factory reads arguments.sessions,
    // which is not set here.
    scope.handDown(arguments);
    scope.openPage(scope.features.screenOrPlaceholder(screen_names::messenger, scope.api, arguments), u"messenger"_s);
}

} // namespace

void registerMessengerFeature(FeatureRegistry& registry)
{
    registry.addTab({.id = u"messenger"_s,
                     .labelKey = u"nav.messenger"_s,
                     .icon = u"forum"_s,
                     .helpPath = u"getting-started/overview"_s,
                     .viewName = u"MessengerDossierPane"_s,
                     .order = 110,
                     .shows = TabShows::withSiblingProduct,
                     .view = [](ApiClient& api, WorkspaceContext& context) -> QWidget* {
                         // The workspace's search of its cloud documents, while it is there.
                         QPointer<WorkspaceContext> workspace(&context);
                         // The token, name and session are read now; just the workspace is needed
                         // later, hence the weak pointer. onChanged and tickers are left unset, so
                         // the pane runs on its default ticker and passes changes on to nobody.
                         return new MessengerDossierPane(api,
                                                         {.company = context.company().token(),
                                                          .dossierName = context.company().name,
                                                          .onOpenFiled =
                                                              [workspace](const QString& search) {
                                                                  // The pane does not know the workspace's other
                                                                  // views: it passes a search text, and this turns it
                                                                  // into an event published there.
                                                                  if (workspace)
                                                                      workspace->publish(CloudSearchRequested{search});
                                                              },
                                                          .session = context.scope().session});
                     }});
    // The user's own picture, shown on the account's security page.
    registry.provide(MessengerAvatarEntry{.card = [](ApiClient& api, const QString& name, QWidget* parent) -> QWidget* {
        return new MessengerAvatarCard(api, name, nullptr, parent);
    }});

    registry.provide(
        MessengerInboxEntry{.button = [](ApiClient& api, MessengerInboxHost host, QWidget* parent) -> QWidget* {
            return new MessengerInboxButton(api, std::move(host), parent);
        }});

    registry.addScreen(screen_names::messenger, [](ApiClient& api, const ScreenArguments& arguments) -> QWidget* {
        // Without a session keeper or a current session this is null, and the screen is made with
        // a null session.
        Session* session = arguments.sessions ? arguments.sessions->current() : nullptr;
        return new MessengerInboxScreen(api, session, arguments.company, arguments.name.value_or(QString()));
    });
    registry.addScreen(screen_names::messengerDossier,
                       [](ApiClient& api, const ScreenArguments& arguments) -> QWidget* {
                           Session* session = arguments.sessions ? arguments.sessions->current() : nullptr;
                           // This pane has no workspace around it, so onOpenFiled, which in the
                           // tab publishes to one, is left unset. A missing company gives a token
                           // made from an empty text.
                           return new MessengerDossierPane(
                               api, {.company = DossierToken{arguments.company.value_or(QString())},
                                     .dossierName = arguments.name.value_or(QString()),
                                     .session = session});
                       });
    // The panel's link to the inbox.
    registry.addLinkRoute({.pattern = u"messenger"_s, .handle = [](const LinkScope& scope, const QxPanelTarget&) {
                               ScreenArguments arguments;
                               scope.handDown(arguments);
                               scope.openPage(
                                   scope.features.screenOrPlaceholder(screen_names::messenger, scope.api, arguments),
                                   u"messenger"_s);
                           }});
    // Unlike the panel's route, this handler is a coroutine and can still be waiting for the
    // service after the call has returned.
    registry.setOpenLinkRoute({.handle = &openConversation});
}

} // namespace kv
