/*
 * Checks whole account numbers for country, length and check digits, and separately the compact
 * form they reduce to. Each invalid row breaks mainly one rule, so a failure points at the check
 * that changed.
 */
#include <gtest/gtest.h>

#include "util/iban.h"

using namespace Qt::StringLiterals;

TEST(Iban, ChecksCountryLengthAndCheckDigits)
{
    struct Case {
        QString text;
        bool checks;
    };
    // Spaces, dashes and lower case do not matter. For BE68 5390 0754 7034 the first four
    // characters move to the end and letters become numbers (B is 11, E is 14): 539007547034111468
    // leaves 1 when divided by 97, as it must.
    const Case cases[] = {
        {u"BE03 7310 1866 4084"_s, true},
        {u"be03-7310-1866-4084"_s, true},
        {u"BE68 5390 0754 7034"_s, true},
        {u"NL91 ABNA 0417 1643 00"_s, true},
        {u"LU28 0019 4006 4475 0000"_s, true},
        {u"DE89 3704 0044 0532 0130 00"_s, true},
        {u"FR14 2004 1010 0505 0001 3M02 606"_s, true}, // letters inside the account
        {u"GB82 WEST 1234 5698 7654 32"_s, true},
        {u"NO93 8601 1117 947"_s, true},                 // the shortest
        {u"MT84 MALT 0110 0001 2345 MTLC AST0 01S"_s, true},
        {u"BE03 7310 1866 4085"_s, false},               // one digit wrong
        {u"BE03 7301 1866 4084"_s, false},               // two digits swapped
        {u"BE03 7310 1866 408"_s, false},                // a digit short
        {u"NL91 ABNA 0417 1643 001"_s, false},           // a digit too many
        {u"XX03 7310 1866 4084"_s, false},               // no such country
        {u"BE3 7310 1866 4084"_s, false},
        {u"BEAB 7310 1866 4084"_s, false},               // check digits are digits
        {u"BE03 7310 1866 40/4"_s, false},
        {u"0737 3101 8664 084"_s, false},
        {QString(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kv::iban::checks(c.text), c.checks) << c.text.toStdString();
    // Dots are dropped as well as dashes and spaces, and letters are raised to upper case.
    EXPECT_EQ(kv::iban::compact(u" be03-7310.1866 4084 "_s), u"BE03731018664084"_s);
}
