// The workbook writer: names, widths and escaping by table, the cells a sheet holds, and the
// XML parts of a small workbook against the files kept beside this test
// (KV_UPDATE_GOLDEN=1 rewrites them).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <zip.h>

#include "local_export/writers/xlsx_writer.h"
#include "writer_checks.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// QStringLiteral takes a literal only, so the build must define the macro as a quoted string.
QString goldenDir() { return QStringLiteral(KV_XLSX_GOLDEN_DIR); }

TEST(XlsxNames, ColumnLetters)
{
    // Letters count in base 26 without a zero digit: 26 single letters come first, then 26 * 26
    // pairs, so index 26 + 676 - 1 = 701 is ZZ and 702 starts at AAA. 16383 is the last column a
    // worksheet can have.
    const std::pair<int, const char*> cases[] = {{0, "A"},   {25, "Z"},   {26, "AA"},   {27, "AB"},
                                                 {29, "AD"}, {701, "ZZ"}, {702, "AAA"}, {16383, "XFD"}};
    for (const auto& [index, letters] : cases)
        EXPECT_EQ(XlsxWriter::colName(index), QString::fromLatin1(letters)) << index;
}

TEST(XlsxNames, SheetNamesAreValidAndUniqueWhateverTheCase)
{
    // One set serves every case, so the order of the table matters: "ventes" gets its 2 because
    // "Ventes" was taken before it, and the empty name gets "Sheet 2" because "[]:*?" was already
    // left with nothing and took "Sheet".
    QSet<QString> used;
    const QString forty = u"Grand livre des comptes généraux 2024 Q1"_s; // 40 characters
    ASSERT_EQ(forty.size(), 40);
    // Forbidden characters become blanks, runs of blanks become one and the ends are trimmed, so
    // "[x]:*?/\'y" ends as "x y". Long names are cut to 28 characters, which leaves room for a
    // counter: " 2" brings the second long name to 30, under the limit of 31.
    const std::pair<QString, QString> cases[] = {
        {u"Ventes"_s, u"Ventes"_s},
        {u"ventes"_s, u"ventes 2"_s},
        {u"VENTES"_s, u"VENTES 3"_s},
        {u"a/b"_s, u"a b"_s},
        {u"[x]:*?/\\'y"_s, u"x y"_s},
        {u"[]:*?"_s, u"Sheet"_s},
        {u""_s, u"Sheet 2"_s},
        {u"  padded  "_s, u"padded"_s},
        {forty, forty.left(28)},
        {forty, forty.left(28) + u" 2"_s},
        // Cut at 28, then trimmed: the space at position 28 goes.
        {u"Journal des achats et frais x"_s, u"Journal des achats et frais"_s},
    };
    // sheetName also adds the name it hands out to the set, which is how a later case sees it as
    // taken.
    for (const auto& [wanted, name] : cases)
        EXPECT_EQ(XlsxWriter::sheetName(wanted, used), name) << wanted.toStdString();
    EXPECT_TRUE(used.contains(u"ventes 2"_s));
}

TEST(XlsxNames, ACounterNeverTakesANamePastThirtyOneCharacters)
{
    // Names 2 to 9 have 30 characters and 10 to 99 have 31. From 100 on the counter takes four
    // characters with its blank, so the base must give one up: 27 + 4 = 31.
    QSet<QString> used;
    const QString base = QString(28, u'n');
    for (int i = 1; i <= 120; ++i) {
        const QString name = XlsxWriter::sheetName(base, used);
        EXPECT_LE(name.size(), 31) << i;
        if (i == 100) {
            EXPECT_EQ(name, QString(27, u'n') + u" 100"_s);
        }
    }
    // 120 entries after 120 calls prove that no name was handed out twice, even where the base was
    // shortened.
    EXPECT_EQ(used.size(), 120);
}

