// The relock signals, sent on the test's private session bus.
#include <QDBusConnection>
#include <QDBusMessage>

#include <gtest/gtest.h>

#include "panel/services/relock_watcher.h"
#include "support/wait.h"

using namespace Qt::StringLiterals;
using namespace kv::panel;

namespace {

void emitActive(const QString& path, const QString& interface, bool active)
{
    QDBusMessage signal = QDBusMessage::createSignal(path, interface, u"ActiveChanged"_s);
    signal << active;
    ASSERT_TRUE(QDBusConnection::sessionBus().send(signal));
}

TEST(RelockWatcherTest, TheScreenSaverTurningOnRelocksAndTurningOffDoesNot)
{
    QDBusConnection session = QDBusConnection::sessionBus();
    if (!session.isConnected())
        GTEST_SKIP() << "no session bus";
    int relocks = 0;
    RelockWatcher watcher(session, QDBusConnection(u"kv-no-system-bus"_s), [&] { ++relocks; });
    watcher.start();
    watcher.start();
    // The match rules are in place once the bus has answered a call made after them.
    session.call(QDBusMessage::createMethodCall(u"org.freedesktop.DBus"_s, u"/org/freedesktop/DBus"_s,
                                                u"org.freedesktop.DBus"_s, u"GetId"_s));

    emitActive(u"/org/freedesktop/ScreenSaver"_s, u"org.freedesktop.ScreenSaver"_s, false);
    emitActive(u"/org/freedesktop/ScreenSaver"_s, u"org.freedesktop.ScreenSaver"_s, true);
    ASSERT_TRUE(kvtest::runUntil([&] { return relocks == 1; }));
    emitActive(u"/org/gnome/ScreenSaver"_s, u"org.gnome.ScreenSaver"_s, false);
    emitActive(u"/org/gnome/ScreenSaver"_s, u"org.gnome.ScreenSaver"_s, true);
    ASSERT_TRUE(kvtest::runUntil([&] { return relocks == 2; }));
    // Signals arrive in the order sent: a "false" before the last "true" was never counted.
    // A call answered by the bus comes after every signal sent before it, so once it is
    // answered and the events drained, nothing of the test is still on its way to the watcher.
    session.call(QDBusMessage::createMethodCall(u"org.freedesktop.DBus"_s, u"/org/freedesktop/DBus"_s,
                                                u"org.freedesktop.DBus"_s, u"GetId"_s));
    kvtest::drainEvents();
    EXPECT_EQ(relocks, 2) << "started twice, heard once";
}

} // namespace
