/*
 * Guards a text against being read as a formula, then quotes it as a CSV field.
 */
#include "util/csv_text.h"

namespace kv {

QString spreadsheetSafeText(const QString& text)
{
    if (text.isEmpty())
        return text;
    switch (text.front().unicode()) {
    case u'=':
    case u'+':
    case u'-':
    case u'@':
    case u'\t':
    case u'\r':
        return u'\'' + text;
    default:
        return text;
    }
}

QString csvTextField(const QString& text)
{
    // Guarding comes before quoting, so the apostrophe lands inside the quotes.
    QString safe = spreadsheetSafeText(text);
    safe.replace(u'"', QStringLiteral("\"\""));
    return u'"' + safe + u'"';
}

} // namespace kv
