/*
 * Registers with the shell what the documents tab contributes: its offline contract, the tab, a
 * listener for followed company links, and three entries that are handed to the registry for
 * others to use. Nothing is built at registration time; the view factory and the entry lambdas run
 * later and receive what they need as parameters. The link listener leaves its search and document
 * with DocumentsState under the session, from where a documents view can pick them up. The three
 * entries wrap this feature's dialogs and turn each dialog's outcome into the entry's own answer
 * type.
 */
#include "features/documents/ui/documents_feature.h"

#include "features/documents/logic/document_pair_resolver.h"
#include "features/documents/logic/documents_offline_contract.h"
#include "features/documents/logic/documents_state.h"
#include "features/documents/logic/import_review_entry.h"
#include "features/documents/logic/import_uploads_entry.h"
#include "features/documents/logic/send_documents_entry.h"
#include "features/documents/ui/documents_view.h"
#include "features/documents/ui/duplicate_resolver.h"
#include "features/documents/ui/send_documents_dialog.h"
#include "offline/offline_hub.h"
#include "session/session.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {
// Used both as the id of the registered tab and in the comparison with a followed link's tab; if
// the two differed, documents links would be treated like links to another tab.
const QString kDocumentsTab = u"documents"_s;
}

// The lambdas handed to the registry capture nothing. That matters for the coroutine ones: a
// coroutine reads captures through its closure even after a suspension, whereas parameters taken
// by value live in its own frame.
void registerDocumentsFeature(FeatureRegistry& registry)
{
    registry.addOfflineContract(documentsOfflineContract());
    registry.addTab({.id = kDocumentsTab,
                     .labelKey = u"nav.documents"_s,
                     .icon = u"description"_s,
                     .key = TabKey{.digit = 3},
                     .helpPath = u"documents/importer"_s,
                     .viewName = u"DocumentsView"_s,
                     .order = 300,
                     .reloadsOnLocalChange = true,
                     .view = [](ApiClient& api, WorkspaceContext& context) -> QWidget* {
                         // Without a chosen year the service applies its own period.
                         const FeatureRegistry* features = context.features();
                         // Looked up when the view is built rather than at registration, so the
                         // order in which features register does not matter here. Without a
                         // registry or without the entry, the view gets a default one further
                         // down.
                         const ImportUploadsEntry* uploads = features ? features->find<ImportUploadsEntry>() : nullptr;
                         // The view keeps this callback and may call it late; the guarded pointer
                         // turns a call after the workspace context has gone into no action.
                         auto selectTab = [context = QPointer<WorkspaceContext>(&context)](const QString& tab) {
                             if (context)
                                 context->open(tab);
                         };
                         DocumentsState::Dependencies deps;
                         deps.session = context.scope().session;
                         deps.offline = context.scope().offline;
                         return new DocumentsView(api, context.company(), context.fiscalYear().value_or(FiscalYear()),
                                                  selectTab, std::move(deps),
                                                  uploads ? *uploads : ImportUploadsEntry{});
                     }});
    // A followed documents link hands its search and its document to the next documents view;
    // any other dossier link leaves nothing behind for a later one.
    registry.addCompanyLinkListener([](Session& session, const QxPanelTarget& target) {
        if (target.tab == kDocumentsTab)
            DocumentsState::setPendingLink(session, target.query, target.documentId);
        else
            DocumentsState::setPendingLink(session, std::nullopt, std::nullopt);
    });
    // The review of an import asks the resolver when the service reports duplicates.
    registry.provide(
        DuplicateResolver{[](QObject* context, ApiClient& api, Company company,
                             DocumentImport documentImport) -> QCoro::Task<std::optional<DuplicateResolver::Answer>> {
            // A null context and an object that is not a widget both end up as null here, so the
            // task returns no answer without opening a dialog.
            QPointer<QWidget> widget(qobject_cast<QWidget*>(context));
            if (!widget)
                co_return std::nullopt;
            std::optional<DuplicateResolution> resolution =
                co_await showDuplicateResolver(widget, api, std::move(company), std::move(documentImport));
            if (!resolution)
                co_return std::nullopt;
            // The dialog's outcome is copied field by field, so users of the entry deal only with
            // its Answer type.
            DuplicateResolver::Answer answer{resolution->result, resolution->createAnyway, resolution->deleted,
                                             resolution->updatedImport};
            co_return answer;
        }});
    // Views that list suspected pairs of existing documents compare them here.
    registry.provide(DocumentPairResolver{
        [](QObject* context, ApiClient& api, Company company, ImportedDocument document,
           DuplicateCandidate candidate) -> QCoro::Task<std::optional<DocumentPairResolver::Answer>> {
            QPointer<QWidget> widget(qobject_cast<QWidget*>(context));
            if (!widget)
                co_return std::nullopt;
            std::optional<DuplicateResolution> resolution = co_await showDocumentDuplicateResolver(
                widget, api, std::move(company), std::move(document), std::move(candidate));
            // A dialog that ended with neither a result nor a dismissal counts as no answer. With
            // an empty result and dismissed set, the caller does get an Answer, because dismissing
            // the suspected pair is a decision too.
            if (!resolution || (!resolution->result && !resolution->dismissed))
                co_return std::nullopt;
            DocumentPairResolver::Answer answer{resolution->result, resolution->dismissed};
            co_return answer;
        }});
    // Other features mail an export of the dossier through the same dialog.
    registry.provide(SendDocumentsEntry{[](QWidget* context, ApiClient& api, Session* session, Company company,
                                           QStringList items, QString subject,
                                           Json exportDescription) -> QCoro::Task<bool> {
        // Company, items, subject and description arrive by value and are moved into the request,
        // so the dialog does not depend on the caller's copies; the session is passed on as a
        // plain pointer.
        SendDocumentsRequest request;
        request.company = std::move(company);
        request.items = std::move(items);
        request.subject = std::move(subject);
        request.exportDescription = std::move(exportDescription);
        request.session = session;
        const bool sent = co_await showSendDocumentsDialog(context, api, std::move(request));
        co_return sent;
    }});
}

} // namespace kv
