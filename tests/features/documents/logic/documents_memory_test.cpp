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
    auto first = std::make_unique<kv::Session>(api);
    kv::DocumentsMemory* memory = kv::DocumentsMemory::of(first.get());
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(kv::DocumentsMemory::of(first.get()), memory) << "one per session";
    memory->scrollPositions[u"documents:1:50:null:null:Dupont"_s] = 420;
    memory->linkSearch = u"INV-7"_s;
    first.reset();

    kv::Session next(api);
    ASSERT_NE(kv::DocumentsMemory::of(&next), nullptr);
    EXPECT_TRUE(kv::DocumentsMemory::of(&next)->scrollPositions.empty());
    EXPECT_FALSE(kv::DocumentsMemory::of(&next)->linkSearch);
}

} // namespace
