#include "features/messenger/ui/messenger_feature.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>

#include "features/messenger/ui/messenger_avatar_card.h"
#include "features/messenger/ui/messenger_dossier_pane.h"
#include "features/messenger/ui/messenger_inbox_button.h"
#include "features/messenger/ui/messenger_inbox_screen.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/navigation/navigator.h"
#include "l10n/strings.h"
#include "session/session.h"
#include "session/session_keeper.h"
#include "shell/feature_registry.h"
#include "features/messenger/logic/messenger_inbox_entry.h"
#include "shell/workspace_context.h"
#include "util/async.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// After the offline layer and the time zone: the menu opens on its Offline row, the one the
// keyboard reaches first.
constexpr int kAvatarMenuOrder = 400;

// The photo card grows once the service has answered (its buttons come, its help changes): the
// dialog takes the card's new size, else the buttons stay cut off below its edge.
class AvatarDialog : public AlertDialog {
public:
    explicit AvatarDialog(QWidget* card)
    {
        setObjectName(u"messengerAvatarDialog"_s);
        setTone(DialogTone::neutral);
        setContent(card);
        card->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Once the card's layout has taken the change in.
        if (event->type() == QEvent::LayoutRequest)
            QTimer::singleShot(0, this, [this] { placeAgain(); });
        return AlertDialog::eventFilter(watched, event);
    }
};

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
                         return new MessengerDossierPane(api, {.company = context.company().publicToken,
                                                               .dossierName = context.company().name,
                                                               .onOpenFiled = [workspace](const QString& search) {
                                                                   if (workspace)
                                                                       workspace->openCloudSearch(search);
                                                               },
                                                               .session = context.scope().session});
                     }});
    // Until the account's security screen shows it, the user's messenger picture has a row of
    // its own in the account menu; a demo has no picture of its own to show clients.
    AccountMenuRow avatarRow;
    avatarRow.name = u"messengerAvatar"_s;
    avatarRow.labelKey = u"messenger.avatar_title"_s;
    avatarRow.icon = u"person"_s;
    avatarRow.offered = [](const AccountMenuContext& where) {
        return where.session && where.session->user() && !where.session->demo().active.value();
    };
    avatarRow.open = [](QWidget* context, ApiClient& api, const AccountMenuContext& where) {
        Navigator* navigator = Navigator::of(context);
        if (!navigator)
            return;
        const QString name = where.session && where.session->user() ? where.session->user()->name : QString();
        auto* dialog = new AvatarDialog(new MessengerAvatarCard(api, name));
        dialog->addAnswer(Strings::of(u"common.close"_s), u"close"_s, false, QVariant());
        DialogOptions options;
        options.name = u"messengerAvatarDialog"_s;
        launch(navigator->showDialog(dialog, options), u"messenger avatar"_s);
    };
    registry.addAccountMenuRow(kAvatarMenuOrder, std::move(avatarRow));

    registry.provide(MessengerInboxEntry{.button = [](ApiClient& api, MessengerInboxHost host, QWidget* parent) -> QWidget* {
        return new MessengerInboxButton(api, std::move(host), parent);
    }});

    registry.addScreen(screen_names::messenger, [](ApiClient& api, const ScreenArguments& arguments) -> QWidget* {
        Session* session = arguments.sessions ? arguments.sessions->current() : nullptr;
        return new MessengerInboxScreen(api, session, arguments.company, arguments.name.value_or(QString()));
    });
    // The panel's link to the inbox.
    registry.addLinkRoute({.pattern = u"messenger"_s, .handle = [](const LinkScope& scope, const QxPanelTarget&) {
                               ScreenArguments arguments;
                               scope.handDown(arguments);
                               scope.openPage(
                                   scope.features.screenOrPlaceholder(screen_names::messenger, scope.api, arguments),
                                   u"messenger"_s);
                           }});
}

} // namespace kv
