/*
 * Turns the service's JSON answers into QxHit lists and merges two such lists into one. The
 * parsers read through the json helpers, so a missing or wrongly typed field leaves a default or a
 * fallback in its hit instead of failing the whole answer. mergeHits then compares hits by hitId,
 * which is built from the group and remote id the parsers set, and gives the first list
 * precedence. No state is kept between calls.
 */
#include "panel_search.h"

#include <QHash>
#include <QLocale>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace kv::panel {

namespace {

const QString kDash = u"—"_s;

// The first key that holds a string wins, even an empty string; numbers and nulls are passed over.
// The order of the keys is therefore the order of preference.
QString firstText(const Json& item, std::initializer_list<const char*> keys, const QString& fallback)
{
    for (const char* key : keys)
        if (auto value = json::text(item, key))
            return *value;
    return fallback;
}

} // namespace

QList<QxHit> parseSearch(const Json& answer)
{
    QList<QxHit> out;
    for (const Json* item : json::objects(answer, "documents")) {
        QxHit hit;
        // An absent or unknown kind counts as a sale, so the document is still listed; with id 7
        // its identity is then "sale-7".
        hit.group = groupFromText(json::text(*item, "kind").value_or(QString())).value_or(QxHit::Group::sale);
        hit.remoteId = json::integer(*item, "id");
        // A document without a number is titled by its subject, which also becomes the snippet
        // below.
        hit.title = firstText(*item, {"number", "subject"}, kDash);
        hit.party = json::text(*item, "party");
        hit.date = json::text(*item, "date");
        hit.amount = json::number(*item, "amount");
        hit.snippet = json::text(*item, "subject");
        hit.status = json::text(*item, "status");
        hit.fileUrl = json::text(*item, "file_url");
        out.append(hit);
    }
    for (const Json* item : json::objects(answer, "bank")) {
        QxHit hit;
        hit.group = QxHit::Group::bank;
        hit.remoteId = json::integer(*item, "id");
        hit.title = firstText(*item, {"party", "text"}, kDash);
        hit.date = json::text(*item, "date");
        hit.amount = json::number(*item, "amount");
        hit.snippet = json::text(*item, "text");
        hit.status = json::text(*item, "status");
        out.append(hit);
    }
    for (const Json* item : json::objects(answer, "imports")) {
        QxHit hit;
        hit.group = QxHit::Group::import;
        hit.remoteId = json::integer(*item, "id");
        hit.title = firstText(*item, {"name"}, kDash);
        hit.date = json::text(*item, "date");
        hit.snippet = json::text(*item, "snippet");
        hit.status = json::text(*item, "status");
        hit.fileUrl = json::text(*item, "file_url");
        out.append(hit);
    }
    return out;
}

QList<QxHit> parseCloud(const Json& answer)
{
    QList<QxHit> out;
    for (const Json* item : json::objects(answer, "items")) {
        QxHit hit;
        hit.group = QxHit::Group::cloud;
        hit.remoteId = json::integer(*item, "id");
        hit.title = firstText(*item, {"title", "number"}, kDash);
        hit.party = json::text(*item, "third_party");
        hit.date = json::text(*item, "doc_date");
        hit.amount = json::number(*item, "amount");
        // A numeric amount is taken as it is. Only without one is a written amount tried, and text
        // that does not parse leaves the hit without an amount.
        if (!hit.amount)
            if (const auto written = json::text(*item, "amount")) {
                // Only a point is a decimal separator here: "12,50" is no amount.
                QLocale plain = QLocale::c();
                // The C locale groups thousands with commas, so without this option "1,250" could
                // read as 1250. The trimmed text " 12.50 " gives 12.5.
                plain.setNumberOptions(QLocale::RejectGroupSeparator);
                bool ok = false;
                const double value = plain.toDouble(written->trimmed(), &ok);
                if (ok)
                    hit.amount = value;
            }
        hit.snippet = json::text(*item, "snippet");
        out.append(hit);
    }
    return out;
}

QList<QxHit> parseMessages(const Json& answer)
{
    QList<QxHit> out;
    for (const Json* item : json::objects(answer, "matches")) {
        QxHit hit;
        hit.group = QxHit::Group::message;
        hit.remoteId = json::integer(*item, "id");
        // The sender may come as an object with a name, as a separate field or as plain text.
        // json::text gives none for an object, so the last attempt succeeds only for the plain
        // form.
        std::optional<QString> sender;
        if (const Json* object = json::member(*item, "sender"); object && object->is_object())
            sender = json::text(*object, "name");
        if (!sender)
            sender = json::text(*item, "sender_name");
        if (!sender)
            sender = json::text(*item, "sender");
        hit.title = sender.value_or(kDash);
        // Keeps the day of a timestamp: "2024-03-31T09:15:00" becomes "2024-03-31".
        if (const auto created = json::text(*item, "created_at"))
            hit.date = created->left(10);
        hit.snippet = firstText(*item, {"body", "text", "content", "message"}, QString());
        out.append(hit);
    }
    return out;
}

QList<QxHit> mergeHits(const QList<QxHit>& first, const QList<QxHit>& second)
{
    QList<QxHit> kept;
    // Maps an identity to a position in kept, not to a pointer, because appending may move the
    // elements.
    QHash<QString, qsizetype> at;
    auto take = [&](const QxHit& hit) {
        const QString key = hitId(hit);
        const auto found = at.constFind(key);
        if (found == at.constEnd()) {
            at.insert(key, kept.size());
            kept.append(hit);
            return;
        }
        QxHit& old = kept[*found];
        // A kept hit that already has a local file is final. Otherwise only gaps are filled: a
        // service hit "sale-7" followed by a local "sale-7" with file 3 keeps its own title and
        // amount and gains file 3.
        if (old.localFile)
            return;
        if (!old.snippet)
            old.snippet = hit.snippet;
        if (!old.fileUrl)
            old.fileUrl = hit.fileUrl;
        old.localFile = hit.localFile;
    };
    for (const QxHit& hit : first)
        take(hit);
    for (const QxHit& hit : second)
        take(hit);
    // Sorting comes last because it would invalidate the positions held in the map. Being stable,
    // it leaves hits of equal rank in the order they were taken.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const QxHit& a, const QxHit& b) { return groupRank(a.group) < groupRank(b.group); });
    return kept;
}

} // namespace kv::panel
