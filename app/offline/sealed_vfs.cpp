#include "offline/sealed_vfs.h"

#include "offline/sealing.h"

#include <QFile>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sqlite3.h>

#include <sys/mman.h>
#include <sys/vfs.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kv {

namespace {

constexpr int kPage = SealedVfs::kPageSize;
constexpr int kReserve = SealedVfs::kReservedBytes;
constexpr int kBody = kPage - kReserve; // what SQLite may fill; the rest holds nonce and tag
static_assert(kReserve == sealing::kNonceBytes + sealing::kTagBytes);

// The write-ahead log: a header, then frames of a header and one page. SQLite writes each
// of the three as a write of its own (the power-safe overwrite we report keeps it from
// padding or splitting frames), so each is either left clear (headers: page numbers, salts
// and checksums) or sealed whole (pages).
constexpr sqlite3_int64 kWalHeader = 32;
constexpr sqlite3_int64 kFrameHeader = 24;
constexpr sqlite3_int64 kFrame = kFrameHeader + kPage;

enum class FileKind : unsigned char { Database = 1, Wal = 2, Memory = 3 };

// How much of a database file the base file system maps for reading its pages (the rest is
// read as a file): the pages read stay mapped, counted in the program's resident size though
// they are the same pages of the system's file cache that reading them as a file goes through.
constexpr sqlite3_int64 kMapLimit = sqlite3_int64(1) << 30;

// Whether the file at `path` lies on a file system of this machine's own disks. A mapped page
// that cannot be brought in is a signal that ends the program, where a page read as a file
// that fails is an error the store reports and survives; over a network or a file system in
// user space (a home folder on the firm's server) that happens, so such files are read as
// files.
bool onOwnDisk(const char* path)
{
    struct statfs fs {};
    if (!path || statfs(path, &fs) != 0)
        return false;
    switch (static_cast<std::uint32_t>(fs.f_type)) {
    case 0x6969u:     // NFS
    case 0x517Bu:     // SMB
    case 0xFF534D42u: // CIFS
    case 0xFE534D42u: // SMB2
    case 0x65735546u: // FUSE
    case 0x00C36400u: // Ceph
    case 0x5346414Fu: // AFS
    case 0x6B414653u: // kAFS
    case 0x01021997u: // 9P
    case 0x73757245u: // Coda
    case 0x564Cu:     // NCP
    case 0x7461636Fu: // OCFS2
    case 0x01161970u: // GFS2
        return false;
    default:
        return true;
    }
}

// AES-256-GCM under one key, with a context per direction keyed once: pages are the hot
// path, and a file is only ever used by the one connection that opened it.
class PageCipher {
public:
    explicit PageCipher(const QByteArray& key) : m_seal(EVP_CIPHER_CTX_new()), m_open(EVP_CIPHER_CTX_new())
    {
        const auto* keyBytes = reinterpret_cast<const unsigned char*>(key.constData());
        m_ok = m_seal && m_open && key.size() == sealing::kKeyBytes
               && EVP_EncryptInit_ex(m_seal, EVP_aes_256_gcm(), nullptr, keyBytes, nullptr) == 1
               && EVP_DecryptInit_ex(m_open, EVP_aes_256_gcm(), nullptr, keyBytes, nullptr) == 1;
    }
    ~PageCipher()
    {
        EVP_CIPHER_CTX_free(m_seal);
        EVP_CIPHER_CTX_free(m_open);
    }
    PageCipher(const PageCipher&) = delete;
    PageCipher& operator=(const PageCipher&) = delete;

    bool ok() const { return m_ok; }

    // `out` receives the sealed page: the cipher text of the first kBody bytes, a fresh
    // nonce and the tag.
    bool seal(const unsigned char* plain, unsigned char* out, const unsigned char* aad, int aadLength)
    {
        unsigned char* nonce = out + kBody;
        unsigned char* tag = nonce + sealing::kNonceBytes;
        unsigned char scratch[16];
        int length = 0;
        return RAND_bytes(nonce, sealing::kNonceBytes) == 1
               && EVP_EncryptInit_ex(m_seal, nullptr, nullptr, nullptr, nonce) == 1
               && EVP_EncryptUpdate(m_seal, nullptr, &length, aad, aadLength) == 1
               && EVP_EncryptUpdate(m_seal, out, &length, plain, kBody) == 1 && length == kBody
               && EVP_EncryptFinal_ex(m_seal, scratch, &length) == 1
               && EVP_CIPHER_CTX_ctrl(m_seal, EVP_CTRL_GCM_GET_TAG, sealing::kTagBytes, tag) == 1;
    }

    // `out` receives the plain page with its reserved bytes zero; on a bad tag it is all
    // zeros, so no unauthenticated byte ever reaches SQLite.
    bool open(const unsigned char* sealed, unsigned char* out, const unsigned char* aad, int aadLength)
    {
        const bool ok = openBody(sealed, out, aad, aadLength);
        std::memset(out + kBody, 0, kReserve);
        return ok;
    }

