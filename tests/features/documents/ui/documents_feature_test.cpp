// A followed dossier link hands its search and document to the next documents tab only when
// it names that tab; any other dossier link leaves nothing behind for a later one. What it
// leaves is kept in the session the link was followed in.
#include <gtest/gtest.h>

#include "features/documents/logic/documents_state.h"
#include "features/documents/ui/documents_feature.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "session/session.h"
#include "shell/feature_registry.h"
#include "support/memory_secret_store.h"
#include "util/preferences.h"

namespace {

using namespace Qt::StringLiterals;
using kv::DocumentsState;
using kv::QxPanelTarget;

TEST(DocumentsFeatureLink, OnlyADocumentsLinkLeavesItsStartValues)
{
    kv::Preferences prefs;
    kvtest::MemorySecretStore vault;
    kv::DeviceIdentity device{vault, prefs};
    kv::ApiClient api{kv::ApiClient::dioFor(u"http://127.0.0.1:1"_s), prefs, vault, device};
    kv::Session session(api);
    kv::FeatureRegistry registry;
    kv::registerDocumentsFeature(registry);

    registry.notifyCompanyLink(session, QxPanelTarget{u"company"_s, u"tokA"_s, u"documents"_s, u"INV-7"_s, u"42"_s});
    // A later link elsewhere wipes what an earlier documents link left.
    registry.notifyCompanyLink(session, QxPanelTarget{u"company"_s, u"tokA"_s, u"documents"_s, u"INV-8"_s, u"43"_s});
    EXPECT_EQ(DocumentsState::takePendingSearch(session), std::optional<QString>(u"INV-8"_s));
    EXPECT_EQ(DocumentsState::takePendingBrevalundDocumentId(session), std::optional<QString>(u"43"_s));
    EXPECT_EQ(DocumentsState::takePendingSearch(session), std::nullopt) << "read once";

    registry.notifyCompanyLink(session, QxPanelTarget{u"company"_s, u"tokA"_s, u"documents"_s, u"INV-9"_s, u"44"_s});
    registry.notifyCompanyLink(session, QxPanelTarget{u"company"_s, u"tokA"_s, u"cloud"_s, u"INV-9"_s, std::nullopt});
    EXPECT_EQ(DocumentsState::takePendingSearch(session), std::nullopt);
    EXPECT_EQ(DocumentsState::takePendingBrevalundDocumentId(session), std::nullopt);
}

} // namespace
