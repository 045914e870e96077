#pragma once
// The features as the application registers them, for tests that show the shell with real
// screens. Header only: a program that includes it links the features' ui libraries.
#include "features/bank/ui/bank_feature.h"
#include "features/company_data/ui/transfers_registration.h"
#include "features/books/ui/books_feature.h"
#include "features/compliance/ui/compliance_feature.h"
#include "features/company_data/ui/company_data_feature.h"
#include "features/dashboard/ui/dashboard_feature.h"
#include "features/documents/ui/documents_feature.h"
#include "features/compliance/ui/quality_audit_registration.h"
#include "features/dossiers/ui/dossiers_feature.h"
#include "features/exports/ui/mail_reports_feature.h"
#include "features/exports/ui/exports_feature.h"
#include "features/fiduciary/ui/fiduciary_feature.h"
#include "features/imports/ui/imports_feature.h"
#include "features/messenger/ui/messenger_feature.h"
#include "features/signin/ui/signin_feature.h"
#include "features/sync/ui/sync_feature.h"
#include "features/third_parties/ui/third_parties_feature.h"
#include "features/vat/ui/vat_feature.h"
#include "features/workspace/ui/workspace_feature.h"
#include "shell/feature_registry.h"
#include "support/test_registry.h"

namespace kvtest {

// Every feature's registration, as the application makes them.
inline void registerEveryFeature(kv::FeatureRegistry& registry)
{
    kv::registerSigninFeature(registry);
    kv::registerDossiersFeature(registry);
    kv::registerWorkspaceFeature(registry);
    kv::registerBooksFeature(registry);
    kv::registerDocumentsFeature(registry);
    kv::registerSyncFeature(registry);
    kv::registerImportsFeature(registry);
    kv::registerBankFeature(registry);
    kv::registerDashboardFeature(registry);
    kv::registerThirdPartiesFeature(registry);
    kv::registerMessengerFeature(registry);
    kv::registerVatFeature(registry);
    kv::registerFiduciaryFeature(registry);
    kv::registerComplianceFeature(registry);
    kv::registerMailReports(registry);
    kv::registerQualityAndAudit(registry);
    kv::registerExportsFeature(registry);
    kv::registerCompanyDataFeature(registry);
    kv::registerDossierTransfersAndImport(registry);
}

// Clears the registry, then registers every feature.
inline void registerFeatures()
{
    kv::FeatureRegistry& registry = kvtest::testRegistry();
    registry.clear();
    registerEveryFeature(registry);
}

// Clears the registry, then registers every feature's workspace tabs (and commands) without
// their views: the workspace shows each tab's placeholder page, so a test of the workspace
// judges the workspace and not the features' views (and asks the service nothing for them).
inline void registerTabsOnly()
{
    kv::FeatureRegistry everything;
    registerEveryFeature(everything);
    kv::FeatureRegistry& registry = kvtest::testRegistry();
    registry.clear();
    for (kv::TabSpec tab : everything.tabs()) {
        tab.view = nullptr;
        registry.addTab(std::move(tab));
    }
    // The features' commands, so that the keys, menus and palette are the application's.
    for (const kv::CommandSpec& command : everything.commands())
        registry.addCommand(command);
}

} // namespace kvtest
