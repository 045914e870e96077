#include "features/messenger/ui/messenger_feature.h"

#include <QPointer>

#include "features/messenger/ui/messenger_dossier_pane.h"
#include "features/messenger/ui/messenger_inbox_screen.h"
#include "session/session_keeper.h"
#include "shell/feature_registry.h"
#include "shell/workspace_context.h"

using namespace Qt::StringLiterals;

namespace kv {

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
                         return new MessengerDossierPane(api, {.company = context.company().publicToken,
                                                               .dossierName = context.company().name,
                                                               .onOpenFiled = [workspace](const QString& search) {
                                                                   if (workspace)
                                                                       workspace->openCloudSearch(search);
                                                               },
                                                               .session = context.scope().session});
                     }});
    registry.addScreen(screen_names::messenger, [](ApiClient& api, const ScreenArguments& arguments) -> QWidget* {
        Session* session = arguments.sessions ? arguments.sessions->current() : nullptr;
        return new MessengerInboxScreen(api, session, arguments.company, arguments.name.value_or(QString()));
    });
}

} // namespace kv
