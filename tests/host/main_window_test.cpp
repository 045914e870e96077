// The main window: its size on a screen, its look, the application inside it, and the
// window channel; the start-up that brings the root view in.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTcpServer>
#include <QTcpSocket>

#include <QCoro/QCoroTask>

#include <memory>

#include "app_entry.h"
#include "features/signin/ui/login_screen.h"
#include "main_window.h"
#include "security/link_inbox.h"
#include "shell/menu_bar.h"
#include "shell/splash_screen.h"
#include "sso_link_channel.h"
#include "support/save_picture.h"
#include "support/wait.h"
#include "util/async.h"
#include "util/method_channel.h"

using kv::ChannelResult;
using kv::ChannelSide;
using kv::MethodChannel;
using kv::host::MainWindow;
using kv::host::SsoLinkChannel;

namespace {

// Nothing listens on port 1: the placeholder's service check fails at once.
const bool kNoService = [] {
    // This runs while the file's globals are initialised, before main, so the address is already
    // in place when the first test builds a window. Tests that want a listening service replace it
    // for their own duration.
    qputenv("KESTRAVON_API_URL", "http://127.0.0.1:1");
    return true;
}();

// Turns an asynchronous channel call into a plain return value by running the event loop until the
// coroutine has stored its result. If none comes in time, the test is marked as failed and the
// caller gets the error "no_answer", so it can go on without a null check.
ChannelResult answerOf(QCoro::Task<ChannelResult> task)
{
    // Shared between this function and the coroutine: after a wait that timed out, a late result
    // still has somewhere valid to be written.
    auto result = std::make_shared<std::optional<ChannelResult>>();
    kv::launch([task = std::move(task), result]() mutable -> QCoro::Task<> { *result = co_await task; },
               QStringLiteral("test call"));
    EXPECT_TRUE(kvtest::runUntil([&] { return result->has_value(); }));
    return result->value_or(ChannelResult::error(QStringLiteral("no_answer")));
}

// Answers every HTTP request with 200 once told to, keeping the connection open, and
// reports when the client closes it.
class TinyService : public QObject {
public:
    TinyService()
    {
        // No port is given, so the system picks a free one, and url() has to ask the server for
        // it.
        server.listen(QHostAddress::LocalHost);
        connect(&server, &QTcpServer::newConnection, this, [this]() {
            // One signal may stand for several waiting connections, so the queue is emptied until
            // it returns null. The last socket taken becomes the peer, while the bytes of all
            // sockets gather in the one request buffer.
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                peer = socket;
                connect(socket, &QTcpSocket::readyRead, this, [this, socket]() {
                    request += socket->readAll();
                    if (answering)
                        answer();
                });
                connect(socket, &QTcpSocket::disconnected, this, [this]() { closedByClient = true; });
            }
        });
    }

    QByteArray url() const { return "http://127.0.0.1:" + QByteArray::number(server.serverPort()); }

    // May be called before or after the request arrives. Called early, it only sets the flag, and
    // the read handler calls it again as bytes come in; called late, it replies to what is already
    // buffered.
    void answer()
    {
        answering = true;
        // The blank line ends the HTTP headers, so a request that arrives in pieces gets no reply
        // until its headers are complete. Clearing the buffer afterwards keeps one request from
        // being answered twice.
        if (peer && request.contains("\r\n\r\n")) {
            peer->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}");
            request.clear();
        }
    }

    QTcpServer server;
    // Becomes null by itself when the socket is destroyed, which answer() relies on.
    QPointer<QTcpSocket> peer;
    QByteArray request;
    bool answering = false;
    bool closedByClient = false;
};

// Points the process at another service for one scope. The destructor sets the port 1 address
// again, not the value it found, so two of these do not nest.
class ServiceAddressOverride {
public:
    explicit ServiceAddressOverride(const QByteArray& url) { qputenv("KESTRAVON_API_URL", url); }
    ~ServiceAddressOverride() { qputenv("KESTRAVON_API_URL", "http://127.0.0.1:1"); }
};

} // namespace

TEST(MainWindowGeometry, SizedToTheAvailableAreaAndCentred)
{
    struct Case {
        QRect available;
        QRect expected;
    };
    // The expected sizes are 92% of the available area, capped at 1760 by 1100, then centred from
    // that area's own origin. For 1920 by 1055 at (0, 25): the width 1766.4 is capped to 1760, the
    // height is 970.6, and the top is 25 + (1055 - 970.6) / 2 = 67.2, so 67.
    const Case cases[] = {
        {QRect(0, 0, 2560, 1415), QRect(400, 158, 1760, 1100)},  // both limits reached
        {QRect(0, 0, 1440, 875), QRect(58, 35, 1325, 805)},      // 1324.8 x 805
        {QRect(0, 25, 1920, 1055), QRect(80, 67, 1760, 971)},    // width capped, height 970.6
        {QRect(1920, 0, 1280, 800), QRect(1971, 32, 1178, 736)}, // a screen to the right: 1177.6 x 736
        {QRect(0, 0, 1000, 700), QRect(40, 28, 920, 644)},       // below the minimum: not adjusted here
    };
    for (const Case& c : cases)
        EXPECT_EQ(kv::host::mainWindowGeometry(c.available), c.expected)
            << c.available.width() << "x" << c.available.height();
}

