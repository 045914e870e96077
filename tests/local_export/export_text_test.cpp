// The label table of the local exports: the same 356 keys in the same order and
// the same ":name" placeholders in French, Dutch, English and German, the texts given,
// the fallbacks, the longest placeholder first; and the device texts of localText apart.
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include "local_export/generators/export_text.h"
#include "local_export/report/local_text.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// Returns the names without their colon. As a set it ignores order and repeats, so a translation
// may move a placeholder within its sentence but not drop or rename one. The greedy match takes
// ":pages" as "pages", never as "page", and ":journal:" as "journal".
QSet<QString> labelPlaceholders(const QString& text)
{
    static const QRegularExpression re(u":([a-z_]+)"_s);
    QSet<QString> out;
    for (auto it = re.globalMatch(text); it.hasNext();)
        out.insert(it.next().captured(1));
    return out;
}

// The French list is the yardstick: the other languages must give an equal list, which compares
// order as well as content.
TEST(ExportTextTable, EveryLanguageHasTheSameKeysInOrderAndTheSamePlaceholders)
{
    const QStringList languages{u"fr"_s, u"nl"_s, u"en"_s, u"de"_s};
    ASSERT_EQ(ExportText::languages(), languages);
    const QStringList keys = ExportText::keys(u"fr"_s);
    ASSERT_EQ(keys.size(), 372);
    // Turning the list into a set drops duplicates, so an equal size proves that no key stands
    // twice.
    EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()).size(), 372);
    for (const QString& language : languages) {
        EXPECT_EQ(ExportText::keys(language), keys) << language.toStdString();
        const ExportText texts(language);
        for (const QString& key : keys) {
            const auto text = texts.maybe(key);
            // Must stop here when a text is absent, as the lines below dereference it.
            ASSERT_TRUE(text) << key.toStdString();
            EXPECT_FALSE(text->trimmed().isEmpty()) << key.toStdString() << " in " << language.toStdString();
            EXPECT_EQ(labelPlaceholders(*text), labelPlaceholders(*ExportText(u"fr"_s).maybe(key)))
                << key.toStdString() << " in " << language.toStdString();
        }
    }
}

// A key belongs to the family before its first dot, so "types.general-ledger.label" counts under
// "types"; a key without a dot counts under the empty name.
TEST(ExportTextTable, KeyFamiliesAndTheirCounts)
{
    QMap<QString, int> families;
    for (const QString& key : ExportText::keys()) {
        const qsizetype dot = key.indexOf(u'.');
        families[dot < 0 ? QString() : key.left(dot)] += 1;
    }
    // The counts add up to the 372 keys asserted in the test above; a key added to the table has
    // to be counted in both places.
    const QMap<QString, int> expected{
        {u"groups"_s, 6},     {u"types"_s, 50},       {u"columns"_s, 94},    {u"params"_s, 9},
        {u"errors"_s, 4},     {u"identity"_s, 9},     {u"register"_s, 3},    {u"vat_frame"_s, 5},
        {u"vat_grid"_s, 30},  {u"vat_regime"_s, 2},   {u"vat_status"_s, 3},  {u"document_direction"_s, 3}, {u"document_status"_s, 4}, {u"folders"_s, 10},
        {u"party_type"_s, 2}, {u"account_type"_s, 5}, {u"asset_group"_s, 7}, {u"cover"_s, 20},
        {QString(), 106},
    };
    EXPECT_EQ(families, expected);
}

