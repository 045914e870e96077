// A new user works in a dossier's integrations tab: activates the file import, which needs no
// settings, and asks Wings for a synchronisation that the service merges into the one already
// running. What the tab did is read from the program's "kv.ui" lines, what it sent from the
// service.
#include "program_test.h"

#include <gtest/gtest.h>

namespace kv::e2e {
namespace {

class IntegrationsJourney : public ProgramTest {
protected:
    // Tabs to `name` and presses it with the space bar; waits until the service saw `request`.
    void press(const Program& program, const QString& name, const char* method, const std::string& request,
               int presses = 120)
    {
        ASSERT_TRUE(tabUntilFocused(program, name, presses)) << "Tab never reached " << name.toStdString();
        desktop.key(QStringLiteral("space"));
        ASSERT_TRUE(waitUntil([&] { return service.saw(method, request); }))
            << "no " << method << " " << request << "; log in " << program.logFile().toStdString();
    }
};

TEST_F(IntegrationsJourney, ActivateAndSynchroniseFromTheCatalogue)
{
    auto program = start();
    const QString dossier = signInAndOpen(*program, QStringLiteral("Vandamme"));
    ASSERT_FALSE(dossier.isEmpty());
    const std::string integrations = "^/v1/companies/" + dossier.toStdString() + "/integrations";

    ASSERT_NO_FATAL_FAILURE(openSidebarTab(*program, QStringLiteral("integrations")));
    ASSERT_TRUE(waitUntil([&] { return service.saw("GET", integrations + "$"); })) << "the catalogue was never read";

    // The file import asks for no settings: one press activates it.
    ASSERT_NO_FATAL_FAILURE(press(*program, QStringLiteral("activate_file_import"), "POST",
                                  integrations + "/file_import/activate$"));
    ASSERT_TRUE(waitUntil([&] { return service.count("GET", integrations + "$") >= 2; }))
        << "the catalogue did not follow the activation";
    desktop.screenshot(QStringLiteral("integrations-activated"));

    // Wings deposits as it goes: the service merges the request into the running synchronisation.
    ASSERT_NO_FATAL_FAILURE(press(*program, QStringLiteral("sync_wings"), "POST", integrations + "/wings/sync$"));
    desktop.screenshot(QStringLiteral("integrations-coalesced"));
}

} // namespace
} // namespace kv::e2e
