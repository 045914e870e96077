#pragma once
// Texts for the standard PDF fonts, which encode the Latin-1 range only: every other
// character becomes its nearest Latin-1 spelling ("€" "EUR", "Œ" "OE", typographic quotes and
// dashes their plain forms) or "?". Shared with every document printed in those fonts.
#include <QString>

namespace kv {

// The text unchanged when every code unit is below 256; otherwise read by code point (a lone
// surrogate counts as itself), Latin-1 kept, everything else replaced.
QString pdfSafe(const QString& text);
// The same, into a text of its own: a cell read in place is copied once, replaced or not.
QString pdfSafe(QStringView text);

} // namespace kv
