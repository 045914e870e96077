#pragma once
// The interface language as a person chose it on this device, for the length of a scope: reading
// the account (the dossier list and the security page do) then leaves it, as it leaves a real
// choice, instead of putting back the account's own language. French again at the end.
#include <QString>

#include "l10n/app_locale.h"
#include "util/preferences.h"

namespace kvtest {

class ChosenLanguage {
public:
    ChosenLanguage(kv::Preferences& prefs, const QString& code)
    {
        kv::AppLocale::instance().setPreferences(&prefs);
        kv::AppLocale::instance().set(code, true);
    }
    ~ChosenLanguage()
    {
        kv::AppLocale::instance().setPreferences(nullptr);
        kv::AppLocale::instance().code.set(QStringLiteral("fr"));
    }
    ChosenLanguage(const ChosenLanguage&) = delete;
    ChosenLanguage& operator=(const ChosenLanguage&) = delete;
};

} // namespace kvtest