    // The same for the page's first kBody bytes alone, all that `out` must hold: a read of
    // them is opened straight where SQLite wants them. `out` may be `sealed` itself (the page
    // opened where it was read); nonce and tag are taken before the body is overwritten.
    bool openBody(const unsigned char* sealed, unsigned char* out, const unsigned char* aad, int aadLength)
    {
        const unsigned char* nonce = sealed + kBody;
        unsigned char tag[sealing::kTagBytes];
        std::memcpy(tag, nonce + sealing::kNonceBytes, sizeof tag);
        unsigned char scratch[16];
        int length = 0;
        const bool ok = EVP_DecryptInit_ex(m_open, nullptr, nullptr, nullptr, nonce) == 1
                        && EVP_DecryptUpdate(m_open, nullptr, &length, aad, aadLength) == 1
                        && EVP_DecryptUpdate(m_open, out, &length, sealed, kBody) == 1 && length == kBody
                        && EVP_CIPHER_CTX_ctrl(m_open, EVP_CTRL_GCM_SET_TAG, sizeof tag, tag) == 1
                        && EVP_DecryptFinal_ex(m_open, scratch, &length) == 1;
        if (!ok)
            std::memset(out, 0, kBody);
        return ok;
    }

private:
    EVP_CIPHER_CTX* m_seal;
    EVP_CIPHER_CTX* m_open;
    bool m_ok = false;
};

// The associated data of a sealed page: the kind of file and where in it the page lives
// (the page number in the database, the frame's offset in the log), so a page copied to
// another place or file fails its tag.
struct PagePlace {
    unsigned char bytes[9];
    PagePlace(FileKind kind, sqlite3_int64 place)
    {
        bytes[0] = static_cast<unsigned char>(kind);
        for (int i = 0; i < 8; ++i)
            bytes[1 + i] = static_cast<unsigned char>(static_cast<quint64>(place) >> (56 - 8 * i));
    }
};

// Sealed pages of the database read ahead of SQLite. A row longer than a page runs on over a
// chain of pages, mostly one after the other in the file, which SQLite reads one at a time
// past its cache: a read of the page after the one read last takes the pages after it as
// well, in one read of the disk instead of one each: the warm cached read of a page of
// records took a tenth less time so. Only this file's own connection writes it, and every
// write or truncation drops what is held. Pages the base file system maps (mappedPage) are
// not read so: this serves the others (a base that maps nothing, the file's last page).
struct ReadAhead {
    static constexpr int kPages = 16;
    unsigned char bytes[kPages * kPage];
    sqlite3_int64 from = 0; // the held pages' place in the file; none when from == to
    sqlite3_int64 to = 0;
    sqlite3_int64 next = -1; // where a read of the page after the last one read starts

    void drop() { from = to = 0; }
};

struct SealedFile {
    sqlite3_file head; // first, as SQLite sees it
    FileKind kind;
    PageCipher* cipher;                 // database and log
    std::vector<unsigned char>* memory; // temporary files, never on disk
    ReadAhead* ahead;                   // database
    // Database: the base file system maps the file for us (its xFetch: mappedPage); the
    // file's end as this connection wrote or cut it, and how far of it the base has mapped
    // (none yet: -1), so that a page past the mapping is mapped afresh only once the file grew.
    bool mapped;
    sqlite3_int64 fileEnd;
    sqlite3_int64 mappedEnd;
    std::vector<bool>* entered; // the stretches of the mapping entered yet (mappedPage)
};
// The base file system's file follows ours in the block SQLite allocates.
constexpr size_t kBaseOffset = (sizeof(SealedFile) + 15) & ~size_t(15);

sqlite3_file* baseOf(sqlite3_file* file)
{
    return reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + kBaseOffset);
}
SealedFile* sealedOf(sqlite3_file* file) { return reinterpret_cast<SealedFile*>(file); }

bool allZero(const unsigned char* bytes, size_t count)
{
    return std::all_of(bytes, bytes + count, [](unsigned char b) { return b == 0; });
}

// --- sealed database and log -------------------------------------------------------------

int sealedClose(sqlite3_file* file)
{
    SealedFile* f = sealedOf(file);
    sqlite3_file* base = baseOf(file);
    int rc = base->pMethods ? base->pMethods->xClose(base) : SQLITE_OK;
    delete f->cipher;
    f->cipher = nullptr;
    delete f->ahead;
    f->ahead = nullptr;
    delete f->entered;
    f->entered = nullptr;
    return rc;
}

// Reads the whole sealed unit at `offset` from the base file. SQLITE_OK with the unit,
// SQLITE_DONE when it lies wholly beyond the end, SQLITE_IOERR_DATA when only part of it is
// there, or the base's error.
int readUnit(sqlite3_file* base, unsigned char* unit, sqlite3_int64 offset)
{
    int rc = base->pMethods->xRead(base, unit, kPage, offset);
    if (rc != SQLITE_IOERR_SHORT_READ)
        return rc;
    sqlite3_int64 size = 0;
    int sizeRc = base->pMethods->xFileSize(base, &size);
    if (sizeRc != SQLITE_OK)
        return sizeRc;
    return size <= offset ? SQLITE_DONE : SQLITE_IOERR_DATA;
}

