#pragma once
// The small file rules the import screens share: which files may be imported, what kind of
// file a name stands for and how a file's size is written.
#include <QString>
#include <QStringList>

#include <cstdint>

namespace kv {

// The extensions the service accepts for import, lower case.
inline const QStringList kImportableExtensions{
    QStringLiteral("pdf"),  QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
    QStringLiteral("heic"), QStringLiteral("xml"), QStringLiteral("zip"),
};
// The largest file the service takes: 25 MB.
inline constexpr std::int64_t kMaxImportFileBytes = 26'214'400;

// The lower-cased text after the last "." ("gz" for "a.tar.gz"); empty without one. A name
// that is only a hidden file's dot and a word (".pdf") has no extension.
QString fileExtension(const QString& name);
// Whether the extension is one of kImportableExtensions.
bool isImportableFile(const QString& name);
// Whether the service takes a file of this size.
bool isImportableSize(std::int64_t bytes);
// "pdf", "image" (also webp and gif, which are not importable), "xml", "zip" or "other".
QString importKindOf(const QString& name);
// "imports.size_b" below 1024 bytes, "imports.size_kb" (whole kilobytes, halves up) below
// 1 MiB, else "imports.size_mb" with one decimal.
QString formatFileSize(std::int64_t bytes);

} // namespace kv
