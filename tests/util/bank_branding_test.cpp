/*
 * Checks how a bank is recognised from an account number, a name or a BIC, and what is shown for
 * it. Resolution takes the bank code out of the IBAN and falls back on the BIC or the name where
 * the IBAN leads to no brand. Belgian codes go through a national list, tested by ranges and by
 * its total size. The last tests cover the helpers underneath: cutting out the bank code,
 * normalising names, and the initials, colour and asset path of the brand rows.
 */
#include <gtest/gtest.h>

#include "util/bank_branding.h"

using namespace kv;

namespace {

// A null pointer becomes an absent value, which is not the same as an empty string; the tables
// below use nullptr for a field that is not given.
std::optional<QString> s(const char* text)
{
    return text ? std::optional<QString>(QString::fromUtf8(text)) : std::nullopt;
}

// A dash stands for no brand, so the expected column can stay plain text.
QString resolved(const char* iban, const char* name, const char* bic = nullptr)
{
    const auto brand = BankBranding::resolve(s(iban), s(name), s(bic));
    return brand ? brand->name : QStringLiteral("-");
}

TEST(BankBranding, Resolution)
{
    // Take "BE68 4301 2345 6789": after the country and two check digits the code is 430, which
    // the national list gives as KREDBEBB, the BIC that resolves to KBC Bank further down. Code
    // 900 has no entry, so that IBAN alone yields a dash, while the same IBAN with the name
    // "Keytrade Bank" yields that bank.
    struct C {
        const char* iban;
        const char* name;
        const char* bic;
        const char* want;
    } cases[] = {
        {"BE68 0430 0000 0000", nullptr, nullptr, "BNP Paribas Fortis"}, // national table before the row's 043
        {"BE68 4301 2345 6789", nullptr, nullptr, "KBC Bank"},
        {"be71 0961 2345 6769", nullptr, nullptr, "Belfius Banque"},
        {"BE03 7310 1866 4084", nullptr, nullptr, "KBC Bank"},
        {"BE10 9001 2345 6789", nullptr, nullptr, "-"},                // 900 is no bank's
        {"BE10 9671 2345 6789", nullptr, nullptr, "Wise"},             // TRWIBEB1: Wise's bank
        {"BE10 6501 2345 6789", nullptr, nullptr, "Revolut"},
        {"BE10 1001 2345 6789", nullptr, nullptr, "-"},                // the National Bank, not Deutsche Bank
        {"BE10 8761 2345 6789", nullptr, nullptr, "-"},                // MeDirect, not Crelan
        {"BE10 9691 2345 6789", nullptr, nullptr, "-"},                // Puilaetco, not Beobank
        {"BE10 8601 2345 6789", nullptr, nullptr, "Crelan"},
        {"BE10 5231 2345 6789", nullptr, nullptr, "Triodos Bank Belgium"},
        {"BE10 5091 2345 6789", nullptr, nullptr, "ABN AMRO"},         // ABNABE2AIPC: the same bank
        {"BE10 9001 2345 6789", "Keytrade Bank", nullptr, "Keytrade Bank"},
        {"BE10 9731 2345 6789", nullptr, nullptr, "Argenta"},
        {"BE10 7351 2345 6789", nullptr, nullptr, "KBC Bank"},
        {"NL91 RABO 0417 1643 00", nullptr, nullptr, "Rabobank"},
        {"FR76 3000 4000 0312 3456 7890 143", nullptr, nullptr, "BNP Paribas"},
        {"LU28 0019 4006 4475 0000", nullptr, nullptr, "Banque et Caisse d'\u00c9pargne de l'\u00c9tat (BCEE)"},
        {"DE89 1001 1001 2345 6789 00", nullptr, nullptr, "N26"},
        {"ES91 2100 0418 4502 0005 1332", nullptr, "KREDBEBB", "KBC Bank"}, // unknown country: BIC
        {"ES91 2100 0418 4502 0005 1332", "Argenta", nullptr, "Argenta"},   // unknown country: name
        {nullptr, nullptr, "KREDBEB", "-"},                                 // 7 characters ignored
        {nullptr, nullptr, "ABNANL2AXXX", "ABN AMRO"},                      // 11 compared on 8
        {nullptr, nullptr, "kred be bb", "KBC Bank"},
        {nullptr, nullptr, "TRIOBEBB", "Triodos Bank Belgium"},
        {"GB33 TRWI 2314 7012 3456 78", nullptr, "TRWIGB2L", "Wise"},
        {nullptr, "Banque Raiffeisen", nullptr, "Banque Raiffeisen"},
        {nullptr, "BNP", nullptr, "-"}, // three letters: equality only, and no row is just "bnp"
        {nullptr, "Triodos", nullptr, "Triodos Bank Belgium"},
        {nullptr, "NV", nullptr, "-"},
        {"BE12", "nothing", nullptr, "-"},
    };
    // Absent fields are printed as empty text because a null char pointer must not be streamed.
    for (const auto& c : cases)
        EXPECT_EQ(resolved(c.iban, c.name, c.bic), QString::fromUtf8(c.want))
            << (c.iban ? c.iban : "") << "|" << (c.name ? c.name : "") << "|" << (c.bic ? c.bic : "");
}

TEST(BankBranding, BelgianCodesFollowTheNationalList)
{
    // Both ends of a range are included. The ranges are samples and leave gaps, such as 553 to
    // 629; the total further down covers the whole list.
    struct C {
        int first;
        int last;
        const char* bic; // nullptr: not in the list
    } cases[] = {
        {0, 49, "GEBABEBB"},     {50, 99, "GKCCBEBB"},   {100, 100, "NBBEBEBB203"}, {103, 108, "NICABEBB"},
        {210, 214, "GEBABEBB"},  {220, 299, "GEBABEBB"}, {300, 399, "BBRUBEBB"},    {400, 499, "KREDBEBB"},
        {552, 552, "GKCCBEBB"},  {630, 631, "BBRUBEBB"}, {645, 645, "JVBABE22"},    {651, 651, "KEYTBEBB"},
        {652, 652, "BBRUBEBB"},  {679, 679, "PCHQBEBB"}, {700, 709, "AXABBE22"},    {733, 741, "KREDBEBB"},
        {742, 742, "CREGBEBB"},  {850, 853, "NICABEBB"}, {860, 860, "NICABEBB"},    {876, 876, "MBWMBEBB"},
        {900, 900, nullptr},     {950, 959, "CTBKBEBX"}, {967, 967, "TRWIBEB1"},    {969, 969, "PUILBEBB"},
        {973, 973, "ARSPBE22"},  {978, 980, "ARSPBE22"}, {102, 102, nullptr},       {990, 999, nullptr},
    };
    for (const auto& c : cases) {
        for (int code = c.first; code <= c.last; ++code) {
            // Keys have three digits, so 7 is looked up as "007".
            const QString key = QString::number(code).rightJustified(3, u'0');
            EXPECT_EQ(BankBranding::belgianBic(key),
                      c.bic ? std::optional<QString>(QString::fromLatin1(c.bic)) : std::nullopt)
                << key.toStdString();
        }
    }
    int listed = 0;
    for (int code = 0; code <= 999; ++code)
        listed += BankBranding::belgianBic(QString::number(code).rightJustified(3, u'0')) ? 1 : 0;
    // Of the 1000 possible codes 781 have a BIC and 219 have none. The total catches an entry
    // added or dropped outside the ranges above, but not one whose BIC was changed.
    EXPECT_EQ(listed, 781);
}

TEST(BankBranding, IbanBankCodeAndNormalisedNames)
{
    // Letter case and separators do not matter: spaces, hyphens and dots are all dropped before
    // the code is cut out. Its length depends on the country, four characters for NL and three for
    // BE.
    EXPECT_EQ(BankBranding::ibanBankCode(s("nl91 rabo 0417 1643 00")),
              (std::pair{QStringLiteral("NL"), QStringLiteral("RABO")}));
    EXPECT_EQ(BankBranding::ibanBankCode(s("BE03-7310-1866-4084")),
              (std::pair{QStringLiteral("BE"), QStringLiteral("731")}));
    EXPECT_EQ(BankBranding::ibanBankCode(s("be03.7310.1866.4084")),
              (std::pair{QStringLiteral("BE"), QStringLiteral("731")}));
    // Two letters, two check digits and three more digits would already hold a Belgian code, and
    // still there is no answer: a complete code in a cut-off IBAN is not enough.
    EXPECT_FALSE(BankBranding::ibanBankCode(s("BE68043")));
    EXPECT_FALSE(BankBranding::ibanBankCode(s("DE89100110")));   // too short for an 8-character code
    EXPECT_FALSE(BankBranding::ibanBankCode(s("ES9121000418"))); // no known code length
    // Lower-cases the name and drops words that do not tell banks apart, here "Banque", "Belgium"
    // and the legal form "SA/NV".
    EXPECT_EQ(BankBranding::normalize(s("Banque Raiffeisen")), QStringLiteral("raiffeisen"));
    EXPECT_EQ(BankBranding::normalize(s("ING Belgium SA/NV")), QStringLiteral("ing"));
}

TEST(BankBranding, RowsAndInitials)
{
    const auto& rows = BankBranding::brands();
    // Adding or removing a brand row means changing this number too.
    ASSERT_EQ(rows.size(), 36);
    const auto byName = [&](const char* name) {
        for (const auto& b : rows)
            if (b.name == QString::fromUtf8(name))
                return b;
        // A name that is not found gives an empty brand, so a renamed row shows up as a failed
        // comparison and not as a crash.
        return BankBrand{};
    };
    // Words such as "Bank" and "Banque" do not count: "Keytrade Bank" gives one letter, and "La
    // Banque Postale" gives LP because the article does count.
    EXPECT_EQ(byName("Keytrade Bank").initials(), QStringLiteral("K"));
    EXPECT_EQ(byName("ABN AMRO").initials(), QStringLiteral("AA"));
    EXPECT_EQ(byName("Soci\u00e9t\u00e9 G\u00e9n\u00e9rale").initials(), QStringLiteral("SG"));
    EXPECT_EQ(byName("La Banque Postale").initials(), QStringLiteral("LP"));
    // The leading FF is the alpha byte, so the colour is fully opaque.
    EXPECT_EQ(byName("Bpost Banque").argb(), 0xFFE60000u);
    EXPECT_EQ(byName("Keytrade Bank").assetPath(), std::nullopt);
    EXPECT_EQ(byName("KBC Bank").assetPath(), QStringLiteral("assets/banks/kbc-bank.svg"));
    // The list keeps this BIC at its full 11 characters and does not cut it to 8.
    EXPECT_EQ(BankBranding::belgianBic(QStringLiteral("100")), QStringLiteral("NBBEBEBB203"));
    EXPECT_FALSE(BankBranding::belgianBic(QStringLiteral("900")));
}

} // namespace
