// The value formats of the local exports and the real-number texts the writers
// share: rounding on the exact double, the cents of texts and numbers, the numbers that must
// not be cast to 64 bits, and the texts that read as non-finite.
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "local_export/formats/formats.h"
#include "local_export/formats/real_text.h"
#include "support/pinned_zone.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// number() rounds to two decimals from the exact value the double holds, not from its decimal
// notation. 2.675 is stored a little below the half and gives 2,67; 0.125 is stored exactly and
// goes away from zero to 0,13. A negative that rounds to zero loses its sign, so -0.004 gives
// 0,00, and nothing or NaN prints as zero.
TEST(ExportFormatsNumber, RoundsTheExactDoubleWithExactHalvesAwayFromZero)
{
    const ExportFormats fr(u"fr"_s), nl(u"nl"_s), en(u"en"_s), it(u"it"_s);
    struct Case {
        std::optional<double> value;
        const char16_t* french;
        const char16_t* other;
    } cases[] = {
        {1234567.891, u"1 234 567,89", u"1.234.567,89"},
        {1000, u"1 000,00", u"1.000,00"},
        {-12.5, u"-12,50", u"-12,50"},
        {-0.004, u"0,00", u"0,00"},
        {std::nullopt, u"0,00", u"0,00"},
        {0.125, u"0,13", u"0,13"}, // an exact half: away from zero
        {-0.125, u"-0,13", u"-0,13"},
        {0.375, u"0,38", u"0,38"},
        {1.005, u"1,00", u"1,00"}, // just below the half as a double
        {2.675, u"2,67", u"2,67"},
        {-0.005, u"-0,01", u"-0,01"}, // just above the half
        {-0.0, u"0,00", u"0,00"},
        {999.995, u"1 000,00", u"1.000,00"},
        {100, u"100,00", u"100,00"},
        {123456.5, u"123 456,50", u"123.456,50"},
        {1e15, u"1 000 000 000 000 000,00", u"1.000.000.000.000.000,00"},
        {std::numeric_limits<double>::quiet_NaN(), u"0,00", u"0,00"},
        {1e21, u"1e+21", u"1e+21"},
    };
    for (const Case& c : cases) {
        const QString label = c.value ? QString::number(*c.value, 'g', 17) : u"nothing"_s;
        EXPECT_EQ(fr.number(c.value), QString::fromUtf16(c.french)) << label.toStdString();
        EXPECT_EQ(nl.number(c.value), QString::fromUtf16(c.other)) << label.toStdString();
        EXPECT_EQ(en.number(c.value), QString::fromUtf16(c.other)) << label.toStdString();
        // Languages outside the four take the French rules, but only "fr" groups by spaces.
        EXPECT_EQ(it.number(c.value), QString::fromUtf16(c.other)) << label.toStdString();
    }
    EXPECT_EQ(fr.money(1234.5), u"1 234,50 EUR"_s);
    EXPECT_EQ(nl.money(1234.5), u"1.234,50 EUR"_s);
    EXPECT_EQ(en.money(std::nullopt), u"0,00 EUR"_s);
}

// date() works on the text alone: the first ten characters are rearranged and no time zone is
// applied, so 23:30 UTC stays on 5 March, though it is already the 6th in Brussels. "2024-3-5"
// does not have the year-month-day positions and comes back as it is; empty and null give the
// empty text.
TEST(ExportFormatsDates, CutByPositionInEachLanguagesLayout)
{
    const Json text = "2024-03-05T23:30:00Z";
    EXPECT_EQ(ExportFormats(u"fr"_s).date(text), u"05/03/2024"_s);
    EXPECT_EQ(ExportFormats(u"nl"_s).date(text), u"05-03-2024"_s);
    EXPECT_EQ(ExportFormats(u"en"_s).date(text), u"03/05/2024"_s);
    EXPECT_EQ(ExportFormats(u"de"_s).date(text), u"05.03.2024"_s);
    EXPECT_EQ(ExportFormats(u"es"_s).date(text), u"05/03/2024"_s);
    EXPECT_EQ(ExportFormats().date(Json("2024-3-5")), u"2024-3-5"_s);
    EXPECT_EQ(ExportFormats().date(Json("")), u""_s);
    EXPECT_EQ(ExportFormats().date(Json()), u""_s);

    const QDateTime utc(QDate(2024, 3, 5), QTime(10, 15), Qt::UTC);
    // The year is padded to four digits, so 987 becomes 0987 and the text keeps its ten
    // characters.
    EXPECT_EQ(ExportFormats::isoDate(QDateTime(QDate(987, 1, 2), QTime(0, 0), Qt::UTC)), u"0987-01-02"_s);
    EXPECT_EQ(ExportFormats(u"de"_s).dateOf(utc), u"05.03.2024"_s);
}

