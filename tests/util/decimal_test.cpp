#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include <limits>
#include <stdexcept>

#include "util/decimal.h"

using kv::Decimal;
using namespace Qt::StringLiterals;

namespace {

Decimal d(const char* text) { return *Decimal::parse(QString::fromLatin1(text)); }

TEST(Decimal, ParsesAndPrintsPlainDecimals)
{
    struct C {
        const char* in;
        const char* out;
    } cases[] = {
        {"12", "12"},
        {"-12.50", "-12.5"},
        {" +0.1 ", "0.1"},
        {".5", "0.5"},
        {"5.", "5"},
        {"1e3", "1000"},
        {"1.5E-2", "0.015"},
        {"0.0000005", "0.000001"},
        {"-0.0000005", "-0.000001"},
        {"0.00000049", "0"},
        {"-0", "0"},
        {"123456789.123456", "123456789.123456"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(d(c.in).toString(), QString::fromLatin1(c.out)) << c.in;
    for (const char* bad : {"", "abc", "1,5", "--1", "1e", ".", "12 34", "1e99999"})
        EXPECT_FALSE(Decimal::parse(QString::fromLatin1(bad))) << bad;
}

TEST(Decimal, SumsOfTenthsAreExact)
{
    Decimal sum;
    for (int i = 0; i < 10; ++i)
        sum += *Decimal::fromDouble(0.1);
    EXPECT_EQ(sum, Decimal(1));
    EXPECT_EQ((*Decimal::fromDouble(0.1) + *Decimal::fromDouble(0.2)).toString(), QStringLiteral("0.3"));
    EXPECT_FALSE(Decimal::fromDouble(std::numeric_limits<double>::quiet_NaN()));
}

// Doubles read as the decimal their shortest text writes, whichever way that text is read: plain
// amounts straight from the digits, exponents, finer fractions and the range's ends by the parser.
TEST(Decimal, DoublesReadAsTheirShortestText)
{
    const struct {
        double value;
        std::optional<QString> text;
    } cases[] = {
        {-1234.5, u"-1234.5"_s},
        {0.0, u"0"_s},
        {-0.0, u"0"_s},
        {1e-7, u"0"_s},
        {1.5e-6, u"0.000002"_s},
        {0.1234565, u"0.123457"_s},
        {1e22, std::nullopt},
        {9'000'000'000'000.0, u"9000000000000"_s},
        {9.3e12, std::nullopt},
        {-9.3e12, std::nullopt},
        {123456789.123456, u"123456789.123456"_s},
        {std::numeric_limits<double>::infinity(), std::nullopt},
    };
    for (const auto& c : cases) {
        const auto read = Decimal::fromDouble(c.value);
        EXPECT_EQ(read ? std::optional(read->toString()) : std::nullopt, c.text) << c.value;
    }
}

TEST(Decimal, RoundsHalfAwayFromZero)
{
    struct C {
        const char* in;
        int digits;
        const char* out;
    } cases[] = {
        {"2.345", 2, "2.35"}, {"-2.345", 2, "-2.35"}, {"2.344999", 2, "2.34"}, {"0.5", 0, "1"},
        {"-0.5", 0, "-1"},    {"1.005", 2, "1.01"},   {"7", 2, "7"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(d(c.in).rounded(c.digits), d(c.out)) << c.in;
    EXPECT_EQ(d("1.5").toString(2), QStringLiteral("1.50"));
    EXPECT_EQ(d("-0.004").toString(2), QStringLiteral("0.00"));
}

TEST(Decimal, MultipliesAndDividesWithRounding)
{
    // VAT of 21% on 19.99: 4.1979 -> 4.20 at the cent.
    EXPECT_EQ((d("19.99") * d("0.21")).rounded(2), d("4.20"));
    EXPECT_EQ(d("100") / d("3"), d("33.333333"));
    EXPECT_EQ(d("-2") / d("3"), d("-0.666667"));
    EXPECT_EQ(d("1") / d("-8"), d("-0.125"));
    EXPECT_THROW(d("1") / Decimal(), std::domain_error);
}

TEST(Decimal, LineVatRoundsToTheCentInOneStep)
{
    struct C {
        const char* base;
        const char* rate;
        const char* vat;
    } cases[] = {
        {"100", "21", "21.00"},   {"19.99", "21", "4.20"}, // 4.1979
        {"0.50", "5", "0.03"},                             // 0.025: half away from zero
        {"-0.50", "5", "-0.03"},                           // a credit note's line
        {"0.999999", "0.5", "0"},                          // 0.004999995: no rounding at the micro before the cent
        {"100", "0", "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kv::lineVat(d(c.base), d(c.rate)), d(c.vat)) << c.base << " at " << c.rate;
}

// The entry forms' own cases: each VAT below is a cent short when the product goes through
// binary floats, and a rate received in JSON enters through its shortest text.
TEST(Decimal, EntryFormVatAndRoundingCases)
{
    const auto jsonRate = [](const char* json) {
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray("[") + json + "]");
        return *Decimal::fromDouble(doc.array().at(0).toDouble());
    };
    struct C {
        const char* base;
        const char* rate; // as JSON sends it
        const char* vat;
    } cases[] = {
        {"100", "21", "21.00"}, {"10.05", "6", "0.60"}, {"4.75", "6", "0.29"},   {"21.50", "21", "4.52"},
        {"23", "5.5", "1.27"},  {"2.5", "21", "0.53"},  {"-2.5", "21", "-0.53"}, {"10", "2.1", "0.21"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kv::lineVat(d(c.base), jsonRate(c.rate)).toString(2).toStdString(), c.vat)
            << c.base << " at " << c.rate;
    struct R {
        const char* in;
        const char* out;
    } rounding[] = {{"0.125", "0.13"},   {"-0.125", "-0.13"}, {"2.675", "2.68"},  {"1.005", "1.01"},
                    {"-1.005", "-1.01"}, {"0.004", "0.00"},   {"-0.005", "-0.01"}};
    for (const auto& r : rounding)
        EXPECT_EQ(d(r.in).rounded(2).toString(2).toStdString(), r.out) << r.in;
    // Three lines of 333.35 make 1000.05: summed in the type, the text sent is that sum.
    Decimal sum;
    for (int i = 0; i < 3; ++i)
        sum += *kv::readAmount(QStringLiteral("333,35"));
    EXPECT_EQ(sum.toString(2), QStringLiteral("1000.05"));
}

TEST(Decimal, RefusesToOverflow)
{
    const Decimal big = Decimal::fromMicros(std::numeric_limits<std::int64_t>::max());
    EXPECT_THROW(big + Decimal::fromMicros(1), std::overflow_error);
    EXPECT_THROW(big * Decimal(2), std::overflow_error);
    EXPECT_THROW(-Decimal::fromMicros(std::numeric_limits<std::int64_t>::min()), std::overflow_error);
}

TEST(Decimal, AbsAtTheEndsOfTheRange)
{
    constexpr auto smallest = std::numeric_limits<std::int64_t>::min();
    constexpr auto largest = std::numeric_limits<std::int64_t>::max();
    // The smallest value has no positive counterpart: refused like any other overflow.
    EXPECT_THROW(Decimal::fromMicros(smallest).abs(), std::overflow_error);
    EXPECT_EQ(Decimal::fromMicros(smallest + 1).abs().micros(), largest);
    EXPECT_EQ(Decimal::fromMicros(largest).abs().micros(), largest);
}

TEST(Decimal, FromUnitsAndOrdering)
{
    EXPECT_EQ(Decimal::fromUnits(1234, 2), d("12.34"));
    EXPECT_LT(d("-1"), d("0.000001"));
    EXPECT_EQ(d("-3.2").abs(), d("3.2"));
    EXPECT_EQ(d("-3.2").sign(), -1);
}

TEST(Decimal, ReadsAmountsAsTypedOrRefusesThem)
{
    struct C {
        const char16_t* in;
        const char* out; // nullptr: unreadable
    } cases[] = {
        {u"1 234,50", "1234.50"},
        {u"  -10 ", "-10.00"},
        {u".5", "0.50"},
        {u"1e3", "1000.00"},
        {u"+2,5E-1", "0.25"},
        {u"0.0000010", "0.00"},
        {u"1.234,50", nullptr},
        {u"1\u00a0234,50", nullptr},
        {u"1e400", nullptr},
        {u"nan", nullptr},
        {u"inf", nullptr},
        {u"", nullptr},
        {u"-", nullptr},
        {u"12,", "12.00"},
        {u"0.0000001", nullptr}, // more than the type holds exactly
        {u"1,2,3", nullptr},
        // Bounded to nine thousand billion either way, the type's own ends refused.
        {u"9 000 000 000 000", "9000000000000.00"},
        {u"-9000000000000,000000", "-9000000000000.00"},
        {u"9 000 000 000 000,000001", nullptr},
        {u"-9000000000000,000001", nullptr},
        {u"9 223 372 036 854,775807", nullptr},
        {u"-9223372036854,775808", nullptr},
    };
    for (const auto& c : cases) {
        const auto v = kv::readAmount(QString::fromUtf16(c.in));
        if (!c.out) {
            EXPECT_FALSE(v.has_value()) << QString::fromUtf16(c.in).toStdString();
        } else {
            ASSERT_TRUE(v.has_value()) << QString::fromUtf16(c.in).toStdString();
            EXPECT_EQ(v->toString(2).toStdString(), c.out) << QString::fromUtf16(c.in).toStdString();
        }
    }
    // Filters forgive every blank inside, a no-break grouping copied from a shown amount too.
    EXPECT_EQ(kv::readAmount(QStringLiteral("1\u00a0234,50"), kv::AmountBlanks::any),
              Decimal::parse(QStringLiteral("1234.5")));
    EXPECT_FALSE(kv::readAmount(QStringLiteral("1\u00a0234,50"), kv::AmountBlanks::plain));
    // Exact reading keeps the seventh decimal's refusal but not trailing zeros.
    EXPECT_TRUE(Decimal::parseExact(QStringLiteral("1.1234560000")).has_value());
    EXPECT_EQ(Decimal::parse(QStringLiteral("0.0000005"))->micros(), 1);
}

} // namespace
