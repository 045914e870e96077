#pragma once
// Integrations as a test writes them: one line of the catalogue's JSON.
#include "l10n/app_locale.h"
#include "models/integration.h"

namespace kvtest {

inline kv::Integration integrationOf(const char* json) { return kv::Integration::fromJson(kv::Json::parse(json)); }

// The interface in one language for one case, French again after it.
class InterfaceLanguage {
public:
    explicit InterfaceLanguage(const QString& language) { kv::AppLocale::instance().set(language); }
    ~InterfaceLanguage() { kv::AppLocale::instance().set(QStringLiteral("fr")); }
    InterfaceLanguage(const InterfaceLanguage&) = delete;
    InterfaceLanguage& operator=(const InterfaceLanguage&) = delete;
};

} // namespace kvtest
