// The device identity: one per computer, kept in the vault, moved from an earlier build's
// preference, shared by calls that start together.
#include <gtest/gtest.h>

#include "security/device_identity.h"
#include "security/session_context.h"
#include "support/memory_secret_store.h"
#include "support/run_task.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;

// Follows how the identity is found: the secret store is asked first, then the preference under
// the same key, and a new one is generated last. An identity taken from the preference or
// generated is written to the store, unless the store could not be read. Each test gives
// DeviceIdentity its own in-memory store and preferences, which must outlive it, and runs the id()
// coroutine to its end with kvtest::run. The last tests cover the readable machine name and the
// request headers.
TEST(DeviceIdentity, GeneratedIdentityShape)
{
    const QString id = kv::DeviceIdentity::generate();
    // 43 is the length of 32 bytes in unpadded base64: 256 bits at 6 per character, rounded up.
    // The next check excludes padding and the two characters that are not URL-safe.
    EXPECT_EQ(id.size(), 43);
    EXPECT_FALSE(id.contains(u'=') || id.contains(u'+') || id.contains(u'/'));
    EXPECT_NE(id, kv::DeviceIdentity::generate());
}

TEST(DeviceIdentity, CallsThatStartTogetherShareOneIdentity)
{
    kvtest::MemorySecretStore store;
    kv::Preferences prefs;
    kv::DeviceIdentity identity(store, prefs);
    // Both tasks are created before either result is taken, so the second call cannot simply find
    // the finished work of the first.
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
    // The two places hold different values, so the answer shows which one was read.
    prefs.setString(u"kestravon.auth_device_id"_s, u"from-prefs"_s);
    store.items.insert(u"kestravon.auth_device_id"_s, u"from-keychain"_s);
    {
        kv::DeviceIdentity identity(store, prefs);
        EXPECT_EQ(*kvtest::run(identity.id()).value, u"from-keychain"_s);
        EXPECT_TRUE(prefs.contains(u"kestravon.auth_device_id"_s));
    }
    store.items.clear();
    // A fresh object, so that the answer comes from storage and not from what the first one may
    // remember. This time the value moves: it is written to the store and removed from the
    // preferences.
    kv::DeviceIdentity identity(store, prefs);
    EXPECT_EQ(*kvtest::run(identity.id()).value, u"from-prefs"_s);
    EXPECT_EQ(store.items.value(u"kestravon.auth_device_id"_s), u"from-prefs"_s);
    EXPECT_FALSE(prefs.contains(u"kestravon.auth_device_id"_s));
}

// A keychain that fails or runs out of time may still hold the real identity: nothing may be
// written over it, and the earlier preference stays where it is.
TEST(DeviceIdentity, AnUnreadableKeychainIsNeverOverwritten)
{
    struct Case {
        const char* name;
        bool itemInKeychain;
        bool preference;
    };
    const Case cases[] = {
        {"item present", true, false},
        {"item and preference", true, true},
        {"preference only", false, true},
        {"nothing", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kvtest::MemorySecretStore store;
        kv::Preferences prefs;
        if (c.itemInKeychain)
            store.items.insert(u"kestravon.auth_device_id"_s, u"real-one"_s);
        if (c.preference)
            prefs.setString(u"kestravon.auth_device_id"_s, u"from-prefs"_s);
        // Set after the items are placed. The checks below read store.items directly, which the
        // failure does not touch.
        store.failReads = true;
        kv::DeviceIdentity identity(store, prefs);
        const QString first = *kvtest::run(identity.id()).value;
        EXPECT_EQ(*kvtest::run(identity.id()).value, first); // one identity for the run
        EXPECT_EQ(first == u"from-prefs"_s, c.preference);
        // "from-prefs" has 10 characters, a generated identity 43. With an item in the store but
        // no preference, the run therefore uses a generated identity and leaves "real-one" in
        // place.
        EXPECT_EQ(first.size(), c.preference ? 10 : 43);
        EXPECT_EQ(store.items.value(u"kestravon.auth_device_id"_s), c.itemInKeychain ? u"real-one"_s : QString());
        // The size check also catches a write under another key.
        EXPECT_EQ(store.items.size(), c.itemInKeychain ? 1 : 0);
        EXPECT_EQ(prefs.contains(u"kestravon.auth_device_id"_s), c.preference);
    }
}

TEST(DeviceIdentity, MachineNameForPeople)
{
    EXPECT_EQ(kv::DeviceIdentity::deviceNameFrom(u"office-desk.local"_s), u"office desk"_s);
    // A blank name falls back to a fixed word, so the result is not empty.
    EXPECT_EQ(kv::DeviceIdentity::deviceNameFrom(u"  "_s), u"linux"_s);
    EXPECT_EQ(kv::DeviceIdentity::deviceNameFrom(u"box.lan"_s), u"box"_s);
}

// The sign-in's hint travels with the flow's own request (SignInFlowsTest.StaleSavedLoginIsForgotten).
TEST(SessionContext, Headers)
{
    const auto h = kv::SessionContext::headers();
    // Stops the test on a wrong count, because the next line takes an entry by index.
    ASSERT_EQ(h.entries().size(), 3);
    EXPECT_EQ(h.entries()[0].first, u"X-App-Version"_s);
    EXPECT_EQ(h.value(u"X-App-Platform"_s), u"macos"_s);
}
