#pragma once
// A small RAII layer over the SQLite C API for the test service.
//
// SQL text is a `Sql` value, which can only be made from a string known at compile
// time: values that come from a request reach SQLite through bound parameters only.
// A Database is not thread-safe; the service reaches it through DataStore, which
// serialises every use behind one mutex.
#include <cstdint>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

struct sqlite3;
struct sqlite3_stmt;

namespace kvts {

// SQL text fixed at compile time.
class Sql {
public:
    consteval Sql(const char* text) : m_text(text) {}
    const char* text() const { return m_text; }

private:
    const char* m_text;
};

class DatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace detail {
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
} // namespace detail

// One prepared statement. Parameters are numbered from 1, result columns from 0.
class Statement {
public:
    Statement(sqlite3* db, Sql sql);
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement& operator=(Statement&&) = delete;

    // Binds integers, booleans (0/1), fractions, texts, null and optionals of these.
    template <class T>
    Statement& bind(int index, const T& value)
    {
        using V = std::decay_t<T>;
        if constexpr (std::is_same_v<V, std::nullptr_t> || std::is_same_v<V, std::nullopt_t>)
            bindNull(index);
        else if constexpr (detail::IsOptional<V>::value) {
            if (value)
                bind(index, *value);
            else
                bindNull(index);
        } else if constexpr (std::is_same_v<V, bool>)
            bindInt(index, value ? 1 : 0);
        else if constexpr (std::is_integral_v<V>)
            bindInt(index, static_cast<std::int64_t>(value));
        else if constexpr (std::is_floating_point_v<V>)
            bindReal(index, static_cast<double>(value));
        else
            bindText(index, std::string_view(value));
        return *this;
    }

    // Binds the arguments to parameters 1, 2, ... in order.
    template <class... Args>
    Statement& with(const Args&... args)
    {
        int index = 0;
        (bind(++index, args), ...);
        return *this;
    }

    Statement& bindBlob(int index, std::string_view bytes);

    // Steps once: true while a row is available.
    bool step();
    // Steps to completion, for statements that return no rows.
    void run();
    // Makes the statement ready to run again with new parameters.
    void reset();

    bool isNull(int column) const;
    std::int64_t integer(int column) const;
    std::optional<std::int64_t> integerOrNull(int column) const;
    bool flag(int column) const { return integer(column) != 0; }
    double real(int column) const;
    std::optional<double> realOrNull(int column) const;
    std::string text(int column) const;
    std::optional<std::string> textOrNull(int column) const;
    std::string blob(int column) const;

private:
    void bindNull(int index);
    void bindInt(int index, std::int64_t value);
    void bindReal(int index, double value);
    void bindText(int index, std::string_view text);
    void check(int rc) const;

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
};

class Database {
public:
    // An empty path opens a private in-memory database.
    explicit Database(const std::string& path);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    Statement prepare(Sql sql);
    // Runs several statements without parameters (schema scripts).
    void execScript(Sql sql);
    std::int64_t lastInsertId() const;
    // Rows changed by the last INSERT, UPDATE or DELETE.
    int changes() const;

    // Empties the database completely (every table, index and pragma-set id).
    void resetToEmpty();
    sqlite3* handle() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
};

// BEGIN on construction, ROLLBACK on destruction unless commit() ran.
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    Database& m_db;
    bool m_done = false;
};

// The service's database behind one mutex: every use runs inside run().
class DataStore {
public:
    explicit DataStore(const std::string& path) : m_db(path) {}

    template <class F>
    decltype(auto) run(F&& work)
    {
        std::lock_guard lock(m_mutex);
        return std::forward<F>(work)(m_db);
    }

private:
    std::mutex m_mutex;
    Database m_db;
};

} // namespace kvts
