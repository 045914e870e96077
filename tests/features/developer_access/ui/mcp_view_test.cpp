// The assistant access view against the test service, signed in as Claire (the firm's admin): an
// assistant token shown once and revoked, a role's level refused by the service put back as it
// was, and a server without the assistant's tokens showing "coming soon" without creation.
// Pictures in both themes.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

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
#include "support/service_screen_test.h"
#include "support/test_service_fixture.h"
#include "support/wait.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// Puts a McpView on a navigator page and checks both what its widgets show and which requests
// reached the test service. Signing in happens before each case, but each case opens the view
// itself, so a forced answer can be planted before the first load. After an action a case waits
// for the expected request to be counted, then lets the view settle before reading widgets again,
// since an answer can replace the rows.
class McpViewTest : public kvtest::ServiceScreenTest {
protected:
    void SetUp() override { signIn(seed().admin.email, QSize(1000, 1400)); }
    // Destroys the window and the view inside it here, then runs the events still queued, so
    // nothing from one case is left pending for the next.
    void TearDown() override
    {
        window.reset();
        kvtest::drainEvents();
    }
    // The page starts without a parent and is handed to the navigator; adding the view to the
    // column makes it a child of the page, so both are deleted together.
    void open()
    {
        auto* page = new QWidget;
        auto* column = new QVBoxLayout(page);
        view = new McpView(*api, QString::fromStdString(seed().firmToken), nullptr);
        column->addWidget(view);
        nav->open(RouteKind::page, page, {});
        settle();
    }

    // Borrowed from the page that owns it: null until open() has run, and not to be used once
    // TearDown has reset the window.
    McpView* view = nullptr;
};

TEST_F(McpViewTest, AnAssistantTokenIsShownOnceAndRevoked)
{
    open();
    // Needs at least one token row from the service before anything is created, so the picture
    // shows a filled list.
    ASSERT_TRUE(kvtest::runUntil([&] { return !view->findChildren<QWidget*>(u"mcpTokenRow"_s).isEmpty(); }));
    shoot(u"mcp"_s, u"view"_s);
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

    // The new row is recognised by its label, since the service chooses the id.
    QWidget* created = nullptr;
    for (QWidget* row : view->findChildren<QWidget*>(u"mcpTokenRow"_s))
        for (QLabel* label : row->findChildren<QLabel*>())
            if (label->text() == u"Claude Desktop"_s)
                created = row;
    ASSERT_NE(created, nullptr);
    // Copied out before the revocation, because the row may be gone by the time the DELETE is
    // counted.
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
    // The card is looked up again on each poll, and its policy stays an empty optional until a
    // load has filled it.
    ASSERT_TRUE(kvtest::runUntil([&] {
        card = view->findChild<McpPolicyCard*>();
        return card && card->policy().has_value();
    }));
    settle();
    const std::string path = "/v1/firms/" + seed().firmToken + "/mcp-policy";
    // Fixes the starting level: the refused change asks for "write", so finding "read" at the end
    // shows that the change did not stick.
    ASSERT_EQ(card->policy()->roleLevel(u"encoder"_s), u"read"_s);
    // Planted after the policy has loaded: the forced answer is matched by path alone and serves
    // once, so planted earlier it could be spent on a load.
    service().forceStatus(path, 403, 1);
    auto* encoder = card->findChild<SegmentedControl*>(u"role_encoder"_s);
    ASSERT_NE(encoder, nullptr);
    Q_EMIT encoder->changeRequested(u"write"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return count("PUT", path) == 1u; }));
    settle();
    EXPECT_FALSE(card->saving());
    EXPECT_EQ(card->policy()->roleLevel(u"encoder"_s), u"read"_s);
    EXPECT_NE(MessageBar::current(view), nullptr);
    shoot(u"mcp"_s, u"policy"_s);
}