// The sealed page at `offset` as readUnit reads it, `unit` pointing at it: among the pages read
// ahead, or read into `scratch`, with the pages after it when it follows the last one read.
int fetchUnit(SealedFile* f, sqlite3_file* base, unsigned char* scratch, sqlite3_int64 offset,
              const unsigned char*& unit)
{
    ReadAhead* ahead = f->ahead;
    if (!ahead) {
        unit = scratch;
        return readUnit(base, scratch, offset);
    }
    const bool following = offset == ahead->next;
    ahead->next = offset + kPage;
    if (offset >= ahead->from && offset + kPage <= ahead->to) {
        unit = ahead->bytes + (offset - ahead->from);
        return SQLITE_OK;
    }
    if (following) {
        sqlite3_int64 size = 0;
        int rc = base->pMethods->xFileSize(base, &size);
        if (rc != SQLITE_OK)
            return rc;
        // Only pages wholly in the file: a torn last page is read alone, and fails there.
        const sqlite3_int64 pages = std::min<sqlite3_int64>(ReadAhead::kPages, (size - offset) / kPage);
        if (pages >= 2) {
            ahead->drop();
            rc = base->pMethods->xRead(base, ahead->bytes, int(pages * kPage), offset);
            if (rc == SQLITE_OK) {
                ahead->from = offset;
                ahead->to = offset + pages * kPage;
                unit = ahead->bytes;
                return SQLITE_OK;
            }
            if (rc != SQLITE_IOERR_SHORT_READ)
                return rc;
        }
    }
    unit = scratch;
    return readUnit(base, scratch, offset);
}

// The stretch of a mapping a page lies in is entered whole the first time one of its pages is
// read, in one call: a page touched first costs a fault, which enters only a few pages around
// it, and a new connection's reads made fault by fault took a twelfth longer than the whole
// stretches entered so (and no less than reading the pages as a file).
constexpr sqlite3_int64 kStretch = sqlite3_int64(256) << 10;

void enterStretch(SealedFile* f, unsigned char* region, sqlite3_int64 offset)
{
    const auto stretch = std::size_t(offset / kStretch);
    std::vector<bool>& entered = *f->entered;
    if (stretch < entered.size() && entered[stretch])
        return;
    if (stretch >= entered.size())
        entered.resize(stretch + 1);
    entered[stretch] = true;
    const sqlite3_int64 from = sqlite3_int64(stretch) * kStretch;
    const sqlite3_int64 to = std::min({from + kStretch, f->mappedEnd / kPage * kPage, kMapLimit});
    // Only a help: a system without it leaves the pages to their faults.
    if (to > from)
        (void)madvise(region + from, std::size_t(to - from), MADV_POPULATE_READ);
}

// Copies the sealed page at `offset` into `unit` from where the base file system maps it;
// false when the page lies past the mapping (the file's last page, which the base keeps back,
// or one past the limit), and then it is read as a file. A mapped page costs no call into
// the system nor a search of its file cache, which reading it does: a cached read of a page
// of records took about a tenth less time so. It is copied rather than opened where it lies,
// since the cipher reads its text twice (for the tag and for the plain text), and a byte
// changed on the disk in between must not reach SQLite unauthenticated.
bool mappedPage(SealedFile* f, sqlite3_file* base, sqlite3_int64 offset, unsigned char* unit)
{
    void* mapped = nullptr;
    // The base maps the file as long as it is when first asked, and keeps that mapping.
    if (f->mappedEnd < 0)
        f->mappedEnd = f->fileEnd;
    if (base->pMethods->xFetch(base, offset, kPage, &mapped) != SQLITE_OK)
        return false;
    if (!mapped && f->fileEnd > f->mappedEnd) {
        // Mapped again, as long as the file has grown (no page of the mapping is held now).
        f->mappedEnd = f->fileEnd;
        f->entered->clear();
        base->pMethods->xUnfetch(base, 0, nullptr);
        if (base->pMethods->xFetch(base, offset, kPage, &mapped) != SQLITE_OK)
            return false;
    }
    if (!mapped)
        return false;
    enterStretch(f, static_cast<unsigned char*>(mapped) - offset, offset);
    std::memcpy(unit, mapped, kPage);
    base->pMethods->xUnfetch(base, offset, mapped);
    return true;
}

int readDatabase(sqlite3_file* file, unsigned char* out, int amount, sqlite3_int64 offset)
{
    SealedFile* f = sealedOf(file);
    sqlite3_file* base = baseOf(file);
    const sqlite3_int64 end = offset + amount;
    bool beyondEnd = false;
    bool failed = false;
    unsigned char sealed[kPage];
    unsigned char plain[kPage];
    for (sqlite3_int64 start = offset - offset % kPage; start < end; start += kPage) {
        const sqlite3_int64 from = std::max(offset, start);
        const sqlite3_int64 to = std::min(end, start + kPage);
        unsigned char* dest = out + (from - offset);
        const unsigned char* unit = nullptr;
        int rc = SQLITE_OK;
        if (f->mapped && mappedPage(f, base, start, sealed))
            unit = sealed;
        else
            rc = fetchUnit(f, base, sealed, start, unit);
        if (rc == SQLITE_DONE) {
            std::memset(dest, 0, size_t(to - from));
            beyondEnd = true;
            continue;
        }
        if (rc == SQLITE_IOERR_DATA) {
            failed = true;
            break;
        }
        if (rc != SQLITE_OK)
            return rc;
        PagePlace place(FileKind::Database, start / kPage + 1);
        // A read of the page's body whole (a page for the cache, or an overflow page SQLite
        // reads past its cache straight into the row it assembles) is opened where it goes.
        if (from == start && to - from >= kBody) {
            if (!f->cipher->openBody(unit, dest, place.bytes, sizeof place.bytes)) {
                failed = true;
                break;
            }
            std::memset(dest + kBody, 0, size_t(to - from - kBody));
            continue;
        }
        if (!f->cipher->open(unit, plain, place.bytes, sizeof place.bytes)) {
            failed = true;
            break;
        }
        std::memcpy(dest, plain + (from - start), size_t(to - from));
    }
    if (failed) {
        std::memset(out, 0, size_t(amount));
        // SQLite reads the header alone when it opens the file, only to learn the page size
        // before any page is read. After a power loss amid a checkpoint the first page may
        // be torn while its good copy waits in the log; answering "no header" there lets
        // the log be replayed, and the first page itself still has to pass its tag.
        if (offset == 0 && amount < kPage)
            return SQLITE_IOERR_SHORT_READ;
        return SQLITE_IOERR_DATA;
    }
    return beyondEnd ? SQLITE_IOERR_SHORT_READ : SQLITE_OK;
}

