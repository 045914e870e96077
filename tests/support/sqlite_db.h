#pragma once
// A small SQLite connection for tests: opens a file on a named file system (none: the
// default), runs statements and reads single values, and closes when it goes. Errors are
// returned as SQLite's extended codes so a test can expect the exact failure.
#include <QByteArray>
#include <QString>

#include <sqlite3.h>

#include <optional>
#include <string>

namespace kvtest {

class SqliteDb {
public:
    SqliteDb() = default;
    SqliteDb(const QString& path, const char* vfs = nullptr, int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)
    {
        open(path, vfs, flags);
    }
    ~SqliteDb() { close(); }
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;

    int open(const QString& path, const char* vfs = nullptr, int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)
    {
        close();
        int rc = sqlite3_open_v2(path.toUtf8().constData(), &m_db, flags, vfs);
        if (m_db)
            sqlite3_extended_result_codes(m_db, 1);
        return rc == SQLITE_OK ? rc : sqlite3_extended_errcode(m_db);
    }
    // SQLITE_OK or the close's code; a connection that fails to close is closed lazily.
    int close()
    {
        if (!m_db)
            return SQLITE_OK;
        int rc = sqlite3_close(m_db);
        if (rc != SQLITE_OK)
            sqlite3_close_v2(m_db);
        m_db = nullptr;
        return rc;
    }

    sqlite3* handle() const { return m_db; }
    explicit operator bool() const { return m_db != nullptr; }

    // Runs every statement of `sql`; SQLITE_OK or the failing extended code.
    int exec(const char* sql)
    {
        int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
        return rc == SQLITE_OK ? rc : sqlite3_extended_errcode(m_db);
    }
    int exec(const QString& sql) { return exec(sql.toUtf8().constData()); }
    int exec(const QByteArray& sql) { return exec(sql.constData()); }

    // The first column of the first row as text; none on an error or no row (see lastCode).
    std::optional<QString> text(const QByteArray& sql)
    {
        std::optional<QString> value;
        step(sql, [&](sqlite3_stmt* s) {
            const auto* chars = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
            value = chars ? QString::fromUtf8(chars) : QString();
        });
        return value;
    }
    std::optional<qint64> integer(const QByteArray& sql)
    {
        std::optional<qint64> value;
        step(sql, [&](sqlite3_stmt* s) { value = sqlite3_column_int64(s, 0); });
        return value;
    }
    std::optional<QString> text(const char* sql) { return text(QByteArray(sql)); }
    std::optional<qint64> integer(const char* sql) { return integer(QByteArray(sql)); }
    std::optional<QString> text(const QString& sql) { return text(sql.toUtf8()); }
    std::optional<qint64> integer(const QString& sql) { return integer(sql.toUtf8()); }
    int lastCode() const { return m_lastCode; }
    QString lastMessage() const { return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString(); }

private:
    template <typename Read>
    void step(const QByteArray& sql, Read read)
    {
        sqlite3_stmt* statement = nullptr;
        m_lastCode = sqlite3_prepare_v2(m_db, sql.constData(), -1, &statement, nullptr);
        if (m_lastCode == SQLITE_OK) {
            m_lastCode = sqlite3_step(statement);
            if (m_lastCode == SQLITE_ROW) {
                read(statement);
                m_lastCode = SQLITE_OK;
            }
        }
        if (m_lastCode != SQLITE_OK && m_lastCode != SQLITE_DONE)
            m_lastCode = sqlite3_extended_errcode(m_db);
        sqlite3_finalize(statement);
    }

    sqlite3* m_db = nullptr;
    int m_lastCode = SQLITE_OK;
};

} // namespace kvtest
