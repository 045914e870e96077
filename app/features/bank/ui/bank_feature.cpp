/*
 * Tells the shell what the bank feature offers: its offline contract, one tab and three keyboard
 * commands. Nothing is built here. The tab entry carries a factory that makes the view from the
 * workspace's company, fiscal year, session and offline scope when it is called. The commands are
 * descriptions only: ids, keys and placement under the scope "bank", with no handler attached.
 */
#include "features/bank/ui/bank_feature.h"

#include "features/bank/logic/bank_offline_contract.h"
#include "features/bank/ui/bank_view.h"
#include "kit/icons/icon_names.h"
#include "offline/offline_hub.h"
#include "session/session.h"

namespace kv {

using namespace Qt::StringLiterals;

// The factory captures nothing and takes all it needs from its two arguments, so it can run long
// after this function has returned. It gives the new view no parent, which leaves ownership to the
// caller.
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
    // The reconciliation's commands, answered by the bank view while it is shown.
    registry.addCommand({.id = u"match"_s,
                         .labelKey = u"shortcuts.bank_match"_s,
                         .key = CommandKey{.key = Qt::Key_L, .command = true},
                         .group = u"bank"_s,
                         .order = command_order::features + 10,
                         .menu = MenuPlace{.menu = u"menu.edit"_s, .section = 1, .order = 20},
                         .icon = icon::link.toString(),
                         .scope = u"bank"_s});
    // Shares the L key with "match": there the command modifier is required, here the plain key
    // counts and is held back while the user types, so an L in a text field stays a letter.
    registry.addCommand({.id = u"letter"_s,
                         .labelKey = u"shortcuts.bank_letter"_s,
                         .key = CommandKey{.key = Qt::Key_L, .notWhileTyping = true},
                         .group = u"bank"_s,
                         .order = command_order::features + 10,
                         .icon = icon::doneAll.toString(),
                         .scope = u"bank"_s});
    // Reachable by its key but kept out of the palette. It names no icon and no menu place either.
    registry.addCommand({.id = u"ignore"_s,
                         .labelKey = u"shortcuts.bank_ignore"_s,
                         .key = CommandKey{.key = Qt::Key_I, .notWhileTyping = true},
                         .group = u"bank"_s,
                         .order = command_order::features + 10,
                         .inPalette = false,
                         .scope = u"bank"_s});
}

} // namespace kv
