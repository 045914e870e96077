// A new user reads the compliance notifications from the dossier list's bell: marks one read
// from the keyboard, opens another, lands on that dossier's official status and checks it again.
#include "program_test.h"

#include <gtest/gtest.h>

namespace kv::e2e {
namespace {

class ComplianceJourney : public ProgramTest {};

TEST_F(ComplianceJourney, TheBellMarksAndOpensNotificationsAndTheStatusRefreshes)
{
    auto program = start();
    signInToTheDossierList(*program);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(waitUntil([&] { return service.saw("GET", "^/v1/compliance/notifications$"); }))
        << "the bell never asked for its count";
    qsizetype before = program->logCount();
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("complianceBell"), 60)) << "Tab never reached the bell";
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route opened notifications_panel"), before))
        << "no panel; log in " << program->logFile().toStdString();
    // The keyboard on a row shows its buttons: the first one marks it read or unread. The
    // newest notification, the first row, is unread: the button marks it read.
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("cpNotifRow"), 20)) << "Tab never reached a notification";
    desktop.screenshot(QStringLiteral("compliance-notifications"));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("cpNotifToggle"), 3)) << "the row shows no read button";
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(waitUntil([&] { return service.saw("POST", "^/v1/compliance/notifications/read$"); }))
        << "the mark never reached the service";
    EXPECT_FALSE(service.saw("POST", "^/v1/compliance/notifications/unread$")) << "an unread row marked unread";

    // Enter on a row opens its dossier on the official status.
    before = program->logCount();
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("cpNotifRow"), 20));
    desktop.key(QStringLiteral("Return"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route closed notifications_panel"), before));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: workspace tab compliance"), before))
        << "no status tab; log in " << program->logFile().toStdString();
    ASSERT_TRUE(waitUntil([&] { return service.saw("GET", "^/v1/companies/[^/]+/compliance$"); }));
    desktop.screenshot(QStringLiteral("compliance-status"));
    desktop.key(QStringLiteral("ctrl+r"));
    ASSERT_TRUE(waitUntil([&] { return service.saw("POST", "^/v1/companies/[^/]+/compliance/refresh$"); }))
        << "Ctrl+R never asked the service to check again";
}

} // namespace
} // namespace kv::e2e
