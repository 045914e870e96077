// The search ranks as FTS5's bm25 over the whole table does, its phrase counts remembered
// only while the index holds the same rows: the weight of a word in one dossier depends on
// how many rows of every dossier hold it.
#include "panel_index/index_engine.h"
#include "panel_index/index_text.h"

#include "offline/sealing.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QTemporaryDir>

#include <sqlite3.h>

namespace {

using kv::Json;
using kv::panel_index::DerivedKeys;
using kv::panel_index::IndexEngine;
using kv::panel_index::IndexEngineOptions;
using kv::panel_index::IndexHit;
using kv::panel_index::IndexNetwork;
using kv::panel_index::SharedKeys;

const QString kSearched = QStringLiteral("dos-searched");
const QString kCrowd = QStringLiteral("dos-crowd");

SharedKeys rankKeys()
{
    auto keys = std::make_shared<DerivedKeys>();
    keys->pages = kv::sealing::randomBytes(32);
    keys->files = kv::sealing::randomBytes(32);
    return keys;
}

// Each dossier's documents, by subject, answered at once on one page.
IndexNetwork networkOf(const QMap<QString, QStringList>& subjects)
{
    IndexNetwork network;
    // The map is captured by value because callers pass a temporary. A dossier without an entry
    // gets an empty list. Row i is dated 10 + i March, so no two rows of a dossier share a date
    // and equal ranks are still put in a fixed order, latest first.
    network.fetchPage = [subjects](const kv::DossierToken& token, const QString& kind, qint64) -> std::optional<Json> {
        const QString& dossier = token.text();
        Json items = Json::array();
        if (kind == u"documents"_qs) {
            const QStringList rows = subjects.value(dossier);
            for (qsizetype i = 0; i < rows.size(); ++i)
                items.push_back({{"id", i},
                                 {"number", QStringLiteral("D-%1").arg(i).toStdString()},
                                 {"date", QStringLiteral("2024-03-%1").arg(10 + i).toStdString()},
                                 {"subject", rows.at(i).toStdString()}});
        }
        return Json{{"items", items}};
    };
    network.download = [](const QUrl&, qint64) { return std::optional<QByteArray>(); };
    network.cancelled = [] { return false; };
    network.clearCancelled = [] {};
    return network;
}

// The one statement ranking with FTS5's own bm25, as (title, excerpt).
QList<std::pair<QString, QString>> bm25Hits(sqlite3* db, const QString& match, const QString& dossier)
{
    QList<std::pair<QString, QString>> out;
    sqlite3_stmt* statement = nullptr;
    // FTS5's bm25 gives better matches lower values, so ascending order puts the best first. Its
    // word counts cover the whole table, although the join then keeps one dossier's rows. That
    // dossier has five rows here, so the limit of 40 cuts nothing.
    sqlite3_prepare_v2(db,
                       "SELECT i.title, snippet(fts,3,'','','…',16) FROM fts JOIN items i ON i.id = fts.rowid "
                       "WHERE fts MATCH ? AND i.dossier = ? ORDER BY bm25(fts), i.date DESC LIMIT 40",
                       -1, &statement, nullptr);
    const QByteArray query = match.toUtf8();
    const QByteArray where = dossier.toUtf8();
    sqlite3_bind_text(statement, 1, query.constData(), int(query.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(statement, 2, where.constData(), int(where.size()), SQLITE_TRANSIENT);
    while (sqlite3_step(statement) == SQLITE_ROW)
        out.append({QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))),
                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)))});
    sqlite3_finalize(statement);
    return out;
}

// Brings hits into the same shape as the reference rows; a hit without an excerpt compares as
// empty text.
QList<std::pair<QString, QString>> shown(const QList<IndexHit>& hits)
{
    QList<std::pair<QString, QString>> out;
    for (const IndexHit& hit : hits)
        out.append({hit.title, hit.snippet.value_or(QString())});
    return out;
}

class IndexRankTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    SharedKeys keys = rankKeys();
    // One engine lives through all the rounds, which is what lets counts remembered from earlier
    // content do harm if they are kept too long. It is declared after the folder and keys, so it
    // is built from a ready folder and destroyed before that folder is removed.
    IndexEngine engine{IndexEngineOptions{.folder = dir.path() + u"/panel-index"_qs}};

    void syncWith(const QStringList& crowd)
    {
        // These five rows stay the same in every round, so a change in their order can only come
        // from the crowd. The last one holds "alphabet", which a prefix "alp" matches but the
        // whole word "alpha" does not.
        const QStringList searched = {u"alpha alpha alpha beta"_qs, u"beta beta beta alpha"_qs,
                                      u"alpha beta gamma delta"_qs, u"gamma epsilon"_qs, u"alphabet beta"_qs};
        engine.sync(keys, 7, {kSearched, kCrowd}, 0, networkOf({{kSearched, searched}, {kCrowd, crowd}}));
    }
    QStringList titlesOf(const QString& query)
    {
        QStringList out;
        for (const IndexHit& hit : engine.search(keys, query, kv::DossierToken{kSearched}))
            out << hit.title;
        return out;
    }
};

// With twelve "alpha zeta" rows there are 17 in all: "alpha" stands in 15 as a whole word, "beta"
// in 4. The rare word weighs more, ln(13.5 / 4.5) or about 1.1 against almost nothing, so D-1 with
// its three betas leads. A "beta" crowd turns this round and D-0 with its three alphas leads.
TEST_F(IndexRankTest, hitsComeInBm25sOrderWhateverTheOtherDossiersHold)
{
    // The crowd makes "alpha" common and "beta" rare, then the other way round: a count
    // kept from the first content would rank the second by the first's weights.
    const struct Round {
        const char* name;
        QStringList crowd;
        QString first; // of "alpha beta"
    } rounds[] = {
        {"alpha common", QStringList(12, u"alpha zeta"_qs), u"D-1"_qs},
        {"beta common", QStringList(12, u"beta zeta"_qs), u"D-0"_qs},
        {"alpha common again", QStringList(12, u"alpha eta"_qs), u"D-1"_qs},
    };
    // Besides whole words, the list has beginnings of words, single letters, a repeated word, and
    // one word that no row holds, for which both sides must be empty.
    const QStringList queries = {u"alpha beta"_qs, u"alp be"_qs, u"gamma"_qs,  u"gamma alpha"_qs,
                                 u"a b g"_qs,      u"delta"_qs,  u"absent"_qs, u"beta beta beta"_qs};
    for (const Round& round : rounds) {
        SCOPED_TRACE(round.name);
        syncWith(round.crowd);
        // The content does not change between the passes, so the second must give the same hits
        // from remembered counts as the first did from fresh ones.
        for (int pass = 0; pass < 2; ++pass) { // counted, then remembered
            for (const QString& query : queries) {
                SCOPED_TRACE(query.toStdString());
                const std::optional<QString> match = kv::panel_index::matchQuery(query);
                ASSERT_TRUE(match);
                // Both sides use the match expression built from the same query, so a difference
                // can only lie in the ranking, the order of ties or the excerpts.
                EXPECT_EQ(shown(engine.search(keys, query, kv::DossierToken{kSearched})),
                          bm25Hits(engine.connectionForTesting(), *match, kSearched));
            }
        }
        // Fixes the expected leader by name, so the rounds are known to really change the order.
        // Should there be no hits, value(0) gives an empty string and the comparison fails without
        // reading past the end.
        EXPECT_EQ(titlesOf(u"alpha beta"_qs).value(0), round.first);
    }
}

} // namespace
