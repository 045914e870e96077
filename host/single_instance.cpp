/*
 * Lets a later launch hand its links, or a request to toggle the panel, to the running program
 * over a local socket. The launch frames a message as a header line, one line per link and an
 * empty line; sendMessage delivers it and waits for the answer. InstanceServer gathers the bytes
 * per socket until readInstanceMessage accepts or refuses them, then answers and emits the
 * matching signal. Both ends compare the other's user id through peerHasUid before message bytes
 * are written or read, and both put a time limit on the exchange.
 */
#include "single_instance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTimer>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace kv::host {

namespace {

Q_LOGGING_CATEGORY(lcInstance, "kv.host.instance")

constexpr char kHeader[] = "KESTRAVON-LINKS 1";
// sendMessage compares the whole answer with this, so both ends must change together.
constexpr char kAnswer[] = "OK\n";
constexpr QLatin1String kSocketName{"kestravon.sock"};
constexpr QLatin1String kCacheFolderName{"kestravon"};

// Kept from going below zero, because Qt's wait functions take -1 as no limit. The waits of one
// hand-over share a deadline: if connecting took 300 of 1000 ms, 700 remain for the rest.
int remainingMs(const QDeadlineTimer& deadline)
{
    return static_cast<int>(std::max<qint64>(0, deadline.remainingTime()));
}

// The message a later launch sends; links that cannot be framed or exceed the limits are
// left out rather than sent in part, and counted in `leftOut` so the launch can say so.
QByteArray forwardMessage(const QStringList& links, qsizetype& leftOut)
{
    QByteArray message = QByteArray(kHeader) + '\n';
    qsizetype count = 0;
    leftOut = 0;
    for (const QString& link : links) {
        // Arguments that are not links are skipped without being counted as left out.
        if (!link.startsWith(kLinkPrefix))
            continue;
        // Links may carry sign-on tickets: the log names why and how long, never the link.
        const auto leave = [&](const char* why) {
            ++leftOut;
            qCWarning(lcInstance).noquote()
                << QStringLiteral("single instance: a link of %1 bytes not handed over (%2)")
                       .arg(link.toUtf8().size())
                       .arg(QLatin1String(why));
        };
        if (count == InstanceServer::kMaxLinks) {
            leave("too many links");
            continue;
        }
        if (link.contains(QLatin1Char('\n')) || link.contains(QLatin1Char('\r')) || link.contains(QChar(0))) {
            leave("line break or NUL inside");
            continue;
        }
        const QByteArray bytes = link.toUtf8();
        // The 2 stands for this link's line break and the closing empty line: a message of 100
        // bytes and a link of 50 make 152 in the end. A link that does not fit is passed over, and
        // a shorter one after it may still go.
        if (message.size() + bytes.size() + 2 > InstanceServer::kMaxMessageBytes) {
            leave("longer than the message limit");
            continue;
        }
        message += bytes + '\n';
        ++count;
    }
    // Without links this leaves the header and an empty line, which the receiver takes as a
    // request to activate.
    message += '\n';
    return message;
}

} // namespace

bool isPrivateFolder(const QString& folder, bool repair)
{
    const QByteArray path = QFile::encodeName(folder);
    // lstat does not follow a symbolic link, so a link to a folder fails the directory test below.
    struct stat info {};
    if (path.isEmpty() || ::lstat(path.constData(), &info) != 0)
        return false;
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return false;
    // 077 covers the rights of group and others: 0750 leaves 050 and is not private, 0700 leaves
    // nothing.
    if ((info.st_mode & 077) == 0)
        return true;
    return repair && ::chmod(path.constData(), 0700) == 0;
}

QString instanceSocketPath()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) {
        // The runtime folder is only tested, not narrowed; when it fails the test, the cache
        // folder is used.
        if (isPrivateFolder(runtime))
            return runtime + QLatin1Char('/') + kSocketName;
        qCWarning(lcInstance)
            << "single instance: XDG_RUNTIME_DIR is not a private folder of this user, using the cache folder";
    }
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty() || !QDir().mkpath(cache))
        return {};
    const QString folder = cache + QLatin1Char('/') + kCacheFolderName;
    // Created private from the start; an existing one of the user's is narrowed.
    ::mkdir(QFile::encodeName(folder).constData(), 0700);
    // The result of mkdir is not looked at, since it also fails for a folder that exists. This
    // check decides, and an empty path tells the caller there is no place for the socket.
    if (!isPrivateFolder(folder, true))
        return {};
    return folder + QLatin1Char('/') + kSocketName;
}

