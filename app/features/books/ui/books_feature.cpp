#include "features/books/ui/books_feature.h"

#include "features/books/logic/subject_history_entry.h"
#include "features/books/ui/entries_view.h"
#include "features/books/ui/history_dialog.h"
#include "features/books/ui/history_view.h"
#include "features/books/ui/invoice_entry_view.h"
#include "features/books/ui/journals_view.h"
#include "features/books/ui/misc_entry_view.h"
#include "features/workspace/logic/workspace_rules.h"

namespace kv {

namespace {

// The workspace's tab of the dossier's history (its tab map names "HistoryView" there).
constexpr int kHistoryTabIndex = 13;

} // namespace

void registerBooksFeature(FeatureRegistry& registry)
{
    registry.addTabView(workspace::EntriesTab, [](ApiClient& api, const TabViewInputs& in) -> QWidget* {
        return in.fiscalYear ? new EntriesView(api, in.company, *in.fiscalYear) : nullptr;
    });
    registry.addTabView(kHistoryTabIndex, [](ApiClient& api, const TabViewInputs& inputs) -> QWidget* {
        return new HistoryView(api, inputs.company);
    });
    registry.addTabView(workspace::InvoiceEntryTab, [](ApiClient& api, const TabViewInputs& in) -> QWidget* {
        return new InvoiceEntryView(api, in.company, in.afterEntry, in.onMinimised);
    });
    registry.provide(SubjectHistoryEntry{&showSubjectHistory});
    registry.addTabView(workspace::JournalsTab, [](ApiClient& api, const TabViewInputs& inputs) -> QWidget* {
        return new JournalsView(api, inputs.company);
    });
    registry.addTabView(workspace::MiscEntryTab, [](ApiClient& api, const TabViewInputs& in) -> QWidget* {
        return new MiscEntryView(api, in.company, in.afterEntry, in.onMinimised);
    });
}

} // namespace kv
