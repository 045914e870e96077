/*
 * Builds a catalogue key from a prefix and a word, looks it up through Strings and falls back when
 * no catalogue holds it.
 */
#include "l10n/word_text.h"

#include "l10n/app_locale.h"
#include "l10n/strings.h"

namespace kv {

QString wordText(const QString& prefix, const QString& word)
{
    const QString key = prefix + word;
    const QString text = Strings::of(key);
    return text == key ? word : text;
}

QString codeText(const QString& prefix, const QString& code, const QString& unknownKey, const StringArgs& args)
{
    const QString& language = AppLocale::instance().code.value();
    const QString key = prefix + code;
    // An empty code would look up the bare prefix, so it goes straight to unknownKey.
    return Strings::in(language, !code.isEmpty() && Strings::has(language, key) ? key : unknownKey, args);
}

} // namespace kv
