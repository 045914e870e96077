#pragma once
// An amount as the dashboard's screens show it: the user's number style and interface language.
#include "l10n/app_locale.h"
#include "util/app_preferences.h"
#include "util/decimal.h"
#include "util/formats.h"

namespace kv {

inline QString shownAmount(Decimal value, bool blankIfZero = false)
{
    return formatAmount(value, AppPreferences::instance().state.value().numberFormat,
                        AppLocale::instance().code.value(), blankIfZero);
}

} // namespace kv
