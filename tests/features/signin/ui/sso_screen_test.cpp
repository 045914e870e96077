// The sign-on screen against the in-process test service: the root view opens it for a
// pending token, and every way through it (a session at once, an authenticator code, the
// creation of a firm, a trusted device's approval, a refused ticket) ends on the first route.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "features/signin/ui/login_approval_screen.h"
#include "features/signin/ui/sso_screen.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "security/credential_vault.h"
#include "security/desktop_notifier.h"
#include "security/device_identity.h"
#include "security/device_owner_check.h"
#include "security/panel_bridge.h"
#include "security/signin_link_hub.h"
#include "security/sso_flow.h"
#include "services/api_client.h"
#include "shell/app_lock_gate.h"
#include "shell/feature_registry.h"
#include "shell/root_view.h"
#include "signin/signin_service.h"
#include "support/memory_secret_store.h"
#include "support/run_task.h"
#include "support/screen_theme.h"
#include "support/signin_fakes.h"
#include "support/test_registry.h"
#include "support/test_service_fixture.h"
#include "support/wait.h"
#include "theme/theme.h"
#include "util/demo_mode.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;
using kv::ApiClient;
using kv::Json;
using kv::SsoFlow;
using kvtest::Computer;

namespace {

// Timers that never fire: the device session and the approval wait stay still.
class StillTicker : public kv::Ticker {
public:
    // Only notes that it was started. No callback is ever run, yet isActive() answers as a running
    // timer would.
    void start(std::chrono::milliseconds) override { m_active = true; }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }

private:
    bool m_active = false;
};

// Each call of the factory makes a new ticker, so stopping one does not change the state of
// another.
kv::TickerFactory stillTickers()
{
    return [] { return std::make_unique<StillTicker>(); };
}

// Drops the callback along with the texts, so nothing that depends on a click on a notification
// can happen in these tests.
class SilentNotifier : public kv::DesktopNotifier {
public:
    void show(const QString&, const QString&, std::function<void()>) override {}
};

// The owner is confirmed at once, so no test waits for a system prompt.
class YesOwnerCheck : public kv::DeviceOwnerCheck {
public:
    QCoro::Task<bool> available() override { co_return true; }
    QCoro::Task<bool> authenticate(QString) override { co_return true; }
};

// Builds a whole root view on a fake computer. A test calls openRoot(), then follow() with a
// token, waits for a view with settlesOn(), acts, and ends with backOnFirstRoute(). The link hub,
// the lock state and the screen registry outlive a single test, so SetUp() resets them and
// TearDown() clears what would refer to this fixture.
class SsoScreenTest : public kvtest::TestServiceTest {
protected:
    void SetUp() override
    {
        kv::AppLocale::instance().code.set(u"en"_s);
        kv::SignInLinkHub& links = kv::SignInLinkHub::instance();
        // openRoot() waits for this to turn true. A value left over from an earlier test would end
        // that wait before the new root view had opened its gate.
        links.gateOpen.set(false);
        links.ssoPending.set(std::nullopt);
        links.prefillEmail.set(std::nullopt);
        kv::AppLockGate::lockProvider() = {};
        kv::AppLockGate::lockScreenShown().set(false);
        useTheme(u"papier"_s);
        kv::FeatureRegistry& screens = kvtest::testRegistry();
        screens.clear();
        // Blank widgets take the place of the sign-in and companies screens, so the first route
        // has no behaviour of its own that could disturb a test.
        screens.addScreen(kv::screen_names::login,
                          [](ApiClient&, const kv::ScreenArguments&) -> QWidget* { return new QWidget; });
        screens.addScreen(kv::screen_names::companies,
                          [](ApiClient&, const kv::ScreenArguments&) -> QWidget* { return new QWidget; });
        // The factory captures this fixture to count the screens built, so it must not stay in the
        // registry after the test; TearDown() removes it.
        screens.addScreen(kv::screen_names::sso,
                          [this](ApiClient& api, const kv::ScreenArguments& arguments) -> QWidget* {
                              ++built;
                              kv::SsoScreen::Options options;
                              options.approvalTickers = stillTickers();
                              return new kv::SsoScreen(api, arguments.token, options);
                          });
    }
    // The root view uses the client, the vault and the other services through pointers and
    // references, so it is destroyed first. Queued events then run while the computer still
    // exists, and only after that is the computer released.
    void TearDown() override
    {
        root.reset();
        kvtest::drainEvents();
        computer.reset();
        kvtest::testRegistry().clear();
        kv::SignInLinkHub::instance().prefillEmail.set(std::nullopt);
    }

