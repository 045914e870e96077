#pragma once
// The fiduciary workspace: the firm's filing tools over a dossier. Today it offers the VAT tab
// the dialogs of a return's filing and the firm's cards below the tab's own.
namespace kv {

class FeatureRegistry;

void registerFiduciaryFeature(FeatureRegistry& registry);

} // namespace kv
