#pragma once
// The device texts of the local exports (`localText`): five short texts saying
// that a document was made on the device, kept apart from the label table `ExportText` and
// from the interface's catalogues. Also the placeholder values both tables take.
#include <QString>

#include <utility>
#include <vector>

#include "local_export/report/report.h"

namespace kv {

// Placeholder values by name, in the order the caller gives them: a ":name" in the text is
// replaced by the value's text (nothing gives the empty text, a whole number its decimal
// digits, a real number its shortest text).
using TextValues = std::vector<std::pair<QString, ReportValue>>;

// The text a placeholder value puts in: nothing "", true "true", 12 "12", 12.5 "12.5", 12.0
// "12.0", a text as it is.
QString textValueOf(const ReportValue& value);
QString textValueOf(const CellView& value);

// The device text of `key` in `language` (French for a language outside fr, nl, en, de; the
// key itself for a key outside the table), each ":name" replaced in the order given:
// "generated_locally", "provisional", "edited_locally", "server_copy", "missing".
QString localText(const QString& language, const QString& key, const TextValues& values = {});

} // namespace kv
