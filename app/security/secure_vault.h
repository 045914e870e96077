#pragma once
// Every secret the application keeps goes through this one wrapper over the Secret Service
// (QtKeychain): one service name for all items, never the plaintext fallback, each keychain
// step bounded by its time limit. Operations on one item run strictly in order, so a
// sign-out queued behind a write in flight always has the last word.
#include <QHash>
#include <QObject>

#include <chrono>
#include <memory>

#include "security/secret_store.h"

namespace QKeychain {
class Job;
}

namespace kv {

class SecureVault : public SecretStore {
public:
    // The service name of every item; the host program's token reader uses the same.
    static const QString kServiceName;

    explicit SecureVault(QString serviceName = kServiceName);
    ~SecureVault() override;

    static SecureVault& instance();

    // The environment variable by which the interface test runner marks its processes.
    static const char* const kTestRunnerMarker; // "KESTRAVON_UI_TEST_RUNNER"
    // False under the interface test runner: then the vault is off (reads give nothing,
    // writes answer false, removals do nothing), so those tests never reach the keychain.
    static bool supported();

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<SecretRead> readChecked(QString key) override;
    QCoro::Task<bool> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

    // Writes "1" under the probe key, removes it again when confirmed; answers the write's result.
    QCoro::Task<bool> available();

    std::chrono::milliseconds stepLimit{std::chrono::seconds(4)};

    // Whether the keychain's last step failed or gave no answer in time (as opposed to an
    // answer, "not found" included): the Secret Service is missing or stuck.
    bool unanswered() const { return m_unanswered; }

private:
    enum class Outcome { Done, Missing, Failed, TimedOut };
    struct Step {
        Outcome outcome = Outcome::Failed;
        QString text;
    };
    QCoro::Task<Step> readStep(const QString& key);
    QCoro::Task<Step> writeStep(const QString& key, const QString& value);
    QCoro::Task<Step> deleteStep(const QString& key);
    struct Item;
    std::shared_ptr<Item> itemFor(const QString& key);
    QCoro::Task<Step> runJob(std::shared_ptr<Item> item, QKeychain::Job* job);

    QString m_service;
    QHash<QString, std::shared_ptr<Item>> m_items;
    bool m_unanswered = false;
};

} // namespace kv
