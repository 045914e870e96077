#pragma once
// The fixture of the end-to-end journeys: a desktop, the test service and the program on it,
// with the steps every journey shares (signing in, the export folder question, the dossier
// list, opening a dossier, walking the focus with Tab).
#include "desktop_session.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>

namespace kv::e2e {

inline const QString kPassword = QStringLiteral("kestravon-test");
inline const QString kAdmin = QStringLiteral("claire.delvaux@fidu-delvaux.test");
inline const QString kAuthenticatorUser = QStringLiteral("sophie.martin@boulangerie-martin.test");

// The match of the last line past `after` that matches `pattern`; no match when none does yet.
inline QRegularExpressionMatch lastLogMatch(const Program& program, const QRegularExpression& pattern, qsizetype after)
{
    // From the end: the last match is the first met there.
    const QStringList lines = program.logLines();
    for (qsizetype i = lines.size() - 1; i >= std::max<qsizetype>(after, 0); --i)
        if (auto match = pattern.match(lines.at(i)); match.hasMatch())
            return match;
    return {};
}

// The first capture of the last line past `after` that matches `pattern`; empty when none does.
inline QString lastLogCapture(const Program& program, const QString& pattern, qsizetype after)
{
    return lastLogMatch(program, QRegularExpression(pattern), after).captured(1);
}

// The last count a "kv.ui: <what> shown <n>" line gave past `after`; -1 when none did.
inline int lastShownOf(const Program& program, const QString& what, qsizetype after)
{
    const auto match = lastLogMatch(
        program, QRegularExpression(QStringLiteral("kv\\.ui: ") + what + QStringLiteral(" shown (\\d+)")), after);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// The widget names of the last focus line past `after`, or empty.
inline QString lastFocusLine(const Program& program, qsizetype after)
{
    static const QRegularExpression focus(QStringLiteral("kv\\.ui: focus (\\S+)"));
    return lastLogMatch(program, focus, after).captured(1);
}

// A tray on the desktop (trayer), holding the desktop's tray selection once its window is there.
inline void startTray(const Desktop& desktop, Child& tray)
{
    tray.start(QStringLiteral("trayer"),
               {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"), QStringLiteral("right"),
                QStringLiteral("--widthtype"), QStringLiteral("request"), QStringLiteral("--height"),
                QStringLiteral("24")},
               desktop.environment());
    ASSERT_TRUE(waitUntil([&] {
        return !desktop.xdotool({QStringLiteral("search"), QStringLiteral("--class"), QStringLiteral("trayer")})
                    .isEmpty();
    })) << "no tray on the desktop";
}

class ProgramTest : public ::testing::Test {
protected:
    // The captures of the last line past `after` that matches `pattern`; empty when none yet.
    static QStringList lastMatch(const Program& program, const QString& pattern, qsizetype after)
    {
        return lastLogMatch(program, QRegularExpression(pattern), after).capturedTexts();
    }

    // Where the program last placed `what` on screen since `after` ("<what> at x y"); null when
    // not yet, or when its last line says it is out of sight.
    static QPoint placeOf(const Program& program, const QString& what, qsizetype after)
    {
        const QStringList lines = program.logLines();
        return placeIn(lines, what, after, lines.size());
    }

    // The same among the lines from `from` up to (without) `to`.
    static QPoint placeIn(const QStringList& lines, const QString& what, qsizetype from, qsizetype to)
    {
        const QRegularExpression re(QStringLiteral("kv\\.ui: ") + what
                                    + QStringLiteral(" (?:at (-?\\d+) (-?\\d+)|hidden)$"));
        QRegularExpressionMatch last;
        for (qsizetype i = std::max<qsizetype>(from, 0); i < std::min(to, lines.size()); ++i)
            if (auto m = re.match(lines.at(i)); m.hasMatch())
                last = std::move(m);
        return last.captured(1).isEmpty() ? QPoint() : QPoint(last.captured(1).toInt(), last.captured(2).toInt());
    }

    // The same, once the program has placed it (null when it never does).
    static QPoint waitForPlace(const Program& program, const QString& what, qsizetype after)
    {
        QPoint at;
        waitUntil([&] { return !(at = placeOf(program, what, after)).isNull(); });
        return at;
    }

    // One turn of the wheel (downwards, or upwards with `up`) with the pointer at `x`, `y`;
    // answers once the program has handled it, when what it scrolled has moved (false when it
    // never took the turn). A part still out of sight after the turn says nothing, so waiting
    // for the part itself would wait out the limit on every turn that does not bring it up.
    bool turnTheWheel(const Program& program, int x, int y, bool up = false)
    {
        const qsizetype turned = program.logCount();
        desktop.xdotool({QStringLiteral("mousemove"), QString::number(x), QString::number(y), QStringLiteral("click"),
                         up ? QStringLiteral("4") : QStringLiteral("5")});
        return program.waitForLog(QStringLiteral("kv\\.ui: wheel done$"), turned);
    }

    // A click on the sidebar's entry of the tab `tab` shows it; an entry below the sidebar's fold,
    // or at its very bottom, is brought up with the wheel first. The sidebar may still gain
    // entries as the dossier's links arrive, moving this one: a click that missed is made again
    // where the entry now is.
    void openSidebarTab(const Program& program, const QString& tab)
    {
        constexpr int kLowest = 900;
        const QString entry = QStringLiteral("sidebar entry company\\.tab\\.") + tab;
        QPoint at;
        for (int turn = 0; turn < 12 && ((at = placeOf(program, entry, 0)).isNull() || at.y() > kLowest); ++turn)
            ASSERT_TRUE(turnTheWheel(program, 176, 600)) << "the sidebar took no turn of the wheel";
        ASSERT_FALSE(at.isNull() || at.y() > kLowest) << "the sidebar never showed " << tab.toStdString();
        const qsizetype before = program.logCount();
        const QString shown = QStringLiteral("kv\\.ui: workspace tab ") + tab + u'$';
        ASSERT_TRUE(clickWhereShown(program, entry, 0, [&] { return !lastMatch(program, shown, before).isEmpty(); }))
            << "the sidebar did not open the " << tab.toStdString() << " tab; log in "
            << program.logFile().toStdString();
    }

    // Clicks where the program shows `what` (placed since `after`) until `done` holds. The
    // program says where each press landed ("press at"): a press counts as a hit when it fell
    // in `what` ("pressed <what>"), or when `what` was still where the click aimed (within a
    // few pixels) as the program took the press in. A hit is never repeated, so a control that opens or toggles
    // sees one click; a miss (the layout moved after the place was read) is made again where
    // `what` now is.
    // `answered`: how long a press that landed may wait for `done` before it is given again; by
    // default as long as any wait (a press is given once). A pad's key whose click the window
    // lost as it went inactive between press and release asks for a shorter one.
    bool clickWhereShown(const Program& program, const QString& what, qsizetype after,
                         const std::function<bool()>& done, std::chrono::milliseconds answered = kPatience)
    {
        constexpr int kStillThere = 12;
        // `what` is a pattern, as placeOf reads it.
        const QRegularExpression hit(QStringLiteral("kv\\.ui: pressed ") + what + u'$');
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (attempt > 0 && done())
                return true;
            QPoint at;
            if (!waitUntil([&] { return !(at = placeOf(program, what, after)).isNull(); }))
                return false;
            const qsizetype mark = program.logCount();
            desktop.click(at.x(), at.y());
            qsizetype press = -1;
            if (!waitUntil([&] {
                    const QStringList lines = program.logLines();
                    for (qsizetype i = mark; i < lines.size() && press < 0; ++i)
                        if (lines.at(i).startsWith(QStringLiteral("kv.ui: press at ")))
                            press = i;
                    return press >= 0 || done();
                }))
                return false;
            if (press < 0)
                return true; // done before the press was even told
            // Within a few pixels counts too: a control drawn by its view (a slot of the
            // agenda's grid) may settle by less than its own size, and the press still falls in it.
            const QStringList lines = program.logLines();
            const QPoint then = placeIn(lines, what, after, press);
            bool landed = !then.isNull() && (then - at).manhattanLength() <= kStillThere;
            for (qsizetype i = mark; i < press && !landed; ++i)
                landed = hit.match(lines.at(i)).hasMatch();
            if (landed || done()) {
                if (waitUntil(done, answered))
                    return true;
                if (answered >= kPatience)
                    return false;
            }
        }
        return false;
    }

    // Screenshot `name` once more than `share` of `area` (the whole screen when empty) differs
    // from `before`: the program logs what it shows before the screen has it, so the picture
    // is taken again until the change is there or the wait gives up. Fails the test then.
    QImage screenshotOnceChanged(const QImage& before, const QString& name, double share, const char* what,
                                 QRect area = {}) const
    {
        if (area.isEmpty())
            area = before.rect();
        QImage shot;
        const bool changed = waitUntil([&] {
            shot = desktop.grab();
            return changedShare(before, shot, area) > share;
        });
        desktop.keep(shot, name);
        EXPECT_TRUE(changed) << what << ": the screen did not change (" << changedShare(before, shot, area)
                             << " of it differs)";
        return shot;
    }

    // Screenshot `name` once the screen holds still (two pictures in a row alike): the program
    // logs what it shows before its cross-fades and rises have played. Gives up after a while
    // and keeps the last picture; a picture is no check.
    QImage screenshotOnceSettled(const QString& name) const
    {
        QImage last = desktop.grab();
        waitUntil(
            [&] {
                const QImage shot = desktop.grab();
                // A window mapped but not drawn yet holds still too, one flat colour, for as long
                // as a loaded machine keeps the program from painting it.
                const bool still = changedShare(last, shot, shot.rect()) == 0 && showsSomething(shot, shot.rect());
                last = shot;
                return still;
            },
            std::chrono::seconds(10));
        desktop.keep(last, name);
        return last;
    }

    Desktop desktop;
    // Only the exports a device cannot make itself for a past or closed year (the balances and
    // the financial statements) are exports of a fiscal year there, whose copies a download keeps:
    // no journey reads the service's copy of any other, and a download that kept a copy of each
    // format of all of them would take the journey a minute at the download's pace, twice (on
    // opening the dossier, then from the panel).
    TestService service{QStringList{QStringLiteral("--year-exports"),
                                    QStringLiteral("customer-balance,supplier-balance,aged-customers,"
                                                   "aged-suppliers,financial-statements")}};
    Child tray; // the desktop's tray, when a journey starts one

    // The id of the dossier's import of that file, as the service lists it; 0 when none.
    std::int64_t importIdOf(const QString& dossier, const std::string& fileName) const
    {
        const nlohmann::json body =
            service.getAs(kAdmin.toStdString(), kPassword.toStdString(),
                          "/companies/" + dossier.toStdString() + "/document-imports?per_page=100");
        for (const auto& row : listRows(body))
            if (row.value("original_name", std::string()) == fileName)
                return row.value("id", std::int64_t(0));
        return 0;
    }

    std::unique_ptr<Program> start(const QStringList& arguments = {},
                                   const QString& logName = QStringLiteral("kestravon"), const QString& binary = {})
    {
        auto program = std::make_unique<Program>(desktop, service, arguments, logName, binary);
        EXPECT_FALSE(program->waitForWindow().isEmpty()) << "the main window never showed";
        return program;
    }

    // The program signed in to its dossier list beside the tray (started here), and its panel
    // opened by the toggle command of a second launch.
    void startWithThePanelOpen(std::unique_ptr<Program>& program)
    {
        ASSERT_NO_FATAL_FAILURE(startTray(desktop, tray));
        program = start();
        ASSERT_NO_FATAL_FAILURE(signInToTheDossierList(*program));
        ASSERT_NO_FATAL_FAILURE(togglePanel(*program, QStringLiteral("shown")));
    }

    // The toggle command of a second launch, as the tray's icon or a desktop shortcut runs it,
    // opens or closes the panel of the running program (`expected`: "shown" or "closed").
    void togglePanel(const Program& program, const QString& expected)
    {
        ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: tray shown")));
        const qsizetype before = program.logCount();
        Program toggle(desktop, service, {QStringLiteral("--toggle-panel")}, QStringLiteral("toggle-") + expected);
        EXPECT_EQ(toggle.child().waitForExit(), 0) << "the toggle did not hand over and exit";
        ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: panel ") + expected, before))
            << "no panel " << expected.toStdString() << "; log in " << program.logFile().toStdString();
    }

    // The sign-in screen is up, with the keyboard in its e-mail field.
    void expectSignInScreen(const Program& program, qsizetype after = 0)
    {
        ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: home login"), after))
            << "no sign-in screen; log in " << program.logFile().toStdString();
        program.focus();
        ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: focus .*email"), after))
            << "the e-mail field never took the keyboard";
    }

    // Tabs on while the keyboard is in a text field (where Ctrl+A would select text).
    void leaveTextFields(const Program& program, qsizetype after)
    {
        static const QRegularExpression focus(QStringLiteral("kv\\.ui: focus (\\S+)"));
        for (int i = 0; i < 10; ++i) {
            QString last;
            const QStringList lines = program.logLines();
            for (qsizetype l = after; l < lines.size(); ++l)
                if (const auto m = focus.match(lines.at(l)); m.hasMatch())
                    last = m.captured(1);
            if (!last.endsWith(QStringLiteral("QLineEdit")))
                return;
            const qsizetype pressed = pressTab(program);
            if (pressed < 0)
                return;
            after = pressed;
        }
    }

    void signIn(Program& program, const QString& email)
    {
        desktop.type(email);
        desktop.key(QStringLiteral("Tab"));
        desktop.type(kPassword);
        desktop.key(QStringLiteral("Return"));
        ASSERT_TRUE(waitUntil([&] { return service.saw("POST", "^/v1/auth/login$"); }))
            << "the sign-in never reached the service";
    }

    // The first sign-in of a new user asks where exports go; the user declines, and the
    // program keeps its own folder.
    void declineTheExportFolderQuestion(Program& program, qsizetype after)
    {
        ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: focus .*QFileDialog"), after))
            << "no question about the export folder";
        desktop.screenshot(QStringLiteral("export-folder-question"));
        desktop.key(QStringLiteral("Escape"));
        program.focus();
    }

    // A first start up to the dossier list: the user signs in from the sign-in screen and
    // declines the export folder question.
    void signInToTheDossierList(Program& program, const QString& email = kAdmin)
    {
        ASSERT_NO_FATAL_FAILURE(expectSignInScreen(program));
        ASSERT_NO_FATAL_FAILURE(signIn(program, email));
        ASSERT_GT(waitForDossierList(program), 0);
        ASSERT_NO_FATAL_FAILURE(declineTheExportFolderQuestion(program, 0));
    }

    // A first start up to a dossier's workspace: the admin signs in, declines the export
    // folder question and opens the first dossier matching `search`; answers the dossier's
    // token, empty when a step failed.
    QString signInAndOpen(Program& program, const QString& search)
    {
        signInToTheDossierList(program);
        if (HasFatalFailure())
            return {};
        return openFirstMatch(program, search);
    }

    // A first run: the admin signs in, declines the export folder question and quits with
    // the keyboard; `atStart` looks at the program before the sign-in.
    void signInAndQuit(const QString& logName, const std::function<void(const Program&)>& atStart = {})
    {
        auto program = start({}, logName);
        if (atStart)
            atStart(*program);
        ASSERT_NO_FATAL_FAILURE(signInToTheDossierList(*program));
        program->focus();
        desktop.key(QStringLiteral("ctrl+q"));
        ASSERT_EQ(program->child().waitForExit(), 0);
    }

    // Ctrl+F puts the keyboard in the view's search field (`field`, a pattern of the focus
    // lines' names). A view that has just opened may have given it there already, so what
    // counts is where the keyboard is, the program's last focus line, not a new one.
    bool findWithCtrlF(const Program& program, const QString& field)
    {
        desktop.key(QStringLiteral("ctrl+f"));
        const QRegularExpression name(field);
        return waitUntil([&] { return name.match(lastFocusLine(program, 0)).hasMatch(); });
    }

    // Ctrl+K, a few letters of a view's name, Enter: the palette opens it; waits for `shown` (a
    // pattern of the log) past the keys.
    void openFromPalette(const Program& program, const QString& typed, const QString& shown)
    {
        const qsizetype before = program.logCount();
        desktop.key(QStringLiteral("ctrl+k"));
        ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: focus paletteQuery"), before)) << "no command palette";
        desktop.type(typed);
        desktop.key(QStringLiteral("Return"));
        ASSERT_TRUE(program.waitForLog(shown, before))
            << "the palette did not show " << shown.toStdString() << "; log in " << program.logFile().toStdString();
    }

    // Tabs to a control (named as the focus lines name it) and presses it.
    void press(const Program& program, const QString& name)
    {
        ASSERT_TRUE(tabUntilFocused(program, name + QStringLiteral("/"), 80))
            << "Tab never reached " << name.toStdString() << "; log in " << program.logFile().toStdString();
        desktop.key(QStringLiteral("space"));
    }

    // Tabs to `name` and presses it with the space bar; waits for `outcome` past the press.
    void press(const Program& program, const QString& name, const QString& outcome, int presses = 60)
    {
        ASSERT_TRUE(tabUntilFocused(program, name, presses)) << "Tab never reached " << name.toStdString();
        const qsizetype before = program.logCount();
        desktop.key(QStringLiteral("space"));
        ASSERT_TRUE(program.waitForLog(outcome, before))
            << "no " << outcome.toStdString() << "; log in " << program.logFile().toStdString();
    }

    // The account menu's "Offline" row opens the synchronisation panel; the menu's button is clicked where the
    // workspace's bar shows it.
    void openPanel(const Program& program)
    {
        static const QRegularExpression place(
            QStringLiteral("kv\\.ui: account button workspace\\S* at (-?\\d+) (-?\\d+)"));
        QPoint button;
        waitUntil([&] {
            for (const QString& line : program.logLines())
                if (const auto m = place.match(line); m.hasMatch())
                    button = QPoint(m.captured(1).toInt(), m.captured(2).toInt());
            return !button.isNull();
        });
        ASSERT_FALSE(button.isNull()) << "the workspace shows no account button";
        const qsizetype before = program.logCount();
        desktop.click(button.x(), button.y());
        // A route gives the keyboard to its first control once it has slid in: a key sent
        // before that would be overtaken by it.
        const qsizetype menu = lineOf(program, QStringLiteral("kv\\.ui: route opened accountMenu"), before);
        ASSERT_GE(menu, 0) << "the account button opened no menu";
        // The profile row comes first; the Offline row follows it.
        ASSERT_GE(lineOf(program, QStringLiteral("kv\\.ui: focus \\S*/accountMenu/"), menu), 0)
            << "the menu never took the keyboard";
        if (!program.logged(QStringLiteral("kv\\.ui: focus offline/accountMenu/"), menu)) {
            ASSERT_TRUE(tabUntilFocused(program, QStringLiteral("offline/accountMenu/"), 20))
                << "Tab never reached the menu's Offline row";
        }
        desktop.key(QStringLiteral("Return"));
        const qsizetype panel = lineOf(program, QStringLiteral("kv\\.ui: route opened sync_panel"), menu);
        ASSERT_GE(panel, 0) << "the Offline row opened no panel; log in " << program.logFile().toStdString();
        ASSERT_GE(lineOf(program, QStringLiteral("kv\\.ui: focus \\S*syncPanelPage/"), panel), 0);
    }

    // Waits for a line matching `pattern` past `after`; answers its index, -1 when none came.
    static qsizetype lineOf(const Program& program, const QString& pattern, qsizetype after)
    {
        const QRegularExpression expression(pattern);
        qsizetype found = -1;
        waitUntil([&] {
            const QStringList lines = program.logLines();
            for (qsizetype i = after; i < lines.size(); ++i)
                if (expression.match(lines.at(i)).hasMatch()) {
                    found = i;
                    return true;
                }
            return false;
        });
        return found;
    }

    // The dossier's fiscal year `year` chosen while the service answers, then the whole dossier
    // taken onto the device from the synchronisation panel.
    void takeTheYearAlong(const Program& program, const QString& dossier, const char* year)
    {
        const nlohmann::json yearId = fiscalYearId(dossier, year);
        ASSERT_TRUE(yearId.is_number_integer()) << "the dossier has no " << year << " year";
        ASSERT_NO_FATAL_FAILURE(pickFiscalYear(program, yearId.get<std::int64_t>()));
        ASSERT_NO_FATAL_FAILURE(downloadForOffline(program, dossier));
    }

    // The service stops answering, and the Exports tab shows what it offers then (the catalogue
    // the download kept, or what the device makes).
    void openTheExportsWithoutTheService(const Program& program)
    {
        ASSERT_EQ(service.control("/__control/drop", {{"path", "*"}}), 200);
        const qsizetype before = program.logCount();
        desktop.key(QStringLiteral("ctrl+0"));
        ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: workspace tab exports$"), before)) << "no exports tab";
        ASSERT_TRUE(
            program.waitForLog(QStringLiteral("kv\\.ui: exports catalogue [1-9]\\d* (device|service)"), before))
            << "the exports tab offers nothing offline; log in " << program.logFile().toStdString();
    }

    // The synchronisation panel's download takes the whole dossier onto the device, without a
    // part missing; the panel is closed again.
    void downloadForOffline(const Program& program, const QString& dossier)
    {
        qsizetype before = program.logCount();
        ASSERT_NO_FATAL_FAILURE(openPanel(program));
        const QString availability = QStringLiteral("kv\\.ui: offline availability ") + dossier;
        ASSERT_TRUE(program.waitForLog(availability + QStringLiteral(" .* button enabled"), before))
            << "the panel offers no download";
        before = program.logCount();
        press(program, QStringLiteral("offlineDownload"));
        ASSERT_TRUE(program.waitForLog(availability + QStringLiteral(" downloaded 1 running 0 bar none"), before))
            << "the download never ended; log in " << program.logFile().toStdString();
        EXPECT_FALSE(program.logged(availability + QStringLiteral(" .* partial 1"), before))
            << "the download left parts missing";
        ASSERT_NO_FATAL_FAILURE(closePanel(program));
    }

    void closePanel(const Program& program)
    {
        const qsizetype before = program.logCount();
        desktop.key(QStringLiteral("Escape"));
        ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: route closed sync_panel"), before));
    }

    // Runs an outside tool (unzip, qpdf) on a saved file; answers its exit code with its words.
    static std::pair<int, std::string> checkWithTool(const QString& tool, const QStringList& arguments)
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(tool, arguments);
        if (!process.waitForFinished(120000))
            return {-1, tool.toStdString() + " never finished"};
        return {process.exitCode(), process.readAll().toStdString()};
    }

