// A new user works in the fiduciary workspace of a Belgian dossier from the sidebar and with the
// keyboard: the data and security tab (the integrity chain verified, a bank statement imported once
// the file import is active and its movements found in the bank, a chart of accounts previewed then
// imported, a third party's data saved), the cabinet (a mandate recorded, changed and ended, the
// anti-money-laundering file filled, verified, given and relieved of an owner and its risk computed,
// a letter drafted, read, copied, sent and signed), the obligations (the official files saved as
// served, an appropriation booked); and from the dossier list the firm's tools, where the letter
// template is saved and a deadline opens its dossier on the obligations. What the panes show is
// read from their "kv.ui: fidu" lines; what they sent, from the service's request log.
#include "program_test.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSet>

namespace kv::e2e {
namespace {

class FiduciaryJourney : public ProgramTest {
protected:
    // Signs in, opens the journeys' Belgian dossier and its view `view` from the sidebar, then moves
    // the view's tabs `steps` to the right, to `tab`, until its loader `loader` has its answer (no
    // wait without one). `dossier` gets the dossier's token.
    void openFiduTab(Program& program, QString& dossier, const QString& view, int steps, const QString& tab,
                     const QString& loader = {})
    {
        dossier = signInAndOpen(program, QStringLiteral("Boulangerie Martin"));
        ASSERT_FALSE(dossier.isEmpty());
        const qsizetype before = program.logCount();
        ASSERT_NO_FATAL_FAILURE(openFromSidebar(program, view));
        ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: fidu tab \\S+$"), before));
        if (steps > 0)
            ASSERT_NO_FATAL_FAILURE(stepToTab(program, steps, tab));
        else
            ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: fidu tab ") + tab + u'$', before));
        if (!loader.isEmpty())
            ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: fidu loaded ") + loader + u'$', before))
                << "no " << loader.toStdString() << "; log in " << program.logFile().toStdString();
    }
    // Picks `path` in the file dialog the focused button opens with Space.
    void pickWithTheFocusedButton(Program& program, const QString& path)
    {
        const qsizetype before = program.logCount();
        desktop.key(QStringLiteral("space"));
        ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: focus .*QFileDialog"), before))
            << "no file picker; log in " << program.logFile().toStdString();
        desktop.type(path);
        desktop.key(QStringLiteral("Return"));
    }
    // Moves a fiduciary view's segments `steps` to the right, to `tab`.
    void stepToTab(Program& program, int steps, const QString& tab)
    {
        ASSERT_TRUE(tabUntilFocused(program, QStringLiteral("fiduTabs"), 60)) << "the tabs never took the keyboard";
        const qsizetype before = program.logCount();
        for (int i = 0; i < steps; ++i)
            desktop.key(QStringLiteral("Right"));
        ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: fidu tab ") + tab + u'$', before))
            << "no " << tab.toStdString() << " tab; log in " << program.logFile().toStdString();
    }

