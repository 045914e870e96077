#pragma once
// The label table of the local exports: every text a generator or a writer puts
// into a local document, by key, in French, Dutch, English or German, with ":name"
// placeholders. One JSON file compiled into the library (":/local_export/export_text.json"),
// apart from the interface's catalogues: a constant map from language to key to text, the
// same 356 keys in the same order in every language.
#include <QString>
#include <QStringList>

#include <optional>

#include "local_export/report/local_text.h"
#include "local_export/report/report.h"

namespace kv {

class ExportText {
public:
    // The table in `lang` when the table has that language, else in French.
    explicit ExportText(const QString& lang = QStringLiteral("fr"));

    const QString& lang() const { return m_lang; }

    // ExportText.call: the text of the key in the language, else the French text, else the key
    // itself; each ":name" replaced by its value's text, the longest names first (names of
    // equal length in the order given), so ":pages" is never cut by ":page". Never fails.
    QString operator()(const QString& key, const TextValues& values = {}) const;
    // The text of the key in the language, else in French, else nothing; no placeholder
    // replaced.
    std::optional<QString> maybe(const QString& key) const;
    // A column whose label is the text of "columns." followed by the key.
    ReportColumn col(const QString& key, const QString& kind, double width) const;

    // The languages of the table ("fr", "nl", "en", "de") and its keys in their order.
    static QStringList languages();
    static QStringList keys(const QString& lang = QStringLiteral("fr"));

private:
    QString m_lang;
};

} // namespace kv
