// A new user works through the documents tab of the large seeded dossier with the keyboard:
// search, status filter, sort, next page, walking the rows, the details, the PDF preview,
// the selection (the page, then the whole filter), ignoring, restoring and booking. What the
// tab shows is read from its "kv.ui: documents shown" lines; what it asks, from the service's
// request log.
#include "program_test.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <cmath>

namespace kv::e2e {
namespace {

// One "documents shown" line, as the documents view writes it.
struct DocsShown {
    int rows = -1;
    int page = 0;
    qint64 total = 0;
    QString status;
    QString sort;
    QString current;
    QString currentStatus;
    QString expanded;
    int selected = 0;
    bool bar = false;
    bool ready = false; // the page on screen answers what was last asked
    bool valid() const { return rows >= 0; }
};

DocsShown lastDocsShown(const Program& program, qsizetype after)
{
    static const QRegularExpression shown(
        QStringLiteral("kv\\.ui: documents shown (\\d+) page (\\d+) total (\\d+) status (\\S+) sort (\\S+) \\S+ "
                       "current (\\S+) (\\S+) expanded (\\S+) selected (\\d+) bar (\\S+) mode \\S+ (\\S+)"));
    DocsShown out;
    const QStringList lines = program.logLines();
    for (qsizetype i = after; i < lines.size(); ++i)
        if (const auto m = shown.match(lines.at(i)); m.hasMatch()) {
            out.rows = m.captured(1).toInt();
            out.page = m.captured(2).toInt();
            out.total = m.captured(3).toLongLong();
            out.status = m.captured(4);
            out.sort = m.captured(5);
            out.current = m.captured(6);
            out.currentStatus = m.captured(7);
            out.expanded = m.captured(8);
            out.selected = m.captured(9).toInt();
            out.bar = m.captured(10) == QStringLiteral("shown");
            out.ready = m.captured(11) == QStringLiteral("ready");
        }
    return out;
}

class DocumentsJourney : public ProgramTest {
protected:
    // Waits until the tab's last line (past `after`) shows the answer to what was last asked
    // and holds `ready`; answers that line.
    DocsShown waitForDocs(const Program& program, qsizetype after, const std::function<bool(const DocsShown&)>& ready)
    {
        DocsShown seen;
        waitUntil([&] {
            seen = lastDocsShown(program, after);
            return seen.valid() && seen.ready && ready(seen);
        });
        return seen;
    }

    int documentRequests(const std::string& query) const { return service.count("GET", m_documents, query); }

