/*
 * Adds the feature's offline contracts, tabs and two shared entry functions to the registry.
 * Registration builds no view: a tab carries a factory that creates its widget from the ApiClient
 * and the WorkspaceContext it is called with. The two entry forms also receive callbacks that
 * publish workspace events, so they need not know who reacts to a booking or to a form being
 * minimised.
 */
#include "features/books/ui/books_feature.h"

#include "features/books/logic/books_offline_contract.h"
#include "features/books/logic/vat_offline_contract.h"
#include "features/books/ui/entries_view.h"
#include "features/books/ui/history_dialog.h"
#include "features/books/ui/history_view.h"
#include "features/books/ui/invoice_entry_view.h"
#include "features/books/ui/journals_view.h"
#include "features/books/ui/misc_entry_view.h"
#include "features/books/ui/trash_snack.h"
#include "features/third_parties/logic/subject_history_entry.h"
#include "features/third_parties/logic/trash_offer_entry.h"
#include "features/workspace/logic/workspace_events.h"
#include "kit/dock/sheet_dock.h"
#include "offline/offline_hub.h"
#include "session/session.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

// The entry forms tell the workspace of a booking and of going to the dock.
std::function<void()> afterEntry(WorkspaceContext& context)
{
    // The callback is stored in a form and may run after the context is gone. The QPointer is null
    // by then, and the call does nothing.
    return [context = QPointer<WorkspaceContext>(&context)] {
        if (context)
            context->publish(EntryBooked{});
    };
}

// Guards the context in the same way as afterEntry, but publishes FormsMinimised, so listeners can
// tell a form sent to the dock from a finished booking.
std::function<void()> onMinimised(WorkspaceContext& context)
{
    return [context = QPointer<WorkspaceContext>(&context)] {
        if (context)
            context->publish(FormsMinimised{});
    };
}

} // namespace

void registerBooksFeature(FeatureRegistry& registry)
{
    registry.addOfflineContract(booksOfflineContract());
    // The VAT tab's, kept here until features/vat exists.
    registry.addOfflineContract(vatOfflineContract());
    // Designated initialisers must follow the order in which the struct declares its fields, so a
    // new field goes in at its declared place. Fields left out, such as reloadsOnLocalChange in
    // the two form tabs, keep their defaults.
    registry.addTab({.id = u"entries"_s,
                     .labelKey = u"nav.entries"_s,
                     .icon = u"list_alt"_s,
                     .paletteIcon = u"list"_s,
                     .key = TabKey{.digit = 2},
                     .helpPath = u"entries/journal-entries"_s,
                     .viewName = u"EntriesView"_s,
                     .order = 200,
                     .reloadsOnLocalChange = true,
                     .view = [](ApiClient& api, WorkspaceContext& context) -> QWidget* {
                         // EntriesView needs a fiscal year, and the check keeps an empty one from
                         // being dereferenced. The factory then returns null, which its caller has
                         // to expect; the other factories here do not depend on the year. No
                         // parent is passed, so the caller also has to take over the new widget.
                         return context.fiscalYear() ? new EntriesView(api, context.company(), *context.fiscalYear(),
                                                                       context.scope().session, context.scope().offline)
                                                     : nullptr;
                     }});
    registry.addTab({.id = u"invoice"_s,
                     .labelKey = u"nav.invoice"_s,
                     .icon = u"receipt"_s,
                     .key = TabKey{.key = Qt::Key_I, .shift = true},
                     .helpPath = u"entries/invoices"_s,
                     .viewName = u"InvoiceEntryView"_s,
                     .order = 500,
                     .view = [](ApiClient& api, WorkspaceContext& context) -> QWidget* {
                         // Fresh callbacks are made for this view from the context the factory
                         // receives, so a booking is announced in the workspace the form was
                         // opened in.
                         return new InvoiceEntryView(api, context.company(), context.scope().dock, afterEntry(context),
                                                     onMinimised(context));
                     }});
    registry.addTab({.id = u"misc"_s,
                     .labelKey = u"nav.misc"_s,
                     .icon = u"swap_horiz"_s,
                     .key = TabKey{.key = Qt::Key_D, .shift = true},
                     .helpPath = u"entries/misc-operations"_s,
                     .viewName = u"MiscEntryView"_s,
                     .order = 600,
                     .view = [](ApiClient& api, WorkspaceContext& context) -> QWidget* {
                         // Uses the same pair of callbacks as the invoice form, so listeners
                         // receive the same events whichever form made the booking.
                         return new MiscEntryView(api, context.company(), context.scope().dock, afterEntry(context),
                                                  onMinimised(context));
                     }});
    registry.addTab({.id = u"journals"_s,
                     .labelKey = u"nav.journals"_s,
                     .icon = u"menu_book"_s,
                     .paletteIcon = u"book"_s,
                     .key = TabKey{.digit = 7},
                     .helpPath = u"entries/journals"_s,
                     .viewName = u"JournalsView"_s,
                     .order = 700,
                     .reloadsOnLocalChange = true,
                     .view = [](ApiClient& api, WorkspaceContext& context) -> QWidget* {
                         return new JournalsView(api, context.company(), context.scope().offline);
                     }});
    // No key is given, so this tab registers without a shortcut of its own. The view receives the
    // session but, unlike the entries and journals views, no offline hub.
    registry.addTab({.id = u"history"_s,
                     .labelKey = u"nav.history"_s,
                     .icon = u"history"_s,
                     .helpPath = u"history/overview"_s,
                     .viewName = u"HistoryView"_s,
                     .order = 1500,
                     .reloadsOnLocalChange = true,
                     .view = [](ApiClient& api, WorkspaceContext& context) -> QWidget* {
                         return new HistoryView(api, context.company(), context.scope().session);
                     }});
    // Both entries wrap a plain function pointer in a type declared under features/third_parties.
    // Code that finds them by type in the registry can open the history or offer the undo without
    // including this feature's UI headers. Changing either function's signature means changing the
    // matching entry type too.
    registry.provide(SubjectHistoryEntry{&showSubjectHistory});
    registry.provide(TrashOfferEntry{&offerTrashUndo});
}

} // namespace kv
