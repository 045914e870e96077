// A new user works through the VAT returns of a quarterly Belgian dossier: the fourth quarter is
// drafted, recomputed, validated, filed and replaced, the validated third reopened; the first's
// grid 54 shows its movements a cent off the return, one entry opens, and the movements, its XML,
// its PDF and the client listing are saved (the XML byte for byte as sent, and well formed), and
// its filing options are saved from their dialog. On
// the Peppol tab another dossier is registered, published, given a transport, used to look up a
// participant, its catalogue and provider log read, and deregistered. The corporate-tax
// preparation, opened from the annual accounts, keeps a tick across a restart and saves its CSV
// and its PDF, which qpdf, pdfinfo and pdftotext read. Keys from xdotool, clicks
// where the program says it drew a card or a sidebar entry; what it shows is read from its
// "kv.ui" lines, what it asked from the service's request log.
#include "program_test.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace kv::e2e {
namespace {

class VatJourney : public ProgramTest {
protected:
    // Waits for the tab to show `pattern` past `after`, and for the page it made then to stand
    // alone: during the cross-fade the page going out still holds buttons Tab can reach.
    bool vatShows(const Program& program, const QString& pattern, qsizetype after)
    {
        const qsizetype shown = program.waitForLogLine(QStringLiteral("kv\\.ui: vat shown ") + pattern, after);
        return shown >= 0 && program.waitForLog(QStringLiteral("kv\\.ui: results settled vatResults$"), shown);
    }

    // Clicks the period's card of 2025 until the tab has it selected with its detail (a return's
    // detail is loaded after the click: its buttons are made again then). The cards are those
    // drawn past `after`: an answer that came since remade them, and a click into the tab while
    // it swaps its content lands wherever the old one was.
    void selectPeriod(const Program& program, int period, bool hasReturn, qsizetype after)
    {
        const QString selected = QStringLiteral("kv\\.ui: vat shown 2025 \\S+ cursor \\S+ selected %1 detail %2 ")
                                     .arg(period)
                                     .arg(hasReturn ? QStringLiteral("\\d+") : QStringLiteral("none"));
        static const QRegularExpression anyState(QStringLiteral("kv\\.ui: vat shown .*"));
        if (QRegularExpression(selected).match(lastLogMatch(program, anyState, after).captured(0)).hasMatch())
            return; // a click would close it
        // One click: the card may move once the detail opens below it, and a second click would close it.
        const qsizetype mark = program.logCount();
        const QString chosen = QStringLiteral("kv\\.ui: vat shown 2025 \\S+ cursor \\S+ selected %1 ").arg(period);
        ASSERT_TRUE(clickWhereShown(program, QStringLiteral("vat card %1").arg(period), after,
                                    [&] { return program.logged(chosen, mark); }))
            << "the card of period " << period << " was not selected; log in " << program.logFile().toStdString();
        ASSERT_TRUE(program.waitForLog(selected, mark)) << "no detail for period " << period;
    }

    // Presses an action of the open detail with the keyboard (the tab's page scrolls as its
    // content changes, so a click could land beside it); waits until `done` holds.
    // The tab's content may be made again between the Tab that reached the button and the
    // Space (a year's answer read after the last step lands then): the button the Space was
    // pressed on is gone before its release, and the press did nothing. The keyboard is then on
    // the new button, and the press is given again, at most twice more.
    void pressAction(const Program& program, const QString& name, const std::function<bool()>& done)
    {
        const QString place = name + QStringLiteral("/vatDetailActions");
        for (int attempt = 0; attempt < 3; ++attempt) {
            // Again: the keyboard already on the new button counts.
            const bool reached =
                attempt == 0 ? tabUntilFocused(program, place, 120)
                             : tabUntil(program, [&](const QString& focus) { return focus.startsWith(place); }, 0, 120);
            ASSERT_TRUE(reached) << "Tab never reached " << name.toStdString() << "; log in "
                                 << program.logFile().toStdString();
            desktop.key(QStringLiteral("space"));
            if (waitUntil(done, attempt < 2 ? std::chrono::milliseconds(30s) : kPatience))
                return;
        }
        ADD_FAILURE() << name.toStdString() << " did nothing; log in " << program.logFile().toStdString();
    }

