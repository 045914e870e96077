#include "pdf_text.h"

#include <QBuffer>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QStringList>

namespace kv::host {

std::optional<QString> pdfText(const QByteArray& bytes)
{
    // Anything else (a picture, a text file) is no PDF, whatever QtPdf would make of it.
    if (!bytes.startsWith("%PDF"))
        return std::nullopt;
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return std::nullopt;
    QPdfDocument document;
    document.load(&buffer);
    if (document.status() != QPdfDocument::Status::Ready)
        return std::nullopt;
    QStringList pages;
    for (int page = 0; page < document.pageCount(); ++page)
        pages << document.getAllText(page).text();
    return pages.join(u'\n');
}

} // namespace kv::host
