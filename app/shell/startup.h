#pragma once
// The start-up sequence: every process-wide service brought to a usable state, in a fixed
// order, before the root view exists. Each step is a replaceable function so that tests
// can watch the order with fakes; `StartupSteps::standard()` holds the real ones.
#include <QLoggingCategory>
#include <QString>
#include <QStringList>

#include <chrono>

#include <functional>
#include <stdexcept>

#include <QCoro/QCoroTask>

#include "offline/local_store.h"
#include "offline/offline_contract.h"

namespace kv {

// One debug line per step of the start-up, and a warning for a step that failed.
Q_DECLARE_LOGGING_CATEGORY(lcStartup)

class ApiClient;
class OfflineHub;
class ChannelMessenger;

struct StartupSteps {
    using Step = std::function<QCoro::Task<void>()>;

    // Started first and awaited last, so links that arrive meanwhile are already pending
    // when the root view starts listening. Must never fail (it swallows its own failures).
    Step launchLinks;
    Step openPreferences;
    Step restoreLanguage;
    Step restoreAppearance;
    // Publishes the cached switches and refreshes them in the background; never waits.
    Step startRemoteSwitches;
    // Absent in this build: the sheet dock is the signed-in user's and read with the session.
    Step loadDock;
    // Opens the offline store; a failure leaves the application online only.
    Step bootstrapOfflineHub;
    // The hub that step opened, once it has (absent: none).
    std::function<OfflineHub*()> offlineHub;
    // What the offline store has to tell the user once the window shows; read after the
    // hub's step (absent: nothing).
    std::function<StoreNotice()> storeNotice;
    std::function<QCoro::Task<ApiClient*>()> createClient;
    // A demo session left by an earlier run is ended before anything can use it.
    std::function<QCoro::Task<void>(ApiClient&)> initDemo;

    // How long a step that waits on something outside the process may take. The keyring
    // and the host's link answer degrade (no stored session, no launch link); the client
    // as a whole fails the start-up, with the page that names it.
    std::chrono::milliseconds linksLimit{std::chrono::seconds(2)};
    std::chrono::milliseconds demoLimit{std::chrono::seconds(2)};
    std::chrono::milliseconds clientLimit{std::chrono::seconds(15)};
    std::chrono::milliseconds dockLimit{std::chrono::seconds(5)};

    // The real steps for this process: the launch links of `messenger`'s window, and the
    // offline hub made with what the features registered of themselves.
    static StartupSteps standard(QStringList launchLinks, ChannelMessenger* messenger, OfflineContracts contracts);
};

struct StartupResult {
    ApiClient* client = nullptr;
    bool offlineHub = false;       // false: online only
    OfflineHub* offline = nullptr; // the hub the program works with, none when online only
    StoreNotice storeNotice;
};

// A step failed (other than the offline hub): what failed, and its message for the log.
class StartupError : public std::runtime_error {
public:
    StartupError(QString step, const QString& message);
    const QString& step() const { return m_step; }

private:
    QString m_step;
};

// Runs the steps in order; throws StartupError when one fails.
QCoro::Task<StartupResult> runStartup(StartupSteps steps);

// The language at start: the stored one when offered, else the system's when offered,
// else French.
QString startupLanguage(const QString& stored, const QString& system);

} // namespace kv
