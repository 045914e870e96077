#pragma once
// Where received links wait until the part that acts on them is ready: each link is offered,
// in this order, to the open-link parser, the panel-link parser and the sign-on token reader;
// each keeps what it recognises as a pending value, and a newer value replaces one not yet
// acted on. Nothing here acts on a link, and nothing logs one.
//
// Process-wide: links reach the process, not a user. Open and panel links wait here only while
// nobody is signed in; the signed-in user's session takes them over (and drops them with it).
#include <QObject>
#include <QString>

#include <optional>

#include "security/signin_links.h"
#include "util/notifier.h"

namespace kv {

class LinkInbox;

class SignInLinkHub : public QObject {
    Q_OBJECT
public:
    static SignInLinkHub& instance();
    explicit SignInLinkHub(QObject* parent = nullptr);

    Notifier<std::optional<QString>> ssoPending;
    Notifier<std::optional<QString>> prefillEmail;
    Notifier<std::optional<QxOpenTarget>> openPending;
    Notifier<std::optional<QxPanelTarget>> panelPending;
    // The app-lock gate lets the application through.
    Notifier<bool> gateOpen{false};
    Notifier<int> windowHidden{0};

    // Offers one link to the three readers.
    void accept(const QString& link);
    // Takes every link the inbox publishes from now on.
    void listenTo(LinkInbox& inbox);

    // The pending sign-on token, emptied, while the gate is open; none otherwise.
    std::optional<QString> takeSsoToken();
};

} // namespace kv
