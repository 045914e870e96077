// A miscellaneous entry typed through the real window: the form of the workspace's tab, the
// date from the date field's picker, two accounts picked by number, one amount, the last line
// balanced by its button, the save by its shortcut, and the entry found again in the entries
// register; only keys from xdotool, read from the service's request log and the program's
// "kv.ui" lines.
#include "program_test.h"

#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>

#include <QRegularExpression>

namespace kv::e2e {
namespace {

const QString kMiscJourneyLabel = QStringLiteral("Journey rent march");

// A field the service may send as a number or as a text, as text.
std::string miscText(const nlohmann::json& value)
{
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_number_integer())
        return std::to_string(value.get<long long>());
    return {};
}

// The row of `rows` whose `key` holds `wanted`; null when none does.
nlohmann::json miscRowWhere(const nlohmann::json& rows, const std::string& key, const nlohmann::json& wanted)
{
    for (const auto& row : listRows(rows))
        if (row.is_object() && row.contains(key) && row[key] == wanted)
            return row;
    return nullptr;
}

class MiscEntryJourney : public ProgramTest {
protected:
    nlohmann::json asAdmin(const std::string& path) const
    {
        return service.getAs(kAdmin.toStdString(), kPassword.toStdString(), path);
    }

    // The last request of the log for `method` whose path matches `pattern`.
    std::optional<LoggedRequest> lastMiscRequest(const std::string& method, const std::string& pattern) const
    {
        const std::regex matcher(pattern);
        std::optional<LoggedRequest> found;
        for (const LoggedRequest& request : service.requests())
            if (request.method == method && std::regex_search(request.path, matcher))
                found = request;
        return found;
    }

