// The list's client-side rules: the filters, the inactive count, the Peppol state
// a row shows, the parties a bulk check makes pulse, and the bytes of the CSV of a selection
// (which LibreOffice, when installed, reads back as written).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "features/third_parties/logic/third_party_list.h"
#include "util/vat_number.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

ThirdParty listedParty(const Json& json) { return ThirdParty::fromJson(json); }

// Five parties that tell the filters apart: a company, a self-employed person, an inactive
// company without category, a private individual, and an inactive person in another category.
std::vector<ThirdParty> fixture()
{
    return {
        listedParty({{"id", 1}, {"code", "C1"}, {"name", "Brasserie Lupus SRL"}, {"vat_number", "BE0417497106"},
               {"category", "Horeca"}, {"activity_status", "active"}}),
        listedParty({{"id", 2}, {"code", "C2"}, {"name", "Marc Renard"}, {"vat_number", "BE0202239951"},
               {"is_natural_person", true}, {"category", "Horeca"}}),
        listedParty({{"id", 3}, {"code", "C3"}, {"name", "Anciens Ateliers SA"}, {"activity_status", "INACTIVE"}}),
        listedParty({{"id", 4}, {"code", "C4"}, {"name", "Julie Dumont"}, {"category", ""}}),
        listedParty({{"id", 5}, {"code", "C5"}, {"name", "Paul Lefèvre"}, {"is_natural_person", true},
               {"category", "Horeca "}, {"activity_status", "inactive"}}),
    };
}

std::vector<std::int64_t> ids(const std::vector<ThirdParty>& parties)
{
    std::vector<std::int64_t> out;
    for (const ThirdParty& p : parties)
        out.push_back(p.id);
    return out;
}