// Where a byte of the log lies: in the log header, in a frame's header or in a frame's page.
struct LogPlace {
    sqlite3_int64 frameStart = 0; // of the frame holding the byte (when not in the log header)
    bool inPage = false;
};
LogPlace logPlace(sqlite3_int64 offset)
{
    if (offset < kWalHeader)
        return {};
    sqlite3_int64 frame = (offset - kWalHeader) / kFrame;
    sqlite3_int64 frameStart = kWalHeader + frame * kFrame;
    return {frameStart, offset - frameStart >= kFrameHeader};
}

int readLog(sqlite3_file* file, unsigned char* out, int amount, sqlite3_int64 offset)
{
    SealedFile* f = sealedOf(file);
    sqlite3_file* base = baseOf(file);
    // Headers are clear: read the range as it is, then replace every page in it.
    int rc = base->pMethods->xRead(base, out, amount, offset);
    if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ)
        return rc;
    const bool shortRead = rc == SQLITE_IOERR_SHORT_READ;
    const sqlite3_int64 end = offset + amount;
    sqlite3_int64 frameStart = offset < kWalHeader ? kWalHeader : logPlace(offset).frameStart;
    unsigned char sealed[kPage];
    unsigned char plain[kPage];
    for (; frameStart + kFrameHeader < end; frameStart += kFrame) {
        const sqlite3_int64 pageStart = frameStart + kFrameHeader;
        const sqlite3_int64 from = std::max(offset, pageStart);
        const sqlite3_int64 to = std::min(end, pageStart + kPage);
        if (from >= to)
            continue;
        unsigned char* dest = out + (from - offset);
        bool opened = false;
        const PagePlace place(FileKind::Wal, frameStart);
        if (!shortRead && from == pageStart && to == pageStart + kPage) {
            // The whole page is in the range read: it is opened where it lies.
            opened = f->cipher->openBody(dest, dest, place.bytes, sizeof place.bytes);
            std::memset(dest + kBody, 0, kReserve);
        } else {
            int unitRc = readUnit(base, sealed, pageStart);
            if (unitRc == SQLITE_DONE) {
                std::memset(dest, 0, size_t(to - from));
                continue;
            }
            if (unitRc != SQLITE_OK && unitRc != SQLITE_IOERR_DATA)
                return unitRc;
            opened = unitRc == SQLITE_OK && f->cipher->open(sealed, plain, place.bytes, sizeof place.bytes);
            if (opened)
                std::memcpy(dest, plain + (from - pageStart), size_t(to - from));
        }
        if (opened)
            continue;
        // A frame read whole is SQLite rebuilding its index of the log after the program
        // stopped: a frame whose page fails its tag is then a torn write of the moment the
        // power went (or a tampered one), and ends the log as a bad checksum would. The
        // copy SQLite checks gets page number 0, which no valid frame has, so no page of
        // it is ever taken; any other read of a bad page is an error.
        if (offset <= frameStart && end >= pageStart + kPage) {
            std::memset(dest, 0, size_t(to - from));
            std::memset(out + (frameStart - offset), 0, 4);
            continue;
        }
        std::memset(out, 0, size_t(amount));
        return SQLITE_IOERR_DATA;
    }
    return shortRead ? SQLITE_IOERR_SHORT_READ : SQLITE_OK;
}

int sealedRead(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset)
{
    auto* out = static_cast<unsigned char*>(buffer);
    if (sealedOf(file)->kind == FileKind::Database)
        return readDatabase(file, out, amount, offset);
    return readLog(file, out, amount, offset);
}

int writeSealedPage(sqlite3_file* file, const unsigned char* plain, sqlite3_int64 offset, sqlite3_int64 place)
{
    SealedFile* f = sealedOf(file);
    sqlite3_file* base = baseOf(file);
    // SQLite never puts anything in the reserved bytes; a page that does would lose it here,
    // and a page of the log would then fail its checksum. Refusing it keeps that loud.
    if (!allZero(plain + kBody, kReserve))
        return SQLITE_IOERR_WRITE;
    unsigned char sealed[kPage];
    PagePlace where(f->kind, place);
    if (!f->cipher->seal(plain, sealed, where.bytes, sizeof where.bytes))
        return SQLITE_IOERR_WRITE;
    return base->pMethods->xWrite(base, sealed, kPage, offset);
}

int sealedWrite(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset)
{
    SealedFile* f = sealedOf(file);
    sqlite3_file* base = baseOf(file);
    const auto* in = static_cast<const unsigned char*>(buffer);
    if (f->kind == FileKind::Database) {
        if (amount != kPage || offset % kPage != 0)
            return SQLITE_IOERR_WRITE;
        if (f->ahead)
            f->ahead->drop();
        f->fileEnd = std::max(f->fileEnd, offset + amount);
        return writeSealedPage(file, in, offset, offset / kPage + 1);
    }
    if (offset == 0 && amount == kWalHeader)
        return base->pMethods->xWrite(base, in, amount, offset);
    if (offset >= kWalHeader) {
        LogPlace place = logPlace(offset);
        if (!place.inPage && offset == place.frameStart && amount == kFrameHeader)
            return base->pMethods->xWrite(base, in, amount, offset);
        if (place.inPage && offset == place.frameStart + kFrameHeader && amount == kPage)
            return writeSealedPage(file, in, offset, place.frameStart);
    }
    return SQLITE_IOERR_WRITE;
}

