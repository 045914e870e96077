/*
 * Hooks the fiduciary panes into the rest of the program through the feature registry. It provides
 * two entries that other features can look up, the dialogs and cards of a VAT return's filing and
 * the opening of the firm's screen, and adds three dossier tabs. Each tab's factory builds its
 * view from the workspace context it is handed, taking the company and the session's time zone
 * from there. The obligations factory also leaves a note on that context, so that the chosen inner
 * tab outlives the view itself.
 */
#include "features/fiduciary/ui/fiduciary_feature.h"

#include <QPointer>
#include <QVariant>

#include <memory>

#include "features/dossiers/logic/firm_fidu_entry.h"
#include "features/fiduciary/ui/cabinet_view.h"
#include "features/fiduciary/ui/data_security_view.h"
#include "features/fiduciary/ui/fidu_kit.h"
#include "features/fiduciary/ui/firm_fidu_screen.h"
#include "features/fiduciary/ui/obligations_view.h"
#include "features/fiduciary/ui/vat_fidu_cards.h"
#include "features/fiduciary/ui/vat_filing_dialogs.h"
#include "features/vat/logic/vat_filing_entry.h"
#include "features/workspace/logic/workspace_events.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/ui_trace.h"
#include "session/session.h"
#include "shell/feature_registry.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

const QString kFiduHelp = u"getting-started/overview"_s;
// The obligations' tab a booking was made from, kept on the workspace's context for the view it
// makes afresh.
constexpr char kObligationsTabBooked[] = "kvFiduObligationsBookedTab";

// Pushes the firm's screen on the navigator above `context` and finishes once that push has been
// awaited. Without a navigator nothing happens. The arguments come by value because the
// coroutine's frame must own them while it is suspended.
QCoro::Task<void> openFirmFidu(QWidget* context, ApiClient& api, ScreenScope scope, QString firm)
{
    Navigator* nav = Navigator::of(context);
    if (!nav)
        co_return;
    // A press repeated while the screen is already up (a key held down) opens nothing more.
    if (const Route* top = nav->topmost(); top && qobject_cast<FirmFiduScreen*>(top->content()))
        co_return;
    auto* screen = new FirmFiduScreen(api, scope, std::move(firm));
    (void)co_await nav->pushPage(screen, u"firmFidu"_s);
}

} // namespace

void registerFiduciaryFeature(FeatureRegistry& registry)
{
    registry.provide(VatFilingEntry{.showOptions = &showVatOptionsDialog,
                                    .askReplacementReference = &askVatReplacementReference,
                                    .confirm = &confirmVatAction,
                                    .cards = &vatFiduCards});
    registry.provide(FirmFiduEntry{&openFirmFidu});
    registry.addTab({.id = u"obligations"_s,
                     .labelKey = u"nav.fd_obligations"_s,
                     .icon = u"event_note"_s,
                     .helpPath = kFiduHelp,
                     .viewName = u"ObligationsView"_s,
                     .order = 1110,
                     .shows = TabShows::forBelgianDossier,
                     .view = [](ApiClient& api, WorkspaceContext& context) -> QWidget* {
                         // Held weakly, as the view keeps the callback below and may still call it
                         // when the context is gone.
                         QPointer<WorkspaceContext> workspace(&context);
                         ObligationsScope scope{.company = context.company(),
                                                .fiscalYear = context.fiscalYear().value_or(FiscalYear{}),
                                                .zone = Session::zoneOf(context.scope().session),
                                                .today = nullptr};
                         // A booked appropriation has the workspace make this view afresh: the
                         // new one comes back on the tab the booking was made from.
                         auto shown = std::make_shared<QPointer<ObligationsView>>();
                         // The callback needs the view that is only now being made, so it reaches
                         // it through the shared `shown`, filled right after the constructor
                         // returns. A booking made on the second inner tab, for example, stores
                         // that tab's id on the context first and publishes EntryBooked after. The
                         // order matters: the publishing has the view replaced, and its current
                         // tab could no longer be read.
                         auto* view = new ObligationsView(api, std::move(scope), [workspace, shown] {
                             if (!workspace)
                                 return;
                             if (*shown)
                                 workspace->setProperty(kObligationsTabBooked, (*shown)->tabs()->currentTab());
                             workspace->publish(EntryBooked{});
                         });
                         *shown = view;
                         const QString booked = context.property(kObligationsTabBooked).toString();
                         // The note is used once: it is erased as soon as it is read, so that a
                         // later ordinary opening of the tab starts on the view's own first choice
                         // and not on that of an old booking.
                         context.setProperty(kObligationsTabBooked, QVariant());
                         if (!booked.isEmpty())
                             view->tabs()->selectTab(booked);
                         return view;
                     }});
    registry.addTab({.id = u"cabinet"_s,
                     .labelKey = u"nav.fd_cabinet"_s,
                     .icon = u"work_outline"_s,
                     .helpPath = kFiduHelp,
                     .viewName = u"CabinetView"_s,
                     .order = 1120,
                     .shows = TabShows::forBelgianDossier,
                     .view = [](ApiClient& api, WorkspaceContext& context) -> QWidget* {
                         return new CabinetView(api, context.company(), Session::zoneOf(context.scope().session));
                     }});
    registry.addTab({.id = u"data_security"_s,
                     .labelKey = u"nav.fd_data"_s,
                     .icon = u"shield"_s,
                     .helpPath = kFiduHelp,
                     .viewName = u"DataSecurityView"_s,
                     .order = 1130,
                     .shows = TabShows::forBelgianDossier,
                     .view = [](ApiClient& api, WorkspaceContext& context) -> QWidget* {
                         // The workspace makes every other tab's view afresh when it is opened, so
                         // an import needs no more than a word: remaking this view would drop the
                         // import's result before anyone read it.
                         return new DataSecurityView(api, context.company(), Session::zoneOf(context.scope().session),
                                                     [] { qCDebug(lcUi) << "fidu data changed"; });
                     }});
}

} // namespace kv
