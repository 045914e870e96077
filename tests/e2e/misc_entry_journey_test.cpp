// A miscellaneous entry typed through the real window: the form of the workspace's tab, two
// accounts picked by number, one amount, the last line balanced by its button, the save by its
// shortcut, and the entry found again in the entries register; only keys from xdotool, read
// from the service's request log and the program's "kv.ui" lines.
#include "desktop_session.h"

#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>

#include <QRegularExpression>

namespace kv::e2e {
namespace {

const QString kMiscPassword = QStringLiteral("kestravon-test");
const QString kMiscAdmin = QStringLiteral("claire.delvaux@fidu-delvaux.test");
const QString kMiscLabel = QStringLiteral("Journey rent march");

int lastMiscCount(const Program& program, const QString& what, qsizetype after = 0)
{
    const QRegularExpression shown(QStringLiteral("kv\\.ui: ") + what + QStringLiteral(" shown (\\d+)"));
    int count = -1;
    const QStringList lines = program.logLines();
    for (qsizetype i = after; i < lines.size(); ++i)
        if (const auto match = shown.match(lines.at(i)); match.hasMatch())
            count = match.captured(1).toInt();
    return count;
}

// The widget names of the last focus line past `after`, or empty.
QString lastMiscFocus(const Program& program, qsizetype after)
{
    static const QRegularExpression focus(QStringLiteral("kv\\.ui: focus (\\S+)"));
    QString last;
    const QStringList lines = program.logLines();
    for (qsizetype i = after; i < lines.size(); ++i)
        if (const auto match = focus.match(lines.at(i)); match.hasMatch())
            last = match.captured(1);
    return last;
}

class MiscEntryJourney : public ::testing::Test {
protected:
    Desktop desktop;
    TestService service{desktop.folder()};

    void signIn(Program& program)
    {
        ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: home login"))) << "no sign-in screen";
        program.focus();
        ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: focus .*email")));
        desktop.type(kMiscAdmin);
        desktop.key(QStringLiteral("Tab"));
        desktop.type(kMiscPassword);
        desktop.key(QStringLiteral("Return"));
        ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: home companies"))) << "no dossier list";
        ASSERT_TRUE(waitUntil([&] { return lastMiscCount(program, QStringLiteral("dossiers")) > 0; }));
        // The first sign-in asks where exports go; the user declines.
        ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: focus .*QFileDialog")));
        desktop.key(QStringLiteral("Escape"));
        program.focus();
    }

    QString openDossier(const Program& program, const QString& search)
    {
        const qsizetype before = program.logCount();
        desktop.key(QStringLiteral("ctrl+f"));
        EXPECT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: focus .*search"), before));
        desktop.type(search);
        waitUntil([&] { return lastMiscCount(program, QStringLiteral("dossiers"), before) > 0; });
        desktop.key(QStringLiteral("Tab"));
        desktop.key(QStringLiteral("Down"));
        desktop.key(QStringLiteral("Return"));
        static const QRegularExpression opened(QStringLiteral("kv\\.ui: workspace open (\\S+)"));
        QString token;
        waitUntil([&] {
            const QStringList lines = program.logLines();
            for (qsizetype i = before; i < lines.size(); ++i)
                if (const auto match = opened.match(lines.at(i)); match.hasMatch())
                    token = match.captured(1);
            return !token.isEmpty();
        });
        EXPECT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: workspace tab "), before));
        return token;
    }

    // Presses Tab until the focus reaches a widget whose name chain starts with `name`.
    bool tabTo(const Program& program, const QString& name, int most = 12)
    {
        for (int i = 0; i < most; ++i) {
            const qsizetype before = program.logCount();
            desktop.key(QStringLiteral("Tab"));
            if (!program.waitForLog(QStringLiteral("kv\\.ui: focus "), before))
                return false;
            if (lastMiscFocus(program, before).contains(name))
                return true;
        }
        return false;
    }