// The view and its policy cards are made again for every busy mark and every answer: the keyboard
// stays on the control it used, and a revoked token hands it to the same button of the row now in
// its place (or of the row now last).
TEST_F(McpViewTest, TheKeyboardStaysOnTheControlItUsed)
{
    open();
    ASSERT_TRUE(kvtest::runUntil([&] {
        auto* card = view->findChild<McpPolicyCard*>();
        return !view->findChildren<QWidget*>(u"mcpTokenRow"_s).isEmpty() && card && card->policy();
    }));
    settle();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(kvtest::runUntil([&] { return window->isActiveWindow(); }));
    const std::string policyPath = "/v1/firms/" + seed().firmToken + "/mcp-policy";
    // Takes the first visible match and skips hidden ones; for a button repeated on several rows,
    // that is the first row showing it.
    const auto visible = [&](const QString& name) -> QWidget* {
        for (QWidget* w : view->findChildren<QWidget*>(name))
            if (w->isVisible())
                return w;
        return nullptr;
    };
    struct Case {
        const char* name;
        QString control;
        std::function<void(QWidget*)> act;
        QString lands;
    };
    // The cases run in order on one view and keep its state. Only the first saves a policy, so its
    // count of one PUT holds, and the revocation comes last because it removes a row.
    const std::vector<Case> cases = {
        {"a role's level saved", u"role_encoder"_s,
         [&](QWidget* w) {
             QTest::keyClick(w, Qt::Key_Right);
             ASSERT_TRUE(kvtest::runUntil([&] { return count("PUT", policyPath) == 1u; }));
         },
         u"role_encoder"_s},
        {"the view read again, on a policy card", u"role_encoder"_s,
         [&](QWidget*) {
             // The count lives in this case only: the connection goes with it, or the next
             // cases' rebuilds would count on a stack that is no longer there.
             int rebuilds = 0;
             const QMetaObject::Connection counting =
                 QObject::connect(view, &McpView::rebuilt, view, [&] { ++rebuilds; });
             view->reload();
             // The result is kept rather than asserted at once: a failing ASSERT returns from the
             // lambda immediately and would skip the disconnect.
             const bool rebuiltTwice = kvtest::runUntil([&] { return rebuilds >= 2; });
             QObject::disconnect(counting);
             ASSERT_TRUE(rebuiltTwice);
         },
         u"role_encoder"_s},
        {"a token revoked", u"revokeMcpToken"_s,
         [&](QWidget* w) {
             // Relies on the button being a direct child of the row that carries the id.
             const std::string id = w->parentWidget()->property("tokenId").toString().toStdString();
             QTest::keyClick(w, Qt::Key_Space);
             press(dialog(u"revokeMcpQuestion"_s), u"confirm"_s);
             ASSERT_TRUE(kvtest::runUntil([&] { return count("DELETE", "/v1/mcp/tokens/" + id) == 1u; }));
         },
         u"revokeMcpToken"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A QPointer turns null if a rebuild deletes the control, where a plain pointer would
        // dangle.
        QPointer<QWidget> used = visible(c.control);
        ASSERT_TRUE(used);
        used->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(kvtest::runUntil([&] { return QApplication::focusWidget() == used; }));
        c.act(used);
        settle();
        QWidget* now = QApplication::focusWidget();
        // With a single token, revoking it leaves no row to land on, so the creation button must
        // have the keyboard; with two, the remaining row's revoke button must.
        if (view->findChildren<QWidget*>(u"mcpTokenRow"_s).isEmpty())
            EXPECT_EQ(now, visible(u"newMcpToken"_s)) << "the last token gone";
        else
            EXPECT_EQ(now, visible(c.lands))
                << "the keyboard went to "
                << (now ? now->metaObject()->className() + std::string(" ") + now->objectName().toStdString()
                        : std::string("nowhere"));
    }
}

TEST_F(McpViewTest, AServerWithoutTheAssistantSaysComingSoonWithoutCreation)
{
    // Has to come before open(), whose first token load takes this single 501.
    service().forceStatus("/v1/mcp/tokens", 501, 1);
    open();
    EXPECT_EQ(view->findChild<QPushButton*>(u"newMcpToken"_s), nullptr);
    EXPECT_NE(view->findChild<QWidget*>(u"comingSoon"_s), nullptr);
}

} // namespace