    // Where a step of the period ended well: the count of lines up to its "done" line; -1 when
    // it failed.
    qsizetype stepDone(const Program& program, int period, qsizetype after)
    {
        const QString step = QStringLiteral("kv\\.ui: vat step %1 ").arg(period);
        if (!program.waitForLog(step, after))
            return -1;
        return program.logged(step + QStringLiteral("done"), after)
                   ? program.waitForLogLine(step + QStringLiteral("done"), after)
                   : -1;
    }

    // Clicks an action whose step then runs on the service; answers where it ended well (-1: not).
    qsizetype runAction(const Program& program, const QString& name, int period)
    {
        const qsizetype mark = program.logCount();
        const QString step = QStringLiteral("kv\\.ui: vat step %1 ").arg(period);
        pressAction(program, name, [&] { return program.logged(step, mark); });
        return stepDone(program, period, mark);
    }

    // Clicks an action that asks first (`dialog`, a route), optionally types into its text field,
    // and confirms; answers where the step ended well (-1: not).
    qsizetype runAskedAction(const Program& program, const QString& name, const QString& dialog, int period,
                             const QString& typed = {})
    {
        const qsizetype mark = program.logCount();
        const QString opened = QStringLiteral("kv\\.ui: route opened ") + dialog;
        pressAction(program, name, [&] { return program.logged(opened, mark); });
        if (!typed.isEmpty()) {
            EXPECT_TRUE(tabUntilFocused(program, QStringLiteral("vatTextField"), 10)) << "no text field";
            desktop.key(QStringLiteral("ctrl+a"));
            desktop.type(typed);
        }
        press(program, QStringLiteral("confirm"));
        return stepDone(program, period, mark);
    }

    // The file named `name` under the desktop's folders once it holds `bytes`; empty when it never does.
    QString savedWith(const QString& name, const QByteArray& bytes) const
    {
        QString found;
        waitUntil([&] {
            for (const QString& path : filesNamed(name)) {
                QFile file(path);
                if (file.open(QIODevice::ReadOnly) && file.readAll() == bytes) {
                    found = path;
                    return true;
                }
            }
            return false;
        });
        return found;
    }

