#include "features/bank/ui/bank_feature.h"

#include "features/bank/ui/bank_view.h"

namespace kv {

namespace {
constexpr int kBankTab = 2;
}

void registerBankFeature(FeatureRegistry& registry)
{
    // Each part of the bank tab adds its one line here.
    registry.addTabView(kBankTab, [](ApiClient& api, WorkspaceContext& context) -> QWidget* {
        // Without a chosen year the service applies its own period.
        return new BankView(api, context.company(), context.fiscalYear().value_or(FiscalYear()));
    });
}

} // namespace kv
