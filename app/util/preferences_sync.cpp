#include "util/preferences_sync.h"

#include <QDebug>

#include <exception>

#include "util/app_preferences.h"

namespace kv {

PreferencesSync& PreferencesSync::instance()
{
    static PreferencesSync sync;
    return sync;
}

QCoro::Task<void> PreferencesSync::connect(Fetch fetch, Save save, QString userKey)
{
    disconnect();
    if (userKey != m_userKey)
        AppPreferences::instance().loadTourState(userKey);
    m_fetch = std::move(fetch);
    m_save = std::move(save);
    m_userKey = userKey;
    Fetch pull = m_fetch;
    try {
        auto copy = co_await pull();
        if (m_userKey == userKey)
            m_pulled = std::move(copy);
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("PreferencesSync: ") + QString::fromUtf8(e.what());
    } catch (...) {
        qDebug().noquote() << QStringLiteral("PreferencesSync: failed");
    }
}

void PreferencesSync::disconnect()
{
    m_fetch = nullptr;
    m_save = nullptr;
    m_pulled.reset();
}

} // namespace kv