    // The address of the service without its last three characters, as the client expects it.
    QString rootUrl() const { return baseUrl().chopped(3); }

    // The token is issued directly in the service's data, so preparing a test adds no request to
    // the log that is checked later.
    std::string tokenOf(const std::string& email) { return service().data().issueSignOnToken(email); }

    // The root view of a computer signed in as `email` (or signed out), its gate open.
    void openRoot(std::optional<std::string> email)
    {
        // Without an e-mail the computer gets no token and starts signed out.
        computer = std::make_unique<Computer>(rootUrl(), email ? std::optional(tokenFor(*email)) : std::nullopt);
        // A restored session knows its user before the root view opens.
        if (email) {
            // An assertion in a helper leaves only the helper; the test itself goes on after a
            // failed openRoot().
            ASSERT_FALSE(kvtest::run(computer->api.me()).error);
            // English is set again after the user is loaded, so the texts compared later do not
            // depend on what that call did to the language.
            kv::AppLocale::instance().code.set(u"en"_s);
        }
        kv::RootView::SessionServices services;
        // The services are plain pointers to members of the fixture and of the computer, which
        // therefore have to outlive the root view.
        services.notifier = &notifier;
        services.ownerCheck = &owner;
        services.vault = &computer->credentials;
        services.tickers = stillTickers();
        // Waits end immediately, so no test spends real time on a pause between attempts.
        services.sleep = [](std::chrono::milliseconds) -> QCoro::Task<void> { co_return; };
        services.panel = &panel;
        root = std::make_unique<kv::RootView>(computer->api, kvtest::testRegistry(), services);
        root->resize(1024, 760);
        root->show();
        ASSERT_TRUE(kvtest::runUntil([] { return kv::SignInLinkHub::instance().gateOpen.value(); }));
        kvtest::drainEvents();
        // Every depth checked later counts from here: 1 is the first route alone, 2 adds the
        // sign-on screen, 3 adds the approval.
        ASSERT_EQ(root->navigator()->depth(), 1);
    }

    // A sign-on link arrives: the root view opens the screen on top of the first route.
    kv::SsoScreen* follow(const std::string& token)
    {
        // Only the shared value is set; opening the screen is left to the root view, as it is for
        // a link from outside.
        kv::SignInLinkHub::instance().ssoPending.set(QString::fromStdString(token));
        kv::SsoScreen* screen = nullptr;
        // If the screen does not appear in time, the pointer stays null and is returned as such,
        // so callers assert on it before they use it.
        kvtest::runUntil([&] {
            kv::Route* top = root->navigator()->topmost();
            screen = top ? qobject_cast<kv::SsoScreen*>(top->content()) : nullptr;
            return screen != nullptr;
        });
        if (screen)
            root->navigator()->finishAnimations();
        return screen;
    }

    // A visible view is not enough: the flow must also have stopped working, otherwise a test
    // could act on a view that is about to be replaced.
    bool settlesOn(kv::SsoScreen* screen, const QString& view)
    {
        return kvtest::runUntil([&] {
            auto* w = screen->findChild<QWidget*>(view);
            return !screen->flow().isWorking() && w && w->isVisibleTo(screen);
        });
    }

    // The depth alone could be 1 while the transition is still running, so the end of the
    // animation is required as well. The next link or check then starts from a quiet navigator.
    bool backOnFirstRoute()
    {
        return kvtest::runUntil([&] { return root->navigator()->depth() == 1 && !root->navigator()->isAnimating(); });
    }

