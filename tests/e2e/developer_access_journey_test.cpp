// A new user makes a personal API token from the account menu's API keys page: names it, reads
// its secret once in a dialog that only its own button closes, and revokes it again. What the
// page did is read from the program's "kv.ui" lines, what it sent from the service.
#include "program_test.h"

#include <gtest/gtest.h>

namespace kv::e2e {
namespace {

class DeveloperAccessJourney : public ProgramTest {};

TEST_F(DeveloperAccessJourney, ATokenIsMadeShownOnceAndRevoked)
{
    auto program = start();
    ASSERT_NO_FATAL_FAILURE(signInToTheDossierList(*program));

    // The account menu, from the account button where the list's bar shows it.
    static const QRegularExpression place(QStringLiteral("kv\\.ui: account button \\S+ at (-?\\d+) (-?\\d+)"));
    QPoint button;
    waitUntil([&] {
        for (const QString& line : program->logLines())
            if (const auto m = place.match(line); m.hasMatch())
                button = QPoint(m.captured(1).toInt(), m.captured(2).toInt());
        return !button.isNull();
    });
    ASSERT_FALSE(button.isNull()) << "the list shows no account button";
    qsizetype before = program->logCount();
    desktop.click(button.x(), button.y());
    const qsizetype menu = lineOf(*program, QStringLiteral("kv\\.ui: route opened accountMenu"), before);
    ASSERT_GE(menu, 0) << "the account button opened no menu";
    ASSERT_GE(lineOf(*program, QStringLiteral("kv\\.ui: focus \\S+/accountMenu/"), menu), 0);
    ASSERT_NO_FATAL_FAILURE(
        press(*program, QStringLiteral("apiKeys/accountMenu"), QStringLiteral("kv\\.ui: route opened apiKeys"), 30));
    ASSERT_TRUE(waitUntil([&] { return service.saw("GET", "^/v1/auth/tokens$"); })) << "the tokens were never read";

    // A new token: its name, then Enter; the secret comes once.
    const qsizetype dialog = program->logCount();
    ASSERT_NO_FATAL_FAILURE(
        press(*program, QStringLiteral("newToken"), QStringLiteral("kv\\.ui: route opened tokenDialog")));
    ASSERT_GE(lineOf(*program, QStringLiteral("kv\\.ui: focus \\S*tokenName"), dialog), 0)
        << "the name field did not take the keyboard";
    before = program->logCount();
    desktop.type(QStringLiteral("Export nocturne"));
    desktop.key(QStringLiteral("Return"));
    ASSERT_TRUE(waitUntil([&] { return service.saw("POST", "^/v1/auth/tokens$"); })) << "the token was never made";
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route shown secretDialog"), before));
    desktop.screenshot(QStringLiteral("developer-token-secret"));
    // Escape does not close it: its own button is still there to press.
    desktop.key(QStringLiteral("Escape"));
    ASSERT_NO_FATAL_FAILURE(
        press(*program, QStringLiteral("understood"), QStringLiteral("kv\\.ui: route closed secretDialog"), 10));

    // Revoked after its confirmation, and the list read again without it.
    const int reads = service.count("GET", "^/v1/auth/tokens$");
    ASSERT_NO_FATAL_FAILURE(
        press(*program, QStringLiteral("revokeToken"), QStringLiteral("kv\\.ui: route opened revokeTokenQuestion")));
    ASSERT_NO_FATAL_FAILURE(press(*program, QStringLiteral("confirm"),
                                  QStringLiteral("kv\\.ui: route closed revokeTokenQuestion"), 10));
    ASSERT_TRUE(waitUntil([&] { return service.saw("DELETE", "^/v1/auth/tokens/[^/]+$"); }))
        << "the revocation never reached the service";
    ASSERT_TRUE(waitUntil([&] { return service.count("GET", "^/v1/auth/tokens$") > reads; }));
    desktop.screenshot(QStringLiteral("developer-token-revoked"));
}

} // namespace
} // namespace kv::e2e
