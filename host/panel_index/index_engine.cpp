/*
 * Keeps a searchable local copy of the dossiers' documents, bank lines and imports in an SQLite
 * database, with the fetched files beside it under keys made from the row ids. A sync opens the
 * index, walks the service's pages dossier by dossier into one table and its full-text twin,
 * prunes the rows no longer listed, then downloads the waiting documents and adds their words.
 * Searches read the full-text table joined to the rows, and a hit with a stored document carries
 * the row id that the file reader takes. The connection, the keys and the run flag are shared
 * without a lock here, so calls that use them must not overlap. Closing has to come before the
 * folder is wiped or the file system layer under the connection is replaced.
 */
#include "panel_index/index_engine.h"

#include "offline/sealed_files.h"
#include "offline/sealed_vfs.h"
#include "panel_index/index_rank.h"
#include "panel_index/index_text.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSet>
#include <QStorageInfo>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <variant>

using namespace Qt::StringLiterals;

namespace kv::panel_index {

namespace {

Q_LOGGING_CATEGORY(lcIndex, "kv.panel.index")

const QString kFilesFolder = u"files"_s;
// Reported as the last error in the closing figures of a run when a page could not be fetched.
const QString kNetworkError = u"réseau"_s;
// These go to the service as they stand, and store() picks its field mapping by them: "documents"
// and "bank" have their own branches and anything else is read as an import, so a fourth name here
// needs a branch there.
constexpr std::array<const char*, 3> kFetchKinds{"documents", "bank", "imports"};
// The groups a hit can be shown under. Kinds of documents come from the service and are stored
// unchecked; search() puts a kind missing from this list under "sale".
const QStringList kGroups{u"sale"_s, u"purchase"_s, u"credit_note"_s, u"bank"_s, u"import"_s, u"message"_s, u"cloud"_s};
// Texts of one item past this are cut: a page is bounded by its reader, a field by us.
constexpr qsizetype kMaxFieldChars = 64 * 1024;
// A service whose cursors never end would otherwise hold the worker for good.
constexpr int kMaxPagesPerKind = 100'000;
const char* const kCacheTag = "Signature: 8a477f597d28d172789f06886806bc55\n"
                              "# This file marks the offline index of the Kestravon quick panel as a cache.\n";

// SQLite's extended codes hold the primary code in their low byte: 267, a corrupt virtual table,
// gives 267 & 0xff = 11, SQLITE_CORRUPT. SQLITE_IOERR_DATA is compared whole, since its primary
// code is that of every I/O error and a passing one must not cost the index.
bool isDamage(int code)
{
    const int primary = code & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || code == SQLITE_IOERR_DATA;
}

// Row 42 gives "row:42". Writing, reading, removing and sweeping must agree on this form: were it
// changed, the next sweep would find none of the stored documents among the names to keep.
QString storageKey(qint64 rowid) { return u"row:"_s + QString::number(rowid); }

using Value = std::variant<std::monostate, QString, qint64, double>;

// Missing text becomes NULL, while text that is present but empty stays an empty string.
Value textValue(const std::optional<QString>& text) { return text ? Value(*text) : Value(); }
Value realValue(std::optional<double> number) { return number ? Value(*number) : Value(); }

// One prepared statement with its parameters bound in order; finalized when it goes.
class Statement {
public:
    Statement(sqlite3* db, const char* sql, std::initializer_list<Value> values = {})
    {
        // A statement that fails to compile, or a value that fails to bind, leaves a null handle:
        // step() then answers SQLITE_ERROR and run() false, so callers need no separate check
        // after construction.
        if (!db || sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr) != SQLITE_OK) {
            sqlite3_finalize(m_statement);
            m_statement = nullptr;
            return;
        }
        // SQLite numbers its parameters from 1.
        int at = 1;
        for (const Value& value : values) {
            int rc = SQLITE_OK;
            if (const auto* text = std::get_if<QString>(&value)) {
                const QByteArray utf8 = text->toUtf8();
                // SQLITE_TRANSIENT makes SQLite take its own copy, which is needed because the
                // UTF-8 buffer dies at the end of this branch, before the statement runs.
                rc = sqlite3_bind_text64(m_statement, at, utf8.constData(), sqlite3_uint64(utf8.size()),
                                         SQLITE_TRANSIENT, SQLITE_UTF8);
            } else if (const auto* integer = std::get_if<qint64>(&value)) {
                rc = sqlite3_bind_int64(m_statement, at, *integer);
            } else if (const auto* real = std::get_if<double>(&value)) {
                rc = sqlite3_bind_double(m_statement, at, *real);
            } else {
                rc = sqlite3_bind_null(m_statement, at);
            }
            if (rc != SQLITE_OK) {
                sqlite3_finalize(m_statement);
                m_statement = nullptr;
                return;
            }
            ++at;
        }
    }
    ~Statement() { sqlite3_finalize(m_statement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return m_statement != nullptr; }
    // SQLITE_ROW, SQLITE_DONE or the failing code.
    int step() { return m_statement ? sqlite3_step(m_statement) : SQLITE_ERROR; }
    // True only for a statement that finishes without giving a row, so it suits writes and not
    // SELECTs.
    bool run() { return step() == SQLITE_DONE; }

    // The column readers are valid only after step() has returned SQLITE_ROW, and until the next
    // step.
    std::optional<QString> text(int column) const
    {
        if (sqlite3_column_type(m_statement, column) == SQLITE_NULL)
            return std::nullopt;
        // The text is asked for before its length: the first call may convert the value to UTF-8,
        // and the byte count must be that of the converted text.
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
        return QString::fromUtf8(bytes, sqlite3_column_bytes(m_statement, column));
    }
    qint64 integer(int column) const { return sqlite3_column_int64(m_statement, column); }
    std::optional<double> real(int column) const
    {
        if (sqlite3_column_type(m_statement, column) == SQLITE_NULL)
            return std::nullopt;
        return sqlite3_column_double(m_statement, column);
    }

private:
    sqlite3_stmt* m_statement = nullptr;
};

// --- the items of a page, read as the service gives them --------------------------------

std::optional<QString> jsonText(const Json& item, const char* key)
{
    const auto it = item.find(key);
    if (it == item.end() || !it->is_string())
        return std::nullopt;
    const std::string& text = it->get_ref<const std::string&>();
    // The bytes are bounded before decoding, so a huge field is not converted whole. 65536 UTF-16
    // units take at most 3 bytes each, 196608 in all, so this first cut at 262144 bytes does not
    // shorten what the exact cut below would keep.
    QString read = QString::fromUtf8(text.data(), qsizetype(std::min<std::size_t>(text.size(), kMaxFieldChars * 4)));
    if (read.size() > kMaxFieldChars)
        read.truncate(kMaxFieldChars);
    return composed(read);
}

std::optional<double> jsonReal(const Json& item, const char* key)
{
    const auto it = item.find(key);
    if (it == item.end() || !it->is_number())
        return std::nullopt;
    return it->get<double>();
}

// A whole number with its fraction dropped; none for what is not a number or does not fit.
std::optional<qint64> jsonInteger(const Json& value)
{
    if (value.is_number_integer())
        return value.get<qint64>();
    if (value.is_number_unsigned())
        return value.get<quint64>() <= quint64(std::numeric_limits<qint64>::max())
                   ? std::optional<qint64>(qint64(value.get<quint64>()))
                   : std::nullopt;
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // These bounds lie just inside the range of 64 bits, outside which the conversion is
        // undefined. NaN fails both comparisons and gives none; 12.9 gives 12 and -2.7 gives -2.
        if (number >= -9.2e18 && number <= 9.2e18)
            return qint64(number);
    }
    return std::nullopt;
}

// A missing key and a value that is not a number both give none, so the caller cannot tell them
// apart.
std::optional<qint64> jsonInteger(const Json& item, const char* key)
{
    const auto it = item.find(key);
    return it == item.end() ? std::nullopt : jsonInteger(*it);
}

// The full-text body: the row's own text and the text of its stored document.
std::optional<QString> indexedBody(const std::optional<QString>& body, const std::optional<QString>& documentText)
{
    QStringList parts;
    if (body && !body->isEmpty())
        parts << *body;
    if (documentText && !documentText->isEmpty())
        parts << *documentText;
    // With nothing to join, the row's own text goes back as it came, which keeps NULL and empty
    // distinct.
    if (parts.isEmpty())
        return body;
    return parts.join(u'\n');
}

// At most `limit` bytes of UTF-8, cut between characters.
QString capUtf8(const QString& text, qsizetype limit)
{
    // The cut drops trailing continuation bytes, then the lead byte they belonged to. "abcdé" is 6
    // bytes: cut at 5 it ends on the lead byte of é, which goes, leaving "abcd". A multi-byte
    // character that ends exactly at the limit goes too, so the result may be a few bytes shorter
    // than allowed.
    QByteArray utf8 = text.toUtf8();
    if (utf8.size() <= limit)
        return text;
    utf8.truncate(limit);
    while (!utf8.isEmpty() && (uchar(utf8.back()) & 0xC0) == 0x80)
        utf8.chop(1);
    if (!utf8.isEmpty() && uchar(utf8.back()) >= 0xC0)
        utf8.chop(1);
    return QString::fromUtf8(utf8);
}

// Service-given addresses are fetched without the token: https, or http to this machine
// (the test service).
bool allowedAddress(const QUrl& url)
{
    if (url.scheme() == u"https"_s)
        return true;
    if (url.scheme() != u"http"_s)
        return false;
    const QString host = url.host();
    return host == u"localhost"_s || host == u"::1"_s || host.startsWith(u"127."_s);
}

// From the steady clock, so that a change of the system time neither blocks nor hurries the
// publishing. The value has meaning only as a difference from another one.
qint64 nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

const QString IndexEngine::kDatabaseName = u"index.db"_s;

// One item between the service's JSON and the table. An empty optional is stored as NULL.
struct IndexEngine::Row {
    QString kind;
    qint64 remoteId = 0;
    std::optional<QString> title, party, number, date, status, text, fileUrl;
    std::optional<double> amount;
};

IndexEngine::IndexEngine(IndexEngineOptions options)
    : m_options(std::move(options)), m_counts(std::make_unique<PhraseCounts>())
{
    if (!m_options.freeBytes)
        m_options.freeBytes = [](const QString& folder) {
            // A volume that cannot be examined counts as having no room, which keeps
            // downloadFiles() from fetching.
            QStorageInfo volume(folder);
            return volume.isValid() ? volume.bytesAvailable() : qint64(0);
        };
}

// Closes while the members still live: the connection uses the file system layer and the phrase
// counts they own.
IndexEngine::~IndexEngine() { close(); }

// May be called when nothing is open. It leaves the keys and the file system layer in place, so
// that open() can compare the keys and use the layer again.
void IndexEngine::close()
{
    if (m_db)
        sqlite3_close_v2(m_db);
    m_db = nullptr;
    m_files.reset();
    m_counts->clear();
}

void IndexEngine::ensureFolder() const
{
    // One call makes both folders, as the second lies in the first. The modes are set at each
    // opening, so a folder that already existed with wider permissions is narrowed. Failures are
    // not reported here; they show when the database cannot be opened.
    const QString folder = m_options.folder;
    QDir().mkpath(folder + u'/' + kFilesFolder);
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    ::chmod(QFile::encodeName(folder + u'/' + kFilesFolder).constData(), 0700);
    const QByteArray tag = QFile::encodeName(folder + u"/CACHEDIR.TAG"_s);
    // O_EXCL makes this fail when the tag exists, which leaves the present one alone. The index
    // does not depend on the tag: it tells the backup tools that honour it to pass over the
    // folder.
    const int fd = ::open(tag.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        const qsizetype length = qsizetype(std::strlen(kCacheTag));
        [[maybe_unused]] const ssize_t written = ::write(fd, kCacheTag, size_t(length));
        ::close(fd);
    }
}

// Removes the folder itself with all below it, so ensureFolder() must run before the next opening,
// and the connection must be closed first.
void IndexEngine::wipeFolder() { QDir(m_options.folder).removeRecursively(); }

int IndexEngine::openDatabase()
{
    const QString path = m_options.folder + u'/' + kDatabaseName;
    // A log whose bad frame hides whole commits behind it is damage, like a bad page.
    const QString logPath = path + u"-wal"_s;
    const SealedVfs::LogCheck log = m_vfs ? m_vfs->checkLog(logPath) : SealedVfs::checkPlainLog(logPath);
    if (log.state == SealedVfs::LogCheck::State::Damaged)
        return SQLITE_IOERR_DATA;
    const QByteArray encoded = QFile::encodeName(path);
    // Made here, private, before SQLite: its log takes the database's permissions.
    const int fd = ::open(encoded.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
    // Without SQLITE_OPEN_CREATE, a file that could not be made above ends in an error here
    // instead of being created with default permissions. SQLITE_OPEN_NOMUTEX leaves it to the
    // callers to use the connection from one thread at a time.
    int rc = sqlite3_open_v2(encoded.constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                             m_vfs ? m_vfs->name() : m_options.baseVfs);
    // SQLite usually hands back a connection even when opening fails. It gives the more precise
    // code, and stays in m_db for open() to close.
    if (rc != SQLITE_OK)
        return m_db ? sqlite3_extended_errcode(m_db) : rc;
    // From here on steps return whole codes. isDamage() needs them to tell SQLITE_IOERR_DATA from
    // other I/O errors.
    sqlite3_extended_result_codes(m_db, 1);
    // Functions belong to one connection, so the ranking is registered at each opening. When that
    // fails the index still works: search() falls back to the ranking built into FTS5.
    m_ranked = registerRank(m_db, m_counts.get());
    rc = SealedVfs::prepareConnection(m_db);
    if (rc != SQLITE_OK)
        return sqlite3_extended_errcode(m_db) ? sqlite3_extended_errcode(m_db) : rc;
    // The key check: the schema lives in page 1, sealed like every other.
    Statement check(m_db, "SELECT count(*) FROM sqlite_master");
    // If the statement could not be compiled, step() knows only SQLITE_ERROR, so the failing code
    // is taken from the connection.
    rc = check.step();
    return rc == SQLITE_ROW ? SQLITE_OK : sqlite3_extended_errcode(m_db);
}

bool IndexEngine::createSchema()
{
    // In file_state, 0 means no document, 1 waiting for download, 2 stored, 3 given up. The
    // full-text table has no triggers: its rowid is items.id, and each write to one table must be
    // matched in the other by hand. Its body is column 3, which search() names by number for the
    // snippet. IF NOT EXISTS leaves existing tables as they are, so a column added here does not
    // reach an index already on disk.
    return exec("PRAGMA cache_size=-2000")
           && exec("CREATE TABLE IF NOT EXISTS items("
                   // Ids are never given twice: a document sealed under an id cannot turn up
                   // as the document of a later row.
                   "id INTEGER PRIMARY KEY AUTOINCREMENT, dossier TEXT NOT NULL, kind TEXT NOT NULL, "
                   "remote_id INTEGER NOT NULL, title TEXT, party TEXT, number TEXT, date TEXT, amount REAL, "
                   "status TEXT, body TEXT, file_state INTEGER NOT NULL DEFAULT 0, file_url TEXT, "
                   "seen INTEGER NOT NULL DEFAULT 0, doc_text TEXT, UNIQUE(dossier, kind, remote_id))")
           && exec("CREATE TABLE IF NOT EXISTS state(key TEXT PRIMARY KEY, value TEXT)")
           && exec("CREATE VIRTUAL TABLE IF NOT EXISTS fts USING fts5(title, party, number, body, "
                   // Prefix indexes: every query is made of prefixes, and one without its index
                   // merges the lists of every word it begins over the whole table, every
                   // dossier's rows included, before the dossier's range is looked at. Up to six
                   // letters, what people type before the hits they want show.
                   "tokenize='unicode61 remove_diacritics 2', prefix='1 2 3 4 5 6')");
}

bool IndexEngine::open(const SharedKeys& keys)
{
    if (!keys)
        return false;
    // The usual path: with the same two keys the open connection is kept, and the damage check and
    // the sweep below do not run again.
    if (m_db && m_keys && m_keys->pages == keys->pages && m_keys->files == keys->files)
        return true;
    close();
    // Made again only when the page key changes, and after close(), as no connection may outlive
    // the layer it reads through. In plain mode there is none, and SQLite uses the base file
    // system directly.
    if (!m_options.plain && (!m_vfs || !m_keys || m_keys->pages != keys->pages))
        m_vfs = std::make_unique<SealedVfs>(keys->pages, m_options.baseVfs);
    m_keys = keys;
    ensureFolder();
    int rc = openDatabase();
    if (rc != SQLITE_OK && isDamage(rc)) {
        // Not ours to read (another key, damage): a cache, made again from the service.
        qCWarning(lcIndex).noquote() << u"QX index : the index does not decrypt (%1); it is made again"_s.arg(
            QString::fromUtf8(sqlite3_errstr(rc)));
        // Closing the last connection would otherwise copy the log into the database, which is
        // wasted work on files about to be deleted.
        if (m_db)
            sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        close();
        wipeFolder();
        ensureFolder();
        // Tried once more and no further: if the new index fails as well, the branch below reports
        // it and gives up.
        rc = openDatabase();
    }
    if (rc != SQLITE_OK || !createSchema()) {
        // Busy, an I/O failure, no memory: the files may be good, so they stay.
        qCWarning(lcIndex).noquote() << u"QX index : the index could not be opened (%1)"_s.arg(
            QString::fromUtf8(sqlite3_errstr(rc != SQLITE_OK ? rc : sqlite3_extended_errcode(m_db))));
        // Here the flag keeps the closing from writing to files that are to stay as they were
        // found.
        if (m_db)
            sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        close();
        return false;
    }
    // Set only once the database is usable, which is why removeRows() and downloadFiles() test it
    // first.
    m_files = std::make_unique<SealedFiles>(m_options.folder + u'/' + kFilesFolder, keys->files, m_options.plain);
    sweepFiles();
    return true;
}

void IndexEngine::sweepFiles()
{
    // Rows in any other state have no claim on a file, so this also clears what storeDocument()
    // wrote for a row that never reached state 2.
    QSet<QString> kept;
    Statement stored(m_db, "SELECT id FROM items WHERE file_state=2");
    int rc = SQLITE_OK;
    while ((rc = stored.step()) == SQLITE_ROW)
        kept.insert(storageKey(stored.integer(0)));
    // A failed read must not cost the documents that it did not list.
    if (rc == SQLITE_DONE)
        m_files->sweep(kept);
}

bool IndexEngine::exec(const char* sql)
{
    // SQLite allocates the message on failure and the caller must free it; it can be null when
    // memory ran out, hence the fallback text.
    char* message = nullptr;
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        qCWarning(lcIndex).noquote() << u"QX index : "_s + QString::fromUtf8(message ? message : sqlite3_errstr(rc));
        sqlite3_free(message);
        return false;
    }
    return true;
}

IndexStats IndexEngine::stats(std::optional<QString> error) const
{
    IndexStats out;
    if (m_db) {
        // sum() over an empty table is NULL, which coalesce turns into 0.
        Statement counts(m_db, "SELECT count(*), coalesce(sum(file_state=2),0), coalesce(sum(file_state=1),0) "
                               "FROM items");
        if (counts.step() == SQLITE_ROW) {
            out.items = counts.integer(0);
            out.files = counts.integer(1);
            out.pendingFiles = counts.integer(2);
        }
    }
    // The size covers everything in the folder: the database, its log, the tag and the stored
    // documents.
    QDirIterator walk(m_options.folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                      QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        walk.next();
        out.bytes += walk.fileInfo().size();
    }
    out.running = m_running;
    out.lastError = std::move(error);
    return out;
}

void IndexEngine::publishDue(const IndexNetwork& network, bool force)
{
    // Unforced calls within a second of the last publication are dropped, not postponed: after one
    // at 5000 ms, a call at 5999 does nothing and one at 6000 publishes.
    const qint64 now = nowMs();
    if (!force && now - m_lastPublish < 1000)
        return;
    m_lastPublish = now;
    if (network.publish)
        network.publish(stats(std::nullopt));
}

// --- rows ---------------------------------------------------------------------------------

void IndexEngine::removeRows(const QString& condition, const QList<std::optional<QString>>& texts,
                             std::optional<qint64> number)
{
    // Only the program's own fixed conditions come here; values are bound.
    const QByteArray select = "SELECT id FROM items WHERE " + condition.toUtf8();
    const QByteArray remove = "DELETE FROM items WHERE " + condition.toUtf8();
    // Texts are bound before the number, so in the condition the placeholders must stand in that
    // order, as in "dossier=? AND seen<>?".
    std::vector<Value> values;
    for (const auto& text : texts)
        values.push_back(textValue(text));
    if (number)
        values.emplace_back(*number);
    const auto run = [&](const QByteArray& sql, const std::function<void(Statement&)>& each) {
        // Two parameters at most: the conditions are fixed.
        if (values.empty()) {
            Statement statement(m_db, sql.constData());
            each(statement);
        } else if (values.size() == 1) {
            Statement statement(m_db, sql.constData(), {values[0]});
            each(statement);
        } else {
            Statement statement(m_db, sql.constData(), {values[0], values[1]});
            each(statement);
        }
    };
    // The ids are gathered before anything is deleted, because the full-text rows and the files
    // are found by them and they are gone once the items are.
    QList<qint64> rows;
    run(select, [&](Statement& statement) {
        while (statement.step() == SQLITE_ROW)
            rows << statement.integer(0);
    });
    if (rows.isEmpty())
        return;
    exec("BEGIN");
    for (const qint64 rowid : rows) {
        Statement(m_db, "DELETE FROM fts WHERE rowid=?", {rowid}).run();
        if (m_files)
            m_files->remove(storageKey(rowid));
    }
    run(remove, [](Statement& statement) { statement.run(); });
    exec("COMMIT");
}

void IndexEngine::retainOnQueue(const QStringList& dossiers)
{
    // The names are collected first and removed after the reading is done. With A, B and C stored
    // and A and C listed, B goes; an empty list empties the index. The database must already be
    // open.
    QStringList gone;
    Statement present(m_db, "SELECT DISTINCT dossier FROM items");
    while (present.step() == SQLITE_ROW) {
        const QString dossier = present.text(0).value_or(QString());
        if (!dossiers.contains(dossier))
            gone << dossier;
    }
    for (const QString& dossier : gone)
        removeRows(u"dossier=?"_s, {dossier}, std::nullopt);
}

void IndexEngine::retain(const SharedKeys& keys, const QStringList& dossiers)
{
    if (open(keys))
        retainOnQueue(dossiers);
}

// Inserts or updates one item by dossier, kind and remote id. sync() calls it inside the
// transaction of a page; a row that fails to write is left out and the rest of the page goes on.
void IndexEngine::store(const Json& item, const QString& fetchKind, const DossierToken& dossier, qint64 cycle)
{
    if (!item.is_object())
        return;
    Row row;
    row.remoteId = jsonInteger(item, "id").value_or(0);
    row.date = jsonText(item, "date");
    row.status = jsonText(item, "status");
    row.text = jsonText(item, "text");
    const bool bank = fetchKind == u"bank"_s;
    if (fetchKind == u"documents"_s) {
        row.kind = jsonText(item, "kind").value_or(u"sale"_s);
        row.title = jsonText(item, "number");
        row.party = jsonText(item, "party");
        // The title keeps the number as the service wrote it, for display. This column holds the
        // form made for searching, which the full-text table indexes beside it.
        row.number = searchable(row.title);
        row.amount = jsonReal(item, "amount");
        // Replaces the "text" read above, even when there is no subject: the body of a document is
        // its subject.
        row.text = jsonText(item, "subject");
        row.fileUrl = jsonText(item, "file_url");
    } else if (bank) {
        row.kind = u"bank"_s;
        row.title = jsonText(item, "party");
        // The account number is stored as the party so that it can be searched; search() leaves
        // the party out of bank hits.
        row.party = jsonText(item, "iban");
        row.amount = jsonReal(item, "amount");
    } else {
        row.kind = u"import"_s;
        row.title = jsonText(item, "name");
        row.fileUrl = jsonText(item, "file_url");
    }

    std::optional<qint64> rowid;
    int oldState = 0;
    std::optional<QString> oldBody, documentText;
    {
        // UNIQUE(dossier, kind, remote_id) allows one match at most. The block ends the statement
        // before the row is written.
        Statement existing(m_db,
                           "SELECT id, file_state, body, doc_text FROM items WHERE dossier=? AND kind=? "
                           "AND remote_id=?",
                           {dossier.text(), row.kind, row.remoteId});
        while (existing.step() == SQLITE_ROW) {
            rowid = existing.integer(0);
            oldState = int(existing.integer(1));
            oldBody = existing.text(2);
            documentText = existing.text(3);
        }
    }
    // A page that gives no text, or an empty one, does not erase the body already held.
    const std::optional<QString> body = row.text && !row.text->isEmpty() ? row.text : oldBody;
    int state = 0;
    // A stored document is not fetched again, while one given up (3) goes back to waiting (1) each
    // time its row is delivered with an address. Without an address the row falls to 0.
    if (!bank && row.fileUrl)
        state = oldState == 2 ? 2 : 1;
    // The document's words stay with the row as long as its document does.
    if (state != 2)
        documentText.reset();
    if (!rowid) {
        Statement insert(m_db,
                         "INSERT INTO items(dossier, kind, remote_id, title, party, number, date, amount, status, "
                         "body, file_state, file_url, seen, doc_text) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                         {dossier.text(), row.kind, row.remoteId, textValue(row.title), textValue(row.party),
                          textValue(row.number), textValue(row.date), realValue(row.amount), textValue(row.status),
                          textValue(body), qint64(state), textValue(row.fileUrl), cycle, Value()});
        if (!insert.run())
            return;
        // Has to be read before the insert into the full-text table below, which sets the
        // connection's last rowid itself.
        rowid = sqlite3_last_insert_rowid(m_db);
    } else {
        // Updated in place, not replaced, so the row keeps its id: the stored document's key and
        // the full-text rowid are both made from it.
        Statement update(m_db,
                         "UPDATE items SET title=?, party=?, number=?, date=?, amount=?, status=?, body=?, "
                         "file_state=?, file_url=?, seen=?, doc_text=? WHERE id=?",
                         {textValue(row.title), textValue(row.party), textValue(row.number), textValue(row.date),
                          realValue(row.amount), textValue(row.status), textValue(body), qint64(state),
                          textValue(row.fileUrl), cycle, textValue(documentText), *rowid});
        if (!update.run())
            return;
        // The full-text row is written anew below for new and known items alike, so the old one
        // must go first.
        Statement(m_db, "DELETE FROM fts WHERE rowid=?", {*rowid}).run();
    }
    Statement(m_db, "INSERT INTO fts(rowid, title, party, number, body) VALUES(?,?,?,?,?)",
              {*rowid, textValue(row.title), textValue(row.party), textValue(row.number),
               textValue(indexedBody(body, documentText))})
        .run();
}