    // Gives an empty text for a label that is missing or hidden, so one call checks both the text
    // and that the user can see it.
    QString shown(QWidget* in, const QString& name)
    {
        auto* label = in->findChild<QLabel*>(name);
        return label && label->isVisibleTo(in) ? label->text() : QString();
    }

    // Checks that the button is visible first, since a click sent to a hidden one would leave the
    // test waiting for an effect without saying why.
    void click(QWidget* in, const QString& name)
    {
        auto* b = in->findChild<QPushButton*>(name);
        ASSERT_TRUE(b) << name.toStdString();
        ASSERT_TRUE(b->isVisibleTo(in)) << name.toStdString();
        QTest::mouseClick(b, Qt::LeftButton);
    }

    // Counts what the log holds for the path, including requests made by earlier steps of the same
    // test.
    size_t requests(const std::string& path) { return service().requestsTo(path).size(); }

    // Declared before the computer and the root view because C++ destroys members in reverse: the
    // root view goes first even when TearDown() has not run to its end.
    SilentNotifier notifier;
    YesOwnerCheck owner;
    kv::QxPanelBridge panel;
    // How many sign-on screens the registry's factory has made, to show that one link opens one
    // screen.
    int built = 0;
    std::unique_ptr<Computer> computer;
    std::unique_ptr<kv::RootView> root;
};

TEST_F(SsoScreenTest, ATokenOfTheSignedInUserKeepsTheSessionAndReturnsToTheFirstRoute)
{
    openRoot(seed().admin.email);
    // Copied before the link is followed, because the test is about whether this very token
    // survives the exchange.
    const QString before = *computer->api.token();
    auto* screen = follow(tokenOf(seed().admin.email));
    ASSERT_TRUE(screen);
    EXPECT_EQ(built, 1);
    // The root view has taken the token out of the hub, so the same link cannot open a second
    // screen.
    EXPECT_FALSE(kv::SignInLinkHub::instance().ssoPending.value().has_value());
    ASSERT_TRUE(backOnFirstRoute());

    const auto exchanges = service().requestsTo("/v1/auth/sso/exchange");
    ASSERT_EQ(exchanges.size(), 1u);
    const Json body = exchanges[0].jsonBody();
    // The exchange has to say which computer is asking; the name and the identifier vary, so they
    // are only required not to be empty.
    EXPECT_FALSE(body.value("device_name", std::string()).empty());
    EXPECT_EQ(body.value("platform", std::string()), "macos");
    EXPECT_FALSE(body.value("device_id", std::string()).empty());
    // Same person: the session goes on, the new token was handed back.
    EXPECT_TRUE(computer->api.loggedIn().value());
    EXPECT_EQ(*computer->api.token(), before);
    EXPECT_EQ(computer->api.user()->email, QString::fromStdString(seed().admin.email));
}

TEST_F(SsoScreenTest, AnotherUsersTokenAsksBeforeTheSessionIsReplaced)
{
    openRoot(seed().admin.email);
    const QString collaborator = QString::fromStdString(seed().collaborator.email);
    // Waits for the question to be the topmost route. The object name is part of the condition
    // because other alerts share the same class.
    const auto askedOnTop = [this]() -> kv::AlertDialog* {
        kv::AlertDialog* d = nullptr;
        kvtest::runUntil([&] {
            kv::Route* top = root->navigator()->topmost();
            d = top ? qobject_cast<kv::AlertDialog*>(top->content()) : nullptr;
            return d && d->objectName() == u"ssoReplace"_s;
        });
        if (d)
            root->navigator()->finishAnimations();
        return d;
    };

    // Kept: the admin stays signed in.
    ASSERT_TRUE(follow(tokenOf(seed().collaborator.email)));
    auto* dialog = askedOnTop();
    ASSERT_TRUE(dialog);
    QTest::mouseClick(dialog->findChild<QPushButton*>(u"keep"_s), Qt::LeftButton);
    ASSERT_TRUE(backOnFirstRoute());
    EXPECT_TRUE(computer->api.loggedIn().value());
    // Still the administrator: declining must leave the session as it was, although the exchange
    // for the other user has already taken place.
    EXPECT_EQ(computer->api.user()->email, QString::fromStdString(seed().admin.email));

    // Replaced: the collaborator's session opens.
    ASSERT_TRUE(follow(tokenOf(seed().collaborator.email)));
    // Looked up again, because the first dialog closed with its route and the old pointer must not
    // be used.
    dialog = askedOnTop();
    ASSERT_TRUE(dialog);
    QTest::mouseClick(dialog->findChild<QPushButton*>(u"replace"_s), Qt::LeftButton);
    ASSERT_TRUE(backOnFirstRoute());
    // Waited for on its own, so the check of the user does not depend on whether the screen closes
    // before or after the new session opens.
    ASSERT_TRUE(kvtest::runUntil([&] { return computer->api.loggedIn().value(); }));
    EXPECT_EQ(computer->api.user()->email, collaborator);
}

