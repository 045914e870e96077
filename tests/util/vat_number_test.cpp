// VAT numbers as typed in a form of a given country: the stored form and the offline verdict.
#include <gtest/gtest.h>

#include "util/vat_number.h"

using kv::VatNumbers;
using namespace Qt::StringLiterals;

TEST(VatNumbers, NormalizeByCountry)
{
    struct Case {
        QString typed, country, expected;
    };
    const Case cases[] = {
        {u"be 0123.456.749"_s, u"BE"_s, u"BE0123456749"_s}, // lower case, dots and spaces
        {u"123.456.749"_s, u"be"_s, u"BE0123456749"_s},     // nine bare digits gain "BE0"
        {u"BE123456749"_s, u"FR"_s, u"BE0123456749"_s},     // prefix typed without the zero
        {u"0123-456-749"_s, u"BE"_s, u"BE0123456749"_s},
        {u"404 833 048"_s, u"FR"_s, u"FR83404833048"_s}, // the key is computed
        {u"83404833048"_s, u"FR"_s, u"FR83404833048"_s}, // key already typed
        {u"4048330"_s, u"FR"_s, u"4048330"_s},           // other lengths stay bare
        {u"123456789"_s, u"NL"_s, u"NL123456789B01"_s},
        {u"12345678"_s, u"NL"_s, u"12345678"_s},
        {u"1234567890"_s, u"NL"_s, u"1234567890"_s},
        {u"12345678901"_s, u"IT"_s, u"IT12345678901"_s},
        {u"15027442"_s, u"LU"_s, u"LU15027442"_s},
        {u"lu 1502_7442"_s, u"BE"_s, u"LU15027442"_s}, // a prefix typed wins over the form
        {u"LU: 15027442"_s, u"BE"_s, u"LU15027442"_s},
        {u"BE (0)468.561.072"_s, u"BE"_s, u"BE0468561072"_s}, // the optional zero in brackets
        {u"(0)468 561 072"_s, u"BE"_s, u"BE0468561072"_s},
        {u"12/34"_s, u"BEL"_s, u"1234"_s},             // not a two-letter country: no prefix
        {u"  "_s, u"BE"_s, QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VatNumbers::normalize(c.typed, c.country), c.expected) << c.typed.toStdString();
}

TEST(VatNumbers, ValidateByPrefix)
{
    struct Case {
        QString number;
        std::optional<bool> verdict;
    };
    const Case cases[] = {
        {QString(), std::nullopt},    {u"BE1"_s, false},
        {u"be0123456749"_s, false},                               // not normalised: lower-case prefix
        {u"BE0123456749"_s, true},                                // 1234567 % 97 = 48, 48 + 49 = 97
        {u"BE0123456748"_s, false},   {u"BE2123456749"_s, false}, // first digit 0 or 1 only
        {u"BE0000000097"_s, true},                                // first eight digits a multiple of 97: check 97
        {u"BE0000000000"_s, false},   {u"BE0123456"_s, false},
        {u"FR83404833048"_s, true},   {u"FR84404833048"_s, false}, // digit key that does not match
        {u"FRAB404833048"_s, true},                                // letter key: accepted
        {u"FRIO404833048"_s, false},                               // I and O are not key letters
        {u"FR86404833049"_s, false},  {u"FR06552081318"_s, false}, // keys right, SIREN mistyped
        {u"FRAB404833049"_s, false},                               // letter key, SIREN mistyped
        {u"FR03552081317"_s, true},   {u"FR34000123456"_s, true},  // Monaco: no SIREN to check
        {u"FR8340483304"_s, false},   {u"NL123456789B01"_s, true},
        {u"NL123456789C01"_s, false}, {u"LU15027442"_s, true}, // 150274 % 89 = 42
        {u"LU15027443"_s, false},     {u"DE123456789"_s, true},
        {u"DE12345678"_s, false},     {u"IT12345678901"_s, true}, // generic shape
        {u"ATU12345678"_s, true},     {u"XX1"_s, false},
        {u"12345678"_s, false},       {u"ES12345678901234"_s, false}, // over 13 after the prefix
    };
    for (const Case& c : cases)
        EXPECT_EQ(VatNumbers::validate(c.number), c.verdict) << c.number.toStdString();
}

TEST(VatNumbers, BareFrenchSirenIsChecked)
{
    // The key is computed from what is typed, so only the SIREN's own digit can catch a slip.
    struct Case {
        QString typed;
        bool valid;
    };
    const Case cases[] = {
        {u"552 081 317"_s, true},  {u"552 081 318"_s, false}, {u"404833048"_s, true},
        {u"404833049"_s, false},   {u"732 829 320"_s, true},  {u"732 829 321"_s, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VatNumbers::validate(VatNumbers::normalize(c.typed, u"FR"_s)), c.valid) << c.typed.toStdString();
}

TEST(VatNumbers, FrenchKeyAndIdentifiers)
{
    EXPECT_EQ(VatNumbers::frKey(u"404833048"_s), 83);
    EXPECT_EQ(VatNumbers::frKey(u"000000000"_s), 12);

    struct Case {
        QString text;
        bool identifier;
    };
    const Case cases[] = {
        {u"0123.456.749"_s, true},   {u"12345678"_s, true},        {u"1234567"_s, false},
        {u"1234567890123"_s, false}, {u"be 0123 456 749"_s, true}, {u"FR83404833048"_s, true},
        {u"Boulangerie"_s, false},   {u"BE12345"_s, false},        {u"Acme 24"_s, false},
        {u"ABCDEFGH"_s, false},      {u"ATU12345678"_s, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VatNumbers::looksLikeIdentifier(c.text), c.identifier) << c.text.toStdString();
    EXPECT_EQ(VatNumbers::example(u"BE"_s), u"BE0123456789"_s);
    EXPECT_EQ(VatNumbers::example(u"DE"_s), u"DE0123456789"_s);
}
