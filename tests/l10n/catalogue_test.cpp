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
#include "support/file_bytes.h"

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
    static const QRegularExpression naming(uR"(setObjectName\(|runRowAction\(|setTourAnchor\()"_s);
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
            for (const QString& line : kvtest::fileLines(file)) {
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

// A count is worded in its language's forms, never as "3 document(s)", "2 fout(en)", "1
// Journal(e)" or "Abgleichsvorschlag/-vorschläge": a text that counts things has its one form
// beside it (Strings::plural), or is worded so that no word agrees with the count.
TEST(Catalogues, CountsTakeRealFormsNotMarkedAlternatives)
{
    static const QRegularExpression marked(
        uR"re(\p{L}\(\p{Ll}{1,6}(?:/\p{Ll}{1,6})?\)|\p{L}/-\p{L}|\b(\p{L}\p{L})\p{L}*/\1)re"_s,
        QRegularExpression::UseUnicodePropertiesOption | QRegularExpression::CaseInsensitiveOption);
    int read = 0;
    for (const QString& language : {u"fr"_s, u"nl"_s, u"en"_s, u"de"_s})
        for (const QString& feature : kv::Strings::features(language)) {
            const auto texts = load(language, feature);
            for (auto it = texts.constBegin(); it != texts.constEnd(); ++it) {
                ++read;
                const QRegularExpressionMatch found = marked.match(it.value());
                EXPECT_FALSE(found.hasMatch())
                    << it.key().toStdString() << " (" << language.toStdString() << ") words a count as \""
                    << found.captured(0).toStdString() << "\": " << it.value().toStdString();
            }
        }
    EXPECT_GT(read, 10000) << "the catalogues were read";
}

// A key with a one form read through Strings::of or Strings::in would always show its other
// form ("1 documents"): every place that names such a key hands the count to Strings::plural.
TEST(Catalogues, EveryCountedKeyIsLookedUpWithItsCount)
{
    const QString root = QString::fromUtf8(KV_SOURCE_ROOT);
    QSet<QString> counted;
    for (const QString& feature : kv::Strings::features(u"fr"_s)) {
        const auto texts = load(u"fr"_s, feature);
        for (auto it = texts.constBegin(); it != texts.constEnd(); ++it) {
            // A one form with the placeholders of its other form is the same text for a count
            // of one; "wav.send_title_one" (this document) is a text of its own, chosen by hand.
            const QString base = it.key().chopped(4);
            if (it.key().endsWith(u"_one"_s) && texts.contains(base) && !placeholders(it.value()).isEmpty()
                && placeholders(it.value()) == placeholders(texts.value(base)))
                counted.insert(base);
        }
    }
    ASSERT_GT(counted.size(), 50);
    // The keys named as the call's first argument (both arms of a choice), up to its end.
    static const QRegularExpression call(uR"re(Strings::(of|in)\(((?:QStringLiteral\("[^"]*"\)|[^,;)])*)[,)])re"_s);
    static const QRegularExpression literal(uR"re("([a-z][a-z0-9_]*(?:\.[a-z0-9_]+)+)")re"_s);
    int calls = 0;
    for (const QString& folder : {u"/app"_s, u"/host"_s}) {
        QDirIterator files(root + folder, {u"*.cpp"_s, u"*.h"_s}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text)) << path.toStdString();
            const QString text = QString::fromUtf8(file.readAll());
            for (auto it = call.globalMatch(text); it.hasNext();) {
                const QRegularExpressionMatch m = it.next();
                ++calls;
                QString first = m.captured(2);
                if (m.captured(1) == u"in"_s) {
                    // Strings::in(language, key, ...): the key follows the language.
                    static const QRegularExpression argument(uR"re([^,;)]*)re"_s);
                    first = argument.match(text, m.capturedEnd(0)).captured(0);
                }
                for (auto keys = literal.globalMatch(first); keys.hasNext();) {
                    const QString key = keys.next().captured(1);
                    const int line = int(text.left(m.capturedStart(0)).count(u'\n')) + 1;
                    EXPECT_FALSE(counted.contains(key))
                        << key.toStdString() << " has a one form but " << path.mid(root.size() + 1).toStdString() << ":"
                        << line << " reads it without its count";
                }
            }
        }
    }
    EXPECT_GT(calls, 1000) << "the sources were read";
}

