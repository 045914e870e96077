// A new user validates the imports of the seeded workshop dossier from its documents tab: opens
// the scan whose supplier was not recognised, sees it beside its file, enters the new supplier, fixes
// the line's amount and validates it with the booking; then saves a draft of a second import and
// deletes a third with two presses. What the review shows is read from its "kv.ui: importReview"
// lines; what it sent, from the service's request log.
#include "program_test.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <regex>

namespace kv::e2e {
namespace {

class ImportReviewJourney : public ProgramTest {
protected:
    // The body of the last request with this method whose path matches `pattern`.
    nlohmann::json lastBody(const std::string& method, const std::string& pattern) const
    {
        const std::regex wanted(pattern);
        nlohmann::json found;
        for (const auto& request : service.requests())
            if (request.method == method && std::regex_search(request.path, wanted))
                found = nlohmann::json::parse(request.raw.value("body", std::string("null")), nullptr, false);
        return found;
    }

    // The index of the last line past `after` that matches `pattern`; `after` when none.
    static qsizetype lastLineOf(const Program& program, const QString& pattern, qsizetype after)
    {
        const QRegularExpression re(pattern);
        const QStringList lines = program.logLines();
        qsizetype found = after;
        for (qsizetype i = after; i < lines.size(); ++i)
            if (re.match(lines.at(i)).hasMatch())
                found = i;
        return found;
    }

    // Clicks where the program shows `what` until the keyboard lands in the widget named `focus`;
    // a field scrolled out of sight is reached with Tab, which scrolls the form to it.
    bool clickToFocus(const Program& program, const QString& what, const QString& focus, qsizetype after)
    {
        const QString anyPlace = QStringLiteral("kv\\.ui: ") + what + QStringLiteral(" (at|hidden)");
        QStringList last;
        if (!waitUntil([&] { return !(last = lastMatch(program, anyPlace, after)).isEmpty(); }))
            return false;
        if (last.at(1) == u"hidden")
            return tabUntilFocused(program, focus, 60);
        const qsizetype mark = program.logCount();
        return clickWhereShown(program, what, after,
                               [&] { return program.logged(QStringLiteral("kv\\.ui: focus .*") + focus, mark); });
    }

    // From the list of imports to validate, clicks the row's review button where the list last
    // drew it (since `shown`, the line that listed the rows); waits for the review of that import.
    void openReview(const Program& program, std::int64_t id, qsizetype shown)
    {
        const qsizetype before = program.logCount();
        const QString opened = QStringLiteral("kv\\.ui: importReview open (\\d+) ");
        ASSERT_TRUE(clickWhereShown(program, QStringLiteral("duplicates place import-open-%1").arg(id), shown,
                                    [&] { return program.logged(opened, before); }))
            << "no review opened for " << id << "; log in " << program.logFile().toStdString();
        ASSERT_TRUE(program.logged(QStringLiteral("kv\\.ui: importReview open %1 ").arg(id), before))
            << "another review than " << id << "'s opened";
    }

    bool listed(std::int64_t id) const
    {
        const nlohmann::json body =
            service.getAs(kAdmin.toStdString(), kPassword.toStdString(),
                          "/companies/" + m_dossier.toStdString() + "/document-imports?per_page=100");
        for (const auto& row : listRows(body))
            if (row.value("id", std::int64_t(0)) == id) {
                const std::string status = row.value("status", std::string());
                return status == "ready" || status == "needs_review" || status == "duplicate";
            }
        return false;
    }

