#include "features/sales/ui/sales_feature.h"

#include <QPointer>

#include "features/documents/logic/sales_document_entries.h"
#include "features/sales/logic/sales_entries.h"
#include "features/sales/ui/document_editor_dialog.h"
#include "shell/feature_registry.h"
#include "shell/workspace_context.h"

namespace kv {

using namespace Qt::StringLiterals;

void registerSalesFeature(FeatureRegistry& registry)
{
    registry.provide(
        DocumentEditorEntry{[](QWidget* context, ApiClient& api, const DossierScope& scope,
                               std::vector<Account> accounts, ImportedDocument document) -> QCoro::Task<bool> {
            QPointer<QWidget> guard(context);
            const bool saved =
                co_await showDocumentEditorDialog(guard, api, scope.company, std::move(accounts), std::move(document));
            co_return saved;
        }});
}

} // namespace kv
