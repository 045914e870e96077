// polkit's authority for the end-to-end journeys: a test desktop has no system bus, no polkit
// and no authentication agent whose dialog a journey could answer. Started on the desktop's own
// system bus, it owns polkit's name and answers `CheckAuthorization` as polkit does for an
// action that asks the user's own password: a check without interaction is a challenge; a check
// with interaction waits, as the agent's dialog would, until the journey answers it on standard
// input ("pass" or "refuse", one line each, for the oldest waiting check). Any other action is
// unknown, as polkit says of an action it has no policy for. It tells the journey what happens
// on its standard output, one line each:
//
//   ready                              it owns polkit's name
//   asked <action> <probe|interactive> <subject kind>
//   answered <pass|refuse>
//
// Usage: kv-e2e-owner-authority <action id>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVirtualObject>
#include <QMap>
#include <QSocketNotifier>

#include <cstdio>
#include <deque>
#include <unistd.h>

namespace {

// What CheckAuthorization answers: (is_authorized, is_challenge, details).
struct AuthorizationResult {
    bool authorized = false;
    bool challenge = false;
    QMap<QString, QString> details;
};

} // namespace

Q_DECLARE_METATYPE(AuthorizationResult)

namespace {

QDBusArgument& operator<<(QDBusArgument& arg, const AuthorizationResult& result)
{
    arg.beginStructure();
    arg << result.authorized << result.challenge << result.details;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, AuthorizationResult& result)
{
    arg.beginStructure();
    arg >> result.authorized >> result.challenge >> result.details;
    arg.endStructure();
    return arg;
}

void say(const QString& line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

QDBusMessage answer(const QDBusMessage& call, bool authorized, bool challenge)
{
    QDBusMessage reply = call.createReply();
    reply << QVariant::fromValue(AuthorizationResult{authorized, challenge, {}});
    return reply;
}

class Authority : public QDBusVirtualObject {
public:
    Authority(QDBusConnection bus, QString action) : m_bus(std::move(bus)), m_action(std::move(action)) {}

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override
    {
        if (message.member() != QLatin1String("CheckAuthorization") || message.arguments().size() < 4)
            return false;
        QString subjectKind;
        {
            const QDBusArgument subject = message.arguments().at(0).value<QDBusArgument>();
            QVariantMap details;
            subject.beginStructure();
            subject >> subjectKind >> details;
            subject.endStructure();
        }
        const QString action = message.arguments().at(1).toString();
        const bool interactive = (message.arguments().at(3).toUInt() & 0x1) != 0;
        say(QStringLiteral("asked %1 %2 %3")
                .arg(action, interactive ? QStringLiteral("interactive") : QStringLiteral("probe"), subjectKind));
        message.setDelayedReply(true);
        if (action != m_action) {
            m_bus.send(message.createErrorReply(QStringLiteral("org.freedesktop.PolicyKit1.Error.Failed"),
                                                QStringLiteral("Action %1 is not registered").arg(action)));
        } else if (!interactive) {
            m_bus.send(answer(message, false, true));
        } else {
            m_waiting.push_back(message);
        }
        return true;
    }

    // The journey's answer to the oldest check that waits for one.
    void answerWith(const QString& word)
    {
        if (m_waiting.empty() || (word != QLatin1String("pass") && word != QLatin1String("refuse")))
            return;
        const QDBusMessage call = m_waiting.front();
        m_waiting.pop_front();
        m_bus.send(answer(call, word == QLatin1String("pass"), false));
        say(QStringLiteral("answered ") + word);
    }

private:
    QDBusConnection m_bus;
    QString m_action;
    std::deque<QDBusMessage> m_waiting;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (app.arguments().size() != 2) {
        std::fputs("usage: kv-e2e-owner-authority <action id>\n", stderr);
        return 2;
    }
    qDBusRegisterMetaType<AuthorizationResult>();
    QDBusConnection bus = QDBusConnection::systemBus();
    Authority authority(bus, app.arguments().at(1));
    if (!bus.isConnected()
        || !bus.registerVirtualObject(QStringLiteral("/org/freedesktop/PolicyKit1/Authority"), &authority)
        || !bus.registerService(QStringLiteral("org.freedesktop.PolicyKit1"))) {
        std::fputs("no system bus to stand on\n", stderr);
        return 1;
    }
    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[256];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            app.quit(); // the journey is gone
            return;
        }
        pending.append(buffer, got);
        for (qsizetype end; (end = pending.indexOf('\n')) >= 0; pending.remove(0, end + 1))
            authority.answerWith(QString::fromUtf8(pending.left(end)).trimmed());
    });
    say(QStringLiteral("ready"));
    return app.exec();
}