    QString m_dossier;
};

TEST_F(ImportReviewJourney, ANewUserReviewsAnImportBesideItsFileFixesItValidatesSavesADraftAndDeletesOne)
{
    auto program = start();
    m_dossier = signInAndOpen(*program, QStringLiteral("Vandamme"));
    ASSERT_FALSE(m_dossier.isEmpty());
    const std::string imports = "^/v1/companies/" + m_dossier.toStdString() + "/document-imports/";
    const std::int64_t scan = importIdOf(m_dossier, "scan-sans-titre.pdf");
    const std::int64_t office = importIdOf(m_dossier, "office-plus-2025-118.pdf");
    const std::int64_t delcourt = importIdOf(m_dossier, "delcourt-impression.pdf");
    ASSERT_TRUE(scan && office && delcourt) << "the dossier's imports to validate are not seeded";

    // Ctrl+3, then the status filter's "to validate" segment: the imports waiting for validation.
    qsizetype before = program->logCount();
    desktop.key(QStringLiteral("ctrl+3"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: workspace tab documents$"), before));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("statusFilter"), 30)) << "Tab never reached the status filter";
    before = program->logCount();
    desktop.key(QStringLiteral("Right"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: documents imports shown [1-9]"), before))
        << "no imports to validate shown; log in " << program->logFile().toStdString();
    const QString shownLine = QStringLiteral("kv\\.ui: documents imports shown \\d+");
    qsizetype shown = lastLineOf(*program, shownLine, before);
    desktop.screenshot(QStringLiteral("import-review-01-list"));

    // The scan no supplier was found for: its review opens with the PDF beside the form.
    before = program->logCount();
    openReview(*program, scan, shown);
    EXPECT_TRUE(program->logged(QStringLiteral("kv\\.ui: importReview open %1 lines 1 party none").arg(scan), before));
    EXPECT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: importPreview pdf"), before)) << "the file was not shown";
    EXPECT_TRUE(waitUntil([&] {
        return lastLogCapture(*program, QStringLiteral("kv\\.ui: importReview file (\\S+) the form"), before)
               == u"beside";
    })) << "the file is not beside the form";
    desktop.screenshot(QStringLiteral("import-review-02-opened"));

    // The supplier is not known yet: "New third party", and its name typed.
    const QString place = QStringLiteral("importReview place ");
    before = program->logCount();
    ASSERT_TRUE(clickWhereShown(*program, place + QStringLiteral("createThirdParty"), 0, [&] {
        return !placeOf(*program, place + QStringLiteral("tp_name"), before).isNull();
    })) << "the new party's fields did not show";
    ASSERT_TRUE(clickToFocus(*program, place + QStringLiteral("tp_name"), QStringLiteral("tp_name/"), before))
        << "the party's name never took the keyboard";
    desktop.type(QStringLiteral("Papeterie Lambert"));

    // The line: its net amount typed again.
    ASSERT_TRUE(clickToFocus(*program, place + QStringLiteral("amountNet-\\d+"), QStringLiteral("amountNet"), 0))
        << "the line's amount never took the keyboard";
    desktop.key(QStringLiteral("ctrl+a"));
    desktop.type(QStringLiteral("90,50"));
    // Its account, which nothing proposed: typed, then chosen from the options.
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("accountField/"), 3)) << "Tab never reached the account";
    before = program->logCount();
    desktop.type(QStringLiteral("6100"));
    desktop.key(QStringLiteral("Down"));
    desktop.key(QStringLiteral("Return"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: import line \\d+ account 6100"), before))
        << "no account was chosen; log in " << program->logFile().toStdString();

    // Booked at once, then validated. The box, a few presses past the account, rebuilds the
    // footer, whose Validate then books.
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("bookNow"), 30)) << "Tab never reached the booking box";
    before = program->logCount();
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(waitUntil([&] { return !placeOf(*program, place + QStringLiteral("validate"), before).isNull(); }))
        << "the booking box was not ticked";
    desktop.screenshot(QStringLiteral("import-review-03-fixed"));
    before = program->logCount();
    ASSERT_TRUE(clickWhereShown(*program, place + QStringLiteral("validate"), 0, [&] {
        return program->logged(QStringLiteral("kv\\.ui: importReview validate %1").arg(scan), before);
    })) << "Validate was not pressed";
    const std::string validatePath = imports + std::to_string(scan) + "/validate$";
    ASSERT_TRUE(waitUntil([&] { return service.saw("POST", validatePath); })) << "no validation request";
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: importReview validated %1").arg(scan), before))
        << "the validation did not end well; log in " << program->logFile().toStdString();
    const nlohmann::json sent = lastBody("POST", validatePath);
    EXPECT_FALSE(sent.contains("third_party_id"));
    ASSERT_TRUE(sent.contains("new_third_party")) << sent.dump();
    EXPECT_EQ(sent["new_third_party"].value("name", std::string()), "Papeterie Lambert");
    EXPECT_EQ(sent["new_third_party"].value("type", std::string()), "supplier");
    EXPECT_EQ(sent.value("book", false), true);
    ASSERT_TRUE(sent.contains("lines") && sent["lines"].is_array() && sent["lines"].size() == 1) << sent.dump();
    EXPECT_EQ(sent["lines"][0]["amount_net"].dump(), "90.5");
    EXPECT_TRUE(sent["lines"][0]["account_id"].is_number_integer()) << "the chosen account was not sent";
    EXPECT_TRUE(waitUntil([&] { return !listed(scan); })) << "the validated import still waits";
    ASSERT_TRUE(program->waitForLog(shownLine, before));
    shown = lastLineOf(*program, shownLine, before);
    desktop.screenshot(QStringLiteral("import-review-04-validated"));

    // A draft of the next one: saved, the review closes and the import stays in the list.
    before = program->logCount();
    openReview(*program, office, shown);
    const qsizetype draftOpened = before;
    before = program->logCount();
    ASSERT_TRUE(clickWhereShown(*program, place + QStringLiteral("saveDraft"), draftOpened, [&] {
        return service.saw("PATCH", imports + std::to_string(office) + "$");
    })) << "Save was not pressed";
    ASSERT_TRUE(waitUntil([&] { return service.saw("PATCH", imports + std::to_string(office) + "$"); }))
        << "no draft was sent";
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: importReview saved %1").arg(office), before));
    EXPECT_TRUE(listed(office)) << "a draft is still waiting for validation";

    // Delete asks a second press before anything is sent.
    ASSERT_TRUE(program->waitForLog(shownLine, before));
    shown = lastLineOf(*program, shownLine, before);
    before = program->logCount();
    openReview(*program, delcourt, shown);
    const std::string deletePath = imports + std::to_string(delcourt) + "$";
    const qsizetype opened = before;
    before = program->logCount();
    ASSERT_TRUE(clickWhereShown(*program, place + QStringLiteral("deleteImport"), opened, [&] {
        return program->logged(QStringLiteral("kv\\.ui: importReview delete asked %1").arg(delcourt), before);
    })) << "the first press asked nothing";
    ASSERT_TRUE(waitUntil([&] {
        const QStringList focus = lastMatch(*program, QStringLiteral("kv\\.ui: focus (.*)"), before);
        return !focus.isEmpty() && focus.at(1).startsWith(u"deleteImport/reviewFooter/");
    })) << "the keyboard left the delete button";
    EXPECT_FALSE(service.saw("DELETE", deletePath)) << "one press deleted the import";
    desktop.screenshot(QStringLiteral("import-review-05-delete-asked"));
    before = program->logCount();
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(waitUntil([&] { return service.saw("DELETE", deletePath); })) << "the second press sent nothing";
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: importReview deleted %1").arg(delcourt), before));
    EXPECT_TRUE(waitUntil([&] { return importIdOf(m_dossier, "delcourt-impression.pdf") == 0; }));

    desktop.key(QStringLiteral("ctrl+q"));
    EXPECT_EQ(program->child().waitForExit(), 0);
}

} // namespace
} // namespace kv::e2e