// --- the run ------------------------------------------------------------------------------

void IndexEngine::sync(const SharedKeys& keys, qint64 owner, const QStringList& dossiers, int maxFiles,
                       const IndexNetwork& network)
{
    // A second call during a run returns without a word, and so does one whose index cannot be
    // opened: nothing is published for either.
    if (m_running || !open(keys))
        return;
    m_running = true;
    // A cancellation left from before must not stop this run at its first check.
    network.clearCancelled();
    publishDue(network, true);

    const QString ownerText = QString::number(owner);
    {
        // The index belongs to one user at a time. A different stored owner empties it before the
        // new one is recorded and before any page is fetched.
        Statement stored(m_db, "SELECT value FROM state WHERE key='owner'");
        if (stored.step() == SQLITE_ROW) {
            const std::optional<QString> previous = stored.text(0);
            if (previous && *previous != ownerText) {
                removeRows(u"1=1"_s, {}, std::nullopt);
                // Another user's documents, whatever rows named them.
                m_files->sweep({});
            }
        }
    }
    Statement(m_db, "INSERT OR REPLACE INTO state(key, value) VALUES('owner', ?)", {ownerText}).run();
    retainOnQueue(dossiers);

    // The run's mark on the rows it delivers: its start in seconds, and past every earlier
    // mark, or two runs within one second would share it and the second would keep rows the
    // service stopped listing.
    qint64 cycle = QDateTime::currentSecsSinceEpoch();
    {
        Statement latest(m_db, "SELECT max(seen) FROM items");
        // On an empty table max() is NULL, read as 0, and the clock wins. If the last run marked
        // its rows 1000 and the clock still says 1000, this run takes 1001.
        if (latest.step() == SQLITE_ROW)
            cycle = std::max(cycle, latest.integer(0) + 1);
    }
    std::optional<QString> error;
    for (const QString& listed : dossiers) {
        if (network.cancelled())
            break;
        // The dossiers as the panel's channel names them.
        const DossierToken dossier{listed};
        bool complete = true;
        for (const char* kindName : kFetchKinds) {
            if (network.cancelled())
                break;
            const QString kind = QString::fromLatin1(kindName);
            qint64 cursor = 0;
            for (int pages = 0;; ++pages) {
                const std::optional<Json> page = network.fetchPage(dossier, kind, cursor);
                if (!page) {
                    // The remaining kinds and dossiers are still tried, but this dossier loses its
                    // pruning: rows on the pages not read would look as if they were no longer
                    // listed.
                    error = kNetworkError;
                    complete = false;
                    break;
                }
                std::optional<qint64> next;
                if (page->is_object()) {
                    if (const auto found = page->find("next"); found != page->end())
                        next = jsonInteger(*found);
                    // One transaction for each page: the writes are committed together, and a run
                    // that is interrupted keeps the pages before.
                    exec("BEGIN");
                    if (const auto items = page->find("items"); items != page->end() && items->is_array())
                        for (const Json& item : *items)
                            store(item, kind, dossier, cycle);
                    if (!exec("COMMIT")) {
                        exec("ROLLBACK");
                        complete = false;
                    }
                }
                publishDue(network, false);
                // A cursor that does not move ends the kind, or a service that repeats its answer
                // would be asked the same page over and over.
                if (!next || network.cancelled() || *next == cursor || pages + 1 >= kMaxPagesPerKind)
                    break;
                cursor = *next;
            }
        }
        // Runs after the last kind, as the condition covers every kind of the dossier at once:
        // pruning any earlier would delete the rows of the kinds still to come.
        if (complete && !network.cancelled())
            removeRows(u"dossier=? AND seen<>?"_s, {dossier.text()}, cycle);
    }
    if (!network.cancelled())
        downloadFiles(network, maxFiles);
    // Merges the pieces that the run's inserts left in the full-text index, so that later searches
    // have fewer to read.
    exec("INSERT INTO fts(fts) VALUES('optimize')");
    // Cleared before the last figures are taken, so they tell of a finished run. They are also the
    // ones that carry the error.
    m_running = false;
    if (network.publish)
        network.publish(stats(error));
}

