#include "offline/local_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string_view>
#include <thread>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "offline/sealed_files.h"
#include "offline/sealed_vfs.h"
#include "offline/sealing.h"
#include "security/secret_store.h"
#include "util/async.h"
#include "util/json_text.h"
#include "util/json_view.h"
#include "util/preferences.h"
#include "util/url_query.h"

namespace kv {

using namespace Qt::StringLiterals;

const QString LocalStore::kKeyName = u"kestravon.offline.box_key"_s;

bool StoreBatch::empty() const
{
    return cachePuts.empty() && cacheTextPuts.empty() && cacheDeletes.empty() && outboxPuts.empty()
           && outboxDeletes.empty() && metaWrites.empty() && metaMerges.empty() && outboxSent.empty();
}

namespace {

// The largest size or sequence a files row is read with (2^53: past any disk, far from overflow).
constexpr qint64 kLargestFileRow = qint64(1) << 53;

Q_LOGGING_CATEGORY(lcStore, "kv.offline.store")

const QString kDatabaseName = u"store.db"_s;
const QString kLockName = u"store.lock"_s;
// How many changes the outbox holds, in clear beside the sealed store: all that can be said
// of them once the key is gone. It never says more than the store holds after a crash (a
// commit that empties the outbox lowers it first, one that fills it raises it after), so a
// store that opens with fewer changes than it says lost them to damage SQLite could not see:
// a log cut or removed, a database emptied.
const QString kCountName = u"pending_changes"_s;
const QString kFilesFolder = u"files"_s;
const QString kDamagedFolder = u"damaged"_s;
const QString kFilesIndexKey = u"files_index"_s;
constexpr int kStorageKeyLimit = 240;
constexpr int kStorageKeyHead = 200;
constexpr int kKeyBytes = sealing::kKeyBytes;
// Free pages beyond this many are handed back to the file system when the store is idle.
constexpr int kVacuumFreePages = 64;

std::atomic<int> g_jobFault{0};

// Whether the job being handed over is the one a test asked to fail.
bool takeJobFault()
{
    int left = g_jobFault.load();
    while (left > 0 && !g_jobFault.compare_exchange_weak(left, left - 1)) {
    }
    return left == 1;
}

// ---- keys ------------------------------------------------------------------------

bool isCounterKey(const QString& key)
{
    return key == u"outbox_sequence"_s || key == u"outbox_temp_id"_s || key.startsWith(u"provisional_seq|"_s);
}

// Meta keys that survive a clearing of cached data.
bool keptByClearing(const QString& key)
{
    return key.startsWith(u"outbox_"_s) || key.startsWith(u"provisional_seq"_s) || key.startsWith(u"session"_s);
}

std::optional<QByteArray> decodeStoreKey(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    for (const QChar c : text) {
        if (c.unicode() >= 128)
            return std::nullopt;
    }
    if (!decoded || decoded.decoded.size() != kKeyBytes)
        return std::nullopt;
    return decoded.decoded;
}

std::optional<std::int64_t> integerOf(const Json& value)
{
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    if (value.is_number_float()) {
        const double d = value.get<double>();
        if (d > -9.2e18 && d < 9.2e18)
            return static_cast<std::int64_t>(d);
        return std::nullopt;
    }
    if (value.is_string())
        return json::parseInteger(json::fromUtf8(value.get<std::string>()));
    return std::nullopt;
}

// Characters of a text in UTF-16 code units, counted from its UTF-8 bytes.
// Every byte but continuation bytes (10xxxxxx) counts one, and the lead byte of a four-byte
// sequence (11110xxx) one more; eight bytes at a time, as pages of answers pass here whole.
qint64 textLength(std::string_view utf8)
{
    constexpr quint64 kHigh = 0x8080808080808080ULL;
    qint64 n = 0;
    std::size_t at = 0;
    for (; at + 8 <= utf8.size(); at += 8) {
        quint64 w = 0;
        std::memcpy(&w, utf8.data() + at, 8);
        const quint64 continuation = w & ~(w << 1) & kHigh;
        const quint64 fourByteLead = w & (w << 1) & (w << 2) & (w << 3) & kHigh;
        // Each mask holds at most bit 7 of each byte: the multiply adds them up in the top byte.
        const auto count = [](quint64 mask) { return qint64(((mask >> 7) * 0x0101010101010101ULL) >> 56); };
        n += 8 - count(continuation) + count(fourByteLead);
    }
    for (; at < utf8.size(); ++at) {
        const auto c = static_cast<unsigned char>(utf8[at]);
        if ((c & 0xC0) != 0x80)
            ++n;
        if (c >= 0xF0)
            ++n;
    }
    return n;
}

// ---- files and folders -------------------------------------------------------------

void makePrivateFolder(const QString& path)
{
    QDir().mkpath(path);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Moves the database, its logs and its files into "damaged/<UTC stamp>/" beside them;
// answers the folder's name below the store's folder, or none (then nothing was moved).
std::optional<QString> moveAside(const QString& folder)
{
    const QString stamp = QDateTime::currentDateTimeUtc().toString(u"yyyyMMdd'T'HHmmss'Z'"_s);
    QString name = kDamagedFolder + u'/' + stamp;
    for (int n = 2; QFileInfo::exists(folder + u'/' + name); ++n)
        name = kDamagedFolder + u'/' + stamp + u'-' + QString::number(n);
    const QString target = folder + u'/' + name;
    makePrivateFolder(folder + u'/' + kDamagedFolder);
    makePrivateFolder(target);
    if (!QFileInfo(target).isDir())
        return std::nullopt;
    const QStringList parts{kDatabaseName, kDatabaseName + u"-wal"_s, kDatabaseName + u"-journal"_s, kFilesFolder,
                            kCountName};
    QStringList moved;
    for (const QString& part : parts) {
        const QString from = folder + u'/' + part;
        if (!QFileInfo::exists(from))
            continue;
        if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(target + u'/' + part).constData()) != 0) {
            // Back as it was: a store half moved would open as another one.
            for (const QString& back : moved)
                ::rename(QFile::encodeName(target + u'/' + back).constData(),
                         QFile::encodeName(folder + u'/' + back).constData());
            return std::nullopt;
        }
        moved << part;
    }
    return name;
}

// The count of pending changes kept beside the store; none when absent or unreadable.
std::optional<int> readPendingCount(const QString& folder)
{
    QFile file(folder + u'/' + kCountName);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    bool ok = false;
    const int count = QString::fromLatin1(file.read(32)).trimmed().toInt(&ok);
    if (!ok || count < 0)
        return std::nullopt;
    return count;
}

// Written whole under a new name, then put in place: a crash leaves the old count or the new.
bool writePendingCount(const QString& folder, int count)
{
    const QByteArray path = QFile::encodeName(folder + u'/' + kCountName);
    const QByteArray temporary = path + ".new";
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const QByteArray text = QByteArray::number(count) + '\n';
    const bool written = ::write(fd, text.constData(), size_t(text.size())) == text.size();
    ::close(fd);
    if (!written || ::rename(temporary.constData(), path.constData()) != 0) {
        ::unlink(temporary.constData());
        return false;
    }
    return true;
}

// Why a folder cannot hold the store, found by writing a little in it: a read-only folder
// or file system, or a full disk (then None, with the system's words in `detail`).
StoreNotice::Kind folderProblem(const QString& folder, QString* detail)
{
    const QByteArray probe = QFile::encodeName(folder + u"/.write_check"_s);
    int error = 0;
    const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = errno;
    } else {
        const char block[4096] = {};
        const ssize_t written = ::write(fd, block, sizeof block);
        if (written < 0)
            error = errno;
        else if (written < ssize_t(sizeof block))
            error = ENOSPC;
        else if (::fsync(fd) != 0)
            error = errno;
        ::close(fd);
        ::unlink(probe.constData());
    }
    if (error == EROFS || error == EACCES || error == EPERM)
        return StoreNotice::Kind::ReadOnly;
    if (error == ENOSPC || error == EDQUOT)
        return StoreNotice::Kind::DiskFull;
    if (detail && error != 0)
        *detail = QString::fromLocal8Bit(std::strerror(error));
    return StoreNotice::Kind::None;
}

// The log line for a folder that cannot hold the store.
QString problemText(StoreNotice::Kind kind, const QString& detail)
{
    switch (kind) {
    case StoreNotice::Kind::ReadOnly:
        return u"its folder is read-only"_s;
    case StoreNotice::Kind::DiskFull:
        return u"the disk is full"_s;
    default:
        return detail;
    }
}

bool storeExists(const QString& folder)
{
    return QFileInfo::exists(folder + u'/' + kDatabaseName) || QFileInfo::exists(folder + u'/' + kFilesFolder);
}

// ---- SQLite --------------------------------------------------------------------------

const char* const kCreateCache =
    "CREATE TABLE IF NOT EXISTS http_cache(key TEXT PRIMARY KEY, value TEXT NOT NULL, chars INTEGER NOT NULL)";
// Rows copied from a damaged answer cache per transaction.
constexpr int kSalvageChunk = 256;

struct SqlFailure : std::runtime_error {
    SqlFailure(int c, const std::string& what) : std::runtime_error(what), code(c) {}
    int code;
};

bool isDamage(int code)
{
    const int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || code == SQLITE_IOERR_DATA;
}

// The statements a connection runs again and again, prepared once: a pull page or a batch
// of reads runs the same few statements hundreds of times, and preparing costs more than
// running them. A statement is taken out while in use (one used inside another's use is
// prepared apart) and handed back reset, so no read keeps its snapshot open between uses.
class StatementCache {
public:
    StatementCache() = default;
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;
    ~StatementCache() { clear(); }

    // Every statement finalized; due before the connection closes.
    void clear()
    {
        for (auto& [sql, stmt] : m_idle)
            sqlite3_finalize(stmt);
        m_idle.clear();
    }
    sqlite3_stmt* take(const char* sql)
    {
        const auto it = m_idle.find(sql);
        if (it == m_idle.end())
            return nullptr;
        sqlite3_stmt* stmt = it->second;
        m_idle.erase(it);
        return stmt;
    }
    void give(const char* sql, sqlite3_stmt* stmt)
    {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        if (!m_idle.emplace(sql, stmt).second)
            sqlite3_finalize(stmt);
    }

private:
    // By the address of the statement's text: only literals are kept here.
    std::map<const char*, sqlite3_stmt*> m_idle;
};

class Statement {
public:
    Statement(sqlite3* db, const char* sql) : m_db(db)
    {
        const int rc = sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr);
        if (rc != SQLITE_OK)
            fail(rc);
    }
    // One of the connection's kept statements (`sql` a literal), handed back when done.
    Statement(sqlite3* db, StatementCache& cache, const char* sql) : m_db(db), m_cache(&cache), m_sql(sql)
    {
        m_stmt = cache.take(sql);
        if (m_stmt)
            return;
        const int rc = sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr);
        if (rc != SQLITE_OK)
            fail(rc);
    }
    ~Statement()
    {
        if (m_cache && m_stmt)
            m_cache->give(m_sql, m_stmt);
        else
            sqlite3_finalize(m_stmt);
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int index, const QString& text)
    {
        const QByteArray bytes = text.toUtf8();
        check(sqlite3_bind_text(m_stmt, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT));
        return *this;
    }
    Statement& bind(int index, const std::string& text)
    {
        check(sqlite3_bind_text(m_stmt, index, text.data(), int(text.size()), SQLITE_TRANSIENT));
        return *this;
    }
    // The same without a copy: `text` must stay as it is until the statement has run.
    Statement& bindHeld(int index, const std::string& text)
    {
        check(sqlite3_bind_text(m_stmt, index, text.data(), int(text.size()), SQLITE_STATIC));
        return *this;
    }
    Statement& bind(int index, qint64 value)
    {
        check(sqlite3_bind_int64(m_stmt, index, value));
        return *this;
    }
    // True while a row is there.
    bool step()
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        fail(rc);
        return false;
    }
    void run()
    {
        while (step()) {
        }
        sqlite3_reset(m_stmt);
    }
    void reset()
    {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
    QString text(int column) const
    {
        const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
        return QString::fromUtf8(data, sqlite3_column_bytes(m_stmt, column));
    }
    std::string_view view(int column) const
    {
        const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
        return data ? std::string_view(data, size_t(sqlite3_column_bytes(m_stmt, column))) : std::string_view();
    }
    std::string utf8(int column) const
    {
        const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
        return data ? std::string(data, size_t(sqlite3_column_bytes(m_stmt, column))) : std::string();
    }
    qint64 integer(int column) const { return sqlite3_column_int64(m_stmt, column); }

private:
    void check(int rc)
    {
        if (rc != SQLITE_OK)
            fail(rc);
    }
    [[noreturn]] void fail(int rc)
    {
        const int code = sqlite3_extended_errcode(m_db) ? sqlite3_extended_errcode(m_db) : rc;
        throw SqlFailure(code, std::string("store: ") + sqlite3_errstr(code));
    }
    sqlite3* m_db;
    StatementCache* m_cache = nullptr;
    const char* m_sql = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
};

