#pragma once
// The profile's rules: what a save checks before sending, where the phone field starts, and
// how a stored phone number reads ("+32 470 12 34 56").
#include <QString>

#include <optional>

#include "models/company.h"

namespace kv::profile_rules {

// The catalogue keys of the refusals; none: nothing to say.
struct ProfileCheck {
    std::optional<QString> nameError;  // "pf.name_required"
    std::optional<QString> phoneError; // "pf.phone_invalid"
    bool passes() const { return !nameError && !phoneError; }
};

// The name trimmed must hold 2 characters; a phone, when set, must be a valid international
// number (none removes the stored one).
ProfileCheck check(const QString& name, const std::optional<QString>& phone);

// The phone field's country: the user's phone country, else their country, else Belgium.
QString startCountry(const CurrentUser& user);

// "+", the calling code, a blank, the national digits in pairs from the end (a leading three
// when odd); a number whose calling code is not known stays as stored.
QString formatPhone(const QString& phone, const QString& preferredCountry);

} // namespace kv::profile_rules
