#pragma once
// The connector's rows as a test writes them, and the interface in one language for one case.
#include <vector>

#include "l10n/app_locale.h"
#include "models/json_read.h"

namespace kvtest {

inline std::vector<kv::Json> rowsOf(const char* json)
{
    std::vector<kv::Json> out;
    for (const kv::Json& row : kv::Json::parse(json))
        out.push_back(row);
    return out;
}

class ConnectorLanguage {
public:
    explicit ConnectorLanguage(const QString& language) { kv::AppLocale::instance().set(language); }
    ~ConnectorLanguage() { kv::AppLocale::instance().set(QStringLiteral("fr")); }
    ConnectorLanguage(const ConnectorLanguage&) = delete;
    ConnectorLanguage& operator=(const ConnectorLanguage&) = delete;
};

} // namespace kvtest