void IndexEngine::downloadFiles(const IndexNetwork& network, int maxFiles)
{
    int left = maxFiles;
    if (left < 1 || !m_files)
        return;
    // Room is checked again before each document, since each one stored takes some.
    while (!network.cancelled() && m_options.freeBytes(m_options.folder) > kFreeBytesNeeded) {
        qint64 rowid = 0;
        QString address;
        {
            Statement waiting(m_db, "SELECT id, file_url FROM items WHERE file_state=1 AND file_url IS NOT NULL "
                                    "ORDER BY id LIMIT 1");
            // The lowest waiting id comes first. The state set further down takes the row out of
            // this query, which is how the loop advances. The block ends the statement before the
            // download.
            if (waiting.step() != SQLITE_ROW)
                return;
            rowid = waiting.integer(0);
            address = waiting.text(1).value_or(QString());
        }
        const QUrl url(address, QUrl::StrictMode);
        if (!url.isValid() || url.host().isEmpty())
            return; // stays waiting until the service mends its address
        std::optional<QByteArray> body;
        if (allowedAddress(url))
            body = network.download(url, kMaxDocumentBytes);
        // The size is checked again here, so the limit holds even if the download brings more. An
        // address that is not allowed leaves the body empty and ends in the other branch.
        if (body && body->size() <= kMaxDocumentBytes) {
            if (storeDocument(rowid, *body))
                publishDue(network, false);
        } else {
            // Given up for this run. store() sets it waiting again when the service next lists the
            // item with an address.
            Statement(m_db, "UPDATE items SET file_state=3 WHERE id=?", {rowid}).run();
        }
        // Failed documents count as well: with maxFiles at 2 the first pass leaves 1 and the
        // second returns, whatever became of either.
        if (left <= 1)
            return;
        --left;
    }
}

