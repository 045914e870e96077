// The documents page's grid lives in documents_grid.cpp, the list header and rows in
// document_list_row.cpp; what both show the same way lives here.
#include "features/documents/ui/document_rows.h"

#include "l10n/strings.h"
#include "l10n/word_text.h"

using namespace Qt::StringLiterals;

namespace kv {

QString documentTypeLabel(const ImportedDocument& document) { return wordText(u"documents.type."_s, document.type); }

} // namespace kv