// The times are the user's (Brussels unless another zone is given), whatever the zone of the
// machine the file is made on: pinned here to New York.
class ExportFormatsLocalTime : public kvtest::PinnedZoneTest {
protected:
    // On the test's dates New York is five hours behind UTC and Brussels one ahead. A time taken
    // from the machine's zone would be six hours off the Brussels one.
    ExportFormatsLocalTime() : PinnedZoneTest("America/New_York") {}
};

TEST_F(ExportFormatsLocalTime, DateTimeAndShortStampInTheUsersZone)
{
    // 23:30 UTC is 00:30 the next day in Brussels, 18:30 the same day in New York and 08:30 the
    // next day in Tokyo, so the date is checked along with the hour.
    const QDateTime lateUtc(QDate(2024, 3, 5), QTime(23, 30), Qt::UTC);
    EXPECT_EQ(ExportFormats(u"fr"_s).dateTime(lateUtc), u"06/03/2024 00:30"_s);
    EXPECT_EQ(ExportFormats(u"fr"_s, u"America/New_York"_s).dateTime(lateUtc), u"05/03/2024 18:30"_s);
    EXPECT_EQ(ExportFormats(u"en"_s, u"Asia/Tokyo"_s).shortStamp(lateUtc), u"03/06 at 08:30"_s);
    // The 59 seconds are cut, not rounded: 13:07:59 UTC shows as 14:07.
    const QDateTime afternoon(QDate(2024, 3, 5), QTime(13, 7, 59), Qt::UTC);
    EXPECT_EQ(ExportFormats(u"fr"_s).shortStamp(afternoon), u"05/03 à 14:07"_s);
    EXPECT_EQ(ExportFormats(u"nl"_s).shortStamp(afternoon), u"05-03 om 14:07"_s);
    EXPECT_EQ(ExportFormats(u"en"_s).shortStamp(afternoon), u"03/05 at 14:07"_s);
    EXPECT_EQ(ExportFormats(u"de"_s).shortStamp(afternoon), u"05.03. um 14:07"_s);
    EXPECT_EQ(ExportFormats(u"it"_s).shortStamp(afternoon), u"05/03 à 14:07"_s);
    EXPECT_EQ(ExportFormats(u"es"_s).dateTime(afternoon), u"05/03/2024 14:07"_s);
}

// A shorter text is taken whole, and a number is read through its text. Empty and null give
// nullopt, not an empty text, so a caller can tell that there is no day.
TEST(ExportFormatsDayOf, FirstTenCharactersOrNothing)
{
    EXPECT_EQ(dayOf(Json("2024-03-05T10:15:00Z")), u"2024-03-05"_s);
    EXPECT_EQ(dayOf(Json("2024-03")), u"2024-03"_s);
    EXPECT_EQ(dayOf(Json("")), std::nullopt);
    EXPECT_EQ(dayOf(Json()), std::nullopt);
    EXPECT_EQ(dayOf(Json(20240305)), u"20240305"_s);
}

// The value is multiplied by 100 as a double and the product is rounded. 1.005 times 100 comes out
// just under 100.5 and gives 100; 0.125 gives exactly 12.5 and so 13. Text that cannot be read,
// null and booleans count as 0 without an error.
TEST(ExportFormatsCents, RoundsTheProductHalfAwayFromZero)
{
    struct Case {
        Json value;
        std::int64_t cents;
    } cases[] = {
        {Json("12.345"), 1235}, // the product 1234.5 is exact
        {Json(1.005), 100},     // the product lies just under 100.5
        {Json(-0.005), -1},
        {Json(0.125), 13},
        {Json(-2.5), -250},
        {Json("12,50"), 0}, // a decimal comma is unreadable
        {Json(" 7.5 "), 750},
        {Json("1e3"), 100000},
        {Json("+.5"), 50},
        {Json("5."), 500},
        {Json("abc"), 0},
        {Json(""), 0},
        {Json("1e"), 0},
        {Json("0x10"), 0},
        {Json(), 0},
        {Json(true), 0},
        {Json(12), 1200},
        {Json(-3), -300},
        {Json("1e-400"), 0}, // underflow reads as zero
        {Json(9.2e16), 9200000000000000000LL},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cents(c.value), c.cents) << c.value.dump();
    EXPECT_EQ(eur(12345), 123.45);
    EXPECT_EQ(eur(-1), -0.01);
}

