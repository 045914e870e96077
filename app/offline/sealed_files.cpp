/*
 * Keeps byte blobs as single files in one folder, sealed with keys derived from the store key.
 * Both ways of writing, from memory or from another file, produce the same layout and end in one
 * shared step that fills a temporary file, syncs it and renames it to its final name. Reading
 * derives that name from the storage key again, loads the whole file and opens it chunk by chunk
 * in the same buffer. Failures to seal, open or reach the disk come back as false or none; the
 * constructor throws. Chunk layout and key labels must stay equal in all three places that use
 * them, or stored files no longer open.
 */
#include "offline/sealed_files.h"

#include "util/crash_point.h"

#include "offline/sealing.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <openssl/crypto.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace kv {

namespace {

constexpr int kFileSaltBytes = 32;
// What sealing adds to each chunk, whatever its length; the salt comes once per file on top of it.
constexpr qint64 kChunkOverhead = sealing::kNonceBytes + sealing::kTagBytes;
// Temporary files begin with this; no final name (hexadecimal) does.
const QString kTempPrefix = QStringLiteral(".tmp-");

// The associated data of one chunk: its index, whether it is the last, and the storage key,
// the fixed-size part first so no two keys and indexes give the same bytes.
QByteArray chunkPlace(const QByteArray& storageKey, quint64 index, bool last)
{
    QByteArray place(9, '\0');
    // Most significant byte first: index 258 gives six zero bytes, then 1 and 2, and the flag
    // follows as the ninth byte.
    for (int i = 0; i < 8; ++i)
        place[i] = char(index >> (56 - 8 * i));
    place[8] = last ? '\1' : '\0';
    return place + storageKey;
}

// Loops because write may take only part of the data: of 100 bytes with 60 taken, the next call
// gets the other 40. A size of zero succeeds without a call.
bool writeAll(int fd, const char* data, qint64 size)
{
    while (size > 0) {
        ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0 && errno == EINTR)
            continue;
        // A result of zero counts as failure too, since repeating it could loop without end.
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

// Flushes the folder's own entries: syncing a file secures its content, not the name a rename has
// just given it.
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

    // The same storage key gives the same 64 hexadecimal digits each time, so a file is found
    // without an index and a second write replaces the first. The key cannot be read back from the
    // name.
    QString nameFor(const QString& storageKey) const
    {
        return QString::fromLatin1(sealing::hmacSha256(namesKey, storageKey.toUtf8()).toHex());
    }

    // Writes a new file through `fill` into a temporary one, synced, then renamed over the old.
    bool place(const QString& storageKey, const std::function<bool(int fd)>& fill) const;

    // Runs before each write, so a folder removed in the meantime is made again. The mode is set
    // even on a folder that already exists, leaving access to its owner alone.
    bool ensureFolder() const
    {
        if (!QDir().mkpath(folder))
            return false;
        return ::chmod(QFile::encodeName(folder).constData(), 0700) == 0;
    }

    // Salt, then each chunk as nonce, cipher text and tag, written straight into one buffer:
    // files run to megabytes, and every copy of them costs more than the sealing.
    QByteArray seal(const QString& storageKey, const QByteArray& bytes) const
    {
        // A fresh salt gives each written file its own key, even when the same storage key is
        // written again, so the random nonces need to differ only within one file.
        const QByteArray salt = sealing::randomBytes(kFileSaltBytes);
        QByteArray key = sealing::hkdfSha256(filesKey, salt, "kestravon store file", sealing::kKeyBytes);
        const QByteArray place = storageKey.toUtf8();
        // Rounds up: 1048576 bytes make one chunk, 1048577 make two, the second holding one byte.
        // An empty file still gets one chunk, so that it too has a tag to check.
        const qint64 chunks = bytes.isEmpty() ? 1 : (bytes.size() + kChunkBytes - 1) / kChunkBytes;
        QByteArray out(qsizetype(kFileSaltBytes + bytes.size() + chunks * kChunkOverhead), Qt::Uninitialized);
        std::memcpy(out.data(), salt.constData(), size_t(kFileSaltBytes));
        char* at = out.data() + kFileSaltBytes;
        bool ok = true;
        for (qint64 index = 0; index < chunks && ok; ++index) {
            const bool last = index == chunks - 1;
            const qint64 start = index * kChunkBytes;
            const qint64 length = std::min<qint64>(kChunkBytes, bytes.size() - start);
            const QByteArray nonce = sealing::randomBytes(sealing::kNonceBytes);
            std::memcpy(at, nonce.constData(), size_t(sealing::kNonceBytes));
            char* cipher = at + sealing::kNonceBytes;
            ok = sealing::aesGcmSealInto(key, nonce.constData(), chunkPlace(place, quint64(index), last),
                                         bytes.constData() + start, qsizetype(length), cipher, cipher + length);
            at = cipher + length + sealing::kTagBytes;
        }
        OPENSSL_cleanse(key.data(), size_t(key.size()));
        if (!ok)
            throw std::runtime_error("a file could not be sealed");
        return out;
    }

    // Opens the chunks where they lie and moves each plain text down over the salt and the
    // chunk overheads before it, so the file's bytes need no second buffer.
    std::optional<QByteArray> open(const QString& storageKey, QByteArray stored) const
    {
        // The shortest valid file is a sealed empty one: the salt and one chunk without text.
        if (stored.size() < kFileSaltBytes + kChunkOverhead)
            return std::nullopt;
        QByteArray key =
            sealing::hkdfSha256(filesKey, stored.left(kFileSaltBytes), "kestravon store file", sealing::kKeyBytes);
        const QByteArray place = storageKey.toUtf8();
        const qint64 body = stored.size() - kFileSaltBytes;
        const qint64 unit = kChunkBytes + kChunkOverhead;
        // Every chunk but the last is full, so the size alone tells where each begins; a
        // file cut at a chunk's end then fails the last chunk's flag.
        const qint64 chunks = (body + unit - 1) / unit;
        char* data = stored.data();
        qint64 written = 0;
        bool ok = true;
        for (qint64 index = 0; index < chunks && ok; ++index) {
            const qint64 start = kFileSaltBytes + index * unit;
            const qint64 length = std::min(unit, stored.size() - start);
            // A remainder too short for a nonce and a tag would make the text length negative.
            if (length < kChunkOverhead) {
                ok = false;
                break;
            }
            const qint64 textLength = length - kChunkOverhead;
            char* text = data + start + sealing::kNonceBytes;
            // The last flag is worked out from the size found on disk, the index from the
            // position; both must match what was sealed or the tag fails.
            ok = sealing::aesGcmOpenInPlace(key, data + start, chunkPlace(place, quint64(index), index == chunks - 1),
                                            text, qsizetype(textLength), text + textLength);
            if (ok) {
                // Source and target overlap, hence memmove. The target lies before the source by
                // the salt and the overheads passed so far, so chunks not yet opened are never
                // overwritten.
                std::memmove(data + written, text, size_t(textLength));
                written += textLength;
            }
        }
        OPENSSL_cleanse(key.data(), size_t(key.size()));
        // One bad chunk refuses the whole file; the text of the chunks opened before it is not
        // handed out.
        if (!ok)
            return std::nullopt;
        stored.truncate(qsizetype(written));
        return stored;
    }
};

SealedFiles::SealedFiles(QString folder, const QByteArray& storeKey, bool plain) : d(std::make_unique<Impl>())
{
    if (storeKey.size() != sealing::kKeyBytes)
        throw std::invalid_argument("the store key must be 32 bytes");
    d->folder = std::move(folder);
    // Different labels give unrelated keys for contents and names. Changing either label makes the
    // files already stored unreadable or impossible to find.
    d->filesKey = sealing::hkdfSha256(storeKey, {}, "kestravon store files", sealing::kKeyBytes);
    d->namesKey = sealing::hkdfSha256(storeKey, {}, "kestravon store file names", sealing::kKeyBytes);
    // Only the contents go unsealed in this mode; the names are still derived with the key.
    d->plain = plain;
}

SealedFiles::~SealedFiles() = default;

QString SealedFiles::pathFor(const QString& storageKey) const { return d->folder + u'/' + d->nameFor(storageKey); }

bool SealedFiles::write(const QString& storageKey, const QByteArray& bytes)
{
    QByteArray content;
    try {
        content = d->plain ? bytes : d->seal(storageKey, bytes);
    } catch (const std::exception&) {
        return false;
    }
    return d->place(storageKey, [&content](int fd) { return writeAll(fd, content.constData(), content.size()); });
}

// Writes the layout of Impl::seal, since read() opens both alike; a change to one must be made in
// the other.
bool SealedFiles::writeFrom(const QString& storageKey, const QString& sourcePath)
{
    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    // A chunk at a time, sealed as it is read: a file of any size costs one chunk of memory.
    return d->place(storageKey, [&](int fd) {
        // Measured once: the chunk count and the last flag rest on this size, so a source that
        // shrinks or grows meanwhile makes the write fail.
        const qint64 size = source.size();
        if (d->plain) {
            for (qint64 done = 0; done < size;) {
                const QByteArray piece = source.read(kChunkBytes);
                // An empty piece before the measured size is reached means the source shrank or
                // could not be read.
                if (piece.isEmpty() || !writeAll(fd, piece.constData(), piece.size()))
                    return false;
                done += piece.size();
            }
            return source.atEnd();
        }
        try {
            const QByteArray salt = sealing::randomBytes(kFileSaltBytes);
            QByteArray key = sealing::hkdfSha256(d->filesKey, salt, "kestravon store file", sealing::kKeyBytes);
            const QByteArray place = storageKey.toUtf8();
            const qint64 chunks = size == 0 ? 1 : (size + kChunkBytes - 1) / kChunkBytes;
            bool ok = writeAll(fd, salt.constData(), salt.size());
            // Reused for every chunk. A shorter last chunk fills only its front, with the tag
            // right behind its text, so only that length is written out.
            QByteArray sealed(qsizetype(kChunkBytes + kChunkOverhead), Qt::Uninitialized);
            for (qint64 index = 0; index < chunks && ok; ++index) {
                const bool last = index == chunks - 1;
                const qint64 length = std::min<qint64>(kChunkBytes, size - index * kChunkBytes);
                const QByteArray text = source.read(length);
                if (text.size() != length) {
                    ok = false;
                    break;
                }
                const QByteArray nonce = sealing::randomBytes(sealing::kNonceBytes);
                std::memcpy(sealed.data(), nonce.constData(), size_t(sealing::kNonceBytes));
                char* cipher = sealed.data() + sealing::kNonceBytes;
                ok = sealing::aesGcmSealInto(key, nonce.constData(), chunkPlace(place, quint64(index), last),
                                             text.constData(), qsizetype(length), cipher, cipher + length)
                     && writeAll(fd, sealed.constData(), length + kChunkOverhead);
            }
            OPENSSL_cleanse(key.data(), size_t(key.size()));
            // A file that grew while it was read is not the one measured.
            return ok && source.atEnd();
        } catch (const std::exception&) {
            // Caught here because an exception passing through place() would skip its close and
            // unlink.
            return false;
        }
    });
}

// The old file under this key stays whole until the rename replaces it in one step, so a failure
// before that costs only the new content.
bool SealedFiles::Impl::place(const QString& storageKey, const std::function<bool(int fd)>& fill) const
{
    if (!ensureFolder())
        return false;
    QString tempPath;
    try {
        tempPath = folder + u'/' + kTempPrefix + QString::fromLatin1(sealing::randomBytes(8).toHex());
    } catch (const std::exception&) {
        return false;
    }
    const QByteArray tempName = QFile::encodeName(tempPath);
    // The temporary file sits in the target folder because rename cannot cross file systems.
    int fd = ::open(tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // Synced before the rename; otherwise a power loss could leave the final name on a file whose
    // content never reached the disk.
    bool ok = fill(fd) && ::fsync(fd) == 0;
    // The close stands first in the condition so that the descriptor is released even when filling
    // failed.
    ok = ::close(fd) == 0 && ok;
    // A downloaded file lands here: a stop before the rename leaves only a temporary file,
    // which the next opening sweeps away.
    crashPoint("prefetch.file_rename");
    ok = ok && ::rename(tempName.constData(), QFile::encodeName(folder + u'/' + nameFor(storageKey)).constData()) == 0;
    if (!ok) {
        ::unlink(tempName.constData());
        return false;
    }
    return syncFolder(folder);
}

std::optional<QByteArray> SealedFiles::read(const QString& storageKey) const
{
    QFile file(pathFor(storageKey));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray stored = file.readAll();
    // readAll returns whatever it got before an error, so the error state has to be asked for
    // separately.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    if (d->plain)
        return stored;
    try {
        return d->open(storageKey, std::move(stored));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool SealedFiles::remove(const QString& storageKey)
{
    const QByteArray path = QFile::encodeName(pathFor(storageKey));
    // A file already gone counts as removed, so removing twice succeeds.
    return ::unlink(path.constData()) == 0 || errno == ENOENT;
}

// Names cannot be turned back into keys, so the kept keys are turned into names and compared. The
// temporary file of a write under way would go as well, and its rename then fail, so no write may
// run meanwhile.
void SealedFiles::sweep(const QSet<QString>& keptStorageKeys)
{
    QSet<QString> keptNames;
    for (const QString& key : keptStorageKeys)
        keptNames.insert(d->nameFor(key));
    const QDir folder(d->folder);
    // Temporary names begin with a dot, so without the Hidden filter they would not be listed.
    const auto entries = folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        if (name.startsWith(kTempPrefix) || !keptNames.contains(name))
            ::unlink(QFile::encodeName(entry.filePath()).constData());
    }
}

} // namespace kv