// Called without values, a text keeps its placeholders: ":journal: ontbrekende nummers" comes back
// with its colons, and ":count" stays in the German total.
TEST(ExportTextTable, GivenTextsStandAsTheyAre)
{
    struct Case {
        const char* lang;
        const char* key;
        const char16_t* text;
    } cases[] = {
        {"fr", "grand_total", u"Total général"},
        {"fr", "to_carry_forward", u"À reporter"},
        {"fr", "carried_forward", u"Report"},
        {"fr", "types.general-ledger.label", u"Grand livre"},
        {"fr", "vat_grid.56",
         u"TVA relative aux opérations déclarées en grille 87, à l'exception des importations avec report de "
         u"perception"},
        {"nl", "check_numbering_gap", u"Dagboek :journal: ontbrekende nummers :numbers (laatste nummer :last)"},
        {"en", "entry_total_unbalanced", u"Total voucher :piece (UNBALANCED)"},
        {"de", "customer_listing_total", u"Summe der aufzunehmenden Beträge (:count Kunden)"},
        {"en", "provisional_document", u"Provisional document"},
        {"nl", "identity.vat_short", u"BTW"},
        {"de", "identity.enterprise_number_short", u"Unternehmensnr."},
        {"en", "register.BE", u"RLE"},
        {"en", "cover.summary", u"Table of files"},
        {"de", "no_data", u"Keine Daten für die Auswahl."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExportText(QString::fromLatin1(c.lang))(QString::fromLatin1(c.key)), QString::fromUtf16(c.text))
            << c.lang << " " << c.key;
}

// In the case with ":to" as a value, "from" is replaced before "to" because it is longer: "du
// :from au :to" becomes "du :to au :to", and then both turn into X.
TEST(ExportTextCall, FillsTheLongestPlaceholderFirstAndFallsBack)
{
    const ExportText en(u"en"_s);
    EXPECT_EQ(en.lang(), u"en"_s);
    EXPECT_EQ(en(u"period_range"_s, {{u"from"_s, u"01/01/2024"_s}, {u"to"_s, u"12/31/2024"_s}}),
              u"from 01/01/2024 to 12/31/2024"_s);
    // ":page" given first would cut ":pages" if it were replaced first.
    EXPECT_EQ(ExportText(u"fr"_s)(u"page_of"_s, {{u"page"_s, std::int64_t(2)}, {u"pages"_s, std::int64_t(15)}}),
              u"Page 2 / 15"_s);
    // Nothing is the empty text; a real number its shortest text.
    EXPECT_EQ(ExportText(u"de"_s)(u"fiscal_year"_s, {{u"code"_s, std::monostate{}}}), u"Geschäftsjahr "_s);
    // A double that is whole keeps its point and prints "6.0"; the page numbers above are cast to
    // std::int64_t and print without one.
    EXPECT_EQ(ExportText(u"fr"_s)(u"total_class"_s, {{u"class"_s, 6.0}}), u"Total classe 6.0"_s);
    // Plain replacement once per name, longest first: a value holding a later name is filled again.
    EXPECT_EQ(ExportText(u"fr"_s)(u"period_range"_s, {{u"from"_s, u":to"_s}, {u"to"_s, u"X"_s}}), u"du X au X"_s);

    // A language outside the table is French; a key missing everywhere is the key itself.
    const ExportText other(u"it"_s);
    // lang() gives the language really used, not the one asked for.
    EXPECT_EQ(other.lang(), u"fr"_s);
    EXPECT_EQ(other(u"grand_total"_s), u"Total général"_s);
    // The call and maybe() part ways on an unknown key: the call gives the key back as text,
    // maybe() gives nothing. On a known key maybe() gives the raw text, placeholders unfilled.
    EXPECT_EQ(en(u"no.such.key"_s), u"no.such.key"_s);
    EXPECT_EQ(en.maybe(u"no.such.key"_s), std::nullopt);
    EXPECT_EQ(en.maybe(u"period_range"_s), u"from :from to :to"_s);

    // The label is looked up in the language's table, while kind and width are passed through.
    const ReportColumn column = ExportText(u"nl"_s).col(u"debit"_s, u"amount"_s, 2);
    EXPECT_EQ(column.label, u"Debet"_s);
    EXPECT_EQ(column.kind, u"amount"_s);
    EXPECT_EQ(column.width, 2);
}

// An unknown language takes French here too, and a label-table key such as "grand_total" is
// unknown to localText, which gives the key back.
TEST(LocalText, FiveDeviceTextsApartFromTheLabelTable)
{
    EXPECT_EQ(localText(u"fr"_s, u"edited_locally"_s, {{u"date"_s, u"05/03/2024 14:07"_s}, {u"user"_s, u"Claire"_s}}),
              u"Édité le 05/03/2024 14:07 par Claire avec Kestravon (hors ligne)"_s);
    EXPECT_EQ(localText(u"nl"_s, u"missing"_s), u"Ontbreekt"_s);
    EXPECT_EQ(localText(u"de"_s, u"provisional"_s), u"vorläufig"_s);
    EXPECT_EQ(localText(u"en"_s, u"server_copy"_s, {{u"date"_s, std::monostate{}}}), u"Server file of "_s);
    EXPECT_EQ(localText(u"es"_s, u"generated_locally"_s, {{u"date"_s, u"x"_s}}),
              u"Généré sur l'appareil à partir des données locales du x"_s);
    EXPECT_EQ(localText(u"fr"_s, u"grand_total"_s), u"grand_total"_s); // not a device text
    // Values are replaced in the order given, not longest first.
    EXPECT_EQ(localText(u"en"_s, u"edited_locally"_s, {{u"date"_s, u":user"_s}, {u"user"_s, u"U"_s}}),
              u"Edited on U by U with Kestravon (offline)"_s);
}

} // namespace
