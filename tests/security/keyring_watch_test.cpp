// The keyring's word that its collections changed, against the real Secret Service (CI starts
// gnome-keyring in a D-Bus session): locking and unlocking a collection, as a person unlocking
// the keyring does, reaches the watch.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>

#include <gtest/gtest.h>

#include "security/keyring_watch.h"
#include "support/secret_service.h"
#include "support/wait.h"

using namespace Qt::StringLiterals;

namespace {

// The session collection, which locks and unlocks without a prompt and holds none of the
// items the other tests keep.
QDBusMessage lockCall(const QString& method)
{
    QDBusMessage call = QDBusMessage::createMethodCall(u"org.freedesktop.secrets"_s, u"/org/freedesktop/secrets"_s,
                                                       u"org.freedesktop.Secret.Service"_s, method);
    call << QVariant::fromValue(
        QList<QDBusObjectPath>{QDBusObjectPath(u"/org/freedesktop/secrets/collection/session"_s)});
    return call;
}

TEST(KeyringWatch, HearsACollectionLockedAndUnlocked)
{
    if (!kvtest::secretServiceAnswers())
        GTEST_SKIP() << "no Secret Service on the session bus";
    kv::KeyringWatch watch;
    ASSERT_TRUE(watch.watching());
    int heard = 0;
    QObject::connect(&watch, &kv::KeyringWatch::changed, &watch, [&] { ++heard; });
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QDBusMessage locked = bus.call(lockCall(u"Lock"_s));
    ASSERT_NE(locked.type(), QDBusMessage::ErrorMessage) << locked.errorMessage().toStdString();
    const QDBusMessage unlocked = bus.call(lockCall(u"Unlock"_s));
    ASSERT_NE(unlocked.type(), QDBusMessage::ErrorMessage) << unlocked.errorMessage().toStdString();
    EXPECT_TRUE(kvtest::runUntil([&] { return heard > 0; }));
}

} // namespace