void execSql(sqlite3* db, const char* sql)
{
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    sqlite3_free(message);
    if (rc != SQLITE_OK) {
        const int code = sqlite3_extended_errcode(db) ? sqlite3_extended_errcode(db) : rc;
        throw SqlFailure(code, std::string("store: ") + sqlite3_errstr(code));
    }
}

struct FileEntry {
    qint64 size = 0;
    qint64 at = 0;
    qint64 stored = 0;
    qint64 seq = 0;
};

// What the store holds in memory; guarded by `mutex`. The meta mirror is written by the
// caller's thread when a write is handed over, the outbox and files index by the store's
// thread after a commit.
struct Mirrors {
    mutable std::mutex mutex;
    std::map<QString, Json> meta;
    // Per meta key, the hand-over number of its last write, so a clearing removes from the
    // mirror only what was written before it was handed over.
    std::map<QString, quint64> metaWrittenAt;
    quint64 handOvers = 0;
    // Per meta key, the writes handed over and not done yet: each one's hand-over number and
    // what the mirror showed before it, so that a batch that fails can be taken back out.
    std::map<QString, std::map<quint64, std::optional<Json>>> pendingMeta;
    std::map<QString, Json> outbox;
    // The outbox keys of changes handed to the service at least once.
    std::set<QString> outboxSent;
    std::map<QString, FileEntry> files;
    qint64 nextFileSeq = 1;
};

// The meta write handed over as `number` is done (the mirror's lock held). When it was a
// batch's and failed, the mirror no longer shows it: the value before it comes back, or, when
// a later write is still on its way, that one now stands on the value before. Counters stay
// shown, so that a number handed out is never handed out again.
void settleMetaWrite(Mirrors& mirrors, const QString& key, quint64 number, bool takeBack)
{
    const auto entries = mirrors.pendingMeta.find(key);
    if (entries == mirrors.pendingMeta.end())
        return;
    const auto it = entries->second.find(number);
    if (it == entries->second.end())
        return;
    if (takeBack && !isCounterKey(key)) {
        if (const auto later = std::next(it); later != entries->second.end())
            later->second = it->second;
        else if (it->second)
            mirrors.meta[key] = *it->second;
        else
            mirrors.meta.erase(key);
    }
    entries->second.erase(it);
    if (entries->second.empty())
        mirrors.pendingMeta.erase(entries);
}

struct Salvage {
    std::map<QString, std::string> outbox;
    std::map<QString, std::string> counters;
};

// ---- rows of the pages a damaged log still holds ------------------------------------

// A varint of SQLite's record format at `p`, which it passes; none when it runs past `end`.
std::optional<quint64> recordVarint(const unsigned char*& p, const unsigned char* end)
{
    quint64 value = 0;
    for (int i = 0; i < 9; ++i) {
        if (p >= end)
            return std::nullopt;
        const unsigned char byte = *p++;
        if (i == 8)
            return (value << 8) | byte;
        value = (value << 7) | (byte & 0x7f);
        if (!(byte & 0x80))
            return value;
    }
    return std::nullopt;
}

struct RecordValue {
    enum class Kind { Null, Integer, Text, Other };
    Kind kind = Kind::Null;
    qint64 integer = 0;
    std::string text;
};

// The rows of a table's leaf page, each as its columns. Rows that spill onto overflow pages,
// and anything that does not parse, are left out: this reads pages no b-tree vouches for.
std::vector<std::vector<RecordValue>> leafRows(const QByteArray& page, unsigned number)
{
    std::vector<std::vector<RecordValue>> rows;
    constexpr int kUsable = SealedVfs::kPageSize - SealedVfs::kReservedBytes;
    constexpr quint64 kMaxLocal = kUsable - 35;
    if (page.size() < SealedVfs::kPageSize)
        return rows;
    const auto* base = reinterpret_cast<const unsigned char*>(page.constData());
    const unsigned char* end = base + kUsable;
    const int head = number == 1 ? 100 : 0;
    if (base[head] != 0x0D)
        return rows;
    const int cells = base[head + 3] << 8 | base[head + 4];
    for (int i = 0; i < cells && head + 8 + 2 * i + 2 <= kUsable; ++i) {
        const unsigned char* pointer = base + head + 8 + 2 * i;
        const int offset = pointer[0] << 8 | pointer[1];
        if (offset < head + 8 || offset >= kUsable)
            continue;
        const unsigned char* p = base + offset;
        const std::optional<quint64> size = recordVarint(p, end);
        if (!size || !recordVarint(p, end) || *size < 1 || *size > kMaxLocal || *size > quint64(end - p))
            continue;
        const unsigned char* payloadEnd = p + *size;
        const unsigned char* types = p;
        const std::optional<quint64> headerSize = recordVarint(types, payloadEnd);
        if (!headerSize || *headerSize < 1 || *headerSize > *size)
            continue;
        const unsigned char* typesEnd = p + *headerSize;
        const unsigned char* body = typesEnd;
        std::vector<RecordValue> row;
        bool whole = true;
        while (whole && types < typesEnd) {
            const std::optional<quint64> type = recordVarint(types, typesEnd);
            RecordValue value;
            quint64 length = 0;
            static constexpr int kIntegerBytes[] = {0, 1, 2, 3, 4, 6, 8};
            if (!type || *type == 10 || *type == 11) {
                whole = false;
                break;
            }
            if (*type >= 1 && *type <= 6) {
                value.kind = RecordValue::Kind::Integer;
                length = quint64(kIntegerBytes[*type]);
            } else if (*type == 7) {
                value.kind = RecordValue::Kind::Other;
                length = 8;
            } else if (*type == 8 || *type == 9) {
                value.kind = RecordValue::Kind::Integer;
                value.integer = qint64(*type - 8);
            } else if (*type >= 12) {
                value.kind = *type % 2 ? RecordValue::Kind::Text : RecordValue::Kind::Other;
                length = (*type - 12 - *type % 2) / 2;
            }
            if (length > quint64(payloadEnd - body)) {
                whole = false;
                break;
            }
            if (value.kind == RecordValue::Kind::Integer && length > 0) {
                quint64 bits = body[0] & 0x80 ? ~quint64(0) : 0;
                for (quint64 b = 0; b < length; ++b)
                    bits = (bits << 8) | body[b];
                value.integer = qint64(bits);
            } else if (value.kind == RecordValue::Kind::Text) {
                value.text.assign(reinterpret_cast<const char*>(body), size_t(length));
            }
            body += length;
            row.push_back(std::move(value));
        }
        if (whole)
            rows.push_back(std::move(row));
    }
    return rows;
}

