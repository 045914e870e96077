#include "offline/sealed_files.h"

#include "offline/sealing.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <openssl/crypto.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace kv {

namespace {

constexpr int kFileSaltBytes = 32;
constexpr qint64 kChunkOverhead = sealing::kNonceBytes + sealing::kTagBytes;
// Temporary files begin with this; no final name (hexadecimal) does.
const QString kTempPrefix = QStringLiteral(".tmp-");

// The associated data of one chunk: its index, whether it is the last, and the storage key,
// the fixed-size part first so no two keys and indexes give the same bytes.
QByteArray chunkPlace(const QByteArray& storageKey, quint64 index, bool last)
{
    QByteArray place(9, '\0');
    for (int i = 0; i < 8; ++i)
        place[i] = char(index >> (56 - 8 * i));
    place[8] = last ? '\1' : '\0';
    return place + storageKey;
}

bool writeAll(int fd, const char* data, qint64 size)
{
    while (size > 0) {
        ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

bool syncFolder(const QString& folder)
{
    int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

} // namespace

struct SealedFiles::Impl {
    QString folder;
    QByteArray filesKey;
    QByteArray namesKey;
    bool plain = false;

    ~Impl()
    {
        OPENSSL_cleanse(filesKey.data(), size_t(filesKey.size()));
        OPENSSL_cleanse(namesKey.data(), size_t(namesKey.size()));
    }

    QString nameFor(const QString& storageKey) const
    {
        return QString::fromLatin1(sealing::hmacSha256(namesKey, storageKey.toUtf8()).toHex());
    }

    bool ensureFolder() const
    {
        if (!QDir().mkpath(folder))
            return false;
        return ::chmod(QFile::encodeName(folder).constData(), 0700) == 0;
    }

    QByteArray seal(const QString& storageKey, const QByteArray& bytes) const
    {
        const QByteArray salt = sealing::randomBytes(kFileSaltBytes);
        QByteArray key = sealing::hkdfSha256(filesKey, salt, "kestravon store file", sealing::kKeyBytes);
        const qint64 chunks = bytes.isEmpty() ? 1 : (bytes.size() + kChunkBytes - 1) / kChunkBytes;
        QByteArray out;
        out.reserve(qsizetype(kFileSaltBytes + bytes.size() + chunks * kChunkOverhead));
        out += salt;
        for (qint64 index = 0; index < chunks; ++index) {
            const bool last = index == chunks - 1;
            const QByteArray nonce = sealing::randomBytes(sealing::kNonceBytes);
            const QByteArray plainChunk = bytes.mid(index * kChunkBytes, kChunkBytes);
            const auto sealed =
                sealing::aesGcmSeal(key, nonce, chunkPlace(storageKey.toUtf8(), quint64(index), last), plainChunk);
            out += nonce;
            out += sealed.cipher;
            out += sealed.tag;
        }
        OPENSSL_cleanse(key.data(), size_t(key.size()));
        return out;
    }

    std::optional<QByteArray> open(const QString& storageKey, const QByteArray& stored) const
    {
        if (stored.size() < kFileSaltBytes + kChunkOverhead)
            return std::nullopt;
        const QByteArray salt = stored.left(kFileSaltBytes);
        QByteArray key = sealing::hkdfSha256(filesKey, salt, "kestravon store file", sealing::kKeyBytes);
        const QByteArray place = storageKey.toUtf8();
        const qint64 body = stored.size() - kFileSaltBytes;
        const qint64 unit = kChunkBytes + kChunkOverhead;
        // Every chunk but the last is full, so the size alone tells where each begins; a
        // file cut at a chunk's end then fails the last chunk's flag.
        const qint64 chunks = (body + unit - 1) / unit;
        QByteArray out;
        out.reserve(qsizetype(std::max<qint64>(0, body - chunks * kChunkOverhead)));
        std::optional<QByteArray> result;
        bool ok = true;
        for (qint64 index = 0; index < chunks && ok; ++index) {
            const qint64 start = kFileSaltBytes + index * unit;
            const qint64 length = std::min(unit, stored.size() - start);
            if (length < kChunkOverhead) {
                ok = false;
                break;
            }
            const QByteArray nonce = stored.mid(start, sealing::kNonceBytes);
            const QByteArray cipher = stored.mid(start + sealing::kNonceBytes, length - kChunkOverhead);
            const QByteArray tag = stored.mid(start + length - sealing::kTagBytes, sealing::kTagBytes);
            auto chunk =
                sealing::aesGcmOpen(key, nonce, chunkPlace(place, quint64(index), index == chunks - 1), cipher, tag);
            ok = chunk.has_value();
            if (ok)
                out += *chunk;
        }
        OPENSSL_cleanse(key.data(), size_t(key.size()));
        if (ok)
            result = std::move(out);
        return result;
    }
};

SealedFiles::SealedFiles(QString folder, const QByteArray& storeKey, bool plain) : d(std::make_unique<Impl>())
{
    if (storeKey.size() != sealing::kKeyBytes)
        throw std::invalid_argument("the store key must be 32 bytes");
    d->folder = std::move(folder);
    d->filesKey = sealing::hkdfSha256(storeKey, {}, "kestravon store files", sealing::kKeyBytes);
    d->namesKey = sealing::hkdfSha256(storeKey, {}, "kestravon store file names", sealing::kKeyBytes);
    d->plain = plain;
}

SealedFiles::~SealedFiles() = default;

QString SealedFiles::pathFor(const QString& storageKey) const { return d->folder + u'/' + d->nameFor(storageKey); }

bool SealedFiles::write(const QString& storageKey, const QByteArray& bytes)
{
    if (!d->ensureFolder())
        return false;
    QByteArray content;
    QString tempPath;
    try {
        content = d->plain ? bytes : d->seal(storageKey, bytes);
        tempPath = d->folder + u'/' + kTempPrefix + QString::fromLatin1(sealing::randomBytes(8).toHex());
    } catch (const std::exception&) {
        return false;
    }
    const QByteArray tempName = QFile::encodeName(tempPath);
    int fd = ::open(tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool ok = writeAll(fd, content.constData(), content.size()) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(tempName.constData(), QFile::encodeName(pathFor(storageKey)).constData()) == 0;
    if (!ok) {
        ::unlink(tempName.constData());
        return false;
    }
    return syncFolder(d->folder);
}

std::optional<QByteArray> SealedFiles::read(const QString& storageKey) const
{
    QFile file(pathFor(storageKey));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray stored = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    if (d->plain)
        return stored;
    try {
        return d->open(storageKey, stored);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool SealedFiles::remove(const QString& storageKey)
{
    const QByteArray path = QFile::encodeName(pathFor(storageKey));
    return ::unlink(path.constData()) == 0 || errno == ENOENT;
}

void SealedFiles::sweep(const QSet<QString>& keptStorageKeys)
{
    QSet<QString> keptNames;
    for (const QString& key : keptStorageKeys)
        keptNames.insert(d->nameFor(key));
    const QDir folder(d->folder);
    const auto entries = folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        if (name.startsWith(kTempPrefix) || !keptNames.contains(name))
            ::unlink(QFile::encodeName(entry.filePath()).constData());
    }
}

} // namespace kv
