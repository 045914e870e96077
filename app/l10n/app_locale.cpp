#include "l10n/app_locale.h"

#include "util/preferences.h"

namespace kv {

namespace {
const QString kKey = QStringLiteral("kestravon.locale");
const QString kChosenKey = QStringLiteral("kestravon.locale_chosen");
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
    if (!offered().contains(language))
        return;
    // A choice is kept even when it is the language already shown (the system's, say), so
    // that the next start opens in it whatever the system says then.
    if (user && m_prefs) {
        m_prefs->setString(kChosenKey, QStringLiteral("1"));
        m_prefs->setString(kKey, language);
    }
    if (language == code.value())
        return;
    code.set(language);
    if (m_prefs)
        m_prefs->setString(kKey, language);
}

bool AppLocale::chosenByUser() const
{
    return m_prefs && m_prefs->string(kChosenKey) == std::optional<QString>(QStringLiteral("1"));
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
