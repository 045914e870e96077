// The documents exports of the stand-in: the filtered export in its six formats (real archives
// and a real workbook that `unzip -t` accepts, with one entry or line per matching document), the
// refusal without a message of an export that matches too many, and the ZIP of chosen documents.
#include "http_helpers.h"

#include "core/seed.h"
#include "support/test_service_fixture.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <fstream>

using namespace tstest;

namespace {

// The tests post filters or document ids to the export routes of the seeded inbox dossier and
// judge the answer by its status, its line count or the names in its archive. SetUp() prepares the
// client, the token and the base path that post() puts in front of each tail. entriesOf() saves an
// answer in the temporary folder and has the external unzip program check and list it, and
// countEnding() turns that list into a number. The expected counts come from the seed, so a change
// to its 2025 documents changes them too.
class DocumentsExportRoutes : public kvtest::TestServiceTest {
protected:
    void SetUp() override
    {
        client = clientFor(service());
        token = adminToken().toStdString();
        path = "/v1/companies/" + seed().inbox.token + "/documents";
        // A fatal failure in SetUp() keeps the test body from running, so entriesOf() never writes
        // without a folder.
        ASSERT_TRUE(folder.isValid());
    }

    httplib::Result post(const std::string& tail, const Json& body)
    {
        return postJson(*client, path + tail, body, bearer(token));
    }

    // The entry names of an archive, after `unzip -t` accepted it; empty when it did not.
    QStringList entriesOf(const std::string& bytes)
    {
        const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
        // A missing tool, like a refused archive further down, comes back as a single entry that
        // holds the reason. A check for 100 names then fails with a size of 1, and a failure
        // message that prints the list shows why.
        if (unzip.isEmpty())
            return {QStringLiteral("unzip is not installed")};
        const QString file = folder.filePath(QStringLiteral("archive.zip"));
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before unzip opens the file. The name is reused by the next call; truncating keeps a
        // longer earlier archive from leaving its tail behind a shorter one.
        std::ofstream(file.toStdString(), std::ios::binary | std::ios::trunc) << bytes;
        QProcess check;
        check.start(unzip, {QStringLiteral("-tq"), file});
        // waitForFinished() is also false when the program did not start or ran past 60 seconds,
        // so a hang counts as a refusal.
        if (!check.waitForFinished(60000) || check.exitCode() != 0)
            return {QStringLiteral("unzip -t refused: ") + QString::fromUtf8(check.readAllStandardOutput())};
        QProcess list;
        // This lists one name per line. The output ends with a newline, and skipping empty parts
        // keeps 100 entries from being counted as 101.
        list.start(unzip, {QStringLiteral("-Z1"), file});
        list.waitForFinished(60000);
        return QString::fromUtf8(list.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    }

    static int countEnding(const QStringList& names, const QString& tail)
    {
        return static_cast<int>(
            std::count_if(names.begin(), names.end(), [&](const QString& n) { return n.endsWith(tail); }));
    }

    std::unique_ptr<httplib::Client> client;
    std::string token;
    std::string path;
    QTemporaryDir folder;
};

TEST_F(DocumentsExportRoutes, EveryFormatHoldsEachMatchingDocument)
{
    // The ignored documents of 2025: exactly 100.
    const Json filter{{"status", "ignored"}, {"from", "2025-01-01"}, {"to", "2025-12-31"}};
    // The filter is copied for each format. EXPECT is used because a fatal assertion cannot stand
    // in a lambda that returns a value; without an answer an empty body goes on to the checks
    // below.
    auto ask = [&](const std::string& format) {
        Json body = filter;
        body["format"] = format;
        const auto result = post("/export", body);
        EXPECT_TRUE(result && result->status == 200) << format << ": " << (result ? result->body : "no answer");
        return result ? result->body : std::string();
    };

    const std::string csv = ask("csv");
    // 100 documents and the header make 101 newlines, so the last line must end with one too and
    // no field may contain one.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 101) << "a header and one line per document";
    // Searching backwards from position 0 can match only at the very start, so anything before the
    // header fails the check.
    EXPECT_EQ(csv.rfind("id;type;direction;number;date;third_party;net;vat;gross;status\n", 0), 0u);

    const QStringList workbook = entriesOf(ask("xlsx"));
    EXPECT_TRUE(workbook.contains(QStringLiteral("[Content_Types].xml")));
    EXPECT_TRUE(workbook.contains(QStringLiteral("xl/workbook.xml")));
    EXPECT_TRUE(workbook.contains(QStringLiteral("xl/worksheets/sheet1.xml")));

    const QStringList pdf = entriesOf(ask("pdf"));
    EXPECT_EQ(pdf.size(), 100);
    // Together with the size above, this leaves no room for an entry that is not a PDF. The
    // archives below are counted by ending alone and may hold other entries.
    EXPECT_EQ(countEnding(pdf, QStringLiteral(".pdf")), 100);
    const QStringList xml = entriesOf(ask("xml"));
    EXPECT_EQ(countEnding(xml, QStringLiteral(".xml")), 100);
    const QStringList files = entriesOf(ask("files"));
    EXPECT_EQ(countEnding(files, QStringLiteral(".pdf")), 100);
    const QStringList accountant = entriesOf(ask("accountant"));
    EXPECT_TRUE(accountant.contains(QStringLiteral("summary.csv")));
    EXPECT_TRUE(accountant.contains(QStringLiteral("documents.xlsx")));
    EXPECT_EQ(countEnding(accountant, QStringLiteral(".pdf")), 100);
    // No entry leaves its archive's folder.
    for (const QStringList* names : {&pdf, &xml, &files, &accountant})
        for (const QString& name : *names)
            EXPECT_FALSE(name.startsWith(u'/') || name.contains(QStringLiteral(".."))) << name.toStdString();

    // The same filters give the same bytes.
    EXPECT_EQ(ask("xlsx"), ask("xlsx"));
}

TEST_F(DocumentsExportRoutes, TooManyIsRefusedWithoutAMessageAndBadFormatsAreNamed)
{
    // The whole year lists 1,160 documents (its 40 merged ones aside): more than one export makes.
    auto result = post("/export", Json{{"format", "csv"}, {"from", "2025-01-01"}, {"to", "2025-12-31"}});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 422);
    // The whole body is compared, so an added key such as "errors" would fail as well.
    EXPECT_EQ(bodyOf(result), Json({{"message", ""}}));
    // Narrowed to one party's 500, it is made.
    result = post("/export", Json{{"format", "csv"},
                                  {"from", "2025-01-01"},
                                  {"to", "2025-12-31"},
                                  {"third_party_id", seed().inbox.customerWith500}});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
    // One header and 500 documents.
    EXPECT_EQ(std::count(result->body.begin(), result->body.end(), '\n'), 501);

