#include "l10n/strings.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QMap>

#include <nlohmann/json.hpp>

#include "l10n/app_locale.h"
#include "util/json_text.h"

namespace kv {

namespace {

// feature -> language -> key -> text
using Catalogues = QMap<QString, QHash<QString, QHash<QString, QString>>>;

const Catalogues& catalogues()
{
    static const Catalogues all = [] {
        Catalogues out;
        const QDir root(QStringLiteral(":/l10n"));
        for (const QString& language : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QDir dir(root.filePath(language));
            for (const QString& file : dir.entryList({QStringLiteral("*.json")}, QDir::Files)) {
                QFile f(dir.filePath(file));
                if (!f.open(QIODevice::ReadOnly))
                    continue;
                const QByteArray data = f.readAll();
                const auto json = parseJson(data);
                if (!json.is_object())
                    continue;
                auto& texts = out[file.chopped(5)][language];
                for (auto it = json.begin(); it != json.end(); ++it)
                    if (it.value().is_string())
                        texts.insert(QString::fromStdString(it.key()),
                                     QString::fromStdString(it.value().get<std::string>()));
            }
        }
        return out;
    }();
    return all;
}

const QString* findText(const QString& language, const QString& key)
{
    static const QString french = QStringLiteral("fr");
    for (const auto& byLanguage : catalogues()) {
        auto lang = byLanguage.constFind(language);
        if (lang != byLanguage.constEnd()) {
            auto it = lang->constFind(key);
            if (it != lang->constEnd())
                return &*it;
        }
        auto fr = byLanguage.constFind(french);
        if (fr != byLanguage.constEnd()) {
            auto it = fr->constFind(key);
            if (it != fr->constEnd())
                return &*it;
        }
    }
    return nullptr;
}

QString lookup(const QString& language, const QString& key)
{
    const QString* text = findText(language, key);
    return text ? *text : key;
}

bool takesOneForm(const QString& language, qint64 count)
{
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

QString Strings::pluralIn(const QString& language, const QString& key, qint64 count, const StringArgs& args)
{
    if (takesOneForm(language, count)) {
        const QString one = key + u"_one";
        if (const QString* text = findText(language, one))
            return fill(*text, args);
    }
    return in(language, key, args);
}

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
        out += text.at(i);
        ++i;
    }
    return out;
}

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
