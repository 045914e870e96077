// The ZIPs assembled on the device: the CODA files of a period and the selected documents,
// which cached files belong in them, the names they go in under, the index, "missing.txt", and
// the denials when the device may not answer.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <map>
#include <memory>

#include "local_export/local_export.h"
#include "local_export/local_zips.h"
#include "offline/local_store.h"
#include "offline/offline_hub.h"
#include "offline/prefetch.h"
#include "offline_fixture.h"
#include "zip_entries.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// An empty text for a date leaves its key out of the record, so the period tests work on absent
// dates and not on empty ones. The filename is written even when empty.
Json zipsFile(std::int64_t id, const char* name, const char* from, const char* to)
{
    Json j = {{"id", id}, {"filename", name}};
    if (*from)
        j["period_from"] = from;
    if (*to)
        j["period_to"] = to;
    return j;
}

// Both ends of the period count: a file ending on 2025-01-01 or starting on 2025-12-31 is in. A
// missing date leaves that side open, so a file with no dates is in, while a lone start of
// 2026-02-01 or a lone end of 2024-02-01 still puts the file outside 2025.
TEST(LocalZips, PeriodOverlapKeepsFilesWithMissingDates)
{
    const QDate from(2025, 1, 1);
    const QDate to(2025, 12, 31);
    const struct {
        const char* from;
        const char* to;
        bool in;
    } cases[] = {
        {"2025-03-01", "2025-03-31", true},  {"2024-12-25", "2025-01-01", true},  {"2025-12-31", "2026-01-06", true},
        {"2024-12-01", "2024-12-31", false}, {"2026-01-01", "2026-01-07", false}, {"", "", true},
        {"2026-02-01", "", false},           {"", "2024-02-01", false},           {"", "2025-02-01T00:00:00Z", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(codaFileInPeriod(zipsFile(1, "x", c.from, c.to), from, to), c.in) << c.from << " " << c.to;

    // The entry takes the last segment of the stored path. With an empty or absent filename the
    // name is made from the id, so every record here still gets a name.
    EXPECT_EQ(codaEntryName(zipsFile(3, "bank/2025/stmt-01.cod", "", "")), u"stmt-01.cod"_s);
    EXPECT_EQ(codaEntryName(zipsFile(3, "", "", "")), u"coda-3.cod"_s);
    EXPECT_EQ(codaEntryName({{"id", 4}}), u"coda-4.cod"_s);
}

// Each entry tries one naming rule. "A.cod" collides with "a.cod" because case is ignored, and
// becomes "A (1).cod"; a path keeps its last segment; the quote and the question mark turn into
// underscores. A real file called "missing.txt" gives way to the list of absent files and becomes
// "missing (1).txt".
TEST(LocalZips, NamesAreCleanedAndUniqueAndTheAbsentListed)
{
    const std::vector<LocalZipEntry> entries{
        {u"a.cod"_s, QByteArray("one")},
        {u"A.cod"_s, QByteArray("two")},
        {u"../../etc/passwd"_s, QByteArray("three")},
        {u"missing.txt"_s, QByteArray("four")},
        {u"ab\"c?.cod"_s, QByteArray("five")},
        {u"gone.cod"_s, std::nullopt},
    };
    const LocalZip zip = buildLocalZip(entries);
    // Only entries with bytes are counted. The one holding nullopt goes to the missing list under
    // its own name instead.
    EXPECT_EQ(zip.count, 5);
    EXPECT_EQ(zip.missing, QStringList{u"gone.cod"_s});
    const std::map<QString, QByteArray> got = kvtest::zipEntriesByName(zip.bytes);
    const std::map<QString, QByteArray> want{
        {u"a.cod"_s, "one"},      {u"A (1).cod"_s, "two"},
        {u"passwd"_s, "three"},   {u"missing (1).txt"_s, "four"},
        {u"ab_c_.cod"_s, "five"}, {u"missing.txt"_s, "gone.cod"},
    };
    EXPECT_EQ(got, want);
    // Without absent files there is no list.
    EXPECT_EQ(kvtest::zipEntriesByName(buildLocalZip({{u"x.cod"_s, QByteArray("x")}}).bytes).count(u"missing.txt"_s),
              0u);
}

// Supplies the offline state that the archive builders read: cached list answers, stored per path
// and query, and the bytes of kept files, stored per download key. A list entry without kept bytes
// is how a test makes a file absent.
class LocalCodaZipTest : public kvtest::OfflineExportTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first, since the perimeter is set on what it prepares. ACME is the
        // one dossier allowed here, which is why OTHER is refused further down.
        kvtest::OfflineExportTest::SetUp();
        perimeter(Json::array({Json{{"public_token", "ACME"}}}));
    }
    void cacheList(const QString& company, const QMap<QString, QString>& query, Json body)
    {
        cache(u"/companies/"_s + company + u"/coda-files"_s, query, std::move(body));
    }
    void keepFile(const QString& company, std::int64_t id, const QByteArray& bytes)
    {
        // The key must match the one the archive builder looks up, down to the "download|" prefix,
        // or the file would be reported as missing.
        keep(u"download|/companies/"_s + company + u"/coda-files/"_s + QString::number(id) + u"/download"_s, bytes);
    }
};