TEST(XlsxFormatting, ColumnWidthsAndEscaping)
{
    // The expected width is the weight times 7.5, to one decimal and never under 8: 1.3 gives 9.75
    // and so 9.8, while 1.07 gives 8.025, which falls back to the plain "8" of the minimum. Zero
    // and negative weights end at the same minimum.
    const std::pair<double, const char*> widths[] = {{1.0, "8"},    {1.3, "9.8"}, {5, "37.5"},   {12, "90.0"},
                                                     {1.6, "12.0"}, {8, "60.0"},  {14, "105.0"}, {18, "135.0"},
                                                     {0, "8"},      {1.07, "8"},  {1.08, "8.1"}, {-3, "8"}};
    for (const auto& [w, text] : widths)
        EXPECT_EQ(XlsxWriter::columnWidth(w), QString::fromLatin1(text)) << w;

    // XML 1.0 does not allow these characters even in escaped form, so one of them left in a text
    // would make the whole part unreadable. Tab, line feed and carriage return are the control
    // characters it does allow, and they must come through.
    QString controls = u"a"_s;
    for (char16_t c : {u'\x01', u'\x08', u'\x0B', u'\x0C', u'\x1F', char16_t(0xFFFE), char16_t(0xFFFF)})
        controls += QChar(c);
    controls += u"\t\n\rb"_s;
    EXPECT_EQ(XlsxWriter::escape(controls), u"a\t\n\rb"_s);
    // The double quote is escaped because the parts put attribute values between double quotes;
    // for the same reason the apostrophe can stay as it is.
    EXPECT_EQ(XlsxWriter::escape(u"<a href=\"x\">&'</a>"_s), u"&lt;a href=&quot;x&quot;&gt;&amp;'&lt;/a&gt;"_s);
}

// The sheet's cells by reference: "t:" and the text for a text cell, "v:" and the number, "-"
// for an empty one; each with "|" and its format.
std::map<QString, QString> cellsOf(const QByteArray& xml)
{
    std::map<QString, QString> out;
    // The raw string needs its own delimiter because the pattern itself holds a closing bracket
    // followed by a quote. The attributes are matched in the fixed order r, s, t, so a writer that
    // orders them otherwise would yield no cells here.
    static const QRegularExpression cell(
        uR"re(<c r="([A-Z]+[0-9]+)" s="([0-9]+)"(?: t="inlineStr")?(?:/>|>(.*?)</c>))re"_s);
    // Texts are taken as they stand in the XML, still escaped, which is why the expected values
    // below contain &amp; and &quot;.
    static const QRegularExpression inlineText(uR"re(^<is><t(?: xml:space="preserve")?>(.*)</t></is>$)re"_s,
                                               QRegularExpression::DotMatchesEverythingOption);
    for (const auto& m : cell.globalMatch(QString::fromUtf8(xml))) {
        const QString body = m.captured(3);
        QString value = u"-"_s;
        // The 7 is the length of the opening tag, 3, plus that of the closing one, 4: from
        // "<v>1500</v>", 11 characters long, the 4 after the first 3 are kept.
        if (body.startsWith(u"<v>"_s))
            value = u"v:"_s + body.mid(3, body.size() - 7);
        else if (const auto text = inlineText.match(body); text.hasMatch())
            value = u"t:"_s + text.captured(1);
        out[m.captured(1)] = value + u'|' + m.captured(2);
    }
    return out;
}

// A missing part gives empty bytes, not a failure here; the caller notices when the cells or tags
// it looks for are not found.
QByteArray entry(const std::vector<kvtest::ZipEntry>& entries, const QString& name)
{
    for (const auto& e : entries)
        if (e.name == name)
            return e.bytes;
    return {};
}

// Fixed texts, including the edit time, keep the golden files the same from run to run. The
// ampersand and the accents make the heading rows go through escaping and UTF-8.
XlsxMeta smallMeta()
{
    return {u"Dupont & Fils SRL"_s, u"Exercice 2024 · du 01/01/2024 au 31/12/2024"_s, u"Document provisoire"_s,
            u"Édité le 05/03/2024 09:07 par Ann"_s, u"0123456789abcdef"_s};
}