bool peerHasUid(qintptr descriptor, uid_t uid)
{
    if (descriptor < 0)
        return false;
    // The kernel fills these in for the connected peer, so they do not depend on anything the peer
    // sends.
    struct ucred credentials {};
    socklen_t size = sizeof(credentials);
    if (::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0
        || size != sizeof(credentials))
        return false;
    return credentials.uid == uid;
}

namespace {
ForwardOutcome sendMessage(const QString& socketPath, const QByteArray& message, qsizetype leftOut,
                           std::chrono::milliseconds timeout);
} // namespace

ForwardOutcome forwardPanelToggle(const QString& socketPath, std::chrono::milliseconds timeout)
{
    return sendMessage(socketPath, QByteArray(kHeader) + '\n' + kTogglePanelLine + "\n\n", 0, timeout);
}

ForwardOutcome forwardToRunningInstance(const QString& socketPath, const QStringList& links,
                                        std::chrono::milliseconds timeout)
{
    qsizetype leftOut = 0;
    const QByteArray message = forwardMessage(links, leftOut);
    return sendMessage(socketPath, message, leftOut, timeout);
}

namespace {
ForwardOutcome sendMessage(const QString& socketPath, const QByteArray& message, qsizetype leftOut,
                           std::chrono::milliseconds timeout)
{
    // Bounded blocking waits: this runs before the event loop, in a launch that is about
    // to exit either way.
    const QDeadlineTimer deadline(timeout);
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(remainingMs(deadline))) {
        // Stale means that a socket file exists but no program listens on it, NoInstance that
        // there is no socket at the path.
        switch (socket.error()) {
        case QLocalSocket::ServerNotFoundError:
            return ForwardOutcome::NoInstance;
        case QLocalSocket::ConnectionRefusedError:
            return ForwardOutcome::Stale;
        default:
            return ForwardOutcome::Failed;
        }
    }
    // Sign-on links carry tickets: they go to a program of this user only.
    if (!peerHasUid(socket.socketDescriptor(), ::geteuid())) {
        qCWarning(lcInstance) << "single instance: the listening program belongs to another user";
        socket.abort();
        return ForwardOutcome::Failed;
    }

    socket.write(message);
    // One wait may write only part of the message, so it repeats until nothing is pending or the
    // deadline has passed.
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(remainingMs(deadline)))
            return ForwardOutcome::Failed;
    }
    QByteArray answer;
    // Reading ends at the first line break, or once more than 16 bytes have come without one. A
    // timeout or a closed connection leaves the loop with what there is.
    while (!answer.contains('\n') && answer.size() <= 16) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(remainingMs(deadline)))
            break;
        answer += socket.readAll();
    }
    socket.disconnectFromServer();
    // A refused message is dropped without an answer, so an empty or partial one counts as a
    // failure too.
    if (answer != kAnswer)
        return ForwardOutcome::Failed;
    return leftOut > 0 ? ForwardOutcome::LinksLeftOut : ForwardOutcome::Forwarded;
}
} // namespace

// ---- InstanceServer -------------------------------------------------------------------

InstanceServer::InstanceServer(QObject* parent)
    : QObject(parent), m_server(new QLocalServer(this)), m_expectedUid(::geteuid())
{
    connect(m_server, &QLocalServer::newConnection, this, &InstanceServer::acceptConnections);
}

InstanceServer::~InstanceServer() = default;

bool InstanceServer::listen(const QString& socketPath)
{
    // No socket options: Qt would then bind elsewhere and rename over the path, replacing
    // a live program's socket. The folder is private already; the file is narrowed too.
    m_server->setSocketOptions(QLocalServer::NoOptions);
    // A socket file already at the path makes this fail, and it is not removed here.
    if (!m_server->listen(socketPath))
        return false;
    ::chmod(QFile::encodeName(m_server->fullServerName()).constData(), 0600);
    return true;
}

QString InstanceServer::socketPath() const { return m_server->fullServerName(); }

