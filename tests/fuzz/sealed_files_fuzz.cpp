// libFuzzer driver for the reader of the store's sealed files: a file is written through the
// store as a download would be, then damaged as a disk, a copy or another program might
// damage it (cut, a byte changed, bytes added, two chunks swapped, another file's bytes put
// in its place) and read back. The reader must give back exactly what was written when the
// file is whole and nothing at all when it is not; a crash, a sanitizer report or any other
// answer is a finding.
//
// Input: a control byte (which damages apply), three 24-bit numbers (the plain size, where to
// cut, which byte to change), then bytes for the change and the tail. With no damage bit set,
// the rest of the input is stored as a file of its own and read as if it were sealed.
#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz_support.h"
#include "offline/sealed_files.h"

using kv::SealedFiles;

namespace {

enum Damage : unsigned {
    kCut = 1,
    kFlip = 2,
    kAppend = 4,
    kSwapChunks = 8,
    kOtherKey = 16, // the file of another storage key moved into this one's place
    kWritten = 32,  // written through the store (else the input is the stored file)
};

std::uint32_t number(const std::uint8_t* p) { return std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2]; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 10)
        return 0;
    static const QString folder = kvfuzz::scratchFolder() + QStringLiteral("/files");
    static SealedFiles files(folder, QByteArray(32, '\5'));
    const QString key = QStringLiteral("download|/companies/AB12/coda-files/1/download");
    const QString other = QStringLiteral("download|/companies/AB12/coda-files/2/download");
    const unsigned damage = data[0];
    const QByteArray rest(reinterpret_cast<const char*>(data + 10), static_cast<qsizetype>(size - 10));

    if (!(damage & kWritten)) {
        QDir().mkpath(folder);
        kvfuzz::writeAll(files.pathFor(key), rest);
        // Nobody without the key makes a file that opens.
        if (files.read(key))
            std::abort();
        return 0;
    }

    // Up to three chunks and a bit, so that chunk boundaries and the last chunk's flag are met.
    const qsizetype plainSize = qsizetype(number(data + 1) % (3 * SealedFiles::kChunkBytes + 4096));
    QByteArray plain(plainSize, Qt::Uninitialized);
    for (qsizetype i = 0; i < plainSize; ++i)
        plain[i] = char((i * 131 + 7) ^ (i >> 9));
    if (!files.write(key, plain) || !files.write(other, plain.left(plainSize / 2)))
        std::abort();
    const QString path = files.pathFor(key);
    const QByteArray sealed = kvfuzz::readAll(path);
    QByteArray stored = sealed;

    if ((damage & kCut) && !stored.isEmpty())
        stored.truncate(qsizetype(number(data + 4) % stored.size()));
    if ((damage & kFlip) && !stored.isEmpty()) {
        const qsizetype at = qsizetype(number(data + 7) % stored.size());
        const char mask = rest.isEmpty() || rest.at(0) == 0 ? char(1) : rest.at(0);
        stored[at] = char(stored.at(at) ^ mask);
    }
    if (damage & kAppend)
        stored += rest.isEmpty() ? QByteArray(1, '\0') : rest;
    // Salt, then chunks of nonce, text and tag: the first two full chunks trade places.
    const qsizetype unit = SealedFiles::kChunkBytes + 28;
    if ((damage & kSwapChunks) && stored.size() > 32 + 2 * unit) {
        const QByteArray first = stored.mid(32, unit);
        stored.replace(32, unit, stored.mid(32 + unit, unit));
        stored.replace(32 + unit, unit, first);
    }
    if (damage & kOtherKey)
        stored = kvfuzz::readAll(files.pathFor(other));
    kvfuzz::writeAll(path, stored);

    const std::optional<QByteArray> read = files.read(key);
    if (stored == sealed) {
        if (read != plain)
            std::abort();
    } else if (read) {
        std::abort();
    }
    return 0;
}
