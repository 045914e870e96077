#pragma once
// Opening a page of the help from anywhere in the interface ("offline/overview"), and telling
// the help which page belongs to the screen now shown. The help installs its opener and its
// follower when it exists; until then a request is only traced, so a link that asks for a page
// never fails.
#include <QString>

#include <functional>

namespace kv {

using HelpPageOpener = std::function<void(const QString& page)>;

// Replaces the opener (none: requests are only traced).
void setHelpPageOpener(HelpPageOpener opener);
// Traces "help page <page>" on kv.ui and hands the page to the opener.
void openHelpPage(const QString& page);

// Replaces what hears of the screen's help page (none: nobody).
void setHelpContextFollower(HelpPageOpener follower);
// The help page of the screen now shown; it opens nothing.
void setHelpContext(const QString& page);

} // namespace kv
