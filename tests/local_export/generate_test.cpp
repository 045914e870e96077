// What the worker computes: the names of exported files, the enterprise number as printed, one
// export or the "missing" answer, and the full dossier archive with its manifest and digests,
// names from the service that would climb out of their folder, and paths that clash.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QTemporaryDir>

#include <map>

#include "local_export/dossier_archive.h"
#include "local_export/generate.h"
#include "local_export/writers/xlsx_writer.h"
#include "local_export/zip_writer.h"
#include "zip_entries.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// The bytes are copied out, so the result does not depend on the JSON value afterwards.
// get_binary() throws when the value holds no binary.
QByteArray generateBytes(const Json& value)
{
    const auto& raw = value.get_binary();
    return QByteArray(reinterpret_cast<const char*>(raw.data()), static_cast<qsizetype>(raw.size()));
}

// serverFilename() takes the company's code and falls back to its name when the code is empty or
// absent. A run of unsuitable characters becomes one underscore: the "é" and the space in "Société
// Dupont" give a single one. A leading underscore is dropped, so "_x_" starts the name as "x_",
// and a year of "2024/25" becomes "2024_25".
TEST(ExportNames, ServerFilenameAndEnterpriseNumber)
{
    const struct {
        Json company;
        const char* type;
        std::optional<QString> year;
        const char* format;
        const char* name;
    } names[] = {
        {{{"code", " ACME "}}, "journals", u"2024"_s, "pdf", "ACME_journals_2024.pdf"},
        {{{"code", "ACME"}}, "third-parties", std::nullopt, "csv", "ACME_third-parties.csv"},
        {{{"name", "Société Dupont"}}, "trial-balance", u"2024"_s, "xlsx", "Soci_t_Dupont_trial-balance_2024.xlsx"},
        {{{"code", ""}, {"name", "_x_"}}, "dossier-complet", u"2024/25"_s, "zip", "x__dossier-complet_2024_25.zip"},
    };
    for (const auto& n : names)
        EXPECT_EQ(serverFilename(n.company, QString::fromLatin1(n.type), n.year, QString::fromLatin1(n.format)),
                  QString::fromUtf8(n.name));

    // The Belgian form is used for "be" and for a company without a country pack: digits alone
    // count, nine are padded with a leading zero, and those past the tenth are cut. "n/a" has no
    // digits and prints as ten zeros. For "lu" the text is trimmed and printed as it is; blank or
    // absent gives the empty text.
    const struct {
        Json company;
        const char* printed;
    } numbers[] = {
        {{{"enterprise_number", "0123.456.789"}}, "BE 0123.456.789"},
        {{{"enterprise_number", "BE 123 456 789"}}, "BE 0123.456.789"},
        {{{"enterprise_number", "BE0123456789123"}, {"country_pack", "be"}}, "BE 0123.456.789"},
        {{{"enterprise_number", "n/a"}}, "BE 0000.000.000"},
        {{{"enterprise_number", " B123456 "}, {"country_pack", "lu"}}, "B123456"},
        {{{"enterprise_number", "  "}}, ""},
        {Json::object(), ""},
    };
    for (const auto& n : numbers)
        EXPECT_EQ(enterpriseNumberOf(n.company), QString::fromLatin1(n.printed)) << n.company.dump();
}

// The dataset shared by the tests below: one closed year and one account, enough to produce a
// file. pending and the date under sources return in the answer as pending and data_at.
Json generateDataset()
{
    return Json{
        {"company", {{"code", "ACME"}, {"name", "Acme"}}},
        {"fiscal_years", Json::array()},
        {"fiscal_year",
         {{"id", 12}, {"code", "2024"}, {"starts_on", "2024-01-01"}, {"ends_on", "2024-12-31"}, {"is_closed", 1}}},
        {"accounts", Json::array({Json{{"id", 1}, {"number", "550000"}, {"label", "Banque"}}})},
        {"sources", {{"accounts", "2025-01-02T03:04:05.000Z"}}},
        {"pending", 3}};
}