TEST(MainWindow, StartsWithTheApplicationInside)
{
    // Declared before the window so that it is destroyed after it; the window is given this
    // channel to work with.
    SsoLinkChannel links;
    MainWindow window({}, links);
    window.show();
    ASSERT_TRUE(kvtest::runUntil([&] { return window.isVisible(); }));

    EXPECT_EQ(window.windowTitle(), QStringLiteral("Kestravon"));
    EXPECT_EQ(window.minimumSize(), QSize(1024, 680));
    ASSERT_NE(window.centralWidget(), nullptr);
    EXPECT_EQ(window.centralWidget()->objectName(), QStringLiteral("rootView"));
    EXPECT_TRUE(window.centralWidget()->isVisible());

    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect expected = kv::host::mainWindowGeometry(screen->availableGeometry());
    // The computed geometry ignores the minimum size, but the window does not. On a 1000 by 700
    // area the geometry is 920 by 644, and the window would be 1024 by 680.
    EXPECT_EQ(window.size(), expected.size().expandedTo(QSize(1024, 680)));
}

TEST(MainWindow, ServesTheWindowState)
{
    SsoLinkChannel links;
    // Held by pointer because the test destroys the window halfway through.
    auto window = std::make_unique<MainWindow>(QStringList{}, links);
    MethodChannel app(window->messenger(), ChannelSide::Application, QStringLiteral("kestravon/window"));

    const ChannelResult state = answerOf(app.invokeMethod(QStringLiteral("state")));
    ASSERT_TRUE(state.isSuccess());
    const QVariantMap map = state.value().toMap();
    EXPECT_EQ(map.value(QStringLiteral("fullScreen")), QVariant(false));
    EXPECT_EQ(map.value(QStringLiteral("titlebarHeight")).metaType().id(), QMetaType::Double);
    EXPECT_EQ(map.value(QStringLiteral("titlebarHeight")).toDouble(), 0.0);

    EXPECT_TRUE(answerOf(app.invokeMethod(QStringLiteral("about"))).isNotImplemented());

    // Full screen entered and left: pushed to the application.
    QVariantList pushed;
    app.setMethodCallHandler(MethodChannel::SyncHandler([&](kv::MethodCall call) {
        // Other calls are accepted but not recorded, so the size of the list counts state pushes
        // alone.
        if (call.method == QLatin1String("state"))
            pushed << call.arguments;
        return ChannelResult::success();
    }));
    window->show();
    window->showFullScreen();
    // The wait is for exactly one entry: a push caused by show() would come first and carry false
    // for "fullScreen".
    ASSERT_TRUE(kvtest::runUntil([&] { return pushed.size() == 1; }));
    EXPECT_EQ(pushed.at(0).toMap().value(QStringLiteral("fullScreen")), QVariant(true));
    // The pushed height is an integer, whereas the reply to "state" above carries a double.
    EXPECT_EQ(pushed.at(0).toMap().value(QStringLiteral("titlebarHeight")).metaType().id(), QMetaType::LongLong);
    window->showNormal();
    ASSERT_TRUE(kvtest::runUntil([&] { return pushed.size() == 2; }));
    EXPECT_EQ(pushed.at(1).toMap().value(QStringLiteral("fullScreen")), QVariant(false));

    // The window is gone: nobody serves "state" any more.
    MethodChannel orphan = app;
    // Destroying the window must withdraw its handler. The call made through the copied channel
    // still gets an answer, "not implemented", instead of being left without one.
    window.reset();
    EXPECT_TRUE(answerOf(orphan.invokeMethod(QStringLiteral("state"))).isNotImplemented());
}