// Of five files two go in. File 1 is on both pages but is added once, file 2 is kept but lies
// before the period, file 3 is in the period without kept bytes and so is listed as missing, and
// file 4 comes from the second page.
TEST_F(LocalCodaZipTest, BuildsThePeriodFromCachedListsAndKeptFiles)
{
    cacheList(u"ACME"_s, {{u"page"_s, u"1"_s}},
              {{"data", Json::array({zipsFile(1, "jan.cod", "2025-01-01", "2025-01-07"),
                                     zipsFile(2, "dec.cod", "2024-12-01", "2024-12-31"),
                                     zipsFile(3, "feb.cod", "2025-02-01", "2025-02-07")})},
               {"last_page", 2}});
    // The next page after the list moved: file 1 again, and a file only it holds.
    cacheList(u"ACME"_s, {{u"page"_s, u"2"_s}},
              {{"data", Json::array({zipsFile(1, "jan.cod", "2025-01-01", "2025-01-07"),
                                     zipsFile(4, "x/mar.cod", "2025-03-01", "2025-03-07")})}});
    // A search is another list: not joined.
    cacheList(u"ACME"_s, {{u"q"_s, u"apr"_s}}, {{"data", Json::array({zipsFile(5, "apr.cod", "", "")})}});
    keepFile(u"ACME"_s, 1, "JAN");
    keepFile(u"ACME"_s, 2, "DEC");
    keepFile(u"ACME"_s, 4, "MAR");
    // File 5 has no dates and its bytes are kept, so it would pass the period check. Its absence
    // from the result can therefore only come from its list being left out.
    keepFile(u"ACME"_s, 5, "APR");

    auto made = kvtest::run(localCodaZip(hub.get(), DossierToken{u"ACME"_s}, QDate(2025, 1, 1), QDate(2025, 12, 31)));
    // The error is described only when one is present, since a failed run need not carry a local
    // export error.
    ASSERT_TRUE(made.value) << (made.error ? describeLocalExportError(made.error).value_or(u"?"_s).toStdString() : "");
    EXPECT_EQ(made.value->count, 2);
    EXPECT_EQ(made.value->missing, QStringList{u"feb.cod"_s});
    const std::map<QString, QByteArray> want{
        {u"jan.cod"_s, "JAN"}, {u"mar.cod"_s, "MAR"}, {u"missing.txt"_s, "feb.cod"}};
    EXPECT_EQ(kvtest::zipEntriesByName(made.value->bytes), want);
}

