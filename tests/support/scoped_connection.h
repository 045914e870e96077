#pragma once
// A connection that ends with the scope holding it, on every way out of that scope: the end of
// a case, a helper's return, a failed ASSERT's early return. For a lambda that counts into
// locals while its sender lives on with the fixture (a screen, a hub, the application): left
// connected, the sender's next emission, in a later case or in the fixture's teardown, writes
// into a stack frame that is gone, and whether that crashes depends on the build.
#include <QMetaObject>
#include <QObject>

namespace kvtest {

class ScopedConnection {
public:
    // Not explicit, so that `const kvtest::ScopedConnection c = QObject::connect(...);` reads
    // as the connection it holds.
    ScopedConnection(QMetaObject::Connection connection) : m_connection(std::move(connection)) {}
    ~ScopedConnection() { QObject::disconnect(m_connection); }
    ScopedConnection(const ScopedConnection&) = delete;
    ScopedConnection& operator=(const ScopedConnection&) = delete;

private:
    QMetaObject::Connection m_connection;
};

} // namespace kvtest