bool isOutboxKey(const std::string& text)
{
    return text.size() == 12 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The opening job's outcome: a line for the sync log and what the user is told.
struct Opening {
    QString note;
    StoreNotice notice;
};

constexpr qint64 kLogFrameBytes = 24 + SealedVfs::kPageSize;

// The store's thread side: the connection and everything done with it.
class Engine {
public:
    Engine(QString folder, QString vfsName, const SealedVfs* vfs, QByteArray key, qint64 filesLimit, qint64 logLimit,
           Mirrors& mirrors)
        : m_folder(std::move(folder)), m_vfsName(std::move(vfsName)), m_vfs(vfs), m_plain(!vfs), m_key(std::move(key)),
          m_filesLimit(filesLimit), m_logLimit(logLimit), m_mirrors(mirrors)
    {}
    ~Engine() { close(); }

    bool fault = false;
    // Off for a read on the calling thread: a damaged page sends it to the store's thread.
    bool mayQuarantine = true;

    // The opening job: opens, moves a damaged store aside and salvages what it can.
    // Throws SqlFailure when the store stays unavailable.
    Opening open()
    {
        failIfFaulted();
        Opening out;
        // SQLite ends the log at its first bad frame, dropping whatever follows in silence:
        // right for the unfinished commit of a crash, a loss when whole commits follow.
        const QString logPath = m_folder + u'/' + kDatabaseName + u"-wal"_s;
        const SealedVfs::LogCheck log = m_vfs ? m_vfs->checkLog(logPath) : SealedVfs::checkPlainLog(logPath);
        const bool logDamaged = log.state == SealedVfs::LogCheck::State::Damaged;
        int rc = SQLITE_OK;
        if (logDamaged) {
            qCWarning(lcStore).noquote() << u"store log damaged: %1 commits after a bad frame cannot be replayed"_s.arg(
                log.lostCommits);
            rc = openForSalvage();
        } else {
            if (log.state == SealedVfs::LogCheck::State::TornTail)
                qCInfo(lcStore) << "the store log ends in an unfinished commit; it is dropped";
            rc = tryOpen();
        }
        const std::optional<int> counted = readPendingCount(m_folder);
        // The count read is never negative (readPendingCount refuses it), so it compares as a size.
        const bool changesMissing =
            !logDamaged && rc == SQLITE_OK && counted && static_cast<std::size_t>(*counted) > outboxSize();
        if (changesMissing)
            qCWarning(lcStore).noquote()
                << u"store opened with %1 of its %2 pending changes"_s.arg(outboxSize()).arg(*counted);
        if (logDamaged || changesMissing || (rc != SQLITE_OK && isDamage(rc))) {
            if (!logDamaged && !changesMissing)
                qCWarning(lcStore).noquote() << u"store damaged (%1)"_s.arg(QString::fromUtf8(sqlite3_errstr(rc)));
            Salvage salvage = salvageFrom();
            if (logDamaged)
                salvageLaterCommits(log, salvage);
            // Closed as found: a checkpoint now would write half a store into the database
            // and remove the log that holds the rest.
            closeWithoutWritingBack();
            const std::optional<QString> aside = moveAside(m_folder);
            if (!aside)
                throw SqlFailure(logDamaged ? SQLITE_IOERR_DATA : rc, "store: damaged and could not be moved aside");
            rc = tryOpen();
            if (rc != SQLITE_OK)
                throw SqlFailure(rc, std::string("store: ") + sqlite3_errstr(rc));
            restore(salvage);
            const int salvaged = int(salvage.outbox.size());
            out.note = u"moved aside to %1; %2 pending changes salvaged"_s.arg(*aside).arg(salvaged);
            if (logDamaged)
                out.note = u"log damaged, %1 commits unreadable: "_s.arg(log.lostCommits) + out.note;
            else if (changesMissing)
                out.note = u"pending changes missing: "_s + out.note;
            out.notice.kind = StoreNotice::Kind::Damaged;
            out.notice.folder = m_folder + u'/' + *aside;
            out.notice.salvaged = salvaged;
            if (counted)
                out.notice.unreadable = std::max(0, *counted - salvaged);
        } else if (rc != SQLITE_OK) {
            closeQuietly();
            throw SqlFailure(rc, std::string("store: ") + sqlite3_errstr(rc));
        }
        correctCounters();
        m_files = std::make_unique<SealedFiles>(m_folder + u'/' + kFilesFolder, m_key, m_plain);
        makePrivateFolder(m_folder + u'/' + kFilesFolder);
        sweepFiles();
        savePendingCount();
        return out;
    }

    // Before a commit that leaves the outbox with `count` changes: a lower count is written
    // first, so that a crash between the two never leaves a count above what the store holds.
    void lowerPendingCountTo(std::size_t count)
    {
        if (m_countSaved && *m_countSaved <= count)
            return;
        if (writePendingCount(m_folder, int(count)))
            m_countSaved = count;
    }

    std::size_t outboxSize() const
    {
        std::lock_guard lock(m_mirrors.mutex);
        return m_mirrors.outbox.size();
    }

    void close()
    {
        if (!m_db)
            return;
        sqlite3_exec(m_db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
        closeQuietly();
    }

    // After every job: the log written back once past its bound (SQLite's own bound is off,
    // see tryOpen), and the count of pending changes kept up to date.
    void afterJob()
    {
        if (!m_db)
            return;
        if (m_logFrames * kLogFrameBytes > m_logLimit) {
            try {
                execSql(m_db, "PRAGMA wal_checkpoint(TRUNCATE)");
                m_logFrames = 0;
            } catch (const std::exception& e) {
                qCWarning(lcStore).noquote() << u"store log not written back: %1"_s.arg(QString::fromUtf8(e.what()));
            }
        }
        savePendingCount();
    }

    void failIfFaulted()
    {
        if (fault) {
            fault = false;
            throw SqlFailure(SQLITE_IOERR, "store: disk I/O error");
        }
    }

    // Runs `body` in one transaction, synced fully or normally; rolls back on failure.
    template <typename F>
    void transact(bool full, F&& body)
    {
        setSynchronous(full);
        execSql(m_db, "BEGIN IMMEDIATE");
        try {
            body();
            failIfFaulted();
            execSql(m_db, "COMMIT");
        } catch (...) {
            if (!sqlite3_get_autocommit(m_db))
                sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }

    // Runs work on the answer cache. A damaged page there would fail every later write
    // that reaches it (new rows all go to the last page), and with them any batch that
    // patches the cache beside the outbox: the damaged table is put aside once, what of it
    // is readable copied to a fresh one, and the work tried again.
    template <typename F>
    auto withCache(F&& work) -> decltype(work())
    {
        try {
            return work();
        } catch (const SqlFailure& failure) {
            if (!isDamage(failure.code) || !mayQuarantine)
                throw;
            quarantineCache();
        }
        return work();
    }

    // --- cache

    // `bodyText`, when given, is the body's text as dumpJson writes it, stored as it is;
    // `readsInPlace`: its writer found it reads in place (StoreBatch::CacheTextPut).
    void putCache(const QString& storageKey, const Json& body, const QDateTime& storedAt,
                  const std::optional<QString>& etag, const std::string* bodyText = nullptr, bool readsInPlace = false)
    {
        // The entry {"body", "stored_at", "etag"} written member by member, the same text its
        // dump gives, without first copying the body into it.
        constexpr std::string_view head = "{\"body\":";
        // The members after the body: its time, the mark and a tag (quoted, each character
        // escaped at most six-fold): with room for them the text is made once, not once more
        // when it outgrows the body's length.
        constexpr std::size_t members = 96;
        std::string text;
        if (bodyText) {
            text.reserve(head.size() + bodyText->size() + members + (etag ? std::size_t(etag->size()) * 6 : 0));
            text += head;
            text += *bodyText;
        } else {
            text += head;
            dumpJson(body, text);
        }
        // Whether the body reads in place is asked once here, on the store's thread, rather
        // than by every reading of it: on a read that walk costs more than a third of the
        // parse, on a write a few hundredths of the write.
        const bool inPlace = readsInPlace || jsonReadsInPlace(std::string_view(text).substr(head.size()));
        text += ",\"stored_at\":";
        text += Json(json::toUtf8(storedAt.toUTC().toString(Qt::ISODateWithMs))).dump();
        if (inPlace)
            text += ",\"in_place\":true";
        if (etag) {
            text += ",\"etag\":";
            text += Json(json::toUtf8(*etag)).dump();
        }
        text += '}';
        // Rewritten in place: a replace would also take the key out of its index and put it back.
        Statement st(m_db, m_statements,
                     "INSERT INTO http_cache(key, value, chars) VALUES(?1, ?2, ?3) "
                     "ON CONFLICT(key) DO UPDATE SET value = excluded.value, chars = excluded.chars");
        st.bind(1, storageKey).bindHeld(2, text).bind(3, textLength(text)).run();
    }

    // {"body":<body>,"stored_at":...[,"in_place":true][,"etag":...]} as putCache writes it:
    // the body's text and the other members' text, from `"stored_at":` to the closing brace.
    // The last `,"stored_at":` is the entry's own: one inside the body comes before it, and
    // none can stand inside a string (its quotes would be escaped).
    static std::optional<std::pair<std::string_view, std::string_view>> splitEntry(std::string_view text)
    {
        constexpr std::string_view head = "{\"body\":";
        constexpr std::string_view rest = ",\"stored_at\":";
        if (!text.starts_with(head) || !text.ends_with('}'))
            return std::nullopt;
        const std::size_t at = text.rfind(rest);
        if (at == std::string_view::npos || at < head.size())
            return std::nullopt;
        return std::pair{text.substr(head.size(), at - head.size()), text.substr(at + 1)};
    }

    void deleteCache(const QString& storageKey)
    {
        Statement st(m_db, m_statements, "DELETE FROM http_cache WHERE key = ?1");
        st.bind(1, storageKey).run();
        m_freed = true;
    }

    // The entry's members but its body, read from `meta` (a tree's value or a view) into
    // `out`; false when the entry is no answer (then nothing of it is read). `inPlace`, when
    // asked, tells whether the store marked the body as one that reads in place.
    template <typename Value>
    static bool readEntryMeta(const Value& meta, QDateTime& storedAt, std::optional<QString>& etag,
                              bool* inPlace = nullptr)
    {
        if (!meta.is_object())
            return false;
        if (inPlace) {
            const auto mark = json::at(meta, "in_place");
            *inPlace = mark && mark->is_boolean() && json::truthOf(mark);
        }
        storedAt = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
        if (const auto at = json::at(meta, "stored_at"); at && at->is_string()) {
            const std::optional<QDateTime> parsed = json::parseIsoDate(json::textOf(at));
            if (parsed && parsed->isValid())
                storedAt = parsed->toUTC();
        }
        if (const auto tag = json::at(meta, "etag")) {
            if (!tag->is_string())
                return false;
            etag = json::textOf(tag);
        }
        return true;
    }
    // The same from the members' text splitEntry gives. As putCache writes them they are read
    // where they lie; any other text is read in place as the object it closes: a tree of them
    // cost each read a few blocks of the heap for two short texts.
    static bool readEntryMeta(std::string_view members, QDateTime& storedAt, std::optional<QString>& etag,
                              bool* inPlace = nullptr)
    {
        if (readWrittenMeta(members, storedAt, etag, inPlace))
            return true;
        const std::string meta = "{" + std::string(members);
        const std::optional<bool> read =
            readJsonText(meta, [&](const auto& object) { return readEntryMeta(object, storedAt, etag, inPlace); });
        return read && *read;
    }
    // The members exactly as putCache writes them: `"stored_at":"<time>"`, `,"in_place":true`
    // and `,"etag":"<tag>"` when there, the closing brace. Their texts are printable ASCII
    // without a backslash (a time always is; a tag with an escape or past ASCII is left to the
    // JSON reading), so what is read here is what that reading gives; false, nothing read,
    // for any other text. Reading them as JSON cost each cached read of a page of records
    // more than the lookup of its row.
    static bool readWrittenMeta(std::string_view members, QDateTime& storedAt, std::optional<QString>& etag,
                                bool* inPlace)
    {
        const auto take = [&](std::string_view word) {
            if (!members.starts_with(word))
                return false;
            members.remove_prefix(word.size());
            return true;
        };
        // A string's text up to its closing quote, the quote taken too.
        const auto plainText = [&](std::string_view& text) {
            const std::size_t end = members.find('"');
            if (end == std::string_view::npos)
                return false;
            text = members.substr(0, end);
            for (const char c : text) {
                const auto byte = static_cast<unsigned char>(c);
                if (byte < 0x20 || byte > 0x7E || byte == '\\')
                    return false;
            }
            members.remove_prefix(end + 1);
            return true;
        };
        std::string_view time;
        std::string_view tag;
        if (!take("\"stored_at\":\"") || !plainText(time))
            return false;
        const bool marked = take(",\"in_place\":true");
        const bool tagged = take(",\"etag\":\"");
        if ((tagged && !plainText(tag)) || members != "}")
            return false;
        if (inPlace)
            *inPlace = marked;
        const std::optional<QDateTime> parsed = json::parseIsoDate(QString::fromLatin1(time));
        storedAt = parsed && parsed->isValid() ? parsed->toUTC() : QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
        if (tagged)
            etag = QString::fromLatin1(tag);
        return true;
    }

    std::optional<CacheEntry> readCache(const QString& storageKey)
    {
        Statement st(m_db, m_statements, "SELECT value FROM http_cache WHERE key = ?1");
        st.bind(1, storageKey);
        if (!st.step())
            return std::nullopt;
        // Read where SQLite holds it, until the statement goes.
        const std::string_view text = st.view(0);
        Json entry;
        Json bodyValue;
        // Parsed inside the entry, the body would be copied whole as the entry's members grow
        // past it (an ordered object is a vector of members): an entry as putCache writes it is
        // parsed as its body and the rest apart; any other text is parsed whole.
        CacheEntry out;
        if (const auto parts = splitEntry(text)) {
            bodyValue = parseJson(parts->first);
            if (bodyValue.is_discarded() || bodyValue.is_null()
                || !readEntryMeta(parts->second, out.storedAt, out.etag))
                return std::nullopt;
            out.body = std::move(bodyValue);
            return out;
        }
        entry = parseJson(text);
        if (entry.is_object()) {
            if (const auto it = entry.find("body"); it != entry.end())
                bodyValue = std::move(*it);
        }
        if (bodyValue.is_null() || !readEntryMeta(entry, out.storedAt, out.etag))
            return std::nullopt;
        out.body = std::move(bodyValue);
        return out;
    }

    // As readCache, the body left as its text, unread but for an entry that is not in
    // putCache's form (then written again as dumpJson writes it).
    std::optional<CacheText> readCacheText(const QString& storageKey)
    {
        Statement st(m_db, m_statements, "SELECT value FROM http_cache WHERE key = ?1");
        st.bind(1, storageKey);
        if (!st.step())
            return std::nullopt;
        // Read where SQLite holds it, until the statement goes: the body is copied out once,
        // with the room past its end that lets every later reading of it read it there.
        const std::string_view text = st.view(0);
        CacheText out;
        if (const auto parts = splitEntry(text)) {
            if (!readEntryMeta(parts->second, out.storedAt, out.etag, &out.readsInPlace))
                return std::nullopt;
            out.body = paddedJsonText(parts->first);
            return out;
        }
        Json entry = parseJson(text);
        if (!entry.is_object())
            return std::nullopt;
        const auto it = entry.find("body");
        if (it == entry.end() || it->is_null())
            return std::nullopt;
        // Written again with the same room past its end as a body in putCache's form.
        out.body = paddedJsonText(dumpJson(*it));
        if (!readEntryMeta(entry, out.storedAt, out.etag))
            return std::nullopt;
        return out;
    }

    QStringList cacheKeys(const QString& prefix)
    {
        QStringList keys;
        Statement st(m_db, m_statements, "SELECT key FROM http_cache WHERE key >= ?1 ORDER BY key");
        st.bind(1, prefix);
        while (st.step()) {
            QString key = st.text(0);
            if (!key.startsWith(prefix))
                break;
            keys << key;
        }
        return keys;
    }

    // --- meta and outbox

    void putMeta(const QString& key, const std::optional<Json>& value)
    {
        if (!value) {
            Statement st(m_db, m_statements, "DELETE FROM meta WHERE key = ?1");
            st.bind(1, key).run();
            return;
        }
        const std::string text = dumpJson(*value);
        Statement st(m_db, m_statements, "INSERT OR REPLACE INTO meta(key, value, chars) VALUES(?1, ?2, ?3)");
        st.bind(1, key).bind(2, text).bind(3, textLength(text)).run();
    }

    // Rewriting a change keeps its sent mark.
    void putOutbox(const QString& key, const std::string& text)
    {
        Statement st(m_db, m_statements,
                     "INSERT INTO outbox(key, value, chars) VALUES(?1, ?2, ?3) "
                     "ON CONFLICT(key) DO UPDATE SET value = excluded.value, chars = excluded.chars");
        st.bind(1, key).bind(2, text).bind(3, textLength(text)).run();
    }

    void markOutboxSent(const QString& key)
    {
        Statement st(m_db, m_statements, "UPDATE outbox SET sent = 1 WHERE key = ?1");
        st.bind(1, key).run();
    }

    void deleteOutbox(const QString& key)
    {
        Statement st(m_db, m_statements, "DELETE FROM outbox WHERE key = ?1");
        st.bind(1, key).run();
        m_freed = true;
    }

    // --- files

    void writeFile(const QString& key, const QByteArray& bytes, qint64 now)
    {
        storeFile(key, bytes.size(), now, [&](const QString& storageKey) { return m_files->write(storageKey, bytes); });
    }

    void writeFileFrom(const QString& key, const QString& sourcePath, qint64 now)
    {
        const qint64 size = QFileInfo(sourcePath).size();
        storeFile(key, size, now,
                  [&](const QString& storageKey) { return m_files->writeFrom(storageKey, sourcePath); });
    }

    // Writes a file of `size` bytes through `write`, then indexes it, evicting the least recently
    // used beyond the bound. A file larger than the whole bound is not kept.
    void storeFile(const QString& key, qint64 size, qint64 now, const std::function<bool(const QString&)>& write)
    {
        if (size > m_filesLimit)
            return;
        const QString storageKey = LocalStore::storageKey(key);
        if (!write(storageKey))
            throw SqlFailure(SQLITE_IOERR, "store: file not written");
        FileEntry entry;
        entry.size = size;
        entry.at = now;
        entry.stored = now;
        std::vector<QString> victims;
        bool existed = false;
        {
            std::lock_guard lock(m_mirrors.mutex);
            const auto it = m_mirrors.files.find(key);
            existed = it != m_mirrors.files.end();
            entry.seq = existed ? it->second.seq : m_mirrors.nextFileSeq;
            qint64 total = entry.size;
            std::vector<std::pair<QString, FileEntry>> others;
            for (const auto& [k, e] : m_mirrors.files) {
                if (k != key) {
                    total += e.size;
                    others.emplace_back(k, e);
                }
            }
            std::stable_sort(others.begin(), others.end(), [](const auto& a, const auto& b) {
                return a.second.at != b.second.at ? a.second.at < b.second.at : a.second.seq < b.second.seq;
            });
            for (const auto& [k, e] : others) {
                if (total <= m_filesLimit)
                    break;
                victims.push_back(k);
                total -= e.size;
            }
        }
        try {
            transact(false, [&] {
                Statement put(m_db,
                              "INSERT OR REPLACE INTO files(key, size, at, stored, seq) VALUES(?1, ?2, ?3, ?4, ?5)");
                put.bind(1, key).bind(2, entry.size).bind(3, entry.at).bind(4, entry.stored).bind(5, entry.seq).run();
                Statement drop(m_db, "DELETE FROM files WHERE key = ?1");
                for (const QString& victim : victims) {
                    drop.bind(1, victim).run();
                    drop.reset();
                }
            });
        } catch (...) {
            // A file no row names is an orphan; one an older row names still holds that key's bytes.
            if (!existed)
                m_files->remove(storageKey);
            throw;
        }
        {
            std::lock_guard lock(m_mirrors.mutex);
            m_mirrors.files[key] = entry;
            if (!existed)
                ++m_mirrors.nextFileSeq;
            for (const QString& victim : victims)
                m_mirrors.files.erase(victim);
        }
        for (const QString& victim : victims)
            m_files->remove(LocalStore::storageKey(victim));
        if (!victims.empty())
            m_freed = true;
    }

    std::optional<QByteArray> readFile(const QString& key, qint64 now)
    {
        failIfFaulted();
        std::optional<QByteArray> bytes = m_files->read(LocalStore::storageKey(key));
        if (!bytes)
            return std::nullopt;
        std::optional<FileEntry> entry;
        {
            std::lock_guard lock(m_mirrors.mutex);
            const auto it = m_mirrors.files.find(key);
            if (it != m_mirrors.files.end())
                entry = it->second;
        }
        if (entry) {
            try {
                transact(false, [&] {
                    Statement st(m_db, "UPDATE files SET at = ?2 WHERE key = ?1");
                    st.bind(1, key).bind(2, now).run();
                });
                std::lock_guard lock(m_mirrors.mutex);
                const auto it = m_mirrors.files.find(key);
                if (it != m_mirrors.files.end())
                    it->second.at = now;
            } catch (const std::exception& e) {
                qCWarning(lcStore).noquote() << u"file access time not recorded: %1"_s.arg(QString::fromUtf8(e.what()));
            }
        }
        return bytes;
    }

    // --- whole store

    qint64 sizeBytes()
    {
        failIfFaulted();
        qint64 total = 0;
        {
            std::lock_guard lock(m_mirrors.mutex);
            for (const auto& [k, e] : m_mirrors.files)
                total += e.size;
        }
        Statement st(m_db, "SELECT (SELECT coalesce(sum(chars), 0) FROM http_cache) + "
                           "(SELECT coalesce(sum(chars), 0) FROM outbox)");
        if (st.step())
            total += st.integer(0);
        return total;
    }

    void clear(quint64 handedOverAt)
    {
        withCache([&] {
            clearRows(handedOverAt);
            return 0;
        });
        dropDamagedCaches();
        try {
            setSynchronous(false);
            execSql(m_db, "PRAGMA incremental_vacuum");
            execSql(m_db, "PRAGMA wal_checkpoint(TRUNCATE)");
        } catch (const std::exception& e) {
            qCWarning(lcStore).noquote() << u"store not compacted: %1"_s.arg(QString::fromUtf8(e.what()));
        }
    }

    void clearRows(quint64 handedOverAt)
    {
        transact(false, [&] {
            execSql(m_db, "DELETE FROM http_cache");
            execSql(m_db, "DELETE FROM files");
            execSql(m_db, "DELETE FROM meta WHERE substr(key, 1, 7) <> 'outbox_' "
                          "AND substr(key, 1, 15) <> 'provisional_seq' AND substr(key, 1, 7) <> 'session'");
        });
        {
            std::lock_guard lock(m_mirrors.mutex);
            m_mirrors.files.clear();
            for (auto it = m_mirrors.meta.begin(); it != m_mirrors.meta.end();) {
                const auto written = m_mirrors.metaWrittenAt.find(it->first);
                const bool newer = written != m_mirrors.metaWrittenAt.end() && written->second > handedOverAt;
                if (!keptByClearing(it->first) && !newer)
                    it = m_mirrors.meta.erase(it);
                else
                    ++it;
            }
            // A write handed over after the clearing stood on a value the clearing has now
            // removed: taken back, it leaves nothing.
            for (auto& [key, writes] : m_mirrors.pendingMeta)
                if (const auto first = writes.upper_bound(handedOverAt); first != writes.end() && !keptByClearing(key))
                    first->second.reset();
        }
        m_files->sweep({});
    }

    void quarantineCache()
    {
        const QString aside = u"damaged_cache_%1"_s.arg(QDateTime::currentMSecsSinceEpoch());
        qCWarning(lcStore).noquote() << u"answer cache damaged: put aside as %1"_s.arg(aside);
        const QByteArray rename = u"ALTER TABLE http_cache RENAME TO %1"_s.arg(aside).toUtf8();
        transact(false, [&] {
            execSql(m_db, rename.constData());
            execSql(m_db, kCreateCache);
        });
        // Each chunk is read outside a transaction: a read that meets the damaged page
        // rolls back the transaction it runs in. First from the start, then from the end.
        const QByteArray up = u"SELECT key, value, chars FROM %1 WHERE key > ?1 ORDER BY key LIMIT %2"_s.arg(aside)
                                  .arg(kSalvageChunk)
                                  .toUtf8();
        const QByteArray down =
            u"SELECT key, value, chars FROM %1 WHERE key > ?1 AND key < ?2 ORDER BY key DESC LIMIT %3"_s.arg(aside)
                .arg(kSalvageChunk)
                .toUtf8();
        struct Row {
            QString key;
            std::string value;
            qint64 chars;
        };
        const auto copy = [this](const std::vector<Row>& rows) {
            if (rows.empty())
                return;
            transact(false, [&] {
                Statement put(m_db, "INSERT OR IGNORE INTO http_cache(key, value, chars) VALUES(?1, ?2, ?3)");
                for (const Row& row : rows) {
                    put.bind(1, row.key).bind(2, row.value).bind(3, row.chars).run();
                    put.reset();
                }
            });
        };
        QString low;
        for (;;) {
            std::vector<Row> rows;
            bool damaged = false;
            try {
                Statement st(m_db, up.constData());
                st.bind(1, low);
                while (st.step())
                    rows.push_back({st.text(0), st.utf8(1), st.integer(2)});
            } catch (const SqlFailure&) {
                damaged = true;
            }
            copy(rows);
            if (!rows.empty())
                low = rows.back().key;
            if (!damaged && int(rows.size()) < kSalvageChunk)
                return;
            if (damaged)
                break;
        }
        std::optional<QString> high;
        for (;;) {
            std::vector<Row> rows;
            bool damaged = false;
            try {
                Statement st(m_db, down.constData());
                st.bind(1, low);
                if (high)
                    st.bind(2, *high);
                else
                    st.bind(2, QString(QChar(0xFFFF)));
                while (st.step())
                    rows.push_back({st.text(0), st.utf8(1), st.integer(2)});
            } catch (const SqlFailure&) {
                damaged = true;
            }
            copy(rows);
            if (!rows.empty())
                high = rows.back().key;
            if (damaged || int(rows.size()) < kSalvageChunk)
                return;
        }
    }

    // Tables of answers put aside go with the cached data, where their pages can be read.
    void dropDamagedCaches()
    {
        QStringList names;
        try {
            Statement st(
                m_db,
                "SELECT name FROM sqlite_schema WHERE type = 'table' AND name LIKE 'damaged\\_cache\\_%' ESCAPE '\\'");
            while (st.step())
                names << st.text(0);
        } catch (const std::exception&) {
        }
        for (const QString& name : names) {
            const QByteArray drop = u"DROP TABLE %1"_s.arg(name).toUtf8();
            try {
                transact(false, [&] { execSql(m_db, drop.constData()); });
                m_freed = true;
            } catch (const std::exception& e) {
                qCWarning(lcStore).noquote() << u"damaged answers not dropped: %1"_s.arg(QString::fromUtf8(e.what()));
            }
        }
    }

    // Between jobs: hands freed pages back to the file system.
    void idle()
    {
        if (!m_db || !m_freed)
            return;
        m_freed = false;
        try {
            const qint64 freePages = [this] {
                Statement count(m_db, "PRAGMA freelist_count");
                return count.step() ? count.integer(0) : 0;
            }();
            if (freePages > kVacuumFreePages) {
                setSynchronous(false);
                execSql(m_db, "PRAGMA incremental_vacuum");
            }
        } catch (const std::exception& e) {
            qCWarning(lcStore).noquote() << u"store not compacted: %1"_s.arg(QString::fromUtf8(e.what()));
        }
    }

    sqlite3* db() const { return m_db; }

private:
    void setSynchronous(bool full)
    {
        const int wanted = full ? 2 : 1;
        if (m_synchronous == wanted)
            return;
        execSql(m_db, full ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL");
        m_synchronous = wanted;
    }

    void closeQuietly()
    {
        m_statements.clear();
        if (m_db)
            sqlite3_close_v2(m_db);
        m_db = nullptr;
        m_synchronous = -1;
        m_logFrames = 0;
    }

    void closeWithoutWritingBack()
    {
        if (m_db)
            sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        closeQuietly();
    }

    // A connection to a store with a damaged log, only to read what it can: SQLite replays
    // the log up to the bad frame, and nothing is written (not even back at closing).
    int openForSalvage()
    {
        const QByteArray encoded = QFile::encodeName(m_folder + u'/' + kDatabaseName);
        const QByteArray vfs = m_vfsName.toUtf8();
        int rc = sqlite3_open_v2(encoded.constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                                 vfs.isEmpty() ? nullptr : vfs.constData());
        if (rc == SQLITE_OK) {
            sqlite3_extended_result_codes(m_db, 1);
            sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            rc = SealedVfs::prepareConnection(m_db);
        }
        if (rc != SQLITE_OK)
            qCWarning(lcStore).noquote() << u"nothing salvaged: %1"_s.arg(QString::fromUtf8(sqlite3_errstr(rc)));
        return rc;
    }

    static int onLogCommit(void* self, sqlite3*, const char*, int frames)
    {
        static_cast<Engine*>(self)->m_logFrames = frames;
        return SQLITE_OK;
    }

    void savePendingCount()
    {
        std::size_t count = 0;
        {
            std::lock_guard lock(m_mirrors.mutex);
            count = m_mirrors.outbox.size();
        }
        if (m_countSaved == count)
            return;
        if (writePendingCount(m_folder, int(count)))
            m_countSaved = count;
    }

    // Opens the database and reads meta, the outbox and the files index whole into the
    // mirrors. SQLITE_OK, or the failing code with the connection left open for salvage.
    int tryOpen()
    {
        const QString path = m_folder + u'/' + kDatabaseName;
        const QByteArray encoded = QFile::encodeName(path);
        // Created here so that the database and, after it, its logs are the user's alone.
        const int fd = ::open(encoded.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0)
            ::close(fd);
        const bool isNew = QFileInfo(path).size() == 0 && !QFileInfo::exists(path + u"-wal"_s);
        const QByteArray vfs = m_vfsName.toUtf8();
        int rc = sqlite3_open_v2(encoded.constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                                 vfs.isEmpty() ? nullptr : vfs.constData());
        if (rc != SQLITE_OK) {
            const int code = m_db ? sqlite3_extended_errcode(m_db) : rc;
            closeQuietly();
            return code ? code : rc;
        }
        sqlite3_extended_result_codes(m_db, 1);
        // The same settings and page layout unsealed, so the benchmark compares like with like.
        rc = SealedVfs::prepareConnection(m_db);
        if (rc != SQLITE_OK)
            return rc;
        // Our hook in place of SQLite's own write-back: past a bound of ours the log goes back
        // whole and is cut to nothing, between jobs rather than inside one.
        sqlite3_wal_hook(m_db, &Engine::onLogCommit, this);
        try {
            // Pages read stay unsealed in memory up to this bound (never on disk): a pull page
            // reads and rewrites a dossier's lists, megabytes of them, and SQLite's default of
            // 2 MB would unseal them again on every page and spill a large batch into the log
            // before its commit. Pages are taken only as they are read.
            execSql(m_db, "PRAGMA cache_size=-32768");
            transact(true, [&] {
                execSql(m_db, kCreateCache);
                execSql(m_db, "CREATE TABLE IF NOT EXISTS outbox(key TEXT PRIMARY KEY, value TEXT NOT NULL, "
                              "chars INTEGER NOT NULL, sent INTEGER NOT NULL DEFAULT 0)");
                execSql(m_db, "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT NOT NULL, "
                              "chars INTEGER NOT NULL)");
                execSql(m_db, "CREATE TABLE IF NOT EXISTS drafts(key TEXT PRIMARY KEY, value TEXT NOT NULL, "
                              "chars INTEGER NOT NULL)");
                execSql(m_db, "CREATE TABLE IF NOT EXISTS files(key TEXT PRIMARY KEY, size INTEGER NOT NULL, "
                              "at INTEGER NOT NULL, stored INTEGER NOT NULL, seq INTEGER NOT NULL)");
            });
            // The vacuum mode is kept in the first page, which the write-ahead log has already
            // written by now: a new database takes it through one (empty, so cheap) vacuum.
            if (isNew) {
                const bool incremental = [this] {
                    Statement mode(m_db, "PRAGMA auto_vacuum");
                    return mode.step() && mode.integer(0) == 2;
                }();
                if (!incremental) {
                    execSql(m_db, "PRAGMA auto_vacuum=INCREMENTAL");
                    execSql(m_db, "VACUUM");
                }
            }
            std::map<QString, Json> meta;
            std::map<QString, Json> outbox;
            std::set<QString> sent;
            std::map<QString, FileEntry> files;
            qint64 nextSeq = 1;
            Statement metaRows(m_db, "SELECT key, value FROM meta ORDER BY key");
            while (metaRows.step()) {
                Json value = parseJson(metaRows.utf8(1));
                if (!value.is_discarded())
                    meta.emplace(metaRows.text(0), std::move(value));
            }
            Statement outboxRows(m_db, "SELECT key, value, sent FROM outbox ORDER BY key");
            while (outboxRows.step()) {
                Json value = parseJson(outboxRows.utf8(1));
                if (!value.is_object())
                    continue;
                if (outboxRows.integer(2) != 0)
                    sent.insert(outboxRows.text(0));
                outbox.emplace(outboxRows.text(0), std::move(value));
            }
            Statement fileRows(m_db, "SELECT key, size, at, stored, seq FROM files");
            while (fileRows.step()) {
                FileEntry e{fileRows.integer(1), fileRows.integer(2), fileRows.integer(3), fileRows.integer(4)};
                // A damaged row's numbers must not overflow the sums and counters built on
                // them: a size counts within what a disk holds, a sequence leaves room to go on.
                e.size = std::clamp<qint64>(e.size, 0, kLargestFileRow);
                e.seq = std::clamp<qint64>(e.seq, 0, kLargestFileRow);
                files.emplace(fileRows.text(0), e);
                nextSeq = std::max(nextSeq, e.seq + 1);
            }
            std::lock_guard lock(m_mirrors.mutex);
            m_mirrors.meta = std::move(meta);
            m_mirrors.outbox = std::move(outbox);
            m_mirrors.outboxSent = std::move(sent);
            m_mirrors.files = std::move(files);
            m_mirrors.nextFileSeq = nextSeq;
        } catch (const SqlFailure& e) {
            return e.code;
        } catch (const std::exception&) {
            return SQLITE_NOMEM;
        }
        return SQLITE_OK;
    }

    // Reads what it can of the outbox and the counters of a damaged store: each list from
    // both ends, so rows past a damaged page are found from the other side.
    Salvage salvageFrom()
    {
        Salvage out;
        if (!m_db)
            return out;
        const auto scan = [this](const char* sql, std::map<QString, std::string>& into) {
            try {
                Statement st(m_db, sql);
                while (st.step()) {
                    const std::string value = st.utf8(1);
                    into.emplace(st.text(0), value);
                }
            } catch (const std::exception&) {
            }
        };
        scan("SELECT key, value FROM outbox ORDER BY key ASC", out.outbox);
        scan("SELECT key, value FROM outbox ORDER BY key DESC", out.outbox);
        scan("SELECT key, value FROM meta WHERE key = 'outbox_sequence'", out.counters);
        scan("SELECT key, value FROM meta WHERE key = 'outbox_temp_id'", out.counters);
        scan(
            "SELECT key, value FROM meta WHERE key >= 'provisional_seq|' AND key < 'provisional_seq}' ORDER BY key ASC",
            out.counters);
        scan("SELECT key, value FROM meta WHERE key >= 'provisional_seq|' AND key < 'provisional_seq}' ORDER BY key "
             "DESC",
             out.counters);
        for (auto it = out.outbox.begin(); it != out.outbox.end();) {
            if (parseJson(it->second).is_object())
                ++it;
            else
                it = out.outbox.erase(it);
        }
        return out;
    }

    // The commits the replay cannot reach are still readable page by page: the last
    // version of a leaf of the outbox holds the changes queued in them, and one of meta the
    // counters. Rows are told apart by their shape (the outbox's four columns and twelve-digit
    // keys, meta's counter keys); a later version of a row wins over the replayed one.
    void salvageLaterCommits(const SealedVfs::LogCheck& log, Salvage& salvage)
    {
        using Kind = RecordValue::Kind;
        for (const auto& [number, page] : log.laterPages) {
            for (const std::vector<RecordValue>& row : leafRows(page, number)) {
                if (row.size() == 4 && row[0].kind == Kind::Text && isOutboxKey(row[0].text)
                    && row[1].kind == Kind::Text && row[2].kind == Kind::Integer && row[3].kind == Kind::Integer) {
                    if (parseJson(row[1].text).is_object())
                        salvage.outbox[QString::fromStdString(row[0].text)] = row[1].text;
                } else if (row.size() == 3 && row[0].kind == Kind::Text && row[1].kind == Kind::Text
                           && row[2].kind == Kind::Integer) {
                    const QString key = QString::fromUtf8(row[0].text);
                    if (isCounterKey(key))
                        salvage.counters[key] = row[1].text;
                }
            }
        }
    }

    void restore(const Salvage& salvage)
    {
        if (salvage.outbox.empty() && salvage.counters.empty())
            return;
        transact(true, [&] {
            // Whether a salvaged change reached the service is unknown: it counts as sent, so
            // later edits queue beside it instead of folding into something already applied.
            for (const auto& [key, text] : salvage.outbox) {
                putOutbox(key, text);
                markOutboxSent(key);
            }
            for (const auto& [key, text] : salvage.counters) {
                Statement st(m_db, m_statements, "INSERT OR REPLACE INTO meta(key, value, chars) VALUES(?1, ?2, ?3)");
                st.bind(1, key).bind(2, text).bind(3, textLength(text)).run();
            }
        });
        std::lock_guard lock(m_mirrors.mutex);
        for (const auto& [key, text] : salvage.outbox) {
            m_mirrors.outbox[key] = parseJson(text);
            m_mirrors.outboxSent.insert(key);
        }
        for (const auto& [key, text] : salvage.counters) {
            Json value = parseJson(text);
            if (!value.is_discarded())
                m_mirrors.meta[key] = std::move(value);
        }
    }

    // A counter write that was lost must not hand out a number again: the sequence is at
    // least the largest outbox key, the temporary id at most the smallest held.
    void correctCounters()
    {
        std::optional<Json> sequence;
        std::optional<Json> tempId;
        {
            std::lock_guard lock(m_mirrors.mutex);
            const auto readCounter = [this](const QString& key) -> std::int64_t {
                const auto it = m_mirrors.meta.find(key);
                return it == m_mirrors.meta.end() ? 0 : integerOf(it->second).value_or(0);
            };
            const std::int64_t storedSequence = readCounter(u"outbox_sequence"_s);
            const std::int64_t storedTemp = readCounter(u"outbox_temp_id"_s);
            std::int64_t largest = storedSequence;
            std::int64_t smallest = storedTemp;
            for (const auto& [key, record] : m_mirrors.outbox) {
                if (const auto n = json::parseInteger(key))
                    largest = std::max(largest, *n);
                if (const Json* temp = json::at(record, "temp_id")) {
                    if (const auto t = integerOf(*temp))
                        smallest = std::min(smallest, *t);
                }
            }
            if (largest != storedSequence)
                sequence = Json(largest);
            if (smallest != storedTemp)
                tempId = Json(smallest);
        }
        if (!sequence && !tempId)
            return;
        transact(true, [&] {
            if (sequence)
                putMeta(u"outbox_sequence"_s, sequence);
            if (tempId)
                putMeta(u"outbox_temp_id"_s, tempId);
        });
        std::lock_guard lock(m_mirrors.mutex);
        if (sequence)
            m_mirrors.meta[u"outbox_sequence"_s] = *sequence;
        if (tempId)
            m_mirrors.meta[u"outbox_temp_id"_s] = *tempId;
    }

    // Files no index row names are removed, and rows whose file is gone are dropped.
    void sweepFiles()
    {
        QSet<QString> kept;
        std::vector<QString> lost;
        {
            std::lock_guard lock(m_mirrors.mutex);
            for (const auto& [key, e] : m_mirrors.files) {
                const QString storageKey = LocalStore::storageKey(key);
                if (QFileInfo::exists(m_files->pathFor(storageKey)))
                    kept.insert(storageKey);
                else
                    lost.push_back(key);
            }
        }
        m_files->sweep(kept);
        if (lost.empty())
            return;
        transact(false, [&] {
            Statement drop(m_db, "DELETE FROM files WHERE key = ?1");
            for (const QString& key : lost) {
                drop.bind(1, key).run();
                drop.reset();
            }
        });
        std::lock_guard lock(m_mirrors.mutex);
        for (const QString& key : lost)
            m_mirrors.files.erase(key);
    }

    QString m_folder;
    QString m_vfsName;
    const SealedVfs* m_vfs;
    bool m_plain;
    QByteArray m_key;
    qint64 m_filesLimit;
    qint64 m_logLimit;
    Mirrors& m_mirrors;
    sqlite3* m_db = nullptr;
    StatementCache m_statements; // of m_db
    qint64 m_logFrames = 0;
    std::optional<std::size_t> m_countSaved;
    std::unique_ptr<SealedFiles> m_files;
    int m_synchronous = -1;
    bool m_freed = false;
};

// ---- the store's thread --------------------------------------------------------------

void resumeOnLoop(std::coroutine_handle<> handle)
{
    QCoreApplication* app = QCoreApplication::instance();
    Q_ASSERT(app);
    QMetaObject::invokeMethod(
        app, [handle]() { handle.resume(); }, Qt::QueuedConnection);
}

struct Unit {};

// One job's outcome, awaited on the event loop.
template <typename T>
struct JobState {
    std::mutex mutex;
    bool done = false;
    std::coroutine_handle<> waiter;
    std::optional<T> value;
    std::exception_ptr error;

    void finish()
    {
        std::coroutine_handle<> handle;
        {
            std::lock_guard lock(mutex);
            done = true;
            handle = waiter;
        }
        if (handle)
            resumeOnLoop(handle);
    }
};

void logFailure(const char* what, const std::exception& e)
{
    qCWarning(lcStore).noquote() << u"%1: %2"_s.arg(QString::fromLatin1(what), QString::fromUtf8(e.what()));
}

template <typename T>
struct JobAwaiter {
    std::shared_ptr<JobState<T>> state;
    bool await_ready()
    {
        std::lock_guard lock(state->mutex);
        return state->done;
    }
    bool await_suspend(std::coroutine_handle<> handle)
    {
        std::lock_guard lock(state->mutex);
        if (state->done)
            return false;
        state->waiter = handle;
        return true;
    }
    T await_resume()
    {
        if (state->error)
            std::rethrow_exception(state->error);
        return std::move(*state->value);
    }

    // The same job for a caller that only logs its failure and answers `fallback` then (the
    // reads that count as misses, the writes whose failure nobody is told of).
    struct Logged {
        JobAwaiter job;
        const char* what;
        T fallback;
        bool await_ready() { return job.await_ready(); }
        bool await_suspend(std::coroutine_handle<> handle) { return job.await_suspend(handle); }
        T await_resume()
        {
            try {
                return job.await_resume();
            } catch (const std::exception& e) {
                logFailure(what, e);
            }
            return std::move(fallback);
        }
    };
    Logged orLogged(const char* what, T fallback = T()) { return Logged{*this, what, std::move(fallback)}; }
};

class Worker {
public:
    explicit Worker(std::unique_ptr<Engine> engine) : m_engine(std::move(engine))
    {
        m_thread = std::thread([this] { loop(); });
    }
    // Finishes every queued job, then checkpoints and closes.
    ~Worker()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }

    void post(std::function<void(Engine&)> job)
    {
        {
            std::lock_guard lock(m_mutex);
            m_jobs.push_back(std::move(job));
        }
        m_wake.notify_one();
    }

    // Runs `read` on the calling thread when the store's thread has no job running or waiting,
    // so that it sees every write handed over before it, as a queued read would; false when
    // it did not run. The store's thread waits meanwhile: the connection is used by one
    // thread at a time.
    bool runHere(const std::function<void(Engine&)>& read)
    {
        {
            std::unique_lock lock(m_mutex);
            // A job just answered leaves the thread a moment of bookkeeping (the caller may
            // be resumed by that very answer): waited for, briefly, and never for a job.
            if (m_busy && m_tail && m_jobs.empty())
                m_free.wait_for(lock, kTailWait, [this] { return !m_busy || !m_jobs.empty(); });
            if (m_busy || !m_jobs.empty())
                return false;
            m_busy = true;
        }
        // The thread is given back even when the read throws, or no job would ever run again.
        // It is woken only when a job came meanwhile (or the store closes): waking it for
        // nothing cost each read two switches of thread, a twentieth of a cached read.
        struct GiveBack {
            Worker* worker;
            ~GiveBack()
            {
                bool waiting = false;
                {
                    std::lock_guard lock(worker->m_mutex);
                    worker->m_busy = false;
                    waiting = worker->m_stop || !worker->m_jobs.empty();
                }
                if (waiting)
                    worker->m_wake.notify_one();
            }
        } giveBack{this};
        read(*m_engine);
        return true;
    }

private:
    void loop()
    {
        for (;;) {
            std::function<void(Engine&)> job;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return !m_busy && (m_stop || !m_jobs.empty()); });
                if (m_jobs.empty())
                    break;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
                m_busy = true;
            }
            job(*m_engine);
            bool idle = false;
            {
                std::lock_guard lock(m_mutex);
                m_tail = true;
            }
            m_engine->afterJob();
            {
                std::lock_guard lock(m_mutex);
                idle = m_jobs.empty();
            }
            if (idle)
                m_engine->idle();
            {
                std::lock_guard lock(m_mutex);
                m_busy = false;
                m_tail = false;
            }
            m_free.notify_all();
        }
        m_engine->close();
    }

    std::unique_ptr<Engine> m_engine;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void(Engine&)>> m_jobs;
    bool m_stop = false;
    bool m_busy = false;            // a job (or a read on the calling thread) has the connection
    bool m_tail = false;            // ... and that job has answered: only bookkeeping is left
    std::condition_variable m_free; // m_busy went off
    static constexpr std::chrono::microseconds kTailWait{500};
    std::thread m_thread;
};

} // namespace

