#include "features/company_data/logic/dossier_import_copy.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QUuid>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

#include "l10n/strings.h"
#include "util/file_saver.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kCopyChunk = 1 << 16;
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

} // namespace

QString describeImportFileFailure(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const DossierImportRefused& refused) {
        return Strings::of(
            refused.key,
            {{u"name"_s, refused.name}, {u"size"_s, QString::number(DossierImportCopy::kLargestFile / (1024 * 1024))}});
    } catch (...) {
        return describeSaveFailure(std::current_exception());
    }
}

DossierImportCopy::DossierImportCopy(QString folder) : m_folder(std::move(folder)) {}

DossierImportCopy::~DossierImportCopy() { drop(); }

void DossierImportCopy::drop()
{
    if (m_path)
        QFile::remove(*m_path);
    m_path.reset();
}

void DossierImportCopy::adopt(const QString& path)
{
    drop();
    m_path = path;
}

void DossierImportCopy::take(const QString& sourcePath, const QByteArray& bytes, const QString& name)
{
    drop();
    m_path = copyInto(m_folder, sourcePath, bytes, name);
}

QString DossierImportCopy::copyInto(const QString& folder, const QString& sourcePath, const QByteArray& bytes,
                                    const QString& name)
{
    // The types the templates come in; what the picker was told is no promise (a typed path,
    // a portal's answer).
    static const QStringList kTypes{u"csv"_s, u"xlsx"_s, u"txt"_s};
    const QString shown = sourcePath.isEmpty() ? name : sourcePath.mid(sourcePath.lastIndexOf(u'/') + 1);
    const qsizetype dot = shown.lastIndexOf(u'.');
    if (!shown.isEmpty() && (dot < 0 || !kTypes.contains(shown.mid(dot + 1).toLower())))
        throw DossierImportRefused(u"imp.file_type"_s, shown);
    if (sourcePath.isEmpty()) {
        if (bytes.size() > kLargestFile)
            throw DossierImportRefused(u"imp.file_too_big"_s, shown);
    } else {
        // stat, not open: opening a pipe waits for a writer, and a device never ends.
        struct stat info {};
        if (::stat(QFile::encodeName(sourcePath).constData(), &info) != 0)
            throw FileSystemError(QString::fromLocal8Bit(std::strerror(errno)), sourcePath);
        if (!S_ISREG(info.st_mode))
            throw DossierImportRefused(u"imp.file_unreadable"_s, shown);
        if (info.st_size > kLargestFile)
            throw DossierImportRefused(u"imp.file_too_big"_s, shown);
    }
    // A name of our own: the user's file name may hold anything, and it is sent separately.
    const QString target =
        QDir(folder).filePath(u"dossier-import-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces));
    QFile out(target);
    // Made with the owner's rights from the start: no moment where another user could open it.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnly))
        throw FileSystemError(out.errorString(), target);
    const auto fail = [&](const QString& message, const QString& path) {
        out.close();
        QFile::remove(target);
        throw FileSystemError(message, path);
    };
    if (sourcePath.isEmpty()) {
        if (out.write(bytes) != bytes.size())
            fail(out.errorString(), target);
    } else {
        QFile in(sourcePath);
        if (!in.open(QIODevice::ReadOnly))
            fail(in.errorString(), sourcePath);
        qint64 copied = 0;
        while (!in.atEnd()) {
            const QByteArray chunk = in.read(kCopyChunk);
            if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
                fail(in.errorString(), sourcePath);
            // The file grew after it was looked at: still no more than the limit.
            copied += chunk.size();
            if (copied > kLargestFile) {
                out.close();
                QFile::remove(target);
                throw DossierImportRefused(u"imp.file_too_big"_s, shown);
            }
            if (out.write(chunk) != chunk.size())
                fail(out.errorString(), target);
        }
    }
    if (!out.flush())
        fail(out.errorString(), target);
    out.close();
    return target;
}

} // namespace kv
