/*
 * Leads from the documents tab to views that other features register. Each call looks up an entry
 * by type, copies its callable, awaits it with the tab's arguments and passes on the result. Where
 * no usable entry is found, most calls await a placeholder dialog and then answer as if the view
 * had been closed; the graph returns silently instead.
 */
#include "features/documents/ui/documents_doors.h"

#include "features/documents/logic/sales_document_entries.h"
#include "features/documents/logic/sibling_history_entry.h"
#include "features/third_parties/logic/graph_focus_entry.h"
#include "features/third_parties/logic/subject_history_entry.h"
#include "features/third_parties/logic/third_party_entries.h"
#include "kit/dock/sheet_dock.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/quick_open.h"
#include "services/api_client.h"
#include "services/endpoints/third_parties.h"
#include "shell/app_shell.h"
#include "shell/feature_registry.h"
#include "shell/workspace_context.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// The plain page naming a view not yet available, in a dialog over `context`'s window;
// completes when it is closed.
QCoro::Task<void> standIn(QWidget* context, QStringView view)
{
    // Without a context or a navigator this finishes at once with no dialog, and the caller goes
    // straight on to its closed-view answer.
    Navigator* nav = context ? Navigator::of(context) : nullptr;
    if (!nav)
        co_return;
    const QString name = view.toString();
    DialogOptions options;
    // One name serves both as the route's name and as the text given to the placeholder page.
    options.name = name;
    co_await nav->showDialog(FeatureRegistry::placeholder(name), options);
}

// The dossier's scope as the documents tab knows it: its session and the dock of the window.
DossierScope documentsScope(QWidget* context, Session* session, Company company)
{
    DossierScope scope;
    // The token has to be read before the company is moved on the next line.
    scope.token = company.token();
    scope.company = std::move(company);
    scope.session = session;
    // With no navigator the dock keeps its default value; the rest of the scope is still filled.
    if (Navigator* nav = context ? Navigator::of(context) : nullptr)
        scope.dock = AppShell::dockOf(nav);
    return scope;
}

} // namespace

QCoro::Task<bool> showDocumentEditor(QWidget* context, ApiClient& api, Session* session, AccountChart accounts,
                                     Company company, ImportedDocument document)
{
    // The sales feature provides the editor when it is built in.
    const DocumentEditorEntry* entry = FeatureRegistry::find<DocumentEditorEntry>(context);
    // An entry can be registered with an empty callable, which counts the same as no entry.
    if (entry && entry->show) {
        // Copied into the coroutine's frame, so the call being awaited does not depend on the
        // entry staying registered while the view is open.
        const auto show = entry->show;
        const DossierScope scope = documentsScope(context, session, std::move(company));
        const bool saved = co_await show(context, api, scope, std::move(accounts), std::move(document));
        co_return saved;
    }
    co_await standIn(context, doors::kDocumentEditor);
    // Closing the placeholder reports "not saved", so a caller needs no separate case for an
    // absent editor.
    co_return false;
}

QCoro::Task<std::optional<QString>> showCustomerInvoiceDialog(QWidget* context, ApiClient& api, Session* session,
                                                              Company company)
{
    const CustomerInvoiceEntry* entry = FeatureRegistry::find<CustomerInvoiceEntry>(context);
    if (entry && entry->show) {
        const auto show = entry->show;
        const DossierScope scope = documentsScope(context, session, std::move(company));
        // The answer goes through unchanged, and its two empty forms differ: nullopt means nothing
        // was created, while an empty string means created without a number. Test the optional,
        // not the text.
        std::optional<QString> number = co_await show(context, api, scope);
        co_return number;
    }
    co_await standIn(context, doors::kCustomerInvoice);
    co_return std::nullopt;
}

QCoro::Task<void> openSubjectHistory(QWidget* context, ApiClient& api, DossierToken dossier, std::int64_t recordId,
                                     QString collection, QString label, QString zone)
{
    // The history dialog belongs to the registers, which provide it when they are built in.
    const SubjectHistoryEntry* history = FeatureRegistry::find<SubjectHistoryEntry>(context);
    if (history && history->show) {
        const auto show = history->show;
        // The parameters are the coroutine's own copies and this is their last use, so they are
        // moved. The placeholder path below needs none of them.
        co_await show(context, api, std::move(dossier), recordId, std::move(collection), std::move(label),
                      std::move(zone));
        co_return;
    }
    co_await standIn(context, doors::kSubjectHistory);
}

QCoro::Task<void> showBrevalundDocumentHistory(QWidget* context, ApiClient& api, DossierToken dossier,
                                               std::int64_t documentId, QString label)
{
    // The history belongs to the integrations, which provide it when they are built in.
    const SiblingDocumentHistory* history = FeatureRegistry::find<SiblingDocumentHistory>(context);
    if (history && history->show) {
        // Copied for the same reason as in showDocumentEditor: the wait can last as long as the
        // dialog is open.
        const auto show = history->show;
        co_await show(context, api, std::move(dossier), documentId, std::move(label));
        co_return;
    }
    co_await standIn(context, doors::kSiblingHistory);
}

QCoro::Task<void> openThirdPartySheet(QWidget* context, ApiClient& api, Company company, std::int64_t thirdPartyId)
{
    // The third parties' feature provides its sheet; the party is read here, as every list does.
    const ThirdPartySheet* sheet = FeatureRegistry::find<ThirdPartySheet>(context);
    if (sheet && sheet->show) {
        ApiClientThirdParties* parties = &api.thirdParties();
        // Copied out first, since the company itself is moved into openThirdPartyById further
        // down.
        const DossierToken token = company.token();
        // Captures a pointer and two values, never references to the parameters, so the reader can
        // be called later. The ApiClient must outlive that call.
        ReadRecord<ThirdParty> read = [parties, token, thirdPartyId] {
            return parties->thirdParty(token, thirdPartyId);
        };
        // The entry builds its show callable from the client here, before the wait, and is not
        // needed after that.
        ShowThirdPartySheet show = sheet->opener(api);
        co_await openThirdPartyById(context, std::move(company), std::move(read), std::move(show));
        co_return;
    }
    co_await standIn(context, doors::kThirdPartySheet);
}

QCoro::Task<void> openGraphFocus(QWidget* context, ApiClient& api, Session* session, Company company, QString focus)
{
    // A null context skips the lookup and ends in the silent return below.
    const GraphFocusEntry* entry = context ? FeatureRegistry::find<GraphFocusEntry>(context) : nullptr;
    if (!entry || !entry->open)
        co_return;
    const auto open = entry->open;
    const DossierScope scope = documentsScope(context, session, std::move(company));
    // The scope stays in this frame until the graph's task completes.
    co_await open(context, api, scope, std::move(focus));
}

} // namespace kv
