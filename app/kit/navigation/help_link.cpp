/*
 * Keeps two process-wide callbacks, one that opens a help page and one that follows the page of
 * the current screen, and forwards a request to its callback when that one is set.
 */
#include "kit/navigation/help_link.h"

#include "kit/navigation/ui_trace.h"

namespace kv {

namespace {
struct HelpLinks {
    HelpPageOpener open;
    HelpPageOpener context;
};

HelpLinks& helpLinkOpener()
{
    // Built on first use, so the setters do not depend on initialisation order.
    static HelpLinks opener;
    return opener;
}
} // namespace

void setHelpPageOpener(HelpPageOpener opener) { helpLinkOpener().open = std::move(opener); }

void openHelpPage(const QString& page)
{
    qCDebug(lcUi).noquote() << "help page" << page;
    if (helpLinkOpener().open)
        helpLinkOpener().open(page);
}

void setHelpContextFollower(HelpPageOpener follower) { helpLinkOpener().context = std::move(follower); }

void setHelpContext(const QString& page)
{
    if (helpLinkOpener().context)
        helpLinkOpener().context(page);
}

} // namespace kv
