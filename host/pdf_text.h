#pragma once
// The words of a PDF held in memory, for the offline index's search: read through QtPdf from a
// buffer, so nothing is written for it. Called on the index's worker thread.
#include <QByteArray>
#include <QString>

#include <optional>

namespace kv::host {

// The text of every page, one after the other; none for what QtPdf cannot open as a PDF.
std::optional<QString> pdfText(const QByteArray& bytes);

} // namespace kv::host
