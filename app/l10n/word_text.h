#pragma once
// Words the service sends (a status, an engine, a kind) as people read them.
#include <QString>

namespace kv {

// The text of `prefix` + `word` in the current language, or the word itself when no catalogue
// names it: a word the program does not know yet still shows, never a catalogue key.
QString wordText(const QString& prefix, const QString& word);

} // namespace kv
