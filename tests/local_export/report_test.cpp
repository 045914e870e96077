// The report model and its fingerprint: the worked example, the
// NIST vectors of the digest, the compact JSON's numbers, escapes and lone surrogates, and
// the row count.
#include <gtest/gtest.h>

#include <cmath>

#include "local_export/report/fingerprint.h"
#include "local_export/report/report.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// Each call starts a fresh digest, so nothing carries over between checks. The fingerprint tests
// compare a report with this hash of a text written out by hand, which pins the exact bytes a
// report feeds to the digest.
QString sha256Of(std::string_view text)
{
    Sha256 digest;
    digest.update(text);
    return digest.hex();
}

// The value is appended to a string that starts empty, so the result is the JSON of that one value
// and nothing around it. A bare QString converts to a ReportValue on the way in.
std::string jsonOf(const ReportValue& value)
{
    std::string out;
    report_json::appendValue(out, value);
    return out;
}

// Every call builds a new report, so a test may alter one and still compare it with an untouched
// one. The table must stay the first section: tests below cast sections[0] to TableSection. The
// text hashed in WorkedExample spells out these values and has to change with them.
Report workedExample()
{
    Report report(u"demo"_s, u"D\u00e9mo"_s);
    report.table({{u"A"_s, u"text"_s, 1}, {u"B"_s, u"money"_s, 1}, {u"C"_s, u"text"_s, 1}},
                 {ReportRow{{}, {u"a"_s, 1.5, std::monostate{}}, std::nullopt, false},
                  ReportRow{{}, {u"b"_s, std::int64_t(2), u"x"_s}, std::nullopt, false}},
                 {.title = u"T"_s});
    report.checks({CheckItem{true, u"ok"_s, std::nullopt}}, u"C"_s);
    return report;
}

