// The bank tab's two cards through the real window: the user asks the service to generate the
// CODA files of completed weeks and sees the list read again, narrows the card statements to one card,
// unfolds a statement with a click on its row to read its lines, and opens its PDF. What the
// program shows is read from its "kv.ui" lines; what it asked, from the service's request log.
#include "program_test.h"

#include <gtest/gtest.h>

#include <functional>

#include <QRegularExpression>

namespace kv::e2e {
namespace {

class CardJourney : public ProgramTest {
protected:
    // Where the program last drew the widget named `name`; null when it has not since `after`.
    static QPoint drawnAt(const Program& program, const QString& name, qsizetype after)
    {
        const QStringList m =
            lastMatch(program, QStringLiteral("kv\\.ui: ") + name + QStringLiteral(" at (-?\\d+) (-?\\d+)"), after);
        return m.isEmpty() ? QPoint() : QPoint(m.at(1).toInt(), m.at(2).toInt());
    }

    // Clicks where the program last drew `name` until `done` holds. A layout that settles after
    // the position was read moves the widget, and the program logs where it went: the click is
    // made again there.
    bool clickWhereDrawn(const Program& program, const QString& name, const std::function<bool()>& done)
    {
        for (int attempt = 0; attempt < 5; ++attempt) {
            const qsizetype mark = program.logCount();
            const QPoint at = drawnAt(program, name, 0);
            if (at.isNull())
                return false;
            desktop.click(at.x(), at.y());
            bool moved = false;
            if (!waitUntil([&] {
                    const QPoint now = drawnAt(program, name, mark);
                    moved = !now.isNull() && now != at;
                    return done() || moved;
                }))
                return false;
            if (done())
                return true;
        }
        return false;
    }

    // The first card segment of the card filter the program drew: its key; empty when none yet.
    static QStringList firstCardSegment(const Program& program)
    {
        static const QRegularExpression re(QStringLiteral("kv\\.ui: bankCardFilter_(\\d{4}) at -?\\d+ -?\\d+"));
        for (const QString& line : program.logLines())
            if (const auto m = re.match(line); m.hasMatch())
                return m.capturedTexts();
        return {};
    }
};

TEST_F(CardJourney, GenerateWeeksFilterByCardReadAStatementsLinesAndPdf)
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
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: workspace tab bank$"), before)) << "no bank tab";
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

    // A click on the filter's first card: only its statements remain.
    QStringList segment;
    ASSERT_TRUE(waitUntil([&] { return !(segment = firstCardSegment(*program)).isEmpty(); }))
        << "the card filter was not drawn; log in " << program->logFile().toStdString();
    const QString card = segment.at(1);
    before = program->logCount();
    const QString oneCard =
        QStringLiteral("kv\\.ui: cards shown (\\d+) expanded ready filter ") + card + QStringLiteral(" ids (\\S+)");
    QStringList filtered;
    ASSERT_TRUE(clickWhereDrawn(*program, QStringLiteral("bankCardFilter_") + card,
                                [&] { return !(filtered = lastMatch(*program, oneCard, before)).isEmpty(); }))
        << "the filter did not narrow the statements; log in " << program->logFile().toStdString();
    EXPECT_EQ(filtered.at(1), all.at(1)) << "the title counts every statement";
    const QStringList ids = filtered.at(2).split(QLatin1Char(','));
    EXPECT_LT(ids.size(), all.at(2).split(QLatin1Char(',')).size());
    const nlohmann::json statements =
        service.getAs(kAdmin.toStdString(), kPassword.toStdString(),
                      "/companies/" + dossier.toStdString() + "/card-statements?from=2025-01-01&to=2025-12-31");
    ASSERT_TRUE(statements.is_object()) << statements.dump();
    QString withFile;
    for (const auto& statement : statements["data"]) {
        const QString id = QString::number(statement["id"].get<long long>());
        ASSERT_FALSE(statement["card"].is_object()
                     && QString::fromStdString(statement["card"].value("last_four", std::string())) != card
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
    const QString linesShown = QStringLiteral("kv\\.ui: card lines ") + withFile + QStringLiteral(" [1-9]");
    ASSERT_TRUE(clickWhereDrawn(*program, rowName, [&] { return program->logged(linesShown, clicked); }))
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
