#pragma once
// The file an import sends, held still between the check and the commit.
//
// The dry run and the import must send the same bytes: reading the user's file from its path
// twice would commit whatever it holds by then (edited, replaced, or gone), never what was
// checked. So the picked file is copied once into the application's private folder, readable
// by the user alone, and both requests send that copy. The copy goes when another file is
// picked, the kind changes or the dialog closes (the object's end).
#include <QByteArray>
#include <QString>

#include <exception>
#include <optional>
#include <stdexcept>

namespace kv {

// A picked file the import does not take, and why ("imp.file_type", "imp.file_unreadable",
// "imp.file_too_big"), said of `name`.
class DossierImportRefused : public std::runtime_error {
public:
    DossierImportRefused(QString key_, QString name_)
        : std::runtime_error("import file refused: " + key_.toStdString()), key(std::move(key_)), name(std::move(name_))
    {}
    QString key;
    QString name;
};

// What the user reads of a file the import could not take: a refusal in its own words, else
// the file system's failure.
QString describeImportFileFailure(std::exception_ptr failure);

class DossierImportCopy {
public:
    // The largest file an import takes; the service refuses more.
    static constexpr qint64 kLargestFile = 20 * 1024 * 1024;
    // `folder`: a private folder that exists (0700).
    explicit DossierImportCopy(QString folder);
    ~DossierImportCopy();
    DossierImportCopy(const DossierImportCopy&) = delete;
    DossierImportCopy& operator=(const DossierImportCopy&) = delete;

    // Replaces the copy with one of the file at `sourcePath` (or of `bytes` when there is no
    // path, named `name`), mode 0600. Raises DossierImportRefused for what the import does not
    // take (not a regular file, not a template's type, too large) and FileSystemError when the
    // source cannot be read or the copy written; the previous copy is gone either way.
    void take(const QString& sourcePath, const QByteArray& bytes = {}, const QString& name = {});
    // The same check and copy without the object, for a thread of its own (a large file or a
    // slow disk never holds the window): the new copy's path in `folder`, which the caller
    // then `adopt`s or removes.
    static QString copyInto(const QString& folder, const QString& sourcePath, const QByteArray& bytes,
                            const QString& name);
    // Takes a copy `copyInto` made as this object's own, the previous one removed.
    void adopt(const QString& path);
    const QString& folder() const { return m_folder; }
    // Removes the copy, if any.
    void drop();

    // The copy's path; none before a take and after a drop.
    const std::optional<QString>& path() const { return m_path; }

private:
    QString m_folder;
    std::optional<QString> m_path;
};

} // namespace kv
