// A new user goes through the customers of the dossier seeded with a thousand parties: the tab
// lists them, a search narrows them on the service, the inactive chip narrows them here, the
// aged balance comes at the dossier's books, and one customer ticked in select mode is exported
// to a CSV file in the program's export folder; a customer's sheet is edited and saved, and
// another one's is checked with VIES, lettered, reminded and its totals set side by side for
// two years; a new customer's VAT number is typed with dots, written in its normal form as the
// keyboard leaves it, checked with the register and saved. Keys from xdotool; what the program shows is
// read from its "kv.ui" lines, what it asked from the service's request log.
#include "program_test.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>

namespace kv::e2e {
namespace {

class ThirdPartiesJourney : public ProgramTest {
protected:
    bool shows(const Program& program, const QString& pattern, qsizetype after)
    {
        return program.waitForLog(QStringLiteral("kv\\.ui: third parties shown ") + pattern, after);
    }
    // The first file under the desktop's folders named tiers_customer_*.csv; empty when none.
    QString exported() const
    {
        QDirIterator it(desktop.folder(), {QStringLiteral("tiers_customer_*.csv")}, QDir::Files,
                        QDirIterator::Subdirectories);
        return it.hasNext() ? it.next() : QString();
    }
    // Ctrl+6 lists the 602 customers; Enter on the first opens its sheet. `id` takes the
    // party's; `list`, when given, a picture of the list just before Enter.
    void openFirstCustomer(const Program& program, QString& id, QImage* list = nullptr)
    {
        qsizetype before = program.logCount();
        desktop.key(QStringLiteral("ctrl+6"));
        ASSERT_TRUE(shows(program, QStringLiteral("602 kind customer .* ready"), before)) << "not the 602 customers";
        ASSERT_TRUE(tabUntilFocused(program, QStringLiteral("thirdPartiesGrid"), 40)) << "Tab never reached the list";
        desktop.key(QStringLiteral("Down"));
        if (list)
            *list = desktop.screenshot(QStringLiteral("third-party-sheet-00-list"));
        before = program.logCount();
        desktop.key(QStringLiteral("Return"));
        ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: thirdPartySheet open [1-9]\\d* customer"), before))
            << "Enter did not open the sheet; log in " << program.logFile().toStdString();
        id = lastMatch(program, QStringLiteral("kv\\.ui: thirdPartySheet open (\\d+) customer"), before).value(1);
        ASSERT_FALSE(id.isEmpty());
    }
};

TEST_F(ThirdPartiesJourney, SearchFilterAgedBalanceAndExport)
{
    auto program = start({}, QStringLiteral("third-parties"));
    const QString dossier = signInAndOpen(*program, QStringLiteral("Brasserie De Smet"));
    ASSERT_FALSE(dossier.isEmpty()) << "no workspace opened";
    const std::string base = "^/v1/companies/" + dossier.toStdString();

    // Ctrl+6 shows the tab with the dossier's 602 customers.
    qsizetype before = program->logCount();
    desktop.key(QStringLiteral("ctrl+6"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: workspace tab third_parties$"), before))
        << "Ctrl+6 did not show the third parties";
    ASSERT_TRUE(shows(*program, QStringLiteral("602 kind customer inactive off aged off selected 0 ready"), before))
        << "not the 602 customers; log in " << program->logFile().toStdString();
    desktop.screenshot(QStringLiteral("third-parties-01-list"));

    // The search goes to the service and narrows the list; emptied, the list is whole again.
    before = program->logCount();
    ASSERT_TRUE(findWithCtrlF(*program, QStringLiteral("thirdPartiesSearch")));
    desktop.type(QStringLiteral("Klant 12"));
    ASSERT_TRUE(waitUntil([&] { return service.count("GET", base + "/third-parties$", "q=Klant") > 0; }));
    ASSERT_TRUE(shows(*program, QStringLiteral("([1-9]|[1-9]\\d) kind customer .* ready"), before))
        << "the search did not narrow the list";
    desktop.key(QStringLiteral("ctrl+a"));
    desktop.key(QStringLiteral("BackSpace"));
    ASSERT_TRUE(shows(*program, QStringLiteral("602 "), before));

    // The inactive chip keeps the 17 customers the register calls inactive, and lets them go.
    press(*program, QStringLiteral("thirdPartiesInactive"));
    ASSERT_TRUE(shows(*program, QStringLiteral("17 kind customer inactive on"), before)) << "the chip did not narrow";
    desktop.screenshot(QStringLiteral("third-parties-02-inactive"));
    before = program->logCount();
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(shows(*program, QStringLiteral("602 kind customer inactive off"), before));

    // The aged balance is asked of the service and shows its rows.
    before = program->logCount();
    press(*program, QStringLiteral("thirdPartiesAged"));
    ASSERT_TRUE(waitUntil([&] { return service.saw("GET", base + "/aged-balance/customer$"); }))
        << "the aged balance was never asked";
    ASSERT_TRUE(
        shows(*program, QStringLiteral("602 kind customer inactive off aged [1-9]\\d* selected 0 ready"), before));
    desktop.screenshot(QStringLiteral("third-parties-03-aged"));
    before = program->logCount();
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(shows(*program, QStringLiteral("602 kind customer inactive off aged off"), before));

    // Select mode; the first row ticked with Space, then exported.
    press(*program, QStringLiteral("thirdPartiesSelectMode"));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("thirdPartiesGrid"), 40)) << "Tab never reached the list";
    before = program->logCount();
    desktop.key(QStringLiteral("Down"));
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(shows(*program, QStringLiteral("602 kind customer inactive off aged off selected 1 ready"), before))
        << "Space did not tick the row";
    desktop.key(QStringLiteral("ctrl+e"));
    QString file;
    ASSERT_TRUE(waitUntil([&] { return !(file = exported()).isEmpty(); })) << "no CSV in the export folder";
    QFile csv(file);
    ASSERT_TRUE(waitUntil([&] { return csv.size() > 60; }));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = csv.readAll().split('\n');
    ASSERT_EQ(lines.size(), 3) << file.toStdString();
    EXPECT_TRUE(lines[0].startsWith("\xEF\xBB\xBF"
                                    "code;name;vat_number;vies_valid;country;open_items;outstanding"));
    desktop.screenshot(QStringLiteral("third-parties-04-exported"));
}

TEST_F(ThirdPartiesJourney, ASheetOpenedFromTheListIsEditedAndSaved)
{
    auto program = start({}, QStringLiteral("third-party-sheet"));
    const QString dossier = signInAndOpen(*program, QStringLiteral("Brasserie De Smet"));
    ASSERT_FALSE(dossier.isEmpty()) << "no workspace opened";
    const std::string base = "^/v1/companies/" + dossier.toStdString();

    // Enter on the first row opens its sheet.
    QString id;
    QImage list;
    ASSERT_NO_FATAL_FAILURE(openFirstCustomer(*program, id, &list));
    // The sheet slides in after it says it is open.
    screenshotOnceChanged(list, QStringLiteral("third-party-sheet-01-open"), 0.2, "the sheet");

    // A new e-mail address typed in its field is saved with Ctrl+S and reaches the service.
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("tpField_email"), 60)) << "Tab never reached the e-mail";
    desktop.key(QStringLiteral("ctrl+a"));
    desktop.type(QStringLiteral("compta@journey-sheet.test"));
    qsizetype before = program->logCount();
    desktop.key(QStringLiteral("ctrl+s"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: thirdPartySheet saved ") + id, before))
        << "the sheet was not saved; log in " << program->logFile().toStdString();
    EXPECT_TRUE(service.saw("PATCH", base + "/third-parties/" + id.toStdString() + "$"));
    const nlohmann::json party =
        service.getAs(kAdmin.toStdString(), kPassword.toStdString(),
                      "/companies/" + dossier.toStdString() + "/third-parties/" + id.toStdString());
    const nlohmann::json& record = party.contains("data") ? party["data"] : party;
    EXPECT_EQ(record.value("email", std::string()), "compta@journey-sheet.test") << party.dump();
    desktop.screenshot(QStringLiteral("third-party-sheet-02-saved"));
}

TEST_F(ThirdPartiesJourney, ANewCustomersVatNumberIsNormalisedCheckedAndSaved)
{
    auto program = start({}, QStringLiteral("third-party-vat"));
    const QString dossier = signInAndOpen(*program, QStringLiteral("Brasserie De Smet"));
    ASSERT_FALSE(dossier.isEmpty()) << "no workspace opened";
    const std::string base = "^/v1/companies/" + dossier.toStdString();

    qsizetype before = program->logCount();
    desktop.key(QStringLiteral("ctrl+6"));
    ASSERT_TRUE(shows(*program, QStringLiteral("602 kind customer .* ready"), before)) << "not the 602 customers";
    before = program->logCount();
    press(*program, QStringLiteral("thirdPartiesCreate"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: thirdPartySheet open 0 customer"), before))
        << "no new customer's sheet; log in " << program->logFile().toStdString();
    // The keyboard waits in the register search at the top.
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: focus .*tpDetect"), before))
        << "the detection field did not take the keyboard";

    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("tpField_name"), 20)) << "Tab never reached the name";
    desktop.type(QStringLiteral("Brasserie du Lion"));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("tpField_vat_number"), 60))
        << "Tab never reached the VAT number";
    desktop.type(QStringLiteral("0417.497.106"));
    // Leaving for the check button writes the number in its normal form, which the check sends.
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("vatVerify"), 1)) << "the check button is not next";
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(waitUntil([&] { return service.count("GET", base + "/lookup/vat$", "vat=BE0417497106") > 0; }))
        << "the check did not send the normal form; log in " << program->logFile().toStdString();
    desktop.screenshot(QStringLiteral("third-party-vat-01-checked"));

    before = program->logCount();
    desktop.key(QStringLiteral("ctrl+s"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: thirdPartySheet saved \\d+"), before))
        << "the new customer was not saved; log in " << program->logFile().toStdString();
    const QString id = lastMatch(*program, QStringLiteral("kv\\.ui: thirdPartySheet saved (\\d+)"), before).value(1);
    const nlohmann::json party =
        service.getAs(kAdmin.toStdString(), kPassword.toStdString(),
                      "/companies/" + dossier.toStdString() + "/third-parties/" + id.toStdString());
    const nlohmann::json& record = party.contains("data") ? party["data"] : party;
    EXPECT_EQ(record.value("vat_number", std::string()), "BE0417497106") << party.dump();
    EXPECT_EQ(record.value("name", std::string()), "Brasserie du Lion") << party.dump();
}

TEST_F(ThirdPartiesJourney, ASheetIsCheckedLetteredRemindedAndItsYearsCompared)
{
    auto program = start({}, QStringLiteral("third-party-checks"));
    const QString dossier = signInAndOpen(*program, QStringLiteral("Brasserie De Smet"));
    ASSERT_FALSE(dossier.isEmpty()) << "no workspace opened";
    const std::string base = "^/v1/companies/" + dossier.toStdString();

    QString id;
    ASSERT_NO_FATAL_FAILURE(openFirstCustomer(*program, id));
    const std::string party = base + "/third-parties/" + id.toStdString();

    // The VIES and register check goes to the service.
    press(*program, QStringLiteral("tpViesCheck"));
    ASSERT_TRUE(waitUntil([&] { return service.saw("POST", party + "/activity-check$"); })) << "no VIES check";
    desktop.screenshot(QStringLiteral("third-party-checks-01-vies"));

    // The open items: the automatic lettering is asked for, and the list comes again after it.
    qsizetype before = program->logCount();
    press(*program, QStringLiteral("tpTab1"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: thirdPartySheet entries [1-9]\\d* lettered"), before))
        << "the open items never came; log in " << program->logFile().toStdString();
    before = program->logCount();
    press(*program, QStringLiteral("tpLetterAuto"));
    ASSERT_TRUE(waitUntil([&] { return service.saw("POST", party + "/letter-auto$"); })) << "no lettering asked";
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: thirdPartySheet entries [1-9]\\d* lettered"), before))
        << "the open items did not come again after the lettering";

    // Its overdue invoice is reminded from the bell of its line.
    press(*program, QStringLiteral("tpRemind_\\d+"));
    ASSERT_TRUE(waitUntil([&] { return service.saw("POST", party + "/entries/\\d+/remind$"); }))
        << "no reminder sent; log in " << program->logFile().toStdString();
    desktop.screenshot(QStringLiteral("third-party-checks-02-reminded"));

    // The totals: the first panel opens on a year; the second is given another one.
    before = program->logCount();
    press(*program, QStringLiteral("tpTab2"));
    const QString totals = QStringLiteral("kv\\.ui: thirdPartySheet totals tpTotalsPanel%1 year (\\d+) ready");
    ASSERT_TRUE(program->waitForLog(totals.arg(0), before)) << "the first panel has no figures";
    const QString first = lastMatch(*program, totals.arg(0), before).value(1);
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("tpTotalsYear/"), 20)) << "Tab never reached a year";
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("tpTotalsYear/"), 20)) << "Tab never reached the second year";
    QString second;
    for (int tries = 0; tries < 4 && (second.isEmpty() || second == first); ++tries) {
        const qsizetype picked = program->logCount();
        desktop.key(QStringLiteral("space"));
        ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route opened select"), picked)) << "no year menu";
        desktop.key(QStringLiteral("Down"));
        desktop.key(QStringLiteral("Return"));
        if (program->waitForLog(totals.arg(1), picked))
            second = lastMatch(*program, totals.arg(1), picked).value(1);
    }
    ASSERT_FALSE(second.isEmpty()) << "the second panel never had figures";
    EXPECT_NE(second, first) << "the two panels show the same year";
    EXPECT_GE(service.count("GET", party + "/totals$", "fiscal_year_id=" + second.toStdString()), 1);
    desktop.screenshot(QStringLiteral("third-party-checks-03-totals"));
}

} // namespace
} // namespace kv::e2e
