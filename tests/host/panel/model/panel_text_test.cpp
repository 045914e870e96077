// The panel's words in the language the application told it, and its formats.
#include <gtest/gtest.h>

#include <QLocale>

#include "host/panel/model/panel_fakes.h"
#include "l10n/strings.h"

using namespace Qt::StringLiterals;
using namespace kvtest::panel;

namespace {

TEST(PanelText, LanguageTextsAndAmounts)
{
    struct Case {
        QString stored;
        QString retry;
        QLocale locale;
    };
    const QLocale frBE(QLocale::French, QLocale::Belgium);
    // Only the exact lower-case codes select a language; "FR", "en-GB", an unknown code and no
    // setting all give French. English has its own words but keeps the number format of French in
    // Belgium.
    const std::vector<Case> cases{
        {QString(), u"Réessayer"_s, frBE},
        {u"en"_s, u"Retry"_s, frBE},
        {u"nl"_s, u"Opnieuw"_s, QLocale(QLocale::Dutch, QLocale::Belgium)},
        {u"de"_s, u"Erneut"_s, QLocale(QLocale::German, QLocale::Belgium)},
        {u"it"_s, u"Réessayer"_s, frBE},
        {u"FR"_s, u"Réessayer"_s, frBE},
        {u"en-GB"_s, u"Réessayer"_s, frBE},
    };
    for (const Case& c : cases) {
        FakeSettings settings;
        settings.lang = c.stored;
        const QxText text(&settings);
        EXPECT_EQ(text.t(u"retry"_s), c.retry) << c.stored.toStdString();
        // The expected text is computed by QLocale rather than written out, since separators and
        // spaces come from Qt's locale data. A negative amount also covers where the sign goes.
        EXPECT_EQ(text.amount(-1234.5), c.locale.toCurrencyString(-1234.5, u"€"_s, 2)) << c.stored.toStdString();
        // A missing amount gives no text at all, so it cannot be confused with zero.
        EXPECT_FALSE(text.amount(std::nullopt));
    }
}

TEST(PanelText, KeysFormatsDatesRegimes)
{
    FakeSettings settings;
    // Keeps a pointer to the settings and reads the language at each call. That is why changing
    // `settings.lang` further down takes effect on this same object; until then the language is
    // unset and the words are French.
    const QxText text(&settings);
    // An unknown key is returned as it is, which makes a missing text visible on screen instead of
    // blank.
    EXPECT_EQ(text.t(u"no.such.key"_s), u"no.such.key"_s);
    EXPECT_EQ(text.t(QString()), QString());
    EXPECT_EQ(text.t(u"search_in"_s, {{u"name"_s, u"Acme"_s}}), u"Rechercher dans Acme…"_s);
    // Dates and timestamps are both shown as day/month/year. An incomplete date such as "2024-03"
    // gives none, whereas a text in another format, like "31.03.2024 10:00", comes back unchanged.
    EXPECT_EQ(QxText::date(u"2024-03-31"_s), u"31/03/2024"_s);
    EXPECT_EQ(QxText::date(u"2024-03-31T10:00:00+02:00"_s), u"31/03/2024"_s);
    EXPECT_FALSE(QxText::date(u"2024-03"_s));
    EXPECT_FALSE(QxText::date(QString()));
    EXPECT_EQ(QxText::date(u"31.03.2024 10:00"_s), u"31.03.2024 10:00"_s);
    settings.lang = u"de"_s;
    EXPECT_EQ(text.regime(u"quarterly"_s), u"Vierteljährlich"_s);
    // A regime without a translation is shown by its raw name; an absent one gives no text.
    EXPECT_EQ(text.regime(u"special"_s), u"special"_s);
    EXPECT_FALSE(text.regime(std::nullopt));
    settings.lang = u"nl"_s;
    EXPECT_EQ(text.groupTitle(QxHit::Group::credit_note), u"Creditnota's"_s);
    // SI units count in thousands, so 1500000 bytes are 1.5 MB; binary units would show about 1.4.
    EXPECT_EQ(text.dataSize(1500000),
              QLocale(QLocale::Dutch, QLocale::Belgium).formattedDataSize(1500000, 1, QLocale::DataSizeSIFormat));
    EXPECT_EQ(QxText::isoToday(), QDate::currentDate().toString(u"yyyy-MM-dd"_s));
}

// The panel's area holds the same keys and placeholders in the four languages (the catalogue
// test holds every area to that); here, that the texts the panel fills carry their placeholder.
TEST(PanelText, FilledTextsCarryTheirPlaceholders)
{
    struct Case {
        QString key;
        QString placeholder;
    };
    // `set.offline_stats` is listed twice because it has two placeholders, and each needs its own
    // check in every language.
    for (const QString& language : {u"fr"_s, u"nl"_s, u"en"_s, u"de"_s})
        for (const Case& c : std::vector<Case>{{u"search_in"_s, u"{name}"_s},
                                               {u"saved"_s, u"{name}"_s},
                                               {u"due_on"_s, u"{date}"_s},
                                               {u"overdue"_s, u"{date}"_s},
                                               {u"set.offline_stats"_s, u"{records}"_s},
                                               {u"set.offline_stats"_s, u"{size}"_s}}) {
            const QString key = u"panel."_s + c.key;
            // Checked first, so that a missing key is reported as such and not as a text that lost
            // its placeholder.
            ASSERT_TRUE(kv::Strings::has(language, key)) << key.toStdString();
            EXPECT_TRUE(kv::Strings::in(language, key).contains(c.placeholder))
                << key.toStdString() << language.toStdString();
        }
}

} // namespace
