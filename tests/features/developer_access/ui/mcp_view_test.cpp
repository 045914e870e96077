// The assistant access view against the test service, signed in as Claire (the firm's admin): an
// assistant token shown once and revoked, a role's level refused by the service put back as it
// was, and a server without the assistant's tokens showing "coming soon" without creation.
// Pictures in both themes.
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "features/developer_access/ui/mcp_view.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/segmented_control.h"
#include "kit/dialogs/wide_alert_dialog.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "support/memory_secret_store.h"
#include "support/navigator_window.h"
#include "support/run_task.h"
#include "support/screen_theme.h"
#include "support/test_service_fixture.h"
#include "support/wait.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

class McpViewTest : public kvtest::TestServiceTest {
protected:
    void SetUp() override
    {
        AppLocale::instance().code.set(u"fr"_s);
        api = std::make_unique<ApiClient>(ApiClient::dioFor(baseUrl().chopped(3)), prefs, store, identity,
                                          tokenFor(seed().admin.email));
        ASSERT_TRUE(kvtest::run(api->me()).value.has_value());
        nav = kvtest::showNavigatorWindow(window, QSize(1000, 1400));
    }
    void TearDown() override
    {
        window.reset();
        kvtest::drainEvents();
    }
    void open()
    {
        auto* page = new QWidget;
        auto* column = new QVBoxLayout(page);
        view = new McpView(*api, QString::fromStdString(seed().firmToken), nullptr);
        column->addWidget(view);
        nav->open(RouteKind::page, page, {});
        settle();
    }
    void settle()
    {
        for (int i = 0; i < 3; ++i) {
            kvtest::runUntil([&] { return api->httpClient()->inFlight() == 0; });
            kvtest::drainEvents();
        }
        nav->finishAnimations();
        kvtest::drainEvents();
    }
    std::size_t count(const char* method, const std::string& path)
    {
        std::size_t n = 0;
        for (const auto& r : service().requests())
            if (r.method == method && r.path == path)
                ++n;
        return n;
    }
    WideAlertDialog* dialog(const QString& name)
    {
        WideAlertDialog* found = nullptr;
        kvtest::runUntil([&] {
            found = window->findChild<WideAlertDialog*>(name);
            return found && found->isVisible();
        });
        nav->finishAnimations();
        kvtest::drainEvents();
        return found;
    }
    void press(QWidget* parent, const QString& name)
    {
        ASSERT_NE(parent, nullptr);
        auto* b = parent->findChild<QAbstractButton*>(name);
        ASSERT_NE(b, nullptr) << name.toStdString();
        b->click();
        kvtest::drainEvents();
    }
    void shoot(const QString& name)
    {
        const QString dir = shotDir();
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        for (const QString& theme : {u"papier"_s, u"encre"_s}) {
            useTheme(theme);
            kvtest::drainEvents();
            EXPECT_TRUE(window->grab().save(dir + u"/mcp-"_s + name + u'-' + theme + u".png"_s));
        }
        useTheme(u"papier"_s);
    }

    Preferences prefs;
    kvtest::MemorySecretStore store;
    DeviceIdentity identity{store, prefs};
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<QWidget> window;
    Navigator* nav = nullptr;
    McpView* view = nullptr;
};

TEST_F(McpViewTest, AnAssistantTokenIsShownOnceAndRevoked)
{
    open();
    ASSERT_TRUE(kvtest::runUntil([&] { return !view->findChildren<QWidget*>(u"mcpTokenRow"_s).isEmpty(); }));
    shoot(u"view"_s);
    press(view, u"newMcpToken"_s);
    auto* form = dialog(u"mcpTokenDialog"_s);
    ASSERT_NE(form, nullptr);
    form->findChild<QLineEdit*>(u"mcpTokenName"_s)->setText(u"Claude Desktop"_s);
    press(form, u"create"_s);
    auto* secret = dialog(u"secretDialog"_s);
    ASSERT_NE(secret, nullptr);
    EXPECT_FALSE(secret->findChild<QLabel*>(u"secretValue"_s)->text().isEmpty());
    press(secret, u"understood"_s);
    settle();

    QWidget* created = nullptr;
    for (QWidget* row : view->findChildren<QWidget*>(u"mcpTokenRow"_s))
        for (QLabel* label : row->findChildren<QLabel*>())
            if (label->text() == u"Claude Desktop"_s)
                created = row;
    ASSERT_NE(created, nullptr);
    const std::string id = created->property("tokenId").toString().toStdString();
    press(created, u"revokeMcpToken"_s);
    press(dialog(u"revokeMcpQuestion"_s), u"confirm"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return count("DELETE", "/v1/mcp/tokens/" + id) == 1u; }));
    settle();
}

TEST_F(McpViewTest, ARefusedPolicyChangeIsPutBack)
{
    open();
    McpPolicyCard* card = nullptr;
    ASSERT_TRUE(kvtest::runUntil([&] {
        card = view->findChild<McpPolicyCard*>();
        return card && card->policy().has_value();
    }));
    settle();
    const std::string path = "/v1/firms/" + seed().firmToken + "/mcp-policy";
    ASSERT_EQ(card->policy()->roleLevel(u"encoder"_s), u"read"_s);
    service().forceStatus(path, 403, 1);
    auto* encoder = card->findChild<SegmentedControl*>(u"role_encoder"_s);
    ASSERT_NE(encoder, nullptr);
    Q_EMIT encoder->changeRequested(u"write"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return count("PUT", path) == 1u; }));
    settle();
    EXPECT_FALSE(card->saving());
    EXPECT_EQ(card->policy()->roleLevel(u"encoder"_s), u"read"_s);
    EXPECT_NE(MessageBar::current(view), nullptr);
    shoot(u"policy"_s);
}

TEST_F(McpViewTest, AServerWithoutTheAssistantSaysComingSoonWithoutCreation)
{
    service().forceStatus("/v1/mcp/tokens", 501, 1);
    open();
    EXPECT_EQ(view->findChild<QPushButton*>(u"newMcpToken"_s), nullptr);
    EXPECT_NE(view->findChild<QWidget*>(u"comingSoon"_s), nullptr);
}

} // namespace
