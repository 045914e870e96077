/*
 * Scores one full-text row the way bm25 does and keeps the row count of a phrase from one query to
 * the next. registerRank hands FTS5 the rank callback with a PhraseCounts as its user data. At a
 * query's first row rank has weighPhrases work out the phrase weights, from remembered counts or
 * by walking the index, and leaves them with FTS5 as auxiliary data that later rows read back.
 * Nothing here notices a change of content, so follow has to be given the connection's change
 * total before counts are reused.
 */
#include "panel_index/index_rank.h"

#include <QList>

#include <sqlite3.h>

#include <cmath>
#include <memory>
#include <vector>

namespace kv::panel_index {

void PhraseCounts::follow(qint64 changes)
{
    // A different total drops the counts, whether it grew or shrank. The same total twice keeps
    // them.
    if (changes != m_changes)
        m_rows.clear();
    m_changes = changes;
}

std::optional<qint64> PhraseCounts::find(const QByteArray& phrase) const
{
    const auto found = m_rows.constFind(phrase);
    return found == m_rows.constEnd() ? std::nullopt : std::optional<qint64>(*found);
}

void PhraseCounts::remember(const QByteArray& phrase, qint64 rows)
{
    // A full map is emptied whole instead of losing its oldest entry. That costs recounts and no
    // wrong result, since a phrase not found is counted again.
    if (m_rows.size() >= kMaxPhrases)
        m_rows.clear();
    m_rows.insert(phrase, rows);
}

void PhraseCounts::clear()
{
    m_rows.clear();
    // No connection reports -1 changed rows, so the next follow records its total as a new one.
    m_changes = -1;
}

namespace {

// bm25's own constants.
constexpr double kK1 = 1.2;
constexpr double kB = 0.75;

struct QueryWeights {
    std::vector<double> idf;
    double averageLength = 0;
};

int countRow(const Fts5ExtensionApi*, Fts5Context*, void* rows)
{
    ++*static_cast<sqlite3_int64*>(rows);
    return SQLITE_OK;
}

// The weights of one query's phrases, worked out at its first row as bm25 does.
int weighPhrases(const Fts5ExtensionApi* api, Fts5Context* fts, PhraseCounts* counts, sqlite3_value* query,
                 QueryWeights& out)
{
    sqlite3_int64 rows = 0;
    sqlite3_int64 tokens = 0;
    int rc = api->xRowCount(fts, &rows);
    // Column -1 asks for the tokens of all columns together, matching the row length that rank
    // reads with -1 as well.
    if (rc == SQLITE_OK)
        rc = api->xColumnTotalSize(fts, -1, &tokens);
    if (rc != SQLITE_OK)
        return rc;
    out.averageLength = double(tokens) / double(rows);
    const int phrases = api->xPhraseCount(fts);
    QList<QByteArray> keys;
    // The quotes and the star stay in the key: "ab"* "cd"* gives two keys, and a prefix phrase
    // does not share its count with the exact word.
    if (query && sqlite3_value_type(query) == SQLITE_TEXT)
        keys =
            QByteArray(reinterpret_cast<const char*>(sqlite3_value_text(query)), sqlite3_value_bytes(query)).split(' ');
    // A query whose phrases are not the words it was given is counted, never remembered.
    const bool named = counts && keys.size() == phrases;
    out.idf.assign(size_t(phrases), 0.0);
    for (int i = 0; i < phrases; ++i) {
        std::optional<qint64> known = named ? counts->find(keys.at(i)) : std::nullopt;
        sqlite3_int64 hits = known.value_or(0);
        if (!known) {
            rc = api->xQueryPhrase(fts, i, &hits, countRow);
            if (rc != SQLITE_OK)
                return rc;
            if (named)
                counts->remember(keys.at(i), hits);
        }
        // With 100 rows and 9 hits this is ln(91.5 / 9.5), about 2.27. With 60 hits it is ln(40.5
        // / 60.5), below zero, and the floor applies.
        double idf = std::log((rows - hits + 0.5) / (hits + 0.5));
        if (idf <= 0.0)
            idf = 1e-6;
        out.idf[size_t(i)] = idf;
    }
    return SQLITE_OK;
}

void rank(const Fts5ExtensionApi* api, Fts5Context* fts, sqlite3_context* context, int valueCount,
          sqlite3_value** values)
{
    auto* weights = static_cast<QueryWeights*>(api->xGetAuxdata(fts, 0));
    if (!weights) {
        auto made = std::make_unique<QueryWeights>();
        const int rc = weighPhrases(api, fts, static_cast<PhraseCounts*>(api->xUserData(fts)),
                                    valueCount > 0 ? values[0] : nullptr, *made);
        if (rc == SQLITE_OK)
            weights = made.get();
        // FTS5 owns the weights from here and calls the deleter at the end of the query, or at
        // once when it cannot store them. When weighPhrases failed, the call is skipped and the
        // unique_ptr still frees them.
        if (rc != SQLITE_OK || api->xSetAuxdata(fts, made.release(), [](void* data) {
                delete static_cast<QueryWeights*>(data);
            }) != SQLITE_OK) {
            sqlite3_result_error_code(context, rc != SQLITE_OK ? rc : SQLITE_NOMEM);
            return;
        }
    }
    // The row's part, in bm25's order of operations so that equal ranks stay equal.
    std::vector<double> frequency(weights->idf.size(), 0.0);
    int instances = 0;
    int rc = api->xInstCount(fts, &instances);
    for (int i = 0; rc == SQLITE_OK && i < instances; ++i) {
        int phrase = 0, column = 0, offset = 0;
        rc = api->xInst(fts, i, &phrase, &column, &offset);
        if (rc == SQLITE_OK && phrase >= 0 && size_t(phrase) < frequency.size())
            frequency[size_t(phrase)] += 1.0;
    }
    int length = 0;
    if (rc == SQLITE_OK)
        rc = api->xColumnSize(fts, -1, &length);
    if (rc != SQLITE_OK) {
        sqlite3_result_error_code(context, rc);
        return;
    }
    const double D = double(length);
    double score = 0.0;
    // In a row of average length one occurrence gives 2.2 / 2.2, the plain idf. Three give 6.6 /
    // 4.2, about 1.57 times it, so repeats count for less and less.
    for (size_t i = 0; i < frequency.size(); ++i)
        score += weights->idf[i] * (frequency[i] * (kK1 + 1.0))
                 / (frequency[i] + kK1 * (1 - kB + kB * D / weights->averageLength));
    // Negated as in bm25, so that an ascending sort puts the best row first.
    sqlite3_result_double(context, -1.0 * score);
}

fts5_api* fts5Of(sqlite3* db)
{
    fts5_api* api = nullptr;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &statement, nullptr) == SQLITE_OK) {
        // FTS5 writes its API pointer through the bound address during the step. Without FTS5 the
        // prepare fails and api stays null.
        sqlite3_bind_pointer(statement, 1, static_cast<void*>(&api), "fts5_api_ptr", nullptr);
        sqlite3_step(statement);
    }
    sqlite3_finalize(statement);
    return api;
}

} // namespace

bool registerRank(sqlite3* db, PhraseCounts* counts)
{
    fts5_api* api = db ? fts5Of(db) : nullptr;
    // No destructor is passed for counts: it remains the caller's and must outlive the
    // registration.
    return api && api->iVersion >= 2 && api->xCreateFunction(api, "kv_rank", counts, &rank, nullptr) == SQLITE_OK;
}

} // namespace kv::panel_index
