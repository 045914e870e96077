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

#include <optional>

namespace kv {

class DossierImportCopy {
public:
    // `folder`: a private folder that exists (0700).
    explicit DossierImportCopy(QString folder);
    ~DossierImportCopy();
    DossierImportCopy(const DossierImportCopy&) = delete;
    DossierImportCopy& operator=(const DossierImportCopy&) = delete;

    // Replaces the copy with one of the file at `sourcePath` (or of `bytes` when there is no
    // path), mode 0600. Raises FileSystemError when the source cannot be read or the copy
    // written; the previous copy is gone either way.
    void take(const QString& sourcePath, const QByteArray& bytes = {});
    // Removes the copy, if any.
    void drop();

    // The copy's path; none before a take and after a drop.
    const std::optional<QString>& path() const { return m_path; }

private:
    QString m_folder;
    std::optional<QString> m_path;
};

} // namespace kv
