/*
 * Feeds hand-written JSON to the readers of assistant status, tokens and policy and pins the
 * values that come out, including for entries of the wrong type. The policy tests share one
 * fixture and keep to an order: read, recompute the effective levels, then change or compare. A
 * refusal by the service is played by assigning a kept copy back. The role labels depend on the
 * process-wide locale, so that test sets it before it compares texts.
 */
#include <gtest/gtest.h>

#include "features/developer_access/logic/assistant_records.h"
#include "l10n/app_locale.h"

using namespace Qt::StringLiterals;
using namespace kv;
using namespace kv::developer;

namespace {

QStringList tokensOf(const McpStatus& status)
{
    QStringList out;
    for (const McpFirmStatus& firm : status.firms)
        out << firm.token;
    return out;
}

// The members cover an id sent as text, an id that is no number, an unknown override, a role
// without a level and a bare 7, which yields no member. role_order leaves out admin although roles
// names it; the reader is expected to append it.
const char* kPolicy = R"({"enabled":true,"roles":{"admin":"write","member":"read"},"role_order":["member","intern"],
  "members":[{"user_id":"3","name":"Ana","role":"member","override":"write"},{"user_id":"abc","role":"admin","override":"all"},
             {"user_id":8,"email":"bob@firm.be","role":"intern"},7],"can_manage":true})";

} // namespace

TEST(AssistantStatus, FirmFirstDefaultsAndNumbers)
{
    const Json answer =
        Json::parse(R"({"firms":[{"token":"f1","name":"One"},{"token":"f2","enabled":true,"my_level":"write"},
        3,{"token":"f3","enabled":"true","my_level":"admin"}],"has_access":false,"independent_dossiers":"3"})");
    // The second argument picks the firm to put first: f2 moves ahead of f1 and f3, which keep
    // their order. The third is the address used when the answer has no server_url. The bare 3
    // yields no firm.
    const McpStatus status = readStatus(answer, u"f2"_s, u"https://mcp.example.be/mcp"_s);
    EXPECT_EQ(status.serverUrl, u"https://mcp.example.be/mcp"_s);
    EXPECT_EQ(tokensOf(status), (QStringList{u"f2"_s, u"f1"_s, u"f3"_s}));
    EXPECT_EQ(status.firms[0].shownLevel(), u"write"_s);
    EXPECT_EQ(status.firms[1].myLevel, u"off"_s);
    // A firm that keeps the assistant off shows no access, whatever the level says.
    EXPECT_FALSE(status.firms[2].enabled);
    EXPECT_EQ(status.firms[2].shownLevel(), u"off"_s);
    EXPECT_TRUE(status.noAccess);
    EXPECT_EQ(status.independentDossiers, 3);

    const McpStatus empty = readStatus(Json::parse(R"({"server_url":"https://x.be/mcp","has_access":false,
        "independent_dossiers":"abc"})"),
                                       QString(), u"d"_s);
    EXPECT_EQ(empty.serverUrl, u"https://x.be/mcp"_s);
    // has_access is false here too, but this answer carries no firms, and noAccess then stays
    // false.
    EXPECT_FALSE(empty.noAccess);
    EXPECT_EQ(empty.independentDossiers, 0);
    EXPECT_EQ(levelKey(u"admin"_s), u"mcp.level.off"_s);
    EXPECT_EQ(levelKey(u"read"_s, true), u"mcp.level_short.read"_s);
    AppLocale::instance().set(u"en"_s);
    EXPECT_EQ(roleLabel(u"member"_s), u"Member"_s);
    EXPECT_EQ(roleLabel(u"stagiaire"_s), u"stagiaire"_s);
    // French is what later tests in the same process will find; the locale set earlier is not
    // remembered.
    AppLocale::instance().set(u"fr"_s);
}

TEST(AssistantTokens, KindsScopesAndLabels)
{
    const McpToken oauth = McpToken::read(
        Json::parse(R"({"id":5,"kind":"oauth","name":"n","client_name":"Claude","scopes":["read","write"]})"));
    EXPECT_EQ(oauth.id, u"5"_s);
    EXPECT_TRUE(oauth.isOauth());
    EXPECT_TRUE(oauth.canWrite());
    EXPECT_EQ(oauth.label(), u"Claude"_s);
    const McpToken personal =
        McpToken::read(Json::parse(R"({"name":"Cli","client_name":"X","scopes":"write","companies":"all"})"));
    EXPECT_FALSE(personal.isOauth());
    // A scopes value that is text and not a list grants no writing: it falls back to read alone.
    // The text in companies is dropped in the same way.
    EXPECT_EQ(personal.scopes, QStringList{u"read"_s});
    EXPECT_EQ(personal.label(), u"Cli"_s);
    EXPECT_FALSE(personal.companies);
    EXPECT_TRUE(personal.id.isEmpty());
}

TEST(AssistantPolicy, ReadsRoleOrderMembersAndRecomputes)
{
    McpPolicy policy = McpPolicy::read(Json::parse(kPolicy));
    EXPECT_EQ(policy.roleOrder, (QStringList{u"member"_s, u"intern"_s, u"admin"_s}));
    ASSERT_EQ(policy.members.size(), 3u);
    EXPECT_EQ(policy.members[0].userId, 3);
    EXPECT_EQ(policy.members[1].userId, 0);
    EXPECT_FALSE(policy.members[1].override); // "all" is no level: follows the role
    EXPECT_EQ(policy.members[2].effective, u"off"_s);
    // An override beats the role: Ana's role gives read, her override makes it write. The second
    // member has no valid override and gets write from admin.
    policy.recompute();
    EXPECT_EQ(policy.members[0].effective, u"write"_s);
    EXPECT_EQ(policy.members[1].effective, u"write"_s);
    EXPECT_EQ(policy.members[2].effective, u"off"_s); // a role the policy names no level for
    EXPECT_EQ(McpPolicy::read(policy.toJson()), policy);
    policy.enabled = false;
    policy.recompute();
    for (const McpMember& member : policy.members)
        EXPECT_EQ(member.effective, u"off"_s);
}

TEST(AssistantPolicy, EachChangeHasOneBodyAndTheKeptCopyRollsBack)
{
    struct Case {
        PolicyChange change;
        const char* body;
        QString ana; // Ana's level once the change is shown
    };
    // Ana starts at write through her override. Turning her role off therefore leaves her at
    // write, while removing the override drops her to the role's read.
    const Case cases[] = {
        {enableChange(false), R"({"enabled":false})", u"off"_s},
        {roleChange(u"member"_s, u"off"_s), R"({"roles":{"member":"off"}})", u"write"_s},
        {memberChange(3, std::nullopt), R"({"overrides":{"3":null}})", u"read"_s},
        {memberChange(3, u"off"_s), R"({"overrides":{"3":"off"}})", u"off"_s},
    };
    for (const Case& c : cases) {
        McpPolicy shown = McpPolicy::read(Json::parse(kPolicy));
        shown.recompute();
        const McpPolicy kept = McpPolicy::read(shown.toJson());
        EXPECT_EQ(c.change.body.dump(), c.body);
        c.change.applyTo(shown);
        EXPECT_EQ(shown.members[0].effective, c.ana) << c.body;
        // This must hold even when Ana's level is unchanged, as in the role case, so the
        // comparison has to cover the roles as well.
        EXPECT_NE(shown, kept) << c.body;
        shown = kept; // the service refused: the copy comes back whole
        EXPECT_EQ(shown.members[0].effective, u"write"_s);
    }
}
