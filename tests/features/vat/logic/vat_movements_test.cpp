// The movements behind one grid: the two money columns by grid family, the search over the
// texts as shown, the order with its ties, the sums, the gap with the return, and the CSV bytes.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "features/vat/logic/vat_movements.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// Builds one line of the service's answer. Fields in "extra" replace the defaults or add to them,
// so a test states just what it is about; without them the amount is 0 and there is no base, VAT
// or third party.
Json movementJson(int line, const char* date, const char* journal, int number, Json extra = Json::object())
{
    Json j = {{"line_id", line},
              {"entry_id", 100 + line},
              {"entry_date", date},
              {"journal", {{"code", journal}, {"type", "sales"}}},
              {"number", number},
              {"reference", "VEN-" + std::to_string(number)},
              {"label", "Ligne " + std::to_string(line)},
              {"account", {{"number", "451000"}, {"label", "TVA à payer"}}},
              {"amount", 0}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        j[it.key()] = it.value();
    return j;
}

// Fixed formats keep the tests independent of the machine's locale. The search looks through the
// texts these functions produce, so its cases must be written the same way: "31/03/2025" and
// "1234,50".
VatMovementFormats plainFormats()
{
    return {[](const QDateTime& d) { return d.date().toString(u"dd/MM/yyyy"_s); },
            [](Decimal v) { return v.toString(2).replace(u'.', u','); }};
}

VatMovements movements(const char* grid, std::vector<Json> lines, Json extra = Json::object())
{
    // The figures start at 0, including the service's difference, so the gap is worked out from
    // the other amounts unless a test sets one. "extra" is applied last and can replace any of
    // them.
    Json j = {{"grid", grid}, {"grid_amount", 0}, {"computed_amount", 0}, {"total", 0}, {"difference", 0}};
    // Set even when there are no lines, so that the answer holds an empty list and not a missing
    // one.
    j["movements"] = Json::array();
    for (Json& line : lines)
        j["movements"].push_back(std::move(line));
    for (auto it = extra.begin(); it != extra.end(); ++it)
        j[it.key()] = it.value();
    return VatMovements(VatGridDetail::fromJson(j), plainFormats());
}

// visible() returns positions in the loaded list, not line ids. This turns them into ids, so
// expectations do not depend on the order in which a fixture lists its lines.
std::vector<std::int64_t> lineIds(const VatMovements& m, const std::vector<std::size_t>& shown)
{
    std::vector<std::int64_t> ids;
    for (const std::size_t i : shown)
        ids.push_back(m.movement(i).lineId);
    return ids;
}

TEST(VatMovementColumns, TheGridFamilyDecidesWhatEachColumnHolds)
{
    // The base of 100 differs from the amount of 21, so a mix-up of the two columns would show. On
    // the base grid below, the amount is the 100.
    const Json line = movementJson(1, "2025-01-10", "VEN", 1, {{"base", 100}, {"vat", 21}, {"amount", 21}});
    // A VAT grid (54): the base, then the line's amount as its VAT.
    const VatMovements vatGrid = movements("54", {line});
    EXPECT_EQ(vatGrid.baseOf(0), Decimal(100));
    EXPECT_EQ(vatGrid.vatOf(0), Decimal(21));
    EXPECT_TRUE(vatGrid.valueInVatColumn());
    // A base grid (81): the line's amount as the base, then its VAT.
    const VatMovements baseGrid =
        movements("81", {movementJson(1, "2025-01-10", "ACH", 1, {{"amount", 100}, {"vat", 21}})});
    EXPECT_EQ(baseGrid.baseOf(0), Decimal(100));
    EXPECT_EQ(baseGrid.vatOf(0), Decimal(21));
    EXPECT_FALSE(baseGrid.valueInVatColumn());
    // No base on a VAT grid: none shown, but 0 in the sums.
    const VatMovements noBase = movements("54", {movementJson(1, "2025-01-10", "VEN", 1, {{"amount", 5}})});
    EXPECT_EQ(noBase.baseOf(0), std::nullopt);
    // The missing base must not make the whole sum missing.
    EXPECT_EQ(noBase.sums({0}).base, Decimal());
}

TEST(VatMovementSearch, FindsWhatTheUserSeesCaseBlind)
{
    const VatMovements m =
        movements("54", {movementJson(1, "2025-03-31", "VEN", 42,
                                      {{"third_party", "Brasserie Dupont"}, {"amount", 1234.5}, {"vat_code", "V21"}}),
                         movementJson(2, "2025-02-01", "ACH", 7, {{"entry_reference", "FA-2025-77"}, {"amount", 3}})});
    struct Case {
        QString search;
        std::vector<std::int64_t> lines;
    };
    // Results are sorted by ascending date, so a search that matches both lines gives 2 (February)
    // before 1 (March). U+001F is a control character: typed after a word that does end a text, it
    // must still find nothing.
    const Case cases[] = {
        {u""_s, {2, 1}},         {u"  DUPONT "_s, {1}}, // trimmed, case-blind
        {u"31/03/2025"_s, {1}},                         // the date as shown
        {u"1234,50"_s, {1}},                            // the amount as shown
        {u"000042"_s, {1}},                             // the padded entry number
        {u"fa-2025"_s, {2}},                            // the entry reference
        {u"v21"_s, {1}},                                // the VAT code
        {u"tva à"_s, {2, 1}},                           // the account label
        {u"dupont\u001f"_s, {}},                        // never across two texts
        {u"introuvable"_s, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lineIds(m, m.visible(c.search, VatMovementColumn::date, true)), c.lines) << c.search.toStdString();
}

TEST(VatMovementOrder, ColumnsTieOnTheLineAndDescendingReversesTheTiesToo)
{
    // The lines arrive as 3, 1, 2, 4, so an order left untouched fails every case. "beta" and
    // "Beta" must tie and fall back on the line, 3 before 4; a case-sensitive sort would put 4
    // first.
    const VatMovements m =
        movements("81", {movementJson(3, "2025-01-10", "VEN", 2, {{"amount", 0}, {"third_party", "beta"}}),
                         movementJson(1, "2025-01-10", "ACH", 9, {{"amount", 50}, {"third_party", "Alpha"}}),
                         movementJson(2, "2025-01-05", "VEN", 1, {{"amount", 0}}), // no third party sorts as empty
                         movementJson(4, "2025-01-10", "VEN", 2, {{"amount", -10}, {"third_party", "Beta"}})});
    struct Case {
        VatMovementColumn column;
        bool ascending;
        std::vector<std::int64_t> lines;
    };
    // Base ascending is -10 (4), 0 (2), 0 (3), 50 (1). Descending is the exact reverse, 1, 3, 2,
    // 4; if ties kept their ascending order it would be 1, 2, 3, 4.
    const Case cases[] = {
        {VatMovementColumn::date, true, {2, 1, 3, 4}}, // date, then journal, number, line
        {VatMovementColumn::journal, true, {1, 2, 3, 4}}, {VatMovementColumn::thirdParty, true, {2, 1, 3, 4}},
        {VatMovementColumn::base, true, {4, 2, 3, 1}},  // a base of 0 ties on the line
        {VatMovementColumn::base, false, {1, 3, 2, 4}}, // sorting twice reverses the tie as well
    };
    for (const Case& c : cases)
        EXPECT_EQ(lineIds(m, m.visible(u""_s, c.column, c.ascending)), c.lines)
            << static_cast<int>(c.column) << " " << c.ascending;
}

TEST(VatMovementGap, HalfACentIsAMismatchEitherWay)
{
    struct Case {
        const char* grid;
        Json figures;
        double declared;
        const char* gap;
        bool mismatch;
    };
    // The gap is the service's figure minus the declared one, so 99.995 against 100 gives -0.005.
    // It is not rounded: 0.004 stays 0.004 and merely falls short of a mismatch. A reported
    // difference under half a cent counts as none, so the last row falls back on 10 - 10 = 0.
    const Case cases[] = {
        {"54", {{"total", 100.004}}, 100, "0.004", false},
        {"54", {{"total", 100.005}}, 100, "0.005", true},
        {"54", {{"total", 99.995}}, 100, "-0.005", true},
        // A balance grid compares the computed amount, not the total.
        {"72", {{"total", 1}, {"computed_amount", 40.0}}, 40, "0", false},
        // The service's own difference wins when it reports one, whatever the return shows.
        {"81", {{"total", 10}, {"difference", 0.005}}, 10, "0.005", true},
        {"81", {{"total", 10}, {"difference", 0.004}}, 10, "0", false},
    };
    for (const Case& c : cases) {
        // No movements are needed: the gap comes from the totals of the answer, not from adding up
        // lines.
        const VatMovements m = movements(c.grid, {}, c.figures);
        const Decimal declared = *Decimal::fromDouble(c.declared);
        EXPECT_EQ(m.gap(declared), *Decimal::parse(QString::fromLatin1(c.gap))) << c.grid << " " << c.figures.dump();
        EXPECT_EQ(m.mismatch(declared), c.mismatch) << c.grid << " " << c.figures.dump();
    }
}

TEST(VatMovementCsv, BytesOfASmallFixture)
{
    const VatMovements m =
        movements("54",
                  {movementJson(1, "2024-03-31", "VEN", 12,
                                {{"entry_reference", "F-1"},
                                 {"third_party", "Le \"Bon\" Coin"},
                                 {"label", "=cmd"},
                                 {"base", 1234.5},
                                 {"amount", 259.245},
                                 {"vat_code", "V21"}}),
                   movementJson(2, "2024-02-01", "VEN", 3, {{"label", "-12 avoir"}, {"amount", -12}})},
                  {{"grid_amount", 247.25}});
    // Descending by date, so the March line comes first in the file; the export follows the order
    // it is given.
    const std::vector<std::size_t> shown = m.visible(u""_s, VatMovementColumn::date, false);
    const QByteArray csv = m.csv(shown, u"Total"_s, u"Montant de la grille"_s);
    // The byte order mark is a literal of its own because a hex escape takes in every hex digit
    // after it, and "da" of "date" would be swallowed. Texts are quoted with inner quotes doubled,
    // and a leading "=" or "-" gets an apostrophe. Numbers are bare, with a point whatever the
    // display format, so -12.00 has no apostrophe. The VAT total is 259.245 - 12 = 247.245,
    // written 247.25.
    const QByteArray expected = "\xEF\xBB\xBF"
                                "date;journal;piece;reference;tiers;libelle;compte;compte_libelle;code_tva;base_ht;tva;"
                                "grille_54\r\n"
                                "2024-03-31;\"VEN\";\"000012\";\"F-1\";\"Le \"\"Bon\"\" Coin\";\"'=cmd\";\"451000\";"
                                "\"TVA \xC3\xA0 payer\";\"V21\";1234.50;259.25;259.25\r\n"
                                "2024-02-01;\"VEN\";\"000003\";\"\";\"\";\"'-12 avoir\";\"451000\";"
                                "\"TVA \xC3\xA0 payer\";\"\";;-12.00;-12.00\r\n"
                                ";;;;;\"Total\";;;;1234.50;247.25;247.25\r\n"
                                ";;;;;\"Montant de la grille\";;;;;;247.25\r\n";
    EXPECT_EQ(csv, expected);
    EXPECT_EQ(vatMovementsCsvName(u"T1 2024"_s, u"54"_s), u"tva_T1_2024_grille_54.csv"_s);
    // A run of characters unfit for a file name becomes one underscore: " (é)" gives a single "_",
    // and the second one belongs to "_grille_".
    EXPECT_EQ(vatMovementsCsvName(u"Mars/2025 (é)"_s, u"81"_s), u"tva_Mars_2025__grille_81.csv"_s);

    // A spreadsheet reads it as the user would open it (";" and UTF-8): the heading first, and the
    // label from outside as text, never a formula.
    const QString office = QStandardPaths::findExecutable(u"soffice"_s);
    // The skip leaves the test at this point, so checks that do not need the office program belong
    // above it.
    if (office.isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    QTemporaryDir dir;
    QFile file(dir.filePath(u"movements.csv"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(csv);
    // Closing writes out what is still buffered; the other process would otherwise read a short or
    // empty file.
    file.close();
    QProcess convert;
    // A profile inside the temporary directory keeps the user's own settings and any running
    // instance out of the conversion. 59 and 34 are the character codes of the semicolon and the
    // double quote.
    convert.start(office, {u"-env:UserInstallation=file://"_s + dir.filePath(u"profile"_s), u"--headless"_s,
                           u"--infilter=CSV:59,34,76,1"_s, u"--convert-to"_s, u"fods"_s, u"--outdir"_s, dir.path(),
                           file.fileName()});
    // Waits up to five minutes, as a first start has to build the profile. The exit code is not
    // looked at; a failed conversion shows up below as a file that cannot be opened, with the
    // program's error text.
    ASSERT_TRUE(convert.waitForFinished(300000));
    QFile sheet(dir.filePath(u"movements.fods"_s));
    ASSERT_TRUE(sheet.open(QIODevice::ReadOnly)) << convert.readAllStandardError().toStdString();
    const QString xml = QString::fromUtf8(sheet.readAll());
    // The flat format is one plain XML file, so a pattern can read it without unpacking. The first
    // cell must be exactly "date": a byte order mark taken as text would show up in it.
    static const QRegularExpression firstCell(u"<table:table-cell[^>]*>\\s*<text:p>([^<]*)</text:p>"_s);
    EXPECT_EQ(firstCell.match(xml).captured(1), u"date"_s);
    EXPECT_TRUE(xml.contains(u"=cmd</text:p>"_s));
    // Looks at the whole sheet, so it covers the label "-12 avoir" as well as "=cmd".
    EXPECT_FALSE(xml.contains(u"table:formula"_s));
}

} // namespace
