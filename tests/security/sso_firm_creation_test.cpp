// A sign-on link of someone who has no account yet: the exchange offers the creation of the
// firm, "create-firm" opens the session of the new account once, and a spent ticket fails.
#include <gtest/gtest.h>

#include "l10n/app_locale.h"
#include "security/device_identity.h"
#include "security/sso_flow.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "services/endpoints/accounts.h"
#include "signin/signin_service.h"
#include "support/memory_secret_store.h"
#include "support/run_task.h"
#include "support/test_service_fixture.h"
#include "support/wait.h"
#include "util/demo_mode.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;
using kv::Json;

namespace {

// One computer with its own vault, preferences, identity and client, so several in one test share
// nothing but the service. The order of the fields matters: identity is built from vault and
// prefs, and api from all three.
struct Workstation {
    // The last argument is the starting session token; with none, the client begins signed out.
    explicit Workstation(const QString& root)
        : identity(vault, prefs), api(kv::ApiClient::dioFor(root), prefs, vault, identity, std::nullopt)
    {}
    // Waits for running requests while the members still exist. They are destroyed after this
    // body, and an answer arriving later would reach a client that is gone.
    ~Workstation()
    {
        kvtest::runUntil([this] { return api.httpClient()->inFlight() == 0; });
    }
    kvtest::MemorySecretStore vault;
    kv::Preferences prefs;
    kv::DeviceIdentity identity;
    kv::ApiClient api;
};

class SsoFirmCreationTest : public kvtest::TestServiceTest {
protected:
    // The locale is one object for the whole process, so each test sets it again instead of
    // relying on what ran before.
    void SetUp() override { kv::AppLocale::instance().code.set(u"en"_s); }
    // Cuts exactly three characters, the length of "/v1". A base address with another ending would
    // give a wrong root.
    QString root() const { return baseUrl().chopped(3); }
    QString newcomerToken()
    {
        return QString::fromStdString(
            service().data().issueNewcomerSignOnToken("nadia@cabinet-neuf.test", "Nadia Peeters", "Cabinet Neuf"));
    }
};

TEST_F(SsoFirmCreationTest, ProposalThenCreationOpensTheNewSession)
{
    Workstation pc(root());
    kv::SsoFlow flow(pc.api, newcomerToken(), {});
    kvtest::run(flow.run());
    // Fatal checks, because the proposal is read through the optional just below.
    ASSERT_EQ(flow.state(), kv::SsoFlow::State::FirmProposal);
    ASSERT_TRUE(flow.hasFirmTicket());
    ASSERT_TRUE(flow.firmProposal());
    const Json& proposal = *flow.firmProposal();
    EXPECT_EQ(proposal.value("email", std::string()), "nadia@cabinet-neuf.test");
    ASSERT_TRUE(proposal.at("firms").is_array());
    EXPECT_EQ(proposal.at("firms").at(0).value("name", std::string()), "Cabinet Neuf");
    // The exchange alone signs nobody in; the session opens with createFirm().
    EXPECT_FALSE(pc.api.loggedIn().value());

    int done = 0;
    // Connected after run(), so the counter sees just what createFirm() emits.
    QObject::connect(&flow, &kv::SsoFlow::done, [&] { ++done; });
    kvtest::run(flow.createFirm());
    EXPECT_EQ(flow.state(), kv::SsoFlow::State::Done);
    EXPECT_EQ(done, 1);
    ASSERT_TRUE(pc.api.loggedIn().value());
    ASSERT_TRUE(pc.api.user());
    EXPECT_EQ(pc.api.user()->email, u"nadia@cabinet-neuf.test"_s);
    ASSERT_EQ(pc.api.user()->firms.size(), 1u);
    EXPECT_EQ(pc.api.user()->firms[0].name, u"Cabinet Neuf"_s);

    // The request carried the ticket and this computer's identity, never the sign-on token.
    const auto creations = service().requestsTo("/v1/auth/sso/create-firm");
    ASSERT_EQ(creations.size(), 1u);
    const Json body = creations[0].jsonBody();
    EXPECT_FALSE(body.value("ticket", std::string()).empty());
    EXPECT_EQ(body.value("platform", std::string()), "macos");
    EXPECT_FALSE(body.contains("token"));
}

TEST_F(SsoFirmCreationTest, TicketsAndTokensServeOnce)
{
    const QString token = newcomerToken();
    Workstation first(root());
    kv::SsoFlow flow(first.api, token, {});
    kvtest::run(flow.run());
    ASSERT_EQ(flow.state(), kv::SsoFlow::State::FirmProposal);

    // The same link a second time: no proposal any more.
    Workstation second(root());
    // This client has its own stores, so the failure must come from the service having used up the
    // token, not from anything the first client remembers.
    kv::SsoFlow again(second.api, token, {});
    kvtest::run(again.run());
    EXPECT_EQ(again.state(), kv::SsoFlow::State::Failed);

    // The failed second exchange must not spoil the ticket the first flow already holds.
    kvtest::run(flow.createFirm());
    ASSERT_TRUE(first.api.loggedIn().value());
    const auto users = service().data().accountsWithEmail("nadia@cabinet-neuf.test");
    EXPECT_EQ(users, 1);

    // The spent ticket, sent again, is refused without a second account.
    const auto creations = service().requestsTo("/v1/auth/sso/create-firm");
    ASSERT_EQ(creations.size(), 1u);
    Workstation third(root());
    const QString ticket = QString::fromStdString(creations[0].jsonBody().value("ticket", std::string()));
    // Calls the endpoint directly, since a new flow would first need a token that can still be
    // exchanged.
    auto refused = kvtest::run(third.api.sso().ssoCreateFirm(ticket));
    const auto failure = refused.errorAs<kv::ApiException>();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code, u"sso_invalid"_s);
    EXPECT_FALSE(third.api.loggedIn().value());
}

} // namespace