bool IndexEngine::storeDocument(qint64 rowid, const QByteArray& bytes)
{
    // A document without readable text is still kept; only its doc_text stays NULL.
    std::optional<QString> text = m_options.extractText ? m_options.extractText(bytes) : std::nullopt;
    if (text)
        text = composed(capUtf8(*text, kMaxDocumentTextBytes));
    // A document that could not be kept is given up, its row as it was: a row claiming a
    // file it has not would never be fetched again.
    if (!m_files->write(storageKey(rowid), bytes)) {
        Statement(m_db, "UPDATE items SET file_state=3 WHERE id=?", {rowid}).run();
        return false;
    }
    // The row's own fields are read back because the full-text row is replaced whole, with the
    // document's words added to its body.
    std::optional<QString> title, party, number, body;
    {
        Statement row(m_db, "SELECT title, party, number, body FROM items WHERE id=?", {rowid});
        if (row.step() != SQLITE_ROW)
            return false; // the sweep of the next opening removes the file
        title = row.text(0);
        party = row.text(1);
        number = row.text(2);
        body = row.text(3);
    }
    exec("BEGIN");
    // The file is already on disk, so state 2 is committed only for a document that exists. The
    // three writes stand or fall together: a failure rolls back both tables and the row goes on
    // waiting.
    const bool ok =
        Statement(m_db, "UPDATE items SET file_state=2, doc_text=? WHERE id=?", {textValue(text), rowid}).run()
        && Statement(m_db, "DELETE FROM fts WHERE rowid=?", {rowid}).run()
        && Statement(m_db, "INSERT INTO fts(rowid, title, party, number, body) VALUES(?,?,?,?,?)",
                     {rowid, textValue(title), textValue(party), textValue(number),
                      indexedBody(body, text).value_or(QString())})
               .run();
    if (!ok || !exec("COMMIT")) {
        exec("ROLLBACK");
        return false;
    }
    return true;
}

