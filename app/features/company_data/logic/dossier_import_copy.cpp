#include "features/company_data/logic/dossier_import_copy.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include "util/file_saver.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kCopyChunk = 1 << 16;
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

} // namespace

DossierImportCopy::DossierImportCopy(QString folder) : m_folder(std::move(folder)) {}

DossierImportCopy::~DossierImportCopy() { drop(); }

void DossierImportCopy::drop()
{
    if (m_path)
        QFile::remove(*m_path);
    m_path.reset();
}

void DossierImportCopy::take(const QString& sourcePath, const QByteArray& bytes)
{
    drop();
    // A name of our own: the user's file name may hold anything, and it is sent separately.
    const QString target =
        QDir(m_folder).filePath(u"dossier-import-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces));
    QFile out(target);
    // Made with the owner's rights from the start: no moment where another user could open it.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnly))
        throw FileSystemError(out.errorString(), target);
    m_path = target;
    const auto fail = [&](const QString& message, const QString& path) {
        out.close();
        drop();
        throw FileSystemError(message, path);
    };
    if (sourcePath.isEmpty()) {
        if (out.write(bytes) != bytes.size())
            fail(out.errorString(), target);
    } else {
        QFile in(sourcePath);
        if (!in.open(QIODevice::ReadOnly))
            fail(in.errorString(), sourcePath);
        while (!in.atEnd()) {
            const QByteArray chunk = in.read(kCopyChunk);
            if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
                fail(in.errorString(), sourcePath);
            if (out.write(chunk) != chunk.size())
                fail(out.errorString(), target);
        }
    }
    if (!out.flush())
        fail(out.errorString(), target);
    out.close();
}

} // namespace kv