// A workbook of three sheets: a ledger table with every row and column kind, a key-value
// section and checks.
Report smallWorkbook()
{
    Report report(u"general-ledger"_s, u"Grand livre <2024>"_s);
    report.subtitle = u"Comptes 6 et 7"_s;
    // The column's kind decides how a value is read: in an int column 3.9 is cut to 3, money shows
    // a 0 and amount leaves it blank.
    const std::vector<ReportColumn> columns{{u"Date"_s, u"date"_s, 1.3},
                                            {u"Libellé"_s, u"text"_s, 4},
                                            {u"Pièce"_s, u"int"_s, 1},
                                            {u"Débit"_s, u"money"_s, 1.5},
                                            {u"Solde"_s, u"amount"_s, 1.5}};
    // Each row carries values its columns do not expect: a control character, a date with a time,
    // numbers as text, NaN and infinities, a number too large for 64 bits and one value more than
    // there are columns. Changing a row means changing both the expected cells and the golden
    // files.
    std::vector<ReportRow> rows;
    rows.push_back({u"group"_s, {u"604000 Achats"_s}, std::nullopt, false});
    rows.push_back({QString(), {u"2024-03-05"_s, u"Facture \"A&B\"\u0001"_s, 3.9, 1500.0, 0.0}, std::nullopt, false});
    rows.push_back(
        {u"muted"_s, {u"2024-03-06T10:00:00Z"_s, u"  retrait"_s, u"12"_s, u"abc"_s, u"NaN"_s}, std::nullopt, false});
    rows.push_back({u"sub"_s, {std::monostate{}, u""_s, u"12.5"_s, 1234.56, -0.5, u"extra"_s}, std::nullopt, false});
    rows.push_back({u"total"_s, {u""_s, u"Total"_s, 1e20, std::int64_t(42), u"1e3"_s}, std::nullopt, false});
    rows.push_back({u"weird"_s, {u"x"_s, true, u"Infinity"_s, u"-Infinity"_s, 1e-7}, std::nullopt, false});
    report.table(columns, rows, TableOptions{.title = u"Ventes"_s, .sheet = u"Ventes"_s, .note = u"note"_s});
    // "ventes" differs from the table's sheet name only in case, so the workbook also covers a
    // clash of names.
    report.keyValues({{u"Nom"_s, u"Dupont"_s}, {u"TVA"_s, std::nullopt}}, u"ventes"_s);
    report.checks(
        {{true, u"Équilibre"_s, std::nullopt}, {false, u"Séquence"_s, u"2 trous"_s}, {std::nullopt, u"Info"_s, u"i"_s}},
        std::nullopt);
    return report;
}

TEST(XlsxCells, ValuesFormatsAndKinds)
{
    const QByteArray bytes = XlsxWriter(ExportFormats(u"fr"_s)).write(smallWorkbook(), smallMeta());
    const auto entries = kvtest::zipEntries(bytes);
    const auto cells = cellsOf(entry(entries, u"xl/worksheets/sheet1.xml"_s));
    // Within a row kind the format number rises by one from text to int to money: 7, 8, 9 for a
    // plain row, 16, 17, 18 for "sub" and 22, 23, 24 for "muted". Money and amount share a format,
    // so only the value shows which of them left a zero out.
    const std::pair<const char*, const char*> expected[] = {
        // Heading rows.
        {"A1", "t:Dupont &amp; Fils SRL · Grand livre &lt;2024&gt;|1"},
        {"A2", "t:Exercice 2024 · du 01/01/2024 au 31/12/2024 · Comptes 6 et 7|2"},
        {"A3", "t:Document provisoire · Édité le 05/03/2024 09:07 par Ann · SHA-256 0123456789abcdef|2"},
        {"A4", "t:Ventes · note|3"},
        {"C5", "t:Pièce|6"},
        {"B5", "t:Libellé|5"},
        // A one-cell row spans: a text in the text format of its kind, whatever column A is.
        {"A6", "t:604000 Achats|10"},
        {"A7", "t:05/03/2024|7"},
        {"B7", "t:Facture &quot;A&amp;B&quot;|7"},
        {"C7", "v:3|8"},
        {"D7", "v:1500|9"},
        {"E7", "-|9"}, // an amount of 0 is blank but keeps its format
        {"A8", "t:06/03/2024|22"},
        {"B8", "t:  retrait|22"},
        {"C8", "v:12|23"},
        {"D8", "v:0|24"}, // money that is no number
        {"E8", "-|24"},   // the text NaN reads as nothing: 0, blank
        {"A9", "-|16"},
        {"B9", "-|16"},
        {"C9", "v:0|17"}, // a decimal text in an int column
        {"D9", "v:1234.56|18"},
        {"E9", "v:-0.5|18"},
        {"F9", "t:extra|16"}, // beyond the last column: text
        {"C10", "v:100000000000000000000|20"},
        {"D10", "v:42|21"},
        {"E10", "v:1000|21"},
        // An unknown row kind is a plain row; booleans are texts.
        {"B11", "t:true|7"},
        {"C11", "v:0|8"},
        {"D11", "v:0|9"},
        {"E11", "v:1e-7|9"},
    };
    for (const auto& [ref, value] : expected) {
        const auto it = cells.find(QString::fromLatin1(ref));
        // This has to stop the test, since the next line reads through the iterator.
        ASSERT_NE(it, cells.end()) << ref;
        EXPECT_EQ(it->second, QString::fromUtf8(value)) << ref;
    }
    // Row 7 has exactly five values, so nothing may be written past column E; F9 exists only
    // because its row brings a sixth.
    EXPECT_EQ(cells.count(u"F7"_s), 0u);
}

