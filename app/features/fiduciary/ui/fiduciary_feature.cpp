#include "features/fiduciary/ui/fiduciary_feature.h"

#include "features/fiduciary/ui/vat_fidu_cards.h"
#include "features/fiduciary/ui/vat_filing_dialogs.h"
#include "features/vat/logic/vat_filing_entry.h"
#include "shell/feature_registry.h"

namespace kv {

void registerFiduciaryFeature(FeatureRegistry& registry)
{
    registry.provide(VatFilingEntry{.showOptions = &showVatOptionsDialog,
                                    .askReplacementReference = &askVatReplacementReference,
                                    .confirm = &confirmVatAction,
                                    .cards = &vatFiduCards});
}

} // namespace kv
