/*
 * Looks for a kept export file in LocalStore under keys that spell out the request, from the
 * closest match to the loosest. find tries the request's own key, then keys whose query means the
 * same once normalise has reduced both sides, then the latest copy with the same format and fiscal
 * year. Keys are written by keyOf and taken apart again by queryOfKey, so the two must change
 * together; read turns a picked key into the result.
 */
#include "local_export/cached_exports.h"

#include <QSet>

#include "offline/local_store.h"

using namespace Qt::StringLiterals;

namespace kv {

CachedExportFinder::Query CachedExportFinder::exportQuery(std::optional<std::int64_t> fiscalYearId,
                                                          const QString& format, const std::optional<QString>& from,
                                                          const QMap<QString, QString>& params,
                                                          const std::optional<QString>& to)
{
    // The params go in last and QMap::insert replaces, so a parameter named like one of the fixed
    // fields would win over it.
    Query query;
    query.insert(u"format"_s, format);
    if (fiscalYearId)
        query.insert(u"fiscal_year_id"_s, QString::number(*fiscalYearId));
    if (from)
        query.insert(u"from"_s, *from);
    if (to)
        query.insert(u"to"_s, *to);
    for (auto it = params.begin(); it != params.end(); ++it)
        if (!it.value().trimmed().isEmpty())
            query.insert(it.key(), it.value().trimmed());
    return query;
}

QString CachedExportFinder::keyOf(const QString& path, const Query& query)
{
    QString key = u"download|"_s + path;
    if (query.isEmpty())
        return key;
    // For format=pdf and from=2024-01-01 the key ends in ?format=pdf&from=2024-01-01; the sorted
    // order gives equal queries equal keys.
    QStringList pairs;
    for (auto it = query.begin(); it != query.end(); ++it) // a QMap iterates sorted by name
        pairs.append(it.key() + u'=' + it.value());
    return key + u'?' + pairs.join(u'&');
}

CachedExportFinder::Query CachedExportFinder::queryOfKey(const QString& key)
{
    Query query;
    const qsizetype mark = key.indexOf(u'?');
    if (mark < 0)
        return query;
    for (const QString& piece : key.mid(mark + 1).split(u'&')) {
        const qsizetype equals = piece.indexOf(u'=');
        if (equals <= 0)
            continue;
        query.insert(piece.left(equals), piece.mid(equals + 1));
    }
    return query;
}

CachedExportFinder::Query CachedExportFinder::normalise(Query query, bool dated, const Query& defaults,
                                                        const std::optional<QString>& yearEnd,
                                                        const std::optional<QString>& yearStart)
{
    // With a year starting on 2024-01-01, from=2024-01-01 says no more than an absent from and is
    // dropped, while from=2024-02-01 stays. Each end is judged alone, so a period may keep only
    // its to.
    if (!dated || (yearStart && query.value(u"from"_s) == *yearStart && query.contains(u"from"_s)))
        query.remove(u"from"_s);
    if (!dated || (yearEnd && query.value(u"to"_s) == *yearEnd && query.contains(u"to"_s)))
        query.remove(u"to"_s);
    for (auto it = defaults.begin(); it != defaults.end(); ++it)
        if (query.contains(it.key()) && query.value(it.key()) == it.value())
            query.remove(it.key());
    return query;
}

QCoro::Task<std::optional<CachedServerFile>> CachedExportFinder::read(QString key, bool exact, QStringList differences)
{
    if (!m_store.hasFile(key))
        co_return std::nullopt;
    const std::optional<QByteArray> bytes = co_await m_store.readFile(key);
    // A file that cannot be read or is empty counts as not kept, which lets find go on to the next
    // candidate.
    if (!bytes || bytes->isEmpty())
        co_return std::nullopt;
    CachedServerFile file;
    file.bytes = *bytes;
    const std::optional<Json> name = m_store.readMeta(u"dlname|"_s + key);
    if (name && name->is_string() && !name->get<std::string>().empty())
        file.filename = QString::fromStdString(name->get<std::string>());
    file.storedAt = m_store.fileStoredAt(key);
    if (!file.storedAt && m_fallbackTime)
        file.storedAt = m_fallbackTime();
    file.exact = exact;
    file.differences = std::move(differences);
    co_return file;
}

QCoro::Task<std::optional<CachedServerFile>> CachedExportFinder::find(QString path, Query query, bool dated,
                                                                      Query defaults, std::optional<QString> yearEnd,
                                                                      std::optional<QString> yearStart)
{
    std::optional<CachedServerFile> same = co_await read(keyOf(path, query), true);
    if (same)
        co_return same;
    const Query target = normalise(query, dated, defaults, yearEnd, yearStart);
    const QString bare = u"download|"_s + path;
    QStringList candidates;
    // A longer path that merely begins with this one is no match: the key must end here or go on
    // with a question mark.
    for (const QString& key : m_store.fileKeys(bare))
        if (key == bare || key.startsWith(bare + u'?'))
            candidates.append(key);

    // Keys that differ only by what normalise drops, such as a parameter at its default, name the
    // same file; the first that can be read is returned as exact.
    for (const QString& key : candidates) {
        if (normalise(queryOfKey(key), dated, defaults, yearEnd, yearStart) != target)
            continue;
        std::optional<CachedServerFile> equivalent = co_await read(key, true);
        if (equivalent)
            co_return equivalent;
    }

    std::optional<CachedServerFile> best;
    for (const QString& key : candidates) {
        const Query own = queryOfKey(key);
        // value gives an empty string for an absent name, so contains is compared too: a key
        // without fiscal_year_id must not match one where it is empty.
        if (own.value(u"format"_s) != query.value(u"format"_s)
            || own.contains(u"format"_s) != query.contains(u"format"_s)
            || own.value(u"fiscal_year_id"_s) != query.value(u"fiscal_year_id"_s)
            || own.contains(u"fiscal_year_id"_s) != query.contains(u"fiscal_year_id"_s))
            continue;
        const std::optional<QDateTime> storedAt = m_store.fileStoredAt(key);
        // The first readable copy is taken even without a stored time; after that only a copy with
        // a known time can replace it, and only when it is later or the one found has none.
        const bool replaces = !best || (storedAt && (!best->storedAt || *best->storedAt < *storedAt));
        if (!replaces)
            continue;
        const Query normal = normalise(own, dated, defaults, yearEnd, yearStart);
        QSet<QString> names;
        // Both sides are walked, since a name may be missing from either: a target with
        // from=2024-02-01 against a copy with account_from=400 gives account_from and from.
        for (auto it = target.begin(); it != target.end(); ++it)
            if (!normal.contains(it.key()) || normal.value(it.key()) != it.value())
                names.insert(it.key());
        for (auto it = normal.begin(); it != normal.end(); ++it)
            if (!target.contains(it.key()) || target.value(it.key()) != it.value())
                names.insert(it.key());
        QStringList differences(names.begin(), names.end());
        differences.sort();
        std::optional<CachedServerFile> nearest = co_await read(key, false, differences);
        if (nearest)
            best = std::move(nearest);
    }
    co_return best;
}

} // namespace kv