// A label and its value are joined by the language's own colon, "Vous : 3" in French and "U: 3"
// in Dutch: a screen that glues a French " : " between two texts shows French typography in
// every language, so the code joins them through "common.labelled". The device's own reports
// (app/local_export) word their lines in their report's texts and are left to them.
TEST(Catalogues, ALabelAndItsValueTakeTheLanguagesColon)
{
    const struct {
        const char* language;
        QString text;
    } cases[] = {{"fr", u"U : 3"_s}, {"nl", u"U: 3"_s}, {"en", u"U: 3"_s}, {"de", u"U: 3"_s}};
    for (const auto& c : cases)
        EXPECT_EQ(kv::Strings::in(QString::fromLatin1(c.language), u"common.labelled"_s,
                                  {{u"label"_s, u"U"_s}, {u"value"_s, u"3"_s}}),
                  c.text)
            << c.language;

    const QString root = QString::fromUtf8(KV_SOURCE_ROOT);
    static const QRegularExpression glued(uR"re(u" : "_s|QStringLiteral\(" : "\)|QLatin1String\(" : "\))re"_s);
    int read = 0;
    for (const QString& folder : {u"/app"_s, u"/host"_s}) {
        QDirIterator files(root + folder, {u"*.cpp"_s, u"*.h"_s}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            if (path.startsWith(root + u"/app/local_export/"_s))
                continue;
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text)) << path.toStdString();
            ++read;
            const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
            for (int n = 0; n < lines.size(); ++n)
                EXPECT_FALSE(glued.match(lines[n]).hasMatch())
                    << path.mid(root.size() + 1).toStdString() << ":" << n + 1
                    << " joins texts with a French colon: " << lines[n].trimmed().toStdString();
        }
    }
    EXPECT_GT(read, 500) << "the sources were read";
}