// ---- the store -------------------------------------------------------------------------

struct LocalStore::Impl {
    bool available = false;
    // Set while the store waits for its key: how to open it once the keychain gives it.
    std::optional<LocalStoreOptions> awaitingKey;
    bool askingKey = false;
    qint64 filesLimit = 0;
    QString filesFolder;
    QString note;
    StoreNotice notice;
    Now now;
    Mirrors mirrors;
    std::unique_ptr<QLockFile> lock;
    std::unique_ptr<SealedVfs> vfs;
    std::unique_ptr<Worker> worker;

    // The connection closes before its file system goes, and both before the lock.
    ~Impl()
    {
        worker.reset();
        vfs.reset();
        lock.reset();
    }

    qint64 nowMs() const { return nowFrom(now).toMSecsSinceEpoch(); }

    // Hands a job to the store's thread; its value or failure is awaited with JobAwaiter.
    template <typename T, typename F>
    JobAwaiter<T> submit(F body)
    {
        return submitJob<T>(std::move(body), takeJobFault());
    }

    // A read served on the calling thread when the store's thread is idle (Worker::runHere),
    // sparing the trip there and back (tens of microseconds, more than a small read takes);
    // else handed over as submit does. The answer is ready at once when served here. A read
    // that meets a damaged page goes to the store's thread, which puts the cache aside.
    template <typename T, typename F>
    JobAwaiter<T> read(F body)
    {
        const bool fault = takeJobFault();
        if (!fault) {
            auto state = std::make_shared<JobState<T>>();
            bool damaged = false;
            const bool ran = worker->runHere([&](Engine& engine) {
                engine.mayQuarantine = false;
                try {
                    state->value.emplace(body(engine));
                } catch (const SqlFailure& failure) {
                    damaged = isDamage(failure.code);
                    state->error = std::current_exception();
                } catch (...) {
                    state->error = std::current_exception();
                }
                engine.mayQuarantine = true;
            });
            if (ran && !damaged) {
                state->done = true;
                return JobAwaiter<T>{state};
            }
        }
        return submitJob<T>(std::move(body), fault);
    }

