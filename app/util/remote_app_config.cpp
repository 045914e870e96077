#include "util/remote_app_config.h"

#include <QCoreApplication>
#include <QPointer>

#include "util/async.h"
#include "util/preferences.h"

#ifndef KV_FEEDBACK_EMAIL
#define KV_FEEDBACK_EMAIL "beta@kestravon.example"
#endif

namespace kv {

namespace {

// Concurrent callers wait for the fetch in flight; the fetch is bounded by its own time
// limits, this only keeps a waiter from hanging on a fetch that never ends.
constexpr std::chrono::seconds kSharedWaitLimit{60};

qint64 wholeMinutesSinceEpoch(const QDateTime& now)
{
    const qint64 ms = now.toMSecsSinceEpoch();
    // Rounded down, also before 1970.
    return ms >= 0 ? ms / 60000 : -((-ms + 59999) / 60000);
}

} // namespace

RemoteAppConfig::RemoteAppConfig(Fetch fetch, Now now, TickerFactory tickers, QObject* parent)
    : QObject(parent), m_fetch(std::move(fetch)), m_now(std::move(now)),
      m_tickers(tickers ? std::move(tickers) : qtTickers()), m_feedbackEmail(builtInFeedbackEmail())
{}

RemoteAppConfig::~RemoteAppConfig()
{
    // Whoever shares the fetch in flight is released rather than left waiting.
    if (m_inFlight)
        m_inFlight->open();
}

RemoteAppConfig& RemoteAppConfig::instance()
{
    static RemoteAppConfig* config = new RemoteAppConfig();
    return *config;
}

QString RemoteAppConfig::builtInFeedbackEmail() { return QStringLiteral(KV_FEEDBACK_EMAIL); }

void RemoteAppConfig::start(Preferences& preferences)
{
    m_preferences = &preferences;

    const std::optional<Json> stored = preferences.value(kBetaBadgeKey);
    betaBadge.set(stored && stored->is_boolean() && stored->get<bool>());
    m_feedbackEmail = preferences.string(kFeedbackEmailKey).value_or(builtInFeedbackEmail());

    // Only an application with a GUI has a foreground; this layer cannot name its class, so
    // the life-cycle signal is looked up by name.
    QCoreApplication* app = QCoreApplication::instance();
    if (!m_observing && app && app->metaObject()->indexOfSignal("applicationStateChanged(Qt::ApplicationState)") >= 0) {
        connect(app, SIGNAL(applicationStateChanged(Qt::ApplicationState)), this,
                SLOT(didChangeAppLifecycleState(Qt::ApplicationState)));
        m_observing = true;
    }

    if (!m_refreshTicker) {
        m_refreshTicker = m_tickers();
        connect(m_refreshTicker.get(), &Ticker::tick, this,
                [this] { launch(refresh(), QStringLiteral("remote switches refresh")); });
        m_refreshTicker->start(kRefreshInterval);
    }

    launch(refresh(true), QStringLiteral("remote switches refresh"));
}

bool RemoteAppConfig::isFresh() const
{
    if (!m_lastSuccess)
        return false;
    const qint64 elapsedMs = m_lastSuccess->msecsTo(nowFrom(m_now));
    // A clock set back counts as stale rather than freezing the switches until it catches up.
    return elapsedMs >= 0 && elapsedMs < std::chrono::milliseconds(kRefreshInterval).count();
}

QCoro::Task<void> RemoteAppConfig::refresh(bool force)
{
    if (!force && isFresh())
        co_return;
    if (m_inFlight) {
        const std::shared_ptr<Gate> shared = m_inFlight;
        co_await shared->wait(kSharedWaitLimit);
        co_return;
    }
    const auto gate = std::make_shared<Gate>();
    m_inFlight = gate;
    QPointer<RemoteAppConfig> self(this);
    co_await fetchOnce();
    if (self && self->m_inFlight == gate)
        self->m_inFlight.reset();
    gate->open();
}

QCoro::Task<void> RemoteAppConfig::fetchOnce()
{
    if (!m_fetch)
        co_return;
    QPointer<RemoteAppConfig> self(this);
    // A copy: the fetch and its captures must live until it ends, whatever happens to us.
    const Fetch fetch = m_fetch;
    const qint64 minute = wholeMinutesSinceEpoch(nowFrom(m_now));
    Json document;
    try {
        document = co_await fetch(minute);
    } catch (...) {
        // Silent by design: the last known values stay and the next refresh tries again.
        co_return;
    }
    if (!self || !document.is_object())
        co_return;
    self->apply(document);
    self->m_lastSuccess = nowFrom(self->m_now);
}

void RemoteAppConfig::apply(const Json& document)
{
    if (!document.is_object())
        return;
    const auto beta = document.find("beta_badge");
    if (beta == document.end() || !beta->is_object())
        return;
    const auto enabledIt = beta->find("enabled");
    const bool enabled = enabledIt != beta->end() && enabledIt->is_boolean() && enabledIt->get<bool>();
    const auto emailIt = beta->find("feedback_email");
    if (emailIt != beta->end() && emailIt->is_string()) {
        const QString email = QString::fromStdString(emailIt->get<std::string>());
        if (email.contains(u'@'))
            m_feedbackEmail = email;
    }
    betaBadge.set(enabled);
    if (m_preferences) {
        m_preferences->setValue(kBetaBadgeKey, enabled);
        m_preferences->setString(kFeedbackEmailKey, m_feedbackEmail);
    }
}

void RemoteAppConfig::didChangeAppLifecycleState(Qt::ApplicationState state)
{
    if (state == Qt::ApplicationActive)
        launch(refresh(), QStringLiteral("remote switches refresh"));
}

} // namespace kv
