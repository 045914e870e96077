/*
 * Hands each non-empty link to three parsers and parks what they recognise in notifiers; a parser
 * that finds nothing leaves an earlier pending value untouched.
 */
#include "security/signin_link_hub.h"

#include "security/link_inbox.h"

namespace kv {

SignInLinkHub& SignInLinkHub::instance()
{
    static SignInLinkHub hub;
    return hub;
}

SignInLinkHub::SignInLinkHub(QObject* parent) : QObject(parent) {}

void SignInLinkHub::accept(const QString& link)
{
    if (link.isEmpty())
        return;
    if (auto open = links::parseOpen(link))
        openPending.set(std::move(open));
    if (auto panel = links::parsePanel(link))
        panelPending.set(std::move(panel));
    if (auto token = links::ssoToken(link))
        ssoPending.set(std::move(token));
}

void SignInLinkHub::listenTo(LinkInbox& inbox)
{
    connect(&inbox, &LinkInbox::linkReceived, this, &SignInLinkHub::accept);
}

std::optional<QString> SignInLinkHub::takeSsoToken()
{
    // While the gate is closed the token stays pending, so a later call can still take it.
    if (!gateOpen.value() || !ssoPending.value())
        return std::nullopt;
    auto token = ssoPending.value();
    ssoPending.set(std::nullopt);
    return token;
}

} // namespace kv
