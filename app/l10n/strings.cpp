/*
 * Finds interface texts by key and fills in their named arguments. Each public call ends up in
 * findText, which looks in the wanted language and then in French, over tables that textsOf reads
 * from the resources on first use and keeps. The methods without a language take the current one
 * from AppLocale. The tables are shared between threads behind a mutex.
 */
#include "l10n/strings.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <memory>

#include <nlohmann/json.hpp>

#include "l10n/app_locale.h"
#include "util/json_text.h"

namespace kv {

namespace {

using Texts = QHash<QString, QString>;

// Every feature's texts of one language, read from the resources the first time the language
// is asked for: the program starts with the user's language and French (its fallback) alone,
// not the four. A key two features hold keeps the text of the first in name order.
Texts readLanguage(const QString& language)
{
    Texts texts;
    const QDir dir(QStringLiteral(":/l10n/") + language);
    for (const QString& file : dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(file));
        // A file that cannot be opened or is not a JSON object is passed over, and the others
        // still count.
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const auto json = parseJson(f.readAll());
        if (!json.is_object())
            continue;
        for (auto it = json.begin(); it != json.end(); ++it) {
            if (!it.value().is_string())
                continue;
            const QString key = QString::fromStdString(it.key());
            if (!texts.contains(key))
                texts.insert(key, QString::fromStdString(it.value().get<std::string>()));
        }
    }
    texts.squeeze();
    return texts;
}

// Texts are asked for from workers too (a PDF made off the interface thread). A language is
// read once and kept; only the languages the resources hold are kept, whatever is asked.
const Texts& textsOf(const QString& language)
{
    static const Texts none;
    static QMutex mutex;
    static QHash<QString, std::shared_ptr<const Texts>> read;
    // Held during the reading too, so two threads asking for the same new language do not both
    // read it.
    const QMutexLocker lock(&mutex);
    if (const auto it = read.constFind(language); it != read.constEnd())
        return **it;
    static const QStringList known = Strings::languages();
    if (!known.contains(language))
        return none;
    // The hash may move its entries when another language is added, but the shared pointer keeps
    // the table itself in place. That is why the returned reference stays valid after the lock is
    // released; entries must never be removed or replaced.
    auto texts = std::make_shared<const Texts>(readLanguage(language));
    read.insert(language, texts);
    return *texts;
}

// The pointer leads into a kept table, so it can be used without a copy. Null means that neither
// the language nor French has the key.
const QString* findText(const QString& language, const QString& key)
{
    const Texts& texts = textsOf(language);
    if (const auto it = texts.constFind(key); it != texts.constEnd())
        return &*it;
    static const QString french = QStringLiteral("fr");
    if (language != french) {
        const Texts& fallback = textsOf(french);
        if (const auto it = fallback.constFind(key); it != fallback.constEnd())
            return &*it;
    }
    return nullptr;
}

QString lookup(const QString& language, const QString& key)
{
    const QString* text = findText(language, key);
    // A missing text shows as its key rather than as an empty label.
    return text ? *text : key;
}

bool takesOneForm(const QString& language, qint64 count)
{
    // French uses the singular for 0 as well as 1; the other languages only for 1.
    if (language == u"fr")
        return count == 0 || count == 1;
    return count == 1;
}

} // namespace

QString Strings::of(const QString& key, const StringArgs& args)
{
    return in(AppLocale::instance().code.value(), key, args);
}

QString Strings::in(const QString& language, const QString& key, const StringArgs& args)
{
    return fill(lookup(language, key), args);
}

bool Strings::has(const QString& language, const QString& key) { return findText(language, key) != nullptr; }

QString Strings::plural(const QString& key, qint64 count, const StringArgs& args)
{
    return pluralIn(AppLocale::instance().code.value(), key, count, args);
}

// Tries the key with "_one" added when the count takes the singular, and uses the plain key when
// no such text is found. The count only picks the form: to appear in the text it must also be
// among `args`.
QString Strings::pluralIn(const QString& language, const QString& key, qint64 count, const StringArgs& args)
{
    if (takesOneForm(language, count)) {
        const QString one = key + u"_one";
        if (const QString* text = findText(language, one))
            return fill(*text, args);
    }
    return in(language, key, args);
}

// Replaces each {name} in one pass from left to right. Inserted values are not searched again, so
// braces in a value stay as they are. A name without an argument is left in place: "{n} of {m}"
// with n = 3 gives "3 of {m}".
QString Strings::fill(const QString& text, const StringArgs& args)
{
    if (args.isEmpty())
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        if (text.at(i) == u'{') {
            const qsizetype close = text.indexOf(u'}', i + 1);
            if (close > i) {
                const QStringView name = QStringView(text).mid(i + 1, close - i - 1);
                bool replaced = false;
                for (const auto& [argName, value] : args) {
                    if (argName == name) {
                        out += value;
                        replaced = true;
                        break;
                    }
                }
                if (replaced) {
                    i = close + 1;
                    continue;
                }
            }
        }
        // After an unknown name only the brace is copied and the search resumes right behind it,
        // so "{a{n}" with n = 3 still gives "{a3".
        out += text.at(i);
        ++i;
    }
    return out;
}

// The languages are the folder names under the resource root, so adding a folder adds a language.
QStringList Strings::languages() { return QDir(QStringLiteral(":/l10n")).entryList(QDir::Dirs | QDir::NoDotAndDotDot); }

QStringList Strings::features(const QString& language)
{
    QStringList out;
    for (const QString& f :
         QDir(QStringLiteral(":/l10n/") + language).entryList({QStringLiteral("*.json")}, QDir::Files))
        out << f.chopped(5);
    return out;
}

} // namespace kv
