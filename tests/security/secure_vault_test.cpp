// The vault against the real Secret Service (CI starts gnome-keyring in a D-Bus session).
#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include <gtest/gtest.h>

#include "security/secure_vault.h"
#include "support/run_task.h"
#include "support/secret_service.h"

using namespace Qt::StringLiterals;

namespace {

// The keychain keeps its items beyond the life of the fixture and of the process, so a test that
// writes under this shared key also removes it again.
class SecureVaultTest : public ::testing::Test {
protected:
    // A skip raised in SetUp also keeps the test body from running, so the tests themselves need
    // no check for the service.
    void SetUp() override
    {
        if (!kvtest::secretServiceAnswers())
            GTEST_SKIP() << "no Secret Service on the session bus";
    }
    // Items of these tests live under a service name of their own.
    kv::SecureVault vault{u"Kestravon tests"_s};
    const QString key = u"kestravon.test_item"_s;
};

} // namespace

TEST_F(SecureVaultTest, WritesReadsBackAndRemoves)
{
    // The accented letter makes a round trip that damages the encoding fail at the comparison
    // below.
    auto written = kvtest::run(vault.write(key, u"s3cr3t é"_s));
    // Two levels are checked: the outer value says that the task delivered a result, the inner
    // bool that the vault stored the text. The outer one is asserted because the next line
    // dereferences it.
    ASSERT_TRUE(written.value);
    EXPECT_TRUE(*written.value);
    auto read = kvtest::run(vault.read(key));
    EXPECT_EQ(*read.value, std::optional<QString>(u"s3cr3t é"_s));
    kvtest::run(vault.remove(key));
    read = kvtest::run(vault.read(key));
    EXPECT_EQ(*read.value, std::nullopt);
}

TEST_F(SecureVaultTest, ARemovalQueuedBehindAWriteHasTheLastWord)
{
    // All three calls are made before the first result is awaited, so the order of the calls has
    // to decide the outcome: the read comes third and must find nothing, although the write
    // succeeded.
    auto writing = vault.write(key, u"token"_s);
    auto removing = vault.remove(key);
    auto reading = vault.read(key);
    auto w = kvtest::run(std::move(writing));
    kvtest::run(std::move(removing));
    auto r = kvtest::run(std::move(reading));
    EXPECT_TRUE(w.value && *w.value);
    EXPECT_EQ(*r.value, std::nullopt);
}

TEST_F(SecureVaultTest, ProbeLeavesNothingBehind)
{
    // The availability check uses an item of its own in the keychain; reading that key afterwards
    // must give an empty result.
    auto ok = kvtest::run(vault.available());
    EXPECT_TRUE(ok.value && *ok.value);
    auto probe = kvtest::run(vault.read(u"kestravon.vault_probe"_s));
    EXPECT_EQ(*probe.value, std::nullopt);
}

TEST_F(SecureVaultTest, AReadTellsAMissingItemFromAnAnswer)
{
    // Removing first makes the missing state certain, even when an interrupted run left the item
    // behind.
    kvtest::run(vault.remove(key));
    auto missing = kvtest::run(vault.readChecked(key));
    ASSERT_TRUE(missing.value);
    EXPECT_EQ(missing.value->status, kv::SecretRead::Status::Missing);
    kvtest::run(vault.write(key, u"k"_s));
    auto found = kvtest::run(vault.readChecked(key));
    ASSERT_TRUE(found.value);
    EXPECT_EQ(found.value->status, kv::SecretRead::Status::Found);
    EXPECT_EQ(found.value->value, u"k"_s);
    kvtest::run(vault.remove(key));
}

// Under the interface test runner the vault is off without asking the keychain, so this
// runs with or without a Secret Service.
TEST(SecureVaultSupport, OffUnderTheInterfaceTestRunner)
{
    // The marker is an environment variable and so belongs to the whole process. Clearing it first
    // keeps an inherited value from deciding the result.
    qunsetenv(kv::SecureVault::kTestRunnerMarker);
    EXPECT_TRUE(kv::SecureVault::supported());

    qputenv(kv::SecureVault::kTestRunnerMarker, "1");
    EXPECT_FALSE(kv::SecureVault::supported());
    kv::SecureVault vault{u"Kestravon tests"_s};
    auto written = kvtest::run(vault.write(u"kestravon.test_off"_s, u"secret"_s));
    // A stored false means the task finished and the vault declined; an empty optional would mean
    // there was no result.
    EXPECT_EQ(written.value, std::optional<bool>(false));
    auto read = kvtest::run(vault.read(u"kestravon.test_off"_s));
    ASSERT_TRUE(read.value.has_value());
    // A plain read gives the same empty answer here as for an absent item, which is why the status
    // of readChecked is tested as well.
    EXPECT_FALSE(read.value->has_value());
    // Off is no answer, never a missing item someone could replace.
    auto checked = kvtest::run(vault.readChecked(u"kestravon.test_off"_s));
    ASSERT_TRUE(checked.value);
    EXPECT_EQ(checked.value->status, kv::SecretRead::Status::Failed);
    auto removed = kvtest::run(vault.remove(u"kestravon.test_off"_s));
    EXPECT_TRUE(removed.done);
    // Left set, the marker would switch the vault off for later tests in this process. The check
    // that follows also shows that supported() looks at the marker anew.
    qunsetenv(kv::SecureVault::kTestRunnerMarker);
    EXPECT_TRUE(kv::SecureVault::supported());
    // The write never reached the keychain.
    if (kvtest::secretServiceAnswers()) {
        // The same vault object now reads with the marker gone, so an empty answer comes from the
        // keychain itself.
        auto after = kvtest::run(vault.read(u"kestravon.test_off"_s));
        ASSERT_TRUE(after.value.has_value());
        EXPECT_FALSE(after.value->has_value());
    }
}
