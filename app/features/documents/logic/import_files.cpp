/*
 * Sorts files for import by name and size, and words a byte count for display. Kinds come from the
 * extension alone; file contents are never read.
 */
#include "features/documents/logic/import_files.h"

#include <QLocale>

#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "util/file_names.h"
#include "util/formats.h"

using namespace Qt::StringLiterals;

namespace kv {

QString fileExtension(const QString& name) { return extensionOf(name); }

bool isImportableFile(const QString& name) { return kImportableExtensions.contains(fileExtension(name)); }

// Both ends are included: an empty file passes, and so does one of exactly kMaxImportFileBytes.
bool isImportableSize(std::int64_t bytes) { return bytes >= 0 && bytes <= kMaxImportFileBytes; }

QString importKindOf(const QString& name)
{
    const QString extension = fileExtension(name);
    if (extension == u"pdf")
        return u"pdf"_s;
    static const QStringList images{u"jpg"_s, u"jpeg"_s, u"png"_s, u"heic"_s, u"webp"_s, u"gif"_s};
    if (images.contains(extension))
        return u"image"_s;
    if (extension == u"xml" || extension == u"zip")
        return extension;
    return u"other"_s;
}

QString formatFileSize(std::int64_t bytes)
{
    constexpr std::int64_t kKilo = 1024;
    constexpr std::int64_t kMega = 1024 * 1024;
    if (bytes < kKilo)
        return Strings::of(u"imports.size_b"_s, {{u"n"_s, QString::number(bytes)}});
    // Adding half a kilobyte rounds halves up: 1535 bytes give 1 and 1536 give 2. Just under the
    // next unit, 1,048,575 bytes give 1024 here.
    if (bytes < kMega)
        return Strings::of(u"imports.size_kb"_s, {{u"n"_s, QString::number((bytes + kKilo / 2) / kKilo)}});
    // Tenths counted in whole numbers, halves up, so 25.05 MB does not depend on binary rounding.
    const std::int64_t tenths = (bytes * 10 + kMega / 2) / kMega;
    // The decimal mark of the interface language: "25,0 Mo" in French, "25.0 MB" in English.
    const QString mark = QLocale(intlTagFor(AppLocale::instance().code.value())).decimalPoint();
    // Quotient and remainder split the tenths around the mark: 1,572,864 bytes make 15 tenths,
    // shown as 1, the mark, then 5. A whole size keeps its zero.
    return Strings::of(u"imports.size_mb"_s,
                       {{u"n"_s, QString::number(tenths / 10) + mark + QString::number(tenths % 10)}});
}

} // namespace kv
