// The host's end of the panel channel, over a fake host and a fake model.
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "panel/services/panel_host_bridge.h"
#include "panel/services/panel_settings_store.h"

using namespace Qt::StringLiterals;
using namespace kv;
using namespace kv::panel;

namespace {

// Records just the two session calls; the other members do nothing and exist because the port
// requires them.
struct FakeModel : QxPanelModelPort {
    QStringList calls;
    void panelOpened() override {}
    void panelClosed() override {}
    void escape() override {}
    void load(bool) override {}
    void clearSensitive() override {}
    void lockChanged() override {}
    bool locked() const override { return false; }
    void sessionEnded() override { calls << u"ended"_s; }
    void sessionStarted() override { calls << u"started"_s; }
    void setHostActions(std::function<void(const QUrl&)>, std::function<void()>, std::function<void()>) override {}
};

// Stands for an application whose panel model lives from `installTray` to `uninstallTray`, so
// `model.has_value()` tells whether the panel is installed. `calls` keeps the order in which the
// bridge used the host.
struct FakeHost : PanelHost {
    bool tray = true;
    std::optional<FakeModel> model;
    QStringList calls;
    bool trayAvailable() const override { return tray; }
    void installTray() override
    {
        calls << u"install"_s;
        // A second install keeps the existing model, and with it the calls already recorded.
        if (!model)
            model.emplace();
    }
    void uninstallTray() override
    {
        calls << u"uninstall"_s;
        model.reset();
    }
    // Points into the optional, so the pointer is no longer valid once `uninstallTray` has reset
    // it. Null means that no panel is installed.
    QxPanelModelPort* panelModel() override { return model ? &*model : nullptr; }
    void showMainWindow() override { calls << u"show"_s; }
};

class PanelHostBridgeTest : public ::testing::Test {
protected:
    // Hands the call straight to the bridge without a messenger, so a test has the answer as soon
    // as this returns.
    ChannelResult call(const QString& method, QVariant arguments = {})
    {
        return bridge.handle(MethodCall{.method = method, .arguments = std::move(arguments)});
    }