// The largest signed 64-bit integer is 9223372036854775807. 92233720368547760.0 times 100 lands on
// 2^63, one above it, so it raises, while 9.2e16 in the test above still fits.
TEST(ExportFormatsCents, RaisesForNonFiniteValuesAndCentsBeyond64Bits)
{
    // A finite double beyond 64 bits is never cast (that would be undefined): it raises as NaN does.
    for (const Json& value : {Json("NaN"), Json("-NaN"), Json("Infinity"), Json("-Infinity"), Json("+Infinity"),
                              Json("1e400"), Json("-1e400"), Json(1e300), Json(-1e17), Json(92233720368547760.0)})
        EXPECT_THROW(cents(value), std::range_error) << value.dump();
    EXPECT_THROW(cents(std::numeric_limits<double>::quiet_NaN()), std::range_error);
    EXPECT_THROW(cents(std::numeric_limits<double>::infinity()), std::range_error);
}

// decimalOf() turns non-finite texts into nullopt, where cents() raises for them;
// readDecimalText() keeps non-finite and unreadable apart by its kind.
TEST(ExportFormatsDecimals, NonFiniteTextsCountAsUnreadable)
{
    EXPECT_EQ(decimalOf(Json("12.5")), 12.5);
    EXPECT_EQ(decimalOf(Json(" -3 ")), -3.0);
    EXPECT_EQ(decimalOf(Json(7)), 7.0);
    for (const Json& value : {Json("NaN"), Json("Infinity"), Json("-Infinity"), Json("1e400"), Json("12,5"), Json(""),
                              Json(), Json(true), Json::array()})
        EXPECT_EQ(decimalOf(value), std::nullopt) << value.dump();
    EXPECT_EQ(readDecimalText(u"1e400"_s).kind, DecimalReading::NonFinite);
    EXPECT_EQ(readDecimalText(u"-Infinity"_s).kind, DecimalReading::NonFinite);
    // A tiny number sinks to zero and is still finite. An exponent with more digits than a 64-bit
    // integer can hold must come out as non-finite, not wrap round.
    EXPECT_EQ(readDecimalText(u"0.000001e-400"_s).kind, DecimalReading::Finite);
    EXPECT_EQ(readDecimalText(u"123456e99999999999999999999"_s).kind, DecimalReading::NonFinite);
    EXPECT_EQ(readDecimalText(u"inf"_s).kind, DecimalReading::Unreadable);
}