    template <typename T, typename F>
    JobAwaiter<T> submitJob(F body, bool fault)
    {
        auto state = std::make_shared<JobState<T>>();
        auto shared = std::make_shared<F>(std::move(body));
        worker->post([state, shared, fault](Engine& engine) {
            engine.fault = fault;
            try {
                if constexpr (std::is_same_v<T, Unit>) {
                    (*shared)(engine);
                    state->value.emplace();
                } else {
                    state->value.emplace((*shared)(engine));
                }
            } catch (...) {
                state->error = std::current_exception();
            }
            engine.fault = false;
            state->finish();
        });
        return JobAwaiter<T>{state};
    }

    // Shows a meta write in the mirror from the moment it is handed over; gives its hand-over
    // number, which settleMetaWrite is told once the write is done.
    quint64 mirrorMeta(const QString& key, const std::optional<Json>& value)
    {
        std::lock_guard lock(mirrors.mutex);
        const auto shown = mirrors.meta.find(key);
        std::optional<Json> before = shown == mirrors.meta.end() ? std::nullopt : std::optional<Json>(shown->second);
        if (value)
            mirrors.meta[key] = *value;
        else
            mirrors.meta.erase(key);
        const quint64 number = ++mirrors.handOvers;
        mirrors.metaWrittenAt[key] = number;
        mirrors.pendingMeta[key].emplace(number, std::move(before));
        return number;
    }

