#include "features/documents/ui/documents_feature.h"

#include "features/documents/logic/documents_state.h"
#include "features/documents/ui/documents_view.h"
#include "features/documents/ui/duplicate_resolver.h"
#include "features/imports/logic/import_review_outcome.h"

namespace kv {

namespace {
constexpr int kDocumentsTab = 1;
}

void registerDocumentsFeature(FeatureRegistry& registry)
{
    registry.addTabView(kDocumentsTab, [](ApiClient& api, const TabViewInputs& inputs) -> QWidget* {
        // Without a chosen year the service applies its own period.
        return new DocumentsView(api, inputs.company, inputs.fiscalYear.value_or(FiscalYear()), inputs.selectTab);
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
    ImportDoors::setResolver(
        [](QObject* context, ApiClient& api, Company company,
           DocumentImport documentImport) -> QCoro::Task<std::optional<ImportDoors::ResolverAnswer>> {
            QPointer<QWidget> widget(qobject_cast<QWidget*>(context));
            if (!widget)
                co_return std::nullopt;
            std::optional<DuplicateResolution> resolution =
                co_await showDuplicateResolver(widget, api, std::move(company), std::move(documentImport));
            if (!resolution)
                co_return std::nullopt;
            ImportDoors::ResolverAnswer answer{resolution->result, resolution->createAnyway, resolution->deleted,
                                               resolution->updatedImport};
            co_return answer;
        });
}

} // namespace kv