void InstanceServer::acceptConnections()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        // A socket counts from its acceptance until it is destroyed, not merely until it
        // disconnects. Those turned away here or below are not counted.
        if (m_peers >= kMaxPeers) {
            qCWarning(lcInstance) << "single instance: too many waiting launches, one dropped";
            socket->abort();
            socket->deleteLater();
            continue;
        }
        if (!peerHasUid(socket->socketDescriptor(), m_expectedUid)) {
            qCWarning(lcInstance) << "single instance: refused a launch of another user";
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++m_peers;
        socket->setProperty("kvBuffer", QByteArray());
        connect(socket, &QObject::destroyed, this, [this]() { --m_peers; });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket]() { readFrom(socket); });

        // A child of the socket, so it goes with it. It ends a connection whose message does not
        // become complete in time, which would otherwise keep its place among the peers.
        auto* deadline = new QTimer(socket);
        deadline->setObjectName(QStringLiteral("deadline"));
        deadline->setSingleShot(true);
        connect(deadline, &QTimer::timeout, socket, [socket]() {
            qCWarning(lcInstance) << "single instance: a launch took too long to send its links";
            socket->abort();
            socket->deleteLater();
        });
        deadline->start(m_deadline);

        // Bytes that came before readyRead was connected may bring no further signal, so they are
        // read now.
        if (socket->bytesAvailable() > 0)
            readFrom(socket);
    }
}

void InstanceServer::readFrom(QLocalSocket* socket)
{
    const auto drop =
        [socket](const char* why) {
            qCWarning(lcInstance).noquote()
                << QStringLiteral("single instance: message refused (%1)").arg(QLatin1String(why));
            socket->abort();
            socket->deleteLater();
        };

    QVariant stored = socket->property("kvBuffer");
    // Setting an invalid QVariant removes the property. Its absence marks a socket whose message
    // was settled, and later bytes are ignored.
    if (!stored.isValid())
        return; // the message was read already
    QByteArray buffer = stored.toByteArray();
    // Reads one byte past the limit at most, which is enough for the message to be refused as too
    // large. A stored buffer is within the limit, so at least one byte is asked for.
    buffer += socket->read(kMaxMessageBytes + 1 - buffer.size());
    const InstanceMessage message = readInstanceMessage(buffer, socket->bytesAvailable() > 0);
    if (message.state == InstanceMessage::State::Incomplete) {
        socket->setProperty("kvBuffer", buffer);
        return;
    }
    socket->setProperty("kvBuffer", QVariant());
    if (message.state == InstanceMessage::State::Refused)
        return drop(message.refusal);

    // Stopped so that it cannot abort the socket while the answer is still going out.
    if (auto* deadline = socket->findChild<QTimer*>(QStringLiteral("deadline")))
        deadline->stop();
    // The answer says that the message was accepted, not that a link was opened.
    // disconnectFromServer lets pending bytes go out first, where abort would discard them.
    socket->write(kAnswer);
    socket->disconnectFromServer();

    if (message.togglePanel) {
        Q_EMIT panelToggleRequested();
        return;
    }
    if (message.activation) {
        Q_EMIT activationRequested();
        return;
    }
    // One signal per link, in the order the launch sent them.
    for (const QString& link : message.links)
        Q_EMIT linkReceived(link);
}

InstanceMessage readInstanceMessage(const QByteArray& buffer, bool moreWaiting)
{
    InstanceMessage message;
    const auto refused = [&message](const char* why) {
        message.state = InstanceMessage::State::Refused;
        message.refusal = why;
        return message;
    };
    if (buffer.size() > InstanceServer::kMaxMessageBytes)
        return refused("too large");
    // A header followed by an empty line has 19 bytes with the break pair at 17, so 17 + 2 matches
    // the size and the message is complete.
    const qsizetype end = buffer.indexOf("\n\n");
    if (end < 0)
        return message;
    // A connection carries one message. moreWaiting covers bytes still in the socket that the
    // buffer does not show.
    if (end + 2 != buffer.size() || moreWaiting)
        return refused("data after the end");

    const QList<QByteArray> lines = buffer.left(end).split('\n');
    if (lines.first() != QByteArray(kHeader))
        return refused("unknown header");
    // The header is the first line, hence the minus one.
    if (lines.size() - 1 > InstanceServer::kMaxLinks)
        return refused("too many links");
    // The toggle counts only as the sole line after the header. Among other lines it is handled
    // like a link and skipped if it lacks the prefix.
    if (lines.size() == 2 && lines.at(1) == QByteArray(kTogglePanelLine)) {
        message.state = InstanceMessage::State::Accepted;
        message.togglePanel = true;
        return message;
    }
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // A new decoder per line keeps the state of one link from reaching the next. One line with
        // an error refuses the whole message.
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString link = decoder.decode(lines.at(i));
        if (decoder.hasError())
            return refused("not UTF-8");
        if (link.startsWith(kLinkPrefix))
            message.links.append(link);
    }
    message.state = InstanceMessage::State::Accepted;
    // Only a message without any line after the header asks for activation. If its lines were all
    // skipped for lack of the prefix, it is accepted and no signal follows.
    message.activation = lines.size() == 1;
    return message;
}

} // namespace kv::host
