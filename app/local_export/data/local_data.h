#pragma once
// The data of one dossier and fiscal year that a local export reads: a plain
// string-keyed map of JSON values gathered from the offline cache by the loader and handed by
// copy to the export worker, where the generators read it through the accessors below. Every
// date is ISO 8601 text; integers and reals keep their kind (12 and 12.0 stay apart).
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "models/json_read.h"

namespace kv {

// A local export needs data the dataset lacks. `missing` names the source, optionally with
// ":" and a qualifier ("fiscal_year", "entries", "financial-statements:to", ...).
class LocalDataMissing : public std::exception {
public:
    explicit LocalDataMissing(QString missing);
    QString missing;
    // "local data missing: " followed by the name.
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    std::string m_what;
};

// The dataset holds a value no export may be made from (an amount that reads as no number):
// the job stops rather than count it as nothing, and the user reads `key` with `args`.
class LocalDataCorrupt : public std::runtime_error {
public:
    LocalDataCorrupt(const std::string& what, QString key_, QMap<QString, QString> args_)
        : std::runtime_error(what), key(std::move(key_)), args(std::move(args_))
    {}
    QString key;
    QMap<QString, QString> args;
};

class LocalDataset {
public:
    LocalDataset() = default;
    // A map; anything else gives an empty dataset.
    explicit LocalDataset(Json data);
    // The dataset of a JSON text (a test fixture); an empty dataset when it does not parse.
    static LocalDataset fromJson(const QByteArray& text);

    // The whole map, as the worker's job carries it.
    const Json& data() const { return m_data; }

    // Copies of the entry's map elements, in order; other elements skipped; an absent entry,
    // or one that is not a list, gives an empty list.
    std::vector<Json> list(std::string_view name) const;
    // A copy of the entry when it is a map, else nothing.
    std::optional<Json> map(std::string_view name) const;
    // A copy of "fiscal_year" when it is a map, else nothing.
    std::optional<Json> fiscalYear() const;
    // A copy of "company"; an empty map when absent.
    Json company() const;
    // "sources" as texts (keys and values), empty when absent.
    QMap<QString, QString> sources() const;
    // The storing time recorded for this source stamp, parsed (UTC when the text has a zone);
    // nothing when absent or unreadable.
    std::optional<QDateTime> sourceAt(const QString& name) const;
    // The earliest of the storing times of these stamps that are known; nothing when none is.
    std::optional<QDateTime> oldest(const QStringList& names) const;

    // Without copies, for the generators that index large lists (entries and their lines):
    // the entry itself (nullptr when absent or null) and its map elements, in order.
    const Json* entry(std::string_view name) const;
    std::vector<const Json*> records(std::string_view name) const;

private:
    Json m_data = Json::object();
};

} // namespace kv
