/*
 * Wraps a SQLite connection, its prepared statements and its transactions in objects that release
 * them when destroyed. A statement is prepared, bound, stepped and read column by column, and can
 * be reset for another round. Failures from opening, preparing, binding, stepping and running
 * scripts surface as DatabaseError with SQLite's message. Statements keep a plain pointer to the
 * connection, so they must be gone before their Database is.
 */
#include "core/database.h"

#include <sqlite3.h>

namespace kvts {

namespace {

// The message belongs to the connection's latest call, so this must run before another SQLite call
// on it.
[[noreturn]] void fail(sqlite3* db, const char* what)
{
    throw DatabaseError(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "no database"));
}

} // namespace

// ---- Statement ----

Statement::Statement(sqlite3* db, Sql sql) : m_db(db)
{
    // Only the first statement of the text is compiled; scripts of several go through execScript.
    if (sqlite3_prepare_v2(db, sql.text(), -1, &m_stmt, nullptr) != SQLITE_OK)
        fail(db, "prepare");
}

Statement::~Statement() { sqlite3_finalize(m_stmt); }

// The source is left with null handles, and finalizing null does nothing, so the statement is
// released once.
Statement::Statement(Statement&& other) noexcept
    : m_db(std::exchange(other.m_db, nullptr)), m_stmt(std::exchange(other.m_stmt, nullptr))
{}

void Statement::check(int rc) const
{
    if (rc != SQLITE_OK)
        fail(m_db, "bind");
}

void Statement::bindNull(int index) { check(sqlite3_bind_null(m_stmt, index)); }

void Statement::bindInt(int index, std::int64_t value) { check(sqlite3_bind_int64(m_stmt, index, value)); }

void Statement::bindReal(int index, double value) { check(sqlite3_bind_double(m_stmt, index, value)); }

void Statement::bindText(int index, std::string_view text)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so callers may bind a temporary
    // string.
    check(sqlite3_bind_text64(m_stmt, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

Statement& Statement::bindBlob(int index, std::string_view bytes)
{
    check(sqlite3_bind_blob64(m_stmt, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT));
    return *this;
}

bool Statement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    fail(m_db, "step");
}

void Statement::run()
{
    while (step()) {
    }
}

void Statement::reset()
{
    // Resetting comes first because SQLite refuses to bind on a statement still running. Cleared
    // parameters read as NULL until bound again.
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

bool Statement::isNull(int column) const { return sqlite3_column_type(m_stmt, column) == SQLITE_NULL; }

std::int64_t Statement::integer(int column) const { return sqlite3_column_int64(m_stmt, column); }

std::optional<std::int64_t> Statement::integerOrNull(int column) const
{
    if (isNull(column))
        return std::nullopt;
    return integer(column);
}

double Statement::real(int column) const { return sqlite3_column_double(m_stmt, column); }

std::optional<double> Statement::realOrNull(int column) const
{
    if (isNull(column))
        return std::nullopt;
    return real(column);
}

std::string Statement::text(int column) const
{
    // The text is fetched before its length, since fetching may convert the value and change the
    // byte count. It is copied because the pointer dies with the next step.
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    if (!data)
        return {};
    return std::string(data, static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, column)));
}

std::optional<std::string> Statement::textOrNull(int column) const
{
    if (isNull(column))
        return std::nullopt;
    return text(column);
}

std::string Statement::blob(int column) const
{
    // An empty blob also yields a null pointer, so it and NULL both come back as an empty string.
    const auto* data = static_cast<const char*>(sqlite3_column_blob(m_stmt, column));
    if (!data)
        return {};
    return std::string(data, static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, column)));
}

// ---- Database ----

Database::Database(const std::string& path)
{
    const std::string name = path.empty() ? std::string(":memory:") : path;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(name.c_str(), &m_db, flags, nullptr) != SQLITE_OK) {
        // A failed open can still leave a handle, which must be closed here because the destructor
        // does not run after a throwing constructor. The message is copied first, as closing frees
        // it.
        const std::string message = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        sqlite3_close(m_db);
        m_db = nullptr;
        throw DatabaseError("cannot open database " + name + ": " + message);
    }
    sqlite3_extended_result_codes(m_db, 1);
    // SQLite keeps this setting per connection, so it is set at each opening.
    execScript("PRAGMA foreign_keys = ON;");
}

Database::~Database() { sqlite3_close(m_db); }

Statement Database::prepare(Sql sql) { return Statement(m_db, sql); }

void Database::execScript(Sql sql)
{
    char* error = nullptr;
    if (sqlite3_exec(m_db, sql.text(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : sqlite3_errmsg(m_db);
        sqlite3_free(error);
        throw DatabaseError("exec: " + message);
    }
}

std::int64_t Database::lastInsertId() const { return sqlite3_last_insert_rowid(m_db); }

int Database::changes() const { return sqlite3_changes(m_db); }

void Database::resetToEmpty()
{
    // SQLite's documented way to bring a database file back to an empty one.
    execScript("PRAGMA foreign_keys = OFF;");
    // The flag makes the VACUUM that follows wipe the database, and must be cleared afterwards.
    // VACUUM fails inside a transaction, so none may be open.
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_RESET_DATABASE, 1, nullptr);
    execScript("VACUUM;");
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_RESET_DATABASE, 0, nullptr);
    execScript("PRAGMA foreign_keys = ON;");
}

// ---- Transaction ----

Transaction::Transaction(Database& db) : m_db(db) { m_db.execScript("BEGIN;"); }

Transaction::~Transaction()
{
    if (!m_done) {
        try {
            m_db.execScript("ROLLBACK;");
        } catch (const DatabaseError&) {
            // Nothing more can be done from a destructor; the connection stays usable.
        }
    }
}

void Transaction::commit()
{
    m_db.execScript("COMMIT;");
    // Set only once COMMIT has succeeded; if it throws, the destructor still rolls back.
    m_done = true;
}

} // namespace kvts