    // Opens a workspace tab from its sidebar entry (the fiduciary entries follow the VAT's).
    void openFromSidebar(Program& program, const QString& tab)
    {
        const qsizetype before = program.logCount();
        ASSERT_NO_FATAL_FAILURE(clickSidebarEntry(program, tab));
        ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: workspace tab ") + tab + u'$', before))
            << "no " << tab.toStdString() << " tab; log in " << program.logFile().toStdString();
    }
};

TEST_F(FiduciaryJourney, VerifyTheChainThenRecordAMandate)
{
    auto program = start();
    const QString dossier = signInAndOpen(*program, QStringLiteral("Boulangerie Martin"));
    ASSERT_FALSE(dossier.isEmpty());
    const std::string companies = "^/v1/companies/" + dossier.toStdString();

    // The data and security tab opens on the bank statements; the segments move to integrity.
    qsizetype before = program->logCount();
    ASSERT_NO_FATAL_FAILURE(openFromSidebar(*program, QStringLiteral("data_security")));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: fidu tab bank$"), before));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("fiduTabs"), 60)) << "the tabs never took the keyboard";
    desktop.key(QStringLiteral("Right"));
    desktop.key(QStringLiteral("Right"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: fidu tab integrity$"), before));
    EXPECT_FALSE(service.saw("GET", companies + "/integrity/chain$")); // nothing before the user asks
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("integrity-verify"), 20));
    before = program->logCount();
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: fidu integrity ok$"), before))
        << "no verdict; log in " << program->logFile().toStdString();
    EXPECT_TRUE(service.saw("GET", companies + "/integrity/chain$"));
    desktop.screenshot(QStringLiteral("fidu-01-integrity"));

    // The cabinet opens on its mandates; a new one is recorded as the dialog offers it.
    before = program->logCount();
    ASSERT_NO_FATAL_FAILURE(openFromSidebar(*program, QStringLiteral("cabinet")));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: fidu loaded fiduMandates$"), before));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("mandate-add"), 60))
        << "the add button never took the keyboard";
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route opened fiduMandateDialog"), before))
        << "no mandate dialog";
    desktop.screenshot(QStringLiteral("fidu-02-mandate"));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("confirm"), 30)) << "Tab never reached the save";
    before = program->logCount();
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: fidu mandate saved new$"), before))
        << "the mandate was not saved; log in " << program->logFile().toStdString();
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: fidu loaded fiduMandates$"), before));
    EXPECT_TRUE(service.saw("POST", companies + "/mandates$"));
    desktop.screenshot(QStringLiteral("fidu-03-saved"));
}

TEST_F(FiduciaryJourney, ChangeAMandateThenEndIt)
{
    auto program = start();
    QString dossier;
    ASSERT_NO_FATAL_FAILURE(openFiduTab(*program, dossier, QStringLiteral("cabinet"), 0, QStringLiteral("mandates"),
                                        QStringLiteral("fiduMandates")));
    const std::string mandates = "/companies/" + dossier.toStdString() + "/mandates";
    const nlohmann::json listed = listRows(service.getAs(kAdmin.toStdString(), kPassword.toStdString(), mandates));
    ASSERT_FALSE(listed.empty());
    const std::string first = std::to_string(listed.front().value("id", std::int64_t{0}));
    // The first mandate still running is the first that offers to end.
    std::string running;
    for (const auto& mandate : listed)
        if (running.empty() && mandate.value("status", std::string()) != "ended")
            running = std::to_string(mandate.value("id", std::int64_t{0}));
    ASSERT_FALSE(running.empty());

    qsizetype before = program->logCount();

    // Changed: its reference typed in the dialog, sent as a change of that mandate.
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("fiduMandateEdit"), 60)) << "no edit button";
    before = program->logCount();
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route opened fiduMandateDialog"), before));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("fiduMandateReference"), 20)) << "no reference field";
    desktop.key(QStringLiteral("ctrl+a"));
    desktop.type(QStringLiteral("MAND-2026-07"));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("confirm"), 30)) << "Tab never reached the save";
    before = program->logCount();
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: fidu mandate saved changed$"), before))
        << "the change was not saved; log in " << program->logFile().toStdString();
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: fidu loaded fiduMandates$"), before));
    EXPECT_EQ(service.count("PATCH", "^/v1" + mandates + "/" + first + "$"), 1);

    // Ended: kept on record, ended today.
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("fiduMandateEnd"), 60)) << "no end button";
    before = program->logCount();
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(waitUntil([&] { return service.count("DELETE", "^/v1" + mandates + "/" + running + "$") == 1; }))
        << "the mandate was not ended";
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: fidu loaded fiduMandates$"), before));
    const nlohmann::json after = listRows(service.getAs(kAdmin.toStdString(), kPassword.toStdString(), mandates));
    for (const auto& mandate : after) {
        const std::string id = std::to_string(mandate.value("id", std::int64_t{0}));
        if (id == first)
            EXPECT_EQ(mandate.value("reference", std::string()), "MAND-2026-07");
        if (id == running)
            EXPECT_EQ(mandate.value("status", std::string()), "ended");
    }
    desktop.screenshot(QStringLiteral("fidu-20-mandate-ended"));
}

