// The device identity: one per computer, kept in the vault, moved from an earlier build's
// preference, shared by calls that start together.
#include <gtest/gtest.h>

#include "security/device_identity.h"
#include "security/session_context.h"
#include "support/memory_secret_store.h"
#include "support/run_task.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;

TEST(DeviceIdentity, GeneratedIdentityShape)
{
    const QString id = kv::DeviceIdentity::generate();
    EXPECT_EQ(id.size(), 43);
    EXPECT_FALSE(id.contains(u'=') || id.contains(u'+') || id.contains(u'/'));
    EXPECT_NE(id, kv::DeviceIdentity::generate());
}

TEST(DeviceIdentity, CallsThatStartTogetherShareOneIdentity)
{
    kvtest::MemorySecretStore store;
    kv::Preferences prefs;
    kv::DeviceIdentity identity(store, prefs);
    auto a = identity.id();
    auto b = identity.id();
    auto ra = kvtest::run(std::move(a));
    auto rb = kvtest::run(std::move(b));
    EXPECT_EQ(*ra.value, *rb.value);
    EXPECT_EQ(store.items.value(u"kestravon.auth_device_id"_s), *ra.value);
}

TEST(DeviceIdentity, KeychainFirstThenTheEarlierPreference)
{
    kvtest::MemorySecretStore store;
    kv::Preferences prefs;
    prefs.setString(u"kestravon.auth_device_id"_s, u"from-prefs"_s);
    store.items.insert(u"kestravon.auth_device_id"_s, u"from-keychain"_s);
    {
        kv::DeviceIdentity identity(store, prefs);
        EXPECT_EQ(*kvtest::run(identity.id()).value, u"from-keychain"_s);
        EXPECT_TRUE(prefs.contains(u"kestravon.auth_device_id"_s));
    }
    store.items.clear();
    kv::DeviceIdentity identity(store, prefs);
    EXPECT_EQ(*kvtest::run(identity.id()).value, u"from-prefs"_s);
    EXPECT_EQ(store.items.value(u"kestravon.auth_device_id"_s), u"from-prefs"_s);
    EXPECT_FALSE(prefs.contains(u"kestravon.auth_device_id"_s));
}

TEST(DeviceIdentity, MachineNameForPeople)
{
    EXPECT_EQ(kv::DeviceIdentity::deviceNameFrom(u"office-desk.local"_s), u"office desk"_s);
    EXPECT_EQ(kv::DeviceIdentity::deviceNameFrom(u"  "_s), u"linux"_s);
    EXPECT_EQ(kv::DeviceIdentity::deviceNameFrom(u"box.lan"_s), u"box"_s);
}

// The sign-in's hint travels with the flow's own request (SignInFlowsTest.StaleSavedLoginIsForgotten).
TEST(SessionContext, Headers)
{
    const auto h = kv::SessionContext::headers();
    ASSERT_EQ(h.entries().size(), 3);
    EXPECT_EQ(h.entries()[0].first, u"X-App-Version"_s);
    EXPECT_EQ(h.value(u"X-App-Platform"_s), u"macos"_s);
}