// --- reading --------------------------------------------------------------------------------

QList<IndexHit> IndexEngine::search(const SharedKeys& keys, const QString& query, const DossierToken& dossier)
{
    QList<IndexHit> hits;
    // A query that yields nothing to match returns before the index is even opened.
    const std::optional<QString> match = matchQuery(query);
    if (!match || !open(keys))
        return hits;
    const QString where = composed(dossier.text());
    // The dossier's rows lie between these ids (mostly side by side: a dossier is fetched
    // whole): the full-text index then reads only their part of each list, so a search
    // costs about the same however many other dossiers the index holds.
    qint64 first = 0, last = -1;
    {
        Statement range(m_db, "SELECT min(id), max(id) FROM items WHERE dossier = ?", {where});
        // min() without any rows still gives one row, holding NULL, so it is the value that is
        // tested and not the step alone.
        if (range.step() != SQLITE_ROW || !range.real(0))
            return hits;
        // The range narrows the reading but does not separate dossiers: with A in rows 1 to 50 and
        // 95, and B in 51 to 90, a search in A reads 1 to 95. The condition on i.dossier in the
        // query keeps B out.
        first = range.integer(0);
        last = range.integer(1);
    }
    // Comes before the query, because the ranking function works with this same object while the
    // rows are sorted.
    m_counts->follow(sqlite3_total_changes64(m_db));
    // Both queries must list the same columns in the same order, as the loop below reads them by
    // position. This one takes the match text twice, the second time for the ranking.
    const char* const ranked = "SELECT i.id, i.kind, i.remote_id, i.title, i.party, i.number, i.date, i.amount, "
                               "i.status, i.file_state, snippet(fts,3,'','','…',16) FROM fts JOIN items i "
                               "ON i.id = fts.rowid WHERE fts MATCH ? AND fts.rowid BETWEEN ? AND ? "
                               "AND i.dossier = ? ORDER BY kv_rank(fts, ?), i.date DESC LIMIT 40";
    // bm25() gives lower values to better matches, so the ascending order puts the best first.
    const char* const plain = "SELECT i.id, i.kind, i.remote_id, i.title, i.party, i.number, i.date, i.amount, "
                              "i.status, i.file_state, snippet(fts,3,'','','…',16) FROM fts JOIN items i "
                              "ON i.id = fts.rowid WHERE fts MATCH ? AND fts.rowid BETWEEN ? AND ? "
                              "AND i.dossier = ? ORDER BY bm25(fts), i.date DESC LIMIT 40";
    // A Statement can be neither copied nor moved, so the chosen one is built in place.
    std::optional<Statement> ranking;
    if (m_ranked)
        ranking.emplace(m_db, ranked, std::initializer_list<Value>{*match, first, last, where, *match});
    else
        ranking.emplace(m_db, plain, std::initializer_list<Value>{*match, first, last, where});
    Statement& found = *ranking;
    while (found.step() == SQLITE_ROW) {
        IndexHit hit;
        const std::optional<QString> kind = found.text(1);
        hit.group = kind && kGroups.contains(*kind) ? *kind : u"sale"_s;
        hit.remoteId = found.integer(2);
        hit.title = found.text(3).value_or(u"—"_s);
        if (hit.group != u"bank"_s)
            hit.party = found.text(4);
        hit.date = found.text(6);
        hit.amount = found.real(7);
        hit.status = found.text(8);
        hit.snippet = found.text(10);
        // The row id is given only when the document is on disk; it is what readFile() expects.
        if (found.integer(9) == 2)
            hit.localFile = found.integer(0);
        hits << hit;
    }
    return hits;
}

