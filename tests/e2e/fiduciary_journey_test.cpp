// A new user works in the fiduciary workspace of a Belgian dossier from the sidebar and with the
// keyboard: the data and security tab (the integrity chain verified, a bank statement imported once
// the file import is active and its movements found in the bank, a chart of accounts previewed then
// imported, a third party's data saved), the cabinet (a mandate recorded, changed and ended, the
// anti-money-laundering file filled, verified, given and relieved of an owner and its risk computed,
// a letter drafted, read, copied, sent and signed), the obligations (the official files saved as
// served, an appropriation booked, the advance payments simulated, the self-employed and tax
// depreciation tabs read, the settings saved), the VAT tab's cards (both listings saved, a file read
// back and made again); and from the dossier list the firm's tools, where the letter template is
// saved, a deadline opens its dossier on the obligations, a quarter's VAT batch is saved, the AML
// settings and assessment kept and an atypical operation recorded, the keyboard staying on each
// save. What the panes show is read from their "kv.ui: fidu" lines; what they sent, from the
// service's request log.
#include "program_test.h"

#include <gtest/gtest.h>

#include <QDate>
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
        if (!loader.isEmpty()) {
            ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: fidu loaded ") + loader + u'$', before))
                << "no " << loader.toStdString() << "; log in " << program.logFile().toStdString();
        }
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

    // Space on the focused select opens its menu; true once the menu has the keyboard (a key
    // pressed while it is still coming in is lost).
    bool openFocusedSelect(Program& program)
    {
        const qsizetype before = program.logCount();
        desktop.key(QStringLiteral("space"));
        return program.waitForLog(QStringLiteral("kv\\.ui: route opened select"), before)
               && program.waitForLog(QStringLiteral("kv\\.ui: focus .*SelectPanel"), before);
    }
    // Moves the view's tabs `steps` to the right, to `tab`, until its loader `loader` has its answer.
    void stepToLoadedTab(Program& program, int steps, const QString& tab, const QString& loader)
    {
        const qsizetype before = program.logCount();
        ASSERT_NO_FATAL_FAILURE(stepToTab(program, steps, tab));
        ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: fidu loaded ") + loader + u'$', before))
            << "no " << loader.toStdString() << "; log in " << program.logFile().toStdString();
    }
    // From the dossier list, the firm's tools opened with the keyboard on their deadlines.
    void openFirmTools(Program& program)
    {
        signInToTheDossierList(program);
        if (HasFatalFailure())
            return;
        const qsizetype before = program.logCount();
        ASSERT_TRUE(tabUntilFocused(program, QStringLiteral("fidu"), 60)) << "Tab never reached the firm's tools";
        desktop.key(QStringLiteral("space"));
        ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: fidu loaded fiduFirmDeadlines$"), before))
            << "no firm deadlines; log in " << program.logFile().toStdString();
    }
    // Moves the firm's tabs one at a time (`key`: Right or Left) through `tabs`, each pane with its
    // answer before the next press.
    void walkFirmTabs(Program& program, const QString& key, std::initializer_list<std::pair<const char*, const char*>> tabs)
    {
        ASSERT_TRUE(tabUntilFocused(program, QStringLiteral("fiduTabs"), 40)) << "the tabs never took the keyboard";
        for (const auto& [tab, loader] : tabs) {
            const qsizetype before = program.logCount();
            desktop.key(key);
            ASSERT_TRUE(
                program.waitForLog(QStringLiteral("kv\\.ui: fidu tab ") + QString::fromLatin1(tab) + u'$', before))
                << "no " << tab << " tab; log in " << program.logFile().toStdString();
            ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: fidu loaded ") + QString::fromLatin1(loader) + u'$',
                                           before));
        }
    }
    // The body of the last request `method` to a path matching `pattern`; null when none.
    nlohmann::json lastBody(const std::string& method, const std::string& pattern) const
    {
        const QRegularExpression path(QString::fromStdString(pattern));
        nlohmann::json body;
        for (const LoggedRequest& r : service.requests())
            if (r.method == method && path.match(QString::fromStdString(r.path)).hasMatch())
                body = nlohmann::json::parse(r.raw.value("body", std::string("null")), nullptr, false);
        return body;
    }
    // Presses Space on the focused control that sends (a save, a check), waits for its request,
    // then for the keyboard to be on `control` again (the pane may have been made again
    // meanwhile); false when it went elsewhere.
    bool saveAndStay(Program& program, const std::string& method, const std::string& pattern, const QString& control)
    {
        const int sent = service.count(method, pattern);
        desktop.key(QStringLiteral("space"));
        if (!waitUntil([&] { return service.count(method, pattern) == sent + 1; }))
            return false;
        // The keyboard waits on the pane while the answer comes, then goes back: where it is
        // now is the program's last focus line.
        return waitUntil([&] { return lastFocusLine(program, 0).startsWith(control + u'/'); });
    }

    // The bytes the service serves for the last GET to a path matching `pattern`, asked again
    // with the same query.
    QByteArray servedAgain(const std::string& pattern) const
    {
        const QRegularExpression path(QString::fromStdString(pattern));
        std::string asked;
        for (const LoggedRequest& r : service.requests())
            if (r.method == "GET" && path.match(QString::fromStdString(r.path)).hasMatch()) {
                asked = r.path.substr(3); // below "/v1"
                if (const std::string query = r.raw.value("raw_query", std::string()); !query.empty())
                    asked += "?" + query;
            }
        if (asked.empty())
            return {};
        return QByteArray::fromStdString(
            service.bytesAs(kAdmin.toStdString(), kPassword.toStdString(), asked).value_or(std::string()));
    }

    // Opens a workspace tab from its sidebar entry (the fiduciary entries follow the VAT's).
    void openFromSidebar(Program& program, const QString& tab) { ASSERT_NO_FATAL_FAILURE(openSidebarTab(program, tab)); }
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
        if (id == first) {
            EXPECT_EQ(mandate.value("reference", std::string()), "MAND-2026-07");
        }
        if (id == running) {
            EXPECT_EQ(mandate.value("status", std::string()), "ended");
        }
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
    // The file button waits for the verdict: the keyboard is back on the check once it came.
    ASSERT_TRUE(saveAndStay(*program, "POST", "^" + companies + "/fiscal-years/\\d+/annual-accounts/xbrl/check$",
                            QStringLiteral("fiduBnbCheck")))
        << "no verdict; log in " << program->logFile().toStdString();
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

