#pragma once
// Synchronisation of the appearance preferences with the service: the client connects it
// for a signed-in user with a fetch and a save function, and disconnects it at sign-out.
// The appearance side (what is watched and pushed) grows with the frame.
#include <QString>

#include <functional>
#include <optional>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

namespace kv {

class PreferencesSync {
public:
    using Fetch = std::function<QCoro::Task<std::optional<nlohmann::ordered_json>>()>;
    using Save = std::function<QCoro::Task<void>(nlohmann::ordered_json)>;

    static PreferencesSync& instance();

    // Replaces any earlier connection, then pulls the server's copy once.
    QCoro::Task<void> connect(Fetch fetch, Save save, QString userKey);
    void disconnect();

    bool connected() const { return static_cast<bool>(m_fetch); }
    const QString& userKey() const { return m_userKey; }
    // The server's copy from the last pull.
    const std::optional<nlohmann::ordered_json>& pulled() const { return m_pulled; }

private:
    Fetch m_fetch;
    Save m_save;
    QString m_userKey;
    std::optional<nlohmann::ordered_json> m_pulled;
};

} // namespace kv