    result = post("/export", Json{{"format", "ods"}, {"from", "2025-01-01"}, {"to", "2025-01-31"}});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 422);
    // The "errors" member tells this refusal from the one for too many documents, which has the
    // same status.
    EXPECT_TRUE(bodyOf(result)["errors"].contains("format"));
}

TEST_F(DocumentsExportRoutes, ZipOfChosenDocuments)
{
    const auto list = client->Get((path + "?from=2025-01-01&to=2025-12-31&per_page=3").c_str(), bearer(token));
    ASSERT_TRUE(list && list->status == 200);
    const Json listed = bodyOf(list);
    Json ids = Json::array();
    for (const Json& d : listed["data"])
        ids.push_back(d["id"]);
    // The counts of 3 below mean something only if three ids were really collected.
    ASSERT_EQ(ids.size(), 3u);

    auto result = post("/export-zip", Json{{"ids", ids}, {"format", "xml"}});
    ASSERT_TRUE(result && result->status == 200);
    const QStringList xmlEntries = entriesOf(result->body);
    EXPECT_EQ(countEnding(xmlEntries, QStringLiteral(".xml")), 3) << xmlEntries.join(u',').toStdString();
    result = post("/export-zip", Json{{"ids", ids}, {"format", "pdf"}});
    ASSERT_TRUE(result && result->status == 200);
    EXPECT_EQ(countEnding(entriesOf(result->body), QStringLiteral(".pdf")), 3);

    // A document of another dossier, a bad format, no ids.
    Json foreign = ids;
    // Three valid ids do not save the request: one that is not found refuses it whole, instead of
    // giving an archive of the other three.
    foreign.push_back(999999);
    result = post("/export-zip", Json{{"ids", foreign}, {"format", "pdf"}});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 404);
    // This route takes fewer formats than the filtered export, which accepts "csv".
    result = post("/export-zip", Json{{"ids", ids}, {"format", "csv"}});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 422);
    // An empty choice is refused rather than answered with an empty archive.
    result = post("/export-zip", Json{{"ids", Json::array()}, {"format", "pdf"}});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 422);
}

} // namespace
