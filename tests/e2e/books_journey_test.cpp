// The books of a dossier through the real window: the entries register (its list asked of
// the service, its search narrowing the rows it holds, a row opened with the keyboard) and
// the journals tab's list; only keys from xdotool, read from the service's request log and
// the program's "kv.ui" lines.
#include "program_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <regex>
#include <set>
#include <string>

#include <QRegularExpression>

namespace kv::e2e {
namespace {

std::string booksLower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

struct NarrowingWord {
    std::string word;
    std::size_t rows = 0; // the rows that hold it
};

// A word of the entries' labels that some rows of this page hold and others do not, so that
// searching it must narrow the page to exactly the rows that hold it: every row that holds it
// anywhere in its data holds it in its label (which the register searches), and not every row
// holds it.
NarrowingWord narrowingWord(const nlohmann::json& rows)
{
    std::set<std::string> words;
    for (const auto& row : rows) {
        const std::string label = row.value("label", std::string());
        std::string word;
        for (const char c : label + ' ') {
            if (std::isalpha(static_cast<unsigned char>(c))) {
                word += c;
                continue;
            }
            if (word.size() >= 4)
                words.insert(booksLower(word));
            word.clear();
        }
    }
    for (const std::string& word : words) {
        std::size_t inLabels = 0;
        std::size_t anywhere = 0;
        for (const auto& row : rows) {
            if (booksLower(row.value("label", std::string())).find(word) != std::string::npos)
                ++inLabels;
            if (booksLower(row.dump()).find(word) != std::string::npos)
                ++anywhere;
        }
        if (inLabels > 0 && inLabels == anywhere && anywhere < rows.size())
            return {word, inLabels};
    }
    return {};
}

class BooksJourney : public ProgramTest {
protected:
    // The id of the tab the workspace last showed; empty before any.
    static QString lastWorkspaceTab(const Program& program)
    {
        static const QRegularExpression tab(QStringLiteral("kv\\.ui: workspace tab ([a-z_]+)$"));
        QString last;
        for (const QString& line : program.logLines())
            if (const auto match = tab.match(line); match.hasMatch())
                last = match.captured(1);
        return last;
    }

    // The last request of the log for `method` whose path matches `pattern`.
    std::optional<LoggedRequest> lastRequest(const std::string& method, const std::string& pattern) const
    {
        const std::regex matcher(pattern);
        std::optional<LoggedRequest> found;
        for (const LoggedRequest& request : service.requests())
            if (request.method == method && std::regex_search(request.path, matcher))
                found = request;
        return found;
    }
};

TEST_F(BooksJourney, TheAdminSearchesAndOpensAnEntryThenListsTheJournals)
{
    const auto started = start({}, QStringLiteral("books"));
    Program& program = *started;
    ASSERT_NO_FATAL_FAILURE(signInToTheDossierList(program));

    service.clearRequests();
    const QString dossier = openFirstMatch(program, QStringLiteral("Boulangerie"));
    ASSERT_FALSE(dossier.isEmpty()) << "no workspace opened";
    const std::string base = "^/v1/companies/" + dossier.toStdString();

    // The entries tab asks the service for its first page and shows its rows.
    qsizetype before = program.logCount();
    if (lastWorkspaceTab(program) != QStringLiteral("entries")) {
        desktop.key(QStringLiteral("ctrl+2"));
        ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: workspace tab entries$"), before))
            << "Ctrl+2 did not show the entries";
    }
    ASSERT_TRUE(waitUntil([&] { return service.saw("GET", base + "/entries$"); }))
        << "the entries tab never asked for its entries";
    int all = -1;
    ASSERT_TRUE(waitUntil([&] {
        all = lastShownOf(program, QStringLiteral("entries"), 0);
        return all > 1;
    })) << "the entries tab shows no rows";
    const QImage entriesShot = desktop.screenshot(QStringLiteral("books-01-entries"));

    // A word that some of the held rows carry, taken from the page the program was sent.
    const std::optional<LoggedRequest> page = lastRequest("GET", base + "/entries$");
    ASSERT_TRUE(page);
    std::string path = page->path.substr(std::string("/v1").size());
    if (const std::string query = page->raw.value("raw_query", std::string()); !query.empty())
        path += (query.front() == '?' ? "" : "?") + query;
    const nlohmann::json answer = service.getAs(kAdmin.toStdString(), kPassword.toStdString(), path);
    const nlohmann::json& rows = listRows(answer);
    ASSERT_EQ(rows.size(), std::size_t(all)) << "the program holds another page than the service sends";
    const auto [word, holding] = narrowingWord(rows);
    ASSERT_FALSE(word.empty()) << "no label word narrows this page";

    // Ctrl+F reaches the search field; typing narrows the rows it holds.
    before = program.logCount();
    ASSERT_TRUE(findWithCtrlF(program, QStringLiteral("entriesSearch")))
        << "Ctrl+F did not reach the entries' search";
    desktop.type(QString::fromStdString(word));
    ASSERT_TRUE(waitUntil([&] { return lastShownOf(program, QStringLiteral("entries"), before) == int(holding); }))
        << "the search for '" << word << "' did not narrow the " << all << " rows to the " << holding
        << " that hold it (shows " << lastShownOf(program, QStringLiteral("entries"), before) << ")";
    // The list is drawn again with fewer rows.
    screenshotOnceChanged(entriesShot, QStringLiteral("books-02-entries-search"), 0.01, "the narrowed list");

    // Out of the field, down to the first row, and Enter opens it.
    before = program.logCount();
    desktop.key(QStringLiteral("Tab"));
    ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: focus (?!entriesSearch)"), before))
        << "Tab did not leave the search field";
    desktop.key(QStringLiteral("Down"));
    desktop.key(QStringLiteral("Return"));
    ASSERT_TRUE(program.waitForLog(
        QStringLiteral("kv\\.ui: (entries expanded \\d+|route opened (entry_zoom|EntryZoomDialog))"), before))
        << "Enter did not open the entry's row";
    desktop.screenshot(QStringLiteral("books-03-entry-open"));

    // The journals were asked of the service when the dossier opened; for five minutes the
    // program answers them from its copy, so Ctrl+7 shows that list without asking again.
    ASSERT_TRUE(waitUntil([&] { return service.saw("GET", base + "/journals$"); }))
        << "the journals were never asked of the service";
    const nlohmann::json journals = service.getAs(kAdmin.toStdString(), kPassword.toStdString(),
                                                  "/companies/" + dossier.toStdString() + "/journals");
    const std::size_t held = listRows(journals).size();
    ASSERT_GT(held, 0u);
    const int journalRequests = service.count("GET", base + "/journals$");
    before = program.logCount();
    desktop.key(QStringLiteral("ctrl+7"));
    ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: workspace tab journals$"), before))
        << "Ctrl+7 did not show the journals";
    ASSERT_TRUE(waitUntil([&] { return lastShownOf(program, QStringLiteral("journals"), before) == int(held); }))
        << "the journals tab does not show the service's " << held << " journals";
    EXPECT_EQ(service.count("GET", base + "/journals$"), journalRequests) << "Ctrl+7 asked the service again";
    // The keyboard leaves the entries view once it is gone; only the picture waits for that.
    program.waitForLog(QStringLiteral("kv\\.ui: focus .*journalsView"), before, 10s);
    desktop.screenshot(QStringLiteral("books-04-journals"));
}

} // namespace
} // namespace kv::e2e
