// A new user settles suspected duplicate documents from their row badge: one pair is compared
// side by side and merged through the merge menu; of a document with three look-alikes one is
// picked, compared and declared distinct. Where the badges, buttons and menu entries show is
// read from the program's "kv.ui: duplicates place" lines; what it asked, from the service's
// request log.
#include "program_test.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace kv::e2e {
namespace {

class DuplicatesJourney : public ProgramTest {
protected:
    // Types a search into the documents tab and waits for the list narrowed to `total` rows;
    // answers the log position of that list, where its badges' places follow.
    qsizetype search(const Program& program, const QString& text, int total)
    {
        const qsizetype before = program.logCount();
        // The tab's narrow layout names its field apart; either one searches.
        EXPECT_TRUE(findWithCtrlF(program, QStringLiteral("documents(Phone)?Search")));
        desktop.key(QStringLiteral("ctrl+a"));
        desktop.type(text);
        const QRegularExpression shown(
            QStringLiteral("kv\\.ui: documents shown \\d+ page \\d+ total %1 .* ready$").arg(total));
        qsizetype at = -1;
        waitUntil([&] {
            const QStringList lines = program.logLines();
            for (qsizetype i = before; i < lines.size(); ++i)
                if (shown.match(lines.at(i)).hasMatch())
                    at = i;
            return at >= 0;
        });
        return at;
    }
};

TEST_F(DuplicatesJourney, ANewUserComparesAndMergesOnePairAndDeclaresAnotherDistinct)
{
    auto program = start();
    const QString dossier = signInAndOpen(*program, QStringLiteral("Garage Lambert"));
    ASSERT_FALSE(dossier.isEmpty());
    const std::string company = "^/v1/companies/" + dossier.toStdString();

    qsizetype before = program->logCount();
    desktop.key(QStringLiteral("ctrl+3"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: workspace tab documents$"), before));
    // The first page is in before the search: typing into a tab still laying itself out can miss.
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: documents shown [1-9]\\d* .* ready$"), before))
        << "the documents tab showed no documents; log in " << program->logFile().toStdString();

    // The pair: its pending document's badge opens the comparison at once (one candidate).
    qsizetype listed = search(*program, QStringLiteral("DUP-PAIR-7"), 2);
    ASSERT_GE(listed, 0) << "the search did not list the pair; log in " << program->logFile().toStdString();
    const QPoint badge = waitForPlace(*program, QStringLiteral("duplicates place badge \\d+ pending"), listed);
    ASSERT_FALSE(badge.isNull()) << "no duplicates badge showed; log in " << program->logFile().toStdString();
    before = program->logCount();
    desktop.click(badge.x(), badge.y());
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route opened duplicateResolver"), before))
        << "the badge opened no comparison";
    EXPECT_TRUE(waitUntil([&] { return service.saw("GET", company + "/documents/\\d+/duplicates$"); }));
    const QPoint merge = waitForPlace(*program, QStringLiteral("duplicates place merge-button"), before);
    ASSERT_FALSE(merge.isNull());
    desktop.screenshot(QStringLiteral("dup-01-compare"));
    before = program->logCount();
    desktop.click(merge.x(), merge.y());
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route opened mergeMenu"), before));
    const QPoint attach = waitForPlace(*program, QStringLiteral("duplicates place merge-option-attach_file"), before);
    ASSERT_FALSE(attach.isNull());
    desktop.screenshot(QStringLiteral("dup-02-menu"));
    before = program->logCount();
    desktop.click(attach.x(), attach.y());
    ASSERT_TRUE(waitUntil([&] { return service.saw("POST", company + "/documents/\\d+/merge-into/\\d+$"); }))
        << "no merge was asked";
    EXPECT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route closed duplicateResolver"), before));
    desktop.screenshot(QStringLiteral("dup-03-merged"));

    // Three look-alikes: the user picks one, compares it and declares the pair distinct.
    listed = search(*program, QStringLiteral("DUP-2025-0001"), 3);
    ASSERT_GE(listed, 0) << "the search did not list the look-alikes";
    const QPoint second = waitForPlace(*program, QStringLiteral("duplicates place badge \\d+ pending"), listed);
    ASSERT_FALSE(second.isNull());
    before = program->logCount();
    desktop.click(second.x(), second.y());
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route opened chooseDuplicate"), before))
        << "three candidates offered no choice";
    const QPoint third = waitForPlace(*program, QStringLiteral("duplicates place candidate-2"), before);
    ASSERT_FALSE(third.isNull());
    desktop.screenshot(QStringLiteral("dup-04-choose"));
    before = program->logCount();
    desktop.click(third.x(), third.y());
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route opened duplicateResolver"), before));
    desktop.screenshot(QStringLiteral("dup-05-compare"));
    const QPoint distinct = waitForPlace(*program, QStringLiteral("duplicates place dismiss-pair"), before);
    ASSERT_FALSE(distinct.isNull());
    before = program->logCount();
    desktop.click(distinct.x(), distinct.y());
    ASSERT_TRUE(waitUntil([&] { return service.saw("POST", company + "/documents/\\d+/duplicates/\\d+/dismiss$"); }))
        << "the pair was not declared distinct";
    EXPECT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route closed duplicateResolver"), before));
    desktop.screenshot(QStringLiteral("dup-06-distinct"));
}

} // namespace
} // namespace kv::e2e
