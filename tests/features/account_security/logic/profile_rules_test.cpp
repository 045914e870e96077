// The profile's checks before a save, the phone field's first country and how a stored phone
// number reads.
#include <gtest/gtest.h>

#include "features/account_security/logic/profile_rules.h"

using namespace Qt::StringLiterals;
namespace rules = kv::profile_rules;

TEST(ProfileRules, ChecksBeforeASave)
{
    struct Case {
        QString name;
        std::optional<QString> phone;
        bool nameRefused;
        bool phoneRefused;
    };
    // The name is measured without its outer blanks: "  A  " is one letter and refused, "Al" is
    // enough. A phone that is not given is not checked. One that is given needs a plus and a first
    // digit other than zero; four digits are too few and sixteen too many.
    const Case cases[] = {
        {u"  A  "_s, std::nullopt, true, false},   {u"Al"_s, std::nullopt, false, false},
        {u""_s, u"+32470123456"_s, true, false},   {u"Anne"_s, u"+32470123456"_s, false, false},
        {u"Anne"_s, u"0470123456"_s, false, true}, {u"Anne"_s, u"+0470123456"_s, false, true},
        {u"Anne"_s, u"+3247"_s, false, true},      {u"Anne"_s, u"+1234567890123456"_s, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString() + " / " + c.phone.value_or(u"none"_s).toStdString());
        const rules::ProfileCheck check = rules::check(c.name, c.phone);
        EXPECT_EQ(check.nameError.has_value(), c.nameRefused);
        EXPECT_EQ(check.phoneError.has_value(), c.phoneRefused);
        EXPECT_EQ(check.passes(), !c.nameRefused && !c.phoneRefused);
    }
}

TEST(ProfileRules, ThePhoneFieldStartsOnTheUsersCountry)
{
    // The same user is filled in step by step: with nothing known the field starts on BE, then the
    // country code counts, in capitals, and finally the phone's own country wins over it.
    kv::CurrentUser user;
    EXPECT_EQ(rules::startCountry(user), u"BE"_s);
    user.countryCode = u"fr"_s;
    EXPECT_EQ(rules::startCountry(user), u"FR"_s);
    user.phoneCountry = u"NL"_s;
    EXPECT_EQ(rules::startCountry(user), u"NL"_s);
}

TEST(ProfileRules, HowAStoredPhoneReads)
{
    EXPECT_EQ(rules::formatPhone(u"+32470123456"_s, u"BE"_s), u"+32 470 12 34 56"_s); // nine: 3, 2, 2, 2
    EXPECT_EQ(rules::formatPhone(u"+3221234567"_s, u"BE"_s), u"+32 21 23 45 67"_s);   // eight: pairs
    // With an unknown code the number comes back unchanged; the country passed in is not used to
    // guess where the code ends.
    EXPECT_EQ(rules::formatPhone(u"+999123456"_s, u"BE"_s), u"+999123456"_s);         // code not known
}