    QByteArray served(const QString& path) const
    {
        return QByteArray::fromStdString(
            service.bytesAs(kAdmin.toStdString(), kPassword.toStdString(), path.toStdString()).value_or(std::string()));
    }
};

TEST_F(VatJourney, ANewUserDraftsValidatesFilesReopensAndReplacesReturnsAndSavesTheirFiles)
{
    auto program = start({}, QStringLiteral("vat"));
    const QString dossier = signInAndOpen(*program, QStringLiteral("Garage Lambert"));
    ASSERT_FALSE(dossier.isEmpty()) << "no workspace opened";
    const std::string base = "^/v1/companies/" + dossier.toStdString() + "/vat-declarations";

    // Ctrl+5 shows the VAT tab; its chip shows 2025, a year with a return in every state.
    qsizetype before = program->logCount();
    desktop.key(QStringLiteral("ctrl+5"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: workspace tab vat$"), before)) << "Ctrl+5 showed no VAT";
    ASSERT_TRUE(vatShows(*program, QStringLiteral("\\d{4} \\d"), before)) << "no periods shown";
    if (!program->logged(QStringLiteral("kv\\.ui: vat shown 2025 1="), before))
        press(*program, QStringLiteral("vatYear2025"));
    ASSERT_TRUE(vatShows(*program, QStringLiteral("2025 1=draft,2=submitted,3=validated,4=none "), before))
        << "not the seeded 2025; log in " << program->logFile().toStdString();
    desktop.screenshot(QStringLiteral("vat-01-year"));

    // The fourth quarter: drafted, recomputed, validated (after a question), filed with its
    // reference, then replaced. Each step is followed by the year the service then answers.
    ASSERT_NO_FATAL_FAILURE(selectPeriod(*program, 4, false, before));
    qsizetype done = runAction(*program, QStringLiteral("vatCreateDraft"), 4);
    ASSERT_GE(done, 0) << "no draft";
    ASSERT_TRUE(
        vatShows(*program, QStringLiteral("2025 [^ ]*4=draft cursor \\S+ selected 4 detail \\d+ busy none"), done))
        << "the draft is not shown; log in " << program->logFile().toStdString();
    done = runAction(*program, QStringLiteral("vatRecompute"), 4);
    ASSERT_GE(done, 0) << "not recomputed";
    ASSERT_TRUE(
        vatShows(*program, QStringLiteral("2025 [^ ]*4=draft cursor \\S+ selected 4 detail \\d+ busy none"), done));
    EXPECT_EQ(service.count("POST", base + "$"), 2);
    done = runAskedAction(*program, QStringLiteral("vatValidate"), QStringLiteral("vatValidateConfirm"), 4);
    ASSERT_GE(done, 0) << "not validated";
    // The tab stays on the year and the period the user had.
    ASSERT_TRUE(
        vatShows(*program, QStringLiteral("2025 [^ ]*4=validated cursor \\S+ selected 4 detail \\d+ busy none"), done))
        << "the validated return is not shown; log in " << program->logFile().toStdString();
    desktop.screenshot(QStringLiteral("vat-02-validated"));
    done = runAskedAction(*program, QStringLiteral("vatSubmit"), QStringLiteral("vatSubmitDialog"), 4,
                          QStringLiteral("INTERVAT-E2E-4"));
    ASSERT_GE(done, 0) << "not filed";
    ASSERT_TRUE(
        vatShows(*program, QStringLiteral("2025 [^ ]*4=submitted cursor \\S+ selected 4 detail \\d+ busy none"), done));
    done = runAskedAction(*program, QStringLiteral("vatReplace"), QStringLiteral("vatReplaceDialog"), 4);
    ASSERT_GE(done, 0) << "not replaced";
    ASSERT_TRUE(vatShows(*program, QStringLiteral("2025 [^ ]*4=draft cursor \\S+ selected 4 .* busy none"), done));
    EXPECT_TRUE(service.saw("POST", base + "/20254/validate$"));
    EXPECT_TRUE(service.saw("POST", base + "/20254/submit$"));
    EXPECT_TRUE(service.saw("POST", base + "/20254/replace$"));

    // The validated third quarter is reopened.
    ASSERT_NO_FATAL_FAILURE(selectPeriod(*program, 3, true, done));
    done = runAskedAction(*program, QStringLiteral("vatReopen"), QStringLiteral("vatConfirmDialog"), 3);
    ASSERT_GE(done, 0) << "not reopened";
    ASSERT_TRUE(vatShows(*program, QStringLiteral("2025 1=draft,2=submitted,3=draft,4=draft .* busy none"), done))
        << "the returns are not where the actions left them; log in " << program->logFile().toStdString();
    EXPECT_TRUE(service.saw("POST", base + "/20253/reopen$"));

    // The first quarter, a draft whose grid 54 lags its books by a cent: its XML, from the
    // menu's first choice, saved as sent and well formed.
    ASSERT_NO_FATAL_FAILURE(selectPeriod(*program, 1, true, done));
    before = program->logCount();
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("vatXml/vatDetailActions"), 80)) << "Tab never reached XML";
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: vat xml menu shown"), before)) << "no XML menu";
    desktop.key(QStringLiteral("Down"));
    desktop.key(QStringLiteral("Return"));
    const QByteArray xml = served(QStringLiteral("/companies/%1/vat-declarations/20251/xml").arg(dossier));
    ASSERT_FALSE(xml.isEmpty());
    const QString xmlFile = savedWith(QStringLiteral("intervat_20251.xml"), xml);
    ASSERT_FALSE(xmlFile.isEmpty()) << "the XML was not saved as served";
    if (!QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty()) {
        EXPECT_EQ(QProcess::execute(QStringLiteral("xmllint"), {QStringLiteral("--noout"), xmlFile}), 0);
    }
    // The file is written before its step ends, and the year read again after the step makes the
    // detail again. The next action waits for both: the step's end line coming after its mark
    // would pass for that action's own, and a press on a button made again is lost.
    done = stepDone(*program, 1, before);
    ASSERT_GE(done, 0) << "the XML step did not end well";
    ASSERT_TRUE(vatShows(*program, QStringLiteral("2025 1=draft.* selected 1 detail \\d+ busy none"), done))
        << "the year was not read again after the XML; log in " << program->logFile().toStdString();

    // Its PDF, saved (the service's, or the copy the program makes of it on the device when the
    // service is slow to answer, named after the dossier); qpdf reads it.
    const QString pdfName = QStringLiteral("*vat-declaration*.pdf");
    const QSet<QString> pdfsBefore = filesNamed(pdfName);
    done = runAction(*program, QStringLiteral("vatPdf"), 1);
    ASSERT_GE(done, 0) << "no PDF; log in " << program->logFile().toStdString();
    ASSERT_TRUE(vatShows(*program, QStringLiteral("2025 1=draft.* selected 1 detail \\d+ busy none"), done));
    QString pdfFile;
    ASSERT_TRUE(waitUntil([&] {
        const QSet<QString> added = filesNamed(pdfName) - pdfsBefore;
        pdfFile = added.isEmpty() ? QString() : *added.begin();
        return !pdfFile.isEmpty() && QFileInfo(pdfFile).size() > 0;
    })) << "no PDF saved; log in " << program->logFile().toStdString();
    {
        QFile saved(pdfFile);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_TRUE(saved.read(5) == "%PDF-");
    }
    if (!QStandardPaths::findExecutable(QStringLiteral("qpdf")).isEmpty()) {
        EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdfFile}), 0);
    }

    // Its filing options: the refund asked for with Space and the replaced return's reference
    // typed, saved; the service then holds them and the tab reads the return again.
    before = program->logCount();
    pressAction(*program, QStringLiteral("vatOptions"),
                [&] { return program->logged(QStringLiteral("kv\\.ui: route opened vatOptionsDialog"), before); });
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: vat options loaded"), before)) << "options not read";
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("vatOptRestitution/"), 10)) << "Tab never reached the refund";
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("vatOptReplaced/"), 10)) << "Tab never reached the reference";
    desktop.type(QStringLiteral("1-0417497106-000077"));
    desktop.screenshot(QStringLiteral("vat-02b-options"));
    press(*program, QStringLiteral("save"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: vat options saved"), before))
        << "options not saved; log in " << program->logFile().toStdString();
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route closed vatOptionsDialog"), before));
    EXPECT_TRUE(service.saw("PATCH", base + "/20251/options$"));
    const nlohmann::json held = service.getAs(kAdmin.toStdString(), kPassword.toStdString(),
                                              "/companies/" + dossier.toStdString() + "/vat-declarations/20251");
    EXPECT_EQ(held.value("restitution", false), true) << held.dump();
    EXPECT_EQ(held.value("replaced_reference", nlohmann::json()), "1-0417497106-000077") << held.dump();
    ASSERT_TRUE(vatShows(*program, QStringLiteral("2025 1=draft.* selected 1 detail \\d+ busy none"), before))
        << "the return was not read again; log in " << program->logFile().toStdString();

    // Grid 54 through Ctrl+G: its movements, one entry opened and closed, the CSV saved.
    before = program->logCount();
    desktop.key(QStringLiteral("ctrl+g"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route opened vatGridPrompt"), before));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("vatTextField"), 10)) << "no grid field";
    desktop.type(QStringLiteral("54"));
    press(*program, QStringLiteral("confirm"));
    ASSERT_TRUE(
        program->waitForLog(QStringLiteral("kv\\.ui: vat movements shown [1-9]\\d* of [1-9]\\d* mismatch yes"), before))
        << "no movements, or no mismatch; log in " << program->logFile().toStdString();
    desktop.screenshot(QStringLiteral("vat-03-movements"));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("vatMovementOpen/"), 40)) << "Tab never reached an entry";
    qsizetype mark = program->logCount();
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route opened entry_zoom"), mark))
        << "the entry did not open; log in " << program->logFile().toStdString();
    desktop.screenshot(QStringLiteral("vat-04-entry"));
    desktop.key(QStringLiteral("Escape"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route closed entry_zoom"), mark));
    ASSERT_TRUE(program->waitForLog(
        QStringLiteral("kv\\.ui: vat movements shown \\d+ of \\d+ mismatch \\S+ opening none"), mark));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("vatMovementsCsv/"), 60)) << "Tab never reached the CSV";
    desktop.key(QStringLiteral("space"));
    QString csv;
    ASSERT_TRUE(waitUntil([&] {
        const QSet<QString> files = filesNamed(QStringLiteral("tva_T1_2025_grille_54.csv"));
        csv = files.isEmpty() ? QString() : *files.begin();
        return !csv.isEmpty() && QFileInfo(csv).size() > 40;
    })) << "no CSV saved";
    QFile csvFile(csv);
    ASSERT_TRUE(csvFile.open(QIODevice::ReadOnly));
    QByteArray head = csvFile.readLine();
    if (head.startsWith("\xEF\xBB\xBF"))
        head.remove(0, 3);
    EXPECT_TRUE(head.startsWith("date;")) << head.toStdString();
    mark = program->logCount();
    desktop.key(QStringLiteral("Escape"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route closed vat_movements"), mark));

    // The year's client listing, saved as sent.
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("vatListingXml/"), 120)) << "Tab never reached the listing";
    desktop.key(QStringLiteral("space"));
    const QByteArray listing =
        served(QStringLiteral("/companies/%1/vat-declarations/client-listing/2025?format=xml").arg(dossier));
    ASSERT_FALSE(listing.isEmpty());
    const QString listingFile = savedWith(QStringLiteral("listing_clients_2025.xml"), listing);
    ASSERT_FALSE(listingFile.isEmpty()) << "the listing was not saved as served";
    if (!QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty()) {
        EXPECT_EQ(QProcess::execute(QStringLiteral("xmllint"), {QStringLiteral("--noout"), listingFile}), 0);
    }
    desktop.screenshot(QStringLiteral("vat-05-saved"));
}

TEST_F(VatJourney, ADossierIsRegisteredOnPeppolGivenATransportAndDeregistered)
{
    auto program = start({}, QStringLiteral("peppol"));
    const QString dossier = signInAndOpen(*program, QStringLiteral("Brasserie De Smet"));
    ASSERT_FALSE(dossier.isEmpty()) << "no workspace opened";
    const std::string base = "^/v1/companies/" + dossier.toStdString() + "/peppol";
    const auto shows = [&](const QString& pattern, qsizetype after) {
        const qsizetype shown = program->waitForLogLine(QStringLiteral("kv\\.ui: peppol shown ") + pattern, after);
        return shown >= 0 && program->waitForLog(QStringLiteral("kv\\.ui: results settled peppolResults$"), shown);
    };

    // The Peppol entry lies below the fold of the sidebar (under its foot): the wheel over the
    // sidebar brings it up to the middle of the screen.
    qsizetype before = program->logCount();
    const QString peppolEntry = QStringLiteral("sidebar entry company\\.tab\\.peppol");
    const QPoint vatEntry = waitForPlace(*program, QStringLiteral("sidebar entry company\\.tab\\.vat"), 0);
    ASSERT_FALSE(vatEntry.isNull()) << "no sidebar";
    const int middle = desktop.screenshot(QStringLiteral("peppol-00-dashboard")).height() / 2;
    bool stopped = false; // the list is at its end: a turn of the wheel moved nothing
    ASSERT_TRUE(waitUntil([&] {
        const QPoint at = placeOf(*program, peppolEntry, 0);
        if (!at.isNull() && (at.y() <= middle || stopped))
            return true;
        const qsizetype wheel = program->logCount();
        if (!turnTheWheel(*program, vatEntry.x(), vatEntry.y()))
            return false;
        stopped =
            !at.isNull() && !program->logged(QStringLiteral("kv\\.ui: ") + peppolEntry + QStringLiteral(" at "), wheel);
        return false;
    })) << "the sidebar never brought the Peppol entry up";
    ASSERT_NO_FATAL_FAILURE(openSidebarTab(*program, QStringLiteral("peppol")));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: workspace tab peppol$"), before)) << "no Peppol tab";
    ASSERT_TRUE(shows(QStringLiteral("none busy 0 "), before))
        << "the dossier is not unregistered; log in " << program->logFile().toStdString();
    desktop.screenshot(QStringLiteral("peppol-01-none"));

    // Registered with the address the dialog offers; a recheck finds it published.
    press(*program, QStringLiteral("peppolRegister"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route opened peppolRegisterDialog"), before));
    press(*program, QStringLiteral("confirm"));
    ASSERT_TRUE(shows(QStringLiteral("pending busy 0 "), before))
        << "not registered; log in " << program->logFile().toStdString();
    EXPECT_TRUE(service.saw("POST", base + "/register$"));
    before = program->logCount();
    press(*program, QStringLiteral("peppolRefresh"));
    ASSERT_TRUE(shows(QStringLiteral("active busy 0 "), before)) << "not published after the recheck";

    // One transport switch turned over, saved on the service.
    const QString reception =
        lastMatch(*program, QStringLiteral("kv\\.ui: peppol shown .* transport \\S*reception=([01])"), before).value(1);
    ASSERT_FALSE(reception.isEmpty());
    const QString wanted = reception == QStringLiteral("1") ? QStringLiteral("0") : QStringLiteral("1");
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("peppolSwitch:reception/"), 60)) << "no reception switch";
    before = program->logCount();
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(
        shows(QStringLiteral("active busy 0 transport \\S*reception=") + wanted + QStringLiteral("[, ]"), before))
        << "the switch was not saved; log in " << program->logFile().toStdString();
    EXPECT_TRUE(service.saw("PATCH", base + "/transport$"));

    // A participant looked up by its identifier.
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("peppolLookupInput"), 60)) << "no look-up field";
    desktop.type(QStringLiteral("0208:0417497106"));
    before = program->logCount();
    press(*program, QStringLiteral("peppolLookupAction"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: peppol shown .* lookup found "), before))
        << "nothing found";
    EXPECT_TRUE(service.saw("GET", base + "/lookup$"));
    desktop.screenshot(QStringLiteral("peppol-02-lookup"));

    // The catalogue of document types, then the provider's log.
    press(*program, QStringLiteral("peppolCatalogue"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: peppol catalogue shown [1-9]\\d* supported"), before))
        << "no catalogue; log in " << program->logFile().toStdString();
    desktop.screenshot(QStringLiteral("peppol-03-catalogue"));
    qsizetype mark = program->logCount();
    desktop.key(QStringLiteral("Escape"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route closed peppolCatalogueDialog"), mark));
    press(*program, QStringLiteral("peppolLogsToggle"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: peppol logs shown \\d+"), mark)) << "no log";
    EXPECT_TRUE(service.saw("GET", base + "/logs$"));
    desktop.screenshot(QStringLiteral("peppol-04-log"));

    // Deregistered, with a reason and a confirmation.
    mark = program->logCount();
    press(*program, QStringLiteral("peppolDelete"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route opened peppolDeleteDialog"), mark));
    press(*program, QStringLiteral("peppolReason:expensive"));
    press(*program, QStringLiteral("confirm"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route opened peppolDeleteConfirm"), mark))
        << "no confirmation";
    press(*program, QStringLiteral("confirm"));
    ASSERT_TRUE(shows(QStringLiteral("deleted busy 0 "), mark))
        << "not deregistered; log in " << program->logFile().toStdString();
    EXPECT_TRUE(service.saw("DELETE", base + "$"));
    desktop.screenshot(QStringLiteral("peppol-05-deleted"));
}

TEST_F(VatJourney, ThePreparationKeepsATickAcrossARestartAndSavesItsCsvAndPdf)
{
    // The annual accounts, from the sidebar; their header opens the preparation of the year.
    const auto openPreparation = [&](const Program& program) -> QRegularExpressionMatch {
        const qsizetype before = program.logCount();
        EXPECT_TRUE(clickWhereShown(
            program, QStringLiteral("sidebar entry company\\.tab\\.annual_accounts"), 0,
            [&] { return program.logged(QStringLiteral("kv\\.ui: workspace tab annual_accounts$"), before); }))
            << "the sidebar did not open the annual accounts; log in " << program.logFile().toStdString();
        EXPECT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: annual statements shown to "), before));
        press(program, QStringLiteral("annual-biztax"));
        static const QRegularExpression ready(
            QStringLiteral("kv\\.ui: biztax shown (\\S+) ready done (\\d+) of ([1-9]\\d*) idle"));
        const qsizetype shown = program.waitForLogLine(ready.pattern(), before);
        return shown < 0 ? QRegularExpressionMatch() : lastLogMatch(program, ready, before);
    };

    auto program = start({}, QStringLiteral("biztax-first"));
    const QString dossier = signInAndOpen(*program, QStringLiteral("Garage Lambert"));
    ASSERT_FALSE(dossier.isEmpty()) << "no workspace opened";
    QRegularExpressionMatch shown = openPreparation(*program);
    ASSERT_TRUE(shown.hasMatch()) << "no preparation shown; log in " << program->logFile().toStdString();
    const QString year = shown.captured(1);
    const int done = shown.captured(2).toInt();
    const QString total = shown.captured(3);
    desktop.screenshot(QStringLiteral("biztax-01-preparation"));

    // One field ticked with the keyboard, then the program quits.
    qsizetype before = program->logCount();
    press(*program, QStringLiteral("bzDone"));
    ASSERT_TRUE(program->waitForLog(
        QStringLiteral("kv\\.ui: biztax shown %1 ready done %2 of %3 ").arg(year).arg(done + 1).arg(total), before))
        << "the tick was not taken; log in " << program->logFile().toStdString();
    desktop.key(QStringLiteral("ctrl+q"));
    ASSERT_EQ(program->child().waitForExit(), 0);

    // Started again, the preparation shows the tick it was left with.
    program = start({}, QStringLiteral("biztax-second"));
    ASSERT_GT(waitForDossierList(*program), 0);
    program->focus();
    ASSERT_EQ(openFirstMatch(*program, QStringLiteral("Garage Lambert")), dossier);
    shown = openPreparation(*program);
    ASSERT_TRUE(shown.hasMatch()) << "no preparation after the restart; log in " << program->logFile().toStdString();
    EXPECT_EQ(shown.captured(2).toInt(), done + 1) << "the tick did not survive the restart";

    // The CSV, as the service makes it.
    before = program->logCount();
    press(*program, QStringLiteral("bzCsv"));
    QString csv;
    ASSERT_TRUE(waitUntil([&] {
        const QSet<QString> files = filesNamed(QStringLiteral("biztax-*.csv"));
        csv = files.isEmpty() ? QString() : *files.begin();
        return !csv.isEmpty() && QFileInfo(csv).size() > 20;
    })) << "no CSV saved; log in "
        << program->logFile().toStdString();
    EXPECT_TRUE(fileHead(csv, 5).startsWith("code;")) << fileHead(csv, 40).toStdString();

    // The PDF, made on the device: A4, Helvetica only, "n / N" on every page, the euro and the
    // arrow in the letters the standard font has, and the tick printed.
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: biztax shown \\S+ ready .* idle"), before));
    press(*program, QStringLiteral("bzPdf"));
    const QString pdfName = QStringLiteral("biztax_preparation_%1_%2.pdf").arg(dossier, year);
    QString pdf;
    ASSERT_TRUE(waitUntil([&] {
        const QSet<QString> files = filesNamed(pdfName);
        pdf = files.isEmpty() ? QString() : *files.begin();
        return !pdf.isEmpty() && fileHead(pdf, 5) == "%PDF-" && QFileInfo(pdf).size() > 1000;
    })) << "no "
        << pdfName.toStdString() << " saved; log in " << program->logFile().toStdString();
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: biztax shown \\S+ ready .* idle"), before));
    {
        const auto [code, words] = checkWithTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf});
        EXPECT_EQ(code, 0) << words;
    }
    {
        const auto [code, words] = checkWithTool(QStringLiteral("pdfinfo"), {pdf});
        EXPECT_EQ(code, 0) << words;
        EXPECT_NE(words.find("595.28 x 841.89"), std::string::npos) << words;
    }
    {
        const auto [code, words] = checkWithTool(QStringLiteral("pdffonts"), {pdf});
        EXPECT_EQ(code, 0) << words;
        EXPECT_NE(words.find("Helvetica"), std::string::npos) << words;
        EXPECT_EQ(words.find(" yes "), std::string::npos) << "an embedded font: " << words;
    }
    const auto [code, words] =
        checkWithTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_EQ(code, 0) << words;
    const QStringList pages = QString::fromStdString(words).split(u'\f', Qt::SkipEmptyParts);
    ASSERT_FALSE(pages.isEmpty());
    for (qsizetype i = 0; i < pages.size(); ++i)
        if (!pages.at(i).trimmed().isEmpty()) {
            EXPECT_TRUE(pages.at(i).contains(QStringLiteral("%1 / %2").arg(i + 1).arg(pages.size())))
                << "page " << i + 1 << " has no page number";
        }
    const QString text = QString::fromStdString(words);
    EXPECT_TRUE(text.contains(QStringLiteral("EUR"))) << words;
    EXPECT_TRUE(text.contains(QStringLiteral("->"))) << words;
    EXPECT_TRUE(text.contains(QStringLiteral("\"agréés\" aux oeuvres"))) << words;
    EXPECT_FALSE(text.contains(QChar(0x20AC))) << "a euro sign the standard font cannot print";
    desktop.screenshot(QStringLiteral("biztax-02-saved"));
    desktop.key(QStringLiteral("ctrl+q"));
    EXPECT_EQ(program->child().waitForExit(), 0);
}

} // namespace
} // namespace kv::e2e
