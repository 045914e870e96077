// CSV text fields: quotes doubled, and a text a spreadsheet would run as a formula kept as text.
#include <gtest/gtest.h>

#include "util/csv_text.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

TEST(CsvText, FormulaStartsGetAnApostropheInsideTheQuotes)
{
    struct Case {
        QString text;
        QString field;
    };
    const Case cases[] = {
        {u"=cmd|' /C calc'!A0"_s, u"\"'=cmd|' /C calc'!A0\""_s},
        {u"+32 2 555"_s, u"\"'+32 2 555\""_s},
        {u"-5"_s, u"\"'-5\""_s},
        {u"@SUM(A1)"_s, u"\"'@SUM(A1)\""_s},
        {u"\tx"_s, u"\"'\tx\""_s},
        {u"\rx"_s, u"\"'\rx\""_s},
        {u"=\"a\""_s, u"\"'=\"\"a\"\"\""_s}, // guarded, then the quotes doubled
        {u"a=b"_s, u"\"a=b\""_s},            // only the first character counts
        {u" =b"_s, u"\" =b\""_s},
        {u"Le \"Bon\" Coin"_s, u"\"Le \"\"Bon\"\" Coin\""_s},
        {u""_s, u"\"\""_s},
        {u"\nx"_s, u"\"\nx\""_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(csvTextField(c.text), c.field) << c.text.toStdString();
    EXPECT_EQ(spreadsheetSafeText(u"=1"_s), u"'=1"_s);
    EXPECT_EQ(spreadsheetSafeText(u"1"_s), u"1"_s);
}

} // namespace