TEST(Sha256, NistVectorsAndPieceByPiece)
{
    EXPECT_EQ(sha256Of(""), u"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"_s);
    EXPECT_EQ(sha256Of("abc"), u"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"_s);
    EXPECT_EQ(sha256Of("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              u"248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"_s);
    // 16 + 0 + 40 bytes make the same 56-byte message as above. With its padding byte and 8-byte
    // length that is 65 bytes, one more than a block, so the padding spills into a second block.
    // The empty piece must leave the state as it was.
    Sha256 pieces;
    pieces.update("abcdbcdecdefdefg");
    pieces.update("");
    pieces.update("efghfghighijhijkijkljklmklmnlmnomnopnopq");
    EXPECT_EQ(pieces.hex(), u"248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"_s);
    // One million "a" fed in pieces of 1000.
    Sha256 million;
    // 1000 is 15 blocks of 64 and 40 bytes over, so pieces keep starting at other offsets within a
    // block. The whole million is exactly 15625 blocks, which leaves the padding a block of its
    // own.
    const std::string thousand(1000, 'a');
    for (int i = 0; i < 1000; ++i)
        million.update(thousand);
    EXPECT_EQ(million.hex(), u"cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"_s);
}

TEST(ReportFingerprint, WorkedExample)
{
    // Identifier, title and subtitle each end with a bar, hence the two bars around the empty
    // subtitle. A section then gives its kind, a bar, its title and its rows as JSON arrays with
    // nothing between them; é counts as its two UTF-8 bytes.
    const char* const hashed = "demo|D\xc3\xa9mo||table|T[\"a\",1.5,null][\"b\",2,\"x\"]|checks|C[true,\"ok\",null]";
    const QString expected = u"a52a8b5a79a72b135b5165278c36e6642e851917e6b5c200abd5ccb37f53e3f4"_s;
    // Hashing the literal first separates the causes: if this holds and the next line fails, the
    // report's text has changed, not the digest.
    EXPECT_EQ(sha256Of(hashed), expected); // what sha256sum says of that text
    EXPECT_EQ(workedExample().fingerprint(), expected);
}

// Two reports that differ only in layout must hash alike, while any change to a value or heading
// tried here must show. Moving a property from one group to the other changes the fingerprint of
// reports already made.
TEST(ReportFingerprint, WhatItCoversAndWhatItLeavesOut)
{
    const QString base = workedExample().fingerprint();

    // A column label, kinds, widths, sheet, note, page breaks, orientation, the final mark,
    // row kinds, carry maps and showZeros are not covered.
    Report relabelled(u"demo"_s, u"D\u00e9mo"_s);
    relabelled.orientation = u"L"_s;
    relabelled.negatives = u"paren"_s;
    relabelled.finalMark = true;
    // A single column is declared over rows of three cells and the hash still matches, so cells
    // are hashed as the row holds them, not cut to the columns.
    relabelled.table(
        {{u"Other"_s, u"amount"_s, 3}},
        {ReportRow{u"group"_s, {u"a"_s, 1.5, std::monostate{}}, std::map<int, ReportValue>{{1, 3.0}}, true},
         ReportRow{u"total"_s, {u"b"_s, std::int64_t(2), u"x"_s}, std::nullopt, false}},
        {.title = u"T"_s, .sheet = u"S"_s, .note = u"n"_s, .pageBreak = true, .wrap = true, .carry = 1, .font = 8});
    relabelled.checks({CheckItem{true, u"ok"_s, std::nullopt}}, u"C"_s, true);
    EXPECT_EQ(relabelled.fingerprint(), base);

    // One cent, 12 vs 12.0, a title or the subtitle are.
    Report cent = workedExample();
    // Sections are reached through their base type; the cast holds only because the table was
    // added first. Row 0, column 1 goes from 1.5 to 1.51.
    static_cast<TableSection&>(*cent.sections[0]).rows.setCell(0, 1, 1.51);
    EXPECT_NE(cent.fingerprint(), base);
    Report real = workedExample();
    // The integer 2 becomes the real 2.0: equal as numbers, but hashed as 2 and 2.0.
    static_cast<TableSection&>(*real.sections[0]).rows.setCell(1, 1, 2.0);
    EXPECT_NE(real.fingerprint(), base);
    Report subtitled = workedExample();
    subtitled.subtitle = u"2024"_s;
    EXPECT_NE(subtitled.fingerprint(), base);
}

TEST(ReportFingerprint, HeaderOnlyAndEachSectionKind)
{
    Report header(u"c"_s, u"t"_s);
    // Without sections the bar after the empty subtitle still stands.
    EXPECT_EQ(header.fingerprint(), sha256Of("c|t|"));

    Report kinds(u"c"_s, u"t"_s);
    kinds.subtitle = u"s"_s;
    // No title and no rows leave only "table|" before the next section's bar; the column adds
    // nothing.
    kinds.table({{u"A"_s, u"text"_s, 1}}, {}, {});
    kinds.keyValues({{u"k"_s, std::nullopt}, {u"l"_s, u"v"_s}}, u"K"_s);
    // Paragraphs are hashed as bare JSON strings side by side. Their quotes keep them apart, and a
    // line break inside one is escaped.
    kinds.text({u"p1"_s, u"two\nlines"_s});
    kinds.checks({CheckItem{std::nullopt, u"info"_s, std::nullopt}, CheckItem{false, u"bad"_s, u"2 gaps"_s}}, u"C"_s);
    EXPECT_EQ(kinds.fingerprint(),
              sha256Of("c|t|s|table||keyvalue|K[\"k\",null][\"l\",\"v\"]|text|\"p1\"\"two\\nlines\""
                       "|checks|C[null,\"info\",null][false,\"bad\",\"2 gaps\"]"));
}

// A whole real keeps ".0", so it never reads as an integer. Plain digits run up to 1e20 and down
// to 0.000001; 1e21 and 1.5e-7 take an exponent. NaN has no JSON form and becomes null.
TEST(ReportJson, NumbersKeepTheirKind)
{
    struct Case {
        ReportValue value;
        const char* json;
    } cases[] = {
        {std::int64_t(12), "12"},
        {12.0, "12.0"},
        {std::int64_t(-5), "-5"},
        {100.0, "100.0"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {12.5, "12.5"},
        {0.1, "0.1"},
        {1e21, "1e+21"},
        {1.5e-7, "1.5e-7"},
        {0.000001, "0.000001"},
        {1e20, "100000000000000000000.0"},
        // Amounts made from cents take a short way; their neighbours take the general one.
        {0.05, "0.05"},
        {-0.5, "-0.5"},
        {-1234.56, "-1234.56"},
        {9999999999999.99, "9999999999999.99"},
        {99999999999999.99, "99999999999999.98"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1.005, "1.005"},
        {0.001, "0.001"},
        {std::numeric_limits<double>::quiet_NaN(), "null"},
        {std::monostate{}, "null"},
        {true, "true"},
        {false, "false"},
    };
    // Near 1e14 doubles lie 1/64 apart, so 99999999999999.99 is stored as ...99.984375. Both .98
    // and .99 read back to it, and .98 is the closer, hence that expected text.
    for (const Case& c : cases)
        EXPECT_EQ(jsonOf(c.value), c.json);
}

// Only quotes, backslashes and controls below 0x20 are escaped; 0x7F and the slash pass, and other
// characters go out as UTF-8. A lone surrogate has no UTF-8 form, so it is written as an escape.
// In DBFF DBFF DC00 the first has no partner, while the other two pair up as U+10FC00.
TEST(ReportJson, EscapesAndLoneSurrogates)
{
    struct Case {
        QString text;
        const char* json;
    } cases[] = {
        {u"a\"b\\c"_s, "\"a\\\"b\\\\c\""},
        {u"\b\t\n\f\r"_s, "\"\\b\\t\\n\\f\\r\""},
        {QString(QChar(0x01)) + QChar(0x1F) + QChar(0x7F), "\"\\u0001\\u001f\x7f\""},
        {u"a/b"_s, "\"a/b\""},
        {u"D\u00e9mo \u20ac"_s, "\"D\xc3\xa9mo \xe2\x82\xac\""},
        {u"\U0001F600"_s, "\"\xf0\x9f\x98\x80\""},
        {QString(QChar(0xD83D)), "\"\\ud83d\""},         // a high surrogate alone
        {QString(QChar(0xDE00)) + u'x', "\"\\ude00x\""}, // a low one alone
        {QString(QChar(0xDBFF)) + QChar(0xDBFF) + QChar(0xDC00), "\"\\udbff\xf4\x8f\xb0\x80\""},
        {QString(), "\"\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(jsonOf(c.text), c.json);
}

// A row's carry values are a map by column: made from a list they take column order and the
// first value of a column, as a map made from that list.
TEST(Report, CarryValuesReadAsAMapByColumn)
{
    const CarryValues fromList{{8, 3.0}, {6, 1.0}, {7, u"x"_s}, {6, 2.0}};
    const std::map<int, ReportValue> map{{8, 3.0}, {6, 1.0}, {7, u"x"_s}, {6, 2.0}};
    EXPECT_EQ(fromList, map);
    EXPECT_EQ(CarryValues(map), fromList);
    std::vector<int> columns;
    for (const auto& [column, value] : fromList)
        columns.push_back(column);
    EXPECT_EQ(columns, (std::vector<int>{6, 7, 8}));
    // The columns and amounts agree, but column 8 holds the integer 3 instead of 3.0: equality
    // goes by kind as well.
    EXPECT_FALSE(fromList == (std::map<int, ReportValue>{{6, 1.0}, {7, u"x"_s}, {8, std::int64_t(3)}}));
    EXPECT_TRUE(CarryValues{}.empty());
}

// A table keeps its rows in flat arrays: whatever a row held comes back as it was, kind by
// kind, whether the row came whole or a cell at a time, and a text kept once serves many cells.
TEST(ReportRows, KeepEveryValueAsItsRowHeldIt)
{
    // The last value is the smallest 64-bit integer, written as a subtraction because its digits
    // alone overflow a signed literal.
    const std::vector<ReportValue> values{std::monostate{}, true,        false,      std::int64_t(12), 12.0,
                                          -0.0,            u""_s,        u"D\u00e9tail \u20ac"_s,
                                          u"\U0001F600 \xd800"_s, std::int64_t(-9223372036854775807 - 1)};
    // Rows of 1, 10, 0 and 1 cells, so a row's bounds cannot be worked out from a fixed width. The
    // third has a carry without values, which must not come back as no carry at all.
    std::vector<ReportRow> whole{
        ReportRow{u"group"_s, {u"400000 Clients"_s}, std::nullopt, false},
        ReportRow{QString(), values, CarryValues{{8, 3.0}, {6, u"x"_s}, {6, 2.0}}, true},
        ReportRow{u"total"_s, {}, CarryValues{}, false},
        ReportRow{u"group"_s, {std::int64_t(7)}, std::nullopt, false}};
    const ReportRows kept(whole);
    ASSERT_EQ(kept.size(), whole.size());
    for (std::size_t r = 0; r < whole.size(); ++r) {
        SCOPED_TRACE(r);
        const ReportRowView row = kept[r];
        EXPECT_EQ(row.kind, whole[r].kind);
        EXPECT_EQ(row.showZeros, whole[r].showZeros);
        ASSERT_EQ(row.cells.size(), whole[r].cells.size());
        for (std::size_t c = 0; c < row.cells.size(); ++c) {
            EXPECT_EQ(row.cells[c], whole[r].cells[c]) << c;
            EXPECT_EQ(row.cells[c].value(), whole[r].cells[c]) << c;
        }
        ASSERT_EQ(row.carry.has_value(), whole[r].carry.has_value());
        if (row.carry) {
            EXPECT_EQ(*row.carry, *whole[r].carry);
        }
    }
    // 12 and 12.0, "" and nothing stay apart; -0.0 keeps its sign.
    EXPECT_FALSE(kept[1].cells[3] == ReportValue(12.0));
    // -0.0 == 0.0 is true, so the comparisons in the loop would miss a lost sign.
    EXPECT_TRUE(std::signbit(std::get<double>(kept[1].cells[5])));
    EXPECT_FALSE(kept[1].cells[6] == ReportValue());

    // The same rows a cell at a time, one text kept for two cells: the same report.
    ReportRows byCell;
    // The first three numbers match what follows: 4 rows, 1 + 10 + 0 + 1 cells and 2 carry values.
    byCell.reserve(4, 12, 2, 64);
    byCell.push_back(whole[0]);
    // Cells and carry values added from here on belong to this row until another one begins, so
    // they must come in the order of the values above.
    byCell.startRow(QString(), true);
    byCell.addNull();
    byCell.add(true);
    byCell.add(false);
    byCell.addNumber(12);
    byCell.addReal(12.0);
    byCell.addReal(-0.0);
    byCell.addText(QStringView());
    byCell.addText(u"D\u00e9tail \u20ac");
    byCell.addText(u"\U0001F600 \xd800"_s);
    byCell.addNumber(-9223372036854775807 - 1);
    // Column 6 differs from the whole row, where "x" came first and won. The fingerprints below
    // agree all the same, since carry values are not hashed.
    byCell.addCarry(6, 2.0);
    byCell.addCarry(8, 3.0);
    byCell.push_back(whole[2]);
    // Keeping a text adds no cell: it is done between two rows, and the handle fills a cell of the
    // row opened next.
    const ReportRows::Text seven = byCell.keep(u"7");
    byCell.startRow(u"group"_s);
    byCell.addText(seven);
    EXPECT_EQ(byCell[3].cells[0], ReportValue(u"7"_s));
    // The carry given a value at a time reads as the map of those values.
    EXPECT_EQ(*byCell[1].carry, (std::map<int, ReportValue>{{6, 2.0}, {8, 3.0}}));

    Report fromRows(u"t"_s, u"T"_s), fromCells(u"t"_s, u"T"_s);
    // The row held the integer 7 for the checks above; the other report has the text "7", and the
    // two would hash differently.
    whole[3].cells = {u"7"_s};
    fromRows.table({{u"A"_s, u"text"_s, 1}}, whole);
    fromCells.table({{u"A"_s, u"text"_s, 1}}, std::move(byCell));
    EXPECT_EQ(fromCells.fingerprint(), fromRows.fingerprint());
    EXPECT_EQ(fromCells.rowCount(), 4);
}

// The replacements change both kind and length, 1.5 to a text and a text to a number, and must not
// shift what the other cells read. An index one past the row's cells or past the last row throws.
TEST(ReportRows, ACellChangedInPlaceLeavesItsNeighbours)
{
    ReportRows rows({ReportRow{QString(), {u"a"_s, 1.5, u"b"_s}, std::nullopt, false}});
    rows.setCell(0, 1, u"longer text"_s);
    rows.setCell(0, 0, std::int64_t(3));
    EXPECT_EQ(rows[0].cells[0], ReportValue(std::int64_t(3)));
    EXPECT_EQ(rows[0].cells[1], ReportValue(u"longer text"_s));
    EXPECT_EQ(rows[0].cells[2], ReportValue(u"b"_s));
    EXPECT_THROW(rows.setCell(0, 3, 1.0), std::out_of_range);
    EXPECT_THROW(rows.setCell(1, 0, 1.0), std::out_of_range);
}

// 9 pairs, 3 rows, 6 checks and 2 paragraphs make 20; rows without cells count too. Sections keep
// the order of the calls, which the indexes below rely on.
TEST(Report, RowCountSumsEverySection)
{
    Report report(u"c"_s, u"t"_s);
    std::vector<KeyValuePair> pairs(9, KeyValuePair{u"k"_s, std::nullopt});
    report.keyValues(pairs, std::nullopt);
    report.table({{u"A"_s, u"text"_s, 1}}, std::vector<ReportRow>(3), {});
    report.checks(std::vector<CheckItem>(6), u"C"_s);
    report.text({u"one"_s, u"two"_s});
    EXPECT_EQ(report.rowCount(), 20);
    EXPECT_EQ(report.sections[0]->kind(), u"keyvalue"_s);
    EXPECT_FALSE(report.sections[2]->pageBreak);
    EXPECT_FALSE(report.sections[3]->title.has_value());
    EXPECT_EQ(Report(u"c"_s, u"t"_s).rowCount(), 0);
}

TEST(Report, ValuesOfCachedJsonKeepTheirKind)
{
    EXPECT_TRUE(std::holds_alternative<std::int64_t>(reportValueOf(Json::parse("12"))));
    EXPECT_TRUE(std::holds_alternative<double>(reportValueOf(Json::parse("12.0"))));
    EXPECT_EQ(reportValueOf(Json::parse("\"x\"")), ReportValue(u"x"_s));
    EXPECT_TRUE(isNull(reportValueOf(Json())));
    EXPECT_EQ(reportValueOf(Json(true)), ReportValue(true));
    // 2^64 - 1 exceeds the signed 64-bit range, so it turns into a real, rounded to 2^64, rather
    // than wrapping to -1.
    EXPECT_EQ(reportValueOf(Json::parse("18446744073709551615")), ReportValue(18446744073709551615.0));
}

} // namespace
