#include "l10n/word_text.h"

#include "l10n/strings.h"

namespace kv {

QString wordText(const QString& prefix, const QString& word)
{
    const QString key = prefix + word;
    const QString text = Strings::of(key);
    return text == key ? word : text;
}

} // namespace kv