// Every word the screens of a dossier turn into a text by a catalogue key made of a prefix and
// the service's code (a check, a status, a step, a kind) reads as a text in every language,
// never as its key: the codes each rule knows, and the words the service is known to send.
TEST(Catalogues, EveryCodeTheScreensNameReadsAsAText)
{
    const QStringList qualityChecks{
        u"invoice_lines_without_vat_code"_s, u"recurring_entries_due"_s, u"purchase_sales_entries_without_document"_s,
        u"unbalanced_entries"_s, u"entries_without_third_party"_s, u"documents_pending"_s,
        u"documents_overdue_unpaid"_s, u"bank_pending"_s, u"bank_movements_without_document"_s,
        u"bank_balance_mismatch"_s, u"missing_coda_periods"_s, u"depreciations_unbooked"_s,
        u"suspense_accounts_open"_s, u"past_periods_unlocked"_s, u"fiscal_years_not_closed"_s,
        u"vat_returns_missing"_s, u"vat_amount_inconsistent"_s, u"suppliers_without_vat_number"_s,
        u"customer_items_overdue_60d"_s, u"third_parties_inactive_with_documents"_s,
        u"zero_rated_sales_vat_invalid"_s, u"sales_invoices_not_sent_peppol"_s, u"document_duplicates"_s};
    const QStringList peppolKinds{u"invoice"_s, u"credit_note"_s, u"self_billing"_s, u"order"_s,
                                  u"application_response"_s};
    const QStringList alerts{u"ceased"_s,          u"vat_invalid"_s,         u"vat_not_in_vies"_s, u"retainment_debt"_s,
                             u"retainment_unchecked"_s, u"peppol_unregistered"_s, u"no_identifier"_s};
    const struct {
        QString prefix;
        QStringList codes;
    } rules[] = {
        {u"quality.check."_s, qualityChecks},
        {u"quality.hint."_s, qualityChecks},
        {u"quality.ok_hint."_s, qualityChecks},
        {u"tr.status."_s,
         {u"pending"_s, u"accepted"_s, u"completed"_s, u"refused"_s, u"cancelled"_s, u"expired"_s, u"on_hold"_s}},
        {u"lx.step."_s, {u"cache"_s, u"zip"_s}},
        {u"peppol.document_kind."_s, peppolKinds},
        {u"peppol.transport."_s, QStringList{u"enabled"_s, u"reception"_s} + peppolKinds},
        {u"peppol.status."_s,
         {u"active"_s, u"pending"_s, u"inactive"_s, u"error"_s, u"external"_s, u"deleted"_s, u"none"_s}},
        {u"peppol.blocker."_s,
         {u"address_missing"_s, u"email_missing"_s, u"provider_not_configured"_s, u"vat_number_missing"_s}},
        {u"cp.alert."_s, alerts},
        {u"cp.hint."_s, alerts},
        {u"ag.kind."_s, {u"meeting"_s, u"call"_s, u"task"_s, u"reminder"_s, u"other"_s}},
        {u"audit.origin."_s, {u"kestravon"_s, u"brevalund"_s}},
        {u"bz.status."_s, {u"computed"_s, u"estimate"_s, u"manual"_s, u"zero"_s, u"other"_s}},
        {u"lx.reason."_s, {u"not_cached"_s, u"bnb_mapping"_s, u"intracom_data"_s, u"audit_log"_s, u"all_years"_s}},
        {u"tp_totals.mode."_s, {u"balance"_s, u"debit"_s, u"credit"_s}},
        {u"activity.status."_s, {u"active"_s, u"inactive"_s, u"unknown"_s}},
        {u"exports.group."_s,
         {u"assets"_s, u"books"_s, u"data"_s, u"statements"_s, u"third_parties"_s, u"vat"_s}},
        // What a code nobody knows yet reads as.
        {u"quality."_s, {u"check_unknown"_s, u"hint_unknown"_s, u"ok_hint_unknown"_s}},
        {u"tr."_s, {u"status_unknown"_s}},
    };
    for (const QString& language : {u"fr"_s, u"nl"_s, u"en"_s, u"de"_s})
        for (const auto& rule : rules)
            for (const QString& code : rule.codes) {
                const QString key = rule.prefix + code;
                const QString text = kv::Strings::in(language, key);
                EXPECT_TRUE(kv::Strings::has(language, key)) << key.toStdString() << " in " << language.toStdString();
                EXPECT_FALSE(text.trimmed().isEmpty()) << key.toStdString() << " in " << language.toStdString();
                EXPECT_NE(text, key) << language.toStdString();
                EXPECT_NE(text, code) << key.toStdString() << " in " << language.toStdString();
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

// A count takes the one form where its language says one: French for 0 and 1, the others for
// 1 alone; a key without a one form keeps its single text.
TEST(Strings, CountsTakeTheirLanguagesForm)
{
    const struct {
        const char* language;
        qint64 count;
        QString text;
    } cases[] = {
        {"fr", 0, u"0 écriture"_s},  {"fr", 1, u"1 écriture"_s},  {"fr", 2, u"2 écritures"_s},
        {"fr", -1, u"-1 écritures"_s}, {"nl", 0, u"0 boekingen"_s}, {"nl", 1, u"1 boeking"_s},
        {"en", 0, u"0 entries"_s},   {"en", 1, u"1 entry"_s},     {"en", 21, u"21 entries"_s},
        {"de", 1, u"1 Buchung"_s},   {"de", 2, u"2 Buchungen"_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kv::Strings::pluralIn(QString::fromLatin1(c.language), u"journals.entries_count"_s, c.count,
                                        {{u"count"_s, QString::number(c.count)}}),
                  c.text)
            << c.language << " " << c.count;
    EXPECT_EQ(kv::Strings::pluralIn(u"fr"_s, u"exports.error_empty"_s, 1), u"Le serveur a renvoyé un fichier vide."_s);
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