TEST_F(SsoScreenTest, AWrongCodeStaysOnTheFieldAndTheRightOneSignsIn)
{
    openRoot(std::nullopt);
    auto* screen = follow(tokenOf(seed().totpUser.email));
    ASSERT_TRUE(screen);
    ASSERT_TRUE(settlesOn(screen, u"totpView"_s));
    auto* code = screen->findChild<QLineEdit*>(u"code"_s);
    ASSERT_TRUE(code);
    // The field takes the focus by itself, so the code can be typed without a click.
    EXPECT_TRUE(code->hasFocus());
    EXPECT_EQ(shown(screen, u"totpTitle"_s), kv::Strings::of(u"sso.totp_title"_s));

    // An empty code sends nothing.
    QTest::keyClick(code, Qt::Key_Return);
    kvtest::drainEvents();
    // The number is checked after the events have run, so a request started by the Return key
    // would have been noticed.
    EXPECT_EQ(requests("/v1/auth/sso/totp"), 0u);

    QTest::keyClicks(code, u"000000"_s);
    QTest::keyClick(code, Qt::Key_Return);
    ASSERT_TRUE(kvtest::runUntil([&] { return !shown(screen, u"codeError"_s).isEmpty(); }));
    EXPECT_TRUE(screen->findChild<QWidget*>(u"totpView"_s)->isVisibleTo(screen));
    EXPECT_EQ(screen->findChild<QLabel*>(u"codeError"_s)->textFormat(), Qt::PlainText);
    EXPECT_FALSE(computer->api.loggedIn().value());
    // The first route and the sign-on screen: a refused code does not close anything.
    EXPECT_EQ(root->navigator()->depth(), 2);

    // Typed keys are added to the text, so without this the right code would follow the six zeros.
    code->clear();
    QTest::keyClicks(code, QString::fromStdString(service().options().seed.totpCode));
    click(screen, u"validate"_s);
    ASSERT_TRUE(backOnFirstRoute());
    EXPECT_TRUE(computer->api.loggedIn().value());
    EXPECT_EQ(computer->api.user()->email, QString::fromStdString(seed().totpUser.email));
    const auto sent = service().requestsTo("/v1/auth/sso/totp");
    // The empty attempt sent nothing, so the wrong code is the first entry and the right one the
    // second. The wrong code has not used up the ticket.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].jsonBody().value("totp_code", std::string()), service().options().seed.totpCode);
    EXPECT_EQ(sent[1].jsonBody().value("platform", std::string()), "macos");
}

TEST_F(SsoScreenTest, ACodeTicketRefusedAsInvalidGoesToTheFailureView)
{
    openRoot(std::nullopt);
    auto* screen = follow(tokenOf(seed().totpUser.email));
    ASSERT_TRUE(screen);
    ASSERT_TRUE(settlesOn(screen, u"totpView"_s));
    // The refusal concerns the ticket and not the digits typed, so another code could not help and
    // the screen has to give up the field.
    service().forceAnswer("/v1/auth/sso/totp", {.status = 422, .code = "sso_invalid", .message = "Link expired."}, 1);
    // Three digits are enough to be sent: the screen leaves the judgement of the code to the
    // service.
    QTest::keyClicks(screen->findChild<QLineEdit*>(u"code"_s), u"123"_s);
    click(screen, u"validate"_s);
    ASSERT_TRUE(settlesOn(screen, u"errorView"_s));
    // The ticket is dropped with the refusal, and the message belongs to the failure view, so
    // nothing may remain under the code field.
    EXPECT_FALSE(screen->flow().hasTotpTicket());
    EXPECT_FALSE(shown(screen, u"errorMessage"_s).isEmpty());
    EXPECT_TRUE(shown(screen, u"codeError"_s).isEmpty());
}

