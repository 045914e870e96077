// The catalogues hold the same keys and placeholders in every language; lookups fall back
// as the interface expects.
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QCoreApplication>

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

TEST(Strings, LooksUpFillsAndFallsBack)
{
    EXPECT_EQ(kv::Strings::in(u"en"_s, u"error.too_many_requests"_s, {{u"s"_s, u"30"_s}}),
              u"Too many requests. Try again in 30 s."_s);
    EXPECT_EQ(kv::Strings::in(u"fr"_s, u"exports.error_empty"_s), u"Le serveur a renvoyé un fichier vide."_s);
    // A language without catalogues takes the French text; an unknown key is the key.
    EXPECT_EQ(kv::Strings::in(u"xx"_s, u"exports.error_empty"_s), u"Le serveur a renvoyé un fichier vide."_s);
    EXPECT_EQ(kv::Strings::in(u"nl"_s, u"no.such.key"_s), u"no.such.key"_s);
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
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), u"Annuler"_s);
    locale.set(u"de"_s);
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), u"Abbrechen"_s);
    locale.set(u"nl"_s);
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), u"Annuleren"_s);
    locale.set(u"fr"_s);
}
