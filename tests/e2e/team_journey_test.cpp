// A new user, as the firm's administrator, opens the team from the dossier list: the page reads
// the firm once and lists its members; the dossier list reads the firm's link requests above its
// dossiers; Escape leads back to the list, which reads its dossiers again. On the team, the admin
// invites a member, gives another the admin role and hands a member a temporary password, shown
// once, after the e-mail could not go out. What the program shows is read from its "kv.ui" lines
// ("team shown <n> members <m> dossiers"), what it sent from the service's request log.
#include "program_test.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>

namespace kv::e2e {
namespace {

class TeamJourney : public ProgramTest {};

TEST_F(TeamJourney, TheTeamOpensFromTheDossierListAndLeadsBack)
{
    auto program = start();
    signInToTheDossierList(*program);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(waitUntil([&] { return service.saw("GET", "^/v1/firms/[^/]+/link-requests$"); }))
        << "the list never read the link requests";
    qsizetype before = program->logCount();
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("team"), 60)) << "Tab never reached the button";
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: team shown \\d+ members \\d+ dossiers"), before))
        << "the team never showed; log in " << program->logFile().toStdString();
    EXPECT_TRUE(service.saw("GET", "^/v1/firms/[^/]+$"));
    screenshotOnceSettled(QStringLiteral("team-members"));
    before = program->logCount();
    desktop.key(QStringLiteral("Escape"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route closed "), before))
        << "Escape did not leave the team; log in " << program->logFile().toStdString();
}

TEST_F(TeamJourney, TheAdminInvitesAMemberChangesARoleAndHandsOutATemporaryPassword)
{
    auto program = start({}, QStringLiteral("team-admin"));
    signInToTheDossierList(*program);
    if (HasFatalFailure())
        return;
    qsizetype before = program->logCount();
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("team"), 60)) << "Tab never reached the button";
    desktop.key(QStringLiteral("space"));
    const QString shown = QStringLiteral("kv\\.ui: team shown (\\d+) members");
    ASSERT_TRUE(program->waitForLog(shown, before)) << "the team never showed";
    const int members = lastLogCapture(*program, shown, before).toInt();
    ASSERT_GT(members, 1);

    // A new member: e-mail, name and a first password; the team is read again with one more.
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("addMember/"), 80)) << "Tab never reached the add button";
    before = program->logCount();
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route opened memberDialog"), before));
    // The e-mail field takes the focus as the dialog opens.
    ASSERT_TRUE(tabUntil(
        *program, [](const QString& names) { return names.startsWith(QStringLiteral("email/")); }, before, 10))
        << "the e-mail field was never reached";
    desktop.type(QStringLiteral("lotte.peeters@fidu-delvaux.test"));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("name/"), 5));
    desktop.type(QStringLiteral("Lotte Peeters"));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("password/"), 5));
    desktop.type(QStringLiteral("Bienvenue-2026!"));
    screenshotOnceSettled(QStringLiteral("team-add-member"));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("save/"), 20)) << "Tab never reached Create";
    before = program->logCount();
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(waitUntil([&] { return service.saw("POST", "^/v1/firms/[^/]+/members$"); }))
        << "the member was not added; log in " << program->logFile().toStdString();
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: team shown %1 members").arg(members + 1), before))
        << "the team was not read again with the new member";

    // Marc, a manager, becomes an admin, after the question.
    const std::string firmPath = [&] {
        std::string path;
        for (const auto& r : service.requests())
            if (r.method == "GET" && std::regex_match(r.path, std::regex("^/v1/firms/[^/]+$")))
                path = r.path.substr(3);
        return path;
    }();
    ASSERT_FALSE(firmPath.empty()) << "the firm was never read";
    const auto memberOf = [&](const std::function<bool(const nlohmann::json&)>& wanted) -> std::int64_t {
        const nlohmann::json firm = service.getAs(kAdmin.toStdString(), kPassword.toStdString(), firmPath);
        const nlohmann::json& data = firm.contains("data") ? firm["data"] : firm;
        for (const auto& m : data.value("members", nlohmann::json::array()))
            if (wanted(m))
                return m.value("id", std::int64_t(0));
        return 0;
    };
    const std::int64_t marc =
        memberOf([](const nlohmann::json& m) { return m.value("email", "") == "marc.dupuis@fidu-delvaux.test"; });
    ASSERT_NE(marc, 0);
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("role/(\\S*/)?member_%1/").arg(marc), 120))
        << "Tab never reached Marc's role";
    before = program->logCount();
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route opened roleMenu"), before));
    desktop.key(QStringLiteral("Down"));
    desktop.key(QStringLiteral("Return"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route opened roleConfirm"), before))
        << "no question before the role changed";
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("confirm/"), 10));
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(waitUntil([&] {
        return service.saw("PATCH", "^/v1/firms/[^/]+/members/" + std::to_string(marc) + "$");
    })) << "the role was not sent";
    ASSERT_TRUE(waitUntil([&] {
        return memberOf([&](const nlohmann::json& m) {
                   return m.value("id", std::int64_t(0)) == marc && m.value("role", "") == "admin";
               })
               == marc;
    })) << "Marc is no admin";

    // A temporary password by e-mail, which cannot go out: it is shown once instead, to the first
    // member the service lets the admin give one.
    ASSERT_EQ(service.control("/__control/firm-team", {{"email_fails", true}}), 204);
    const std::int64_t given = memberOf([](const nlohmann::json& m) {
        return m.value("is_active", false) && m.contains("password_reset")
               && m["password_reset"].value("allowed", false);
    });
    ASSERT_NE(given, 0) << "nobody may be given a temporary password";
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("password/actions/(\\S*/)?member_%1/").arg(given), 160))
        << "Tab never reached the member's key";
    before = program->logCount();
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route opened passwordMenu"), before));
    // The second entry: by e-mail.
    desktop.key(QStringLiteral("Down"));
    desktop.key(QStringLiteral("Down"));
    desktop.key(QStringLiteral("Return"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route opened passwordConfirm"), before));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("confirm/"), 10));
    before = program->logCount();
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(waitUntil(
        [&] { return service.saw("POST", "^/v1/firms/[^/]+/members/" + std::to_string(given) + "/password$"); }));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route opened temporaryPasswordDialog"), before))
        << "the password was not shown after the e-mail failed";
    screenshotOnceSettled(QStringLiteral("team-temporary-password"));
    // Escape leaves it open: only "done" closes it.
    desktop.key(QStringLiteral("Escape"));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("done/"), 10)) << "the dialog went with Escape";
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route closed temporaryPasswordDialog"), before));
    desktop.key(QStringLiteral("ctrl+q"));
    EXPECT_EQ(program->child().waitForExit(), 0);
}

} // namespace
} // namespace kv::e2e