TEST_F(SsoScreenTest, TheFirmProposalListsItsRowsAndCreatingOpensTheSession)
{
    openRoot(std::nullopt);
    // The firm's name contains markup on purpose: it has to appear letter by letter, tags
    // included, and never as bold text.
    const std::string token =
        service().data().issueNewcomerSignOnToken("nadia@cabinet-neuf.test", "Nadia Peeters", "Cabinet <b>Neuf</b>");
    auto* screen = follow(token);
    ASSERT_TRUE(screen);
    ASSERT_TRUE(settlesOn(screen, u"firmView"_s));

    auto* heading = screen->findChild<QLabel*>(u"firmName"_s);
    ASSERT_TRUE(heading);
    EXPECT_EQ(heading->text(), u"Cabinet <b>Neuf</b>"_s);
    EXPECT_EQ(heading->textFormat(), Qt::PlainText);
    QList<QPair<QString, QString>> rows;
    // Rows are collected in the order in which they were added to their parent, so the comparison
    // below also checks the order the user reads.
    for (QWidget* row : screen->findChildren<QWidget*>(u"row"_s)) {
        auto* value = row->findChild<QLabel*>(u"rowValue"_s);
        auto* label = row->findChild<QLabel*>(u"rowLabel"_s);
        EXPECT_EQ(value->textFormat(), Qt::PlainText);
        // A fixed label width keeps the values of all rows in one column, whatever the length of
        // the label.
        EXPECT_EQ(label->width(), 130);
        rows.append({row->property("labelKey").toString(), value->text()});
    }
    // The user's row comes first, then those of the firm. A count of zero is information and keeps
    // its row, unlike an empty text.
    const QList<QPair<QString, QString>> expected = {
        {u"sso.firm_user"_s, u"Nadia Peeters · nadia@cabinet-neuf.test"_s},
        {u"sso.firm_vat"_s, u"BE0477472701"_s},
        {u"sso.firm_company_number"_s, u"0477.472.701"_s},
        {u"sso.firm_itaa"_s, u"50.246.813"_s},
        {u"sso.firm_address"_s, u"Rue de la Loi 16, 1000 Bruxelles"_s},
        {u"sso.firm_contact"_s, u"nadia@cabinet-neuf.test · +32 2 555 00 00"_s},
        {u"sso.firm_dossiers"_s, u"0"_s},
    };
    EXPECT_EQ(rows, expected);

    click(screen, u"firmCreate"_s);
    ASSERT_TRUE(backOnFirstRoute());
    ASSERT_TRUE(computer->api.loggedIn().value());
    EXPECT_EQ(computer->api.user()->email, u"nadia@cabinet-neuf.test"_s);
    EXPECT_EQ(requests("/v1/auth/sso/create-firm"), 1u);
}

TEST_F(SsoScreenTest, LaterLeavesWithoutASession)
{
    openRoot(std::nullopt);
    const std::string token = service().data().issueNewcomerSignOnToken("paul@cabinet.test", "Paul", "Cabinet Paul");
    auto* screen = follow(token);
    ASSERT_TRUE(screen);
    ASSERT_TRUE(settlesOn(screen, u"firmView"_s));
    click(screen, u"firmLater"_s);
    ASSERT_TRUE(backOnFirstRoute());
    EXPECT_FALSE(computer->api.loggedIn().value());
    // Leaving is a decision of the screen alone: no firm is created and the service is not asked
    // to create one.
    EXPECT_EQ(requests("/v1/auth/sso/create-firm"), 0u);
}