TEST_F(FiduciaryJourney, FillAndVerifyTheAmlFileAddAndRemoveAnOwnerThenComputeTheRisk)
{
    auto program = start();
    QString dossier;
    ASSERT_NO_FATAL_FAILURE(openFiduTab(*program, dossier, QStringLiteral("cabinet"), 1, QStringLiteral("aml")));
    const std::string aml = "/companies/" + dossier.toStdString() + "/aml";
    const auto file = [&] { return service.getAs(kAdmin.toStdString(), kPassword.toStdString(), aml); };
    ASSERT_TRUE(waitUntil([&] { return service.count("GET", "^/v1" + aml + "$") > 0; })) << "the file was not read";
    const std::size_t owners = file().value("beneficial_owners", nlohmann::json::array()).size();
    qsizetype before = program->logCount();

    // The identity's verification method saved, then the file marked verified.
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("fiduAmlMethod"), 80)) << "no verification method";
    desktop.key(QStringLiteral("ctrl+a"));
    desktop.type(QStringLiteral("Carte eID lue en agence"));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("aml-save"), 40)) << "no save";
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(waitUntil([&] { return service.count("PATCH", "^/v1" + aml + "$") == 1; })) << "nothing saved";
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("fiduAmlMarkVerified"), 80)) << "no verification";
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(waitUntil([&] { return service.count("PATCH", "^/v1" + aml + "$") == 2; })) << "not verified";
    const nlohmann::json verified = file().value("file", nlohmann::json::object());
    EXPECT_EQ(verified.value("verification_method", std::string()), "Carte eID lue en agence");
    EXPECT_TRUE(verified.value("verified_at", nlohmann::json()).is_string());
    desktop.screenshot(QStringLiteral("fidu-21-aml-verified"));

    // An owner added through the dialog, then one removed.
    const std::string beneficial = "^/v1" + aml + "/beneficial-owners$";
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("fiduAmlOwnerAdd"), 80)) << "no owner button";
    before = program->logCount();
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route opened fiduOwnerDialog"), before));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("fiduOwnerName"), 20));
    desktop.type(QStringLiteral("Sophie Martin"));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("fiduOwnerPct"), 20));
    desktop.type(QStringLiteral("62,5"));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("confirm"), 30)) << "Tab never reached the save";
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(waitUntil([&] { return service.count("PUT", beneficial) == 1; })) << "the owner was not sent";
    EXPECT_EQ(file().value("beneficial_owners", nlohmann::json::array()).size(), owners + 1);
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("fiduAmlOwnerRemove"), 80)) << "no remove button";
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(waitUntil([&] { return service.count("PUT", beneficial) == 2; })) << "no owner removed";
    EXPECT_EQ(file().value("beneficial_owners", nlohmann::json::array()).size(), owners);

    // The risk computed from the answers shown.
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("aml-risk"), 80)) << "no risk button";
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(waitUntil([&] { return service.count("POST", "^/v1" + aml + "/risk$") == 1; })) << "no risk asked";
    desktop.screenshot(QStringLiteral("fidu-22-aml-risk"));
}