TEST_F(FiduciaryJourney, SimulateAdvancePaymentsReadTheSelfEmployedAndDepreciationTabsThenSaveTheSettings)
{
    auto program = start();
    QString dossier;
    ASSERT_NO_FATAL_FAILURE(openFiduTab(*program, dossier, QStringLiteral("obligations"), 3, QStringLiteral("isoc"),
                                        QStringLiteral("fiduCorporateTax")));
    const std::string companies = "^/v1/companies/" + dossier.toStdString();
    qsizetype before = program->logCount();

    // The advance payments for a tax typed the Belgian way: the plans the service works out.
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("fiduIsocEstimatedTax"), 40)) << "no estimated tax";
    desktop.key(QStringLiteral("ctrl+a"));
    desktop.type(QStringLiteral("12000,50"));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("va-simulate"), 20)) << "no simulation button";
    before = program->logCount();
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: fidu simulation plans [1-9]"), before))
        << "no plans; log in " << program->logFile().toStdString();
    EXPECT_EQ(service.count("GET", companies + "/advance-payments$", "(^|&)estimated_tax=12000\\.50(&|$)"), 1);
    EXPECT_EQ(service.count("GET", companies + "/advance-payments$", "(^|&)taxpayer=company(&|$)"), 1);
    // The keyboard, waiting on the pane while the plans came, goes back to the button.
    EXPECT_TRUE(waitUntil([&] { return lastFocusLine(*program, 0).startsWith(QStringLiteral("va-simulate/")); }))
        << lastFocusLine(*program, 0).toStdString();
    desktop.screenshot(QStringLiteral("fidu-15-advance-payments"));

    // The self-employed summary, then the tax depreciation of the year, as the service gives them.
    ASSERT_NO_FATAL_FAILURE(stepToLoadedTab(*program, 1, QStringLiteral("ipp"), QStringLiteral("fiduSelfEmployed")));
    EXPECT_EQ(service.count("GET", companies + "/fiscal-years/\\d+/self-employed-summary$"), 1);
    desktop.screenshot(QStringLiteral("fidu-16-self-employed"));
    ASSERT_NO_FATAL_FAILURE(stepToLoadedTab(*program, 2, QStringLiteral("taxdep"), QStringLiteral("fiduTaxSchedule")));
    EXPECT_EQ(service.count("GET", companies + "/fixed-assets/tax-schedule/\\d+$"), 1);
    desktop.screenshot(QStringLiteral("fidu-17-tax-depreciation"));

    // The settings: seven employees saved over what the service holds; the keyboard stays on
    // the save.
    ASSERT_NO_FATAL_FAILURE(stepToLoadedTab(*program, 1, QStringLiteral("settings"), QStringLiteral("fiduSettings")));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("fdSetting_employees"), 40)) << "no employees field";
    desktop.key(QStringLiteral("ctrl+a"));
    desktop.type(QStringLiteral("7"));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("fdSettingsSave"), 40)) << "no save";
    ASSERT_TRUE(saveAndStay(*program, "PATCH", companies + "$", QStringLiteral("fdSettingsSave")))
        << "the settings were not saved or the keyboard left; log in " << program->logFile().toStdString();
    const nlohmann::json sent = lastBody("PATCH", companies + "$");
    EXPECT_EQ(sent["settings"]["annual_accounts"]["employees"], 7) << sent.dump();
    const nlohmann::json stored = service.getAs(kAdmin.toStdString(), kPassword.toStdString(),
                                                "/companies/" + dossier.toStdString());
    EXPECT_EQ(stored["settings"]["annual_accounts"]["employees"], 7) << stored.dump().substr(0, 400);
    desktop.screenshot(QStringLiteral("fidu-18-settings"));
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