TEST_F(SsoScreenTest, AnInvalidTicketShowsTheFailureWhoseButtonReturnsToTheFirstRoute)
{
    openRoot(std::nullopt);
    // This token was not issued by the service's data, so the exchange itself refuses it and no
    // forced answer is needed.
    auto* screen = follow("kv1.9.0123456789abcdef0123456789abcdef.1700000000.dead");
    ASSERT_TRUE(screen);
    ASSERT_TRUE(settlesOn(screen, u"errorView"_s));
    EXPECT_EQ(shown(screen, u"errorTitle"_s), kv::Strings::of(u"sso.retry_title"_s));
    EXPECT_FALSE(shown(screen, u"errorMessage"_s).isEmpty());
    EXPECT_EQ(screen->findChild<QLabel*>(u"errorMessage"_s)->textFormat(), Qt::PlainText);
    EXPECT_EQ(root->navigator()->depth(), 2);
    click(screen, u"signIn"_s);
    ASSERT_TRUE(backOnFirstRoute());
    EXPECT_FALSE(computer->api.loggedIn().value());
    // Back on the first route the root view still chooses the sign-in screen, since no session was
    // opened on the way.
    EXPECT_EQ(root->homeChoice(), kv::HomeChoice::login);
}

// Answers the screen cannot act on end in the failure view (or, without anything to show,
// on the way out), and the sign-in link's address reaches the sign-in screen.
TEST_F(SsoScreenTest, OtherRefusalsOfTheExchange)
{
    // The forced answer, the name of the view that must appear, and the address expected in the
    // hub afterwards, or none.
    struct Case {
        const char* name;
        kvts::ForcedAnswer answer;
        const char* view;
        std::optional<QString> prefill;
    };
    // The address is passed on only when the refusal carries one. A request for a code without a
    // ticket leads to the empty view, as there is nothing to enter the code against, while an
    // approval without a challenge ends in the failure view.
    const std::vector<Case> cases = {
        {"link required",
         {.status = 409,
          .body = Json{{"message", "Link your account first."}, {"code", "sso_link_required"}, {"email", "a@b.test"}}},
         "errorView",
         u"a@b.test"_s},
        {"link required without address",
         {.status = 409, .body = Json{{"message", "Link your account first."}, {"code", "sso_link_required"}}},
         "errorView",
         std::nullopt},
        {"code asked without ticket",
         {.status = 403, .body = Json{{"message", "Code needed."}, {"code", "totp_required"}}},
         "emptyView",
         std::nullopt},
        {"approval asked without challenge",
         {.status = 403, .body = Json{{"message", "Approve first."}, {"code", "approval_required"}}},
         "errorView",
         std::nullopt},
        {"server failure", {.status = 500}, "errorView", std::nullopt},
    };
    // One root view serves all cases, so each case has to finish on the first route before the
    // next link is followed.
    openRoot(std::nullopt);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, the address from the first case would still be there when the second one
        // expects none.
        kv::SignInLinkHub::instance().prefillEmail.set(std::nullopt);
        service().forceAnswer("/v1/auth/sso/exchange", c.answer, 1);
        // The token itself is valid; the forced answer alone makes the exchange fail.
        auto* screen = follow(tokenOf(seed().admin.email));
        ASSERT_TRUE(screen);
        ASSERT_TRUE(settlesOn(screen, QString::fromLatin1(c.view)));
        EXPECT_EQ(kv::SignInLinkHub::instance().prefillEmail.value(), c.prefill);
        // The empty view has its own button for the way out, under another name than the one in
        // the failure view.
        click(screen, QString::fromLatin1(c.view) == u"emptyView"_s ? u"emptySignIn"_s : u"signIn"_s);
        ASSERT_TRUE(backOnFirstRoute());
        EXPECT_FALSE(computer->api.loggedIn().value());
    }
}

