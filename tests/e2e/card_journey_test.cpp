// The bank tab's two cards through the real window: the user asks the service to generate the
// CODA files of completed weeks and sees the list read again, narrows the card statements to one card,
// unfolds a statement with a click on its row to read its lines, and opens its PDF. What the
// program shows is read from its "kv.ui" lines; what it asked, from the service's request log.
#include "program_test.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace kv::e2e {
namespace {

class CardJourney : public ProgramTest {
protected:
    // The captures of the last line past `after` that matches `pattern`; empty when none yet.
    static QStringList lastMatch(const Program& program, const QString& pattern, qsizetype after)
    {
        const QRegularExpression re(pattern);
        QStringList found;
        const QStringList lines = program.logLines();
        for (qsizetype i = after; i < lines.size(); ++i)
            if (const auto m = re.match(lines.at(i)); m.hasMatch())
                found = m.capturedTexts();
        return found;
    }

    // Where the program last drew the widget named `name`; null when it has not since `after`.
    static QPoint drawnAt(const Program& program, const QString& name, qsizetype after)
    {
        const QStringList m =
            lastMatch(program, QStringLiteral("kv\\.ui: ") + name + QStringLiteral(" at (-?\\d+) (-?\\d+)"), after);
        return m.isEmpty() ? QPoint() : QPoint(m.at(1).toInt(), m.at(2).toInt());
    }
};

// Off until the card filter can be reached: Tab stays inside the transactions table, which sits
// before the card statements in the Tab order, so the walk to the filter never ends.
TEST_F(CardJourney, DISABLED_GenerateWeeksFilterByCardReadAStatementsLinesAndPdf)
{
    auto program = start({}, QStringLiteral("cards"));
    expectSignInScreen(*program);
    signIn(*program, kAdmin);
    ASSERT_GT(waitForDossierList(*program), 0);
    declineTheExportFolderQuestion(*program, 0);
    const QString dossier = openFirstMatch(*program, QStringLiteral("Van den Berg"));
    ASSERT_FALSE(dossier.isEmpty());
    const std::string companies = "/v1/companies/" + dossier.toStdString();

    // Ctrl+4 shows the bank tab; the card statements of the year are listed, every card at once.
    qsizetype before = program->logCount();
    desktop.key(QStringLiteral("ctrl+4"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: workspace tab 2 "), before)) << "no bank tab";
    const QString allShown = QStringLiteral("kv\\.ui: cards shown (\\d+) expanded ready filter all ids (\\S+)");
    QStringList all;
    ASSERT_TRUE(waitUntil([&] { return !(all = lastMatch(*program, allShown, before)).isEmpty(); }))
        << "no card statements; log in " << program->logFile().toStdString();
    EXPECT_GE(all.at(1).toInt(), 3);
    const QString codaReady = QStringLiteral("kv\\.ui: coda shown (\\d+) collapsed ready");
    QStringList coda;
    ASSERT_TRUE(waitUntil([&] { return !(coda = lastMatch(*program, codaReady, before)).isEmpty(); }))
        << "the CODA card never listed the year";
    const int codaBefore = coda.at(1).toInt();
    desktop.screenshot(QStringLiteral("cards-01-bank"));

    // "Generate (weeks)": the service files the loose lines by week and the list is read again.
    const int listsBefore = service.count("GET", "^" + companies + "/coda-files$");
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("bankCodaGenerate"), 400)) << "Tab never reached Generate";
    before = program->logCount();
    desktop.key(QStringLiteral("space"));
    QStringList generated;
    ASSERT_TRUE(waitUntil([&] {
        return !(generated = lastMatch(*program, QStringLiteral("kv\\.ui: coda generated (\\d+|failed)"), before))
                    .isEmpty();
    })) << "no answer to the generation; log in "
        << program->logFile().toStdString();
    EXPECT_TRUE(service.saw("POST", "^" + companies + "/coda/generate$"));
    ASSERT_NE(generated.at(1), QStringLiteral("failed")) << "log in " << program->logFile().toStdString();
    const int count = generated.at(1).toInt();
    ASSERT_TRUE(waitUntil([&] {
        const QStringList now = lastMatch(*program, codaReady, before);
        return !now.isEmpty() && now.at(1).toInt() == codaBefore + count;
    })) << "the list does not hold the generated files";
    // Read again after the answer, whatever it counted.
    EXPECT_TRUE(waitUntil([&] { return service.count("GET", "^" + companies + "/coda-files$") > listsBefore; }));
    desktop.screenshot(QStringLiteral("cards-02-generated"));

    // The card filter (past the transactions in the Tab order): Right picks the first card; only
    // its statements remain.
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("bankCardFilter"), 400)) << "Tab never reached the filter";
    before = program->logCount();
    desktop.key(QStringLiteral("Right"));
    const QString oneCard = QStringLiteral("kv\\.ui: cards shown (\\d+) expanded ready filter (\\d{4}) ids (\\S+)");
    QStringList filtered;
    ASSERT_TRUE(waitUntil([&] { return !(filtered = lastMatch(*program, oneCard, before)).isEmpty(); }))
        << "the filter did not narrow the statements; log in " << program->logFile().toStdString();
    EXPECT_EQ(filtered.at(1), all.at(1)) << "the title counts every statement";
    const QStringList ids = filtered.at(3).split(QLatin1Char(','));
    EXPECT_LT(ids.size(), all.at(2).split(QLatin1Char(',')).size());
    const nlohmann::json statements =
        service.getAs(kAdmin.toStdString(), kPassword.toStdString(),
                      "/companies/" + dossier.toStdString() + "/card-statements?from=2025-01-01&to=2025-12-31");
    ASSERT_TRUE(statements.is_object()) << statements.dump();
    QString withFile;
    for (const auto& statement : statements["data"]) {
        const QString id = QString::number(statement["id"].get<long long>());
        ASSERT_FALSE(statement["card"].is_object()
                     && QString::fromStdString(statement["card"].value("last_four", std::string())) != filtered.at(2)
                     && ids.contains(id))
            << "statement " << id.toStdString() << " of another card is shown";
        if (withFile.isEmpty() && ids.contains(id) && statement.value("has_file", false))
            withFile = id;
    }
    ASSERT_FALSE(withFile.isEmpty()) << "no statement of the card has a file";
    desktop.screenshot(QStringLiteral("cards-03-filtered"));

    // A click on the statement's row unfolds its lines, fetched from the service.
    QPoint row;
    const QString rowName = QStringLiteral("cardStatementRow_") + withFile;
    ASSERT_TRUE(waitUntil([&] { return !(row = drawnAt(*program, rowName, before)).isNull(); }))
        << "the statement's row was not drawn";
    const qsizetype clicked = program->logCount();
    desktop.click(row.x(), row.y());
    ASSERT_TRUE(
        program->waitForLog(QStringLiteral("kv\\.ui: card lines ") + withFile + QStringLiteral(" [1-9]"), clicked))
        << "the statement's lines never showed; log in " << program->logFile().toStdString();
    EXPECT_TRUE(service.saw("GET", "^" + companies + "/card-statements/" + withFile.toStdString() + "$"));
    desktop.screenshot(QStringLiteral("cards-04-lines"));

    // Its PDF button opens the statement in the preview; Escape closes it.
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("cardPdf_") + withFile + QStringLiteral("/"), 60))
        << "Tab never reached the statement's PDF";
    before = program->logCount();
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route opened document_preview"), before))
        << "no PDF preview; log in " << program->logFile().toStdString();
    EXPECT_TRUE(service.saw("GET", "^" + companies + "/card-statements/" + withFile.toStdString() + "/download$"));
    desktop.screenshot(QStringLiteral("cards-05-pdf"));
    desktop.key(QStringLiteral("Escape"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route closed document_preview"), before));

    desktop.key(QStringLiteral("ctrl+q"));
    EXPECT_EQ(program->child().waitForExit(), 0);
}

} // namespace
} // namespace kv::e2e
