/*
 * Checks how the two index keys come from one master key kept as base64 in the keychain. A memory
 * store stands for the keychain: it counts reads, can be made to fail, and lets the tests compare
 * its items before and after. The cases cover first use, reuse, unusable items, failing access and
 * forgetting.
 */
#include "panel_index/index_keys.h"

#include "support/memory_secret_store.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace {

using kv::panel_index::IndexKeys;
using kv::panel_index::SharedKeys;
using namespace std::chrono_literals;

SharedKeys keysFrom(IndexKeys& keys)
{
    // Having no key is an ordinary result: the task must still finish without an error, and the
    // caller gets a null pointer.
    auto outcome = kvtest::run(keys.keys());
    EXPECT_TRUE(outcome.done && !outcome.error);
    return outcome.value.value_or(nullptr);
}

TEST(IndexKeys, firstUseMakesOneItemAndLaterUsesDeriveTheSameKeysWithoutTheKeychain)
{
    kvtest::MemorySecretStore secrets;
    IndexKeys keys(secrets, 4s);
    const SharedKeys first = keysFrom(keys);
    ASSERT_TRUE(first);
    ASSERT_EQ(secrets.items.size(), 1);
    const QByteArray master = QByteArray::fromBase64(secrets.items.value(IndexKeys::kItemName).toLatin1());
    EXPECT_EQ(master.size(), 32);
    EXPECT_EQ(first->pages, IndexKeys::derive(master, "sqlite-vfs"));
    EXPECT_EQ(first->files, IndexKeys::derive(master, "files"));
    EXPECT_NE(first->pages, first->files);
    EXPECT_NE(first->pages, master);

    const int reads = secrets.reads;
    const SharedKeys again = keysFrom(keys);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->pages, first->pages);
    EXPECT_EQ(secrets.reads, reads) << "the cached master key is used";

    // Another process finds the item and derives the same two keys.
    IndexKeys later(secrets, 4s);
    // This second object has nothing cached, so equal keys prove that they depend on the stored
    // item alone.
    const SharedKeys found = keysFrom(later);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->pages, first->pages);
    EXPECT_EQ(found->files, first->files);
    EXPECT_EQ(secrets.items.size(), 1);
}

TEST(IndexKeys, anItemThatIsNoKeyOrAKeychainThatFailsGivesNoKeyAndOverwritesNothing)
{
    struct Case {
        const char* name;
        std::optional<QString> item; // what the keychain holds
        bool failReads = false;
        bool failWrites = false;
    };
    // Valid base64 of the wrong length: it decodes to 16 bytes where a master key has 32.
    const QString sixteen = QString::fromLatin1(QByteArray(16, 'k').toBase64());
    const QString good = QString::fromLatin1(QByteArray(32, 'g').toBase64());
    const Case cases[] = {
        {"an item of 16 bytes", sixteen},
        {"an item that is not base64", QStringLiteral("not a key!")},
        {"an empty item", QString()},
        {"a locked keychain over a good item", good, true},
        {"a locked keychain without an item", std::nullopt, true},
        {"a keychain refusing the new item", std::nullopt, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kvtest::MemorySecretStore secrets;
        if (c.item)
            secrets.items.insert(IndexKeys::kItemName, *c.item);
        secrets.failReads = c.failReads;
        secrets.failWrites = c.failWrites;
        const auto before = secrets.items;
        IndexKeys keys(secrets, 4s);
        EXPECT_FALSE(keysFrom(keys));
        EXPECT_FALSE(keysFrom(keys)) << "asked again, still none";
        // A failed read must not be taken for a missing item. Writing a new master over the good
        // one would change both derived keys, and data sealed under the old ones could no longer
        // be opened.
        EXPECT_EQ(secrets.items, before);
    }
}

TEST(IndexKeys, forgettingRemovesTheItemAndTheNextUseMakesANewKey)
{
    kvtest::MemorySecretStore secrets;
    IndexKeys keys(secrets, 4s);
    const SharedKeys first = keysFrom(keys);
    ASSERT_TRUE(first);
    // The same object is used again afterwards, so forgetting must drop the cached master as well
    // as the item; otherwise the second keys would equal the first.
    ASSERT_TRUE(kvtest::run(keys.forget()).done);
    EXPECT_TRUE(secrets.items.isEmpty());
    const SharedKeys second = keysFrom(keys);
    ASSERT_TRUE(second);
    EXPECT_NE(second->pages, first->pages);
    EXPECT_NE(second->files, first->files);
    EXPECT_EQ(secrets.items.size(), 1);
}

} // namespace
