// The sign-in road against the in-process test service (the keychain is the in-memory one): password sign-in, second factors,
// forced password change, the saved login, throttling, the approval of a new device from a
// trusted one (both sides), the device session's poll and the single sign-on exchange.
#include <gtest/gtest.h>

#include <QPointer>

#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "security/approve_login.h"
#include "security/credential_vault.h"
#include "security/desktop_notifier.h"
#include "security/device_identity.h"
#include "security/device_owner_check.h"
#include "security/device_session.h"
#include "security/login_approval.h"
#include "security/sign_in_flow.h"
#include "security/sso_flow.h"
#include "services/api_client.h"
#include "services/client_access.h"
#include "services/endpoints/accounts.h"
#include "services/endpoints/device.h"
#include "signin/signin_service.h"
#include "support/memory_secret_store.h"
#include "support/run_task.h"
#include "support/signin_fakes.h"
#include "support/test_service_fixture.h"
#include "support/wait.h"
#include "util/async.h"
#include "util/clock.h"
#include "util/demo_mode.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;
using kv::ApiClient;
using kv::ApiException;
using kv::Json;

namespace {

using kvtest::Computer;
using kvtest::FakeClock;
using kvtest::FakeOwnerCheck;
using kvtest::RecordingNotifier;

// Each Computer in these tests is a separate client of the one service the fixture provides. Tests
// drive a flow with kvtest::run, then check both sides: the state of the client and the requests
// the service recorded. Seeded accounts supply the logins, and service().data() changes an account
// directly, without a request.
class SignInFlowsTest : public kvtest::TestServiceTest {
protected:
    // Some tests compare messages with kv::Strings::of, and the locale object is shared by the
    // process, so the language is set before each test.
    void SetUp() override { kv::AppLocale::instance().code.set(u"en"_s); }

    // Drops the last three characters of the base URL, the length of the "/v1" that the request
    // paths in these tests begin with.
    QString root() const { return baseUrl().chopped(3); }
    std::string password() { return service().options().seed.password; }
    QString pw() { return QString::fromStdString(password()); }
    QString code() { return QString::fromStdString(service().options().seed.totpCode); }
    QString email(const kvts::SeedUser& u) { return QString::fromStdString(u.email); }

    // The seeded account with the authenticator signs in with a text message instead.
    void useTextMessages(const std::string& email) { service().data().useTextMessages(email, "+32470123456"); }
    void mustChangePassword(const std::string& email) { service().data().requirePasswordChange(email); }

    // The hooks hold plain pointers to the owner check and the credentials, so both must outlive
    // the flow; the tests declare them before it. The callbacks for a second factor or an approval
    // stay unset until a test assigns them.
    kv::SignInFlow::Hooks hooks(Computer& c, FakeOwnerCheck& owner)
    {
        kv::SignInFlow::Hooks h;
        h.ownerCheck = &owner;
        h.vault = &c.credentials;
        return h;
    }

    // The admin's first computer, already signed in, trusted for approvals.
    std::unique_ptr<Computer> trustedAdmin()
    {
        // The client signs in with a ready token, and its device id is then marked as trusted for
        // the same user in the data of the service. Calling this before a new computer signs in is
        // what turns that sign-in into an approval challenge.
        auto c = std::make_unique<Computer>(root(), adminToken());
        const QString id = c->deviceId();
        const auto userId = seed().admin.id;
        service().data().trustDevice(userId, id.toStdString());
        return c;
    }