    // The record under key as the mirror shows it now, with every field of fields over it.
    Json mergedMeta(const QString& key, const Json& fields)
    {
        std::lock_guard lock(mirrors.mutex);
        const auto shown = mirrors.meta.find(key);
        Json record = shown != mirrors.meta.end() && shown->second.is_object() ? shown->second : Json::object();
        if (fields.is_object())
            for (auto it = fields.begin(); it != fields.end(); ++it)
                record[it.key()] = *it;
        return record;
    }
};

LocalStore::LocalStore(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}
LocalStore::~LocalStore() = default;

std::shared_ptr<LocalStore> LocalStore::unavailable(StoreNotice notice)
{
    auto impl = std::make_unique<Impl>();
    impl->notice = std::move(notice);
    return std::shared_ptr<LocalStore>(new LocalStore(std::move(impl)));
}

void LocalStore::failJobForTesting(int nth) { g_jobFault.store(std::max(0, nth)); }

int LocalStore::pendingJobFaultForTesting() { return g_jobFault.load(); }

namespace {

// The store key from the keychain, from where an earlier version kept it, or a new one.
// None when the keychain did not answer or a new key could not be kept: the store then
// stays closed, whatever is on disk untouched, until it is asked again (openWithKey); then
// `unanswered` is set, which a folder that failed leaves unset. `note` tells what was moved
// aside.
QCoro::Task<std::optional<QByteArray>> obtainKey(LocalStoreOptions options, QString* note, StoreNotice* notice,
                                                 bool* unanswered)
{
    const std::optional<SecretRead> read =
        co_await withTimeLimit(options.secrets->readChecked(LocalStore::kKeyName), options.keyReadLimit);
    if (!read || read->status == SecretRead::Status::Failed) {
        qCWarning(lcStore) << "the keychain did not answer; the offline store waits for it";
        *unanswered = true;
        co_return std::nullopt;
    }
    std::optional<QByteArray> key;
    if (read->status == SecretRead::Status::Found)
        key = decodeStoreKey(read->value);
    const std::optional<QString> legacy =
        options.preferences ? options.preferences->string(LocalStore::kKeyName) : std::nullopt;
    if (key) {
        // A copy left in the preferences is a secret in clear: the keychain has the key.
        if (legacy)
            options.preferences->remove(LocalStore::kKeyName);
        co_return key;
    }
    if (legacy) {
        if (std::optional<QByteArray> old = decodeStoreKey(*legacy)) {
            const bool moved = co_await options.secrets->write(LocalStore::kKeyName, *legacy);
            // Kept in the preferences until the keychain holds it, or the store is lost.
            if (moved)
                options.preferences->remove(LocalStore::kKeyName);
            else
                qCWarning(lcStore) << "the store key could not be moved to the keychain";
            co_return old;
        }
    }
    if (storeExists(options.folder)) {
        // What is there was sealed with a key we no longer have: keep it aside, never overwrite it.
        const std::optional<int> counted = readPendingCount(options.folder);
        const std::optional<QString> aside = moveAside(options.folder);
        if (!aside) {
            qCWarning(lcStore) << "a store without its key could not be moved aside";
            co_return std::nullopt;
        }
        *note = u"no store key in the keychain: moved aside to %1"_s.arg(*aside);
        if (counted)
            *note += u"; %1 pending changes unreadable"_s.arg(*counted);
        notice->kind = StoreNotice::Kind::KeyLost;
        notice->folder = options.folder + u'/' + *aside;
        notice->unreadable = counted;
    }
    const QByteArray fresh = sealing::randomBytes(kKeyBytes);
    const QString encoded = QString::fromLatin1(fresh.toBase64());
    const bool written = co_await options.secrets->write(LocalStore::kKeyName, encoded);
    if (!written) {
        qCWarning(lcStore) << "a new store key could not be kept in the keychain";
        *unanswered = true;
        co_return std::nullopt;
    }
    co_return fresh;
}

} // namespace

