// The catalogues hold the same keys and placeholders in every language; lookups fall back
// as the interface expects.
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QLocale>

#include "l10n/app_locale.h"
#include "l10n/qt_translations.h"
#include "l10n/strings.h"

using namespace Qt::StringLiterals;

namespace {

QMap<QString, QString> load(const QString& language, const QString& feature)
{
    QFile f(u":/l10n/"_s + language + u'/' + feature + u".json"_s);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << feature.toStdString();
    const QByteArray data = f.readAll();
    const auto json = nlohmann::ordered_json::parse(data.constBegin(), data.constEnd(), nullptr, false);
    QMap<QString, QString> out;
    EXPECT_TRUE(json.is_object());
    for (auto it = json.begin(); it != json.end(); ++it) {
        EXPECT_TRUE(it.value().is_string()) << it.key();
        if (it.value().is_string())
            out.insert(QString::fromStdString(it.key()), QString::fromStdString(it.value().get<std::string>()));
    }
    return out;
}

QSet<QString> placeholders(const QString& text)
{
    static const QRegularExpression re(u"\\{([a-z_]+)\\}"_s);
    QSet<QString> out;
    for (auto it = re.globalMatch(text); it.hasNext();)
        out.insert(it.next().captured(1));
    return out;
}

} // namespace

TEST(Catalogues, EveryLanguageHasTheSameKeysAndPlaceholders)
{
    const QStringList languages{u"fr"_s, u"nl"_s, u"en"_s, u"de"_s};
    const QStringList present = kv::Strings::languages();
    for (const QString& l : languages)
        EXPECT_TRUE(present.contains(l)) << l.toStdString();
    const QStringList features = kv::Strings::features(u"fr"_s);
    ASSERT_FALSE(features.isEmpty());
    for (const QString& l : languages)
        EXPECT_EQ(kv::Strings::features(l), features) << l.toStdString();
    for (const QString& feature : features) {
        const auto french = load(u"fr"_s, feature);
        for (const QString& l : languages) {
            const auto other = load(l, feature);
            EXPECT_EQ(other.keys(), french.keys()) << feature.toStdString() << " " << l.toStdString();
            for (auto it = french.constBegin(); it != french.constEnd(); ++it) {
                EXPECT_FALSE(other.value(it.key()).trimmed().isEmpty()) << it.key().toStdString();
                EXPECT_EQ(placeholders(other.value(it.key())), placeholders(it.value()))
                    << it.key().toStdString() << " in " << l.toStdString();
            }
        }
    }
}

// A key defined in two files would take whichever file loads last: one home per key.
TEST(Catalogues, EveryKeyLivesInOneFile)
{
    for (const QString& language : kv::Strings::languages()) {
        QMap<QString, QString> home;
        for (const QString& feature : kv::Strings::features(language)) {
            const auto texts = load(language, feature);
            for (auto it = texts.constBegin(); it != texts.constEnd(); ++it) {
                EXPECT_FALSE(home.contains(it.key()))
                    << it.key().toStdString() << " in " << feature.toStdString() << " and "
                    << home.value(it.key()).toStdString() << " (" << language.toStdString() << ")";
                home.insert(it.key(), feature);
            }
        }
    }
}

// Every key the program's sources name is in the four catalogues: a missing key shows as the
// key itself, and a test that reads its expected text with the same key would pass over it.
// A key is a dotted lower-case literal in an area the catalogues use ("imports.status.ready");
// a prefix the code completes ("imports.status.") is not one, nor an object's name or a file's.
TEST(Catalogues, EveryKeyTheCodeNamesIsInEveryLanguage)
{
    const QString root = QString::fromUtf8(KV_SOURCE_ROOT);
    ASSERT_TRUE(QFileInfo(root + u"/app/l10n"_s).isDir()) << root.toStdString();
    QMap<QString, QSet<QString>> keysOf;
    QSet<QString> areas;
    for (const QString& language : {u"fr"_s, u"nl"_s, u"en"_s, u"de"_s})
        for (const QString& feature : kv::Strings::features(language)) {
            const auto texts = load(language, feature);
            for (auto it = texts.constBegin(); it != texts.constEnd(); ++it) {
                keysOf[language].insert(it.key());
                areas.insert(it.key().section(u'.', 0, 0));
            }
        }
    ASSERT_EQ(keysOf.size(), 4);

    static const QRegularExpression literal(uR"re("([a-z][a-z0-9_]*(?:\.[a-z0-9_]+)+)")re"_s);
    static const QRegularExpression naming(uR"(setObjectName\(|runRowAction\()"_s);
    static const QRegularExpression fileOrHost(uR"(\.(pdf|csv|zip|xlsx|xml|json|png|eu|test)$)"_s);
    struct Use {
        QString key, where;
    };
    std::vector<Use> uses;
    QSet<QString> objectNames; // a name given to an object (and compared with elsewhere)
    for (const QString& folder : {u"/app"_s, u"/host"_s}) {
        QDirIterator files(root + folder, {u"*.cpp"_s, u"*.h"_s}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text)) << path.toStdString();
            int lineNumber = 0;
            while (!file.atEnd()) {
                const QString line = QString::fromUtf8(file.readLine());
                ++lineNumber;
                const bool names = line.contains(naming);
                for (auto it = literal.globalMatch(line); it.hasNext();) {
                    const QString key = it.next().captured(1);
                    if (names)
                        objectNames.insert(key);
                    else if (areas.contains(key.section(u'.', 0, 0)) && !key.endsWith(u'_')
                             && !key.contains(fileOrHost))
                        uses.push_back({key, path.mid(root.size() + 1) + u':' + QString::number(lineNumber)});
                }
            }
        }
    }
    int named = 0;
    for (const Use& use : uses) {
        if (objectNames.contains(use.key))
            continue;
        ++named;
        for (auto lang = keysOf.constBegin(); lang != keysOf.constEnd(); ++lang)
            EXPECT_TRUE(lang.value().contains(use.key)) << use.key.toStdString() << " (" << use.where.toStdString()
                                                        << ") is missing in " << lang.key().toStdString();
    }
    EXPECT_GT(named, 1000) << "the sources were read";
}