TEST_F(FiduciaryJourney, ImportABankStatementThenFindItsMovementsInTheBank)
{
    // A statement of the bank's own samples, as the user keeps it.
    const QString folder = desktop.folder() + QStringLiteral("/releves");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString statement = folder + QStringLiteral("/extrait-041.cod");
    ASSERT_TRUE(
        QFile::copy(sourceRoot() + QStringLiteral("/tools/test-service/data/coda/sample-5-movements.cod"), statement));

    auto program = start();
    QString dossier;
    ASSERT_NO_FATAL_FAILURE(openFiduTab(*program, dossier, QStringLiteral("data_security"), 0, QStringLiteral("bank")));
    const std::string companies = "^/v1/companies/" + dossier.toStdString();
    qsizetype before = program->logCount();

    // The file import is not active yet: the pane says so and offers to activate it.
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("bank-upload"), 60)) << "Tab never reached the upload";
    before = program->logCount();
    ASSERT_NO_FATAL_FAILURE(pickWithTheFocusedButton(*program, statement));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: fidu bank not connected$"), before))
        << "no refusal; log in " << program->logFile().toStdString();
    // The picker gone, the keyboard goes back to the window (no window manager gives it back).
    program->focus();
    desktop.screenshot(QStringLiteral("fidu-07-bank-not-connected"));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("fiduBankActivate"), 30)) << "no activation offered";
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(waitUntil([&] { return service.saw("POST", companies + "/integrations/file_import/activate$"); }))
        << "the import was never activated";

    // Sent again, the statement is read: its result stays on the pane.
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("bank-upload"), 60)) << "Tab never reached the upload";
    before = program->logCount();
    ASSERT_NO_FATAL_FAILURE(pickWithTheFocusedButton(*program, statement));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: fidu bank result$"), before))
        << "no result; log in " << program->logFile().toStdString();
    program->focus();
    EXPECT_EQ(service.count("POST", companies + "/integrations/file_import/sync$"), 2);
    desktop.screenshot(QStringLiteral("fidu-08-bank-result"));

    // Its five movements are the dossier's bank transactions, which the bank tab reads.
    const nlohmann::json lines = listRows(service.getAs(kAdmin.toStdString(), kPassword.toStdString(),
                                                        "/companies/" + dossier.toStdString() + "/bank-transactions"));
    int imported = 0;
    for (const auto& line : lines)
        if (line.value("description", std::string()) == "Import extrait-041.cod")
            ++imported;
    EXPECT_EQ(imported, 5);
    const int read = service.count("GET", companies + "/bank-transactions$");
    before = program->logCount();
    desktop.key(QStringLiteral("ctrl+4"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: workspace tab bank$"), before)) << "no bank tab";
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: bank shown .* ready$"), before))
        << "the bank showed nothing; log in " << program->logFile().toStdString();
    EXPECT_GT(service.count("GET", companies + "/bank-transactions$"), read);
    desktop.screenshot(QStringLiteral("fidu-09-bank-movements"));
}

TEST_F(FiduciaryJourney, SaveAThirdPartysDataAsTheServiceGivesIt)
{
    auto program = start();
    QString dossier;
    ASSERT_NO_FATAL_FAILURE(openFiduTab(*program, dossier, QStringLiteral("data_security"), 4, QStringLiteral("gdpr"),
                                        QStringLiteral("fiduGdprParties")));
    const nlohmann::json parties = listRows(service.getAs(kAdmin.toStdString(), kPassword.toStdString(),
                                                          "/companies/" + dossier.toStdString() + "/third-parties"));
    ASSERT_FALSE(parties.empty());
    const nlohmann::json party = parties.front();
    const QString name = QString::fromStdString(party.value("name", std::string()));
    qsizetype before = program->logCount();

    // The person is found by typing in the picker's search.
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("fiduGdprPerson"), 30)) << "no person picker";
    before = program->logCount();
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route opened select"), before))
        << "the picker stayed shut";
    desktop.type(name);
    desktop.key(QStringLiteral("Return"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route closed select"), before)) << "nothing was picked";
    desktop.screenshot(QStringLiteral("fidu-10-gdpr-person"));

    const QSet<QString> earlier = filesNamed(QStringLiteral("rgpd_*.json"));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("gdpr-export"), 20)) << "no export button";
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(waitUntil([&] { return !(filesNamed(QStringLiteral("rgpd_*.json")) - earlier).isEmpty(); }))
        << "no file saved under " << desktop.folder().toStdString();
    const QString saved = addedFile(QStringLiteral("rgpd_*.json"), earlier);
    const std::string id = std::to_string(party.value("id", std::int64_t{0}));
    nlohmann::json served =
        service.getAs(kAdmin.toStdString(), kPassword.toStdString(),
                      "/companies/" + dossier.toStdString() + "/third-parties/" + id + "/gdpr-export");
    const QByteArray bytes = fileHead(saved, 1 << 22);
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF")); // no byte-order mark
    // The same export but for the moment it was made: the service stamps each one.
    nlohmann::json kept = nlohmann::json::parse(bytes.toStdString());
    ASSERT_TRUE(served.is_object() && kept.is_object() && kept.contains("exported_at"));
    kept.erase("exported_at");
    served.erase("exported_at");
    EXPECT_EQ(kept, served);
    desktop.screenshot(QStringLiteral("fidu-11-gdpr-saved"));
}