// A stored text of ASCII characters is read where it lies; every text reads as its Qt text does,
// Unicode blanks around it included.
TEST(ExportFormatsDecimals, AStoredTextReadsAsItsText)
{
    // The literals with \x escapes are split because such an escape takes all the hex digits that
    // follow: "\xa0" directly before "12.5" would swallow the 12. The "12\0" text needs its length
    // of 3, as the terminator would otherwise end it after two characters.
    struct Case {
        std::string stored;
        DecimalReading::Kind kind;
        double value;
    } cases[] = {
        {"12.5", DecimalReading::Finite, 12.5},
        {"\t+7.25\n", DecimalReading::Finite, 7.25},
        {"\xc2\xa0"
         "12.5"
         "\xe2\x80\x83",
         DecimalReading::Finite, 12.5}, // no-break and em spaces
        {" -0 ", DecimalReading::Finite, -0.0},
        {"1e-400", DecimalReading::Finite, 0},
        {" NaN ", DecimalReading::NonFinite, 0},
        {"-1e400", DecimalReading::NonFinite, 0},
        {"1\xc2\xa0"
         "000",
         DecimalReading::Unreadable, 0},
        {"\xd9\xa1\xd9\xa2", DecimalReading::Unreadable, 0}, // Arabic-Indic digits
        {std::string("12\0", 3), DecimalReading::Unreadable, 0},
        {"\x1f"
         "5",
         DecimalReading::Unreadable, 0}, // a control that is no blank
        {"+", DecimalReading::Unreadable, 0},
        {".5e", DecimalReading::Unreadable, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        const DecimalReading text = readDecimalText(QString::fromUtf8(c.stored.data(), qsizetype(c.stored.size())));
        EXPECT_EQ(text.kind, c.kind);
        EXPECT_EQ(text.value, c.value);
        // -0.0 and 0.0 compare equal, so the sign is checked by itself.
        EXPECT_EQ(std::signbit(text.value), std::signbit(c.value));
        const std::optional<double> stored = decimalOf(Json(c.stored));
        EXPECT_EQ(stored.has_value(), c.kind == DecimalReading::Finite);
        if (stored) {
            EXPECT_EQ(std::signbit(*stored), std::signbit(c.value));
        }
        if (c.kind == DecimalReading::NonFinite)
            EXPECT_THROW(cents(Json(c.stored)), std::range_error);
        else
            EXPECT_EQ(cents(Json(c.stored)), static_cast<std::int64_t>(std::round(c.value * 100)));
    }
}

// A number loses its fraction (12.9 gives 000012), but a text has to be a whole number, so "12.0"
// gives 000000. The largest unsigned 64-bit integer is above the signed range and gives zeros too.
// Six is a minimum width: 2024000001 keeps its ten digits.
TEST(ExportFormatsPieceNumber, PadsToSixAndNeverCastsBeyond64Bits)
{
    struct Case {
        Json value;
        const char* text;
    } cases[] = {
        {Json(42), "000042"},
        {Json(1234567), "1234567"},
        {Json("A12"), "000000"},
        {Json(), "000000"},
        {Json("000123"), "000123"},
        {Json(12.9), "000012"},
        {Json(" 7 "), "000007"},
        {Json("12.0"), "000000"},
        {Json(1e300), "000000"},
        {Json(-1e19), "000000"},
        {Json(std::numeric_limits<double>::quiet_NaN()), "000000"},
        {Json(18446744073709551615ULL), "000000"},
        {Json(true), "000000"},
        {Json(2024000001), "2024000001"},
        {Json(-5), "0000-5"}, // the integer's text padded as it is, sign included
    };
    for (const Case& c : cases)
        EXPECT_EQ(pieceNumber(c.value), QString::fromLatin1(c.text)) << c.value.dump();
}

// Both functions write the shortest digits that read back as the same double, in plain notation
// from 1e-6 up to below 1e21 and with an exponent outside that. realWithPointText() adds ".0" to a
// whole number in plain notation and keeps the sign of -0.0, which ecmaNumberText() drops.
TEST(RealText, ShortestRoundTripInEcmaScriptLayout)
{
    struct Case {
        double value;
        const char* ecma;
        const char* withPoint;
    } cases[] = {
        {12.5, "12.5", "12.5"},
        {0.1, "0.1", "0.1"},
        {1234.56, "1234.56", "1234.56"},
        {100, "100", "100.0"},
        {0, "0", "0.0"},
        {-0.0, "0", "-0.0"},
        {1e15, "1000000000000000", "1000000000000000.0"},
        {1e20, "100000000000000000000", "100000000000000000000.0"},
        {1e21, "1e+21", "1e+21"},
        {1.5e21, "1.5e+21", "1.5e+21"},
        {0.000001, "0.000001", "0.000001"},
        {1e-7, "1e-7", "1e-7"},
        {1.5e-7, "1.5e-7", "1.5e-7"},
        {-2.5e-8, "-2.5e-8", "-2.5e-8"},
        {0.1 + 0.2, "0.30000000000000004", "0.30000000000000004"},
        {123456789012345680000.0, "123456789012345680000", "123456789012345680000.0"},
        {5e-324, "5e-324", "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308", "1.7976931348623157e+308"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ecmaNumberText(c.value), QString::fromLatin1(c.ecma));
        EXPECT_EQ(realWithPointText(c.value), QString::fromLatin1(c.withPoint));
    }
    EXPECT_EQ(ecmaNumberText(std::numeric_limits<double>::quiet_NaN()), u"NaN"_s);
    EXPECT_EQ(ecmaNumberText(-std::numeric_limits<double>::infinity()), u"-Infinity"_s);
}

TEST(RealText, IntegerCellsTruncateWithoutA64BitCast)
{
    EXPECT_EQ(truncatedIntegerText(12.9), u"12"_s);
    EXPECT_EQ(truncatedIntegerText(-3.7), u"-3"_s);
    EXPECT_EQ(truncatedIntegerText(-0.5), u"0"_s);
    EXPECT_EQ(truncatedIntegerText(1e20), u"100000000000000000000"_s);
    EXPECT_EQ(truncatedIntegerText(-9.3e18), u"-9300000000000000000"_s);
    EXPECT_EQ(truncatedIntegerText(std::numeric_limits<double>::infinity()), u"0"_s);
}

// Unlike number(), fixed2() keeps the minus of a value that rounds to zero: -0.004 gives "-0.00".
TEST(RealText, FixedTwoDecimalsAsToFixed)
{
    EXPECT_EQ(fixed2(0.125), u"0.13"_s);
    EXPECT_EQ(fixed2(1.005), u"1.00"_s);
    EXPECT_EQ(fixed2(-0.004), u"-0.00"_s);
    EXPECT_EQ(fixed2(1e21), u"1e+21"_s);
    // The double holds the .875 exactly, yet its product with 100 needs more digits than a double
    // has. Multiplying first and rounding after would lose the half that makes it .88.
    EXPECT_EQ(fixed2(1125899906842623.875), u"1125899906842623.88"_s); // a half just below 2^50
    EXPECT_EQ(fixed2(4503599627370495.5), u"4503599627370495.50"_s);
}

} // namespace
