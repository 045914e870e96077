// The import review's line arithmetic against Python's decimal module on 10,000 generated
// cases: reading typed numbers, nets from quantity and price, the rate a document without lines
// implies, a collected line's VAT and gross, and totals with their VAT breakdown. The cases come
// from tests/fixtures/import_lines/import_lines_cases.tsv (make_import_lines_cases.py).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <map>

#include "features/imports/logic/import_lines.h"

using namespace kv;
using namespace kv::importlines;

namespace {

// One row of the fixture: the kind, then its one or two inputs, then the expected texts. The row's
// number in the file, counted from 1, is kept so that a failure can be looked up.
struct LinesCase {
    int line = 0;
    QStringList fields;
};

// tests/fixtures/import_lines of the source tree.
QString linesCasesPath() { return QStringLiteral(KV_FIXTURES_DIR "/import_lines/import_lines_cases.tsv"); }

// A file that cannot be opened gives an empty list, which the size check in the test turns into a
// message naming the path.
std::vector<LinesCase> linesCases()
{
    QFile file(linesCasesPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    std::vector<LinesCase> cases;
    int line = 0;
    while (!file.atEnd()) {
        // Counted before blank rows are dropped, so the number stays that of the file and not of
        // the list.
        ++line;
        QString text = QString::fromUtf8(file.readLine());
        // Only the newline goes. Other white space stays, since it may be part of a typed number
        // under test, and split keeps empty fields so the columns do not shift.
        if (text.endsWith(QLatin1Char('\n')))
            text.chop(1);
        if (!text.isEmpty())
            cases.push_back({line, text.split(QLatin1Char('\t'))});
    }
    return cases;
}

// Lines given as "net|rate" separated by ";".
std::vector<LineDraft> linesFromText(const QString& text)
{
    // value() gives an empty text for a missing part, so an entry without "|" becomes a line with
    // an empty rate.
    std::vector<LineDraft> out;
    for (const QString& entry : text.split(QLatin1Char(';'))) {
        const QStringList parts = entry.split(QLatin1Char('|'));
        LineDraft d = LineDraft::make(std::nullopt, Decimal());
        d.amountNet = parts.value(0);
        d.vatRate = parts.value(1);
        out.push_back(d);
    }
    return out;
}

// Amounts are compared as texts of two decimals, so the fixture must write them in exactly that
// form.
QString linesMoney(Decimal value) { return value.toString(2); }

// What the model gives for one case, as the tab-separated expected texts.
QStringList linesComputed(const LinesCase& c)
{
    const QString kind = c.fields.value(0);
    if (kind == u"parse")
        return {parseNum(c.fields.value(1)).toString(6)};
    if (kind == u"net")
        return {linesMoney(netOf(parseNum(c.fields.value(1)), parseNum(c.fields.value(2))))};
    // These inputs bypass parseNum and are dereferenced at once: a rate row must hold numbers that
    // Decimal::parse accepts.
    if (kind == u"rate")
        return {linesMoney(rateFromTotals(*Decimal::parse(c.fields.value(1)), *Decimal::parse(c.fields.value(2))))};
    ImportLines lines(ImportLines::Setup{});
    if (kind == u"line") {
        // The two columns are joined into the "net|rate" form so that both kinds of row build
        // their lines the same way.
        lines.setLines(linesFromText(c.fields.value(1) + u'|' + c.fields.value(2)));
        const ExtractedLine e = lines.collectedLines().at(0);
        return {linesMoney(e.amountNet.toDecimal()), linesMoney(e.amountVat.toDecimal()),
                linesMoney(e.amountGross.toDecimal())};
    }
    if (kind == u"totals") {
        lines.setLines(linesFromText(c.fields.value(1)));
        const LineTotals t = lines.totals();
        // Each group is written as rate:base:amount and the groups are joined by ";", so their
        // order is compared as well as their values.
        QStringList groups;
        for (const RateGroup& g : lines.breakdown())
            groups << g.rate.toString(6) + u':' + linesMoney(g.base) + u':' + linesMoney(g.amount);
        return {linesMoney(t.net), linesMoney(t.vat), linesMoney(t.gross), groups.join(u';')};
    }
    // A kind not handled above yields a text that differs from the expected one, so the row fails
    // instead of being passed over.
    return {QStringLiteral("unknown kind")};
}

TEST(ImportLinesCases, AgreesWithPythonsDecimalOnEveryGeneratedCase)
{
    const std::vector<LinesCase> cases = linesCases();
    ASSERT_EQ(cases.size(), 10000u) << "run tests/fixtures/import_lines/make_import_lines_cases.py ("
                                    << linesCasesPath().toStdString() << ")";
    std::map<QString, int> checked;
    int failures = 0;
    for (const LinesCase& c : cases) {
        const QString kind = c.fields.value(0);
        // Skips the kind and the inputs. A net row has two inputs, so its expected text starts at
        // field 3; a totals row has one, so its net, VAT, gross and breakdown start at field 2.
        const QStringList expected = c.fields.mid(kind == u"net" || kind == u"rate" || kind == u"line" ? 3 : 2);
        const QStringList got = linesComputed(c);
        ++checked[kind];
        // The count goes up only on a mismatch, because && stops at the first false. The first 20
        // are printed in full; later ones are still counted for the check after the loop.
        if (got != expected && ++failures <= 20)
            ADD_FAILURE() << "line " << c.line << ": " << c.fields.join(u" | ").toStdString() << "\n  got "
                          << got.join(u" | ").toStdString();
    }
    EXPECT_EQ(failures, 0);
    // The five counts add up to the 10,000 rows. They catch a fixture of the right size whose mix
    // of kinds has changed.
    EXPECT_EQ(checked[QStringLiteral("parse")], 2000);
    EXPECT_EQ(checked[QStringLiteral("net")], 2500);
    EXPECT_EQ(checked[QStringLiteral("rate")], 1000);
    EXPECT_EQ(checked[QStringLiteral("line")], 2000);
    EXPECT_EQ(checked[QStringLiteral("totals")], 2500);
}

} // namespace