    std::string m_documents;
};

TEST_F(DocumentsJourney, ANewUserSearchesFiltersSortsPagesPreviewsSelectsAndBooksWithTheKeyboard)
{
    auto program = start();
    const QString dossier = signInAndOpen(*program, QStringLiteral("Vandamme"));
    ASSERT_FALSE(dossier.isEmpty());
    m_documents = "^/v1/companies/" + dossier.toStdString() + "/documents$";

    // Ctrl+3: the documents tab with its first page.
    qsizetype before = program->logCount();
    desktop.key(QStringLiteral("ctrl+3"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: workspace tab documents$"), before));
    const DocsShown first = waitForDocs(*program, before, [](const DocsShown& s) { return s.rows > 0; });
    ASSERT_GT(first.rows, 0) << "the documents tab showed no documents; log in " << program->logFile().toStdString();
    ASSERT_GT(first.total, first.rows) << "one page holds the whole dossier: nothing to page through";
    const QImage documentsShot = desktop.screenshot(QStringLiteral("01-documents"));

    // Ctrl+F, then typing: the request made once the typing pauses carries the search.
    before = program->logCount();
    ASSERT_TRUE(findWithCtrlF(*program, QStringLiteral("documentsSearch")));
    desktop.type(QStringLiteral("Tilleuls"));
    ASSERT_TRUE(waitUntil([&] { return documentRequests("(^|&)q=Tilleuls(&|$)") > 0; }))
        << "no documents request carried the search";
    const DocsShown found =
        waitForDocs(*program, before, [&](const DocsShown& s) { return s.total > 0 && s.total < first.total; });
    EXPECT_GT(found.total, 0) << "the search did not narrow the list";
    EXPECT_LT(found.total, first.total) << "the search did not narrow the list";
    screenshotOnceChanged(documentsShot, QStringLiteral("02-search"), 0.01, "the narrowed list");
    // Emptied again, the whole list comes back.
    before = program->logCount();
    desktop.key(QStringLiteral("ctrl+a"));
    desktop.key(QStringLiteral("BackSpace"));
    EXPECT_EQ(waitForDocs(*program, before, [&](const DocsShown& s) { return s.total == first.total; }).total,
              first.total)
        << "emptying the search did not bring the whole list back";

    // Tab to the status filter; Right walks its segments: "to validate", then "pending".
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("statusFilter"), 30)) << "Tab never reached the status filter";
    before = program->logCount();
    desktop.key(QStringLiteral("Right"));
    ASSERT_EQ(waitForDocs(*program, before, [](const DocsShown& s) { return s.status == u"to_validate"; }).status,
              QStringLiteral("to_validate"));
    before = program->logCount();
    desktop.key(QStringLiteral("Right"));
    const DocsShown pending =
        waitForDocs(*program, before, [](const DocsShown& s) { return s.status == u"pending" && s.rows > 0; });
    ASSERT_EQ(pending.status, QStringLiteral("pending"));
    EXPECT_LT(pending.total, first.total) << "the list did not follow the status";
    EXPECT_TRUE(waitUntil([&] { return documentRequests("(^|&)status=pending(&|$)") > 0; }))
        << "no documents request carried the status";
    desktop.screenshot(QStringLiteral("03-pending"));

    // The date header, clicked where the program says it is, sorts by date.
    const QPoint dateHeader = waitForPlace(*program, QStringLiteral("documents header sort_date"), before);
    ASSERT_FALSE(dateHeader.isNull()) << "the list header never showed";
    before = program->logCount();
    desktop.click(dateHeader.x(), dateHeader.y());
    const DocsShown sorted = waitForDocs(*program, before, [](const DocsShown& s) { return s.sort == u"date"; });
    EXPECT_EQ(sorted.sort, QStringLiteral("date"));
    EXPECT_TRUE(waitUntil([&] { return documentRequests("(^|&)sort=[^&]*date") > 0; }))
        << "no documents request carried the sort";

    // Down, Down, Up: the cursor walks the rows and comes back.
    before = program->logCount();
    desktop.key(QStringLiteral("Down"));
    const QString firstRow =
        waitForDocs(*program, before, [](const DocsShown& s) { return s.current != u"none"; }).current;
    ASSERT_NE(firstRow, QStringLiteral("none"));
    before = program->logCount();
    desktop.key(QStringLiteral("Down"));
    const QString secondRow =
        waitForDocs(*program, before, [&](const DocsShown& s) { return s.current != firstRow; }).current;
    EXPECT_NE(secondRow, firstRow);
    before = program->logCount();
    desktop.key(QStringLiteral("Up"));
    EXPECT_EQ(waitForDocs(*program, before, [&](const DocsShown& s) { return s.current == firstRow; }).current,
              firstRow);

    // Return unfolds its details.
    before = program->logCount();
    desktop.key(QStringLiteral("Return"));
    const DocsShown unfolded =
        waitForDocs(*program, before, [&](const DocsShown& s) { return s.expanded == firstRow; });
    ASSERT_EQ(unfolded.expanded, firstRow) << "Return did not unfold the row";
    EXPECT_EQ(unfolded.currentStatus, QStringLiteral("pending"));
    const QImage detailsShot = desktop.screenshot(QStringLiteral("05-details"));

    // Space previews its PDF; Escape closes the preview.
    before = program->logCount();
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route opened document_preview"), before))
        << "Space showed no preview";
    screenshotOnceChanged(detailsShot, QStringLiteral("06-preview"), 0.05, "the preview");
    before = program->logCount();
    desktop.key(QStringLiteral("Escape"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route closed document_preview"), before))
        << "Escape did not close the preview";

    // From the details: Tab to "Ignore", Space; then to "Restore", Space.
    const std::string row = "^/v1/companies/" + dossier.toStdString() + "/documents/" + firstRow.toStdString();
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("ignoreButton"), 400)) << "Tab never reached Ignore";
    before = program->logCount();
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(waitUntil([&] { return service.count("POST", row + "/ignore$") == 1; })) << "no ignore request";
    EXPECT_EQ(
        waitForDocs(*program, before, [](const DocsShown& s) { return s.currentStatus == u"ignored"; }).currentStatus,
        QStringLiteral("ignored"));
    desktop.screenshot(QStringLiteral("07-ignored"));
    // The rows are made again with the new status: the keyboard stays on the button, now
    // "Restore", so Space at once sets the document back.
    ASSERT_TRUE(waitUntil([&] { return lastFocusLine(*program, before).startsWith(u"ignoreButton/"); }))
        << "the keyboard left the button once it read Restore";
    before = program->logCount();
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(waitUntil([&] { return service.count("POST", row + "/ignore$") == 2; })) << "no restore request";
    EXPECT_EQ(
        waitForDocs(*program, before, [](const DocsShown& s) { return s.currentStatus == u"pending"; }).currentStatus,
        QStringLiteral("pending"));

    // Then to "Book", Space.
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("bookButton"), 400)) << "Tab never reached Book";
    before = program->logCount();
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(waitUntil([&] { return service.saw("POST", row + "/book$"); })) << "no booking request";
    // Booked, it leaves the pending list, which is asked again.
    EXPECT_EQ(waitForDocs(*program, before, [&](const DocsShown& s) { return s.total == unfolded.total - 1; }).total,
              unfolded.total - 1);
    desktop.screenshot(QStringLiteral("08-booked"));

