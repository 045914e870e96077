#include "features/documents/ui/documents_feature.h"

#include "features/documents/logic/documents_state.h"
#include "features/documents/logic/import_review_entry.h"
#include "features/documents/logic/import_uploads_entry.h"
#include "features/documents/ui/documents_view.h"
#include "features/documents/ui/duplicate_resolver.h"

namespace kv {

namespace {
constexpr int kDocumentsTab = 1;
}

void registerDocumentsFeature(FeatureRegistry& registry)
{
    registry.addTabView(kDocumentsTab, [](ApiClient& api, WorkspaceContext& context) -> QWidget* {
        // Without a chosen year the service applies its own period.
        const FeatureRegistry* features = context.features();
        const ImportUploadsEntry* uploads = features ? features->find<ImportUploadsEntry>() : nullptr;
        auto selectTab = [context = QPointer<WorkspaceContext>(&context)](int tab) {
            if (context)
                context->open(tab);
        };
        return new DocumentsView(api, context.company(), context.fiscalYear().value_or(FiscalYear()), selectTab, {},
                                 uploads ? *uploads : ImportUploadsEntry{});
    });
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
            QPointer<QWidget> widget(qobject_cast<QWidget*>(context));
            if (!widget)
                co_return std::nullopt;
            std::optional<DuplicateResolution> resolution =
                co_await showDuplicateResolver(widget, api, std::move(company), std::move(documentImport));
            if (!resolution)
                co_return std::nullopt;
            DuplicateResolver::Answer answer{resolution->result, resolution->createAnyway, resolution->deleted,
                                             resolution->updatedImport};
            co_return answer;
        }});
}

} // namespace kv