TEST(MainWindow, LaunchLinkReachesTheApplicationsInbox)
{
    QStringList received;
    QObject listener;
    // Connected before the window exists, so that the launch link cannot be missed. The inbox is
    // one shared instance that outlives this test; the listener as context ends the connection
    // before the list is destroyed.
    QObject::connect(&kv::LinkInbox::instance(), &kv::LinkInbox::linkReceived, &listener,
                     [&](const QString& link) { received << link; });

    SsoLinkChannel links;
    const QString launched = QStringLiteral("kestravon://sso/#t=ab1.1.abcdefghijklmnopqrst.2.x");
    MainWindow window({launched}, links);
    // A link the host received meanwhile waits for the application's "getInitial".
    const QString waiting = QStringLiteral("kestravon://open/company/abc");
    EXPECT_TRUE(links.deliver(waiting));

    ASSERT_TRUE(kvtest::runUntil([&] { return received.size() == 2; }));
    // The order matters: the link given at launch comes before the one delivered while the
    // application was starting.
    EXPECT_EQ(received, (QStringList{launched, waiting}));
    EXPECT_TRUE(links.isReady());

    // Later links go straight through.
    const QString later = QStringLiteral("kestravon://open/company/def");
    EXPECT_TRUE(links.deliver(later));
    ASSERT_TRUE(kvtest::runUntil([&] { return received.size() == 3; }));
    EXPECT_EQ(received.last(), later);
}

TEST(MainWindow, AcceptedLinkBringsTheWindowForward)
{
    SsoLinkChannel links;
    MainWindow window({}, links);
    EXPECT_FALSE(window.isVisible());
    // A refused link returns false and must leave the window hidden; the accepted one that follows
    // shows it at once, without the event loop running.
    EXPECT_FALSE(links.deliver(QStringLiteral("kestravon://settings")));
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(links.deliver(QStringLiteral("kestravon://open/company/abc")));
    EXPECT_TRUE(window.isVisible());

    window.showMinimized();
    EXPECT_TRUE(links.deliver(QStringLiteral("kestravon://sso/#t=x")));
    // A minimised window still counts as visible in Qt, so the minimised state is what has to be
    // checked.
    EXPECT_FALSE(window.isMinimized());
}

// What the host shows when a failure reaches the event loop: the generic failure over the
// application, once however often it repeats.
TEST(StartApplication, ShowsTheGenericFailureOnceOverTheRootView)
{
    // answer() is not called in this test, so requests are taken in but get no reply.
    TinyService service;
    ServiceAddressOverride address(service.url());
    kv::ChannelMessenger messenger;
    QWidget parent;
    QWidget* root = kv::startApplication(&messenger, {}, &parent);
    parent.resize(1280, 800);
    parent.show();
    // The menu bar joins after the root view is in place, so waiting for it means the failure is
    // shown over a started application.
    ASSERT_TRUE(kvtest::runUntil([&] { return root->findChild<kv::MenuBar*>() != nullptr; }));

    kv::showUnexpectedFailure(root);
    kv::showUnexpectedFailure(root);
    ASSERT_TRUE(kvtest::runUntil([&] {
        const QWidget* notice = root->findChild<QWidget*>(QStringLiteral("unexpectedFailure"));
        return notice && notice->isVisible();
    }));
    // The search covers the whole tree below the root, so a second notice nested elsewhere would
    // be counted too.
    EXPECT_EQ(root->findChildren<QWidget*>(QStringLiteral("unexpectedFailure")).size(), 1);
}

TEST(StartApplication, StartsUpIntoTheRootViewWithTheSignInScreen)
{
    // No service is needed to start: nothing on the start-up's path waits for the network.
    TinyService service;
    ServiceAddressOverride address(service.url());

    kv::ChannelMessenger messenger;
    QWidget parent;
    QWidget* root = kv::startApplication(&messenger, {}, &parent);
    EXPECT_EQ(root->objectName(), QStringLiteral("rootView"));
    ASSERT_TRUE(kvtest::runUntil([&] { return root->findChild<QWidget*>(QStringLiteral("kestravonApp")) != nullptr; }));
    ASSERT_TRUE(kvtest::runUntil([&] { return root->findChild<kv::LoginScreen*>() != nullptr; }));
    // The menu bar joins once the root view is there.
    EXPECT_TRUE(kvtest::runUntil([&] { return root->findChild<kv::MenuBar*>() != nullptr; }));

    // For a person to look at: the whole window as it starts, when a folder is named.
    const QByteArray shots = qgetenv("KV_SHOT_DIR");
    // Without the variable the test ends here and writes no picture.
    if (!shots.isEmpty()) {
        root->resize(1280, 800);
        root->show();
        // The sign-in screen can exist while the splash screen is still above it. The result of
        // the wait is ignored: running out of time spoils only the picture, not the test.
        kvtest::runUntil([&] { return root->findChild<kv::SplashScreen*>() == nullptr; });
        kvtest::drainEvents();
        kvtest::savePicture(root->grab(), QString::fromLocal8Bit(shots) + QStringLiteral("/app-start.png"));
    }
}
