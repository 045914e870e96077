// The bank tab through the real window: the transactions asked of the service, a search that
// narrows them, the matching, a line ignored and restored, a proposal booked from its row, a
// fee booked by hand on a class 6 account and all matched lines booked at once, medium
// proposals included, all with keys from xdotool; read from the service's request log and the
// program's "kv.ui" lines.
#include "program_test.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace kv::e2e {
namespace {

// The last "kv.ui: bank shown ..." line past `after`, matched against `pattern`.
bool bankShows(const Program& program, const QString& pattern, qsizetype after)
{
    return program.waitForLog(QStringLiteral("kv\\.ui: bank shown ") + pattern, after);
}

class BankJourney : public ProgramTest {};

TEST_F(BankJourney, SearchMatchIgnoreRestoreAndBookAProposal)
{
    const auto started = start({}, QStringLiteral("bank"));
    Program& program = *started;
    const QString dossier = signInAndOpen(program, QStringLiteral("Boulangerie"));
    ASSERT_FALSE(dossier.isEmpty()) << "no workspace opened";
    const std::string lines = "^/v1/companies/" + dossier.toStdString() + "/bank-transactions";

    // Ctrl+4 shows the bank tab, which asks for the year's lines.
    qsizetype before = program.logCount();
    desktop.key(QStringLiteral("ctrl+4"));
    ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: workspace tab bank$"), before))
        << "Ctrl+4 did not show the bank";
    ASSERT_TRUE(waitUntil([&] { return service.saw("GET", lines + "$"); })) << "the bank tab never asked";
    ASSERT_TRUE(bankShows(program, QStringLiteral("3 status all .* ready"), before)) << "not the dossier's 3 lines";
    // The workspace gives the keyboard to its sidebar once it has slid in: a Ctrl+F before that
    // is overtaken by it, and the search typed after it goes to the sidebar.
    ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: focus company\\.sidebar/")))
        << "the workspace never took the keyboard";
    desktop.screenshot(QStringLiteral("bank-01-register"));

    // The search goes to the service and narrows the lines.
    before = program.logCount();
    ASSERT_TRUE(findWithCtrlF(program, QStringLiteral("bankSearch")));
    desktop.type(QStringLiteral("station"));
    ASSERT_TRUE(waitUntil([&] { return service.count("GET", lines + "$", "q=station") > 0; }));
    ASSERT_TRUE(bankShows(program, QStringLiteral("1 "), before)) << "the search did not narrow the lines";
    desktop.key(QStringLiteral("ctrl+a"));
    desktop.key(QStringLiteral("BackSpace"));
    ASSERT_TRUE(bankShows(program, QStringLiteral("3 "), before));

    // Out of the field, Ctrl+L runs the matching.
    before = program.logCount();
    desktop.key(QStringLiteral("Tab"));
    ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: focus (?!bankSearch)"), before));
    desktop.key(QStringLiteral("ctrl+l"));
    ASSERT_TRUE(waitUntil([&] { return service.saw("POST", lines + "/match$"); })) << "Ctrl+L did not match";

    // Down reaches the first line (the newest: the fuel payment); I ignores it, I again restores it.
    before = program.logCount();
    desktop.key(QStringLiteral("Down"));
    ASSERT_TRUE(bankShows(program, QStringLiteral("3 status all current \\d+ pending"), before));
    desktop.key(QStringLiteral("i"));
    ASSERT_TRUE(bankShows(program, QStringLiteral("3 status all current \\d+ ignored .* ready"), before))
        << "I did not set the line aside";
    desktop.screenshot(QStringLiteral("bank-02-ignored"));
    before = program.logCount();
    desktop.key(QStringLiteral("i"));
    ASSERT_TRUE(bankShows(program, QStringLiteral("3 status all current \\d+ pending .* ready"), before))
        << "I did not restore the line";
    EXPECT_EQ(service.count("POST", lines + "/\\d+/ignore$"), 2);

    // Two lines further down waits the proposal made with certainty; L books it.
    before = program.logCount();
    desktop.key(QStringLiteral("Down"));
    desktop.key(QStringLiteral("Down"));
    ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: bank shown 3 status all current \\d+ pending"), before));
    desktop.key(QStringLiteral("l"));
    ASSERT_TRUE(waitUntil([&] { return service.saw("POST", lines + "/\\d+/book$"); })) << "L did not book";
    ASSERT_TRUE(bankShows(program, QStringLiteral("3 status all current \\d+ booked .* ready"), before))
        << "the booked line does not show as booked";
    desktop.screenshot(QStringLiteral("bank-03-booked"));

    // Back up to the fuel payment, which has no proposal: L opens the manual booking, where a
    // class 6 account is chosen by its number and the line is booked on it.
    for (int i = 0; i < 2; ++i) {
        before = program.logCount();
        desktop.key(QStringLiteral("Up"));
        ASSERT_TRUE(bankShows(program, QStringLiteral("3 status all current \\d+ "), before));
    }
    ASSERT_TRUE(program.logged(QStringLiteral("kv\\.ui: bank shown 3 status all current \\d+ pending"), before))
        << "the fuel payment is not pending";
    before = program.logCount();
    desktop.key(QStringLiteral("l"));
    ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: route opened bankManualBooking"), before))
        << "L did not open the manual booking";
    ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: focus [^ ]*bankManualAccount"), before));
    desktop.type(QStringLiteral("6"));
    desktop.key(QStringLiteral("Return"));
    // Tab walks the dialog to its booking button; each step is awaited in the focus lines.
    bool onBook = false;
    for (int i = 0; i < 8 && !onBook; ++i) {
        before = program.logCount();
        desktop.key(QStringLiteral("Tab"));
        ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: focus "), before));
        onBook = program.logged(QStringLiteral("kv\\.ui: focus confirm/"), before);
    }
    ASSERT_TRUE(onBook) << "the booking button was never reached";
    desktop.screenshot(QStringLiteral("bank-04-manual"));
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(waitUntil([&] { return service.count("POST", lines + "/\\d+/book$") == 2; }))
        << "the manual booking was not sent";
    ASSERT_TRUE(bankShows(program, QStringLiteral("3 status all current \\d+ booked .* ready"), before))
        << "the fee does not show as booked";

    // From the search field, Tab reaches "book all matched"; the question offers the medium
    // proposals too, and the answer books them with the service.
    before = program.logCount();
    ASSERT_TRUE(findWithCtrlF(program, QStringLiteral("bankSearch")));
    const auto tabTo = [&](const QString& name) {
        for (int i = 0; i < 10; ++i) {
            const qsizetype from = program.logCount();
            desktop.key(QStringLiteral("Tab"));
            if (!program.waitForLog(QStringLiteral("kv\\.ui: focus "), from))
                return false;
            if (program.logged(QStringLiteral("kv\\.ui: focus ") + name + QStringLiteral("/"), from))
                return true;
        }
        return false;
    };
    ASSERT_TRUE(tabTo(QStringLiteral("bankBookMatched")));
    before = program.logCount();
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: route opened bankBookMatchedConfirm"), before));
    ASSERT_TRUE(tabTo(QStringLiteral("bankIncludeMedium")));
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(tabTo(QStringLiteral("confirm")));
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(waitUntil([&] { return service.count("POST", lines + "/book-matched$") == 1; }))
        << "booking all matched was not sent";
    ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: route opened bankBookMatchedResult"), before))
        << "no result of booking all matched";
    for (const LoggedRequest& request : service.requests())
        if (request.method == "POST" && request.path.ends_with("/book-matched")) {
            const auto body = nlohmann::json::parse(request.raw.value("body", std::string("null")), nullptr, false);
            EXPECT_EQ(body.value("include_medium", false), true) << "the ticked box was not sent";
        }
    desktop.screenshot(QStringLiteral("bank-05-book-matched"));
}

} // namespace
} // namespace kv::e2e