    // Types into the focused account field and takes the first suggestion.
    void pickAccount(const Program& program, const QString& typed)
    {
        desktop.type(typed);
        desktop.key(QStringLiteral("Return"));
    }
};

TEST_F(MiscEntryJourney, TheAdminBalancesAndSavesAnEntryThenFindsItInTheRegister)
{
    Program program(desktop, service, {}, QStringLiteral("misc-entry"));
    ASSERT_FALSE(program.waitForWindow().isEmpty()) << "the main window never showed";
    signIn(program);
    const QString dossier = openDossier(program, QStringLiteral("Boulangerie"));
    ASSERT_FALSE(dossier.isEmpty()) << "no workspace opened";
    const std::string base = "^/v1/companies/" + dossier.toStdString();

    // Ctrl+Shift+D opens the miscellaneous entry tab; its form loads the accounts.
    qsizetype before = program.logCount();
    desktop.key(QStringLiteral("ctrl+shift+d"));
    ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: workspace tab 4 "), before)) << "no misc entry tab";
    ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: misc entry loaded 2 lines"), before))
        << "the form never loaded";
    ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: focus miscLabel"), before))
        << "the form does not start in its label";
    desktop.type(kMiscLabel);

    // The seeded dossier's open year is 2025: the date is picked in the date field's dialog,
    // typed into its date box.
    // The date field stands just before the label.
    before = program.logCount();
    desktop.key(QStringLiteral("shift+Tab"));
    ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: focus .*dateField"), before))
        << "no date field before the label";
    before = program.logCount();
    desktop.key(QStringLiteral("Return"));
    ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: focus "), before)) << "the date picker never opened";
    bool inBox = false;
    for (int i = 0; i < 12 && !inBox; ++i) {
        const QString focus = lastMiscFocus(program, before);
        inBox = focus.endsWith(QStringLiteral("QLineEdit")) && !focus.contains(QStringLiteral("misc"))
                && !focus.contains(QStringLiteral("dateField"));
        if (!inBox) {
            before = program.logCount();
            desktop.key(QStringLiteral("Tab"));
            program.waitForLog(QStringLiteral("kv\\.ui: focus "), before);
        }
    }
    ASSERT_TRUE(inBox) << "the picker's date box never took the keyboard";
    desktop.key(QStringLiteral("ctrl+a"));
    desktop.type(QStringLiteral("14/03/2025"));
    desktop.key(QStringLiteral("Return"));
    ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: focus .*dateField"), before)) << "the picker stayed open";

    // First line: an expense account and its debit.
    ASSERT_TRUE(tabTo(program, QStringLiteral("miscAccount"))) << "Tab never reached the first account";
    pickAccount(program, QStringLiteral("6"));
    ASSERT_TRUE(tabTo(program, QStringLiteral("miscDebit"))) << "Tab never reached the first debit";
    desktop.type(QStringLiteral("250,40"));
    // Second line: the bank account, its amount left to the balancing button.
    ASSERT_TRUE(tabTo(program, QStringLiteral("miscAccount"))) << "Tab never reached the second account";
    pickAccount(program, QStringLiteral("55"));
    ASSERT_TRUE(tabTo(program, QStringLiteral("miscBalanceLast"), 16)) << "Tab never reached the balancing button";
    before = program.logCount();
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: misc entry balanced"), before))
        << "the last line did not balance the entry";
    desktop.screenshot(QStringLiteral("misc-01-balanced"));

    // Ctrl+S saves: the service receives both lines with the same amount on either side.
    before = program.logCount();
    desktop.key(QStringLiteral("ctrl+s"));
    ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: misc entry saved "), before)) << "the save never ended";
    ASSERT_TRUE(service.saw("POST", base + "/entries$"));
    desktop.screenshot(QStringLiteral("misc-02-saved"));

    // The entries register lists it: its search finds the label among the rows it holds.
    before = program.logCount();
    desktop.key(QStringLiteral("ctrl+2"));
    ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: workspace tab 0 entries"), before));
    ASSERT_TRUE(waitUntil([&] { return lastMiscCount(program, QStringLiteral("entries"), before) > 0; }));
    before = program.logCount();
    desktop.key(QStringLiteral("ctrl+f"));
    ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: focus entriesSearch"), before));
    desktop.type(QStringLiteral("Journey rent"));
    ASSERT_TRUE(waitUntil([&] { return lastMiscCount(program, QStringLiteral("entries"), before) == 1; }))
        << "the register does not show the saved entry alone";
    desktop.screenshot(QStringLiteral("misc-03-register"));
}

} // namespace
} // namespace kv::e2e
