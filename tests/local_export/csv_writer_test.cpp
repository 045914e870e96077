// The CSV writer: byte-order mark, ";", line feeds, the service's quoting rule
// with its backslash, its real numbers and amount texts, and the CSV form of a report.
#include <gtest/gtest.h>

#include <limits>

#include "local_export/report/report.h"
#include "local_export/writers/csv_writer.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// A file starts with these three bytes, the UTF-8 byte-order mark, even when it has no lines. The
// tests climb from one value to a whole file: a field's quoting and number text, the two-decimal
// amounts of num2, then tables and reports built from both. Plain fields write a real number with
// a point and num2 writes it with a comma, so the way a cell is routed shows in the expected
// bytes.
const QByteArray kBom("\xEF\xBB\xBF");

TEST(CsvWriterFields, QuotingRuleWithItsBackslash)
{
    // A space, tab, line break, ";", quote or backslash puts the field in quotes, and nothing else
    // here does. CR LF and a lone LF become one space, while a lone CR is kept. Quotes inside are
    // doubled, except after a backslash: in a\"b the quote stays single, and a second backslash
    // doesn't cancel the first, but the x in a\x"b ends the effect.
    struct Case {
        ReportValue value;
        const char16_t* field;
    } cases[] = {
        {std::monostate{}, u""},
        {false, u""},
        {true, u"1"},
        {QString(), u""},
        {std::int64_t(-3), u"-3"},
        {u"12,50"_s, u"12,50"},
        {u"TVA comprise"_s, u"\"TVA comprise\""},
        {u"a;b"_s, u"\"a;b\""},
        {u"dit \"oui\""_s, u"\"dit \"\"oui\"\"\""},
        {u"\t"_s, u"\"\t\""},
        {u"\r"_s, u"\"\r\""},
        {u"a\r\nb"_s, u"\"a b\""},
        {u"a\nb"_s, u"\"a b\""},
        {u"a\r\rb"_s, u"\"a\r\rb\""},
        {u"a\\\"b"_s, u"\"a\\\"b\""},     // one backslash: the quote stays single
        {u"a\\\\\"b"_s, u"\"a\\\\\"b\""}, // two backslashes: still single
        {u"a\\x\"b"_s, u"\"a\\x\"\"b\""}, // a letter between: doubled
        {u"C:\\dir"_s, u"\"C:\\dir\""},
        {u"=SUM(A1)"_s, u"=SUM(A1)"}, // no formula escaping
        {u"Démo"_s, u"Démo"},
        {u"Société Dupont"_s, u"\"Société Dupont\""}, // a letter past ASCII before the space
        {u"n°\t12"_s, u"\"n°\t12\""},
        {u"Facture n° 12 \"été\""_s, u"\"Facture n° 12 \"\"été\"\"\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CsvWriter::field(c.value), QString::fromUtf16(c.field)) << CsvWriter::field(c.value).toStdString();
        // A line writes its fields straight into the file: the same rule.
        CsvWriter line;
        // A fresh writer for each case keeps the expected bytes down to the mark, one field and
        // the line feed.
        line.row(std::vector<ReportValue>{c.value});
        EXPECT_EQ(line.bytes(), kBom + QString::fromUtf16(c.field).toUtf8() + '\n') << line.bytes().toStdString();
    }
}

TEST(CsvWriterFields, RealNumbersAsTheServiceWritesThem)
{
    // Whole numbers below 1e15 lose their decimals, and negative zero loses its sign. The two
    // neighbours at the limit show the switch: 999999999999999 has no point, while 1e15 is written
    // with ".0".
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {12.0, "12"},
        {-3.0, "-3"},
        {-0.0, "0"},
        {12.5, "12.5"},
        {0.1, "0.1"},
        {1234.56, "1234.56"},
        {999999999999999.0, "999999999999999"},
        {1e15, "1000000000000000.0"},
        {1e21, "1e+21"},
        {1e-7, "1e-7"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {-std::numeric_limits<double>::infinity(), "-Infinity"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CsvWriter::field(c.value), QString::fromLatin1(c.text)) << c.text;
}

TEST(CsvWriterNum2, TwoDecimalsWithACommaAndUnreadableAsZero)
{
    // Null and empty text stay blank, but text that can't be read as a finite number becomes 0,00;
    // "12,5" is such a text, since only a point is read. Rounding looks at the exact binary value
    // and takes a tie away from zero: 0.125 is a true tie and gives 0,13, while 1.005 is stored
    // slightly below itself and gives 1,00. A result of zero has no minus sign, as -0.004 shows.
    struct Case {
        ReportValue value;
        const char* text;
    } cases[] = {
        {std::monostate{}, ""},
        {QString(), ""},
        {1234.5, "1234,50"},
        {-12.3, "-12,30"},
        {0.125, "0,13"},
        {1.005, "1,00"},
        {-0.004, "0,00"},
        {-0.0, "0,00"},
        {-0.005, "-0,01"},
        {0.01, "0,01"},
        {-1234.56, "-1234,56"},
        {9999999999999.99, "9999999999999,99"},
        {1e13, "10000000000000,00"},
        {std::int64_t(5), "5,00"},
        {u"12.5"_s, "12,50"},
        {u" 7 "_s, "7,00"},
        {u"12,5"_s, "0,00"},
        {u"abc"_s, "0,00"},
        {u"NaN"_s, "0,00"},
        {u"Infinity"_s, "0,00"},
        {u"-Infinity"_s, "0,00"},
        {u"1e400"_s, "0,00"},
        {1e21, "1e+21"},
        {1.5e21, "1,5e+21"},
        {1e15, "1000000000000000,00"},
        {true, "0,00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CsvWriter::num2(c.value), QString::fromLatin1(c.text)) << c.text;
    // The JSON form follows the same split: null and "" stay blank, while the text NaN counts as
    // unreadable and gives zero.
    EXPECT_EQ(CsvWriter::num2(Json("NaN")), u"0,00"_s);
    EXPECT_EQ(CsvWriter::num2(Json(12)), u"12,00"_s);
    EXPECT_EQ(CsvWriter::num2(Json()), u""_s);
    EXPECT_EQ(CsvWriter::num2(Json("")), u""_s);
}

TEST(CsvWriterFiles, BomSemicolonsAndALineFeedAfterEveryLine)
{
    EXPECT_EQ(CsvWriter().bytes(), kBom);
    EXPECT_EQ(CsvWriter::table(QStringList{u"Date"_s, u"TVA comprise"_s}, {}), kBom + "Date;\"TVA comprise\"\n");
    // Rows are neither padded nor cut to the header's three columns. The empty row becomes a bare
    // line feed, and the last row writes null and false as empty fields, true as 1, then its extra
    // fourth cell.
    const QByteArray file = CsvWriter::table(
        std::vector<ReportValue>{u"a"_s, u"b"_s, u"c"_s},
        {{std::int64_t(1), 2.5, u"x y"_s}, {u"short"_s}, {}, {std::monostate{}, false, true, u"extra"_s}});
    EXPECT_EQ(file, kBom + "a;b;c\n1;2.5;\"x y\"\nshort\n\n;;1;extra\n");
    EXPECT_FALSE(file.contains('\r'));
}

TEST(CsvWriterFiles, ReportTablesAndPairs)
{
    Report report(u"demo"_s, u"Démo"_s);
    report.keyValues({{u"Dossier"_s, u"Démo SA"_s}, {u"Exercice"_s, std::nullopt}, {u"Montant"_s, u"12,50"_s}},
                     u"Identité"_s);
    // Text blocks and checks leave nothing in the CSV, not even a blank line, and the title of the
    // key and value block is left out as well. A table's title does get a line of its own.
    report.text({u"never written"_s});
    // The column kind chooses the number rule. Money and amount cells go through num2, so 12.5
    // becomes 12,50 and "n/a" becomes 0,00, while the int cell 4.0 is written as 4. A cell past
    // the last column has no kind and is written as a plain field.
    std::vector<ReportColumn> columns{{u"Compte"_s, u"text"_s, 1},
                                      {u"Débit"_s, u"money"_s, 1},
                                      {u"Crédit"_s, u"amount"_s, 1},
                                      {u"Nombre"_s, u"int"_s, 1}};
    std::vector<ReportRow> rows;
    rows.push_back({u"group"_s, {u"400000 Clients"_s}, std::nullopt, false});
    rows.push_back({u""_s, {u"400000"_s, 12.5, 0.0, std::int64_t(3)}, std::nullopt, false});
    rows.push_back({u""_s, {u"401000"_s, std::monostate{}, u"n/a"_s, 4.0, u"beyond"_s}, std::nullopt, false});
    report.table(columns, std::move(rows), {.title = u"Grand livre"_s});
    // A one-cell row in a money first column is written raw, through the number rule.
    report.table({{u"Total"_s, u"money"_s, 1}, {u"x"_s, u"text"_s, 1}},
                 {ReportRow{u"total"_s, {1234.0}, std::nullopt, false}});
    report.checks({CheckItem{true, u"ok"_s, std::nullopt}}, u"Contrôles"_s);
    // Each block that is written ends with an empty line, the last one included. The missing
    // Exercice value still keeps its separator.
    EXPECT_EQ(CsvWriter::report(report), kBom
                                             + QByteArray("Dossier;\"Démo SA\"\n"
                                                          "Exercice;\n"
                                                          "Montant;12,50\n"
                                                          "\n"
                                                          "\"Grand livre\"\n"
                                                          "Compte;Débit;Crédit;Nombre\n"
                                                          "\"400000 Clients\"\n"
                                                          "400000;12,50;0,00;3\n"
                                                          "401000;;0,00;4;beyond\n"
                                                          "\n"
                                                          "Total;x\n"
                                                          "1234\n"
                                                          "\n"));
    EXPECT_EQ(CsvWriter::report(Report(u"empty"_s, u"Vide"_s)), kBom);
}

} // namespace