int sealedTruncate(sqlite3_file* file, sqlite3_int64 size)
{
    sqlite3_file* base = baseOf(file);
    if (ReadAhead* ahead = sealedOf(file)->ahead)
        ahead->drop();
    // The base's mapping ends at the cut too: pages past it are mapped again once written.
    SealedFile* f = sealedOf(file);
    f->fileEnd = size;
    f->mappedEnd = std::min(f->mappedEnd, size);
    return base->pMethods->xTruncate(base, size);
}
int sealedSync(sqlite3_file* file, int flags)
{
    sqlite3_file* base = baseOf(file);
    return base->pMethods->xSync(base, flags);
}
int sealedFileSize(sqlite3_file* file, sqlite3_int64* size)
{
    sqlite3_file* base = baseOf(file);
    return base->pMethods->xFileSize(base, size);
}
int sealedLock(sqlite3_file* file, int level)
{
    sqlite3_file* base = baseOf(file);
    return base->pMethods->xLock(base, level);
}
int sealedUnlock(sqlite3_file* file, int level)
{
    sqlite3_file* base = baseOf(file);
    return base->pMethods->xUnlock(base, level);
}
int sealedCheckReservedLock(sqlite3_file* file, int* result)
{
    sqlite3_file* base = baseOf(file);
    return base->pMethods->xCheckReservedLock(base, result);
}
int sealedFileControl(sqlite3_file* file, int op, void* arg)
{
    sqlite3_file* base = baseOf(file);
    if (sealedOf(file)->mapped) {
        // SQLite never maps this file (its methods have no xFetch); the base's mapping is ours,
        // set when the file was opened, and a connection's mmap_size does not reach it. Nor
        // does the hint of the size a checkpoint will write: with a mapping, the base would
        // grow the file ahead of the pages, where without one it writes them only.
        if (op == SQLITE_FCNTL_MMAP_SIZE) {
            *static_cast<sqlite3_int64*>(arg) = 0;
            return SQLITE_OK;
        }
        if (op == SQLITE_FCNTL_SIZE_HINT)
            return SQLITE_OK;
    }
    return base->pMethods->xFileControl(base, op, arg);
}
int sealedSectorSize(sqlite3_file* file)
{
    sqlite3_file* base = baseOf(file);
    return base->pMethods->xSectorSize(base);
}
// Power-safe overwrite: a write never damages bytes around it, so the log neither pads a
// commit to a sector with repeated frames nor splits a frame's write at a sync point.
int sealedDeviceCharacteristics(sqlite3_file*) { return SQLITE_IOCAP_POWERSAFE_OVERWRITE; }

