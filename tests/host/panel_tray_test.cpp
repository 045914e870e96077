// The quick panel in the program: closing the main window with and without a tray, the panel
// window the tray opens and closes, and where it goes beside the tray icon.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QSettings>
#include <QTest>

#include "empty_panel.h"
#include "guarded_application.h"
#include "host_panel.h"
#include "main_window.h"
#include "panel_window.h"
#include "sso_link_channel.h"
#include "support/screen_theme.h"
#include "support/wait.h"
#include "tray_controller.h"
#include "util/async.h"
#include "util/method_channel.h"

using namespace Qt::StringLiterals;
using kv::host::MainWindow;
using kv::host::PanelFactories;
using kv::host::SsoLinkChannel;

namespace {

const bool kPanelTestsReachNoService = [] {
    qputenv("KESTRAVON_API_URL", "http://127.0.0.1:1");
    return true;
}();

TEST(PanelPlacement, CentredOnTheIconAndKeptFromTheEdges)
{
    struct Case {
        QRect available;
        QRect icon;
        QPoint origin;
    };
    const QRect desktop(0, 25, 1440, 850); // a top bar of 25 px
    const Case cases[] = {
        {desktop, QRect(690, 1, 20, 22), QPoint(470, 29)},
        {desktop, QRect(1390, 1, 20, 22), QPoint(972, 29)},
        {desktop, QRect(90, 1, 20, 22), QPoint(8, 29)},
        // A tray at the bottom: the panel stands 6 px above the icon.
        {QRect(0, 0, 1440, 875), QRect(690, 878, 20, 22), QPoint(470, 232)},
        // Narrower than the panel and its two gaps: the right-edge limit wins.
        {QRect(0, 25, 400, 850), QRect(190, 1, 20, 22), QPoint(-68, 29)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kv::host::panelOrigin(c.available, c.icon), c.origin) << c.icon.x();
}

// The panel's model as the tray drives it.
struct RecordingModel : kv::panel::QxPanelModelPort {
    QStringList* calls;
    std::function<void()> onClose;
    explicit RecordingModel(QStringList* log) : calls(log) {}
    void panelOpened() override { *calls << u"opened"_s; }
    void panelClosed() override { *calls << u"closed"_s; }
    void escape() override
    {
        *calls << u"escape"_s;
        onClose();
    }
    void load(bool) override {}
    void clearSensitive() override {}
    void lockChanged() override {}
    bool locked() const override { return false; }
    void sessionEnded() override { *calls << u"ended"_s; }
    void sessionStarted() override { *calls << u"started"_s; }
    void setHostActions(std::function<void(const QUrl&)>, std::function<void()> close, std::function<void()>) override
    {
        onClose = std::move(close);
    }
};

class PanelTrayTest : public ::testing::Test {
protected:
    void SetUp() override { QSettings().remove(u"qx.panel.enabled"_s); }
    void TearDown() override { QGuiApplication::setQuitOnLastWindowClosed(true); }
};

TEST_F(PanelTrayTest, WithoutATrayClosingTheWindowClosesIt)
{
    SsoLinkChannel links;
    MainWindow window({}, links, {}, [] { return false; });
    window.show();
    EXPECT_EQ(window.panel().tray(), nullptr);
    EXPECT_TRUE(window.close());
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(QGuiApplication::quitOnLastWindowClosed());
}

TEST_F(PanelTrayTest, WithATrayClosingHidesTheWindowAndTheTrayTogglesThePanel)
{
    QStringList calls;
    PanelFactories factories;
    factories.model =
        [&calls](const kv::panel::QxPanelServices& services) -> std::unique_ptr<kv::panel::QxPanelModelPort> {
        EXPECT_TRUE(services.api && services.settings && services.lock && services.index && services.saveFolder);
        return std::make_unique<RecordingModel>(&calls);
    };
    SsoLinkChannel links;
    MainWindow window({}, links, factories, [] { return true; });
    int hidden = 0;
    kv::MethodChannel app(window.messenger(), kv::ChannelSide::Application, QString(kv::channel_name::panel));
    app.setMethodCallHandler(kv::MethodChannel::SyncHandler([&](kv::MethodCall call) {
        if (call.method == u"windowHidden"_s)
            ++hidden;
        return kv::ChannelResult::success();
    }));
    window.show();
    kv::host::TrayController* tray = window.panel().tray();
    ASSERT_NE(tray, nullptr);
    EXPECT_TRUE(tray->isInstalled());

    EXPECT_FALSE(window.close());
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(QGuiApplication::quitOnLastWindowClosed());
    ASSERT_TRUE(kvtest::runUntil([&] { return hidden == 1; }));

    window.panel().togglePanel();
    ASSERT_TRUE(tray->isOpen());
    EXPECT_EQ(tray->panel()->size(), QSize(460, 640));
    EXPECT_TRUE(tray->panel()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QTest::keyClick(tray->panel(), Qt::Key_Escape);
    EXPECT_FALSE(tray->isOpen());
    EXPECT_EQ(calls, (QStringList{u"opened"_s, u"escape"_s, u"closed"_s}));

    // The empty panel's way back: the panel closes, the window comes forward with the home link.
    int accepted = 0;
    QObject::connect(&links, &SsoLinkChannel::linkAccepted, &window, [&] { ++accepted; });
    window.panel().togglePanel();
    auto* open = tray->panel()->findChild<QPushButton*>(u"QxEmptyPanelOpen"_s);
    ASSERT_NE(open, nullptr);
    QTest::mouseClick(open, Qt::LeftButton);
    EXPECT_FALSE(tray->isOpen());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(accepted, 1) << "kestravon://open/home went to the application";

    // The panel switched off while open: the tray goes, the window stays.
    window.panel().togglePanel();
    EXPECT_TRUE(tray->isOpen());
    std::optional<kv::ChannelResult> answer;
    kv::launch(
        [&]() -> QCoro::Task<void> {
            QVariantMap arguments{{u"enabled"_s, false}};
            answer = co_await app.invokeMethod(u"setEnabled"_s, arguments);
        },
        u"test"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(answer->value(), QVariant(false));
    EXPECT_EQ(window.panel().tray(), nullptr);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(calls.last(), u"closed"_s);
    EXPECT_TRUE(window.close()) << "the panel off: closing ends the program again";
}

// An explicit quit (the menu's, the panel's) still ends the program beside the tray: the
// window closes instead of hiding.
TEST_F(PanelTrayTest, WithATrayAQuitClosesTheWindowInsteadOfHidingIt)
{
    QStringList calls;
    PanelFactories factories;
    factories.model = [&calls](const kv::panel::QxPanelServices&) -> std::unique_ptr<kv::panel::QxPanelModelPort> {
        return std::make_unique<RecordingModel>(&calls);
    };
    SsoLinkChannel links;
    MainWindow window({}, links, factories, [] { return true; });
    window.show();
    ASSERT_NE(window.panel().tray(), nullptr);
    qApp->setProperty(kv::host::kQuittingProperty, true);
    const bool closed = window.close();
    qApp->setProperty(kv::host::kQuittingProperty, QVariant());
    EXPECT_TRUE(closed) << "the quit only hid the window";
    EXPECT_FALSE(window.isVisible());
}

TEST(EmptyPanel, Pictures)
{
    const QString shots = shotDir();
    if (shots.isEmpty())
        GTEST_SKIP() << "no KV_SHOT_DIR";
    // The panel is dark in either theme; the button follows the application's look.
    for (const QString& theme : {u"papier"_s, u"minuit"_s}) {
        useTheme(theme);
        kv::host::PanelWindow panel(kv::host::makeEmptyPanel(nullptr, {}));
        panel.show();
        kvtest::drainEvents();
        EXPECT_TRUE(kvtest::savePicture(panel.grab(), shots + u"/empty-panel-"_s + theme + u".png"_s));
    }
    useTheme(u"papier"_s);
}

} // namespace
