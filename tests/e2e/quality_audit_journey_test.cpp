// A new user reads a dossier's data quality and its audit trail with keyboard and mouse: the
// score ring and its checks, a check followed to its tab, the duplicate pairs dialog and one
// pair merged; the audit trail searched, paged, an event unfolded and the trail exported as
// CSV, then the time zone changed from the account menu and the trail's times following it.
// What the views did is read from their "kv.ui" lines; what they asked, from the service.
#include "program_test.h"

#include <gtest/gtest.h>

#include <QFile>

namespace kv::e2e {
namespace {

class QualityAuditJourney : public ProgramTest {
protected:
    // The captures of the last "audit shown" line past `after`: page, pages, rows, zone, first time.
    static QStringList auditShown(const Program& program, qsizetype after)
    {
        return lastMatch(
            program, QStringLiteral("kv\\.ui: audit shown page (\\d+) of (\\d+) rows (\\d+) zone (\\S+) first (.*)$"),
            after);
    }

    // Waits for an "audit shown" line past `after` that `ok` accepts; answers its captures.
    QStringList waitForAudit(const Program& program, qsizetype after,
                             const std::function<bool(const QStringList&)>& ok = {})
    {
        QStringList shown;
        waitUntil([&] {
            shown = auditShown(program, after);
            return shown.size() == 6 && (!ok || ok(shown));
        });
        return shown;
    }
};

TEST_F(QualityAuditJourney, TheChecksOpenTheirTabsAndADuplicatePairIsMerged)
{
    auto program = start();
    const QString dossier = signInAndOpen(*program, QStringLiteral("Garage Lambert"));
    ASSERT_FALSE(dossier.isEmpty());
    const std::string company = "^/v1/companies/" + dossier.toStdString();

    // The score ring over the checks.
    qsizetype before = program->logCount();
    ASSERT_NO_FATAL_FAILURE(openSidebarTab(*program, QStringLiteral("quality")));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: quality shown \\d+/[1-9]\\d* open [1-9]"), before))
        << "no score with open checks; log in " << program->logFile().toStdString();
    EXPECT_TRUE(service.saw("GET", company + "/quality$"));
    desktop.screenshot(QStringLiteral("quality-01-ring"));

    // The first open check's action opens the tab it is fixed in.
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("qualityAction/qualityCheck_"), 80))
        << "Tab never reached a check's action";
    before = program->logCount();
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: workspace tab (?!quality$)\\S+$"), before))
        << "the check opened no tab; log in " << program->logFile().toStdString();
    desktop.screenshot(QStringLiteral("quality-02-followed"));

    // Back on the checks, the duplicates' action opens the pairs dialog with the seeded pairs.
    before = program->logCount();
    ASSERT_NO_FATAL_FAILURE(openSidebarTab(*program, QStringLiteral("quality")));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: quality shown "), before));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("qualityAction/qualityCheck_document_duplicates/"), 120))
        << "Tab never reached the duplicates' action";
    before = program->logCount();
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route opened duplicatePairs"), before))
        << "no pairs dialog; log in " << program->logFile().toStdString();
    const qsizetype listed = program->waitForLogLine(QStringLiteral("kv\\.ui: quality pairs shown [1-9]"), before);
    ASSERT_GE(listed, 0) << "the dialog listed no pairs";
    const int pairs =
        lastMatch(*program, QStringLiteral("kv\\.ui: quality pairs shown (\\d+)"), before).value(1).toInt();
    EXPECT_TRUE(service.saw("GET", company + "/quality/duplicates$"));
    desktop.screenshot(QStringLiteral("quality-03-pairs"));

    // The first pair compared and merged in the documents' resolver; the dialog lists fewer.
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("pairCompare/pairRow0/"), 30)) << "Tab never reached Compare";
    before = program->logCount();
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route opened duplicateResolver"), before))
        << "Compare opened no comparison; log in " << program->logFile().toStdString();
    const QPoint merge = waitForPlace(*program, QStringLiteral("duplicates place merge-button"), before);
    ASSERT_FALSE(merge.isNull()) << "the comparison shows no merge button";
    before = program->logCount();
    desktop.click(merge.x(), merge.y());
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route opened mergeMenu"), before));
    const QPoint attach = waitForPlace(*program, QStringLiteral("duplicates place merge-option-attach_file"), before);
    ASSERT_FALSE(attach.isNull());
    before = program->logCount();
    desktop.click(attach.x(), attach.y());
    ASSERT_TRUE(waitUntil([&] { return service.saw("POST", company + "/documents/\\d+/merge-into/\\d+$"); }))
        << "no merge was asked";
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route closed duplicateResolver"), before));
    // The merged document leaves every pair it was in.
    ASSERT_TRUE(waitUntil([&] {
        const QStringList shown = lastMatch(*program, QStringLiteral("kv\\.ui: quality pairs shown (\\d+)$"), before);
        return shown.size() == 2 && shown[1].toInt() < pairs;
    })) << "the dialog did not list fewer pairs; log in "
        << program->logFile().toStdString();
    desktop.screenshot(QStringLiteral("quality-04-merged"));

    // Closing the dialog after a merge runs the checks again.
    const int reports = service.count("GET", company + "/quality$");
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("pairsClose"), 30)) << "Tab never reached Close";
    before = program->logCount();
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route closed duplicatePairs"), before));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: quality shown "), before))
        << "the checks did not run again; log in " << program->logFile().toStdString();
    EXPECT_GT(service.count("GET", company + "/quality$"), reports);
}