TEST_F(SsoScreenTest, AnApprovalClosedWithoutSuccessStillReturnsToTheFirstRoute)
{
    const auto adminId = seed().admin.id;
    // With another device already trusted, the service asks for its approval instead of opening a
    // session on this computer.
    service().data().trustDevice(adminId, "another-computer");
    openRoot(std::nullopt);
    auto* screen = follow(tokenOf(seed().admin.email));
    ASSERT_TRUE(screen);
    kv::LoginApprovalScreen* approval = nullptr;
    // The approval is a route of its own above the sign-on screen, so it is found as the content
    // of the topmost route.
    ASSERT_TRUE(kvtest::runUntil([&] {
        kv::Route* top = root->navigator()->topmost();
        approval = top ? qobject_cast<kv::LoginApprovalScreen*>(top->content()) : nullptr;
        return approval != nullptr;
    }));
    root->navigator()->finishAnimations();
    // First route, sign-on screen, approval.
    EXPECT_EQ(root->navigator()->depth(), 3);
    click(approval, u"cancel"_s);
    // Cancelling closes the approval, but the sign-on screen underneath must go too, otherwise the
    // user would be left on a screen with nothing more to do.
    ASSERT_TRUE(backOnFirstRoute());
    EXPECT_FALSE(computer->api.loggedIn().value());
    EXPECT_EQ(root->homeChoice(), kv::HomeChoice::login);
}

