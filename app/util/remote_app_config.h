#pragma once
// Remote switches: two small interface values the service can change for every installed
// copy without a release (whether the beta badge shows, and where beta feedback goes).
//
// The last known values are kept in the preference store so that they apply from the first
// frame of the next run; they are refreshed every 300 s and when the application returns to
// the foreground, at most once per 300 s after a successful fetch. Nothing here ever blocks
// or complains: a failed fetch leaves the last known values in place and the next refresh
// simply tries again.
//
// This layer cannot reach the network itself: the frame hands in the fetch (the service
// group ApiClientAppConfig), and tests hand in a fake one with a fake clock and timer.
#include <QDateTime>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "util/notifier.h"

#include "util/clock.h"

namespace kv {

class Gate;
class Preferences;

class RemoteAppConfig : public QObject {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;
    // Fetches the configuration document; `minute` is the number of whole minutes since
    // 1970 on the local clock (sent so that caches on the way see a new address each minute).
    // Throws on any failure.
    using Fetch = std::function<QCoro::Task<Json>(qint64 minute)>;

    static constexpr std::chrono::seconds kRefreshInterval{300};
    static constexpr QLatin1String kBetaBadgeKey{"qx.remote.beta_badge"};
    static constexpr QLatin1String kFeedbackEmailKey{"qx.remote.feedback_email"};

    // Empty `now` / `tickers`: the system clock and Qt timers.
    explicit RemoteAppConfig(Fetch fetch = {}, Now now = {}, TickerFactory tickers = {}, QObject* parent = nullptr);
    ~RemoteAppConfig() override;

    // The process-wide instance; the frame gives it its fetch before start().
    static RemoteAppConfig& instance();
    void setFetch(Fetch fetch) { m_fetch = std::move(fetch); }

    // The built-in feedback address (a build setting).
    static QString builtInFeedbackEmail();

    Notifier<bool> betaBadge{false};
    QString feedbackEmail() const { return m_feedbackEmail; }

    // Publishes the cached values, starts the periodic refresh (once) and a forced refresh
    // that nobody waits for. `preferences` must outlive this object.
    void start(Preferences& preferences);

    // Skipped when not forced and the last successful fetch is less than 300 s old;
    // concurrent callers share the fetch in flight. Never fails.
    QCoro::Task<void> refresh(bool force = false);

    // Applies a decoded configuration document (other keys ignored; a document without a
    // "beta_badge" object changes nothing).
    void apply(const Json& document);

    std::optional<QDateTime> lastSuccessfulFetch() const { return m_lastSuccess; }
    bool isFetching() const { return m_inFlight != nullptr; }

public Q_SLOTS:
    // Back in the foreground: a refresh that the 300 s rule may skip.
    void didChangeAppLifecycleState(Qt::ApplicationState state);

private:
    QCoro::Task<void> fetchOnce();
    bool isFresh() const;

    Fetch m_fetch;
    Now m_now;
    TickerFactory m_tickers;
    std::unique_ptr<Ticker> m_refreshTicker;
    Preferences* m_preferences = nullptr;
    QString m_feedbackEmail;
    std::optional<QDateTime> m_lastSuccess;
    std::shared_ptr<Gate> m_inFlight;
    bool m_observing = false;
};

} // namespace kv