TEST_F(FiduciaryJourney, PreviewAChartOfAccountsThenImportIt)
{
    const QString chart = desktop.folder() + QStringLiteral("/plan-comptable.csv");
    {
        QFile file(chart);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(
            "numero;libelle\n400000;Clients\n440000;Fournisseurs\n550000;Banque\n604000;Achats\n700000;Ventes\n");
    }
    auto program = start();
    QString dossier;
    ASSERT_NO_FATAL_FAILURE(
        openFiduTab(*program, dossier, QStringLiteral("data_security"), 1, QStringLiteral("migration")));
    const std::string migration = "^/v1/companies/" + dossier.toStdString() + "/dossier-migration/[^/]+/[^/]+$";
    qsizetype before = program->logCount();

    // The file picked is only previewed: nothing is imported before the user says so.
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("mig-pick"), 40)) << "no pick button";
    ASSERT_NO_FATAL_FAILURE(pickWithTheFocusedButton(*program, chart));
    ASSERT_TRUE(waitUntil([&] { return service.count("POST", migration) == 1; })) << "no preview asked";
    program->focus();
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("fiduMigCommit"), 40)) << "the preview offers no import";
    desktop.screenshot(QStringLiteral("fidu-15-migration-preview"));
    EXPECT_FALSE(program->logged(QStringLiteral("kv\\.ui: fidu data changed"), before));

    // The import: sent once more, committed, and the dossier's change told once.
    before = program->logCount();
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(waitUntil([&] { return service.count("POST", migration) == 2; })) << "no import sent";
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: fidu data changed"), before))
        << "the import was not reported; log in " << program->logFile().toStdString();
    desktop.screenshot(QStringLiteral("fidu-16-migration-imported"));
}

