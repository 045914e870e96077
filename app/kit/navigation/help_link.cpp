#include "kit/navigation/help_link.h"

#include "kit/navigation/ui_trace.h"

namespace kv {

namespace {
HelpPageOpener& helpLinkOpener()
{
    static HelpPageOpener opener;
    return opener;
}
} // namespace

void setHelpPageOpener(HelpPageOpener opener) { helpLinkOpener() = std::move(opener); }

void openHelpPage(const QString& page)
{
    qCDebug(lcUi).noquote() << "help page" << page;
    if (helpLinkOpener())
        helpLinkOpener()(page);
}

} // namespace kv
