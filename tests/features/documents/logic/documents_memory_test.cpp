// What the documents tabs remember (scroll positions whose keys hold the search text, a
// followed link's start values) goes with the session: nothing while signed out, and the next
// user's session starts with none of the previous one's.
#include <gtest/gtest.h>

#include "features/documents/logic/documents_memory.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "session/session.h"
#include "support/memory_secret_store.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;

namespace {

TEST(DocumentsMemoryTest, GoesWithTheSession)
{
    kv::Preferences prefs;
    kvtest::MemorySecretStore vault;
    kv::DeviceIdentity device{vault, prefs};
    kv::ApiClient api{kv::ApiClient::dioFor(u"http://127.0.0.1:1"_s), prefs, vault, device};
    EXPECT_EQ(kv::DocumentsMemory::of(api), nullptr) << "signed out: nothing is remembered";

    auto first = std::make_unique<kv::Session>(api);
    kv::DocumentsMemory* memory = kv::DocumentsMemory::of(api);
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(kv::DocumentsMemory::of(api), memory) << "one per session";
    memory->scrollPositions[u"documents:1:50:null:null:Dupont"_s] = 420;
    memory->linkSearch = u"INV-7"_s;
    first.reset();
    EXPECT_EQ(kv::DocumentsMemory::of(api), nullptr);

    kv::Session next(api);
    ASSERT_NE(kv::DocumentsMemory::of(api), nullptr);
    EXPECT_TRUE(kv::DocumentsMemory::of(api)->scrollPositions.empty());
    EXPECT_FALSE(kv::DocumentsMemory::of(api)->linkSearch);
}

} // namespace
