#pragma once
// The search's ranking: FTS5's bm25, computed the same way to the last bit, but with the
// rows each phrase matches counted once for the index's content instead of at every
// search. bm25 weighs a phrase by how many rows of the whole table hold it, and FTS5 counts
// them by walking the phrase's whole list, every dossier's rows included, at each query:
// the one part of a search that grew with the other dossiers. The index changes only
// while the worker writes to it, so a count stays true until the next change.
#include <QByteArray>
#include <QHash>

#include <optional>

struct sqlite3;

namespace kv::panel_index {

class PhraseCounts {
public:
    // Forgets every count taken before the content changed (`changes`: the connection's
    // running total of changed rows).
    void follow(qint64 changes);
    std::optional<qint64> find(const QByteArray& phrase) const;
    void remember(const QByteArray& phrase, qint64 rows);
    void clear();
    qsizetype size() const { return m_rows.size(); }

    // Phrases remembered at most: a user types a few hundred between two runs.
    static constexpr qsizetype kMaxPhrases = 4096;

private:
    qint64 m_changes = -1;
    QHash<QByteArray, qint64> m_rows;
};

// Registers "kv_rank(fts, query)" on the connection; `query` is the full-text query the
// statement matches, whose space-separated phrases name the counts. False when FTS5 is not
// there.
bool registerRank(sqlite3* db, PhraseCounts* counts);

} // namespace kv::panel_index
