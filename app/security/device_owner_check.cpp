/*
 * Asks polkit over the system bus whether the current user is authorised for one fixed action.
 * check() makes the round trip, either silently or with a dialog allowed, and returns a three-way
 * answer. available() accepts 0 and 1 from the silent form, while authenticate() accepts only 1
 * from the interactive one. instance() prefers a check installed through setInstance() and
 * otherwise builds the polkit one on first use.
 */
#include "security/device_owner_check.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDebug>
#include <QMap>
#include <QVariantMap>

#include <qcoro/qcorosignal.h>

namespace kv {
namespace {

// polkit's Subject: a kind ("system-bus-name") and its details.
struct PolkitSubject {
    QString kind;
    QVariantMap details;
};

} // namespace
} // namespace kv

// The macro specialises a Qt template and has to stand at global scope, which is why the namespace
// is closed and reopened around it.
Q_DECLARE_METATYPE(kv::PolkitSubject)

namespace kv {

using namespace Qt::StringLiterals;

namespace {

// The field order here sets the D-Bus signature, a string followed by a variant map, and must
// match the reading operator below. qDBusRegisterMetaType needs both operators.
QDBusArgument& operator<<(QDBusArgument& arg, const PolkitSubject& subject)
{
    arg.beginStructure();
    arg << subject.kind << subject.details;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, PolkitSubject& subject)
{
    arg.beginStructure();
    arg >> subject.kind >> subject.details;
    arg.endStructure();
    return arg;
}

const QString kPolkitService = u"org.freedesktop.PolicyKit1"_s;
const QString kAuthorityPath = u"/org/freedesktop/PolicyKit1/Authority"_s;
const QString kAuthorityInterface = u"org.freedesktop.PolicyKit1.Authority"_s;
constexpr uint kAllowUserInteraction = 0x1;

// Not owned: an installed check must outlive its use here, and setInstance(nullptr) brings the
// polkit one back.
DeviceOwnerCheck* g_instance = nullptr;

} // namespace

const QString PolkitOwnerCheck::kActionId = u"eu.kestravon.client.verify-owner"_s;

DeviceOwnerCheck& DeviceOwnerCheck::instance()
{
    if (g_instance)
        return *g_instance;
    static PolkitOwnerCheck polkit;
    return polkit;
}

void DeviceOwnerCheck::setInstance(DeviceOwnerCheck* check) { g_instance = check; }

PolkitOwnerCheck::PolkitOwnerCheck(std::chrono::milliseconds probeTimeout, std::chrono::milliseconds interactionTimeout)
    : m_probeTimeout(probeTimeout), m_interactionTimeout(interactionTimeout)
{
    // The static initialiser runs once however many checks are built. QtDBus cannot marshal these
    // types before they are registered, so this has to precede the first message.
    static const bool registered = [] {
        qDBusRegisterMetaType<PolkitSubject>();
        qDBusRegisterMetaType<QMap<QString, QString>>();
        return true;
    }();
    Q_UNUSED(registered);
}

QCoro::Task<int> PolkitOwnerCheck::check(bool interactive)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    // The order matters: interface() can be null without a connection, so it is tested before it
    // is used.
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(kPolkitService).value())
        co_return -1;
    // The subject is this connection's unique name on the system bus: polkit finds the
    // process and user behind it itself, so nothing we pass can speak for someone else.
    PolkitSubject subject{u"system-bus-name"_s, QVariantMap{{u"name"_s, bus.baseService()}}};
    QDBusMessage message =
        QDBusMessage::createMethodCall(kPolkitService, kAuthorityPath, kAuthorityInterface, u"CheckAuthorization"_s);
    message << QVariant::fromValue(subject) << kActionId << QVariant::fromValue(QMap<QString, QString>())
            << uint(interactive ? kAllowUserInteraction : 0) << QString();
    // The interactive limit has to cover a person typing a password: two minutes by default,
    // against three seconds for the silent probe.
    const auto timeout = interactive ? m_interactionTimeout : m_probeTimeout;
    // The watcher lives in the coroutine's frame, so it survives the wait below without a parent.
    QDBusPendingCallWatcher watcher(bus.asyncCall(message, int(timeout.count())));
    if (!watcher.isFinished())
        co_await qCoro(&watcher, &QDBusPendingCallWatcher::finished);
    const QDBusMessage reply = watcher.reply();
    // Errors sent by polkit and an expired timeout both arrive as a message that is not a reply,
    // so they end as -1.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        qInfo().noquote() << "owner check: polkit gave no answer:" << reply.errorName();
        co_return -1;
    }
    const QDBusArgument result = reply.arguments().constFirst().value<QDBusArgument>();
    bool authorised = false;
    bool challenge = false;
    QMap<QString, QString> details;
    result.beginStructure();
    // The reply is one structure of two booleans and a string map, and has to be read in exactly
    // this order.
    result >> authorised >> challenge >> details;
    result.endStructure();
    // An authorised user gives 1 in both modes. Otherwise a silent call gives 0 with a challenge
    // and -1 without one, so available() says yes only to the first; an interactive call gives 0
    // either way.
    if (authorised)
        co_return 1;
    // Without interaction, "challenge" means the owner could be asked: the action is known.
    co_return (!interactive && challenge) ? 0 : (interactive ? 0 : -1);
}

QCoro::Task<bool> PolkitOwnerCheck::available()
{
    try {
        const int answer = co_await check(false);
        co_return answer >= 0;
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<bool> PolkitOwnerCheck::authenticate(QString reason)
{
    // polkit shows the action's own message: unprivileged callers may not pass their text.
    Q_UNUSED(reason);
    try {
        const int answer = co_await check(true);
        // Comparing with 1 keeps both a refusal (0) and a missing answer (-1) from passing as
        // consent.
        co_return answer == 1;
    } catch (...) {
        co_return false;
    }
}

} // namespace kv
