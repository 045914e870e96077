#pragma once
// Whether the session bus has a Secret Service to talk to: scripts/test starts one, a bare
// run of a test program may have none, and the tests that need it say so and skip.
#include <QDBusConnection>
#include <QDBusConnectionInterface>

namespace kvtest {

inline bool secretServiceAnswers()
{
    using namespace Qt::StringLiterals;
    QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.interface()
           && bus.interface()->isServiceRegistered(u"org.freedesktop.secrets"_s).value();
}

} // namespace kvtest