TEST(XlsxCells, AReportWithoutSectionsIsOneEmptyTextSheet)
{
    // The title stands in for the missing sheet name, and its colon, which a sheet name may not
    // hold, becomes a blank.
    const QByteArray bytes = XlsxWriter(ExportFormats(u"fr"_s)).write(Report(u"x"_s, u"Rapport:vide"_s), smallMeta());
    const auto entries = kvtest::zipEntries(bytes);
    // Seven parts are there whatever the report holds and each sheet adds one: 7 + 1 = 8 here, 7 +
    // 3 = 10 for the small workbook.
    ASSERT_EQ(entries.size(), 8u);
    const QByteArray workbook = entry(entries, u"xl/workbook.xml"_s);
    EXPECT_TRUE(workbook.contains("<sheet name=\"Rapport vide\" sheetId=\"1\" r:id=\"rId1\"/>")) << workbook.data();
    const QByteArray sheet = entry(entries, u"xl/worksheets/sheet1.xml"_s);
    EXPECT_TRUE(sheet.contains("<pane ySplit=\"4\" topLeftCell=\"A5\""));
    // 135.0 is the width of a weight of 18, by the same factor of 7.5 as above.
    EXPECT_TRUE(sheet.contains("<cols><col min=\"1\" max=\"1\" width=\"135.0\" customWidth=\"1\"/></cols>"));
    EXPECT_TRUE(sheet.contains("<row r=\"4\"><c r=\"A4\" s=\"3\" t=\"inlineStr\"><is><t></t>"));
    // Row 4 is written even with an empty text, and the frozen area ends below it, so the sheet
    // stops there.
    EXPECT_FALSE(sheet.contains("<row r=\"5\""));
}

TEST(XlsxCells, OnlyTextsWhoseBlanksAReaderWouldFoldAreMarkedToKeepThem)
{
    // A tab or line break counts as a blank that must be kept, and so do two spaces in a row or
    // one at either end. The no-break space does not count, although it opens its text.
    const std::pair<QString, bool> cases[] = {
        {u"Facture 2024-001"_s, false}, {u"a b c"_s, false},          {u"  retrait"_s, true},
        {u"acompte "_s, true},          {u"deux  espaces"_s, true},   {u"col\tonne"_s, true},
        {u"ligne\nsuivante"_s, true},   {u"fin\r\n"_s, true},          {u"\u00a0insécable"_s, false},
    };
    // Every row gets a second value because a row of one cell is written as a spanning row, which
    // is not what is tested here.
    Report report(u"general-ledger"_s, u"Grand livre"_s);
    std::vector<ReportRow> rows;
    for (const auto& [text, preserved] : cases)
        rows.push_back({QString(), {text, u"x"_s}, std::nullopt, false});
    report.table({{u"Libellé"_s, u"text"_s, 4}, {u"Pièce"_s, u"text"_s, 1}}, rows, TableOptions{});
    const QByteArray sheet = entry(kvtest::zipEntries(XlsxWriter(ExportFormats(u"fr"_s)).write(report, smallMeta())),
                                   u"xl/worksheets/sheet1.xml"_s);
    for (const auto& [text, preserved] : cases) {
        // With the tag before it and the closing tag after it the whole text has to match, so no
        // case can be satisfied by part of another cell.
        const QByteArray body = XlsxWriter::escape(text).toUtf8() + "</t>";
        const QByteArray marked = QByteArray("<t xml:space=\"preserve\">").append(body);
        const QByteArray bare = QByteArray("<t>").append(body);
        // Checking both forms also catches a text that is missing altogether, which a single
        // negative check would let through.
        EXPECT_EQ(sheet.contains(marked), preserved) << text.toStdString();
        EXPECT_EQ(sheet.contains(bare), !preserved) << text.toStdString();
    }
}