TEST(Strings, LooksUpFillsAndFallsBack)
{
    EXPECT_EQ(kv::Strings::in(u"en"_s, u"error.too_many_requests"_s, {{u"s"_s, u"30"_s}}),
              u"Too many requests. Try again in 30 s."_s);
    EXPECT_EQ(kv::Strings::in(u"fr"_s, u"exports.error_empty"_s), u"Le serveur a renvoyé un fichier vide."_s);
    // A language without catalogues takes the French text; an unknown key is the key.
    EXPECT_EQ(kv::Strings::in(u"xx"_s, u"exports.error_empty"_s), u"Le serveur a renvoyé un fichier vide."_s);
    EXPECT_EQ(kv::Strings::in(u"nl"_s, u"no.such.key"_s), u"no.such.key"_s);
}

// Texts the screens show as they must read: the empty choice of the pickers is a dash in every
// language, the transfers button a single word, the automatic filing mode says when it acts.
TEST(Strings, TextsReadAsTheScreensShowThem)
{
    struct Case {
        const char* language;
        const char* key;
        QString text;
    };
    const Case cases[] = {
        {"fr", "common.none_option", u"-"_s},
        {"nl", "common.none_option", u"-"_s},
        {"en", "common.none_option", u"-"_s},
        {"de", "common.none_option", u"-"_s},
        {"fr", "tr.button", u"Transferts"_s},
        {"en", "tr.button", u"Transfers"_s},
        {"fr", "fd.vat.xml_auto_hint", u"Cabinet mandataire si un mandat TVA actif existe"_s},
        {"en", "fd.vat.xml_auto_hint", u"Representative firm if an active VAT mandate exists"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kv::Strings::in(QString::fromLatin1(c.language), QString::fromLatin1(c.key)), c.text)
            << c.language << " " << c.key;
}

TEST(Strings, FillsInOnePass)
{
    // A value that itself holds a placeholder is not filled again; a missing one stays visible.
    EXPECT_EQ(kv::Strings::fill(u"{a} and {b} and {c}"_s, {{u"a"_s, u"{b}"_s}, {u"b"_s, u"B"_s}}),
              u"{b} and B and {c}"_s);
    EXPECT_EQ(kv::Strings::fill(u"{n}/{n}"_s, {{u"n"_s, u"3"_s}}), u"3/3"_s);
}

TEST(AppLocale, OnlyOfferedLanguagesBecomeCurrent)
{
    auto& locale = kv::AppLocale::instance();
    locale.set(u"nl"_s);
    EXPECT_EQ(locale.code.value(), u"nl"_s);
    locale.set(u"it"_s);
    EXPECT_EQ(locale.code.value(), u"nl"_s);
    locale.set(u"fr"_s);
    EXPECT_EQ(locale.code.value(), u"fr"_s);
}

TEST(QtTranslations, StandardDialogTextsFollowTheInterfaceLanguage)
{
    auto& locale = kv::AppLocale::instance();
    locale.set(u"fr"_s);
    kv::QtTranslations::follow();
    ASSERT_EQ(kv::QtTranslations::installed(), u"fr"_s) << "Qt's catalogues are installed with the dependencies";
    struct Case {
        QString language;
        QString cancel;
        QLocale::Language locale;
    };
    for (const Case& c : {Case{u"de"_s, u"Abbrechen"_s, QLocale::German}, Case{u"nl"_s, u"Annuleren"_s, QLocale::Dutch},
                          Case{u"en"_s, u"Cancel"_s, QLocale::English}, Case{u"fr"_s, u"Annuler"_s, QLocale::French}}) {
        locale.set(c.language);
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), c.cancel) << c.language.toStdString();
        // Qt's widgets write numbers, sizes and dates by the default locale.
        EXPECT_EQ(QLocale().language(), c.locale) << c.language.toStdString();
    }
    EXPECT_NE(QLocale().formattedDataSize(2048), QLocale(QLocale::English).formattedDataSize(2048))
        << "sizes are still written in English";
}
