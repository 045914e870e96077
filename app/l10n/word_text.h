#pragma once
// Words the service sends (a status, an engine, a kind) as people read them.
#include <QString>

#include "l10n/strings.h"

namespace kv {

// The text of `prefix` + `word` in the current language, or the word itself when no catalogue
// names it: a word the program does not know yet still shows, never a catalogue key.
QString wordText(const QString& prefix, const QString& word);

// The text of `prefix` + `code` in the current language, or, for a code no catalogue names,
// the text of `unknownKey`: a code the service sends and the program does not know yet reads
// as a sentence in the user's language rather than as a catalogue key or a bare identifier.
QString codeText(const QString& prefix, const QString& code, const QString& unknownKey, const StringArgs& args = {});

} // namespace kv