QCoro::Task<std::shared_ptr<LocalStore>> LocalStore::bootstrap(LocalStoreOptions options)
{
    try {
        if (options.folder.isEmpty() || !options.secrets)
            co_return unavailable();
        // A folder that cannot be written is named as what it is, so the user can mend it.
        const auto closedFor = [&](const QString& where) {
            QString detail;
            const StoreNotice::Kind kind = folderProblem(where, &detail);
            // Nothing found wrong with the folder: the failure logged before is the cause.
            if (const QString cause = problemText(kind, detail); !cause.isEmpty())
                qCWarning(lcStore).noquote() << u"the offline store stays closed: %1"_s.arg(cause);
            StoreNotice notice;
            if (kind != StoreNotice::Kind::None) {
                notice.kind = kind;
                notice.folder = options.folder;
            }
            return unavailable(std::move(notice));
        };
        makePrivateFolder(options.folder);
        if (!QFileInfo(options.folder).isDir())
            co_return closedFor(QFileInfo(options.folder).absolutePath());
        auto impl = std::make_unique<Impl>();
        impl->now = options.now;
        impl->lock = std::make_unique<QLockFile>(options.folder + u'/' + kLockName);
        impl->lock->setStaleLockTime(0);
        if (!impl->lock->tryLock(0)) {
            if (impl->lock->error() != QLockFile::LockFailedError)
                co_return closedFor(options.folder);
            qCWarning(lcStore) << "the offline store is in use by another instance";
            co_return unavailable();
        }
        QFile::setPermissions(options.folder + u'/' + kLockName, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QString keyNote;
        StoreNotice keyNotice;
        bool unanswered = false;
        const std::optional<QByteArray> key = co_await obtainKey(options, &keyNote, &keyNotice, &unanswered);
        if (!key) {
            std::shared_ptr<LocalStore> closed = unavailable();
            // The folder's lock goes with `impl` here, free for the next try.
            if (unanswered)
                closed->d->awaitingKey = options;
            co_return closed;
        }
        QString vfsName = QString::fromUtf8(options.baseVfs ? options.baseVfs : "");
        if (!options.plain) {
            impl->vfs = std::make_unique<SealedVfs>(*key, options.baseVfs);
            vfsName = QString::fromUtf8(impl->vfs->name());
        }
        impl->filesLimit = options.filesLimit;
        impl->filesFolder = options.folder + u'/' + kFilesFolder;
        auto engine = std::make_unique<Engine>(options.folder, vfsName, impl->vfs.get(), *key, options.filesLimit,
                                               options.logLimit, impl->mirrors);
        impl->worker = std::make_unique<Worker>(std::move(engine));
        std::optional<Opening> opened;
        try {
            Opening opening = co_await impl->submit<Opening>([](Engine& e) { return e.open(); });
            opened = std::move(opening);
        } catch (const std::exception& e) {
            logFailure("the offline store could not be opened", e);
        }
        if (!opened) {
            // The connection and its lock go first: the check writes in the folder.
            impl.reset();
            co_return closedFor(options.folder);
        }
        impl->available = true;
        QStringList notes;
        if (!keyNote.isEmpty())
            notes << keyNote;
        if (!opened->note.isEmpty())
            notes << opened->note;
        impl->note = notes.join(u"; "_s);
        impl->notice = keyNotice.kind != StoreNotice::Kind::None ? keyNotice : opened->notice;
        if (!impl->note.isEmpty())
            qCInfo(lcStore).noquote() << impl->note;
        co_return std::shared_ptr<LocalStore>(new LocalStore(std::move(impl)));
    } catch (const std::exception& e) {
        logFailure("the offline store could not be opened", e);
    }
    co_return unavailable();
}

bool LocalStore::available() const { return d->available; }
bool LocalStore::waitsForKey() const { return !d->available && d->awaitingKey.has_value(); }

QCoro::Task<bool> LocalStore::openWithKey()
{
    if (!waitsForKey() || d->askingKey)
        co_return d->available;
    d->askingKey = true;
    const LocalStoreOptions options = *d->awaitingKey;
    std::shared_ptr<LocalStore> opened = co_await bootstrap(options);
    // The store that waited takes the outcome's state whole (its connection, lock and
    // mirrors); the outcome goes with what this one held, which is nothing open.
    d->askingKey = false;
    if (opened->available() || !opened->waitsForKey())
        std::swap(d, opened->d);
    co_return d->available;
}
QString LocalStore::openingNote() const { return d->note; }
StoreNotice LocalStore::notice() const { return d->notice; }

// ---- keys

QString LocalStore::cacheKey(const QString& scope, const QString& path, const QMap<QString, QString>& query)
{
    QStringList items;
    for (auto it = query.constBegin(); it != query.constEnd(); ++it)
        items << encodeQueryComponent(it.key()) + u'=' + encodeQueryComponent(it.value());
    return scope + u"|GET|"_s + path + u'|' + items.join(u'&');
}

QString LocalStore::storageKey(const QString& key)
{
    bool ascii = true;
    for (const QChar c : key) {
        if (c.unicode() >= 128) {
            ascii = false;
            break;
        }
    }
    if (ascii && key.size() <= kStorageKeyLimit)
        return key;
    QString head = key.left(kStorageKeyHead);
    for (QChar& c : head) {
        if (c.unicode() >= 128)
            c = u'_';
    }
    std::uint64_t first = 7;
    std::uint64_t second = 11;
    constexpr std::uint64_t kMask = (std::uint64_t(1) << 30) - 1;
    for (const unsigned char byte : key.toUtf8()) {
        first = (first * 31 + byte) & kMask;
        second = (byte + second * 131) & kMask;
    }
    return head + u'#' + QString::number(first, 16) + QString::number(second, 16);
}

QMap<QString, QString> LocalStore::queryOfKey(const QString& key)
{
    return decodeQuery(key.mid(key.lastIndexOf(u'|') + 1));
}

// ---- answer cache

QCoro::Task<void> LocalStore::writeCache(QString key, Json body, std::optional<QDateTime> storedAt,
                                         std::optional<QString> etag)
{
    if (!d->available)
        co_return;
    const QDateTime at = storedAt && storedAt->isValid() ? *storedAt : nowFrom(d->now);
    // The store's thread only reads the body; it is freed here, on the thread that made it
    // (freeing thousands of small blocks from another thread costs more than coding them).
    const Json* held = &body;
    auto job = d->submit<Unit>([sk = storageKey(key), held, at, etag](Engine& e) {
        e.withCache([&] {
            e.transact(false, [&] { e.putCache(sk, *held, at, etag); });
            return 0;
        });
        return Unit{};
    });
    auto logged = job.orLogged("cached answer not stored");
    co_await logged;
}

QCoro::Task<void> LocalStore::writeCacheText(QString key, std::string body, std::optional<QDateTime> storedAt,
                                             std::optional<QString> etag)
{
    if (!d->available)
        co_return;
    const QDateTime at = storedAt && storedAt->isValid() ? *storedAt : nowFrom(d->now);
    const std::string* held = &body;
    auto job = d->submit<Unit>([sk = storageKey(key), held, at, etag](Engine& e) {
        e.withCache([&] {
            e.transact(false, [&] { e.putCache(sk, Json(), at, etag, held); });
            return 0;
        });
        return Unit{};
    });
    auto logged = job.orLogged("cached answer not stored");
    co_await logged;
}

QCoro::Task<std::optional<CacheEntry>> LocalStore::readCache(QString key)
{
    if (!d->available)
        co_return std::nullopt;
    auto job = d->read<std::optional<CacheEntry>>([sk = storageKey(key)](Engine& e) {
        e.failIfFaulted();
        return e.withCache([&] { return e.readCache(sk); });
    });
    auto logged = job.orLogged("cached answer unreadable");
    std::optional<CacheEntry> entry = co_await logged;
    co_return entry;
}

QCoro::Task<std::optional<CacheText>> LocalStore::readCacheText(QString key)
{
    if (!d->available)
        co_return std::nullopt;
    auto job = d->read<std::optional<CacheText>>([sk = storageKey(key)](Engine& e) {
        e.failIfFaulted();
        return e.withCache([&] { return e.readCacheText(sk); });
    });
    auto logged = job.orLogged("cached answer unreadable");
    std::optional<CacheText> entry = co_await logged;
    co_return entry;
}

QCoro::Task<std::vector<std::pair<QString, CacheEntry>>> LocalStore::readCacheMany(QStringList keys)
{
    using Entries = std::vector<std::pair<QString, CacheEntry>>;
    if (!d->available)
        co_return Entries{};
    auto job = d->submit<Entries>([keys](Engine& e) {
        e.failIfFaulted();
        return e.withCache([&] {
            Entries out;
            for (const QString& key : keys) {
                if (std::optional<CacheEntry> entry = e.readCache(storageKey(key)))
                    out.emplace_back(key, std::move(*entry));
            }
            return out;
        });
    });
    auto logged = job.orLogged("cached answers unreadable");
    Entries entries = co_await logged;
    co_return entries;
}

QCoro::Task<std::vector<std::pair<QString, CacheText>>> LocalStore::readCacheTexts(QStringList keys)
{
    using Texts = std::vector<std::pair<QString, CacheText>>;
    if (!d->available)
        co_return Texts{};
    auto job = d->submit<Texts>([keys](Engine& e) {
        e.failIfFaulted();
        return e.withCache([&] {
            Texts out;
            for (const QString& key : keys) {
                if (std::optional<CacheText> entry = e.readCacheText(storageKey(key)))
                    out.emplace_back(key, std::move(*entry));
            }
            return out;
        });
    });
    auto logged = job.orLogged("cached answers unreadable");
    Texts texts = co_await logged;
    co_return texts;
}

QCoro::Task<void> LocalStore::deleteCache(QString key)
{
    if (!d->available)
        co_return;
    auto job = d->submit<Unit>([sk = storageKey(key)](Engine& e) {
        e.withCache([&] {
            e.transact(false, [&] { e.deleteCache(sk); });
            return 0;
        });
        return Unit{};
    });
    auto logged = job.orLogged("cached answer not deleted");
    co_await logged;
}

QCoro::Task<QStringList> LocalStore::cacheKeys(QString prefix)
{
    if (!d->available)
        co_return QStringList();
    auto job = d->read<QStringList>([prefix](Engine& e) {
        e.failIfFaulted();
        return e.withCache([&] { return e.cacheKeys(prefix); });
    });
    auto logged = job.orLogged("cache keys unreadable");
    QStringList keys = co_await logged;
    co_return keys;
}

QCoro::Task<std::vector<QStringList>> LocalStore::cacheKeysMany(QStringList prefixes)
{
    if (!d->available)
        co_return std::vector<QStringList>(std::size_t(prefixes.size()));
    auto job = d->submit<std::vector<QStringList>>([prefixes](Engine& e) {
        e.failIfFaulted();
        return e.withCache([&] {
            std::vector<QStringList> out;
            out.reserve(std::size_t(prefixes.size()));
            for (const QString& prefix : prefixes)
                out.push_back(e.cacheKeys(prefix));
            return out;
        });
    });
    auto logged = job.orLogged("cache keys unreadable");
    std::vector<QStringList> keys = co_await logged;
    keys.resize(std::size_t(prefixes.size())); // none at all when the job failed
    co_return keys;
}

// ---- meta

void LocalStore::writeMeta(const QString& key, std::optional<Json> value)
{
    if (!d->available)
        return;
    if (key == kFilesIndexKey) {
        // The index is kept by the store itself, one row per file.
        qCWarning(lcStore) << "the files index is not written through meta";
        return;
    }
    const quint64 number = d->mirrorMeta(key, value);
    const bool full = isCounterKey(key);
    // A single write that fails stays shown (its caller is not told and goes on with it).
    auto job = d->submit<Unit>([key, value = std::move(value), full, number, mirrors = &d->mirrors](Engine& e) {
        const auto settle = [&] {
            std::lock_guard lock(mirrors->mutex);
            settleMetaWrite(*mirrors, key, number, false);
        };
        try {
            e.transact(full, [&] { e.putMeta(key, value); });
        } catch (...) {
            settle();
            throw;
        }
        settle();
        return Unit{};
    });
    launch(
        [job]() mutable -> QCoro::Task<void> {
            auto logged = job.orLogged("meta value not stored");
            co_await logged;
        },
        u"meta write"_s);
}

std::optional<Json> LocalStore::readMeta(const QString& key) const
{
    if (!d->available)
        return std::nullopt;
    if (key == kFilesIndexKey) {
        Json index = filesIndex();
        if (index.empty())
            return std::nullopt;
        return index;
    }
    std::lock_guard lock(d->mirrors.mutex);
    const auto it = d->mirrors.meta.find(key);
    if (it == d->mirrors.meta.end())
        return std::nullopt;
    return it->second;
}

QStringList LocalStore::metaKeys(const QString& prefix) const
{
    QStringList keys;
    if (!d->available)
        return keys;
    std::lock_guard lock(d->mirrors.mutex);
    bool indexListed = d->mirrors.files.empty() || !kFilesIndexKey.startsWith(prefix);
    for (auto it = d->mirrors.meta.lower_bound(prefix); it != d->mirrors.meta.end(); ++it) {
        if (!it->first.startsWith(prefix))
            break;
        if (!indexListed && kFilesIndexKey < it->first) {
            keys << kFilesIndexKey;
            indexListed = true;
        }
        keys << it->first;
    }
    if (!indexListed)
        keys << kFilesIndexKey;
    return keys;
}

// ---- outbox

QCoro::Task<void> LocalStore::writeOutbox(QString storeKey, Json record)
{
    StoreBatch batch;
    batch.outboxPuts.emplace_back(std::move(storeKey), std::move(record));
    co_await commit(std::move(batch));
}

QCoro::Task<void> LocalStore::deleteOutbox(QString storeKey)
{
    StoreBatch batch;
    batch.outboxDeletes.push_back(std::move(storeKey));
    co_await commit(std::move(batch));
}

std::vector<std::pair<QString, Json>> LocalStore::readOutbox() const
{
    std::vector<std::pair<QString, Json>> out;
    if (!d->available)
        return out;
    std::lock_guard lock(d->mirrors.mutex);
    out.reserve(d->mirrors.outbox.size());
    for (const auto& [key, record] : d->mirrors.outbox)
        out.emplace_back(key, record);
    return out;
}

std::vector<OutboxRow> LocalStore::readOutboxRows() const
{
    std::vector<OutboxRow> out;
    if (!d->available)
        return out;
    std::lock_guard lock(d->mirrors.mutex);
    out.reserve(d->mirrors.outbox.size());
    for (const auto& [key, record] : d->mirrors.outbox)
        out.push_back(OutboxRow{key, record, d->mirrors.outboxSent.count(key) > 0});
    return out;
}

QCoro::Task<void> LocalStore::commit(StoreBatch batch)
{
    if (!d->available)
        throw StoreError("the offline store is unavailable");
    if (batch.empty())
        co_return;
    bool full = !batch.outboxPuts.empty() || !batch.outboxDeletes.empty() || !batch.outboxSent.empty();
    const QDateTime now = nowFrom(d->now);
    for (auto& put : batch.cachePuts) {
        if (!put.storedAt.isValid())
            put.storedAt = now;
    }
    for (auto& put : batch.cacheTextPuts) {
        if (!put.storedAt.isValid())
            put.storedAt = now;
    }
    for (auto& [key, fields] : batch.metaMerges)
        batch.metaWrites.emplace_back(key, d->mergedMeta(key, fields));
    batch.metaMerges.clear();
    std::erase_if(batch.metaWrites, [](const auto& write) { return write.first == kFilesIndexKey; });
    std::vector<std::pair<QString, quint64>> handedOver;
    for (const auto& [key, value] : batch.metaWrites) {
        full = full || isCounterKey(key);
        handedOver.emplace_back(key, d->mirrorMeta(key, value));
    }
    Mirrors* mirrors = &d->mirrors;
    // Read where it lies and freed here, like a cached answer's body (writeCache).
    auto job = d->submit<Unit>([held = &batch, full, mirrors, handedOver = std::move(handedOver)](Engine& e) {
        const auto settle = [&](bool failed) {
            std::lock_guard lock(mirrors->mutex);
            for (const auto& [key, number] : handedOver)
                settleMetaWrite(*mirrors, key, number, failed);
        };
        const StoreBatch& batch = *held;
        std::vector<std::pair<QString, std::string>> outboxTexts;
        for (const auto& [key, record] : batch.outboxPuts)
            outboxTexts.emplace_back(key, dumpJson(record));
        if (!batch.outboxDeletes.empty() || !batch.outboxPuts.empty()) {
            // What the outbox will hold: each key the batch touches, present or not after it.
            std::map<QString, bool> touched;
            for (const auto& [key, record] : batch.outboxPuts)
                touched[key] = record.is_object();
            for (const QString& key : batch.outboxDeletes)
                touched[key] = false;
            std::size_t after = 0;
            {
                std::lock_guard lock(mirrors->mutex);
                after = mirrors->outbox.size();
                for (const auto& [key, present] : touched) {
                    const bool held = mirrors->outbox.count(key) > 0;
                    if (held && !present)
                        --after;
                    else if (!held && present)
                        ++after;
                }
            }
            e.lowerPendingCountTo(after);
        }
        const auto apply = [&] {
            e.transact(full, [&] {
                for (const auto& put : batch.cachePuts)
                    e.putCache(storageKey(put.key), put.body, put.storedAt, put.etag);
                for (const auto& put : batch.cacheTextPuts)
                    e.putCache(storageKey(put.key), Json(), put.storedAt, put.etag, &put.body, put.readsInPlace);
                for (const QString& key : batch.cacheDeletes)
                    e.deleteCache(storageKey(key));
                for (const auto& [key, text] : outboxTexts)
                    e.putOutbox(key, text);
                for (const QString& key : batch.outboxSent)
                    e.markOutboxSent(key);
                for (const QString& key : batch.outboxDeletes)
                    e.deleteOutbox(key);
                for (const auto& [key, value] : batch.metaWrites)
                    e.putMeta(key, value);
            });
            return 0;
        };
        try {
            if (batch.cachePuts.empty() && batch.cacheTextPuts.empty() && batch.cacheDeletes.empty())
                apply();
            else
                e.withCache(apply);
        } catch (...) {
            settle(true);
            throw;
        }
        settle(false);
        std::lock_guard lock(mirrors->mutex);
        for (const auto& [key, record] : batch.outboxPuts) {
            if (record.is_object())
                mirrors->outbox[key] = record;
            else
                mirrors->outbox.erase(key);
        }
        for (const QString& key : batch.outboxSent)
            if (mirrors->outbox.count(key))
                mirrors->outboxSent.insert(key);
        for (const QString& key : batch.outboxDeletes) {
            mirrors->outbox.erase(key);
            mirrors->outboxSent.erase(key);
        }
        return Unit{};
    });
    std::exception_ptr failure;
    try {
        co_await job;
    } catch (const std::exception& e) {
        logFailure("changes not stored", e);
        failure = std::current_exception();
    }
    if (failure)
        throw StoreError("the offline store could not store the changes");
}

// ---- files

QCoro::Task<void> LocalStore::writeFile(QString key, QByteArray bytes)
{
    if (!d->available)
        co_return;
    const qint64 now = d->nowMs();
    auto job = d->submit<Unit>([key, bytes = std::move(bytes), now](Engine& e) {
        e.writeFile(key, bytes, now);
        return Unit{};
    });
    auto logged = job.orLogged("file not stored");
    co_await logged;
}

QCoro::Task<void> LocalStore::writeFileFrom(QString key, QString sourcePath)
{
    if (!d->available)
        co_return;
    const qint64 now = d->nowMs();
    auto job = d->submit<Unit>([key, sourcePath, now](Engine& e) {
        e.writeFileFrom(key, sourcePath, now);
        return Unit{};
    });
    auto logged = job.orLogged("file not stored");
    co_await logged;
}

QCoro::Task<std::optional<QByteArray>> LocalStore::readFile(QString key)
{
    if (!d->available)
        co_return std::nullopt;
    const qint64 now = d->nowMs();
    auto job = d->submit<std::optional<QByteArray>>([key, now](Engine& e) { return e.readFile(key, now); });
    auto logged = job.orLogged("file unreadable");
    std::optional<QByteArray> bytes = co_await logged;
    co_return bytes;
}

qint64 LocalStore::filesLimit() const { return d->filesLimit; }

std::optional<QString> LocalStore::downloadPath() const
{
    if (!d->available || !QDir().mkpath(d->filesFolder)
        || ::chmod(QFile::encodeName(d->filesFolder).constData(), 0700) != 0)
        return std::nullopt;
    try {
        return d->filesFolder + u"/.tmp-download-"_s + QString::fromLatin1(sealing::randomBytes(8).toHex());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool LocalStore::hasFile(const QString& key) const
{
    if (!d->available)
        return false;
    std::lock_guard lock(d->mirrors.mutex);
    return d->mirrors.files.count(key) > 0;
}

QStringList LocalStore::fileKeys(const QString& prefix) const
{
    QStringList keys;
    if (!d->available)
        return keys;
    std::vector<std::pair<qint64, QString>> ordered;
    {
        std::lock_guard lock(d->mirrors.mutex);
        for (const auto& [key, e] : d->mirrors.files) {
            if (key.startsWith(prefix))
                ordered.emplace_back(e.seq, key);
        }
    }
    std::sort(ordered.begin(), ordered.end());
    for (auto& [seq, key] : ordered)
        keys << std::move(key);
    return keys;
}

std::optional<QDateTime> LocalStore::fileStoredAt(const QString& key) const
{
    if (!d->available)
        return std::nullopt;
    std::lock_guard lock(d->mirrors.mutex);
    const auto it = d->mirrors.files.find(key);
    if (it == d->mirrors.files.end())
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(it->second.stored);
}

Json LocalStore::filesIndex() const
{
    Json index = Json::object();
    if (!d->available)
        return index;
    std::vector<std::pair<qint64, std::pair<QString, FileEntry>>> ordered;
    {
        std::lock_guard lock(d->mirrors.mutex);
        for (const auto& [key, e] : d->mirrors.files)
            ordered.push_back({e.seq, {key, e}});
    }
    std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [seq, item] : ordered) {
        Json entry = Json::object();
        entry["size"] = item.second.size;
        entry["at"] = item.second.at;
        entry["stored"] = item.second.stored;
        index[json::toUtf8(item.first)] = std::move(entry);
    }
    return index;
}

qint64 LocalStore::filesBytes() const
{
    if (!d->available)
        return 0;
    std::lock_guard lock(d->mirrors.mutex);
    qint64 total = 0;
    for (const auto& [key, e] : d->mirrors.files)
        total += e.size;
    return total;
}

// ---- whole store

QCoro::Task<qint64> LocalStore::sizeBytes()
{
    if (!d->available)
        co_return 0;
    auto job = d->submit<qint64>([](Engine& e) { return e.sizeBytes(); });
    auto logged = job.orLogged("store size unreadable");
    const qint64 size = co_await logged;
    co_return size;
}

QCoro::Task<void> LocalStore::clearCachedData()
{
    if (!d->available)
        co_return;
    quint64 handedOverAt = 0;
    {
        std::lock_guard lock(d->mirrors.mutex);
        handedOverAt = d->mirrors.handOvers;
    }
    auto job = d->submit<Unit>([handedOverAt](Engine& e) {
        e.clear(handedOverAt);
        return Unit{};
    });
    std::exception_ptr failure;
    try {
        co_await job;
    } catch (const std::exception& e) {
        logFailure("cached data not cleared", e);
        failure = std::current_exception();
    }
    if (failure)
        throw StoreError("the offline store could not clear its cached data");
}

void LocalStore::close()
{
    if (!d->available)
        return;
    d->available = false;
    // The worker finishes what was handed over, then writes the log back and closes.
    d->worker.reset();
    d->vfs.reset();
    d->lock.reset();
}

QCoro::Task<void> LocalStore::flush()
{
    if (!d->available)
        co_return;
    auto job = d->submit<Unit>([](Engine&) { return Unit{}; });
    try {
        co_await job;
    } catch (const std::exception&) {
    }
}

} // namespace kv