TEST_F(FiduciaryJourney, DraftALetterReadItMarkItSentThenAttachItsSignedCopy)
{
    const QString signedCopy = desktop.folder() + QStringLiteral("/lettre-signee.pdf");
    {
        QFile file(signedCopy);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4\n% lettre de mission signee\n%%EOF\n");
    }
    auto program = start();
    QString dossier;
    ASSERT_NO_FATAL_FAILURE(openFiduTab(*program, dossier, QStringLiteral("cabinet"), 2, QStringLiteral("letter"),
                                        QStringLiteral("fiduLetters")));
    const std::string letters = "^/v1/companies/" + dossier.toStdString() + "/engagement-letters";
    qsizetype before = program->logCount();

    // Drafted with a notice of three months; its text shows at once and is copied.
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("fiduLetter_client_representative"), 60)) << "no form";
    desktop.type(QStringLiteral("Sophie Martin"));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("fiduLetter_notice_months"), 20));
    desktop.type(QStringLiteral("3"));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("letter-create"), 30)) << "no create button";
    before = program->logCount();
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route opened fiduLetterDialog"), before))
        << "the letter was not shown; log in " << program->logFile().toStdString();
    EXPECT_TRUE(service.saw("POST", letters + "$"));
    desktop.screenshot(QStringLiteral("fidu-17-letter"));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("fiduLetterCopy"), 20)) << "no copy button";
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route closed fiduLetterDialog"), before));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: fidu loaded fiduLetters$"), before));

    // The new letter is the list's last. The rows come after the form's button, each with its
    // reading button and, when its status can change, its menu.
    const auto openLastMenu = [&] {
        const nlohmann::json file = service.getAs(kAdmin.toStdString(), kPassword.toStdString(),
                                                  "/companies/" + dossier.toStdString() + "/aml");
        const nlohmann::json listed = file.value("engagement_letters", nlohmann::json::array());
        ASSERT_FALSE(listed.empty());
        int presses = 0;
        for (std::size_t i = 0; i + 1 < listed.size(); ++i)
            presses += listed[i].value("status", std::string()) == "ended" ? 1 : 2;
        presses += 2;
        ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("letter-create"), 80));
        for (int i = 0; i < presses; ++i) {
            const qsizetype moved = program->logCount();
            desktop.key(QStringLiteral("Tab"));
            ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: focus "), moved));
        }
        ASSERT_TRUE(lastFocusLine(*program, 0).startsWith(QStringLiteral("fiduLetterStatus/")))
            << "the last letter's menu never took the keyboard: " << lastFocusLine(*program, 0).toStdString();
        const qsizetype opened = program->logCount();
        desktop.key(QStringLiteral("space"));
        ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: fidu letter menu open$"), opened)) << "no status menu";
        desktop.key(QStringLiteral("Down"));
        desktop.key(QStringLiteral("Return"));
    };
    before = program->logCount();
    ASSERT_NO_FATAL_FAILURE(openLastMenu());
    ASSERT_TRUE(waitUntil([&] { return service.count("POST", letters + "/\\d+/status$") == 1; })) << "not sent";
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: fidu loaded fiduLetters$"), before));

    // Sent, its first choice is the signed copy, picked as a file.
    before = program->logCount();
    ASSERT_NO_FATAL_FAILURE(openLastMenu());
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: focus .*QFileDialog"), before)) << "no file picker";
    desktop.type(signedCopy);
    desktop.key(QStringLiteral("Return"));
    ASSERT_TRUE(waitUntil([&] { return service.count("POST", letters + "/\\d+/status$") == 2; }))
        << "the signed copy was not sent";
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: fidu loaded fiduLetters$"), before));
    const nlohmann::json file =
        service.getAs(kAdmin.toStdString(), kPassword.toStdString(), "/companies/" + dossier.toStdString() + "/aml");
    nlohmann::json last;
    for (const auto& letter : file.value("engagement_letters", nlohmann::json::array()))
        last = letter;
    EXPECT_EQ(last.value("status", std::string()), "signed");
    EXPECT_EQ(last.value("signed_file", std::string()), "lettre-signee.pdf");
    EXPECT_EQ(last.value("notice_months", nlohmann::json()), 3);
    desktop.screenshot(QStringLiteral("fidu-18-letter-signed"));
}

