/*
 * Makes the sales screens reachable through the feature registry: a tab, entries for the mandate
 * card and the two editors, and a reopener for docked invoices. No screen is built at
 * registration; each lambda creates its widget or runs its dialog when called, with the API client
 * it is given then.
 */
#include "features/sales/ui/sales_feature.h"

#include <QPointer>

#include "features/documents/logic/sales_document_entries.h"
#include "features/sales/logic/sales_entries.h"
#include "features/sales/ui/customer_invoice_dialog.h"
#include "features/sales/ui/document_editor_dialog.h"
#include "features/sales/ui/draft_mandate_card.h"
#include "features/sales/ui/drafts_view.h"
#include "features/workspace/logic/workspace_events.h"
#include "kit/dock/docked_sheet.h"
#include "kit/dock/sheet_dock.h"
#include "shell/app_shell.h"
#include "shell/feature_registry.h"
#include "shell/workspace_context.h"

namespace kv {

using namespace Qt::StringLiterals;

void registerSalesFeature(FeatureRegistry& registry)
{
    registry.addTab({.id = u"drafts"_s,
                     .labelKey = u"nav.drafts"_s,
                     .icon = u"edit_note"_s,
                     .helpPath = u"getting-started/overview"_s,
                     .viewName = u"DraftsView"_s,
                     .order = 310,
                     .shows = TabShows::withDraftsMandate,
                     .view = [](ApiClient& api, WorkspaceContext& context) -> QWidget* {
                         // The view keeps the callback and may call it after a long wait. If the
                         // workspace has gone by then, the event is not published.
                         QPointer<WorkspaceContext> workspace(&context);
                         return new DraftsView(api, context.scope(), [workspace] {
                             if (workspace)
                                 workspace->publish(DraftMandateLost{});
                         });
                     }});
    registry.provide(DraftMandateCard{[](QWidget* parent, ApiClient& api, DossierToken dossier) -> QWidget* {
        return new DraftMandateCardView(api, std::move(dossier), parent);
    }});
    registry.provide(
        DocumentEditorEntry{[](QWidget* context, ApiClient& api, const DossierScope& scope,
                               AccountChart accounts, ImportedDocument document) -> QCoro::Task<bool> {
            QPointer<QWidget> guard(context);
            // scope is only a reference, so its company is handed over before the first wait and
            // nothing of it is read afterwards. The accounts and the document belong to this
            // coroutine and can be moved on.
            const bool saved =
                co_await showDocumentEditorDialog(guard, api, scope.company, std::move(accounts), std::move(document));
            co_return saved;
        }});
    registry.provide(CustomerInvoiceEntry{
        [](QWidget* context, ApiClient& api, const DossierScope& scope) -> QCoro::Task<std::optional<QString>> {
            QPointer<QWidget> guard(context);
            // The scope's own dock goes first, then the one found from the widget. With neither a
            // dock nor a widget the dialog gets null.
            SheetDock* dock = scope.dock ? scope.dock.data() : (guard ? AppShell::dockOf(guard) : nullptr);
            std::optional<QString> number = co_await showCustomerInvoice(guard, api, scope.company, dock);
            co_return number;
        }});
    // A docked invoice reopens over the workspace with its draft; an issued one changed the dossier.
    registry.addSheetReopener(SheetKind::customerInvoice(),
                              [](QObject* context, ApiClient& api, Company company, Json data) -> QCoro::Task<bool> {
                                  // The cast gives null for a null context as well as for an
                                  // object that is not a widget; both report false without opening
                                  // anything.
                                  QPointer<QWidget> widget(qobject_cast<QWidget*>(context));
                                  if (!widget)
                                      co_return false;
                                  std::optional<QString> number = co_await showCustomerInvoice(
                                      widget, api, std::move(company), AppShell::dockOf(widget), std::move(data));
                                  // The caller learns only whether a number came back: a sheet
                                  // closed without one gives false.
                                  co_return number.has_value();
                              });
}

} // namespace kv
