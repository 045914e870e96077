#pragma once
// Names and places of the files the application writes. A name that comes from the service or
// from outside is cleaned before it touches the file system, and every final path is checked to
// lie inside the folder it was meant for, so no name can climb out of the chosen folder.
#include <QString>

#include <functional>
#include <optional>

namespace kv {

// Longest cleaned name, in UTF-8 bytes (file systems stop at 255).
inline constexpr int kMaxFileNameBytes = 200;

// Each of \ / : * ? " < > | and every control character (U+0000-U+001F, U+007F) becomes "_";
// the bidirectional controls (U+061C, U+200E, U+200F, U+202A-U+202E, U+2066-U+2069) are removed;
// the result is trimmed and loses its leading dots (no hidden files, no "." or ".."); a name
// longer than kMaxFileNameBytes is shortened before its extension; an empty result is "export".
QString safeFilename(const QString& name);

// The lower-cased text after the last "."; empty when there is no dot, when the only dot is the
// first character or when the name ends with it.
QString extensionOf(const QString& name);

// `name` when `taken` answers false for it, else "stem (n).ext" with the smallest n from 1 that
// is free ("report (1).pdf", "notes (2)").
QString uniqueFileName(const QString& name, const std::function<bool(const QString&)>& taken);

// Whether `path` lies strictly inside `folder`, after both are made absolute and cleaned and
// symbolic links of the parts that exist are resolved.
bool isInsideFolder(const QString& folder, const QString& path);

// The application's own folder for files when the user has chosen none.
QString applicationFilesFolder();

// What the folder controls show for a remembered folder: the application's own folder is named
// as such; any other folder by its last non-empty segment (the whole text when it has none).
struct FolderLabel {
    bool container = false;
    QString name; // empty for the application's own folder
};
std::optional<FolderLabel> folderLabel(const std::optional<QString>& path,
                                       const QString& ownFolder = applicationFilesFolder());

} // namespace kv
