/*
 * Connects the integrations feature to the application's registry. The single public function
 * registers tabs, an offline contract and a settings section, and provides entry points through
 * which other features can open this one's panels and dialogs without including its headers. What
 * it hands over are mostly factories: no view exists until a factory is called with the API client
 * and the context of that moment.
 */
#include "features/integrations/ui/integrations_feature.h"

#include <QDate>
#include <QPointer>

#include "features/company_data/logic/settings_sections.h"
#include "features/connector/logic/connector_entries.h"
#include "features/documents/logic/sibling_history_entry.h"
#include "features/integrations/logic/integrations_offline_contract.h"
#include "features/integrations/ui/integrations_view.h"
#include "features/integrations/ui/overview_panel.h"
#include "features/integrations/ui/partner/brevalund_activation.h"
#include "features/integrations/ui/partner/brevalund_document_history.h"
#include "features/integrations/ui/partner/brevalund_inventory_view.h"
#include "features/integrations/ui/partner/brevalund_payroll_view.h"
#include "features/integrations/ui/partner/carrowby_settings_card.h"
#include "features/workspace/logic/sibling_activation_entry.h"
#include "shell/feature_registry.h"
#include "shell/workspace_context.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// The sibling product's two read-only tabs, offered for a linked dossier outside a demonstration.
void registerSiblingTabs(FeatureRegistry& registry)
{
    // Both tabs carry the same visibility rule, so they appear and vanish together.
    registry.addTab({.id = u"inventory"_s,
                     .labelKey = u"nav.rq_inventory"_s,
                     .icon = u"warehouse"_s,
                     .helpPath = u"getting-started/overview"_s,
                     .viewName = u"BrevalundInventoryView"_s,
                     .order = 810,
                     .shows = TabShows::withSiblingProduct,
                     .view = [](ApiClient& api, WorkspaceContext& context) -> QWidget* {
                         // The view is created without a parent; whoever calls the factory has to
                         // take ownership of it.
                         return new BrevalundInventoryView(api, context.company());
                     }});
    registry.addTab({.id = u"payroll"_s,
                     .labelKey = u"nav.rq_payroll"_s,
                     .icon = u"payments"_s,
                     .helpPath = u"getting-started/overview"_s,
                     .viewName = u"BrevalundPayrollView"_s,
                     .order = 820,
                     .shows = TabShows::withSiblingProduct,
                     .view = [](ApiClient& api, WorkspaceContext& context) -> QWidget* {
                         // The year is read when the view is built, not at registration, so a tab
                         // opened after New Year starts with the new year even if the application
                         // kept running.
                         return new BrevalundPayrollView(api, context.company(), QDate::currentDate().year());
                     }});
}

// The connector page's comparison tab: this catalogue's overview of that integration.
QWidget* makeOverview(ApiClient& api, const DossierToken& company, const QString& slug, const QString& zone,
                      QWidget* parent)
{
    // Unlike the tab factories, this one passes a parent on, which then owns the panel.
    return new IntegrationOverviewPanel(api, company, slug, {}, zone, {}, parent);
}

} // namespace

void registerIntegrationsFeature(FeatureRegistry& registry)
{
    registry.provide(IntegrationOverviewEntry{&makeOverview});
    registry.addOfflineContract(integrationsOfflineContract());
    registry.addTab({.id = u"integrations"_s,
                     .labelKey = u"nav.integrations"_s,
                     .icon = u"extension"_s,
                     .helpPath = u"integrations/overview"_s,
                     .viewName = u"IntegrationsView"_s,
                     .order = 1600,
                     .reloadsOnLocalChange = true,
                     .view = [](ApiClient& api, WorkspaceContext& context) -> QWidget* {
                         QPointer<WorkspaceContext> workspace(&context);
                         // The view keeps this callback and may call it later, so it holds a
                         // QPointer to the workspace: once the context is gone, a request to open
                         // a tab is dropped.
                         return new IntegrationsView(api, context.scope(), [workspace](const QString& tab) {
                             if (workspace)
                                 workspace->open(tab);
                         });
                     }});
    registerSiblingTabs(registry);
    registry.provide(SiblingDocumentHistory{&partner::showBrevalundDocumentHistory});
    registry.provide(SiblingActivation{
        .group = [](QWidget* parent, ApiClient& api, const DossierScope& scope) -> QWidget* {
            // Null means the activation is not offered for this dossier, so the caller must check
            // before adding the group to a layout. The dialog below makes no such check here.
            if (!BrevalundActivationGroup::offeredFor(scope))
                return nullptr;
            return new BrevalundActivationGroup(api, scope, parent);
        },
        .showDialog = [](QWidget* context, ApiClient& api, const DossierScope& scope) -> QCoro::Task<void> {
            // Hands the dialog's own task to the caller, who awaits it; the lambda is not itself a
            // coroutine.
            return showBrevalundActivationDialog(context, api, scope);
        }});
    // The card receives only the dossier's token, taken when the section is built.
    registry.addSettingsSection(settings_places::sends, [](ApiClient& api, WorkspaceContext& context) -> QWidget* {
        return new CarrowbySettingsCard(api, context.company().token());
    });
}

} // namespace kv