// Version 1: no shared memory (the log's index lives in the heap of the one exclusive
// connection, so there is no "-shm" file) and no memory mapping (pages must pass here).
const sqlite3_io_methods kSealedMethods = {
    1,
    sealedClose,
    sealedRead,
    sealedWrite,
    sealedTruncate,
    sealedSync,
    sealedFileSize,
    sealedLock,
    sealedUnlock,
    sealedCheckReservedLock,
    sealedFileControl,
    sealedSectorSize,
    sealedDeviceCharacteristics,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

// --- temporary files, kept in memory ------------------------------------------------------

std::vector<unsigned char>& memoryOf(sqlite3_file* file) { return *sealedOf(file)->memory; }

int memoryClose(sqlite3_file* file)
{
    delete sealedOf(file)->memory;
    sealedOf(file)->memory = nullptr;
    return SQLITE_OK;
}
int memoryRead(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset)
{
    const auto& bytes = memoryOf(file);
    auto* out = static_cast<unsigned char*>(buffer);
    const sqlite3_int64 size = sqlite3_int64(bytes.size());
    const sqlite3_int64 available = offset >= size ? 0 : std::min<sqlite3_int64>(amount, size - offset);
    if (available > 0)
        std::memcpy(out, bytes.data() + offset, size_t(available));
    if (available == amount)
        return SQLITE_OK;
    std::memset(out + available, 0, size_t(amount - available));
    return SQLITE_IOERR_SHORT_READ;
}
int memoryWrite(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset)
{
    auto& bytes = memoryOf(file);
    try {
        if (sqlite3_int64(bytes.size()) < offset + amount)
            bytes.resize(size_t(offset + amount));
    } catch (const std::bad_alloc&) {
        return SQLITE_IOERR_NOMEM;
    }
    std::memcpy(bytes.data() + offset, buffer, size_t(amount));
    return SQLITE_OK;
}
int memoryTruncate(sqlite3_file* file, sqlite3_int64 size)
{
    auto& bytes = memoryOf(file);
    if (size < sqlite3_int64(bytes.size()))
        bytes.resize(size_t(size));
    return SQLITE_OK;
}
int memorySync(sqlite3_file*, int) { return SQLITE_OK; }
int memoryFileSize(sqlite3_file* file, sqlite3_int64* size)
{
    *size = sqlite3_int64(memoryOf(file).size());
    return SQLITE_OK;
}
int memoryLock(sqlite3_file*, int) { return SQLITE_OK; }
int memoryCheckReservedLock(sqlite3_file*, int* result)
{
    *result = 0;
    return SQLITE_OK;
}
int memoryFileControl(sqlite3_file*, int, void*) { return SQLITE_NOTFOUND; }
int memorySectorSize(sqlite3_file*) { return kPage; }
int memoryDeviceCharacteristics(sqlite3_file*) { return SQLITE_IOCAP_POWERSAFE_OVERWRITE; }

const sqlite3_io_methods kMemoryMethods = {
    1,
    memoryClose,
    memoryRead,
    memoryWrite,
    memoryTruncate,
    memorySync,
    memoryFileSize,
    memoryLock,
    memoryLock,
    memoryCheckReservedLock,
    memoryFileControl,
    memorySectorSize,
    memoryDeviceCharacteristics,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

// --- looking at a log before it is replayed -----------------------------------------------

constexpr quint32 kLogMagic = 0x377f0682; // the low bit says big-endian checksum words
constexpr quint32 kLogVersion = 3007000;

quint32 logWord(const unsigned char* p)
{
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
}

// SQLite's running checksum of the log: pairs of 32-bit words, read big- or little-endian as
// the log's header says.
void logSum(bool bigEndian, const unsigned char* data, int length, quint32 sum[2])
{
    for (int i = 0; i + 8 <= length; i += 8) {
        const unsigned char* p = data + i;
        const quint32 x0 =
            bigEndian ? logWord(p) : quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
        const unsigned char* q = p + 4;
        const quint32 x1 =
            bigEndian ? logWord(q) : quint32(q[0]) | quint32(q[1]) << 8 | quint32(q[2]) << 16 | quint32(q[3]) << 24;
        sum[0] += x0 + sum[1];
        sum[1] += x1 + sum[0];
    }
}

// Walks the log as SQLite's replay does (salts, page number, running checksum, and here
// the page's tag), then past the frame where the replay stops, counting the frames that
// still check against the stored checksum of the frame before them and close a commit.
// `cipher` is none for an unsealed log.
SealedVfs::LogCheck inspectLog(const QString& path, PageCipher* cipher)
{
    using State = SealedVfs::LogCheck::State;
    SealedVfs::LogCheck out;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return out;
    unsigned char header[kWalHeader];
    if (file.read(reinterpret_cast<char*>(header), kWalHeader) != kWalHeader)
        return out;
    const quint32 magic = logWord(header);
    const bool bigEndian = (magic & 1) != 0;
    quint32 running[2] = {0, 0};
    logSum(bigEndian, header, 24, running);
    // A header SQLite would not take makes it ignore the whole log; the frames after it are
    // then judged by the salts of the first of them.
    const bool headerGood = (magic & ~quint32(1)) == kLogMagic && logWord(header + 4) == kLogVersion
                            && logWord(header + 8) == quint32(kPage) && running[0] == logWord(header + 24)
                            && running[1] == logWord(header + 28);
    std::optional<QByteArray> salts;
    if (headerGood)
        salts = QByteArray(reinterpret_cast<const char*>(header + 16), 8);
    bool replaying = headerGood;
    qint64 frames = 0;
    unsigned char frame[kFrame];
    unsigned char plain[kPage];
    // The stored sum the next frame runs on from: the header's for the first frame.
    unsigned char previousSum[8];
    std::memcpy(previousSum, header + 24, 8);
    // Pages of frames past the stop, kept once a commit closes them.
    std::map<unsigned, QByteArray> pending;
    for (sqlite3_int64 start = kWalHeader;; start += kFrame, ++frames) {
        if (file.read(reinterpret_cast<char*>(frame), kFrame) != kFrame)
            break;
        const QByteArray frameSalts(reinterpret_cast<const char*>(frame + 8), 8);
        if (!salts)
            salts = frameSalts;
        bool good = frameSalts == *salts && logWord(frame) != 0;
        const unsigned char* page = frame + kFrameHeader;
        if (good && cipher) {
            PagePlace place(FileKind::Wal, start);
            good = cipher->open(frame + kFrameHeader, plain, place.bytes, sizeof place.bytes);
            page = plain;
        }
        const bool commit = logWord(frame + 4) != 0;
        if (good) {
            // In the replay the sum runs on from the last good frame; past it, from the sum
            // the frame before this one holds.
            quint32 sum[2] = {running[0], running[1]};
            if (!replaying) {
                sum[0] = logWord(previousSum);
                sum[1] = logWord(previousSum + 4);
            }
            logSum(bigEndian, frame, 8, sum);
            logSum(bigEndian, page, kPage, sum);
            good = sum[0] == logWord(frame + 16) && sum[1] == logWord(frame + 20);
            if (good && replaying) {
                running[0] = sum[0];
                running[1] = sum[1];
            }
        }
        if (replaying && !good)
            replaying = false;
        if (replaying) {
            if (commit)
                out.keptFrames = frames + 1;
        } else if (good) {
            pending[logWord(frame)] = QByteArray(reinterpret_cast<const char*>(page), kPage);
            if (commit) {
                ++out.lostCommits;
                for (auto& [number, bytes] : pending)
                    out.laterPages[number] = std::move(bytes);
                pending.clear();
            }
        }
        std::memcpy(previousSum, frame + 16, 8);
    }
    if (out.lostCommits > 0)
        out.state = State::Damaged;
    else if (out.keptFrames < frames)
        out.state = State::TornTail;
    return out;
}

std::atomic<int> g_sealedVfsCount{0};

int runPragma(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

// Runs a pragma that answers one text; SQLITE_OK with the answer, or the failing code.
int pragmaAnswer(sqlite3* db, const char* sql, std::string& answer)
{
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    if (rc != SQLITE_OK)
        return rc;
    rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        answer = text ? text : "";
        rc = SQLITE_OK;
    } else if (rc == SQLITE_DONE) {
        rc = SQLITE_ERROR;
    }
    sqlite3_finalize(statement);
    return rc;
}

// Runs a pragma that must answer `expected`.
int pragmaAnswering(sqlite3* db, const char* sql, const char* expected)
{
    std::string answer;
    int rc = pragmaAnswer(db, sql, answer);
    return rc != SQLITE_OK || sqlite3_stricmp(answer.c_str(), expected) == 0 ? rc : SQLITE_ERROR;
}

} // namespace

struct SealedVfs::Impl {
    sqlite3_vfs vfs{};
    sqlite3_vfs* base = nullptr;
    std::string name;
    QByteArray pageKey;
    QByteArray logKey;

    ~Impl()
    {
        OPENSSL_cleanse(pageKey.data(), size_t(pageKey.size()));
        OPENSSL_cleanse(logKey.data(), size_t(logKey.size()));
    }

    static Impl* of(sqlite3_vfs* vfs) { return static_cast<Impl*>(vfs->pAppData); }
    static sqlite3_vfs* baseOf(sqlite3_vfs* vfs) { return of(vfs)->base; }

    static int open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
    {
        Impl* self = of(vfs);
        SealedFile* f = sealedOf(file);
        f->head.pMethods = nullptr;
        f->cipher = nullptr;
        f->memory = nullptr;
        f->ahead = nullptr;
        f->mapped = false;
        f->fileEnd = 0;
        f->mappedEnd = -1;
        f->entered = nullptr;
        if (flags
            & (SQLITE_OPEN_TEMP_DB | SQLITE_OPEN_TEMP_JOURNAL | SQLITE_OPEN_SUBJOURNAL | SQLITE_OPEN_TRANSIENT_DB)) {
            // Sorts, statement journals and the like: in memory, so nothing reaches the disk
            // unsealed whatever temp_store says.
            f->kind = FileKind::Memory;
            f->memory = new (std::nothrow) std::vector<unsigned char>();
            if (!f->memory)
                return SQLITE_NOMEM;
            f->head.pMethods = &kMemoryMethods;
            if (outFlags)
                *outFlags = flags;
            return SQLITE_OK;
        }
        // An exclusive connection in write-ahead mode keeps no rollback journal; one that
        // asks for it (or for a super-journal) is refused rather than written in the clear.
        if (flags & SQLITE_OPEN_MAIN_DB)
            f->kind = FileKind::Database;
        else if (flags & SQLITE_OPEN_WAL)
            f->kind = FileKind::Wal;
        else
            return SQLITE_CANTOPEN;
        sqlite3_file* base = kv::baseOf(file);
        base->pMethods = nullptr;
        int rc = self->base->xOpen(self->base, name, base, flags, outFlags);
        if (rc != SQLITE_OK) {
            if (base->pMethods)
                base->pMethods->xClose(base);
            return rc;
        }
        f->cipher = new (std::nothrow) PageCipher(f->kind == FileKind::Database ? self->pageKey : self->logKey);
        if (!f->cipher || !f->cipher->ok()) {
            delete f->cipher;
            f->cipher = nullptr;
            base->pMethods->xClose(base);
            return SQLITE_CANTOPEN;
        }
        // Without it (no memory for it) pages are only read one at a time.
        if (f->kind == FileKind::Database) {
            f->ahead = new (std::nothrow) ReadAhead();
            const sqlite3_io_methods* methods = base->pMethods;
            sqlite3_int64 limit = kMapLimit;
            f->entered = new (std::nothrow) std::vector<bool>();
            f->mapped = f->entered && methods->iVersion >= 3 && methods->xFetch && methods->xUnfetch && onOwnDisk(name)
                        && methods->xFileSize(base, &f->fileEnd) == SQLITE_OK
                        && methods->xFileControl(base, SQLITE_FCNTL_MMAP_SIZE, &limit) == SQLITE_OK;
        }
        f->head.pMethods = &kSealedMethods;
        return SQLITE_OK;
    }
    static int remove(sqlite3_vfs* vfs, const char* name, int syncDir)
    {
        return baseOf(vfs)->xDelete(baseOf(vfs), name, syncDir);
    }
    static int access(sqlite3_vfs* vfs, const char* name, int flags, int* result)
    {
        return baseOf(vfs)->xAccess(baseOf(vfs), name, flags, result);
    }
    static int fullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out)
    {
        return baseOf(vfs)->xFullPathname(baseOf(vfs), name, size, out);
    }
    static void* dlOpen(sqlite3_vfs* vfs, const char* name) { return baseOf(vfs)->xDlOpen(baseOf(vfs), name); }
    static void dlError(sqlite3_vfs* vfs, int size, char* out) { baseOf(vfs)->xDlError(baseOf(vfs), size, out); }
    static void (*dlSym(sqlite3_vfs* vfs, void* handle, const char* symbol))(void)
    {
        return baseOf(vfs)->xDlSym(baseOf(vfs), handle, symbol);
    }
    static void dlClose(sqlite3_vfs* vfs, void* handle) { baseOf(vfs)->xDlClose(baseOf(vfs), handle); }
    static int randomness(sqlite3_vfs* vfs, int size, char* out)
    {
        return baseOf(vfs)->xRandomness(baseOf(vfs), size, out);
    }
    static int sleep(sqlite3_vfs* vfs, int microseconds) { return baseOf(vfs)->xSleep(baseOf(vfs), microseconds); }
    static int currentTime(sqlite3_vfs* vfs, double* now) { return baseOf(vfs)->xCurrentTime(baseOf(vfs), now); }
    static int lastError(sqlite3_vfs* vfs, int size, char* out)
    {
        sqlite3_vfs* base = baseOf(vfs);
        return base->xGetLastError ? base->xGetLastError(base, size, out) : 0;
    }
    static int currentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* now)
    {
        sqlite3_vfs* base = baseOf(vfs);
        if (base->iVersion >= 2 && base->xCurrentTimeInt64)
            return base->xCurrentTimeInt64(base, now);
        double days = 0;
        int rc = base->xCurrentTime(base, &days);
        *now = sqlite3_int64(days * 86400000.0);
        return rc;
    }
};