    // Tab on to the next page button, Space: page 2.
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("nextPage"), 400)) << "Tab never reached the next page";
    before = program->logCount();
    desktop.key(QStringLiteral("space"));
    ASSERT_EQ(waitForDocs(*program, before, [](const DocsShown& s) { return s.page == 2 && s.rows > 0; }).page, 2);
    EXPECT_TRUE(waitUntil([&] { return documentRequests("(^|&)page=2(&|$)") > 0; }));
    const QImage pageShot = desktop.screenshot(QStringLiteral("04-page-2"));

    // The page's widgets went with the page: the keyboard must not be left in a text field.
    leaveTextFields(*program, before);

    // Ctrl+A outside the search field selects the page; the selection bar shows.
    before = program->logCount();
    desktop.key(QStringLiteral("ctrl+a"));
    const DocsShown selected =
        waitForDocs(*program, before, [](const DocsShown& s) { return s.selected > 0 && s.bar; });
    ASSERT_GT(selected.selected, 0) << "Ctrl+A selected nothing";
    EXPECT_TRUE(selected.bar) << "no selection bar";
    screenshotOnceChanged(pageShot, QStringLiteral("09-selection"), 0.005, "the selection and its bar");

    // The bar offers the whole filter: it is fetched 200 at a time.
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("batch-select-filter"), 400))
        << "Tab never reached the whole-filter button";
    const qint64 total = selected.total;
    const int pages = int((total + 199) / 200);
    before = program->logCount();
    desktop.key(QStringLiteral("space"));
    EXPECT_TRUE(waitUntil([&] { return documentRequests("(^|&)per_page=200(&|$)") >= pages; }))
        << "the whole filter was not fetched in " << pages << " pages of 200";
    EXPECT_EQ(waitForDocs(*program, before, [&](const DocsShown& s) { return s.selected == total; }).selected, total)
        << "the whole filter was not selected";
    desktop.screenshot(QStringLiteral("10-whole-filter"));

    // Escape drops the selection.
    before = program->logCount();
    desktop.key(QStringLiteral("Escape"));
    EXPECT_EQ(waitForDocs(*program, before, [](const DocsShown& s) { return s.selected == 0; }).selected, 0);

    desktop.key(QStringLiteral("ctrl+q"));
    EXPECT_EQ(program->child().waitForExit(), 0);
}

} // namespace
} // namespace kv::e2e
