#pragma once
// The features as the application registers them, for tests that show the shell with real
// screens. Header only: a program that includes it links the features' ui libraries.
#include "features/bank/ui/bank_feature.h"
#include "features/books/ui/books_feature.h"
#include "features/documents/ui/documents_feature.h"
#include "features/dossiers/ui/dossiers_feature.h"
#include "features/imports/ui/imports_feature.h"
#include "features/signin/ui/signin_feature.h"
#include "features/sync/ui/sync_feature.h"
#include "features/workspace/ui/workspace_feature.h"
#include "shell/feature_registry.h"
#include "support/test_registry.h"

namespace kvtest {

// Clears the registry, then registers every feature.
inline void registerFeatures()
{
    kv::FeatureRegistry& registry = kvtest::testRegistry();
    registry.clear();
    kv::registerSigninFeature(registry);
    kv::registerDossiersFeature(registry);
    kv::registerWorkspaceFeature(registry);
    kv::registerBooksFeature(registry);
    kv::registerDocumentsFeature(registry);
    kv::registerSyncFeature(registry);
    kv::registerImportsFeature(registry);
    kv::registerBankFeature(registry);
}

} // namespace kvtest
