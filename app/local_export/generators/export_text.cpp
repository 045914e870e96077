/*
 * Answers the lookups of the local exports' labels from a JSON resource compiled into the library.
 * The table is read on first use, kept for the life of the process and never changed afterwards,
 * so ExportText objects hold only their language and share it. A lookup goes from that language to
 * French and then to the key itself, so a gap shows as a key in the document, not as a failure.
 */
#include "local_export/generators/export_text.h"

#include <QFile>
#include <QHash>

#include <algorithm>

#include "models/json_read.h"
#include "util/json_text.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// keys and texts hold the same keys: the list is there for the order, which a QHash does not keep.
struct LabelTable {
    QStringList languages;
    QHash<QString, QStringList> keys;              // by language, in file order
    QHash<QString, QHash<QString, QString>> texts; // language -> key -> text
};

const LabelTable& labelTable()
{
    static const LabelTable table = [] {
        LabelTable t;
        QFile file(u":/local_export/export_text.json"_s);
        // An unreadable resource leaves the table empty and is not tried again: languages() is
        // then empty and each label comes out as its key.
        if (!file.open(QIODevice::ReadOnly))
            return t;
        const QByteArray bytes = file.readAll();
        const Json parsed = parseJson(bytes);
        if (!parsed.is_object())
            return t;
        for (auto lang = parsed.begin(); lang != parsed.end(); ++lang) {
            if (!lang.value().is_object())
                continue;
            const QString code = json::fromUtf8(lang.key());
            t.languages.append(code);
            // The two references stay valid through the inner loop because it adds nothing to the
            // outer hashes.
            QStringList& keys = t.keys[code];
            QHash<QString, QString>& texts = t.texts[code];
            for (auto entry = lang.value().begin(); entry != lang.value().end(); ++entry) {
                if (!entry.value().is_string())
                    continue;
                const QString key = json::fromUtf8(entry.key());
                keys.append(key);
                texts.insert(key, json::fromUtf8(entry.value().get<std::string>()));
            }
        }
        return t;
    }();
    return table;
}

} // namespace

ExportText::ExportText(const QString& lang) : m_lang(labelTable().texts.contains(lang) ? lang : u"fr"_s) {}

// A text that is present but empty counts as found and does not fall back to French.
std::optional<QString> ExportText::maybe(const QString& key) const
{
    const LabelTable& table = labelTable();
    const auto own = table.texts.constFind(m_lang);
    if (own != table.texts.constEnd()) {
        const auto it = own->constFind(key);
        if (it != own->constEnd())
            return *it;
    }
    const auto french = table.texts.constFind(u"fr"_s);
    if (french != table.texts.constEnd()) {
        const auto it = french->constFind(key);
        if (it != french->constEnd())
            return *it;
    }
    return std::nullopt;
}

QString ExportText::operator()(const QString& key, const TextValues& values) const
{
    QString text = maybe(key).value_or(key);
    if (values.empty())
        return text;
    std::vector<const std::pair<QString, ReportValue>*> order;
    order.reserve(values.size());
    for (const auto& value : values)
        order.push_back(&value);
    // Sorts pointers, so the caller's values are neither copied nor moved. A placeholder without a
    // value stays in the text as written.
    std::stable_sort(order.begin(), order.end(),
                     [](const auto* a, const auto* b) { return a->first.size() > b->first.size(); });
    for (const auto* value : order)
        text.replace(u':' + value->first, textValueOf(value->second));
    return text;
}

ReportColumn ExportText::col(const QString& key, const QString& kind, double width) const
{
    // A column without a label shows its full key, such as "columns.account".
    return ReportColumn{(*this)(u"columns."_s + key), kind, width};
}

QStringList ExportText::languages() { return labelTable().languages; }

// An unknown language gives an empty list here, without the constructor's fallback to French.
QStringList ExportText::keys(const QString& lang) { return labelTable().keys.value(lang); }

} // namespace kv
