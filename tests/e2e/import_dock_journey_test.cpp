// A new user works through the imports waiting for validation of the seeded workshop dossier:
// settles a duplicate from its row (the comparison, then the import deleted with two presses),
// minimises the review of another import, quits, and after the restart brings that review back
// from its dock chip and saves it as a draft, which shows the workspace's tab afresh. Where the
// row and resolver buttons show is read from the program's "kv.ui: duplicates place" lines; what
// it sent, from the service's log.
#include "program_test.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace kv::e2e {
namespace {

class ImportDockJourney : public ProgramTest {
protected:
    // Ctrl+3, then the status filter's "to validate" segment; answers the log position of the list.
    qsizetype showImportsToValidate(const Program& program)
    {
        qsizetype before = program.logCount();
        desktop.key(QStringLiteral("ctrl+3"));
        EXPECT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: workspace tab documents$"), before));
        EXPECT_TRUE(tabUntilFocused(program, QStringLiteral("statusFilter"), 30))
            << "Tab never reached the status filter";
        before = program.logCount();
        desktop.key(QStringLiteral("Right"));
        EXPECT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: documents imports shown [1-9]"), before))
            << "no imports to validate shown; log in " << program.logFile().toStdString();
        return before;
    }

    void click(const QPoint& at) { desktop.click(at.x(), at.y()); }
};

TEST_F(ImportDockJourney, ANewUserSettlesADuplicateAndGetsAMinimisedReviewBackAfterARestart)
{
    auto program = start({}, QStringLiteral("imports-first"));
    expectSignInScreen(*program);
    signIn(*program, kAdmin);
    ASSERT_GT(waitForDossierList(*program), 0);
    declineTheExportFolderQuestion(*program, 0);
    const QString dossier = openFirstMatch(*program, QStringLiteral("Vandamme"));
    ASSERT_FALSE(dossier.isEmpty());
    const std::string imports = "^/v1/companies/" + dossier.toStdString() + "/document-imports/";
    const std::int64_t duplicate = importIdOf(dossier, "aciers-hainaut-double.pdf");
    const std::int64_t office = importIdOf(dossier, "office-plus-2025-118.pdf");
    ASSERT_TRUE(duplicate && office) << "the dossier's imports to validate are not seeded";

    qsizetype listed = showImportsToValidate(*program);
    desktop.screenshot(QStringLiteral("import-dock-01-list"));

    // The duplicate's row button compares it; the resolver deletes it on the second press.
    QPoint compare = waitForPlace(*program, QStringLiteral("duplicates place import-open-%1").arg(duplicate), listed);
    ASSERT_FALSE(compare.isNull()) << "the duplicate's row shows no button";
    qsizetype before = program->logCount();
    click(compare);
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route opened duplicateResolver"), before))
        << "the row opened no comparison; log in " << program->logFile().toStdString();
    const QPoint remove = waitForPlace(*program, QStringLiteral("duplicates place delete-import"), before);
    ASSERT_FALSE(remove.isNull()) << "the resolver shows no delete button";
    desktop.screenshot(QStringLiteral("import-dock-02-compare"));
    before = program->logCount();
    click(remove);
    // The button asks again in place.
    const QPoint confirm = waitForPlace(*program, QStringLiteral("duplicates place delete-import"), before);
    ASSERT_FALSE(confirm.isNull()) << "the first press asked nothing";
    const std::string deletePath = imports + std::to_string(duplicate) + "$";
    EXPECT_FALSE(service.saw("DELETE", deletePath)) << "one press deleted the import";
    before = program->logCount();
    click(confirm);
    ASSERT_TRUE(waitUntil([&] { return service.saw("DELETE", deletePath); })) << "the second press sent nothing";
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route closed duplicateResolver"), before));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: documents import outcome %1 ").arg(duplicate), before));
    listed = program->logCount();
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: documents imports shown \\d+"), before));
    desktop.screenshot(QStringLiteral("import-dock-03-settled"));

    // Another import's review goes to the dock, and the program quits.
    const QPoint review = waitForPlace(*program, QStringLiteral("duplicates place import-open-%1").arg(office), before);
    ASSERT_FALSE(review.isNull()) << "the office supplies' row shows no button";
    before = program->logCount();
    click(review);
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: importReview open %1 ").arg(office), before))
        << "no review opened; log in " << program->logFile().toStdString();
    before = program->logCount();
    desktop.key(QStringLiteral("ctrl+shift+m"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: importReview minimized %1").arg(office), before))
        << "Ctrl+Shift+M did not minimise the review";
    const QImage dockedShot = desktop.screenshot(QStringLiteral("import-dock-04-docked"));
    desktop.key(QStringLiteral("ctrl+q"));
    ASSERT_EQ(program->child().waitForExit(), 0);

    // Started again: the session comes back, and so does the review, from its dock chip.
    program = start({}, QStringLiteral("imports-second"));
    ASSERT_GT(waitForDossierList(*program), 0);
    program->focus();
    ASSERT_EQ(openFirstMatch(*program, QStringLiteral("Vandamme")), dossier);
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("dock-chip-"), 200)) << "Tab never reached the dock chip";
    before = program->logCount();
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: importReview open %1 ").arg(office), before))
        << "the dock chip did not bring the review back; log in " << program->logFile().toStdString();
    screenshotOnceChanged(dockedShot, QStringLiteral("import-dock-05-restored"), 0.05, "the review back from the dock");

    // Saved as a draft: the import stays waiting for validation.
    before = program->logCount();
    desktop.key(QStringLiteral("ctrl+s"));
    ASSERT_TRUE(waitUntil([&] { return service.saw("PATCH", imports + std::to_string(office) + "$"); }))
        << "no draft was sent";
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: importReview saved %1").arg(office), before));
    // The saved draft changed the dossier's imports: the workspace shows its tab afresh.
    EXPECT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: workspace tab "), before))
        << "the workspace kept its view after the restored review's outcome";
    desktop.key(QStringLiteral("ctrl+q"));
    EXPECT_EQ(program->child().waitForExit(), 0);
}

} // namespace
} // namespace kv::e2e
