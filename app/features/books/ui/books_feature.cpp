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

// The entry forms tell the workspace of a booking and of going to the dock.
std::function<void()> afterEntry(WorkspaceContext& context)
{
    return [context = QPointer<WorkspaceContext>(&context)] {
        if (context)
            context->reportEntryBooked();
    };
}

std::function<void()> onMinimised(WorkspaceContext& context)
{
    return [context = QPointer<WorkspaceContext>(&context)] {
        if (context)
            context->reportFormsMinimised();
    };
}

} // namespace

void registerBooksFeature(FeatureRegistry& registry)
{
    registry.addTabView(workspace::EntriesTab, [](ApiClient& api, WorkspaceContext& context) -> QWidget* {
        return context.fiscalYear() ? new EntriesView(api, context.company(), *context.fiscalYear()) : nullptr;
    });
    registry.addTabView(kHistoryTabIndex, [](ApiClient& api, WorkspaceContext& context) -> QWidget* {
        return new HistoryView(api, context.company());
    });
    registry.addTabView(workspace::InvoiceEntryTab, [](ApiClient& api, WorkspaceContext& context) -> QWidget* {
        return new InvoiceEntryView(api, context.company(), afterEntry(context), onMinimised(context));
    });
    registry.provide(SubjectHistoryEntry{&showSubjectHistory});
    registry.addTabView(workspace::JournalsTab, [](ApiClient& api, WorkspaceContext& context) -> QWidget* {
        return new JournalsView(api, context.company());
    });
    registry.addTabView(workspace::MiscEntryTab, [](ApiClient& api, WorkspaceContext& context) -> QWidget* {
        return new MiscEntryView(api, context.company(), afterEntry(context), onMinimised(context));
    });
}

} // namespace kv