SealedVfs::SealedVfs(const QByteArray& storeKey, const char* baseVfs) : d(std::make_unique<Impl>())
{
    if (storeKey.size() != sealing::kKeyBytes)
        throw std::invalid_argument("the store key must be 32 bytes");
    d->base = sqlite3_vfs_find(baseVfs ? baseVfs : "unix");
    if (!d->base && !baseVfs)
        d->base = sqlite3_vfs_find(nullptr);
    if (!d->base)
        throw std::runtime_error("the base SQLite file system is missing");
    d->pageKey = sealing::hkdfSha256(storeKey, {}, "kestravon store pages", sealing::kKeyBytes);
    d->logKey = sealing::hkdfSha256(storeKey, {}, "kestravon store wal", sealing::kKeyBytes);
    d->name = "kv-sealed-" + std::to_string(++g_sealedVfsCount);

    sqlite3_vfs& vfs = d->vfs;
    vfs.iVersion = 2;
    vfs.szOsFile = int(kBaseOffset) + d->base->szOsFile;
    vfs.mxPathname = d->base->mxPathname;
    vfs.zName = d->name.c_str();
    vfs.pAppData = d.get();
    vfs.xOpen = &Impl::open;
    vfs.xDelete = &Impl::remove;
    vfs.xAccess = &Impl::access;
    vfs.xFullPathname = &Impl::fullPathname;
    vfs.xDlOpen = &Impl::dlOpen;
    vfs.xDlError = &Impl::dlError;
    vfs.xDlSym = &Impl::dlSym;
    vfs.xDlClose = &Impl::dlClose;
    vfs.xRandomness = &Impl::randomness;
    vfs.xSleep = &Impl::sleep;
    vfs.xCurrentTime = &Impl::currentTime;
    vfs.xGetLastError = &Impl::lastError;
    vfs.xCurrentTimeInt64 = &Impl::currentTimeInt64;
    if (sqlite3_vfs_register(&vfs, 0) != SQLITE_OK)
        throw std::runtime_error("the sealed SQLite file system could not be registered");
}