TEST(ThirdPartyList, FiltersKeepTheServiceOrder)
{
    struct Case {
        const char* name;
        ThirdPartyListFilter filter{};
        std::vector<std::int64_t> shown{};
    };
    const Case cases[] = {
        {"no filter", {}, {1, 2, 3, 4, 5}},
        {"inactive only, any case of the status", {.inactiveOnly = true}, {3, 5}},
        // A natural person with a VAT number works on their own account: a business.
        {"persons: marked or guessed from the name", {.kind = PartyKindFilter::person}, {4, 5}},
        {"pros, the self-employed among them", {.kind = PartyKindFilter::pro}, {1, 2, 3}},
        {"a category is matched exactly", {.category = u"Horeca"_s}, {1, 2}},
        {"without category: absent and empty alike", {.category = u""_s}, {3, 4}},
        {"all three at once", {.inactiveOnly = true, .kind = PartyKindFilter::person, .category = u"Horeca "_s}, {5}},
        {"filters that hide everything", {.inactiveOnly = true, .kind = PartyKindFilter::pro, .category = u"Horeca"_s},
         {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ids(visibleParties(fixture(), c.filter)), c.shown) << c.name;
}

TEST(ThirdPartyList, InactiveCountIgnoresTheFilters)
{
    EXPECT_EQ(inactiveCount(fixture()), 2);
    EXPECT_EQ(inactiveCount({}), 0);
}

TEST(ThirdPartyList, PeppolStateOfTheViewWinsEvenWhenNone)
{
    const ThirdParty registered = listedParty({{"id", 7}, {"name", "A"}, {"peppol_registered", true}});
    const ThirdParty unknown = listedParty({{"id", 8}, {"name", "B"}});
    PeppolResults results;
    EXPECT_EQ(peppolStateOf(registered, results), true);
    EXPECT_EQ(peppolStateOf(unknown, results), std::nullopt);
    results.insert(7, std::nullopt);
    results.insert(8, false);
    EXPECT_EQ(peppolStateOf(registered, results), std::nullopt);
    EXPECT_EQ(peppolStateOf(unknown, results), false);
}

TEST(ThirdPartyList, StalePartiesNeedAVatNumberAndAnOldOrMissingCheck)
{
    const QDateTime now(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC);
    const std::vector<ThirdParty> parties = {
        listedParty({{"id", 1}, {"name", "never checked"}, {"vat_number", "BE0417497106"}}),
        listedParty({{"id", 2}, {"name", "checked 8 days ago"}, {"vat_number", "BE0417497106"},
               {"peppol_checked_at", "2026-03-02T12:00:00Z"}}),
        listedParty({{"id", 3}, {"name", "checked exactly a week ago"}, {"vat_number", "BE0417497106"},
               {"peppol_checked_at", "2026-03-03T12:00:00Z"}}),
        listedParty({{"id", 4}, {"name", "checked yesterday"}, {"vat_number", "BE0417497106"},
               {"peppol_checked_at", "2026-03-09T12:00:00Z"}}),
        listedParty({{"id", 5}, {"name", "empty number, never checked"}, {"vat_number", ""}}),
        listedParty({{"id", 6}, {"name", "no number"}}),
    };
    EXPECT_EQ(stalePeppolIds(parties, now), (QSet<std::int64_t>{1, 2}));
}

TEST(ThirdPartyList, CsvBytes)
{
    const std::vector<ThirdParty> fetched = {
        listedParty({{"id", 1}, {"code", "C1"}, {"name", "Lupus \"Brasserie\""}, {"vat_number", "BE0417497106"},
               {"vies_valid", true}, {"country", "BE"}}),
        listedParty({{"id", 2}, {"code", "=cmd"}, {"name", "No balance"}, {"country", "FR"}, {"vies_valid", false}}),
        listedParty({{"id", 3}, {"code", "C3"}, {"name", "Not selected"}}),
        listedParty({{"id", 4}, {"code", "C4"}, {"name", "Rounded"}, {"vat_number", "LU2026\"0743"}}),
    };
    const BalancesById balances = balancesById({
        ThirdPartyBalance::fromJson({{"third_party_id", 1}, {"outstanding", 0}, {"open_items", 0}}),
        ThirdPartyBalance::fromJson({{"third_party_id", 4}, {"outstanding", 2.675}, {"open_items", 3}}),
        ThirdPartyBalance::fromJson({{"third_party_id", 3}, {"outstanding", -1.005}, {"open_items", 1}}),
    });
    // 9 is selected but was not fetched (the other kind, or outside the search): not written.
    const QByteArray csv = selectedPartiesCsv(fetched, balances, {4, 2, 1, 9});
    const QByteArray expected = "\xEF\xBB\xBF"
                                "code;name;vat_number;vies_valid;country;open_items;outstanding\r\n"
                                "\"C1\";\"Lupus \"\"Brasserie\"\"\";\"BE0417497106\";1;\"BE\";0;0.00\r\n"
                                "\"'=cmd\";\"No balance\";\"\";0;\"FR\";0;0.00\r\n"
                                "\"C4\";\"Rounded\";\"LU2026\"\"0743\";;\"BE\";3;2.68\r\n";
    EXPECT_EQ(csv, expected);
    EXPECT_TRUE(selectedPartiesCsv(fetched, balances, {9}).isEmpty());
    EXPECT_TRUE(selectedPartiesCsv(fetched, balances, {}).isEmpty());
    EXPECT_TRUE(selectedPartiesCsv({}, balances, {1}).isEmpty());
}

// A spreadsheet reads the file as the user gets it: seven columns under "code", and a code that
// looks like a formula stays the text it was.
TEST(ThirdPartyList, CsvReadsBackInLibreOffice)
{
    const QString soffice = QStandardPaths::findExecutable(u"soffice"_s);
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::vector<ThirdParty> fetched = {
        listedParty({{"id", 1}, {"code", "C1"}, {"name", "Lupus; \"Brasserie\""}, {"country", "BE"}}),
        listedParty({{"id", 2}, {"code", "=cmd"}, {"name", "=1+1"}, {"country", "FR"}}),
    };
    QFile written(dir.filePath(u"parties.csv"_s));
    ASSERT_TRUE(written.open(QIODevice::WriteOnly));
    written.write(selectedPartiesCsv(fetched, {}, {1, 2}));
    written.close();
    // Read as UTF-8 with ";" between fields, written back as shown with "," between them.
    QProcess process;
    process.start(soffice, {u"-env:UserInstallation=file://"_s + dir.filePath(u"profile"_s), u"--headless"_s,
                            u"--infilter=Text - txt - csv (StarCalc):59,34,76,1"_s, u"--convert-to"_s,
                            u"csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true"_s, u"--outdir"_s,
                            dir.filePath(u"out"_s), written.fileName()});
    // No time limit of ours: a slow machine is no failure; the suite's own limit stops a hang.
    process.waitForFinished(-1);
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    QFile read(dir.filePath(u"out/parties.csv"_s));
    ASSERT_TRUE(read.open(QIODevice::ReadOnly)) << process.readAllStandardOutput().toStdString();
    QStringList lines = QString::fromUtf8(read.readAll()).split(u'\n', Qt::SkipEmptyParts);
    for (QString& line : lines)
        line = line.trimmed();
    ASSERT_EQ(lines.size(), 3) << lines.join(u" | "_s).toStdString();
    const QStringList head = lines[0].split(u',');
    EXPECT_EQ(head.size(), 7);
    EXPECT_EQ(head.value(0), u"code"_s); // the byte order mark is no part of the first cell
    EXPECT_TRUE(lines[1].startsWith(u"C1,\"Lupus; \"\"Brasserie\"\"\","_s)) << lines[1].toStdString();
    // Neither cell was computed: the code keeps its "=cmd" and the name its "=1+1".
    const QStringList formula = lines[2].split(u',');
    EXPECT_TRUE(formula.value(0).endsWith(u"=cmd"_s)) << lines[2].toStdString();
    EXPECT_TRUE(formula.value(1).endsWith(u"=1+1"_s)) << lines[2].toStdString();
}

TEST(ThirdPartyList, CsvRoundsHalvesAwayFromZero)
{
    struct Case {
        Json outstanding;
        const char* text;
    };
    const Case cases[] = {{2.675, "2.68"}, {-2.675, "-2.68"}, {1.005, "1.01"}, {12, "12.00"}, {0.1, "0.10"}};
    for (const Case& c : cases) {
        const auto b = balancesById({ThirdPartyBalance::fromJson(
            {{"third_party_id", 1}, {"outstanding", c.outstanding}, {"open_items", 1}})});
        const QByteArray csv = selectedPartiesCsv({listedParty({{"id", 1}, {"code", "X"}, {"name", "X"}})}, b, {1});
        EXPECT_TRUE(csv.endsWith(QByteArray(QByteArray(";1;") + c.text + "\r\n"))) << csv.toStdString();
    }
}

TEST(ThirdPartyList, CsvFileNameCarriesKindAndDay)
{
    EXPECT_EQ(partiesCsvFileName(u"supplier"_s, QDate(2026, 1, 5)), u"tiers_supplier_2026-01-05.csv"_s);
}

} // namespace

namespace {

// The numbers the test service gives its parties list: each passes the check a party's form
// runs, and one changed digit makes it fail.
TEST(ThirdPartyList, SeededNumbersAreValidAndATypoIsNot)
{
    struct Case {
        const char* typed;
        const char* country;
        const char* normalised;
    };
    const Case cases[] = {
        {"0417.497.106", "BE", "BE0417497106"}, {"0202.239.951", "BE", "BE0202239951"},
        {"0403.227.515", "BE", "BE0403227515"}, {"0400.378.485", "BE", "BE0400378485"},
        {"0214.596.464", "BE", "BE0214596464"}, {"FR59542051180", "FR", "FR59542051180"},
        {"LU20260743", "LU", "LU20260743"},
    };
    for (const Case& c : cases) {
        const QString normalised = VatNumbers::normalize(QString::fromLatin1(c.typed), QString::fromLatin1(c.country));
        EXPECT_EQ(normalised, QString::fromLatin1(c.normalised)) << c.typed;
        EXPECT_EQ(VatNumbers::validate(normalised), true) << c.typed;
        if (QString::fromLatin1(c.country) != u"BE"_s)
            continue;
        QString typo = normalised;
        typo[7] = QChar(u'0' + (typo[7].digitValue() + 1) % 10);
        EXPECT_EQ(VatNumbers::validate(typo), false) << typo.toStdString();
    }
}

} // namespace