TEST_F(FiduciaryJourney, TickTheReadyReturnsOfAQuarterThenSaveTheFirmsVatBatch)
{
    // The firm's returns of 2025's second quarter (and of February, for the monthly filer) are
    // ready; the year offered first is this one (the one before in January).
    const QDate today = QDate::currentDate();
    const int ups = (today.month() == 1 ? today.year() - 1 : today.year()) - 2025;
    if (ups < 0 || ups > 2)
        GTEST_SKIP() << "2025 is no longer among the years offered";
    auto program = start();
    ASSERT_NO_FATAL_FAILURE(openFirmTools(*program));
    ASSERT_NO_FATAL_FAILURE(walkFirmTabs(*program, QStringLiteral("Right"), {{"batch", "fiduVatBatch"}}));

    // 2025 from the year's menu, then the second period by typing it.
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("fiduBatchYear"), 40)) << "no year";
    qsizetype before = program->logCount();
    ASSERT_TRUE(openFocusedSelect(*program)) << "no year menu";
    for (int i = 0; i < ups; ++i)
        desktop.key(QStringLiteral("Up"));
    desktop.key(QStringLiteral("Return"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route closed select"), before));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: fidu loaded fiduVatBatch$"), before));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("fiduBatchPeriod"), 10)) << "no period";
    before = program->logCount();
    ASSERT_TRUE(openFocusedSelect(*program)) << "no period menu";
    desktop.type(QStringLiteral("2"));
    desktop.key(QStringLiteral("Return"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route closed select"), before));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: fidu loaded fiduVatBatch$"), before));
    const QStringList shown = lastMatch(*program, QStringLiteral("kv\\.ui: fidu batch lines (\\d+) selectable (\\d+)"), before);
    ASSERT_EQ(shown.size(), 3) << "the batch said nothing of its lines";
    const int lines = shown.at(1).toInt();
    const int ready = shown.at(2).toInt();
    ASSERT_GE(ready, 1) << "no return ready in the quarter";

    // Space on each line ticks those that can be: the lines are walked with Down.
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("fiduBatchLines"), 20)) << "the list never took the keyboard";
    before = program->logCount();
    desktop.key(QStringLiteral("space"));
    for (int i = 1; i < lines; ++i) {
        desktop.key(QStringLiteral("Down"));
        desktop.key(QStringLiteral("space"));
    }
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: fidu batch ticked ") + QString::number(ready) + u'$', before))
        << "not every ready return was ticked; log in " << program->logFile().toStdString();
    desktop.screenshot(QStringLiteral("fidu-22-vat-batch"));

    // The consignment saved where the program keeps its files: what the service served, for the
    // returns ticked.
    const QSet<QString> earlier = filesNamed(QStringLiteral("intervat_lot*.xml"));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("batch-generate"), 20)) << "no generate button";
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(waitUntil([&] { return !(filesNamed(QStringLiteral("intervat_lot*.xml")) - earlier).isEmpty(); }))
        << "no consignment saved under " << desktop.folder().toStdString();
    const nlohmann::json asked = lastBody("POST", "^/v1/firms/[^/]+/intervat/vat-consignment$");
    ASSERT_TRUE(asked.contains("declaration_ids")) << asked.dump();
    EXPECT_EQ(int(asked["declaration_ids"].size()), ready) << asked.dump();
    const QString saved = addedFile(QStringLiteral("intervat_lot*.xml"), earlier);
    const auto [code, words] = checkWithTool(QStringLiteral("xmllint"), {QStringLiteral("--noout"), saved});
    EXPECT_EQ(code, 0) << words;
    EXPECT_TRUE(fileHead(saved, 1 << 20).contains("VATConsignment"));
}

