// The dock's numbers: the progress an active job shows, the size text, the panel's width and
// the pill's summary.
#include <gtest/gtest.h>

#include "features/exports/logic/export_dock_rules.h"
#include "l10n/app_locale.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// Every job gets id 1, so tests that mix several jobs tell them apart by status. The kind matters
// only where a case passes its own, as the dossier does.
ExportJobInfo job(const char* status, const char* format, int progress, const char* kind = "export")
{
    return ExportJobInfo(
        Json{{"id", 1}, {"status", status}, {"format", format}, {"progress", progress}, {"kind", kind}});
}

TEST(ExportDockRules, ProgressOfAJob)
{
    // A fixed first sighting, with "now" derived from it, keeps the elapsed time exact whatever
    // the real clock says.
    const QDateTime seen(QDate(2026, 3, 1), QTime(10, 0));
    struct Case {
        const char* what;
        ExportJobInfo job;
        int secondsLater;
        double expected;
    };
    // The three estimate cases share one expected value, about 0.734, reached after 4 s for a
    // spreadsheet, 10 s for a PDF and 45 s for the dossier. A reported 80 beats that estimate.
    // Ended jobs ignore the reported figure: done gives 1.0 even at 0, failed and cancelled give
    // 0.0 even at 90.
    const Case cases[] = {
        {"a PDF running 10 s, nothing reported: the estimate", job("running", "pdf", 0), 10,
         0.92 * (1 - std::exp(-1.6))},
        {"the service ahead of the estimate", job("running", "pdf", 80), 10, 0.80},
        {"a running job at 100 % is never shown full", job("running", "pdf", 100), 10, 0.97},
        {"just started: never shown empty", job("queued", "csv", 0), 0, 0.03},
        {"a spreadsheet goes faster than a PDF", job("running", "xlsx", 0), 4, 0.92 * (1 - std::exp(-1.6))},
        {"the dossier slower still", job("running", "zip", 0, "full-dossier"), 45, 0.92 * (1 - std::exp(-1.6))},
        {"done", job("done", "pdf", 0), 0, 1.0},
        {"failed", job("failed", "pdf", 90), 50, 0.0},
        {"cancelled", job("cancelled", "pdf", 90), 50, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(export_dock::progressOf(c.job, seen, seen.addSecs(c.secondsLater)), c.expected, 1e-9) << c.what;
    // The same estimate as a plain number, so a wrong formula copied into the table above would
    // still show.
    EXPECT_NEAR(export_dock::progressOf(job("running", "pdf", 0), seen, seen.addSecs(10)), 0.73, 0.005);
}

// A finished job's size in the units of the interface language: a Dutch dock reads "MB", not
// the French "Mo".
TEST(ExportDockRules, SizeText)
{
    const struct {
        const char* language;
        std::optional<std::int64_t> bytes;
        // An unknown size gives an empty text, while a known size of zero is written out. 1048575
        // is one byte short of the next unit, so it stays in Ko and rounds up to 1024.
        QString text;
    } cases[] = {
        {"fr", 1572864, u"1,5 Mo"_s},    {"fr", 2048, u"2 Ko"_s},      {"fr", 0, u"0 o"_s},
        {"fr", std::nullopt, QString()}, {"fr", 1048576, u"1,0 Mo"_s}, {"fr", 1048575, u"1024 Ko"_s},
        {"nl", 1572864, u"1,5 MB"_s},    {"nl", 2048, u"2 kB"_s},      {"en", 1572864, u"1.5 MB"_s},
        {"de", 2048, u"2 KB"_s},
    };
    for (const auto& c : cases) {
        kv::AppLocale::instance().code.set(QString::fromLatin1(c.language));
        EXPECT_EQ(export_dock::sizeText(c.bytes), c.text) << c.language << " " << (c.bytes ? *c.bytes : -1);
    }
    // The locale is one shared instance and the last case leaves it at "de", which later tests
    // would inherit.
    kv::AppLocale::instance().code.set(u"fr"_s);
}

TEST(ExportDockRules, PanelWidthAndWaitingLine)
{
    EXPECT_EQ(export_dock::panelWidth(300), 264);
    EXPECT_EQ(export_dock::panelWidth(1200), 400);
    const QDateTime seen(QDate(2026, 3, 1), QTime(10, 0));
    // The line changes every 3 s: 2999 ms is still index 0. At 18 s the index is back to 0, which
    // fits six lines, and -3 s wraps to the last, 5.
    EXPECT_EQ(export_dock::waitingLine(seen, seen.addMSecs(2999)), 0);
    EXPECT_EQ(export_dock::waitingLine(seen, seen.addSecs(3)), 1);
    EXPECT_EQ(export_dock::waitingLine(seen, seen.addSecs(18)), 0);
    // A clock that went back never gives a negative index.
    EXPECT_EQ(export_dock::waitingLine(seen, seen.addSecs(-3)), 5);
}

TEST(ExportDockRules, PillSummary)
{
    using export_dock::PillLook;
    const auto summary = [](std::vector<ExportJobInfo> jobs) { return export_dock::pillSummary(jobs); };
    // One running job outranks the finished ones around it, and the count leaves those out.
    const auto running = summary({job("done", "pdf", 0), job("running", "csv", 0), job("failed", "pdf", 0)});
    EXPECT_EQ(running.look, PillLook::running);
    EXPECT_EQ(running.count, 1);
    ASSERT_TRUE(running.lead);
    EXPECT_EQ(running.lead->status(), u"running"_s);
    EXPECT_EQ(summary({job("failed", "pdf", 0)}).look, PillLook::failed);
    // A ready file outranks a failure, even one listed first, and only the ready one is counted.
    const auto ready = summary({job("failed", "pdf", 0), job("done", "pdf", 0)});
    EXPECT_EQ(ready.look, PillLook::ready);
    EXPECT_EQ(ready.count, 1);
}

} // namespace
