// A new user opens a firm page from the dossier list's toolbar and leaves it each way a page is
// left: by Escape, by its back arrow, or by Alt+Left. (Every toolbar page is there now; the
// page that says a screen is not there yet leaves the same ways, through the same keys.)
#include "program_test.h"

#include <gtest/gtest.h>

namespace kv::e2e {
namespace {

class PlaceholderJourney : public ProgramTest {};

TEST_F(PlaceholderJourney, AFirmPageOfTheToolbarLeadsBackToTheListEachWay)
{
    auto program = start();
    signInToTheDossierList(*program);
    if (HasFatalFailure())
        return;
    const struct {
        const char* button;
        const char* way;
    } cases[] = {{"firm_integrations", "Escape"}, {"firm_integrations", "back"}, {"firm_integrations", "alt+Left"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        qsizetype before = program->logCount();
        ASSERT_TRUE(tabUntilFocused(*program, QString::fromLatin1(c.button), 60)) << "Tab never reached the button";
        desktop.key(QStringLiteral("space"));
        ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route opened "), before)) << "no page opened";
        // The keys go to the page once the keyboard is in it (it moves there as the page slides in).
        ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: focus \\S*firmIntegrationsPage"), before));
        desktop.screenshot(QStringLiteral("firm-page-") + QString::fromLatin1(c.way));
        before = program->logCount();
        if (QString::fromLatin1(c.way) == u"back") {
            ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("back"), 20)) << "no back arrow";
            desktop.key(QStringLiteral("space"));
        } else {
            desktop.key(QString::fromLatin1(c.way));
        }
        ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route closed "), before))
            << c.way << " did not leave the page; log in " << program->logFile().toStdString();
    }
}

} // namespace
} // namespace kv::e2e
