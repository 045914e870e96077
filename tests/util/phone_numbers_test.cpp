#include <gtest/gtest.h>

#include "util/phone_numbers.h"

using namespace kv;
using namespace kv::phone;

namespace {

TEST(PhoneNumbers, ToE164)
{
    struct C {
        const char* country;
        const char* typed;
        std::optional<QString> want;
    } cases[] = {
        {"BE", "0470/12.34.56", QStringLiteral("+32470123456")},
        {"BE", "0033 6 12 34 56 78", QStringLiteral("+33612345678")},
        {"BE", "+33 (6) 12-34-56-78", QStringLiteral("+33612345678")},
        {"LU", "621 123 456", QStringLiteral("+352621123456")},
        {"FR", "006 12", QStringLiteral("+612")},
        {"BE", "", std::nullopt},
        {"BE", " ./()- ", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(toE164(dialOf(QString::fromLatin1(c.country)), QString::fromLatin1(c.typed)), c.want) << c.typed;
}

TEST(PhoneNumbers, DetectsCountryOfInternationalNumbers)
{
    struct C {
        const char* typed;
        const char* preferred;
        const char* want; // "" for none
    } cases[] = {
        {"0033 6 12 34 56 78", "BE", "FR"},
        {"+1 514 555 0100", "CA", "CA"},
        {"+1 514 555 0100", "ca", "CA"},
        {"+1 514 555 0100", "BE", "US"},
        {"+1 514 555 0100", "", "US"},
        {"+3524 12 34", "BE", "LU"},
        {"+352", "FR", "LU"},
        {"+351 912", "", "PT"},
        {"+7 495", "", ""},
        {"0470 12 34 56", "BE", ""},
        {"", "BE", ""},
    };
    for (const auto& c : cases) {
        const auto found = detectDialCountry(QString::fromLatin1(c.typed), QString::fromLatin1(c.preferred));
        EXPECT_EQ(found ? found->code : QString(), QString::fromLatin1(c.want)) << c.typed << " / " << c.preferred;
    }
}

TEST(PhoneNumbers, ValidityAndNationalForm)
{
    EXPECT_TRUE(isValidE164(QStringLiteral("+32470123456")));
    EXPECT_FALSE(isValidE164(QStringLiteral("+0470123456")));
    EXPECT_FALSE(isValidE164(QStringLiteral("+123456")));
    EXPECT_TRUE(isValidE164(QStringLiteral("+1234567")));
    EXPECT_FALSE(isValidE164(QStringLiteral("+1234567890123456")));
    EXPECT_FALSE(isValidE164(QStringLiteral("32470123456")));
    EXPECT_FALSE(isValidE164(std::nullopt));

    EXPECT_EQ(nationalForm(QStringLiteral("+32470123456"), dialOf(QStringLiteral("BE"))),
              QStringLiteral("470 12 34 56"));
    EXPECT_EQ(nationalForm(QStringLiteral("+33612345678"), dialOf(QStringLiteral("FR"))),
              QStringLiteral("612 34 56 78"));
    EXPECT_EQ(nationalForm(QStringLiteral("+3224567890"), dialOf(QStringLiteral("BE"))), QStringLiteral("24 56 78 90"));
    EXPECT_EQ(nationalForm(QStringLiteral("+32"), dialOf(QStringLiteral("BE"))), QString());
}

TEST(PhoneNumbers, CountryListAndFallback)
{
    ASSERT_EQ(dialCountries().size(), 49);
    EXPECT_EQ(dialOf(QStringLiteral("lu")).dial, QStringLiteral("352"));
    EXPECT_EQ(dialOf(QStringLiteral("XX")).code, QStringLiteral("BE"));
    EXPECT_EQ(dialCountries().back().code, QStringLiteral("AU"));
    EXPECT_EQ(typedCharactersOnly(QStringLiteral("+32 (0)470/12.34-56 abc")), QStringLiteral("+32 (0)470/12.34-56 "));
}

} // namespace