// The cases share one store and run in order: no hub, a dossier outside the perimeter, a former
// dossier, then an allowed dossier with nothing cached. The last one succeeds with an empty
// archive, so having no list is not a denial.
TEST_F(LocalCodaZipTest, DeniedWhereTheDeviceMayNotAnswerAndEmptyWithoutAList)
{
    auto noHub = kvtest::run(localCodaZip(nullptr, DossierToken{u"ACME"_s}, QDate(2025, 1, 1), QDate(2025, 12, 31)));
    ASSERT_TRUE(noHub.errorAs<LocalExportDenied>());
    EXPECT_EQ(noHub.errorAs<LocalExportDenied>()->reason, u"lx.denied.storage"_s);

    auto unknown =
        kvtest::run(localCodaZip(hub.get(), DossierToken{u"OTHER"_s}, QDate(2025, 1, 1), QDate(2025, 12, 31)));
    ASSERT_TRUE(unknown.errorAs<LocalExportDenied>());
    EXPECT_EQ(unknown.errorAs<LocalExportDenied>()->reason, u"lx.denied.outside"_s);

    // A dossier of a firm the user left exports its documents only.
    hub->store().writeMeta(u"lx_former|7|ACME"_s, Json(true));
    auto former = kvtest::run(localCodaZip(hub.get(), DossierToken{u"ACME"_s}, QDate(2025, 1, 1), QDate(2025, 12, 31)));
    ASSERT_TRUE(former.errorAs<LocalExportDenied>());
    EXPECT_EQ(former.errorAs<LocalExportDenied>()->reason, u"lx.denied.former"_s);
    // The mark has to be cleared before the next case, which uses the same dossier and would
    // otherwise be denied as well.
    hub->store().writeMeta(u"lx_former|7|ACME"_s, Json(false));

    // Never cached: an archive without entries.
    auto uncached =
        kvtest::run(localCodaZip(hub.get(), DossierToken{u"ACME"_s}, QDate(2025, 1, 1), QDate(2025, 12, 31)));
    ASSERT_TRUE(uncached.value);
    EXPECT_EQ(uncached.value->count, 0);
    EXPECT_TRUE(uncached.value->missing.isEmpty());
    EXPECT_TRUE(kvtest::zipEntriesByName(uncached.value->bytes).empty());
}

// ---- the documents' archive ------------------------------------------------------------

Json zipsDocument(std::int64_t id, Json number, const char* date, const char* pdf, const char* xml)
{
    Json d = {{"id", id}, {"number", std::move(number)}, {"third_party_name", "Dupont"}, {"status", "booked"}};
    if (*date)
        d["document_date"] = date;
    if (*pdf)
        d["pdf_url"] = pdf;
    if (*xml)
        d["xml_url"] = xml;
    return d;
}

class LocalDocumentsZipTest : public LocalCodaZipTest {
protected:
    void cacheDocuments(Json list) { cache(u"/companies/ACME/documents"_s, {}, Json{{"data", std::move(list)}}); }
    void keepDocumentFile(const QString& address, const QByteArray& bytes)
    {
        // The key is derived from the address by the prefetcher's own function, so a test does not
        // depend on its format.
        keep(OfflinePrefetcher::fileKeyOf(address), bytes);
    }
};