// Does not touch the connection: it builds its own reader from the keys it is given, so it works
// whether or not the index is open.
std::optional<QByteArray> IndexEngine::readFile(const SharedKeys& keys, qint64 rowid) const
{
    if (!keys)
        return std::nullopt;
    const SealedFiles files(m_options.folder + u'/' + kFilesFolder, keys->files, m_options.plain);
    const QString key = storageKey(rowid);
    // Nothing larger than the largest document sealed ever came from us.
    const qint64 chunks = kMaxDocumentBytes / SealedFiles::kChunkBytes + 1;
    // The division rounds down and the 1 makes up for it: were the limit ten chunks, this would
    // count 11 and allow 32 + 11 * 28 = 340 bytes beyond it. The size is checked before the file
    // is read into memory.
    const qint64 bound = kMaxDocumentBytes + 32 + chunks * 28;
    const QFileInfo info(files.pathFor(key));
    if (!info.isFile() || info.size() > bound)
        return std::nullopt;
    return files.read(key);
}

// The connection is closed before its files go and before the layer beneath it is released. With
// the keys forgotten, the next open() starts from an empty folder.
void IndexEngine::purge()
{
    close();
    wipeFolder();
    m_vfs.reset();
    m_keys.reset();
    m_running = false;
}

} // namespace kv::panel_index