TEST_F(QualityAuditJourney, TheAuditTrailIsSearchedPagedUnfoldedExportedAndFollowsTheTimeZone)
{
    auto program = start();
    const QString dossier = signInAndOpen(*program, QStringLiteral("Vandamme"));
    ASSERT_FALSE(dossier.isEmpty());
    const std::string audit = "^/v1/companies/" + dossier.toStdString() + "/audit";

    qsizetype before = program->logCount();
    ASSERT_NO_FATAL_FAILURE(openSidebarTab(*program, QStringLiteral("audit")));
    QStringList shown = waitForAudit(*program, before);
    ASSERT_EQ(shown.size(), 6) << "the trail showed nothing; log in " << program->logFile().toStdString();
    const int allPages = shown[2].toInt();
    EXPECT_EQ(shown[1], QStringLiteral("1"));
    EXPECT_GT(allPages, 1);
    desktop.screenshot(QStringLiteral("audit-01-trail"));

    // A search narrows the trail: fewer pages, asked with the words.
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("auditSearch"), 40)) << "Tab never reached the search";
    before = program->logCount();
    desktop.type(QStringLiteral("email"));
    shown = waitForAudit(*program, before, [&](const QStringList& s) { return s[2].toInt() < allPages; });
    ASSERT_EQ(shown.size(), 6) << "the search did not narrow the trail; log in " << program->logFile().toStdString();
    ASSERT_GT(shown[2].toInt(), 1) << "the search leaves a single page: nothing to page";
    EXPECT_GE(service.count("GET", audit + "$", "(^|&)q=email"), 1);

    // The pager's next page, asked with the search still on.
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("auditNext"), 200)) << "Tab never reached the next page";
    before = program->logCount();
    desktop.key(QStringLiteral("space"));
    shown = waitForAudit(*program, before, [](const QStringList& s) { return s[1] == QStringLiteral("2"); });
    ASSERT_EQ(shown.size(), 6) << "the pager did not show page 2; log in " << program->logFile().toStdString();
    EXPECT_GE(service.count("GET", audit + "$", "page=2"), 1);
    const QString brusselsTime = shown[5];
    EXPECT_EQ(shown[4], QStringLiteral("Europe/Brussels"));
    desktop.screenshot(QStringLiteral("audit-02-page-2"));

    // Enter on an event unfolds it; the keyboard stays on it.
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("auditRow_"), 40)) << "Tab never reached an event";
    const QString row = lastFocusLine(*program, 0).section(u'/', 0, 0);
    before = program->logCount();
    desktop.key(QStringLiteral("Return"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: audit unfolded 1$"), before))
        << "the event did not unfold; log in " << program->logFile().toStdString();
    EXPECT_TRUE(waitUntil([&] { return lastFocusLine(*program, before).startsWith(row + u'/'); }))
        << "the keyboard left the unfolded event";
    desktop.screenshot(QStringLiteral("audit-03-unfolded"));

    // The CSV of the filtered trail, saved in the program's folder as the service sent it.
    const QSet<QString> earlier = filesNamed(QStringLiteral("*.csv"));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("auditCsv"), 200)) << "Tab never reached CSV";
    before = program->logCount();
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: audit export saved csv"), before))
        << "the CSV was not saved; log in " << program->logFile().toStdString();
    EXPECT_GE(service.count("GET", audit + "/export$", "format=csv.*q=email|q=email.*format=csv"), 1);
    const QSet<QString> added = filesNamed(QStringLiteral("*.csv")) - earlier;
    ASSERT_EQ(added.size(), 1) << "no new CSV under " << desktop.folder().toStdString();
    QFile csv(*added.begin());
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_GT(csv.size(), 0);

    // The time zone, on the appearance page the account menu opens: London, an hour behind
    // Brussels in winter.
    const QPoint account = waitForPlace(*program, QStringLiteral("account button workspace\\S*"), 0);
    ASSERT_FALSE(account.isNull()) << "the workspace shows no account button";
    before = program->logCount();
    desktop.click(account.x(), account.y());
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route opened accountMenu"), before));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: focus \\S*accountMenu/"), before));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("appearance/accountMenu/"), 20))
        << "Tab never reached the appearance row";
    before = program->logCount();
    desktop.key(QStringLiteral("Return"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route opened appearance$"), before))
        << "no appearance page; log in " << program->logFile().toStdString();
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("timeZoneButton"), 20)) << "Tab never reached the zone";
    before = program->logCount();
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route opened timeZoneDialog"), before));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: focus timeZoneSearch"), before))
        << "the zone picker's search never took the keyboard";
    desktop.type(QStringLiteral("London"));
    desktop.screenshot(QStringLiteral("audit-04-zone-picker"));
    before = program->logCount();
    desktop.key(QStringLiteral("Return"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: time zone saved Europe/London$"), before))
        << "the zone was not saved; log in " << program->logFile().toStdString();
    EXPECT_TRUE(service.saw("PUT", "^/v1/me/timezone$"));

    // The trail under the page has followed: the same page, its times an hour earlier.
    shown =
        waitForAudit(*program, before, [](const QStringList& s) { return s[4] == QStringLiteral("Europe/London"); });
    ASSERT_EQ(shown.size(), 6) << "the trail's times did not follow; log in " << program->logFile().toStdString();
    EXPECT_EQ(shown[1], QStringLiteral("2"));
    const QRegularExpression clock(QStringLiteral("(\\d\\d):(\\d\\d)$"));
    const auto brussels = clock.match(brusselsTime);
    const auto london = clock.match(shown[5]);
    ASSERT_TRUE(brussels.hasMatch() && london.hasMatch())
        << brusselsTime.toStdString() << " / " << shown[5].toStdString();
    EXPECT_EQ((brussels.captured(1).toInt() - london.captured(1).toInt() + 24) % 24, 1);
    EXPECT_EQ(brussels.captured(2), london.captured(2));
    desktop.screenshot(QStringLiteral("audit-05-london"));
}

} // namespace
} // namespace kv::e2e