// Runs one selection through three modes. Document 77 has both files and is listed twice, 78 has
// neither date nor number, 79 has a PDF address but no kept bytes, 80 is listed but not selected,
// and 5 is selected but not listed.
TEST_F(LocalDocumentsZipTest, ModesNamesIndexAndMissing)
{
    Json both = zipsDocument(77, "F 2024/001", "2024-03-15T00:00:00", "https://files.test/77.pdf?signature=a",
                             "https://files.test/77.xml");
    // Rounds to zero at two decimals; the index must show "0,00" without a minus sign. The text
    // "12.5" on document 79 checks that an amount given as text is formatted too, as "12,50".
    both["amount_gross"] = -0.004;
    Json undated = zipsDocument(78, "", "", "https://files.test/78.pdf", "");
    Json absent = zipsDocument(79, nullptr, "2024-04-01", "https://files.test/79.pdf", "");
    absent["amount_gross"] = "12.5";
    cacheDocuments(Json::array({both, undated, absent, both, zipsDocument(80, "N", "", "", "")}));
    // Kept under another signature than the one in the record. It is still found, so the key does
    // not depend on that part of the address.
    keepDocumentFile(u"https://files.test/77.pdf?signature=b"_s, "%PDF-1.7 seventy-seven");
    keepDocumentFile(u"https://files.test/77.xml"_s, "<?xml version='1.0'?><x/>");
    keepDocumentFile(u"https://files.test/78.pdf"_s, "%PDF");

    struct Case {
        const char* mode;
        std::map<QString, QByteArray> files;
        int count;
    };
    // Names are date, number and id, and the second file of one document gets "_2". When 77 comes
    // round again, its taken names get a counter in front that runs on across the archive: "0_"
    // for the PDF, "1_" for the XML. Document 78 uses its id for the empty number, giving "78_78",
    // and its four bytes are too short to be recognised as a PDF, hence ".bin".
    const Case cases[] = {
        {"files",
         {{u"20240315_F_2024_001_77.pdf"_s, "%PDF-1.7 seventy-seven"},
          {u"20240315_F_2024_001_77_2.xml"_s, "<?xml version='1.0'?><x/>"},
          {u"78_78.bin"_s, "%PDF"},
          {u"0_20240315_F_2024_001_77.pdf"_s, "%PDF-1.7 seventy-seven"},
          {u"1_20240315_F_2024_001_77_2.xml"_s, "<?xml version='1.0'?><x/>"}},
         5},
        {"pdf",
         {{u"20240315_F_2024_001_77.pdf"_s, "%PDF-1.7 seventy-seven"},
          {u"78_78.bin"_s, "%PDF"},
          {u"0_20240315_F_2024_001_77.pdf"_s, "%PDF-1.7 seventy-seven"}},
         3},
        {"xml",
         {{u"20240315_F_2024_001_77.xml"_s, "<?xml version='1.0'?><x/>"},
          {u"0_20240315_F_2024_001_77.xml"_s, "<?xml version='1.0'?><x/>"}},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        auto made = kvtest::run(
            localDocumentsZip(hub.get(), DossierToken{u"ACME"_s}, {77, 78, 79, 5}, QString::fromLatin1(c.mode)));
        ASSERT_TRUE(made.value);
        EXPECT_EQ(made.value->count, c.count);
        std::map<QString, QByteArray> entries = kvtest::zipEntriesByName(made.value->bytes);
        const QByteArray index = entries[u"index.csv"_s];
        // The index and the missing list are taken out first, so that the comparison below covers
        // the document files alone.
        entries.erase(u"index.csv"_s);
        const QByteArray missing = entries[u"missing.txt"_s];
        entries.erase(u"missing.txt"_s);
        EXPECT_EQ(entries, c.files);
        if (QByteArray(c.mode) == "xml") {
            // Documents 78 and 79 have no XML address, so in this mode they miss nothing; only the
            // unlisted id remains.
            EXPECT_EQ(missing, QByteArray("5"));
            continue;
        }
        // The id stands in for an absent number; an empty number stays empty. A document of the
        // selection the offline copy does not list (5) is missing too, by its id.
        EXPECT_EQ(missing, QByteArray("79: https://files.test/79.pdf\n5"));
        EXPECT_EQ(made.value->missing, (QStringList{u"79: https://files.test/79.pdf"_s, u"5"_s}));
        const QList<QByteArray> lines = index.split('\n');
        // One heading and one row for each listed document of the selection: 77, 78, 79 and 77
        // again. Document 79 is therefore at index 3.
        ASSERT_GE(lines.size(), 5);
        EXPECT_EQ(lines[0], QByteArray("\xEF\xBB\xBF"
                                       "Numéro;Date;Tiers;\"TVA comprise\";Statut;Fichier;Lien"));
        EXPECT_TRUE(lines[1].startsWith("\"F 2024/001\";2024-03-15;Dupont;0,00;booked;")
                    && lines[1].contains("20240315_F_2024_001_77.pdf"))
            << lines[1].toStdString();
        // The null number leaves the first column empty here, although the missing list uses the
        // id. The file column is empty too, but the link stays.
        EXPECT_EQ(lines[3], QByteArray(";2024-04-01;Dupont;12,50;booked;;https://files.test/79.pdf"));
    }

    // A document without any address misses nothing; one whose number is an empty text names
    // its missing file after that empty number.
    cacheDocuments(
        Json::array({zipsDocument(80, "N", "", "", ""), zipsDocument(81, "", "", "https://files.test/81.pdf", "")}));
    auto partly = kvtest::run(localDocumentsZip(hub.get(), DossierToken{u"ACME"_s}, {80, 81}, u"pdf"_s));
    ASSERT_TRUE(partly.value);
    EXPECT_EQ(partly.value->count, 0);
    EXPECT_EQ(partly.value->missing, QStringList{u": https://files.test/81.pdf"_s});
}

// Offline, the copy holds the documents' files under the addresses its records give, a path
// of the service as well as a link: each goes in, and what cannot is counted, never skipped.
TEST_F(LocalDocumentsZipTest, TheOfflineCopysOwnFilesGoInAndWhatCannotIsCounted)
{
    cacheDocuments(Json::array({zipsDocument(90, "A", "2024-02-01", "/files/90.pdf", ""),
                                zipsDocument(91, "B", "2024-02-02", "/companies/ACME/documents/91/pdf", ""),
                                zipsDocument(92, "C", "2024-02-03", "/files/92.pdf", "")}));
    keepDocumentFile(u"/files/90.pdf"_s, "%PDF-ninety");
    // Document 91 is kept under the download key and 90 under the file key. Both must be found, so
    // the lookup has to cover either way of keeping a file.
    keep(OfflinePrefetcher::downloadKeyOf(u"/companies/ACME/documents/91/pdf"_s), "%PDF-ninety-one");
    auto made = kvtest::run(localDocumentsZip(hub.get(), DossierToken{u"ACME"_s}, {90, 91, 92, 93}, u"pdf"_s));
    ASSERT_TRUE(made.value);
    EXPECT_EQ(made.value->count, 2);
    // Document 92 is listed, so it is named by its number and address; 93 is not in the list, so
    // only its id can be given.
    EXPECT_EQ(made.value->missing, (QStringList{u"C: /files/92.pdf"_s, u"93"_s}));
    std::map<QString, QByteArray> entries = kvtest::zipEntriesByName(made.value->bytes);
    EXPECT_EQ(entries[u"20240201_A_90.pdf"_s], QByteArray("%PDF-ninety"));
    EXPECT_EQ(entries[u"20240202_B_91.pdf"_s], QByteArray("%PDF-ninety-one"));
}

// The extension comes from the first bytes and not from the address. A cut-off opening falls back
// to "bin", as does one with a byte order mark in front, while "<ht" shows that markup other than
// an XML declaration is also named "xml".
TEST(LocalZipNames, ExtensionsAndSafeBases)
{
    const struct {
        QByteArray bytes;
        const char* extension;
    } kinds[] = {
        {"%PDF-", "pdf"},
        {"%PDF", "bin"},
        {"<ht", "xml"},
        {"\xEF\xBB\xBF<?xml", "bin"},
        {"\xFF\xD8\xFF\xE0", "jpg"},
        {"\xFF\xD8\xFF", "bin"},
        {"\x89PNG\r", "png"},
        {"", "bin"},
    };
    for (const auto& k : kinds)
        EXPECT_EQ(documentFileExtension(k.bytes), QString::fromLatin1(k.extension)) << k.bytes.toHex().toStdString();
    EXPECT_EQ(documentEntryBase(u"20240315_F 2024/001_77"_s), u"20240315_F_2024_001_77"_s);
    EXPECT_EQ(documentEntryBase(u"_F 2024/001_77"_s), u"F_2024_001_77"_s);
    // Each accented letter becomes an underscore, giving "___t_..x__"; the underscores at both
    // ends are then trimmed, which leaves "t_..x". Dots are kept.
    EXPECT_EQ(documentEntryBase(u"__été..x__"_s), u"t_..x"_s);
}

} // namespace