TEST_F(FiduciaryJourney, SaveBothListingsFromTheVatCardsThenReadTheIntracomFileBackAndRegenerateIt)
{
    auto program = start();
    const QString dossier = signInAndOpen(*program, QStringLiteral("Garage Lambert"));
    ASSERT_FALSE(dossier.isEmpty());
    const std::string companies = "^/v1/companies/" + dossier.toStdString();
    qsizetype before = program->logCount();
    desktop.key(QStringLiteral("ctrl+5"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: workspace tab vat$"), before)) << "Ctrl+5 showed no VAT";
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: fidu loaded fiduIntracom$"), before))
        << "no intra-Community card; log in " << program->logFile().toStdString();

    // The client listing with the firm as representative, saved as the service serves it.
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("fiduListingRepresentative"), 200)) << "no listing card";
    desktop.key(QStringLiteral("space"));
    const QSet<QString> listings = filesNamed(QStringLiteral("listing_clients_*.xml"));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("fiduListingXml"), 10)) << "no listing button";
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(waitUntil([&] { return !(filesNamed(QStringLiteral("listing_clients_*.xml")) - listings).isEmpty(); }))
        << "no listing saved under " << desktop.folder().toStdString();
    EXPECT_EQ(service.count("GET", companies + "/vat-declarations/client-listing/\\d{4}$", "(^|&)representative=1(&|$)"),
              1);
    const QByteArray listing = servedAgain(companies + "/vat-declarations/client-listing/\\d{4}$");
    ASSERT_FALSE(listing.isEmpty());
    EXPECT_EQ(fileHead(addedFile(QStringLiteral("listing_clients_*.xml"), listings), 1 << 20), listing);

    // The intra-Community list of this quarter (a last quarter has none yet: the one before),
    // then read back by the Intervat card.
    if ((QDate::currentDate().month() - 1) / 3 + 1 == 4) {
        ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("fiduIntracomPeriod"), 200)) << "no quarter";
        before = program->logCount();
        ASSERT_TRUE(openFocusedSelect(*program)) << "no quarter menu";
        desktop.key(QStringLiteral("Up"));
        desktop.key(QStringLiteral("Return"));
        ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route closed select"), before));
        ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: fidu loaded fiduIntracom$"), before));
    }
    const QSet<QString> intracoms = filesNamed(QStringLiteral("releve_intracom_*.xml"));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("fiduIntracomXml"), 200)) << "no intra-Community button";
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(waitUntil([&] { return !(filesNamed(QStringLiteral("releve_intracom_*.xml")) - intracoms).isEmpty(); }))
        << "no intra-Community list saved under " << desktop.folder().toStdString();
    const QString intracom = addedFile(QStringLiteral("releve_intracom_*.xml"), intracoms);
    const QByteArray servedIntracom = servedAgain(companies + "/vat-declarations/intracom-listing$");
    ASSERT_FALSE(servedIntracom.isEmpty());
    EXPECT_EQ(fileHead(intracom, 1 << 20), servedIntracom);
    desktop.screenshot(QStringLiteral("fidu-23-vat-listings"));

    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("reread-pick"), 200)) << "no Intervat pick";
    before = program->logCount();
    ASSERT_NO_FATAL_FAILURE(pickWithTheFocusedButton(*program, intracom));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: fidu reread answered$"), before))
        << "the file was not read back; log in " << program->logFile().toStdString();
    // The picker gone, the keyboard goes back to the window (no window manager gives it back).
    program->focus();
    EXPECT_EQ(service.count("POST", companies + "/intervat/regenerate$"), 1);
    desktop.screenshot(QStringLiteral("fidu-24-intervat-reread"));

    // Made again by the service, saved as it serves it.
    const QSet<QString> remade = filesNamed(QStringLiteral("intervat_regenere*.xml"));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("fiduRereadRegenerate"), 200)) << "no regenerate button";
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(waitUntil([&] { return !(filesNamed(QStringLiteral("intervat_regenere*.xml")) - remade).isEmpty(); }))
        << "nothing regenerated under " << desktop.folder().toStdString();
    EXPECT_EQ(service.count("POST", companies + "/intervat/regenerate$", "(^|&)format=xml(&|$)"), 1);
    const QString regenerated = addedFile(QStringLiteral("intervat_regenere*.xml"), remade);
    const auto [code, words] = checkWithTool(QStringLiteral("xmllint"), {QStringLiteral("--noout"), regenerated});
    EXPECT_EQ(code, 0) << words;
}

