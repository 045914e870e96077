#pragma once
// Texts of the interface, looked up by dotted key in the current interface language.
//
// Catalogues are JSON files compiled into the resources as ":/l10n/<language>/<feature>.json",
// each a flat map from full dotted keys to texts. A catalogue that lacks the language's text
// of a key gives its French text; a key that no catalogue holds gives the key itself.
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace kv {

using StringArgs = QList<std::pair<QString, QString>>;

class Strings {
public:
    // The text of `key` in the current language with every "{name}" of `args` filled in.
    static QString of(const QString& key, const StringArgs& args = {});
    // The same in a given language.
    static QString in(const QString& language, const QString& key, const StringArgs& args = {});

    // Whether a catalogue holds `key` in `language` or in French.
    static bool has(const QString& language, const QString& key);

    // The text of `key` for `count` things: the catalogues hold the other form under `key` and
    // the one form under `key` + "_one", which the language takes for one (French for 0 and 1,
    // Dutch, English and German for 1 alone). The count itself goes in through `args`.
    static QString plural(const QString& key, qint64 count, const StringArgs& args = {});
    static QString pluralIn(const QString& language, const QString& key, qint64 count, const StringArgs& args = {});

    // One pass over `text`: each "{name}" with an argument is replaced, and replaced text is
    // never scanned again, so a value that itself holds "{x}" stays as it is.
    static QString fill(const QString& text, const StringArgs& args);

    // The languages and features found in the resources (for the catalogue checks).
    static QStringList languages();
    static QStringList features(const QString& language);
};

} // namespace kv
