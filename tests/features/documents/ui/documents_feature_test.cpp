// A followed dossier link hands its search and document to the next documents tab only when
// it names that tab; any other dossier link leaves nothing behind for a later one.
#include <gtest/gtest.h>

#include "features/documents/logic/documents_state.h"
#include "features/documents/ui/documents_feature.h"
#include "shell/feature_registry.h"

namespace {

using namespace Qt::StringLiterals;
using kv::DocumentsState;
using kv::QxPanelTarget;

TEST(DocumentsFeatureLink, OnlyADocumentsLinkLeavesItsStartValues)
{
    kv::FeatureRegistry registry;
    kv::registerDocumentsFeature(registry);

    registry.notifyCompanyLink(QxPanelTarget{u"company"_s, u"tokA"_s, 1, u"INV-7"_s, u"42"_s});
    // A later link elsewhere wipes what an earlier documents link left.
    registry.notifyCompanyLink(QxPanelTarget{u"company"_s, u"tokA"_s, 1, u"INV-8"_s, u"43"_s});
    EXPECT_EQ(DocumentsState::takePendingSearch(), std::optional<QString>(u"INV-8"_s));
    EXPECT_EQ(DocumentsState::takePendingBrevalundDocumentId(), std::optional<QString>(u"43"_s));
    EXPECT_EQ(DocumentsState::takePendingSearch(), std::nullopt) << "read once";

    registry.notifyCompanyLink(QxPanelTarget{u"company"_s, u"tokA"_s, 1, u"INV-9"_s, u"44"_s});
    registry.notifyCompanyLink(QxPanelTarget{u"company"_s, u"tokA"_s, 20, u"INV-9"_s, std::nullopt});
    EXPECT_EQ(DocumentsState::takePendingSearch(), std::nullopt);
    EXPECT_EQ(DocumentsState::takePendingBrevalundDocumentId(), std::nullopt);
}

} // namespace