SealedVfs::~SealedVfs() { sqlite3_vfs_unregister(&d->vfs); }

const char* SealedVfs::name() const { return d->name.c_str(); }

SealedVfs::LogCheck SealedVfs::checkLog(const QString& logPath) const
{
    PageCipher cipher(d->logKey);
    if (!cipher.ok())
        return {};
    return inspectLog(logPath, &cipher);
}

SealedVfs::LogCheck SealedVfs::checkPlainLog(const QString& logPath) { return inspectLog(logPath, nullptr); }

int SealedVfs::prepareConnection(sqlite3* db)
{
    int rc = runPragma(db, "PRAGMA page_size=4096");
    if (rc != SQLITE_OK)
        return rc;
    int reserve = kReservedBytes;
    rc = sqlite3_file_control(db, "main", SQLITE_FCNTL_RESERVE_BYTES, &reserve);
    if (rc != SQLITE_OK)
        return rc;
    for (const char* sql : {"PRAGMA mmap_size=0", "PRAGMA temp_store=MEMORY"}) {
        rc = runPragma(db, sql);
        if (rc != SQLITE_OK)
            return rc;
    }
    // Exclusive before the write-ahead log: its index then lives in this connection's heap
    // and no "-shm" file is made. Asking for the mode reads the first page, which puts a
    // database already in the log's format into it (with a log left by a crash, replayed).
    rc = pragmaAnswering(db, "PRAGMA locking_mode=EXCLUSIVE", "exclusive");
    std::string mode;
    if (rc == SQLITE_OK)
        rc = pragmaAnswer(db, "PRAGMA journal_mode", mode);
    if (rc != SQLITE_OK || sqlite3_stricmp(mode.c_str(), "wal") == 0)
        return rc;
    // A new database: switching it to the log writes its first page in a transaction that
    // always uses a rollback journal, which this file system refuses; with the journal off
    // there is none (an empty database has nothing to roll back).
    rc = pragmaAnswering(db, "PRAGMA journal_mode=OFF", "off");
    if (rc == SQLITE_OK)
        rc = pragmaAnswering(db, "PRAGMA journal_mode=WAL", "wal");
    return rc;
}

} // namespace kv
