#include "features/bank/ui/bank_feature.h"

#include "features/bank/logic/bank_offline_contract.h"
#include "features/bank/ui/bank_view.h"
#include "offline/offline_hub.h"
#include "session/session.h"

namespace kv {

using namespace Qt::StringLiterals;

void registerBankFeature(FeatureRegistry& registry)
{
    registry.addOfflineContract(bankOfflineContract());
    // Each part of the bank tab adds its one line here.
    registry.addTab({.id = u"bank"_s,
                     .labelKey = u"nav.bank"_s,
                     .icon = u"account_balance"_s,
                     .key = TabKey{.digit = 4},
                     .helpPath = u"bank/reconciliation"_s,
                     .viewName = u"BankView"_s,
                     .order = 400,
                     .reloadsOnLocalChange = true,
                     .view = [](ApiClient& api, WorkspaceContext& context) -> QWidget* {
                         // Without a chosen year the service applies its own period.
                         return new BankView(api, context.company(), context.fiscalYear().value_or(FiscalYear()),
                                             context.scope().session, context.scope().offline);
                     }});
}

} // namespace kv