// Two steps are reported whatever the outcome: 0.05 with the type, then 1.0. A "missing" answer
// holds that single key, while a file's answer brings name, bytes, pending, final and the date of
// the data.
TEST(SingleExport, AnswersAFileOrWhatIsMissing)
{
    struct Case {
        const char* name;
        const char* type;
        const char* format;
        bool withYear;
        const char* missing; // none: a file
        const char* filename;
        // Rows that leave it empty check no content, as any bytes start with the empty text.
        const char* starts = ""; // the file's first bytes
    };
    const Case cases[] = {
        {"outside the catalogue", "nothing-such", "csv", true, "nothing-such", nullptr},
        {"no flat layout for the audit trail", "audit-trail", "csv", true, "audit-trail", nullptr},
        {"a yearly type names its year", "accounts", "csv", false, nullptr, "ACME_accounts.csv"},
        {"not yearly, without a year asked", "third-parties", "csv", false, "third-parties", nullptr},
        {"a PDF", "accounts", "pdf", false, nullptr, "ACME_accounts.pdf", "%PDF-"},
        {"a workbook", "accounts", "xlsx", false, nullptr, "ACME_accounts.xlsx", "PK"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json job = {{"job", "single"},
                    {"type", c.type},
                    {"format", c.format},
                    {"data", generateDataset()},
                    {"now", "2025-01-03T10:00:00"}};
        // Without a year in the job the file name carries none, as in "ACME_accounts.csv".
        if (c.withYear)
            job["fiscal_year_id"] = 12;
        std::vector<std::pair<double, QString>> steps;
        const Json answer = executeExport(job, [&steps](double p, const QString& s) { steps.emplace_back(p, s); });
        ASSERT_EQ(steps.size(), 2u);
        EXPECT_EQ(steps.front(), std::make_pair(0.05, QString::fromLatin1(c.type)));
        EXPECT_EQ(steps.back().first, 1.0);
        if (c.missing) {
            // Equality with the whole object also proves that no file name or bytes slipped into
            // the answer.
            EXPECT_EQ(answer, (Json{{"missing", c.missing}})) << answer.dump();
            continue;
        }
        ASSERT_TRUE(answer.contains("filename")) << answer.dump();
        EXPECT_EQ(answer["filename"], c.filename);
        ASSERT_TRUE(answer.contains("bytes") && answer["bytes"].is_binary()) << answer.dump();
        EXPECT_TRUE(generateBytes(answer["bytes"]).startsWith(c.starts));
        EXPECT_EQ(answer["pending"], 3);
        EXPECT_EQ(answer["final"], true);
        EXPECT_EQ(answer["data_at"], "2025-01-02T03:04:05.000Z");
    }
    // A job whose data is a number raises; it does not count as a "missing" export.
    EXPECT_THROW(
        executeExport(Json{{"job", "single"}, {"type", "accounts"}, {"data", 12}}, [](double, const QString&) {}),
        std::invalid_argument);
}

// The keys leave in the order given, not sorted. Indentation is four spaces, empty lists and maps
// stay on one line, é is written as UTF-8 and not escaped, and the real 1000.0 keeps its ".0"
// while the integer 2 has none.
TEST(DossierArchive, ManifestTextKeepsLettersAndReals)
{
    const QByteArray text = DossierArchive::manifestText(Json{
        {"name", "Société"}, {"debit", 1000.0}, {"n", 2}, {"empty", Json::array()}, {"map", {{"k", Json::object()}}}});
    EXPECT_EQ(text, QByteArray("{\n    \"name\": \"Société\",\n    \"debit\": 1000.0,\n    \"n\": 2,\n"
                               "    \"empty\": [],\n    \"map\": {\n        \"k\": {}\n    }\n}"));
}

// A path is built from the day without dashes, the cleaned number and the id. Without a number the
// id takes its place, hence "812_812"; without a date that part is left out. The id at the end
// keeps documents with the same day and number apart.
TEST(DossierArchive, DocumentNamesAndExtensions)
{
    const struct {
        Json document;
        const char* path;
    } cases[] = {
        {{{"document_date", "2024-03-15T00:00:00"}, {"number", "V 2024/001"}}, "08-Pieces/20240315_V_2024_001_812.pdf"},
        {{{"document_date", "2024-03-15"}}, "08-Pieces/20240315_812_812.pdf"},
        {{{"number", "V 2024/001"}}, "08-Pieces/V_2024_001_812.pdf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DossierArchive::documentPath(c.document, 812, "%PDF-1.4"), QString::fromLatin1(c.path));
    // The PDF signature needs its dash: the four bytes "%PDF" fall back to "bin".
    EXPECT_EQ(DossierArchive::extensionOf("%PDF"), u"bin"_s);
    EXPECT_EQ(DossierArchive::extensionOf("<?xml"), u"xml"_s);
    EXPECT_EQ(DossierArchive::extensionOf("<html"), u"bin"_s);
}

// The job mixes one served statement, four CODA files with awkward names, one CODA file known to
// be absent and one document without its bytes. The archive must still be made: nothing skipped,
// names repaired, and what could not be included listed under missing.
TEST(DossierArchive, EveryEntryOnceWithItsDigestAndNoNameOutOfItsFolder)
{
    QTemporaryDir folder;
    const auto file = [](const char* bytes) {
        return Json::binary(std::vector<std::uint8_t>(bytes, bytes + std::strlen(bytes)));
    };
    Json data = generateDataset();
    // The amount "NaN" must not stop the export, and the id 1e20 is a real number too large for a
    // 64-bit integer.
    data["documents"] = Json::array({Json{{"id", 1e20},
                                          {"number", "X"},
                                          {"document_date", "2024-05-01"},
                                          {"pdf_url", "https://f/1"},
                                          {"amount_gross", "NaN"}}});
    // No locale is given, and the folder names are expected in French. A served file is keyed by
    // its type and format joined with a bar.
    const Json job = {
        {"job", "dossier"},
        {"data", data},
        {"now", "2025-01-03T10:00:00"},
        {"output_dir", folder.path().toStdString()},
        {"server_files", {{"annual-accounts|pdf", {{"bytes", file("%PDF-server")}, {"stored_at", nullptr}}}}},
        {"coda", Json::array({Json{{"id", 1}, {"name", "..\\..\\evil.cod"}, {"bytes", file("ONE")}},
                              Json{{"id", 2}, {"name", "same.cod"}, {"bytes", file("TWO")}},
                              Json{{"id", 3}, {"name", "same.cod"}, {"bytes", file("THREE")}},
                              Json{{"id", 4}, {"name", "bad\x01name.cod"}, {"bytes", file("FOUR")}}})},
        {"coda_missing", Json::array({"../gone.cod"})},
    };
    std::vector<std::pair<double, QString>> steps;
    const Json answer = executeExport(job, [&steps](double p, const QString& s) { steps.emplace_back(p, s); });

    // The steps: 48 statements, the VAT, CODA, documents and cover steps, then the archive.
    ASSERT_EQ(steps.size(), 54u);
    EXPECT_EQ(steps[0].second, u"01-Livres/ACME_journals_2024.pdf"_s);
    EXPECT_EQ(steps[48].second, u"03-TVA"_s);
    EXPECT_EQ(steps[51].second, u"00-Dossier-comptable.pdf"_s);
    // The first of 52 steps (48 statements and four more) reports 1/52. The last of them, the
    // cover, reports 0.95 and not 1, which keeps it below the 0.97 and 1.0 of the archive.
    EXPECT_DOUBLE_EQ(steps[0].first, 1.0 / 52);
    EXPECT_EQ(steps[51].first, 0.95);
    EXPECT_EQ(steps[52], std::make_pair(0.97, u"zip"_s));
    EXPECT_EQ(steps[53], std::make_pair(1.0, u"zip"_s));

    ASSERT_TRUE(answer.contains("path"));
    const QString path = QString::fromStdString(answer["path"].get<std::string>());
    EXPECT_TRUE(path.startsWith(folder.path()));
    // The owner's bits are left out of the mask, so any right for the group or for others fails
    // the test.
    const QFile::Permissions others =
        QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    EXPECT_FALSE(QFile::permissions(path) & others) << "the archive is this user's alone";
    EXPECT_EQ(answer["filename"], "ACME_dossier-complet_2024.zip");
    EXPECT_EQ(answer["final"], true);
    EXPECT_EQ(answer["pending"], 3);
    QFile zipFile(path);
    ASSERT_TRUE(zipFile.open(QIODevice::ReadOnly));
    const auto entries = kvtest::zipEntriesInOrder(zipFile.readAll());

    std::map<QString, QByteArray> byName;
    for (const auto& [name, bytes] : entries) {
        // emplace() refuses a name it already holds, so second is false for a double entry.
        EXPECT_TRUE(byName.emplace(name, bytes).second) << "twice: " << name.toStdString();
        // No entry climbs out of its folder or is refused by an extractor.
        EXPECT_FALSE(name.contains(u'\\')) << name.toStdString();
        // Splitting at the slash also catches a leading, trailing or doubled slash, which would
        // give an empty part.
        for (const QString& part : name.split(u'/'))
            EXPECT_TRUE(!part.isEmpty() && part != u"."_s && part != u".."_s) << name.toStdString();
    }
    // The first file with a name keeps it, and the next one gets its id in front: the file with id
    // 3 becomes "3_same.cod".
    EXPECT_EQ(byName[u"07-Banque-CODA/same.cod"_s], "TWO");
    EXPECT_EQ(byName[u"07-Banque-CODA/3_same.cod"_s], "THREE");
    EXPECT_EQ(byName[u"02-Etats-financiers/ACME_annual-accounts_2024.pdf"_s], "%PDF-server");

    const Json manifest = Json::parse(byName.at(u"manifest.json"_s).toStdString());
    EXPECT_EQ(manifest["csv_format"].get<std::string>().size(), 43u);
    EXPECT_EQ(manifest["skipped"], Json::array());
    EXPECT_EQ(manifest["status"], "final");
    // One record per entry, each digest that of its entry; the manifest lists itself nowhere.
    std::size_t records = 0;
    for (const Json& record : manifest["files"]) {
        ++records;
        const QString name = QString::fromStdString(record["path"].get<std::string>());
        ASSERT_TRUE(byName.count(name)) << name.toStdString();
        // The digest is taken over the bytes read back from the archive, so it also proves that
        // the manifest describes what was packed.
        EXPECT_EQ(record["sha256"].get<std::string>(),
                  QCryptographicHash::hash(byName[name], QCryptographicHash::Sha256).toHex().toStdString());
        EXPECT_EQ(record["bytes"], byName[name].size());
    }
    EXPECT_EQ(records + 1, entries.size());
    EXPECT_EQ(answer["files"], records);
    // One served statement and four CODA files make the 5 copies.
    EXPECT_EQ(answer["server_copies"], 5);
    bool goneListed = false;
    // The slash became an underscore and the leading dots are gone, so "../gone.cod" is listed
    // within its folder as "_gone.cod".
    for (const Json& gone : manifest["missing"])
        goneListed |=
            gone
            == Json{
                {"path", "07-Banque-CODA/_gone.cod"}, {"type", "coda"}, {"format", "cod"}, {"reason", "not_cached"}};
    EXPECT_TRUE(goneListed) << manifest["missing"].dump();
    // An id beyond 64 bits reads as no id, never as a converted double.
    bool pieceListed = false;
    for (const Json& gone : manifest["missing"])
        pieceListed |= gone["path"] == "08-Pieces/#0" && gone["reason"] == "not_cached";
    EXPECT_TRUE(pieceListed) << manifest["missing"].dump();
    // Backslashes and the control character became underscores. The ".." still within
    // "_.._evil.cod" is part of a longer name and does not stand for the parent folder.
    EXPECT_EQ(byName.count(u"07-Banque-CODA/_.._evil.cod"_s), 1u);
    EXPECT_EQ(byName.count(u"07-Banque-CODA/bad_name.cod"_s), 1u);
}

// Excel holds at most 32,767 characters in a cell: a longer text is cut there with "…" (never
// between the halves of a pair of surrogates), and the workbook's checks say how many were.
TEST(SingleExport, AWorkbookCutsWhatACellCannotHoldAndSaysSo)
{
    const qsizetype limit = XlsxWriter::kLongestCellText;
    const QString pair = QString::fromUtf8("\xF0\x9F\x98\x80"); // one character, two UTF-16 units
    // One unit too many leaves limit - 1 letters plus "…", again limit long. In the last row that
    // cut would fall between the two halves of the pair, so the whole pair goes: limit - 2 letters
    // plus "…" make limit - 1.
    const struct {
        QString text;
        qsizetype size;
        bool cut;
    } cells[] = {
        {QString(limit, u'a'), limit, false},
        {QString(limit + 1, u'b'), limit, true},
        {QString(limit - 2, u'c') + pair + u"d"_s, limit - 1, true},
    };
    for (const auto& c : cells) {
        const QString written = XlsxWriter::cellText(c.text);
        EXPECT_EQ(written.size(), c.size);
        EXPECT_EQ(written.endsWith(u'\u2026'), c.cut);
        EXPECT_FALSE(written.at(written.size() - 2).isHighSurrogate() && c.cut);
    }

    Json data = generateDataset();
    data["accounts"].push_back(Json{{"id", 2}, {"number", "600000"}, {"label", std::string(40000, 'x')}});
    const Json job = {{"job", "single"}, {"type", "accounts"}, {"format", "xlsx"},
                      {"data", data},    {"locale", "fr"},     {"now", "2025-01-03T10:00:00"}};
    const Json answer = executeExport(job, [](double, const QString&) {});
    ASSERT_TRUE(answer.contains("bytes")) << answer.dump();
    QByteArray sheets;
    // The texts are looked for in the worksheet parts, so the cells must hold them inline and not
    // in a shared string table.
    for (const auto& [name, bytes] : kvtest::zipEntriesInOrder(generateBytes(answer["bytes"])))
        if (name.startsWith(u"xl/worksheets/"_s))
            sheets += bytes;
    // The 40000 letters are cut to limit - 1 plus the three UTF-8 bytes of "…"; a run of limit
    // letters would mean that the cut came too late or not at all.
    EXPECT_FALSE(sheets.contains(QByteArray(limit, 'x')));
    EXPECT_TRUE(sheets.contains(QByteArray(QByteArray(limit - 1, 'x') + "\xE2\x80\xA6")));
    const ExportText text(u"fr"_s);
    EXPECT_TRUE(sheets.contains(text(u"check_cut_cells"_s).toUtf8()));
    EXPECT_TRUE(sheets.contains(
        text(u"check_cut_cells_detail"_s, {{u"count"_s, std::int64_t(1)}, {u"limit"_s, std::int64_t(limit)}})
            .toUtf8()
            .left(20)));
}

// A Dutch dossier's archive is Dutch through and through: its folders, its cover's name and
// the statuses of its documents' index speak the statements' language (French stays as it was).
TEST(DossierArchive, FoldersAndIndexFollowTheArchivesLanguage)
{
    const struct {
        const char* locale;
        QString pieces, cover, vat, status;
    } cases[] = {
        {"nl", u"08-Stukken/"_s, u"00-Boekhouddossier.pdf"_s, u"03-Btw/"_s, u"Geboekt"_s},
        {"fr", u"08-Pieces/"_s, u"00-Dossier-comptable.pdf"_s, u"03-TVA/"_s, u"Comptabilisé"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        QTemporaryDir folder;
        Json data = generateDataset();
        // "booked" has a word in the archive's language, "on_review" has none. The second document
        // comes without bytes and must still stand in the index.
        data["documents"] = Json::array({Json{{"id", 7}, {"number", "V1"}, {"document_date", "2024-05-01"},
                                              {"status", "booked"}},
                                         Json{{"id", 8}, {"number", "V2"}, {"document_date", "2024-05-02"},
                                              {"status", "on_review"}}});
        const Json job = {{"job", "dossier"},
                          {"data", data},
                          {"locale", c.locale},
                          {"now", "2025-01-03T10:00:00"},
                          {"output_dir", folder.path().toStdString()},
                          {"pieces", Json::array({Json{{"id", 7}, {"bytes", Json::binary({'%', 'P', 'D', 'F', '-'})}}})}};
        QStringList steps;
        const Json answer = executeExport(job, [&steps](double, const QString& step) { steps << step; });
        QFile zipFile(QString::fromStdString(answer["path"].get<std::string>()));
        ASSERT_TRUE(zipFile.open(QIODevice::ReadOnly));
        std::map<QString, QByteArray> byName;
        for (const auto& [name, bytes] : kvtest::zipEntriesInOrder(zipFile.readAll()))
            byName.emplace(name, bytes);
        ASSERT_TRUE(byName.count(c.pieces + u"index.csv"_s)) << c.pieces.toStdString();
        EXPECT_TRUE(byName.count(c.pieces + u"20240501_V1_7.pdf"_s));
        const QByteArray index = byName.at(c.pieces + u"index.csv"_s);
        // The separators on both sides make this a match of a whole field, not of a word within a
        // longer one.
        EXPECT_TRUE(index.contains(QByteArray(";" + c.status.toUtf8() + ";"))) << index.toStdString();
        EXPECT_FALSE(index.contains(";booked;")) << index.toStdString();
        EXPECT_TRUE(index.contains(";on_review;")) << "a status without a word stays as stored";
        // The step is named after the folder, without the slash at the end.
        EXPECT_TRUE(steps.contains(c.vat.chopped(1))) << steps.join(u'|').toStdString();
        EXPECT_TRUE(byName.count(c.cover)) << "the cover under its name";
    }
}

// A part of an entry's name longer than 255 bytes of UTF-8 would not extract on common file
// systems: it is shortened before its extension, and two names that begin alike stay apart.
TEST(DossierArchive, LongEntryNamesFitAndStayApart)
{
    QTemporaryDir folder;
    // The number alone takes 302 bytes, and the two entry names differ only in the id that follows
    // it. Cutting blindly before the extension would remove both ids and leave two equal names.
    const std::string number = std::string(150, 'N') + "\xC3\xA9" + std::string(150, 'N');
    Json data = generateDataset();
    data["documents"] = Json::array({Json{{"id", 7}, {"number", number}, {"document_date", "2024-05-01"}},
                                     Json{{"id", 8}, {"number", number}, {"document_date", "2024-05-01"}}});
    const auto pdf = [](const char* bytes) {
        return Json::binary(std::vector<std::uint8_t>(bytes, bytes + std::strlen(bytes)));
    };
    const Json job = {{"job", "dossier"},
                      {"data", data},
                      {"now", "2025-01-03T10:00:00"},
                      {"output_dir", folder.path().toStdString()},
                      {"pieces", Json::array({Json{{"id", 7}, {"bytes", pdf("%PDF-seven")}},
                                              Json{{"id", 8}, {"bytes", pdf("%PDF-eight")}}})}};
    const Json answer = executeExport(job, [](double, const QString&) {});
    QFile zipFile(QString::fromStdString(answer["path"].get<std::string>()));
    ASSERT_TRUE(zipFile.open(QIODevice::ReadOnly));
    std::map<QString, QByteArray> byName;
    for (const auto& [name, bytes] : kvtest::zipEntriesInOrder(zipFile.readAll())) {
        for (const QString& part : name.split(u'/'))
            EXPECT_LE(part.toUtf8().size(), 255) << name.toStdString();
        byName.emplace(name, bytes);
    }
    QStringList pieces;
    // The day in the prefix leaves out other entries of the folder, such as index.csv.
    for (const auto& [name, bytes] : byName)
        if (name.startsWith(u"08-Pieces/20240501_"_s)) {
            EXPECT_TRUE(name.endsWith(u".pdf"_s)) << name.toStdString();
            pieces << QString::fromLatin1(bytes);
        }
    // Sorted because the order of the shortened names is not part of what is checked.
    pieces.sort();
    EXPECT_EQ(pieces, (QStringList{u"%PDF-eight"_s, u"%PDF-seven"_s}));
    // The manifest names each entry as it stands in the archive.
    const Json manifest = Json::parse(byName.at(u"manifest.json"_s).toStdString());
    for (const Json& record : manifest["files"])
        EXPECT_TRUE(byName.count(QString::fromStdString(record["path"].get<std::string>())))
            << record["path"].get<std::string>();

    // A name given twice as it stands is still refused.
    ZipWriter zip = ZipWriter::inMemory();
    // add() answers with the entry's name, here unchanged as it is short.
    EXPECT_EQ(zip.add(u"a.txt"_s, "1"), u"a.txt"_s);
    EXPECT_THROW(zip.add(u"a.txt"_s, "2"), std::runtime_error);
}

} // namespace