    // The order of these members matters: the settings use the file, the file lies in the folder,
    // and the bridge refers to the settings and the host. Declared last, the bridge is built after
    // all of them and destroyed first.
    QTemporaryDir folder;
    QSettings file{folder.filePath(u"panel.ini"_s), QSettings::IniFormat};
    PanelSettingsStore settings{file};
    FakeHost host;
    int purges = 0;
    PanelHostBridge bridge{settings, host, [this] { ++purges; }};
};

TEST_F(PanelHostBridgeTest, SetEnabledDefaultsToTrueAndWritesNothingWithoutATray)
{
    struct Case {
        QVariant arguments;
        bool written;
    };
    // A boolean false under "enabled" is all that switches the panel off. No arguments, the text
    // "no" and a bare list all count as true. The cases run one after the other on the same
    // settings and host, so each starts from the state the previous one left.
    const Case cases[] = {{QVariant(), true},
                          {QVariantMap{{u"enabled"_s, false}}, false},
                          {QVariantMap{{u"enabled"_s, u"no"_s}}, true},
                          {QVariantList{false}, true},
                          {QVariantMap{{u"enabled"_s, false}}, false}};
    for (const Case& c : cases) {
        const ChannelResult answer = call(u"setEnabled"_s, c.arguments);
        EXPECT_EQ(answer.value(), QVariant(c.written));
        // The default passed here is true, so a false result proves that false was really stored.
        EXPECT_EQ(settings.flag(u"qx.panel.enabled"_s, true), c.written);
        EXPECT_EQ(host.model.has_value(), c.written);
    }
    // Switching on gives "install", switching off gives "uninstall" and then "show", so the user
    // is left with a window. The two installs in a row come from the third and fourth cases: the
    // bridge calls the host again even when the panel is already on.
    EXPECT_EQ(host.calls, (QStringList{u"install"_s, u"uninstall"_s, u"show"_s, u"install"_s, u"install"_s,
                                       u"uninstall"_s, u"show"_s}));

    host.tray = false;
    // Clears the false stored by the last case; otherwise the check below could not tell an old
    // value from a newly written one.
    settings.remove(u"enabled"_s);
    EXPECT_EQ(call(u"setEnabled"_s, QVariantMap{{u"enabled"_s, false}}).value(), QVariant(false));
    EXPECT_TRUE(settings.flag(u"qx.panel.enabled"_s, true)) << "nothing written";
    // The stored flag still reads as true, but without a tray the panel cannot be shown and is
    // reported as off.
    EXPECT_EQ(call(u"getEnabled"_s).value(), QVariant(false));
    EXPECT_EQ(call(u"isSupported"_s).value(), QVariant(false));
}

TEST_F(PanelHostBridgeTest, SetContextKeepsOnlyValuesOfTheirKind)
{
    // Neither value has the expected type, so both settings keep their defaults. The text "true"
    // is not accepted as a boolean.
    call(u"setContext"_s, QVariantMap{{u"language"_s, 3}, {u"appLock"_s, u"true"_s}});
    EXPECT_EQ(settings.language(), u"fr"_s);
    EXPECT_FALSE(settings.flag(u"qx.panel.appLock"_s, false));
    call(u"setContext"_s, QVariantMap{{u"language"_s, u"de"_s}, {u"appLock"_s, true}});
    EXPECT_EQ(settings.language(), u"de"_s);
    EXPECT_TRUE(settings.flag(u"qx.panel.appLock"_s, false));
    // An unknown method is answered as not implemented, which the caller can tell from a failure.
    EXPECT_TRUE(call(u"about"_s).isNotImplemented());
}

TEST_F(PanelHostBridgeTest, ASignOutPurgesTheIndexInEveryPanelState)
{
    struct Case {
        bool tray;
        bool enabled;
        QVariant arguments;
        int purged;
        QStringList model;
    };
    // Anything but a boolean true counts as signed out, including the text "true" and missing
    // arguments, so in doubt the index is purged. The model is told only with a tray and the panel
    // switched on; the last two cases show that the purge does not depend on either.
    const Case cases[] = {
        {true, true, QVariantMap{{u"authenticated"_s, true}}, 0, {u"started"_s}},
        {true, true, QVariantMap{{u"authenticated"_s, false}}, 1, {u"ended"_s}},
        {true, true, QVariantMap{{u"authenticated"_s, u"true"_s}}, 1, {u"ended"_s}},
        {true, true, QVariant(), 1, {u"ended"_s}},
        {true, false, QVariantMap{{u"authenticated"_s, false}}, 1, {}},
        {false, true, QVariantMap{{u"authenticated"_s, false}}, 1, {}},
    };
    for (const Case& c : cases) {
        purges = 0;
        host.tray = c.tray;
        // Gives each case a new model with no recorded calls. It is there even without a tray or
        // with the panel off, so an empty list means that the bridge chose not to call it.
        host.model.emplace();
        settings.setFlag(u"qx.panel.enabled"_s, c.enabled);
        EXPECT_TRUE(call(u"sessionChanged"_s, c.arguments).isSuccess());
        EXPECT_EQ(purges, c.purged);
        EXPECT_EQ(host.model->calls, c.model);
    }
}

TEST_F(PanelHostBridgeTest, AttachingInstallsTheTrayOnlyWhenThePanelIsOn)
{
    ChannelMessenger messenger;
    settings.setFlag(u"qx.panel.enabled"_s, false);
    bridge.attach(&messenger);
    EXPECT_TRUE(host.calls.isEmpty());
    // The handler is registered although the panel is off; without it, the request to switch the
    // panel on could not arrive.
    EXPECT_TRUE(messenger.hasHandler(ChannelSide::Host, QString(channel_name::panel)));
    settings.setFlag(u"qx.panel.enabled"_s, true);
    // A new bridge is needed because the flag is looked at when attaching, and the first one
    // attached while it was false.
    PanelHostBridge second{settings, host, {}};
    second.attach(&messenger);
    EXPECT_EQ(host.calls, QStringList{u"install"_s});
}

} // namespace