    // A password sign-in of the admin on a new computer, refused with its challenge.
    Json challengeFor(Computer& newcomer)
    {
        // The refusal arrives as an ApiException whose body carries the challenge. This function
        // returns a value, so it can't use the fatal ASSERT macros; it records the failure and
        // returns an empty object instead, on which a later at("token") throws.
        auto out = kvtest::run(newcomer.api.login(email(seed().admin), pw()));
        const auto failure = out.errorAs<ApiException>();
        EXPECT_TRUE(failure && failure->code == u"approval_required"_s);
        if (!failure || !failure->body)
            return Json::object();
        const Json* c = kv::json::at(*failure->body, "challenge");
        // Returns a copy, since the pointer leads into the body of an exception held by this
        // function.
        return c ? *c : Json::object();
    }
};

std::string s(const QString& q) { return q.toStdString(); }

// The logins a client passed on for the offer to save them, in order.
struct OfferedLogins {
    explicit OfferedLogins(ApiClient& api)
    {
        // The context object is the receiver of the connection, which therefore ends when this
        // struct is destroyed. The lambda keeps the address of the struct; the QObject member
        // rules out copying or moving it.
        QObject::connect(&api, &ApiClient::loginOffered, &context,
                         [this](const QString& email, const QString& password) {
                             logins.push_back(kv::SavedLogin{email, password});
                         });
    }
    QObject context;
    std::vector<kv::SavedLogin> logins;
};

TEST_F(SignInFlowsTest, OfferedSecondFactors)
{
    // The first field is empty when no methods were named at all, which is a different input from
    // an empty list; both must lead to the same offer.
    struct Case {
        std::optional<QStringList> named;
        bool mfaToken;
        bool passkeys;
        QStringList offered;
    };
    // The offer has its own order, so sms before totp comes out as totp before sms. In the third
    // row sms falls away without a token and passkey without passkey support; nothing remains and
    // totp steps in. In the fourth row passkey remains, so totp is not added. An unknown name such
    // as fax is dropped too.
    const Case cases[] = {
        {std::nullopt, true, false, {u"totp"_s}},
        {QStringList{u"sms"_s, u"totp"_s}, true, false, {u"totp"_s, u"sms"_s}},
        {QStringList{u"sms"_s, u"passkey"_s}, false, false, {u"totp"_s}},
        {QStringList{u"sms"_s, u"passkey"_s}, false, true, {u"passkey"_s}},
        {QStringList{u"passkey"_s, u"totp"_s}, true, false, {u"totp"_s}},
        {QStringList{u"fax"_s}, true, false, {u"totp"_s}},
        {QStringList{}, true, false, {u"totp"_s}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kv::offeredSecondFactors(c.named, c.mfaToken, c.passkeys), c.offered);
}

TEST_F(SignInFlowsTest, PasswordSignInLeavesTheSaveOffer)
{
    Computer pc(root());
    FakeOwnerCheck owner;
    OfferedLogins offered(pc.api);
    kv::SignInFlow flow(pc.api, hooks(pc, owner));
    // The spaces around the address must be gone both in the request and in the login offered for
    // saving.
    kvtest::run(flow.submit(u"  "_s + email(seed().admin) + u" "_s, pw()));
    EXPECT_TRUE(pc.api.loggedIn().value());
    EXPECT_FALSE(flow.error());
    EXPECT_FALSE(flow.isBusy());
    EXPECT_EQ(offered.logins, (std::vector<kv::SavedLogin>{{email(seed().admin), pw()}}));
    const auto sent = service().requestsTo("/v1/auth/login").back().jsonBody();
    EXPECT_EQ(sent.at("email"), seed().admin.email);
    // A typed password carries no hint; the saved-login test further down shows the request that
    // does.
    EXPECT_FALSE(sent.contains("auth_hint"));
}

TEST_F(SignInFlowsTest, AuthenticatorSecondFactor)
{
    Computer pc(root());
    FakeOwnerCheck owner;
    auto h = hooks(pc, owner);
    QStringList offered;
    int asked = 0;
    // The handler captures this by reference, so changing it between the two submits changes the
    // answer while flow and handler stay the same.
    QString typed = u"000000"_s;
    h.askSecondFactor = [&](QStringList methods, std::optional<QString> mfa,
                            std::optional<QString>) -> QCoro::Task<std::optional<kv::SecondFactorAnswer>> {
        ++asked;
        offered = methods;
        // The token from the first answer has to reach the handler, because a handler may need it
        // for a request of its own, as the text message test does.
        EXPECT_TRUE(mfa && !mfa->isEmpty());
        co_return kv::SecondFactorAnswer{typed, u"totp"_s};
    };
    OfferedLogins saveOffers(pc.api);
    kv::SignInFlow flow(pc.api, h);
    // A wrong code: the service's message, not signed in.
    kvtest::run(flow.submit(email(seed().totpUser), pw()));
    EXPECT_EQ(offered, QStringList{u"totp"_s});
    EXPECT_FALSE(pc.api.loggedIn().value());
    EXPECT_TRUE(flow.error());
    // The login is offered once a sign-in succeeds, so a password followed by a wrong code must
    // not be offered.
    EXPECT_TRUE(saveOffers.logins.empty());
    // Starting again from the first request with the right code.
    typed = code();
    kvtest::run(flow.submit(email(seed().totpUser), pw()));
    // One question for each submit: the wrong code ended the first attempt instead of asking again
    // within it.
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(pc.api.loggedIn().value());
    EXPECT_FALSE(flow.error());
    EXPECT_EQ(saveOffers.logins.size(), 1u);
    // The code travels in a repeated login request, not in a request of another kind.
    EXPECT_EQ(service().requestsTo("/v1/auth/login").back().jsonBody().at("totp_code"), s(code()));
}

TEST_F(SignInFlowsTest, TextMessageSecondFactor)
{
    useTextMessages(seed().totpUser.email);
    Computer pc(root());
    FakeOwnerCheck owner;
    auto h = hooks(pc, owner);
    QStringList offered;
    QString phone;
    h.askSecondFactor = [&](QStringList methods, std::optional<QString> mfa,
                            std::optional<QString>) -> QCoro::Task<std::optional<kv::SecondFactorAnswer>> {
        offered = methods;
        // The handler itself asks for the text message, with the token it was given, before it
        // returns a code. Without this step the service would have had no request to send one.
        phone = co_await pc.api.requestLoginSms(mfa.value_or(QString()));
        co_return kv::SecondFactorAnswer{code(), u"sms"_s};
    };
    kv::SignInFlow flow(pc.api, h);
    kvtest::run(flow.submit(email(seed().totpUser), pw()));
    EXPECT_EQ(offered, QStringList{u"sms"_s});
    // The number set for this account ends in 123456, and the reply is checked for its last two
    // digits.
    EXPECT_TRUE(phone.endsWith(u"56"_s));
    EXPECT_TRUE(pc.api.loggedIn().value()) << (flow.error() ? s(*flow.error()) : std::string());
    const auto sent = service().requestsTo("/v1/auth/login").back().jsonBody();
    // The method named in the answer selects the field of the request: sms gives sms_code, and
    // totp_code must then be absent.
    EXPECT_EQ(sent.at("sms_code"), s(code()));
    EXPECT_FALSE(sent.contains("totp_code"));
}

TEST_F(SignInFlowsTest, DismissedSecondFactorEndsQuietly)
{
    Computer pc(root());
    FakeOwnerCheck owner;
    auto h = hooks(pc, owner);
    h.askSecondFactor = [](QStringList, std::optional<QString>,
                           std::optional<QString>) -> QCoro::Task<std::optional<kv::SecondFactorAnswer>> {
        // An empty answer stands for a dismissed question. The flow has to stop there, without an
        // error and free for the next attempt.
        co_return std::nullopt;
    };
    kv::SignInFlow flow(pc.api, h);
    kvtest::run(flow.submit(email(seed().totpUser), pw()));
    EXPECT_FALSE(flow.error());
    EXPECT_FALSE(flow.isBusy());
    // The one request is the first, which led to the question; the repeat with a code was not
    // sent.
    EXPECT_EQ(service().requestsTo("/v1/auth/login").size(), 1u);
}

// A second attempt whose answer cannot be read is a failed attempt: the flow is free again,
// says why, and keeps no password to offer for saving.
TEST_F(SignInFlowsTest, AnUnreadableSecondAnswerEndsTheAttempt)
{
    Computer pc(root());
    FakeOwnerCheck owner;
    auto h = hooks(pc, owner);
    h.askSecondFactor = [&](QStringList, std::optional<QString>,
                            std::optional<QString>) -> QCoro::Task<std::optional<kv::SecondFactorAnswer>> {
        // The answer is forced from inside the handler, when the first login request has already
        // been answered. Its count of 1 is therefore spent on the second request; set before
        // submit, it would have replaced the first answer and no question would have come up.
        service().forceAnswer("/v1/auth/login", {.status = 200, .body = Json::object()}, 1);
        co_return kv::SecondFactorAnswer{code(), u"totp"_s};
    };
    OfferedLogins offered(pc.api);
    kv::SignInFlow flow(pc.api, h);
    kvtest::run(flow.submit(email(seed().totpUser), pw()));
    // Two requests prove that the attempt failed on the second answer and not earlier.
    EXPECT_EQ(service().requestsTo("/v1/auth/login").size(), 2u);
    EXPECT_FALSE(flow.isBusy());
    EXPECT_TRUE(flow.error());
    EXPECT_FALSE(pc.api.loggedIn().value());
    EXPECT_TRUE(offered.logins.empty());
}

TEST_F(SignInFlowsTest, ForcedPasswordChange)
{
    // Set before the sign-in, because the client learns of the forced change from the answer to
    // its login.
    mustChangePassword(seed().admin.email);
    Computer pc(root());
    FakeOwnerCheck owner;
    OfferedLogins offered(pc.api);
    kv::SignInFlow flow(pc.api, hooks(pc, owner));
    kvtest::run(flow.submit(email(seed().admin), pw()));
    ASSERT_TRUE(pc.api.loggedIn().value());
    EXPECT_TRUE(pc.api.mustChangePassword().value());
    // The client holds on to the typed password so that the change can send it as the current one
    // without asking for it again.
    EXPECT_EQ(pc.api.pendingPassword(), pw());
    EXPECT_TRUE(offered.logins.empty()); // no save offer after a forced change

    // A wrong current password is refused under "current_password"; the right one works.
    auto wrong = kvtest::run(pc.api.changePassword(u"nope"_s, u"new-secret-1"_s)).errorAs<ApiException>();
    ASSERT_TRUE(wrong);
    EXPECT_FALSE(wrong->fieldMessages(u"current_password"_s).isEmpty());
    // The held password is read as an argument for this call; once the change has succeeded, both
    // it and the flag are gone. The refused change above left it in place.
    auto ok = kvtest::run(pc.api.changePassword(*pc.api.pendingPassword(), u"new-secret-1"_s));
    EXPECT_FALSE(ok.error);
    EXPECT_FALSE(pc.api.mustChangePassword().value());
    EXPECT_FALSE(pc.api.pendingPassword());

    // A fresh client shows that the change took effect in the service and not just in the first
    // client: the new password signs in and no further change is demanded.
    Computer other(root());
    auto again = kvtest::run(other.api.login(email(seed().admin), u"new-secret-1"_s));
    EXPECT_FALSE(again.error);
    EXPECT_FALSE(other.api.mustChangePassword().value());
}

TEST_F(SignInFlowsTest, PasswordReset)
{
    Computer pc(root());
    EXPECT_FALSE(kvtest::run(pc.api.forgotPassword(u"nobody@example.test"_s, u"en"_s)).error);
    // The token is taken straight from the service, in place of the mail that would carry it.
    const std::string token = service().data().issueResetToken(seed().admin.email);
    // Seven characters are too few. The same token succeeds in the next call, so a refused
    // password does not use it up.
    auto shortOne = kvtest::run(
        pc.api.resetPassword(email(seed().admin), u"1234567"_s, u"1234567"_s, QString::fromStdString(token)));
    EXPECT_TRUE(shortOne.errorAs<ApiException>());
    auto done = kvtest::run(
        pc.api.resetPassword(email(seed().admin), u"brand-new-pw"_s, u"brand-new-pw"_s, QString::fromStdString(token)));
    EXPECT_FALSE(done.error);
    EXPECT_FALSE(kvtest::run(pc.api.login(email(seed().admin), u"brand-new-pw"_s)).error);
}

TEST_F(SignInFlowsTest, StaleSavedLoginIsForgotten)
{
    Computer pc(root());
    FakeOwnerCheck owner;
    // The stored password is deliberately wrong, as if it had been changed elsewhere. It must be
    // saved before loadQuickSignIn, which looks for a saved login and fills savedEmail.
    ASSERT_TRUE(*kvtest::run(pc.credentials.save(email(seed().admin), u"an-old-password"_s)).value);
    OfferedLogins offered(pc.api);
    kv::SignInFlow flow(pc.api, hooks(pc, owner));
    kvtest::run(flow.loadQuickSignIn());
    ASSERT_EQ(flow.savedEmail(), email(seed().admin));
    int cleared = 0;
    QObject::connect(&flow, &kv::SignInFlow::passwordCleared, [&] { ++cleared; });

    kvtest::run(flow.signInWithVault(u"why"_s));
    EXPECT_EQ(owner.asked, 1);
    EXPECT_FALSE(pc.api.loggedIn().value());
    // A refused saved login gets its own message. The address disappears from the flow and from
    // the stored credentials as well, so the same wrong password is not tried again.
    EXPECT_EQ(flow.error(), kv::Strings::of(u"da.vault.stale"_s));
    EXPECT_FALSE(flow.savedEmail());
    EXPECT_EQ(cleared, 1);
    EXPECT_FALSE(pc.credentials.savedEmail());
    // The hint marks a request whose password came out of the saved login after the owner check.
    EXPECT_EQ(service().requestsTo("/v1/auth/login").back().jsonBody().at("auth_hint"), "biometric");

    // The hint went with that request only: the password typed next is sent without it.
    kvtest::run(flow.submit(email(seed().admin), pw()));
    EXPECT_TRUE(pc.api.loggedIn().value());
    EXPECT_FALSE(service().requestsTo("/v1/auth/login").back().jsonBody().contains("auth_hint"));
    EXPECT_EQ(offered.logins.size(), 1u) << "only the typed password is offered for saving";
}

TEST_F(SignInFlowsTest, SavedLoginNeedsTheOwnerCheck)
{
    Computer pc(root());
    FakeOwnerCheck owner;
    // The login is saved, but the owner can't be checked, so a found login alone must not be
    // enough to show the button.
    owner.isAvailable = false;
    ASSERT_TRUE(*kvtest::run(pc.credentials.save(email(seed().admin), pw())).value);
    kv::SignInFlow flow(pc.api, hooks(pc, owner));
    kvtest::run(flow.loadQuickSignIn());
    EXPECT_FALSE(flow.savedEmail()); // no button that could never release the password
    // Called although no address is shown: the flow must refuse on its own, with no question to
    // the owner and no request.
    kvtest::run(flow.signInWithVault(u"why"_s));
    EXPECT_EQ(owner.asked, 0);
    EXPECT_TRUE(service().requestsTo("/v1/auth/login").empty());
}

TEST_F(SignInFlowsTest, ThrottledSignInIsNotRetried)
{
    Computer pc(root());
    FakeOwnerCheck owner;
    OfferedLogins offered(pc.api);
    kv::SignInFlow flow(pc.api, hooks(pc, owner));
    // The forced 429 covers one request. A retry would get the ordinary answer and sign in, so a
    // retrying client would fail both the request count and the signed-out check below.
    service().forceAnswer("/v1/auth/login", {.status = 429, .retryAfter = "1"}, 1);
    kvtest::run(flow.submit(email(seed().admin), pw()));
    EXPECT_EQ(service().requestsTo("/v1/auth/login").size(), 1u);
    // Retry-After names one second, and the client must not have waited for it either.
    EXPECT_TRUE(pc.waits.empty());
    EXPECT_TRUE(flow.error());
    EXPECT_FALSE(pc.api.loggedIn().value());
    EXPECT_TRUE(offered.logins.empty());
}

TEST_F(SignInFlowsTest, ApprovalRoundTripCompletesOnce)
{
    // The trusted device has to exist first; without one, the password alone would sign the
    // newcomer in and there would be no challenge.
    auto trusted = trustedAdmin();
    Computer newcomer(root());
    // Both sides take their timers from this clock, so seconds pass when the test calls advance()
    // and the test doesn't have to sit through them.
    FakeClock clock;
    const Json challenge = challengeFor(newcomer);
    kv::LoginApproval wait(newcomer.api, challenge, clock.factory());
    int finished = 0;
    // Success adds 1 and failure 100, so a final sum of 1 proves one success and no failure. A
    // second completion would give 2, a failure at least 100.
    QObject::connect(&wait, &kv::LoginApproval::finished, [&](bool ok) { finished += ok ? 1 : 100; });
    wait.start();
    EXPECT_TRUE(wait.hasDevice());
    EXPECT_FALSE(wait.codeFormShown());
    EXPECT_EQ(wait.clockText(), u"5:00"_s);
    ASSERT_TRUE(wait.number());

    // The trusted computer: a wrong number first, then the right one.
    FakeOwnerCheck owner;
    // The token names the challenge on both computers: the newcomer follows it by its status, and
    // the trusted one loads and answers it.
    const QString token = QString::fromStdString(challenge.at("token").get<std::string>());
    kv::ApproveLogin approve(trusted->api, token, std::nullopt, &owner, clock.factory());
    kvtest::run(approve.start());
    ASSERT_EQ(approve.status(), u"pending"_s);
    ASSERT_EQ(approve.choices().size(), 3);
    EXPECT_FALSE(approve.canApprove());
    // The loop keeps the last choice that differs from the number on the newcomer's screen; any
    // wrong one would do.
    QString wrongChoice;
    for (const auto& c : approve.choices())
        if (c != *wait.number())
            wrongChoice = c;
    approve.select(wrongChoice);
    kvtest::run(approve.approve());
    EXPECT_EQ(approve.error(), kv::Strings::of(u"da.approve.wrong_number"_s));
    // A wrong number clears the selection but leaves the challenge pending, so another number can
    // be chosen.
    EXPECT_FALSE(approve.selected());
    EXPECT_EQ(approve.status(), u"pending"_s);

    // Without the owner's confirmation nothing is sent.
    owner.confirms = false;
    approve.select(*wait.number());
    // The count is taken just before the call and compared afterwards, so requests sent by the
    // earlier attempt don't matter.
    const auto approvals = service().requestsTo("/v1/account/login-challenges/" + s(token) + "/approve").size();
    kvtest::run(approve.approve());
    EXPECT_EQ(service().requestsTo("/v1/account/login-challenges/" + s(token) + "/approve").size(), approvals);
    owner.confirms = true;
    // No number is selected again here: a declined owner check keeps the selection, unlike a wrong
    // number.
    kvtest::run(approve.approve());
    EXPECT_EQ(approve.status(), u"approved"_s);
    EXPECT_EQ(owner.asked, 3); // every approval asked the owner, the wrong number too

    // The next status tick completes; later ticks and a stray complete() do not again.
    clock.advance(std::chrono::seconds(2));
    // The tick sends its request, and the answers arrive through the event loop, so the test has
    // to keep that loop running until the wait has finished.
    ASSERT_TRUE(kvtest::runUntil([&] { return wait.isFinished(); }));
    kvtest::run(wait.complete());
    clock.advance(std::chrono::seconds(10));
    // Late answers are handled before the counts are checked; otherwise a second completion could
    // slip past them.
    kvtest::drainEvents();
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(wait.result(), true);
    EXPECT_TRUE(newcomer.api.loggedIn().value());
    EXPECT_FALSE(wait.timersRunning());
    EXPECT_EQ(service().requestsTo("/v1/auth/login-challenges/" + s(token) + "/complete").size(), 1u);
    // The default makes an absent secret fail in the same way as an empty one.
    for (const auto& r : service().requestsTo("/v1/auth/login-challenges/" + s(token) + "/status"))
        EXPECT_FALSE(r.jsonBody().value("poll_secret", std::string()).empty());
}

// While a password sign-in waits for a trusted device, the typed login stays with the flow: the
// approved sign-in that brings the token in offers it, once; a wait that ends without one
// offers nothing.
TEST_F(SignInFlowsTest, AnApprovedSignInOffersTheTypedLogin)
{
    auto trusted = trustedAdmin();
    for (const bool approved : {false, true}) {
        SCOPED_TRACE(approved);
        Computer newcomer(root());
        FakeOwnerCheck owner;
        OfferedLogins offered(newcomer.api);
        auto h = hooks(newcomer, owner);
        // A token for the same account stands in for the one that a completed approval would
        // bring.
        const QString token = tokenFor(seed().admin.email);
        int waited = 0;
        // This hook takes the place of the approval screen. It adopts the session before it
        // returns true, because by then the client must be signed in for the typed login to be
        // offered.
        h.waitForApproval = [&](Json) -> QCoro::Task<bool> {
            ++waited;
            if (approved)
                co_await newcomer.api.accounts().adoptSession(token);
            co_return approved;
        };
        kv::SignInFlow flow(newcomer.api, h);
        kvtest::run(flow.submit(email(seed().admin), pw()));
        ASSERT_EQ(waited, 1);
        EXPECT_EQ(newcomer.api.loggedIn().value(), approved);
        const std::vector<kv::SavedLogin> typed{{email(seed().admin), pw()}};
        EXPECT_EQ(offered.logins, approved ? typed : std::vector<kv::SavedLogin>());
    }
}

TEST_F(SignInFlowsTest, DenialEndsTheWaitAtTheNextTick)
{
    auto trusted = trustedAdmin();
    Computer newcomer(root());
    FakeClock clock;
    const Json challenge = challengeFor(newcomer);
    kv::LoginApproval wait(newcomer.api, challenge, clock.factory());
    wait.start();
    const QString token = QString::fromStdString(challenge.at("token").get<std::string>());
    // No owner check is passed in, and denying still works: the check guards an approval, not a
    // refusal.
    kv::ApproveLogin approve(trusted->api, token, std::nullopt, nullptr, clock.factory());
    kvtest::run(approve.start());
    kvtest::run(approve.deny());
    EXPECT_EQ(approve.status(), u"denied"_s);

    clock.advance(std::chrono::seconds(2));
    ASSERT_TRUE(kvtest::runUntil([&] { return wait.status() == u"denied"_s; }));
    EXPECT_FALSE(wait.timersRunning());
    EXPECT_FALSE(wait.isFinished()); // the ended view waits for "back"
    // The result is set by back(), not by the denial, so the newcomer can read why the wait ended
    // before the view closes.
    wait.back();
    EXPECT_EQ(wait.result(), false);
    EXPECT_FALSE(newcomer.api.loggedIn().value());
    // A denied challenge must not be completed, not even by the tick that brought the news.
    EXPECT_TRUE(service().requestsTo("/v1/auth/login-challenges/" + s(token) + "/complete").empty());
}

TEST_F(SignInFlowsTest, CodeInsteadOfTheTrustedDevice)
{
    auto trusted = trustedAdmin();
    Computer newcomer(root());
    FakeClock clock;
    kv::LoginApproval wait(newcomer.api, challengeFor(newcomer), clock.factory());
    wait.start();
    wait.showCodeForm();
    // The hint to ask for a code is shown until an email has been sent; after that the info text
    // takes its place.
    EXPECT_TRUE(wait.showsAskCodeHint());
    kvtest::run(wait.sendEmail());
    EXPECT_TRUE(wait.info());
    EXPECT_FALSE(wait.showsAskCodeHint());
    // A wrong code leaves an error, and the wait stays open for another try.
    kvtest::run(wait.verify(u"999999"_s));
    EXPECT_TRUE(wait.error());
    EXPECT_FALSE(wait.isFinished());
    // The spaces must be trimmed before the code is sent. The trusted computer does nothing in
    // this test, so the code alone completes the sign-in.
    kvtest::run(wait.verify(u" "_s + code() + u" "_s));
    EXPECT_EQ(wait.result(), true);
    EXPECT_TRUE(newcomer.api.loggedIn().value());
}

TEST_F(SignInFlowsTest, ApproveLoginExpiresLocally)
{
    auto trusted = trustedAdmin();
    FakeClock clock;
    Json given = Json::object();
    // No seconds_left is given here, and the first tick then already ends the challenge.
    given["status"] = "pending";
    given["choices"] = Json::array({"11", "22"});
    kv::ApproveLogin approve(trusted->api, u"unknown-token"_s, given, nullptr, clock.factory());
    kvtest::run(approve.start()); // the load fails; the given challenge stays shown
    EXPECT_FALSE(approve.loadError());
    approve.tick();
    EXPECT_EQ(approve.status(), u"expired"_s);
    EXPECT_TRUE(service().requestsTo("/v1/account/login-challenges/unknown-token/approve").empty());

    // The tick that brings the clock to zero is the one that ends the challenge.
    given["seconds_left"] = 2;
    kv::ApproveLogin counted(trusted->api, u"unknown-token"_s, given, nullptr, clock.factory());
    kvtest::run(counted.start());
    counted.tick();
    // The count runs from 2 to 1, still pending, and then from 1 to 0, expired on that same tick.
    // Waiting for a further tick would show a pending challenge with no time left.
    EXPECT_EQ(counted.secondsLeft(), 1);
    EXPECT_EQ(counted.status(), u"pending"_s);
    counted.tick();
    EXPECT_EQ(counted.secondsLeft(), 0);
    EXPECT_EQ(counted.status(), u"expired"_s);
}

TEST_F(SignInFlowsTest, DeviceSessionPollsEvery12SecondsAndAnnouncesOnce)
{
    auto trusted = trustedAdmin();
    FakeClock clock;
    RecordingNotifier notices;
    FakeOwnerCheck owner;
    std::vector<QString> opened;
    // The gate keeps the approval screen open for as long as the test needs, so that later
    // challenges arrive while a screen is up.
    auto screen = std::make_shared<kv::Gate>();
    bool locked = false;
    kv::DeviceSession::Hooks h;
    // The captures of a coroutine lambda live in the lambda object and not in the coroutine, so
    // the hook has to outlive the wait inside it. The token is taken by value and stays valid
    // across that wait.
    h.openApproval = [&, screen](QString token, std::optional<Json>) -> QCoro::Task<void> {
        opened.push_back(token);
        co_await screen->wait(std::chrono::minutes(5));
    };
    h.locked = [&] { return locked; };
    h.notifier = &notices;
    h.ownerCheck = &owner;
    h.vault = &trusted->credentials;
    h.tickers = clock.factory();
    // Pauses return at once, so the session's own delays cost the test no time.
    h.sleep = [](std::chrono::milliseconds) -> QCoro::Task<void> { co_return; };
    kv::DeviceSession session(trusted->api, h);

    Computer first(root());
    // This challenge is pending before the session starts, so the first poll must find it.
    challengeFor(first);
    session.start();
    ASSERT_TRUE(kvtest::runUntil([&] { return notices.shown.size() == 1; }));
    EXPECT_EQ(service().requestsTo("/v1/account/devices/register").size(), 1u);
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_TRUE(session.isApprovalOpen());
    const auto polls = [&] { return service().requestsTo("/v1/account/login-challenges").size(); };
    // The clock has not moved yet: starting the session polls at once, without waiting for the
    // first interval.
    EXPECT_EQ(polls(), 1u);

    // Two more attempts: nothing until 12 s have passed; then two notices and no second screen.
    Computer second(root());
    Computer third(root());
    challengeFor(second);
    challengeFor(third);
    // Eleven seconds bring no request and the twelfth brings one, which pins the interval from
    // both sides.
    clock.advance(std::chrono::seconds(11));
    EXPECT_EQ(polls(), 1u);
    clock.advance(std::chrono::seconds(1));
    ASSERT_TRUE(kvtest::runUntil([&] { return notices.shown.size() == 3; }));
    EXPECT_EQ(polls(), 2u);
    // The open screen blocks a second one, yet both new challenges are still announced: one notice
    // before plus two now makes three.
    EXPECT_EQ(opened.size(), 1u);

    // Still pending at the next poll: not announced again, even after the screen closed.
    screen->open();
    ASSERT_TRUE(kvtest::runUntil([&] { return !session.isApprovalOpen(); }));
    clock.advance(std::chrono::seconds(12));
    ASSERT_TRUE(kvtest::runUntil([&] { return polls() == 3u; }));
    // The service counts a request before the client has dealt with the answer, so the remaining
    // events must run before the absence of new notices means something.
    kvtest::drainEvents();
    EXPECT_EQ(notices.shown.size(), 3u);
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_EQ(notices.shown[0].title, kv::Strings::of(u"da.push.title"_s));
    // The placeholder must have been replaced by the name of the device.
    EXPECT_FALSE(notices.shown[1].body.contains(u"{device}"_s));

    // Clicking a notice opens its screen, but not while the app is locked.
    locked = true;
    // A click while locked is dropped, not kept for later: after unlocking and one more click the
    // total is 2, not 3.
    notices.shown[1].onClick();
    EXPECT_EQ(opened.size(), 1u);
    locked = false;
    notices.shown[1].onClick();
    EXPECT_EQ(opened.size(), 2u);
    screen->open();

    // Signing out stops the poll and forgets what was seen.
    kv::ApiClientTestAccess::setLoggedIn(trusted->api, false);
    EXPECT_FALSE(session.isPolling());
    EXPECT_TRUE(session.seenChallenges().isEmpty());
    // Sixty seconds would hold five intervals, and the count still stays at 3.
    clock.advance(std::chrono::seconds(60));
    EXPECT_EQ(polls(), 3u);
    session.stop();
}

TEST_F(SignInFlowsTest, DeviceSessionSkipsChallengesWithoutTextToken)
{
    Computer pc(root(), adminToken());
    FakeClock clock;
    RecordingNotifier notices;
    std::vector<QString> opened;
    kv::DeviceSession::Hooks h;
    h.openApproval = [&](QString token, std::optional<Json>) -> QCoro::Task<void> {
        opened.push_back(token);
        co_return;
    };
    h.notifier = &notices;
    h.tickers = clock.factory();
    FakeOwnerCheck owner;
    h.ownerCheck = &owner;
    h.vault = &pc.credentials;
    kv::DeviceSession session(pc.api, h);
    Json body = Json::object();
    body["can_approve"] = true;
    // The first three entries have no token, a number and an empty text; each must be skipped
    // without stopping the loop, so that the fourth still gets its notice and its screen.
    body["data"] = Json::array({Json{{"device_label", "no token"}}, Json{{"token", 42}, {"device_label", "number"}},
                                Json{{"token", ""}}, Json{{"token", "ok-1"}, {"device_label", "<b>PC & co</b>"}}});
    // No count is given, so this answer stays in force until clearFaults() removes it.
    service().forceAnswer("/v1/account/login-challenges", {.status = 200, .body = body});
    // The session isn't started here; calling poll() directly runs one round without timers.
    kvtest::run(session.poll());
    ASSERT_EQ(notices.shown.size(), 1u);
    EXPECT_EQ(opened, std::vector<QString>{u"ok-1"_s});
    EXPECT_TRUE(notices.shown[0].body.contains(u"<b>PC & co</b>"_s)); // escaped by the notifier, not here

    // "can_approve" false shows nothing whatever "data" holds.
    body["can_approve"] = false;
    // A token not used before, so the silence can't be explained by a challenge that was already
    // announced.
    body["data"] = Json::array({Json{{"token", "ok-2"}}});
    // The earlier forced answer is removed first so that the new one is the one served.
    service().clearFaults();
    service().forceAnswer("/v1/account/login-challenges", {.status = 200, .body = body});
    kvtest::run(session.poll());
    EXPECT_EQ(notices.shown.size(), 1u);
}

TEST_F(SignInFlowsTest, SaveOfferOnlyWithTheOwnerCheck)
{
    for (const bool available : {false, true}) {
        Computer pc(root());
        FakeOwnerCheck owner;
        owner.isAvailable = available;
        int asked = 0;
        kv::DeviceSession::Hooks h;
        // The hook says yes at once, so in the available case the login must go on to be saved.
        h.askSave = [&](QString) -> QCoro::Task<std::optional<bool>> {
            ++asked;
            co_return true;
        };
        h.ownerCheck = &owner;
        h.vault = &pc.credentials;
        FakeClock clock;
        h.tickers = clock.factory();
        h.sleep = [](std::chrono::milliseconds) -> QCoro::Task<void> { co_return; };
        kv::DeviceSession session(pc.api, h);
        // The session must be running before the sign-in, because the offer is made during it and
        // would otherwise find nobody to take it.
        session.start();
        kv::SignInFlow flow(pc.api, hooks(pc, owner));
        kvtest::run(flow.submit(email(seed().admin), pw()));
        // Without the check nothing may ask; a short look is enough to see it does not.
        kvtest::runUntil([&] { return asked > 0; }, available ? kvtest::kWaitCapMs : 300);
        EXPECT_EQ(asked, available ? 1 : 0);
        if (available) {
            // Saving happens after the question has been answered, so a question asked does not
            // mean that the login is stored yet.
            EXPECT_TRUE(kvtest::runUntil([&] { return pc.credentials.savedEmail().has_value(); }));
        }
        // Stopping and then draining keeps events of this round from running into the next, where
        // the objects of this one are gone.
        session.stop();
        kvtest::drainEvents();
    }
}

TEST_F(SignInFlowsTest, SignOnForTheSameUserKeepsTheSession)
{
    Computer pc(root(), adminToken());
    // Loads the signed-in user, so that the flow has someone to compare the incoming user with.
    kvtest::run(pc.api.me());
    const auto before = pc.api.token();
    const std::string ticket = service().data().issueSignOnToken(seed().admin.email);
    int asked = 0;
    kv::SsoFlow::Hooks h;
    h.gateOpen = [] { return true; };
    // The hook would agree to a replacement, so a flow that asked wrongly would show up both in
    // the count and in a changed token.
    h.confirmReplace = [&](kv::CurrentUser, kv::CurrentUser) -> QCoro::Task<bool> {
        ++asked;
        co_return true;
    };
    kv::SsoFlow flow(pc.api, QString::fromStdString(ticket), h);
    int done = 0;
    QObject::connect(&flow, &kv::SsoFlow::done, [&] { ++done; });
    kvtest::run(flow.run());
    EXPECT_EQ(done, 1);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(pc.api.token(), before);
    EXPECT_TRUE(pc.api.loggedIn().value());
    // The new session was given back to the service.
    const auto logouts = service().requestsTo("/v1/auth/logout");
    ASSERT_EQ(logouts.size(), 1u);
    // The logout must carry another token than the one in use. With the old token it would end the
    // session that the client keeps.
    EXPECT_NE(logouts[0].header("Authorization"), std::optional<std::string>("Bearer " + s(*before)));
}

TEST_F(SignInFlowsTest, SignOnForAnotherUserAsksFirst)
{
    for (const bool accept : {false, true}) {
        // Both rounds share one service, and each expects exactly one logout, so the requests of
        // the first round must be cleared.
        service().clearRequests();
        Computer pc(root(), adminToken());
        kvtest::run(pc.api.me());
        const auto before = pc.api.token();
        const std::string ticket = service().data().issueSignOnToken(seed().collaborator.email);
        QString incomingEmail;
        kv::SsoFlow::Hooks h;
        h.confirmReplace = [&](kv::CurrentUser current, kv::CurrentUser incoming) -> QCoro::Task<bool> {
            EXPECT_EQ(current.email, email(seed().admin));
            incomingEmail = incoming.email;
            co_return accept;
        };
        kv::SsoFlow flow(pc.api, QString::fromStdString(ticket), h);
        kvtest::run(flow.run());
        // Refusing is a regular end too: the state is Done either way, and replacementRefused()
        // tells the two apart.
        EXPECT_EQ(flow.state(), kv::SsoFlow::State::Done);
        EXPECT_EQ(incomingEmail, email(seed().collaborator));
        EXPECT_EQ(flow.replacementRefused(), !accept);
        // One of the two sessions is given up in either case: the old one when the user accepts,
        // the incoming one when the user refuses. The header checks below tell which.
        ASSERT_EQ(service().requestsTo("/v1/auth/logout").size(), 1u);
        if (accept) {
            EXPECT_NE(pc.api.token(), before);
            EXPECT_EQ(pc.api.user()->email, email(seed().collaborator));
            EXPECT_EQ(service().requestsTo("/v1/auth/logout")[0].header("Authorization"), "Bearer " + s(*before));
        } else {
            EXPECT_EQ(pc.api.token(), before);
            EXPECT_EQ(pc.api.user()->email, email(seed().admin));
            EXPECT_NE(service().requestsTo("/v1/auth/logout")[0].header("Authorization"), "Bearer " + s(*before));
            // The session in use still works.
            EXPECT_FALSE(kvtest::run(pc.api.me()).error);
        }
    }
}

TEST_F(SignInFlowsTest, SignOnWaitsForTheAppLockGate)
{
    Computer pc(root());
    const std::string ticket = service().data().issueSignOnToken(seed().admin.email);
    bool open = false;
    kv::SsoFlow::Hooks h;
    h.gateOpen = [&] { return open; };
    kv::SsoFlow flow(pc.api, QString::fromStdString(ticket), h);
    // With the gate closed, run() returns without sending the exchange, so the ticket isn't spent
    // and can still be used later.
    kvtest::run(flow.run());
    EXPECT_EQ(flow.state(), kv::SsoFlow::State::WaitingForGate);
    EXPECT_TRUE(service().requestsTo("/v1/auth/sso/exchange").empty());
    // A change signal is not taken as an open gate: the flow asks gateOpen again and stays put
    // while it says no.
    flow.gateChanged();
    EXPECT_TRUE(service().requestsTo("/v1/auth/sso/exchange").empty());
    open = true;
    flow.gateChanged();
    // gateChanged() leaves no task to await here, so the test runs the event loop until the
    // exchange has come through.
    ASSERT_TRUE(kvtest::runUntil([&] { return flow.state() == kv::SsoFlow::State::Done; }));
    EXPECT_TRUE(pc.api.loggedIn().value());
}

TEST_F(SignInFlowsTest, SignOnSecondFactorAndInvalidTickets)
{
    Computer pc(root());
    const std::string ticket = service().data().issueSignOnToken(seed().totpUser.email);
    // With no hooks at all the flow goes straight to the exchange; an unset gateOpen doesn't hold
    // it back.
    kv::SsoFlow flow(pc.api, QString::fromStdString(ticket), {});
    kvtest::run(flow.run());
    ASSERT_EQ(flow.state(), kv::SsoFlow::State::SecondFactor);
    // A wrong code reports an error on the field and keeps the state, so the next code continues
    // the same sign-on without a new ticket.
    kvtest::run(flow.submitTotp(u"000000"_s));
    EXPECT_EQ(flow.state(), kv::SsoFlow::State::SecondFactor);
    EXPECT_TRUE(flow.fieldError());
    kvtest::run(flow.submitTotp(code()));
    EXPECT_EQ(flow.state(), kv::SsoFlow::State::Done);
    EXPECT_TRUE(pc.api.loggedIn().value());

    // A used token: the failure view.
    Computer other(root());
    // The ticket was spent by the first flow, so a second client can't sign in with it.
    kv::SsoFlow again(other.api, QString::fromStdString(ticket), {});
    kvtest::run(again.run());
    EXPECT_EQ(again.state(), kv::SsoFlow::State::Failed);
    EXPECT_FALSE(other.api.loggedIn().value());
}

TEST(DesktopNotifierText, BodiesAreEscapedForMarkup)
{
    // An ampersand must be escaped once. Were it replaced after the angle brackets, the ampersands
    // of their entities would be escaped again. Double quotes stay as they are.
    EXPECT_EQ(kv::FreedesktopNotifier::escapeBody(u"<b>A & B</b> \"x\""_s), u"&lt;b&gt;A &amp; B&lt;/b&gt; \"x\""_s);
}

TEST(LoginApprovalClock, Text)
{
    // 300 seconds are 5 full minutes, and 65 are 1 minute and 5 seconds. The seconds are padded to
    // two digits, the minutes are not, and zero still shows a full clock.
    EXPECT_EQ(kv::LoginApproval::clockText(300), u"5:00"_s);
    EXPECT_EQ(kv::LoginApproval::clockText(65), u"1:05"_s);
    EXPECT_EQ(kv::LoginApproval::clockText(0), u"0:00"_s);
}

} // namespace