    // The first `size` bytes of a saved file; empty when it cannot be read.
    static QByteArray fileHead(const QString& path, int size)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.read(size) : QByteArray();
    }

    // Every file under the desktop's folders whose name matches `glob`.
    QSet<QString> filesNamed(const QString& glob) const
    {
        QSet<QString> found;
        QDirIterator it(desktop.folder(), {glob}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            found.insert(it.next());
        return found;
    }

    // The one file matching `glob` added since `earlier`; empty (with a failure) otherwise.
    QString addedFile(const QString& glob, const QSet<QString>& earlier)
    {
        const QSet<QString> added = filesNamed(glob) - earlier;
        EXPECT_EQ(added.size(), 1) << "no single new " << glob.toStdString() << " under "
                                   << desktop.folder().toStdString();
        return added.size() == 1 ? *added.begin() : QString();
    }

    // The id of the dossier's fiscal year `code`, as the service has it; null when it has none.
    nlohmann::json fiscalYearId(const QString& dossier, const std::string& code)
    {
        nlohmann::json id;
        const nlohmann::json dossiers =
            listRows(service.getAs(kAdmin.toStdString(), kPassword.toStdString(), "/companies"));
        for (const auto& company : dossiers)
            if (company.value("public_token", std::string()) == dossier.toStdString())
                for (const auto& year : company["fiscal_years"])
                    if (year["code"] == code)
                        id = year["id"];
        return id;
    }

    // The year selector, reached with Tab, opens its menu with Down; Down again walks to the
    // year `yearId`, the last of the menu (a Down too many stays on it); Return chooses it.
    void pickFiscalYear(const Program& program, std::int64_t yearId)
    {
        ASSERT_TRUE(tabUntilFocused(program, QStringLiteral("fiscalYearSelector"), 300))
            << "Tab never reached the year";
        const QString yearItem = QStringLiteral("kv\\.ui: focus fiscalYear_") + QString::number(yearId);
        const qsizetype before = program.logCount();
        desktop.key(QStringLiteral("Down"));
        ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: focus fiscalYear_\\d+"), before)) << "no year menu";
        // A key pressed while the menu is still coming in may be lost: Down again until the year
        // has the keyboard.
        waitUntil([&] {
            if (program.logged(yearItem, before))
                return true;
            const qsizetype moved = program.logCount();
            desktop.key(QStringLiteral("Down"));
            program.waitForLog(QStringLiteral("kv\\.ui: focus "), moved, std::chrono::seconds(2));
            return program.logged(yearItem, before);
        });
        ASSERT_TRUE(program.logged(yearItem, before)) << "the year is not in the menu";
        desktop.key(QStringLiteral("Return"));
        ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: route closed fiscal-year-menu"), before));
    }

    // Presses Tab until the keyboard reaches a widget whose name contains `name`, at most
    // `presses` times. The focus each press gave is read after the program's line for that
    // key: a focus the program moved by itself just before (a dialog giving the keyboard back)
    // is not taken for the key's.
    bool tabUntilFocused(const Program& program, const QString& name, int presses)
    {
        for (int i = 0; i < presses; ++i) {
            const qsizetype pressed = pressTab(program);
            if (pressed < 0)
                return false;
            if (program.logged(QStringLiteral("kv\\.ui: focus .*") + name, pressed))
                return true;
        }
        return false;
    }

    // Presses Tab until the focus satisfies `reached` (it is given the widget names of the last
    // focus line); the focus already there past `after` counts. At most `presses` times.
    bool tabUntil(const Program& program, const std::function<bool(const QString&)>& reached, qsizetype after,
                  int presses)
    {
        if (reached(lastFocusLine(program, after)))
            return true;
        for (int i = 0; i < presses; ++i) {
            const qsizetype pressed = pressTab(program);
            if (pressed < 0)
                return false;
            if (reached(lastFocusLine(program, pressed)))
                return true;
        }
        return false;
    }

    // Presses Tab once and waits until the program has handled it. Answers the log count up to
    // the program's line for that key (-1 when the key never arrived): the focus lines past it
    // are the key's. A Tab that moved the keyboard nowhere (the only control of a dialog, rows
    // being rebuilt) gives no focus line, only its "done" line.
    qsizetype pressTab(const Program& program)
    {
        const qsizetype before = program.logCount();
        desktop.key(QStringLiteral("Tab"));
        const qsizetype pressed = program.waitForLogLine(QStringLiteral("kv\\.ui: key Tab$"), before);
        if (pressed >= 0)
            program.waitForLog(QStringLiteral("kv\\.ui: key Tab done$"), pressed);
        return pressed;
    }

    // Opens the focused date field's picker (with `openKey`: Space for a button), types `day`
    // into its date box and confirms.
    void pickDate(const Program& program, const QString& day, const QString& openKey = QStringLiteral("Return"))
    {
        qsizetype before = program.logCount();
        desktop.key(openKey);
        ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: route opened date_picker"), before))
            << "the date picker never opened";
        // The picker's quick choices come first; its date box is a line edit of neither the form
        // nor the date field.
        const auto inBox = [](const QString& focus) {
            return focus.endsWith(QStringLiteral("QLineEdit")) && !focus.contains(QStringLiteral("misc"))
                   && !focus.contains(QStringLiteral("dateField"));
        };
        ASSERT_TRUE(tabUntil(program, inBox, before, 12)) << "the picker's date box never took the keyboard";
        desktop.key(QStringLiteral("ctrl+a"));
        desktop.type(day);
        before = program.logCount();
        desktop.key(QStringLiteral("Return"));
        ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: route closed date_picker"), before))
            << "the picker stayed open";
    }

    // Searches the dossier list and opens the first match with the keyboard; answers the
    // dossier's token as the workspace logs it.
    QString openFirstMatch(const Program& program, const QString& search)
    {
        const qsizetype before = program.logCount();
        desktop.key(QStringLiteral("ctrl+f"));
        EXPECT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: focus .*search"), before));
        desktop.type(search);
        waitUntil([&] { return lastShownCount(program, before) > 0; });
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
        EXPECT_FALSE(token.isEmpty()) << "no workspace opened";
        EXPECT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: workspace tab "), before))
            << "the workspace showed no tab";
        return token;
    }

    // The dossier list shows rows; answers how many.
    int waitForDossierList(const Program& program, qsizetype after = 0)
    {
        EXPECT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: home companies"), after)) << "no dossier list";
        int shown = -1;
        waitUntil([&] {
            shown = lastShownCount(program, after);
            return shown > 0;
        });
        // A program started with a kept session shows the list behind the lock's gate while it
        // reads the lock from the keyring; keys pressed meanwhile go to the gate.
        EXPECT_TRUE(waitUntil([&] { return gateIsOpen(program); })) << "the lock's gate never opened";
        return shown;
    }

    // Whether the program's last word on its lock's gate is that it is open.
    static bool gateIsOpen(const Program& program)
    {
        const QStringList lines = program.logLines();
        for (qsizetype i = lines.size() - 1; i >= 0; --i) {
            if (lines.at(i).contains(QStringLiteral("kv.ui: gate open")))
                return true;
            if (lines.at(i).contains(QStringLiteral("kv.ui: gate closed")))
                return false;
        }
        return false;
    }

    static int lastShownCount(const Program& program, qsizetype after = 0)
    {
        static const QRegularExpression shown(QStringLiteral("kv\\.ui: dossiers shown (\\d+)"));
        int count = -1;
        const QStringList lines = program.logLines();
        for (qsizetype i = after; i < lines.size(); ++i) {
            const auto match = shown.match(lines.at(i));
            if (match.hasMatch())
                count = match.captured(1).toInt();
        }
        return count;
    }
};

} // namespace kv::e2e