    // Types into the focused account field and takes the first suggestion with Enter.
    void pickAccount(const QString& typed)
    {
        desktop.type(typed);
        desktop.key(QStringLiteral("Return"));
    }
};

TEST_F(MiscEntryJourney, TheAdminBalancesAndSavesAnEntryThenFindsItInTheRegister)
{
    auto program = start({}, QStringLiteral("misc-entry"));
    const QString dossier = signInAndOpen(*program, QStringLiteral("Boulangerie"));
    ASSERT_FALSE(dossier.isEmpty());
    const std::string base = "^/v1/companies/" + dossier.toStdString();

    // Ctrl+Shift+D opens the miscellaneous entry tab; its form loads the accounts and starts
    // in the entry's label.
    qsizetype before = program->logCount();
    desktop.key(QStringLiteral("ctrl+shift+d"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: workspace tab misc$"), before)) << "no misc entry tab";
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: misc entry loaded 2 lines"), before))
        << "the form never loaded";
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: focus miscLabel"), before))
        << "the form does not start in its label";
    desktop.type(kMiscJourneyLabel);

    // The seeded dossier's open year is 2025; the date field stands just before the label.
    before = program->logCount();
    desktop.key(QStringLiteral("shift+Tab"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: focus .*dateField"), before))
        << "no date field before the label";
    pickDate(*program, QStringLiteral("14/03/2025"));
    if (HasFatalFailure())
        return;

    // First line: an expense account and its debit.
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("miscAccount"), 12)) << "Tab never reached the first account";
    pickAccount(QStringLiteral("6"));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("miscDebit"), 12)) << "Tab never reached the first debit";
    desktop.type(QStringLiteral("250,40"));
    // Second line: the bank account, its amount left to the balancing button.
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("miscAccount"), 12)) << "Tab never reached the second account";
    pickAccount(QStringLiteral("55"));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("miscBalanceLast"), 16))
        << "Tab never reached the balancing button";
    before = program->logCount();
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: misc entry balanced 0\\.00"), before))
        << "the last line did not balance the entry";
    desktop.screenshot(QStringLiteral("misc-01-balanced"));

    // Ctrl+S saves, and a fresh empty form takes the tab.
    before = program->logCount();
    desktop.key(QStringLiteral("ctrl+s"));
    const qsizetype saved = program->waitForLogLine(QStringLiteral("kv\\.ui: misc entry saved OD \\d+"), before);
    ASSERT_GE(saved, 0) << "the save never ended";
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: misc entry loaded 2 lines"), saved))
        << "no fresh form after the save";
    desktop.screenshot(QStringLiteral("misc-02-saved"));

    // The service received what was typed: the dossier's miscellaneous journal, the picked
    // date, the label, and the two picked accounts with the same amount on either side.
    ASSERT_EQ(service.count("POST", base + "/entries$"), 1);
    const std::optional<LoggedRequest> posted = lastMiscRequest("POST", base + "/entries$");
    ASSERT_TRUE(posted);
    const nlohmann::json body = nlohmann::json::parse(posted->raw.value("body", std::string()), nullptr, false);
    ASSERT_TRUE(body.is_object()) << posted->raw.dump();
    const std::string company = "/companies/" + dossier.toStdString();
    const nlohmann::json journal = miscRowWhere(asAdmin(company + "/journals"), "type", "miscellaneous");
    ASSERT_TRUE(journal.is_object()) << "the dossier has no miscellaneous journal";
    EXPECT_EQ(body.value("journal_id", nlohmann::json()), journal["id"]);
    EXPECT_EQ(body.value("entry_date", std::string()), "2025-03-14");
    EXPECT_EQ(body.value("label", std::string()), kMiscJourneyLabel.toStdString());
    EXPECT_TRUE(body.value("reference", nlohmann::json(0)).is_null());
    const nlohmann::json lines = body.value("lines", nlohmann::json::array());
    ASSERT_EQ(lines.size(), 2u) << body.dump();
    const nlohmann::json accounts = asAdmin(company + "/accounts?postable=1");
    const auto accountNumber = [&](const nlohmann::json& line) {
        return miscText(
            miscRowWhere(accounts, "id", line.value("account_id", nlohmann::json())).value("number", nlohmann::json()));
    };
    EXPECT_EQ(accountNumber(lines[0]).rfind('6', 0), 0u) << lines[0].dump();
    EXPECT_EQ(lines[0].value("debit", std::string()), "250.40");
    EXPECT_EQ(lines[0].value("credit", std::string()), "0.00");
    EXPECT_EQ(accountNumber(lines[1]).rfind("55", 0), 0u) << lines[1].dump();
    EXPECT_EQ(lines[1].value("debit", std::string()), "0.00");
    EXPECT_EQ(lines[1].value("credit", std::string()), "250.40");

    // The entries register lists it: its search keeps that row alone, and Enter opens it.
    before = program->logCount();
    desktop.key(QStringLiteral("ctrl+2"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: workspace tab entries$"), before));
    ASSERT_TRUE(waitUntil([&] { return lastShownOf(*program, QStringLiteral("entries"), before) > 1; }))
        << "the register shows no rows";
    before = program->logCount();
    ASSERT_TRUE(findWithCtrlF(*program, QStringLiteral("entriesSearch")));
    desktop.type(QStringLiteral("Journey rent"));
    // Leaving the field comes after every typed key, so the rows then answer the whole text.
    desktop.key(QStringLiteral("Tab"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: focus (?!entriesSearch)"), before))
        << "Tab did not leave the search field";
    ASSERT_TRUE(waitUntil([&] { return lastShownOf(*program, QStringLiteral("entries"), before) == 1; }))
        << "the register does not show the saved entry alone";
    const nlohmann::json entry = miscRowWhere(asAdmin(company + "/entries"), "label", kMiscJourneyLabel.toStdString());
    ASSERT_TRUE(entry.is_object()) << "the service does not list the saved entry";
    before = program->logCount();
    desktop.key(QStringLiteral("Down"));
    desktop.key(QStringLiteral("Return"));
    static const QRegularExpression opened(
        QStringLiteral("kv\\.ui: (entries expanded (\\d+)|route opened (entry_zoom|EntryZoomDialog))"));
    QString openedId;
    ASSERT_TRUE(waitUntil([&] {
        const QStringList lines = program->logLines();
        for (qsizetype i = before; i < lines.size(); ++i)
            if (const auto match = opened.match(lines.at(i)); match.hasMatch()) {
                openedId = match.captured(2);
                return true;
            }
        return false;
    })) << "Enter did not open the row";
    if (!openedId.isEmpty()) {
        EXPECT_EQ(openedId.toStdString(), miscText(entry["id"])) << "another row than the saved entry opened";
    }
    desktop.screenshot(QStringLiteral("misc-03-register"));
}

} // namespace
} // namespace kv::e2e