// What the proposal view lists: rows whose text is empty are left out, parts that are missing
// leave no separator behind, and only texts name the user and the firm.
TEST(SsoProposal, RowsOfTheProposal)
{
    // The user is optional because a proposal may name nobody, while a firm without a usable name
    // still exists and has an empty one.
    struct Case {
        const char* name;
        Json prefill;
        std::optional<QString> user;
        QString firmName;
        std::vector<kv::SsoProposalRow> rows;
    };
    // The address joins postal code and city with a space and puts the street before them with a
    // comma: "Rue 1", "1000" and "Bxl" give "Rue 1, 1000 Bxl", and "Bxl" alone stays "Bxl".
    // Contact and user use a middle dot in the same way. The number 12 becomes the text "12", but
    // the number 7 as a firm's name is ignored.
    const std::vector<Case> cases = {
        {"complete",
         Json{{"name", "Ann"},
              {"email", "ann@x.test"},
              {"firms", Json::array({Json{{"name", " Firm "},
                                          {"vat_number", "BE1"},
                                          {"company_number", "0.1"},
                                          {"itaa_number", "50"},
                                          {"address", "Rue 1"},
                                          {"postal_code", "1000"},
                                          {"city", "Bxl"},
                                          {"email", "f@x.test"},
                                          {"phone", "+32"},
                                          {"dossiers", 12}}})}},
         u"Ann · ann@x.test"_s,
         u"Firm"_s,
         {{u"sso.firm_vat"_s, u"BE1"_s},
          {u"sso.firm_company_number"_s, u"0.1"_s},
          {u"sso.firm_itaa"_s, u"50"_s},
          {u"sso.firm_address"_s, u"Rue 1, 1000 Bxl"_s},
          {u"sso.firm_contact"_s, u"f@x.test · +32"_s},
          {u"sso.firm_dossiers"_s, u"12"_s}}},
        {"blanks and nulls left out",
         Json{{"name", nullptr},
              {"email", "ann@x.test"},
              {"firms", Json::array({Json{{"name", 7},
                                          {"vat_number", "  "},
                                          {"company_number", nullptr},
                                          {"address", ""},
                                          {"city", "Bxl"},
                                          {"phone", "+32"}}})}},
         u"ann@x.test"_s,
         QString(),
         {{u"sso.firm_address"_s, u"Bxl"_s}, {u"sso.firm_contact"_s, u"+32"_s}}},
        {"address without the place",
         Json{{"firms", Json::array({Json{{"address", "Rue 1"}, {"dossiers", 0}}})}},
         std::nullopt,
         QString(),
         {{u"sso.firm_address"_s, u"Rue 1"_s}, {u"sso.firm_dossiers"_s, u"0"_s}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const kv::SsoProposal p = kv::describeSsoProposal(c.prefill);
        // Unwraps the user's text, so a proposal without a user compares equal to the case's empty
        // optional.
        EXPECT_EQ(p.user ? std::optional(p.user->value) : std::nullopt, c.user);
        // The firm is read by index below, so a wrong count has to end the test here.
        ASSERT_EQ(p.firms.size(), 1u);
        EXPECT_EQ(p.firms[0].name, c.firmName);
        EXPECT_EQ(p.firms[0].rows, c.rows);
    }
    // Entries of "firms" that are not objects are skipped; no list, no firm.
    EXPECT_EQ(kv::describeSsoProposal(Json{{"firms", Json::array({1, "x", Json::object()})}}).firms.size(), 1u);
    // A "firms" value of the wrong type, or a proposal that is not an object at all, gives an
    // empty list and no error.
    EXPECT_TRUE(kv::describeSsoProposal(Json{{"firms", "none"}}).firms.empty());
    EXPECT_TRUE(kv::describeSsoProposal(Json::array()).firms.empty());
}

// ---- pictures (only with KV_SHOT_DIR) -------------------------------------------------------

class SsoScreenPictures : public SsoScreenTest {};

// Draws the code, firm and failure views once in each theme. Each picture gets its own window and
// navigator, without a root view.
TEST_F(SsoScreenPictures, Pictures)
{
    const QString dir = qEnvironmentVariable("KV_SHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "KV_SHOT_DIR not set";
    QDir().mkpath(dir);
    // Set by hand because no root view is there to open the gate.
    kv::SignInLinkHub::instance().gateOpen.set(true);
    computer = std::make_unique<Computer>(rootUrl());
    for (const QString& theme : {u"papier"_s, u"encre"_s}) {
        useTheme(theme);
        // Opens the screen for a token, waits for the view, lets the optional step change it, then
        // saves the picture. The window is local to the call and takes the navigator and the
        // screen with it when it ends, while the client lives on in the fixture.
        const auto shoot = [&](const std::string& token, const QString& view, const QString& name,
                               const std::function<void(kv::SsoScreen*)>& then) {
            auto window = std::make_unique<QWidget>();
            window->resize(1024, 760);
            auto* layout = new QVBoxLayout(window.get());
            layout->setContentsMargins(0, 0, 0, 0);
            // Created without a parent; adding it to the layout hands it to the window.
            auto* nav = new kv::Navigator;
            layout->addWidget(nav);
            window->show();
            auto* screen = new kv::SsoScreen(computer->api, QString::fromStdString(token));
            nav->open(kv::RouteKind::page, screen);
            nav->finishAnimations();
            // Inside this lambda a failed assertion skips only the current picture; the loop goes
            // on with the next.
            ASSERT_TRUE(settlesOn(screen, view));
            if (then)
                then(screen);
            kvtest::drainEvents();
            kvtest::savePicture(window->grab(), dir + u"/sso-"_s + name + u"-"_s + theme + u".png"_s);
        };
        shoot(tokenOf(seed().totpUser.email), u"totpView"_s, u"totp"_s, [&](kv::SsoScreen* screen) {
            auto* code = screen->findChild<QLineEdit*>(u"code"_s);
            QTest::keyClicks(code, u"000000"_s);
            QTest::keyClick(code, Qt::Key_Return);
            // The picture is meant to show the refused code, so the message under the field is
            // waited for before the window is grabbed.
            kvtest::runUntil([&] { return !shown(screen, u"codeError"_s).isEmpty(); });
        });
        // The theme's name is part of the address, so the two rounds issue tokens for two
        // different newcomers.
        const std::string newcomer =
            service().data().issueNewcomerSignOnToken("nadia." + theme.toStdString() + "@cabinet-neuf.test",
                                                      "Nadia Peeters", "Cabinet Comptable Peeters & Associés");
        shoot(newcomer, u"firmView"_s, u"firm"_s, {});
        shoot("kv1.9.0123456789abcdef0123456789abcdef.1700000000.dead", u"errorView"_s, u"error"_s, {});
    }
    // The theme is shared with the tests that run later, so the light one is put back.
    useTheme(u"papier"_s);
}

} // namespace
