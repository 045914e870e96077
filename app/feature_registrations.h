#pragma once
// Every feature's registration, in the order the application makes them: a later registration
// under an id replaces an earlier one, so the workspace's planned tabs come before the features
// that take them over. The one list of them, for the application and its tests alike: the
// application makes every one (KV_EVERY_FEATURE), a test program those of the features it links
// (KV_FEATURE_<name>, written by the build into the program's registrations source). Included
// by that one source of a program, after those definitions; the functions need no feature's
// header.
namespace kv {

class FeatureRegistry;
void registerSigninFeature(FeatureRegistry& registry);
void registerAgendaFeature(FeatureRegistry& registry);
void registerDossiersFeature(FeatureRegistry& registry);
void registerWorkspaceFeature(FeatureRegistry& registry);
void registerBooksFeature(FeatureRegistry& registry);
void registerDocumentsFeature(FeatureRegistry& registry);
void registerSyncFeature(FeatureRegistry& registry);
void registerImportsFeature(FeatureRegistry& registry);
void registerSalesFeature(FeatureRegistry& registry);
void registerBankFeature(FeatureRegistry& registry);
void registerDashboardFeature(FeatureRegistry& registry);
void registerThirdPartiesFeature(FeatureRegistry& registry);
void registerGraphFeature(FeatureRegistry& registry);
void registerMessengerFeature(FeatureRegistry& registry);
void registerAccountSecurityFeature(FeatureRegistry& registry);
void registerVatFeature(FeatureRegistry& registry);
void registerFiduciaryFeature(FeatureRegistry& registry);
void registerComplianceFeature(FeatureRegistry& registry);
void registerMailReports(FeatureRegistry& registry);
void registerQualityAndAudit(FeatureRegistry& registry);
void registerExportsFeature(FeatureRegistry& registry);
void registerCompanyDataFeature(FeatureRegistry& registry);
void registerDossierTransfersAndImport(FeatureRegistry& registry);
void registerFirmAdminFeature(FeatureRegistry& registry);
void registerHelpFeature(FeatureRegistry& registry);
void registerDeveloperAccessFeature(FeatureRegistry& registry);
void registerConnectorFeature(FeatureRegistry& registry);
void registerIntegrationsFeature(FeatureRegistry& registry);

// Registers the features this program is made with.
void registerLinkedFeatures(FeatureRegistry& registry)
{
#if KV_EVERY_FEATURE || KV_FEATURE_signin
    registerSigninFeature(registry);
#endif
#if KV_EVERY_FEATURE || KV_FEATURE_agenda
    registerAgendaFeature(registry);
#endif
#if KV_EVERY_FEATURE || KV_FEATURE_dossiers
    registerDossiersFeature(registry);
#endif
#if KV_EVERY_FEATURE || KV_FEATURE_workspace
    registerWorkspaceFeature(registry);
#endif
#if KV_EVERY_FEATURE || KV_FEATURE_books
    registerBooksFeature(registry);
#endif
#if KV_EVERY_FEATURE || KV_FEATURE_documents
    registerDocumentsFeature(registry);
#endif
#if KV_EVERY_FEATURE || KV_FEATURE_sync
    registerSyncFeature(registry);
#endif
#if KV_EVERY_FEATURE || KV_FEATURE_imports
    registerImportsFeature(registry);
#endif
#if KV_EVERY_FEATURE || KV_FEATURE_sales
    registerSalesFeature(registry);
#endif
#if KV_EVERY_FEATURE || KV_FEATURE_bank
    registerBankFeature(registry);
#endif
#if KV_EVERY_FEATURE || KV_FEATURE_dashboard
    registerDashboardFeature(registry);
#endif
#if KV_EVERY_FEATURE || KV_FEATURE_third_parties
    registerThirdPartiesFeature(registry);
#endif
#if KV_EVERY_FEATURE || KV_FEATURE_graph
    registerGraphFeature(registry);
#endif
#if KV_EVERY_FEATURE || KV_FEATURE_messenger
    registerMessengerFeature(registry);
#endif
#if KV_EVERY_FEATURE || KV_FEATURE_account_security
    registerAccountSecurityFeature(registry);
#endif
#if KV_EVERY_FEATURE || KV_FEATURE_vat
    registerVatFeature(registry);
#endif
#if KV_EVERY_FEATURE || KV_FEATURE_fiduciary
    registerFiduciaryFeature(registry);
#endif
#if KV_EVERY_FEATURE || KV_FEATURE_compliance
    registerComplianceFeature(registry);
#endif
#if KV_EVERY_FEATURE || KV_FEATURE_exports
    registerMailReports(registry);
#endif
#if KV_EVERY_FEATURE || KV_FEATURE_compliance
    registerQualityAndAudit(registry);
#endif
#if KV_EVERY_FEATURE || KV_FEATURE_exports
    registerExportsFeature(registry);
#endif
#if KV_EVERY_FEATURE || KV_FEATURE_company_data
    registerCompanyDataFeature(registry);
#endif
#if KV_EVERY_FEATURE || KV_FEATURE_company_data
    registerDossierTransfersAndImport(registry);
#endif
#if KV_EVERY_FEATURE || KV_FEATURE_firm_admin
    registerFirmAdminFeature(registry);
#endif
#if KV_EVERY_FEATURE || KV_FEATURE_help
    registerHelpFeature(registry);
#endif
#if KV_EVERY_FEATURE || KV_FEATURE_developer_access
    registerDeveloperAccessFeature(registry);
#endif
#if KV_EVERY_FEATURE || KV_FEATURE_connector
    registerConnectorFeature(registry);
#endif
#if KV_EVERY_FEATURE || KV_FEATURE_integrations
    registerIntegrationsFeature(registry);
#endif
}

} // namespace kv
