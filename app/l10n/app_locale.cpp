#include "l10n/app_locale.h"

#include "util/preferences.h"

namespace kv {

namespace {
const QString kKey = QStringLiteral("kestravon.locale");
}

AppLocale& AppLocale::instance()
{
    static AppLocale locale;
    return locale;
}

const QStringList& AppLocale::offered()
{
    static const QStringList languages{QStringLiteral("fr"), QStringLiteral("nl"), QStringLiteral("en"),
                                       QStringLiteral("de")};
    return languages;
}

void AppLocale::set(const QString& language, bool user)
{
    Q_UNUSED(user);
    if (!offered().contains(language) || language == code.value())
        return;
    code.set(language);
    if (m_prefs)
        m_prefs->setString(kKey, language);
}

void AppLocale::restore()
{
    if (!m_prefs)
        return;
    const QString stored = m_prefs->string(kKey).value_or(QString());
    if (offered().contains(stored))
        code.set(stored);
}

} // namespace kv
