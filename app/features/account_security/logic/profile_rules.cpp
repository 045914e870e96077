/*
 * Checks a profile before it is saved and prepares its phone field, with no state of its own;
 * number parsing is left to the phone helpers.
 */
#include "features/account_security/logic/profile_rules.h"

#include "util/phone_numbers.h"

namespace kv::profile_rules {

using namespace Qt::StringLiterals;

ProfileCheck check(const QString& name, const std::optional<QString>& number)
{
    ProfileCheck result;
    if (name.trimmed().size() < 2)
        result.nameError = u"pf.name_required"_s;
    // No number skips the check, so removing the phone is accepted.
    if (number && !phone::isValidE164(number))
        result.phoneError = u"pf.phone_invalid"_s;
    return result;
}

QString startCountry(const CurrentUser& user)
{
    // A blank code is passed over like a missing one, and " be " comes out as "BE".
    for (const std::optional<QString>& code : {user.phoneCountry, user.countryCode}) {
        if (code && !code->trimmed().isEmpty())
            return code->trimmed().toUpper();
    }
    return u"BE"_s;
}

QString formatPhone(const QString& number, const QString& preferredCountry)
{
    const std::optional<DialCountry> country = phone::detectDialCountry(number, preferredCountry);
    if (!country)
        return number;
    return u'+' + country->dial + u' ' + phone::nationalForm(number, *country);
}

} // namespace kv::profile_rules
