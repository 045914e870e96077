// One running program per user: the socket's place and rights, the running program's
// side of the exchange with its limits and peer check, and a real second launch.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <memory>

#include "host_instance.h"
#include "main_window.h"
#include "security/link_inbox.h"
#include "single_instance.h"
#include "sso_link_channel.h"
#include "support/wait.h"

using kv::host::ForwardOutcome;
using kv::host::HostInstance;
using kv::host::InstanceServer;
using kv::host::SsoLinkChannel;

namespace {

const QString kSso = QStringLiteral("kestravon://sso/#t=ab1.1.abcdefghijklmnopqrst.2.x");
const QString kOpen = QStringLiteral("kestravon://open/company/abc123");

int modeOf(const QString& path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return static_cast<int>(info.st_mode & 0777);
}

// A socket file that nobody listens on, as a crashed program leaves it.
void makeStaleSocket(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    ASSERT_LT(static_cast<size_t>(name.size()), sizeof(address.sun_path));
    std::memcpy(address.sun_path, name.constData(), static_cast<size_t>(name.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
    ASSERT_TRUE(QFileInfo::exists(path));
}

class EnvironmentOverride {
public:
    EnvironmentOverride(const char* name, const QByteArray& value)
        : m_name(name), m_saved(qgetenv(name)), m_wasSet(qEnvironmentVariableIsSet(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~EnvironmentOverride()
    {
        if (m_wasSet)
            qputenv(m_name, m_saved);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    QByteArray m_saved;
    bool m_wasSet;
};

// A later launch played in-process, without blocking, so the server can answer.
class Peer {
public:
    explicit Peer(const QString& path)
    {
        QObject::connect(&socket, &QLocalSocket::readyRead, [this]() { answer += socket.readAll(); });
        QObject::connect(&socket, &QLocalSocket::disconnected, [this]() { closed = true; });
        socket.connectToServer(path);
    }
    void send(const QByteArray& bytes) { socket.write(bytes); }
    bool waitClosed()
    {
        return kvtest::runUntil([this]() { return closed; });
    }

    QLocalSocket socket;
    QByteArray answer;
    bool closed = false;
};

class InstanceServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("kestravon.sock"));
        ASSERT_TRUE(server.listen(path));
        QObject::connect(&server, &InstanceServer::linkReceived, &server, [this](const QString& l) { links << l; });
        QObject::connect(&server, &InstanceServer::activationRequested, &server, [this]() { ++activations; });
    }

    // Sends `bytes` and answers what came back before the server closed the connection.
    QByteArray exchange(const QByteArray& bytes)
    {
        Peer peer(path);
        peer.send(bytes);
        EXPECT_TRUE(peer.waitClosed());
        return peer.answer;
    }

    QTemporaryDir dir;
    QString path;
    InstanceServer server;
    QStringList links;
    int activations = 0;
};

} // namespace

TEST(InstanceSocket, LivesInAPrivateFolderOfTheUser)
{
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    const QString runtime = base.filePath(QStringLiteral("runtime"));
    ASSERT_TRUE(QDir().mkdir(runtime));
    ::chmod(QFile::encodeName(runtime).constData(), 0700);
    const QString cache = base.filePath(QStringLiteral("cache"));
    EnvironmentOverride cacheHome("XDG_CACHE_HOME", QFile::encodeName(cache));

    {
        EnvironmentOverride env("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        EXPECT_EQ(kv::host::instanceSocketPath(), runtime + QStringLiteral("/kestravon.sock"));
    }

    // A runtime folder others may enter is not used; neither is a missing one.
    ::chmod(QFile::encodeName(runtime).constData(), 0755);
    const QString fallback = cache + QStringLiteral("/kestravon/kestravon.sock");
    for (const QByteArray& value : {QFile::encodeName(runtime), QByteArray(), QByteArray("")}) {
        EnvironmentOverride env("XDG_RUNTIME_DIR", value);
        EXPECT_EQ(kv::host::instanceSocketPath(), fallback);
        EXPECT_EQ(modeOf(cache + QStringLiteral("/kestravon")), 0700);
    }

    // A fallback folder left wider by something else is narrowed again.
    ::chmod(QFile::encodeName(cache + QStringLiteral("/kestravon")).constData(), 0777);
    EnvironmentOverride env("XDG_RUNTIME_DIR", QByteArray());
    EXPECT_EQ(kv::host::instanceSocketPath(), fallback);
    EXPECT_EQ(modeOf(cache + QStringLiteral("/kestravon")), 0700);
}

TEST(InstanceSocket, PrivateFolders)
{
    QTemporaryDir base;
    const QString folder = base.filePath(QStringLiteral("f"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QByteArray name = QFile::encodeName(folder);

    ::chmod(name.constData(), 0700);
    EXPECT_TRUE(kv::host::isPrivateFolder(folder));
    ::chmod(name.constData(), 0750);
    EXPECT_FALSE(kv::host::isPrivateFolder(folder));
    EXPECT_TRUE(kv::host::isPrivateFolder(folder, true));
    EXPECT_EQ(modeOf(folder), 0700);

    const QString link = base.filePath(QStringLiteral("link"));
    ASSERT_EQ(::symlink(name.constData(), QFile::encodeName(link).constData()), 0);
    EXPECT_FALSE(kv::host::isPrivateFolder(link));
    QFile file(base.filePath(QStringLiteral("file")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_FALSE(kv::host::isPrivateFolder(file.fileName(), true));
    EXPECT_FALSE(kv::host::isPrivateFolder(base.filePath(QStringLiteral("missing"))));
    EXPECT_FALSE(kv::host::isPrivateFolder(QString()));
}

TEST(InstanceSocket, PeerCredentials)
{
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    EXPECT_TRUE(kv::host::peerHasUid(pair[0], ::geteuid()));
    EXPECT_FALSE(kv::host::peerHasUid(pair[0], ::geteuid() + 1));
    ::close(pair[0]);
    ::close(pair[1]);
    EXPECT_FALSE(kv::host::peerHasUid(-1, ::geteuid()));
}

TEST_F(InstanceServerTest, SocketIsForTheUserOnly)
{
    EXPECT_EQ(modeOf(path), 0600);
    EXPECT_EQ(server.socketPath(), path);
}

TEST_F(InstanceServerTest, LinksArriveInOrderAndAreAcknowledged)
{
    EXPECT_EQ(exchange("KESTRAVON-LINKS 1\n" + kOpen.toUtf8() + "\nhttps://example.com/x\n" + kSso.toUtf8() + "\n\n"),
              QByteArray("OK\n"));
    EXPECT_EQ(links, (QStringList{kOpen, kSso}));
    EXPECT_EQ(activations, 0);
}

TEST_F(InstanceServerTest, MessageWithoutLinksAsksForTheWindow)
{
    EXPECT_EQ(exchange("KESTRAVON-LINKS 1\n\n"), QByteArray("OK\n"));
    EXPECT_EQ(activations, 1);
    EXPECT_TRUE(links.isEmpty());
}

TEST_F(InstanceServerTest, MessagesOutsideTheRulesAreDroppedWhole)
{
    QByteArray tooMany = "KESTRAVON-LINKS 1\n";
    for (int i = 0; i < InstanceServer::kMaxLinks + 1; ++i)
        tooMany += kOpen.toUtf8() + "\n";
    tooMany += "\n";
    const QByteArray tooLarge =
        "KESTRAVON-LINKS 1\nkestravon://open/" + QByteArray(InstanceServer::kMaxMessageBytes, 'a') + "\n\n";

    const std::pair<const char*, QByteArray> cases[] = {
        {"unknown header", "HELLO\n" + kOpen.toUtf8() + "\n\n"},
        {"too many links", tooMany},
        {"too large", tooLarge},
        {"data after the end", "KESTRAVON-LINKS 1\n" + kOpen.toUtf8() + "\n\nmore"},
        {"not UTF-8", "KESTRAVON-LINKS 1\nkestravon://open/\xff\xfe\n\n"},
    };
    for (const auto& [name, bytes] : cases) {
        EXPECT_TRUE(exchange(bytes).isEmpty()) << name;
        EXPECT_TRUE(links.isEmpty()) << name;
        EXPECT_EQ(activations, 0) << name;
    }
}

TEST_F(InstanceServerTest, SlowPeersAreCutOff)
{
    server.setPeerDeadline(std::chrono::milliseconds(30));
    Peer peer(path);
    peer.send("KESTRAVON-LINKS 1\n" + kOpen.toUtf8() + "\n"); // never finished
    ASSERT_TRUE(peer.waitClosed());
    EXPECT_TRUE(peer.answer.isEmpty());
    EXPECT_TRUE(links.isEmpty());
}

TEST_F(InstanceServerTest, PeersOfAnotherUserAreRefused)
{
    server.setExpectedPeerUid(::geteuid() + 1);
    EXPECT_TRUE(exchange("KESTRAVON-LINKS 1\n" + kSso.toUtf8() + "\n\n").isEmpty());
    EXPECT_TRUE(links.isEmpty());
    EXPECT_EQ(activations, 0);
}

TEST(ForwardToRunningInstance, NobodyOrAStaleSocket)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kestravon.sock"));
    EXPECT_EQ(kv::host::forwardToRunningInstance(path, {kOpen}), ForwardOutcome::NoInstance);
    makeStaleSocket(path);
    EXPECT_EQ(kv::host::forwardToRunningInstance(path, {kOpen}), ForwardOutcome::Stale);
}

TEST(HostInstance, StaleSocketIsReplaced)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kestravon.sock"));
    makeStaleSocket(path);

    SsoLinkChannel links;
    HostInstance host(links);
    EXPECT_EQ(host.start({}, path), HostInstance::Start::Primary);
    ASSERT_NE(host.server(), nullptr);
    ASSERT_NE(host.window(), nullptr);
    EXPECT_EQ(modeOf(path), 0600);

    // It is heard now.
    QStringList heard;
    QObject::connect(host.server(), &InstanceServer::linkReceived, host.server(),
                     [&](const QString& l) { heard << l; });
    Peer peer(path);
    peer.send("KESTRAVON-LINKS 1\n" + kOpen.toUtf8() + "\n\n");
    ASSERT_TRUE(peer.waitClosed());
    EXPECT_EQ(heard, QStringList{kOpen});
}

TEST(HostInstance, WithoutAPrivateFolderTheWindowStillOpens)
{
    SsoLinkChannel links;
    HostInstance host(links);
    EXPECT_EQ(host.start({}, QString()), HostInstance::Start::Standalone);
    EXPECT_NE(host.window(), nullptr);
    EXPECT_EQ(host.server(), nullptr);
}

TEST(HostInstance, LaunchArgumentsAreTheKestravonLinks)
{
    EXPECT_EQ(kv::host::launchLinksFrom({QStringLiteral("kestravon://open/x"), kOpen, QStringLiteral("--x"), kSso,
                                         QStringLiteral("https://a.example")}),
              (QStringList{kOpen, kSso}));
}

// The real program, launched a second time, hands its link to this one and exits.
class SecondLaunchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(runtime.isValid());
        ASSERT_EQ(modeOf(runtime.path()), 0700);
        env = std::make_unique<EnvironmentOverride>("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        QObject::connect(&kv::LinkInbox::instance(), &kv::LinkInbox::linkReceived, &listener,
                         [this](const QString& link) { received << link; });
        ASSERT_EQ(host.start({}, kv::host::instanceSocketPath()), HostInstance::Start::Primary);
    }

    // Runs the program with `arguments` and answers its exit code (-1 when it did not end).
    int launch(const QStringList& arguments)
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start(QStringLiteral(KV_KESTRAVON_BINARY), arguments);
        if (!process.waitForStarted(60000))
            return -1;
        // This program's event loop must run meanwhile: it is the one answering.
        if (!kvtest::runUntil([&] { return process.state() == QProcess::NotRunning; })) {
            process.kill();
            process.waitForFinished();
            return -1;
        }
        errors = process.readAllStandardError();
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    QTemporaryDir runtime;
    QByteArray errors; // what the last launch wrote to its error output
    std::unique_ptr<EnvironmentOverride> env;
    SsoLinkChannel links;
    HostInstance host{links};
    QObject listener;
    QStringList received;
};

TEST_F(SecondLaunchTest, LinkReachesTheRunningApplication)
{
    // Let the application ask for its starting link first, as it does after start-up.
    ASSERT_TRUE(kvtest::runUntil([&] { return links.isReady(); }));

    EXPECT_EQ(launch({kSso}), 0);
    ASSERT_TRUE(kvtest::runUntil([&] { return received.contains(kSso); }));
    EXPECT_EQ(received, QStringList{kSso});
    EXPECT_TRUE(host.window()->isVisible()); // brought forward by the accepted link
}

TEST_F(SecondLaunchTest, LaunchWithoutLinksBringsTheWindowForward)
{
    EXPECT_FALSE(host.window()->isVisible());
    EXPECT_EQ(launch({}), 0);
    ASSERT_TRUE(kvtest::runUntil([&] { return host.window()->isVisible(); }));
    EXPECT_TRUE(received.isEmpty());
}

TEST_F(SecondLaunchTest, RefusedLinkIsDroppedQuietly)
{
    EXPECT_EQ(launch({QStringLiteral("kestravon://settings/x")}), 0);
    kvtest::drainEvents();
    EXPECT_TRUE(received.isEmpty());
    EXPECT_FALSE(host.window()->isVisible());
}

// A link the message cannot carry is lost to the user: the launch says so in its log and
// ends with an error, while the links that fit still arrive.
TEST_F(SecondLaunchTest, ALinkThatCannotBeHandedOverFailsTheLaunch)
{
    ASSERT_TRUE(kvtest::runUntil([&] { return links.isReady(); }));
    const QString tooLong = kOpen + QString(InstanceServer::kMaxMessageBytes, QLatin1Char('a'));
    const struct {
        const char* what;
        QStringList arguments;
        QStringList arriving;
    } cases[] = {
        {"over the message limit", {tooLong}, {}},
        {"a line break inside", {kOpen + QStringLiteral("\nkestravon://x")}, {}},
        {"beside one that fits", {tooLong, kSso}, {kSso}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        received.clear();
        EXPECT_EQ(launch(c.arguments), 1);
        EXPECT_TRUE(errors.contains("not handed over")) << errors.toStdString();
        EXPECT_FALSE(errors.contains("aaaa")) << "the link itself is not logged";
        kvtest::runUntil([&] { return received == c.arriving; });
        kvtest::drainEvents();
        EXPECT_EQ(received, c.arriving);
    }
}