TEST_F(FiduciaryJourney, KeepTheFirmsAmlSettingsAndAssessmentThenRecordAnAtypicalOperation)
{
    auto program = start();
    ASSERT_NO_FATAL_FAILURE(openFirmTools(*program));
    ASSERT_NO_FATAL_FAILURE(
        walkFirmTabs(*program, QStringLiteral("Right"), {{"batch", "fiduVatBatch"}, {"aml", "fiduFirmAml"}}));
    const std::string firm = "^/v1/firms/[^/]+";

    // The proof of the beneficial owners kept 18 months: the keyboard stays on the save.
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("fiduFirmAml_ubo_months"), 40)) << "no UBO field";
    desktop.key(QStringLiteral("ctrl+a"));
    desktop.type(QStringLiteral("18"));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("fiduFirmAmlSave"), 10)) << "no save";
    ASSERT_TRUE(saveAndStay(*program, "PATCH", firm + "$", QStringLiteral("fiduFirmAmlSave")))
        << "the settings were not kept or the keyboard left; log in " << program->logFile().toStdString();
    const nlohmann::json settings = lastBody("PATCH", firm + "$");
    EXPECT_EQ(settings["aml"]["ubo_proof_months"], 18) << settings.dump();
    EXPECT_EQ(settings["aml"]["retention_years"], 10) << settings.dump();

    // A new version of the firm-wide assessment; the pane reads it again and the keyboard
    // stays on its button.
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("fiduFirmAmlAssessment"), 20)) << "no assessment";
    desktop.key(QStringLiteral("ctrl+a"));
    desktop.type(QStringLiteral("Clientele de PME locales, peu d'especes, aucun pays a risque."));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("fiduFirmAmlAssessmentSave"), 10)) << "no assessment save";
    qsizetype before = program->logCount();
    ASSERT_TRUE(saveAndStay(*program, "POST", firm + "/aml/global-assessment$",
                            QStringLiteral("fiduFirmAmlAssessmentSave")))
        << "no new version or the keyboard left; log in " << program->logFile().toStdString();
    EXPECT_TRUE(program->logged(QStringLiteral("kv\\.ui: fidu loaded fiduFirmAml$"), before));
    EXPECT_EQ(lastBody("POST", firm + "/aml/global-assessment$").value("content", std::string()),
              "Clientele de PME locales, peu d'especes, aucun pays a risque.");
    desktop.screenshot(QStringLiteral("fidu-20-firm-aml"));

    // The register of atypical operations: one recorded, the keyboard back on the add.
    ASSERT_NO_FATAL_FAILURE(walkFirmTabs(*program, QStringLiteral("Right"), {{"atypical", "fiduAtypical"}}));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("fiduAtypicalDescription"), 40)) << "no description";
    desktop.type(QStringLiteral("Versement en especes de 9 500 EUR sans justificatif"));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("fiduAtypicalAdd"), 20)) << "no add button";
    before = program->logCount();
    ASSERT_TRUE(saveAndStay(*program, "POST", firm + "/aml/atypical$", QStringLiteral("fiduAtypicalAdd")))
        << "nothing recorded or the keyboard left; log in " << program->logFile().toStdString();
    EXPECT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: fidu loaded fiduAtypical$"), before));
    EXPECT_EQ(service.count("POST", firm + "/aml/atypical$"), 1);
    const nlohmann::json record = lastBody("POST", firm + "/aml/atypical$");
    EXPECT_EQ(record.value("description", std::string()), "Versement en especes de 9 500 EUR sans justificatif");
    EXPECT_EQ(record.value("decision", std::string()), "pending");
    desktop.screenshot(QStringLiteral("fidu-21-firm-atypical"));
}

} // namespace
} // namespace kv::e2e
