#pragma once
// The dossier transfers (the dossier list's transfers button and dialog) and the dossier
// import dialog, as the feature hands them to the registry.
namespace kv {

class FeatureRegistry;

void registerDossierTransfersAndImport(FeatureRegistry& registry);

} // namespace kv
