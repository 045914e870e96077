/*
 * Keeps the list of help entries and carries each one out by its id, for whichever place offers
 * it. Entries inside the application go to the help controller, the tour or the shortcuts dialog;
 * the others leave through one function that checks the address first.
 */
#include "features/help/ui/help_actions.h"

#include "features/help/logic/help_topics.h"
#include "features/help/ui/help_services.h"
#include "features/help/ui/shortcuts_dialog.h"
#include "features/help/ui/window_tour.h"
#include "kit/controls/message_bar.h"
#include "kit/icons/icon_names.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "shell/app_shell.h"
#include "util/async.h"

namespace kv::help_actions {

using namespace Qt::StringLiterals;

// Holds translation keys, not texts, so the list survives a change of language. An id added here
// also needs its branch in run().
const std::vector<Entry>& entries()
{
    static const std::vector<Entry> list = {
        {u"docs"_s, icon::menuBook.toString(), u"help.menu.documentation"_s, false},
        {u"tour"_s, icon::explore.toString(), u"help.menu.tour"_s, false},
        {u"shortcuts"_s, icon::keyboard.toString(), u"help.menu.shortcuts"_s, false},
        {u"api"_s, icon::code.toString(), u"help.menu.api"_s, true},
        {u"changelog"_s, icon::newReleases.toString(), u"help.menu.changelog"_s, false},
        {u"support"_s, icon::mailOutline.toString(), u"help.menu.support"_s, true},
    };
    return list;
}

// An id without a branch does nothing. The language is read at the call, so the API page opens in
// the one now in use.
void run(QWidget* context, HelpRuntime& help, const QString& id)
{
    const QString lang = AppLocale::instance().code.value();
    if (id == u"docs")
        help.controller().openHome();
    else if (id == u"tour")
        startTour(help);
    else if (id == u"shortcuts")
        showShortcuts(context, help);
    else if (id == u"api")
        openOutside(context, help_topics::pageUrl(help.addresses().docs, u"api/overview"_s, lang).toString(), {});
    else if (id == u"changelog")
        help.controller().openPage(u"changelog/latest"_s);
    else if (id == u"support")
        openOutside(context, u"mailto:"_s + help.addresses().supportMail, {});
}

void openOutside(QWidget* context, const QString& href, const QUrl& base)
{
    // None means the address was refused. Without a context there is no window to say so in, and
    // the call ends silently.
    const std::optional<QUrl> url = help_topics::outsideAddress(href, base);
    if (!url) {
        if (context)
            MessageBar::show(context, Strings::of(u"help.link_refused"_s), kWarningBarColour, std::chrono::seconds(4));
        return;
    }
    openLinkOrSayCopied(context, *url, url->toString());
}

void showShortcuts(QWidget* context, HelpRuntime& help)
{
    // Over the whole window, not only the panel.
    Navigator* navigator = windowNavigator(context);
    if (!navigator)
        return;
    launch(showShortcutsDialog(navigator, &help.controller()), u"shortcuts dialog"_s);
}

Navigator* windowNavigator(QWidget* context)
{
    // Climbs through the parents, starting with `context` itself. A null context skips the loop
    // and gives null, which showShortcuts() takes as nothing to do.
    for (QWidget* at = context; at; at = at->parentWidget())
        if (auto* shell = qobject_cast<AppShell*>(at))
            return shell->navigator();
    return context ? Navigator::of(context) : nullptr;
}

void startTour(HelpRuntime& help)
{
    // Read before closing: closing must not lose it.
    const std::function<void()> action = help.controller().tourAction;
    help.controller().close();
    // A tour action registered with the controller comes before the general guided tour.
    if (action)
        action();
    else
        launch(help.tour().runner().start(), u"guided tour"_s);
}

} // namespace kv::help_actions