TEST_F(FiduciaryJourney, TheObligationsSaveTheirOfficialFilesAsServed)
{
    auto program = start();
    QString dossier;
    ASSERT_NO_FATAL_FAILURE(openFiduTab(*program, dossier, QStringLiteral("obligations"), 0,
                                        QStringLiteral("deadlines"), QStringLiteral("fiduDeadlines")));
    const std::string companies = "/v1/companies/" + dossier.toStdString();
    qsizetype before = program->logCount();
    desktop.screenshot(QStringLiteral("fidu-12-obligations"));

    // The annual accounts: checked, then the filing saved where the program keeps its files.
    ASSERT_NO_FATAL_FAILURE(stepToTab(*program, 1, QStringLiteral("bnb")));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("fiduBnbCheck"), 40)) << "no check button";
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(waitUntil(
        [&] { return service.saw("POST", "^" + companies + "/fiscal-years/\\d+/annual-accounts/xbrl/check$"); }));
    const QSet<QString> zips = filesNamed(QStringLiteral("comptes_annuels*.zip"));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("fiduBnbFile"), 20)) << "no file button";
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(waitUntil([&] { return !(filesNamed(QStringLiteral("comptes_annuels*.zip")) - zips).isEmpty(); }))
        << "no filing saved under " << desktop.folder().toStdString();
    EXPECT_TRUE(fileHead(addedFile(QStringLiteral("comptes_annuels*.zip"), zips), 4).startsWith("PK"));
    desktop.screenshot(QStringLiteral("fidu-13-annual-accounts"));

    // The 281.50 forms of the year offered: the file the service serves, byte for byte.
    before = program->logCount();
    ASSERT_NO_FATAL_FAILURE(stepToTab(*program, 1, QStringLiteral("belcotax")));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: fidu loaded fiduBelcotax$"), before));
    const QSet<QString> forms = filesNamed(QStringLiteral("belcotax_*.jsonl"));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("fiduBelcotaxFile"), 40)) << "no file button";
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(waitUntil([&] { return !(filesNamed(QStringLiteral("belcotax_*.jsonl")) - forms).isEmpty(); }))
        << "no forms saved under " << desktop.folder().toStdString();
    std::string formsPath;
    for (const LoggedRequest& r : service.requests())
        if (r.method == "GET" && r.path.find("/belcotax/") != std::string::npos && r.path.ends_with("/file"))
            formsPath = r.path.substr(3); // below "/v1"
    ASSERT_FALSE(formsPath.empty());
    const auto servedForms = service.bytesAs(kAdmin.toStdString(), kPassword.toStdString(), formsPath);
    ASSERT_TRUE(servedForms.has_value());
    EXPECT_EQ(fileHead(addedFile(QStringLiteral("belcotax_*.jsonl"), forms), 1 << 20).toStdString(), *servedForms);

    // The corporate tax's preparation as CSV.
    before = program->logCount();
    ASSERT_NO_FATAL_FAILURE(stepToTab(*program, 1, QStringLiteral("isoc")));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: fidu loaded fiduCorporateTax$"), before));
    const QSet<QString> sheets = filesNamed(QStringLiteral("*.csv"));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("fiduIsocCsv"), 40)) << "no CSV button";
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(waitUntil([&] { return !(filesNamed(QStringLiteral("*.csv")) - sheets).isEmpty(); }))
        << "no CSV saved under " << desktop.folder().toStdString();
    std::string taxPath;
    for (const LoggedRequest& r : service.requests())
        if (r.method == "GET" && r.path.ends_with("/corporate-tax"))
            taxPath = r.path.substr(3);
    ASSERT_FALSE(taxPath.empty());
    const auto servedSheet = service.bytesAs(kAdmin.toStdString(), kPassword.toStdString(), taxPath + "?format=csv");
    ASSERT_TRUE(servedSheet.has_value());
    EXPECT_EQ(fileHead(addedFile(QStringLiteral("*.csv"), sheets), 1 << 20).toStdString(), *servedSheet);
    desktop.screenshot(QStringLiteral("fidu-14-corporate-tax"));
}

TEST_F(FiduciaryJourney, BookAnAppropriationAndStayOnIt)
{
    auto program = start();
    QString dossier;
    ASSERT_NO_FATAL_FAILURE(openFiduTab(*program, dossier, QStringLiteral("obligations"), 5,
                                        QStringLiteral("appropriation"), QStringLiteral("fiduAppropriation")));
    const std::string booking = "^/v1/companies/" + dossier.toStdString() + "/fiscal-years/\\d+/appropriation$";
    qsizetype before = program->logCount();

    // A dividend, with the legal reserve the pane proposes.
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("fiduAppr_dividends"), 40)) << "no dividends field";
    desktop.type(QStringLiteral("1000,50"));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("fiduApprBook"), 20)) << "no booking button";
    before = program->logCount();
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: fidu appropriation booked"), before))
        << "nothing booked; log in " << program->logFile().toStdString();
    EXPECT_EQ(service.count("POST", booking), 1);
    // The workspace hears of the entry and makes the view afresh on the same tab, its proposal
    // read again.
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: fidu loaded fiduAppropriation$"), before));
    EXPECT_TRUE(program->logged(QStringLiteral("kv\\.ui: workspace tab obligations$"), before));
    const QString lastTab = lastLogCapture(*program, QStringLiteral("kv\\.ui: fidu tab (\\S+)$"), before);
    EXPECT_EQ(lastTab, QStringLiteral("appropriation"));
    desktop.screenshot(QStringLiteral("fidu-19-appropriation-booked"));
}

