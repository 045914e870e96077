#include "util/preferences_sync.h"

#include <unordered_map>

#include <QDebug>

#include <exception>

#include "util/app_preferences.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

void note(const QString& what) { qDebug().noquote() << u"PreferencesSync: "_s + what; }

void noteCurrentException()
{
    try {
        throw;
    } catch (const std::exception& e) {
        note(QString::fromUtf8(e.what()));
    } catch (...) {
        note(u"unknown failure"_s);
    }
}

// The synchronisations that still exist. Each belongs to a session, which may go while an
// answer is on its way: the coroutine then touches nothing of it. Keyed by address with a
// serial, so a newer synchronisation made at the same address is not taken for the gone one.
std::unordered_map<const PreferencesSync*, quint64>& liveSyncs()
{
    static std::unordered_map<const PreferencesSync*, quint64> live;
    return live;
}

quint64 serialOf(const PreferencesSync* sync)
{
    const auto it = liveSyncs().find(sync);
    return it == liveSyncs().end() ? 0 : it->second;
}

} // namespace

PreferencesSync::PreferencesSync() : m_timer(qtDebounces()())
{
    static quint64 serials = 0;
    liveSyncs()[this] = ++serials;
}

PreferencesSync::~PreferencesSync() { liveSyncs().erase(this); }

void PreferencesSync::setTimer(std::unique_ptr<DebounceTimer> timer)
{
    if (m_timer)
        m_timer->cancel();
    m_timer = std::move(timer);
}

QCoro::Task<void> PreferencesSync::connect(Fetch fetch, Save save, QString userId)
{
    disconnect();
    const quint64 serial = serialOf(this);
    const quint64 generation = m_generation;
    m_fetch = std::move(fetch);
    m_save = std::move(save);
    auto& prefs = AppPreferences::instance();
    if (prefs.tourKey.value() != userId)
        prefs.loadTourState(userId);
    try {
        co_await pull(userId);
    } catch (...) {
        noteCurrentException();
    }
    if (serialOf(this) != serial)
        co_return; // gone with its session meanwhile
    // A disconnect or a newer connect while the pull ran owns the listeners now.
    if (generation != m_generation)
        co_return;
    m_lastPushed = prefs.syncedValues();
    m_listening = std::make_unique<QObject>();
    QObject::connect(&prefs.state, &NotifierBase::changed, m_listening.get(), [this] { onChanged(); });
    QObject::connect(&prefs.gridRevision, &NotifierBase::changed, m_listening.get(), [this] { onChanged(); });
}

void PreferencesSync::disconnect()
{
    ++m_generation;
    m_listening.reset();
    if (m_timer)
        m_timer->cancel();
    m_fetch = nullptr;
    m_save = nullptr;
}

QCoro::Task<void> PreferencesSync::pull(QString userId)
{
    auto& prefs = AppPreferences::instance();
    const auto storedUser = prefs.syncUser();
    const bool sameUser = !storedUser || *storedUser == userId;
    const quint64 serial = serialOf(this);
    const quint64 generation = m_generation;
    Fetch fetch = m_fetch;
    const std::optional<nlohmann::ordered_json> server = co_await fetch();
    if (serialOf(this) != serial)
        co_return;
    // A sign-out or a newer connection while the answer was on its way owns the store and the
    // server calls now: neither this answer nor the values this pull would push belong to it.
    if (generation != m_generation)
        co_return;
    if (prefs.syncDirty() && sameUser) {
        // Unsynchronised local changes of this same user win over the server's copy.
        co_await push();
    } else if (server) {
        m_applying = true;
        try {
            prefs.applySynced(*server);
        } catch (...) {
            m_applying = false;
            throw;
        }
        m_applying = false;
        if (!sameUser)
            prefs.setSyncDirty(false);
    } else if (sameUser) {
        co_await push(); // seeds a server that has nothing yet
    } else {
        // Another user's unsent changes must never reach this account, not now and not at the
        // next connection of this user (which would see the mark as its own).
        prefs.setSyncDirty(false);
    }
    if (serialOf(this) != serial || generation != m_generation)
        co_return; // overtaken while pushing: the store belongs to the newer connection
    prefs.setSyncUser(userId);
}

void PreferencesSync::onChanged()
{
    if (m_applying || !m_save)
        return;
    auto& prefs = AppPreferences::instance();
    nlohmann::ordered_json values = prefs.syncedValues();
    if (values == m_lastPushed || values.dump() == m_lastPushed.dump())
        return;
    m_lastPushed = std::move(values);
    prefs.setSyncDirty(true);
    m_timer->start(debounce, [this] { pushQuietly(); });
}

QCoro::Task<void> PreferencesSync::push()
{
    if (!m_save)
        co_return;
    const quint64 serial = serialOf(this);
    const quint64 generation = m_generation;
    Save save = m_save;
    co_await save(AppPreferences::instance().syncedValues());
    // After a change of user the mark speaks of the newer connection's values, not of these.
    if (serialOf(this) == serial && generation == m_generation)
        AppPreferences::instance().setSyncDirty(false);
}

QCoro::Task<void> PreferencesSync::pushQuietly()
{
    try {
        co_await push();
    } catch (...) {
        noteCurrentException();
    }
}

} // namespace kv
