// A user mails a dossier's VAT summary from the company screen with the keyboard: the dialog
// opens on the VAT summary with its preview, a person of the dossier is ticked (the preview is
// asked again), Send and its confirmation; then the dialog opened again finds the report in
// its history, as the service kept it.
#include "program_test.h"

#include <gtest/gtest.h>

namespace kv::e2e {
namespace {

class MailReportJourney : public ProgramTest {};

TEST_F(MailReportJourney, AUserMailsAVatSummaryAndFindsItInTheHistory)
{
    auto program = start();
    const QString dossier = signInAndOpen(*program, QStringLiteral("Vandamme"));
    ASSERT_FALSE(dossier.isEmpty());

    qsizetype before = program->logCount();
    press(*program, QStringLiteral("barMailReport"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route opened .*MailReportDialog"), before))
        << "no mail dialog; log in " << program->logFile().toStdString();
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: mail report loaded \\d+ \\d+ vat_summary"), before))
        << "the dialog did not load on the VAT summary";
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: mail report preview shown"), before)) << "no preview";
    desktop.screenshot(QStringLiteral("mail-report-01-preview"));

    // Ticking a person of the dossier asks for the preview again, once the pause is over.
    before = program->logCount();
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("mailRecipient_"), 80)) << "Tab never reached a recipient";
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: mail report preview shown"), before))
        << "no preview after ticking";

    before = program->logCount();
    press(*program, QStringLiteral("mailReportSend"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route opened .*mailReportConfirm"), before))
        << "no confirmation";
    desktop.screenshot(QStringLiteral("mail-report-02-confirm"));
    press(*program, QStringLiteral("mailReportConfirmSend"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: mail report sent"), before))
        << "not sent; log in " << program->logFile().toStdString();
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route closed .*MailReportDialog"), before));
    desktop.screenshot(QStringLiteral("mail-report-03-sent"));

    // The report as the service kept it.
    const nlohmann::json kept = service.getAs(kAdmin.toStdString(), kPassword.toStdString(),
                                              "/companies/" + dossier.toStdString() + "/mail-reports");
    ASSERT_TRUE(kept.is_object() && kept["data"].size() == 1) << kept.dump();
    EXPECT_EQ(kept["data"][0]["template"], "vat_summary");
    EXPECT_EQ(kept["data"][0]["recipients"].size(), 1u);

    // Opened again: its history tab lists it, asked once.
    service.clearRequests();
    before = program->logCount();
    press(*program, QStringLiteral("barMailReport"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: mail report loaded"), before));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("mailReportTabs"), 20)) << "Tab never reached the tabs";
    desktop.key(QStringLiteral("Right"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: mail report history shown 1"), before))
        << "the history did not show the report; log in " << program->logFile().toStdString();
    desktop.screenshot(QStringLiteral("mail-report-04-history"));
    EXPECT_EQ(service.count("GET", "/v1/companies/[^/]+/mail-reports$"), 1);
}

} // namespace
} // namespace kv::e2e