TEST_F(FiduciaryJourney, FromTheFirmToolsSaveTheTemplateThenOpenADossierFromItsDeadline)
{
    auto program = start();
    signInToTheDossierList(*program);
    if (HasFatalFailure())
        return;
    qsizetype before = program->logCount();
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("fidu"), 60)) << "Tab never reached the firm's tools";
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: fidu loaded fiduFirmDeadlines$"), before))
        << "no firm deadlines; log in " << program->logFile().toStdString();
    EXPECT_EQ(service.count("GET", "^/v1/firms/[^/]+/deadlines$", "(^|&)days=60(&|$)"), 1);
    desktop.screenshot(QStringLiteral("fidu-04-firm-deadlines"));

    // The letter template is the last of the five tabs; the text typed is saved as the firm's.
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("fiduTabs"), 30)) << "the tabs never took the keyboard";
    before = program->logCount();
    // One tab at a time: each pane has its answer before the next press.
    for (const auto& [tab, loader] :
         {std::pair{"batch", "fiduVatBatch"}, std::pair{"aml", "fiduFirmAml"}, std::pair{"atypical", "fiduAtypical"},
          std::pair{"letter", "fiduLetterTemplate"}}) {
        before = program->logCount();
        desktop.key(QStringLiteral("Right"));
        ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: fidu tab ") + QString::fromLatin1(tab) + u'$', before))
            << "no " << tab << " tab; log in " << program->logFile().toStdString();
        ASSERT_TRUE(
            program->waitForLog(QStringLiteral("kv\\.ui: fidu loaded ") + QString::fromLatin1(loader) + u'$', before));
    }
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: fidu loaded fiduLetterTemplate$"), before));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("fiduLetterTemplateText"), 20)) << "no template field";
    desktop.type(QStringLiteral("Madame, Monsieur, {client_name} confie a {firm_name} la tenue de sa comptabilite."));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("fiduLetterTemplateSave"), 10)) << "no save";
    before = program->logCount();
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: fidu letter template saved$"), before))
        << "the template was not saved; log in " << program->logFile().toStdString();
    EXPECT_TRUE(service.saw("PATCH", "^/v1/firms/[^/]+$"));
    desktop.screenshot(QStringLiteral("fidu-05-letter-template"));

    // Back on the deadlines, Enter on the first row opens that dossier on its obligations.
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("fiduTabs"), 30));
    before = program->logCount();
    for (const auto& [tab, loader] :
         {std::pair{"atypical", "fiduAtypical"}, std::pair{"aml", "fiduFirmAml"}, std::pair{"batch", "fiduVatBatch"},
          std::pair{"deadlines", "fiduFirmDeadlines"}}) {
        before = program->logCount();
        desktop.key(QStringLiteral("Left"));
        ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: fidu tab ") + QString::fromLatin1(tab) + u'$', before))
            << "no " << tab << " tab; log in " << program->logFile().toStdString();
        ASSERT_TRUE(
            program->waitForLog(QStringLiteral("kv\\.ui: fidu loaded ") + QString::fromLatin1(loader) + u'$', before));
    }
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: fidu loaded fiduFirmDeadlines$"), before));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("deadlineGrid"), 20)) << "the table never took the keyboard";
    before = program->logCount();
    desktop.key(QStringLiteral("Down"));
    desktop.key(QStringLiteral("Return"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: workspace tab obligations$"), before))
        << "no workspace on its obligations; log in " << program->logFile().toStdString();
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: fidu loaded fiduDeadlines$"), before));
    EXPECT_TRUE(service.saw("GET", "^/v1/companies/[^/]+/deadlines$"));
    desktop.screenshot(QStringLiteral("fidu-06-dossier-obligations"));
}

} // namespace
} // namespace kv::e2e
