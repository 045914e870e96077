#pragma once
// Keeps the appearance preferences of a signed-in user in step with the copy the service keeps.
// When the user becomes known it pulls the server's object and applies it (or pushes the local
// values when this device holds newer changes of the same user); afterwards it pushes the whole
// object a second after the last local change. Failures only leave a note in the debug output;
// the "dirty" mark in the store remembers that local changes still wait to be pushed.
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "util/clock.h"

namespace kv {

class PreferencesSync {
public:
    using Fetch = std::function<QCoro::Task<std::optional<nlohmann::ordered_json>>()>;
    using Save = std::function<QCoro::Task<void>(nlohmann::ordered_json)>;

    PreferencesSync();
    ~PreferencesSync();

    std::chrono::milliseconds debounce{1000};

    // Replaces any earlier connection, pulls once, then pushes after every local change.
    QCoro::Task<void> connect(Fetch fetch, Save save, QString userId);
    // Stops listening, cancels a pending push and forgets both server calls.
    void disconnect();

    bool connected() const { return static_cast<bool>(m_save); }
    void setTimer(std::unique_ptr<DebounceTimer> timer);
    DebounceTimer& timer() { return *m_timer; }

private:
    QCoro::Task<void> pull(QString userId);
    void onChanged();
    QCoro::Task<void> push();
    QCoro::Task<void> pushQuietly();

    Fetch m_fetch;
    Save m_save;
    std::unique_ptr<DebounceTimer> m_timer;
    std::unique_ptr<QObject> m_listening;
    bool m_applying = false;
    quint64 m_generation = 0;
    nlohmann::ordered_json m_lastPushed = nlohmann::ordered_json::object();
};

} // namespace kv
