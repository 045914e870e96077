// The help's registration: its one runtime for the run, its keys and palette rows, and the
// help in the window, signed in or on the sign-in screen.
#include "features/help/logic/help_home_entry.h"
#include "features/help/logic/version_card_entry.h"
#include "features/help/ui/about_panel.h"
#include "features/help/ui/appearance_page.h"
#include "features/help/ui/help_actions.h"
#include "features/help/ui/help_host.h"
#include "features/help/ui/help_services.h"
#include "features/help/ui/tour_offer.h"
#include "features/help/ui/tour_resume_button.h"
#include "features/help/ui/window_tour.h"
#include "kit/icons/icon_names.h"
#include "kit/navigation/appearance_entry.h"
#include "kit/navigation/tour_hooks.h"
#include "shell/command_registration.h"
#include "shell/feature_registry.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {
// After the firm's developer pages, before signing out.
constexpr int kHelpMenuOrder = 400;
} // namespace

// Fills the registry with values and factories; no widget is built here. Each factory runs when
// its caller asks, after this function may have returned, so what it needs must be captured by
// value.
void registerHelpFeature(FeatureRegistry& registry)
{
    // The lambdas that capture this pointer share ownership of the runtime. The widgets they build
    // get a plain reference, so they must not outlive the last owner.
    auto runtime = std::make_shared<HelpRuntime>(HelpAddresses::ofThisBuild());
    registry.provide(HelpServices{runtime});
    registry.provide(AppearanceEntry{.show = &showAppearanceSettings});
    registry.provide(VersionCardEntry{.make = [runtime](const QString& zone, QWidget* parent) -> QWidget* {
        return new VersionCard(*runtime, zone, parent);
    }});
    // The widget argument is ignored because the captured runtime is enough. The account menu rows
    // below capture no runtime and look it up from their context widget instead.
    registry.provide(HelpHomeEntry{.open = [runtime](QWidget*) { runtime->controller().openHome(); }});
    // Both factories pass on the tour of the same runtime, so the card and the button work from
    // one tour state.
    registry.provide(TourViews{
        .offerCard = [runtime](QWidget* parent) -> QWidget* { return new TourOfferCard(runtime->tour(), parent); },
        .resumeButton = [runtime](QWidget* sidebar) -> QWidget* {
            return new TourResumeButton(runtime->tour(), sidebar);
        }});
    // F1 and "?" outside text fields open this screen's page; the menu bar keeps its own rows
    // for them and for the other entries, which the help's scope answers.
    registry.addCommand({.id = u"help"_s,
                         .labelKey = u"shortcuts.help"_s,
                         .key = CommandKey{.key = Qt::Key_F1},
                         .group = u"help"_s,
                         .order = command_order::features + 80,
                         .icon = icon::helpOutline.toString()});
    // Shift is optional because layouts differ in whether "?" needs it, and the key is left alone
    // while typing so the character can still be entered. It stays out of the palette, where the
    // help command above already has a row.
    registry.addCommand({.id = u"help_alt"_s,
                         .labelKey = u"shortcuts.help_alt"_s,
                         .key = CommandKey{.key = Qt::Key_Question, .shiftOptional = true, .notWhileTyping = true},
                         .group = u"help"_s,
                         .order = command_order::features + 81,
                         .inPalette = false});
    // Has no key. The order inside the menu place (25, in section 1) is separate from the
    // command's own order.
    registry.addCommand({.id = u"help_api"_s,
                         .labelKey = u"help.menu.api"_s,
                         .group = u"help"_s,
                         .order = command_order::features + 82,
                         .menu = MenuPlace{.menu = u"menu.help"_s, .section = 1, .order = 25},
                         .icon = icon::code.toString()});
    registry.addCommand({.id = u"help_changelog"_s,
                         .labelKey = u"help.menu.changelog"_s,
                         .group = u"help"_s,
                         .order = command_order::features + 83,
                         .icon = icon::newReleases.toString()});
    registry.addCommand({.id = u"help_support"_s,
                         .labelKey = u"help.menu.support"_s,
                         .group = u"help"_s,
                         .order = command_order::features + 84,
                         .icon = icon::mailOutline.toString()});
    // The account menu's help submenu: this screen's page, then the help entries.
    AccountMenuRow help;
    help.name = u"help"_s;
    help.labelKey = u"hdr.help"_s;
    help.icon = icon::helpOutline.toString();
    help.afterLanguage = true;
    // Captures nothing and builds new rows on each call: the page row first, then one row per
    // entry in the order of the entries.
    help.submenu = [](const AccountMenuContext&) {
        std::vector<AccountMenuRow> rows;
        AccountMenuRow page;
        page.name = u"helpScreen"_s;
        page.labelKey = u"hdr.help_screen"_s;
        page.keyCaption = u"F1"_s;
        page.icon = icon::helpOutline.toString();
        page.open = [](QWidget* context, ApiClient&, const AccountMenuContext&) {
            HelpRuntime* runtime = HelpServices::of(context);
            // Does nothing without a runtime or while a tour runs. The callback is tested before
            // it is called, so when none is set the tour counts as not running.
            if (runtime && !(runtime->tourRunning && runtime->tourRunning()))
                runtime->controller().toggleContext();
        };
        rows.push_back(std::move(page));
        for (const help_actions::Entry& entry : help_actions::entries()) {
            AccountMenuRow row;
            // The prefix keeps these names apart from "helpScreen", which has no underscore: an
            // entry with id "x" becomes "help_x".
            row.name = u"help_"_s + entry.id;
            row.labelKey = entry.labelKey;
            row.icon = entry.icon;
            // The id is copied because the row outlives the loop's reference. The action receives
            // it without the prefix, and unlike the page row it makes no tour check here.
            row.open = [id = entry.id](QWidget* context, ApiClient&, const AccountMenuContext&) {
                if (HelpRuntime* runtime = HelpServices::of(context))
                    help_actions::run(context, *runtime, id);
            };
            rows.push_back(std::move(row));
        }
        return rows;
    };
    // The row is moved away, so its fields must all be set before this.
    registry.addAccountMenuRow(kHelpMenuOrder, std::move(help));
    registry.addSessionLayer([runtime](QWidget* parent, Session& session, ApiClient&) -> QWidget* {
        return new HelpHost(*runtime, parent, &session);
    });
    // F1 on the sign-in screen reads the same site.
    registry.addSignedOutLayer([runtime](QWidget* parent, ApiClient&) -> QWidget* {
        // There is no session yet, hence the null pointer together with the signed-out mode. The
        // runtime is the one the session layer uses, so state kept in it carries over sign-in.
        return new HelpHost(*runtime, parent, nullptr, HelpHost::For::signedOut);
    });
}

} // namespace kv