TEST(XlsxPackage, PartsOfASmallWorkbookMatchTheirGoldenFiles)
{
    const QByteArray bytes = XlsxWriter(ExportFormats(u"fr"_s)).write(smallWorkbook(), smallMeta());
    const auto entries = kvtest::zipEntries(bytes);
    QStringList names;
    for (const auto& e : entries) {
        names.append(e.name);
        EXPECT_EQ(e.method, ZIP_CM_DEFLATE) << e.name.toStdString();
        EXPECT_EQ(e.mode, 0644u) << e.name.toStdString();
    }
    // The order is compared too, not just the set of names.
    EXPECT_EQ(names, (QStringList{u"[Content_Types].xml"_s, u"_rels/.rels"_s, u"docProps/core.xml"_s,
                                  u"docProps/app.xml"_s, u"xl/workbook.xml"_s, u"xl/_rels/workbook.xml.rels"_s,
                                  u"xl/styles.xml"_s, u"xl/worksheets/sheet1.xml"_s, u"xl/worksheets/sheet2.xml"_s,
                                  u"xl/worksheets/sheet3.xml"_s}));
    // Unset, empty or non-numeric values read as 0, so only an exact 1 rewrites the files.
    const bool update = qEnvironmentVariableIntValue("KV_UPDATE_GOLDEN") == 1;
    for (const auto& e : entries) {
        // The copy is needed because replace changes the string it is called on. Slashes become
        // underscores to keep all files in one folder: xl/styles.xml is stored as xl_styles.xml.
        const QString path = goldenDir() + u'/' + QString(e.name).replace(u'/', u'_');
        QFile file(path);
        // In this mode the contents are not compared with anything, so the rewritten files have to
        // be read through before they are kept; names, method and mode are still checked.
        if (update) {
            QDir().mkpath(goldenDir());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(e.bytes);
            continue;
        }
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        EXPECT_EQ(QString::fromUtf8(e.bytes).toStdString(), QString::fromUtf8(file.readAll()).toStdString())
            << e.name.toStdString();
    }
}

TEST(XlsxPackage, WritingToAFileGivesTheSameParts)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"book.xlsx"_s);
    const XlsxWriter writer(ExportFormats(u"fr"_s));
    writer.writeFile(smallWorkbook(), smallMeta(), path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto fromFile = kvtest::zipEntries(file.readAll());
    // Unpacked parts are compared and not the raw archives, because a ZIP also stores details such
    // as entry times that may differ between two writes.
    const auto fromBytes = kvtest::zipEntries(writer.write(smallWorkbook(), smallMeta()));
    ASSERT_EQ(fromFile.size(), fromBytes.size());
    for (std::size_t i = 0; i < fromFile.size(); ++i)
        EXPECT_EQ(fromFile[i].bytes, fromBytes[i].bytes) << fromFile[i].name.toStdString();
}

TEST(XlsxPackage, YieldIsCalledWhileSheetsAreMadeAndMayStopTheWrite)
{
    Report report(u"x"_s, u"X"_s);
    // 1200 rows pass the 500 mark twice without reaching 1500, and the text section below makes
    // the second sheet: 2 + 2 = 4 calls.
    std::vector<ReportRow> rows(1200, ReportRow{QString(), {u"a"_s, 1.5}, std::nullopt, false});
    report.table({{u"T"_s, u"text"_s, 1}, {u"M"_s, u"money"_s, 1}}, rows);
    report.text({u"fin"_s});
    int calls = 0;
    const XlsxWriter writer(ExportFormats(u"fr"_s));
    writer.write(report, smallMeta(), [&] { ++calls; });
    // Rows 500 and 1000, then each of the two sheets.
    EXPECT_EQ(calls, 4);

    // A type of its own shows that the callback's exception comes out of write unchanged, not
    // swallowed or wrapped in another.
    struct Stop {};
    EXPECT_THROW(writer.write(report, smallMeta(), [] { throw Stop{}; }), Stop);
}

TEST(XlsxPackage, OutsideToolsAcceptTheWorkbook)
{
    QTemporaryDir dir;
    const QString path = kvtest::writeFileIn(dir, u"book.xlsx"_s,
                                             XlsxWriter(ExportFormats(u"fr"_s)).write(smallWorkbook(), smallMeta()));
    const kvtest::ToolRun test = kvtest::runTool(u"unzip"_s, {u"-t"_s, path});
    // Only a missing unzip skips the test; once it is there, a zipinfo that does not run counts as
    // a failure.
    if (test.missing)
        GTEST_SKIP() << "unzip is not installed";
    EXPECT_TRUE(test.ok) << test.out.data() << test.failure.data();
    const kvtest::ToolRun info = kvtest::runTool(u"zipinfo"_s, {path});
    ASSERT_TRUE(info.ok) << info.failure.data();
    int entries = 0;
    // The listing also has a header and a summary line, which name no part and are passed over;
    // "book.xlsx" does not contain ".xml".
    for (const QByteArray& line : info.out.split('\n')) {
        if (!line.contains(".xml") && !line.contains(".rels"))
            continue;
        ++entries;
        EXPECT_TRUE(line.startsWith("-rw-r--r--")) << line.data();
        EXPECT_TRUE(line.contains(" defN ")) << line.data();
    }
    EXPECT_EQ(entries, 10);
}

} // namespace
