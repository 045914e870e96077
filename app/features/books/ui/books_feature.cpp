#include "features/books/ui/books_feature.h"

#include "features/books/ui/entries_view.h"
#include "features/workspace/logic/workspace_rules.h"

namespace kv {

void registerBooksFeature(FeatureRegistry& registry)
{
    registry.addTabView(workspace::EntriesTab, [](ApiClient& api, const TabViewInputs& in) -> QWidget* {
        return in.fiscalYear ? new EntriesView(api, in.company, *in.fiscalYear) : nullptr;
    });
}

} // namespace kv
