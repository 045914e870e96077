/*
 * Registers the third parties feature with the shell: its offline contract, its tab, and the entry
 * points that others can ask the registry for. The view and the entry zoom are made later, when
 * the lambdas stored here are called.
 */
#include "features/third_parties/ui/third_parties_feature.h"

#include "features/third_parties/logic/third_parties_offline_contract.h"
#include "features/third_parties/logic/third_party_entries.h"
#include "features/third_parties/ui/entry_zoom_dialog.h"
#include "features/third_parties/ui/third_parties_view.h"
#include "features/third_parties/ui/third_party_sheet.h"
#include "kit/dock/docked_sheet.h"
#include "shell/workspace_context.h"

using namespace Qt::StringLiterals;

namespace kv {

void registerThirdPartiesFeature(FeatureRegistry& registry)
{
    registry.addOfflineContract(thirdPartiesOfflineContract());
    registry.addTab({.id = u"third_parties"_s,
                     .labelKey = u"nav.third_parties"_s,
                     .icon = u"people_outline"_s,
                     .key = TabKey{.digit = 6},
                     .helpPath = u"third-parties/overview"_s,
                     .viewName = u"ThirdPartiesView"_s,
                     .order = 1300,
                     .reloadsOnLocalChange = true,
                     .view = [](ApiClient& api, WorkspaceContext& context) -> QWidget* {
                         // Only the session and the offline part of the scope are passed on; the
                         // view's other options keep their defaults.
                         return new ThirdPartiesView(api, context.company(),
                                                     {.session = context.scope().session, .offline = context.scope().offline});
                     }});
    registry.provide(
        EntryZoom{[](DossierToken, JournalEntry entry) -> QWidget* { return new EntryZoomDialog(entry); }});
    registry.provide(ThirdPartySheet{&openThirdPartySheetOf, &createThirdPartyWithSheet});
    registry.addSheetReopener(
        SheetKind::thirdParty(), [](QObject* context, ApiClient& api, Company company, Json data) -> QCoro::Task<bool> {
            // The context arrives as a plain QObject and is cast to the widget the sheet opens
            // over. Company and data are moved because the lambda owns its copies.
            return reopenThirdPartySheet(qobject_cast<QWidget*>(context), api, std::move(company), std::move(data));
        });
}

} // namespace kv
