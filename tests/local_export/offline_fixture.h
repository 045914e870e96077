#pragma once
// An offline hub over a store in a temporary folder, signed in as user 7, with helpers that put
// answers and files where the offline download would.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QTemporaryDir>

#include <memory>
#include <optional>

#include "offline/local_store.h"
#include "offline/offline_hub.h"
#include "support/memory_secret_store.h"
#include "support/offline_contracts.h"
#include "support/run_task.h"

namespace kvtest {

class OfflineExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kv::LocalStoreOptions options;
        options.folder = dir.filePath(QStringLiteral("kestravon_offline"));
        options.secrets = &secrets;
        // The store's clock: the test's own time when it sets one, the real time otherwise.
        options.now = [this] { return storeTime ? *storeTime : QDateTime::currentDateTimeUtc(); };
        auto store = run(kv::LocalStore::bootstrap(options));
        ASSERT_TRUE(store.value && (*store.value)->available());
        hub = std::make_unique<kv::OfflineHub>(*store.value, QStringLiteral("device"), offlineContracts());
        run(hub->setSessionUser(QStringLiteral("7")));
    }
    // The answer of GET path?query, stored at `at` (now when none).
    void cache(const QString& path, const QMap<QString, QString>& query, kv::Json body,
               std::optional<QDateTime> at = std::nullopt)
    {
        run(hub->store().writeCache(kv::LocalStore::cacheKey(hub->userScope(), path, query), std::move(body), at));
    }
    void keep(const QString& key, const QByteArray& bytes) { run(hub->store().writeFile(key, bytes)); }
    // The dossier list the service last showed this user.
    void perimeter(kv::Json list) { cache(QStringLiteral("/companies"), {}, std::move(list)); }

    QTemporaryDir dir;
    MemorySecretStore secrets;
    std::unique_ptr<kv::OfflineHub> hub;
    std::optional<QDateTime> storeTime;
};

} // namespace kvtest
