#pragma once
// Opening a page of the help from anywhere in the interface ("offline/overview"). The help
// panel installs its opener when it exists; until then a request is only traced, so a link
// that asks for a page never fails.
#include <QString>

#include <functional>

namespace kv {

using HelpPageOpener = std::function<void(const QString& page)>;

// Replaces the opener (none: requests are only traced).
void setHelpPageOpener(HelpPageOpener opener);
// Traces "help page <page>" on kv.ui and hands the page to the opener.
void openHelpPage(const QString& page);

} // namespace kv
