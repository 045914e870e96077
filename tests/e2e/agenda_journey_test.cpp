// A new user works in the firm agenda: it opens from the dossier list on this week, with the
// team's events and the dossiers' deadlines the service holds for it; the views, the steps, the
// member filter and the deadlines switch; an event made from a slot whose end follows its start;
// a task marked done, an event recoloured, duplicated and deleted from its menu; a call made from
// the slot menu with a guest and a reminder; a deadline that opens its dossier, with its dock and
// offline copy, on its obligations page that Escape leaves; and an event planned for a dossier
// from the dossier list's menu. What the program shows is read from its "kv.ui" lines ("agenda
// shown <view> <from> <to> events <n> done <n> deadlines <n> member <m> ready"), where it drew blocks, slots, deadlines and menu entries from their "at x y" lines, and
// what it sent from the service's request log.
#include "program_test.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

#include <regex>
#include <string_view>

namespace kv::e2e {
namespace {

const QString kShown = QStringLiteral(
    "kv\\.ui: agenda shown (\\S+) (\\S+) (\\S+) events (\\d+) done (\\d+) deadlines (\\d+) member (\\S+) ready");

struct Shown {
    QString view;
    QString from;
    QString to;
    int events = -1;
    int done = -1;
    int deadlines = -1;
    QString member;
};

class AgendaJourney : public ProgramTest {
protected:
    // Back to the editor's title with Shift+Tab (at most `presses` times), whose Return saves;
    // the editor closes.
    void saveFromTheTitle(const Program& program, int presses)
    {
        for (int i = 0; i < presses && !lastFocusLine(program, 0).startsWith(QStringLiteral("editorTitle")); ++i) {
            const qsizetype mark = program.logCount();
            desktop.key(QStringLiteral("shift+Tab"));
            program.waitForLog(QStringLiteral("kv\\.ui: focus "), mark);
        }
        const qsizetype before = program.logCount();
        desktop.key(QStringLiteral("Return"));
        ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: route closed agendaEventEditor"), before))
            << "the editor did not close; log in " << program.logFile().toStdString();
    }

    // Waits for a settled "agenda shown" line past `after` that also matches `pattern`; answers
    // what it says, an empty view when none came.
    Shown waitShown(const Program& program, qsizetype after, const QString& pattern = {})
    {
        static const QRegularExpression any(QStringLiteral("kv\\.ui: agenda shown "));
        static const QRegularExpression settled(kShown);
        const QRegularExpression also(pattern);
        Shown shown;
        waitUntil([&] {
            const QStringList lines = program.logLines();
            for (qsizetype i = lines.size() - 1; i >= after; --i) {
                if (!any.match(lines.at(i)).hasMatch())
                    continue;
                // The latest line counts: a load still running, or another view, is not there yet.
                const auto m = settled.match(lines.at(i));
                if (!m.hasMatch() || !also.match(lines.at(i)).hasMatch())
                    return false;
                shown = {m.captured(1),         m.captured(2),         m.captured(3), m.captured(4).toInt(),
                         m.captured(5).toInt(), m.captured(6).toInt(), m.captured(7)};
                return true;
            }
            return false;
        });
        return shown;
    }

    // Signs in, opens the agenda with the dossier list's button and gives this week `events`
    // unassigned events (09:00 in winter, one a day) and two open deadlines, Monday's and
    // Tuesday's, then shows them with the refresh button. Answers the week as shown.
    Shown openTheAgendaOnAFilledWeek(Program& program, int events)
    {
        signInToTheDossierList(program);
        if (HasFatalFailure())
            return {};
        qsizetype before = program.logCount();
        EXPECT_TRUE(tabUntilFocused(program, QStringLiteral("agenda"), 60)) << "Tab never reached the agenda button";
        desktop.key(QStringLiteral("space"));
        EXPECT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: route opened "), before)) << "no page opened";
        const Shown week = waitShown(program, before, QStringLiteral(" week "));
        EXPECT_FALSE(week.view.isEmpty()) << "the agenda showed no week; log in " << program.logFile().toStdString();
        const std::string firm = firmToken();
        EXPECT_FALSE(firm.empty()) << "the agenda asked for no firm's calendar";
        if (week.view.isEmpty() || firm.empty())
            return {};
        m_firm = firm;
        const nlohmann::json seed{{"count", events}, {"from", week.from.toStdString()}, {"days", 7}, {"deadlines", 2}};
        EXPECT_EQ(
            service.postAs(kAdmin.toStdString(), kPassword.toStdString(), "/firms/" + firm + "/calendar/__seed", seed),
            200);
        before = program.logCount();
        press(program, QStringLiteral("agendaRefresh"));
        const Shown filled = waitShown(program, before, QStringLiteral("events %1 ").arg(events));
        // The places said before the load are those of an empty week, whose all-day strip is
        // lower: the slots count from the pass that places the loaded week's blocks.
        EXPECT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: agenda block "), before)) << "no block placed";
        return filled;
    }

    // The firm whose calendar the program asked for.
    std::string firmToken() const
    {
        static const std::regex calendar("^/v1/firms/([^/]+)/calendar$");
        std::string firm;
        waitUntil([&] {
            for (const LoggedRequest& r : service.requests())
                if (std::smatch m; r.method == "GET" && std::regex_match(r.path, m, calendar))
                    firm = m[1];
            return !firm.empty();
        });
        return firm;
    }
    std::string calendarPath() const { return "^/v1/firms/" + m_firm + "/calendar"; }

    // The last body the service took with that method on a path matching `pattern`.
    nlohmann::json lastBody(const std::string& method, const std::string& pattern) const
    {
        const std::regex path(pattern);
        nlohmann::json body;
        for (const LoggedRequest& r : service.requests())
            if (r.method == method && std::regex_search(r.path, path))
                body = nlohmann::json::parse(r.raw.value("body", std::string("null")), nullptr, false);
        return body;
    }

    // Right-clicks where the program drew `what` and clicks the item menu's `entry` (an entry's
    // value, or "swatch color:#RRGGBB"); true once `done` holds.
    bool fromTheItemMenu(const Program& program, const QString& what, const QString& entry,
                         const std::function<bool()>& done)
    {
        const qsizetype before = program.logCount();
        const QPoint at = placeOf(program, what, 0);
        if (at.isNull())
            return false;
        desktop.click(at.x(), at.y(), 3);
        if (!program.waitForLog(QStringLiteral("kv\\.ui: route opened agendaItemMenu"), before))
            return false;
        return clickWhereShown(program, QStringLiteral("agendaItemMenu ") + entry, before, done);
    }

    std::string m_firm;
};

TEST_F(AgendaJourney, TheDossierListOpensTheAgendaAndEscapeLeavesIt)
{
    auto program = start();
    signInToTheDossierList(*program);
    if (HasFatalFailure())
        return;
    qsizetype before = program->logCount();
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("agenda"), 60)) << "Tab never reached the agenda button";
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route opened "), before)) << "no page opened";
    ASSERT_TRUE(waitUntil([&] { return service.saw("GET", "/v1/firms/[^/]+/calendar$"); }))
        << "the agenda asked for nothing";
    desktop.screenshot(QStringLiteral("agenda-week"));
    before = program->logCount();
    desktop.key(QStringLiteral("Escape"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route closed "), before))
        << "Escape did not leave the agenda; log in " << program->logFile().toStdString();
}

TEST_F(AgendaJourney, TheWeekShowsItsEventsAndDeadlinesAndTheViewsStepAndFilter)
{
    auto program = start({}, QStringLiteral("agenda-views"));
    const Shown week = openTheAgendaOnAFilledWeek(*program, 14);
    ASSERT_EQ(week.view, QStringLiteral("week"));
    EXPECT_EQ(week.events, 14);
    EXPECT_GE(week.deadlines, 2);
    EXPECT_EQ(week.member, QStringLiteral("all"));
    desktop.screenshot(QStringLiteral("agenda-01-week"));

    // The view switch takes the arrows: month, team, list, then Home for the day and on to the week.
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("agendaViews"), 40)) << "Tab never reached the views";
    for (const char* view : {"month", "team", "list"}) {
        const qsizetype before = program->logCount();
        desktop.key(QStringLiteral("Right"));
        const Shown shown = waitShown(*program, before, QStringLiteral(" %1 ").arg(QLatin1String(view)));
        ASSERT_EQ(shown.view, QLatin1String(view)) << "no " << view << " view";
        // The list runs from today on, which holds at least today's two.
        EXPECT_GE(shown.events, view == std::string_view("list") ? 2 : 14) << view;
        desktop.screenshot(QStringLiteral("agenda-02-") + QLatin1String(view));
    }
    qsizetype before = program->logCount();
    desktop.key(QStringLiteral("Home"));
    const Shown day = waitShown(*program, before, QStringLiteral(" day "));
    ASSERT_EQ(day.view, QStringLiteral("day"));
    EXPECT_EQ(day.from, day.to);
    before = program->logCount();
    desktop.key(QStringLiteral("Right"));
    ASSERT_EQ(waitShown(*program, before, QStringLiteral(" week ")).from, week.from) << "the week did not come back";

    // A week on, two back, then today: this week again.
    before = program->logCount();
    press(*program, QStringLiteral("agendaNext"));
    const Shown next = waitShown(*program, before, QStringLiteral(" week "));
    EXPECT_EQ(QDate::fromString(next.from, Qt::ISODate), QDate::fromString(week.from, Qt::ISODate).addDays(7));
    EXPECT_EQ(next.events, 0);
    before = program->logCount();
    press(*program, QStringLiteral("agendaPrev"));
    ASSERT_EQ(waitShown(*program, before, QStringLiteral(" week ")).from, week.from);
    before = program->logCount();
    desktop.key(QStringLiteral("space"));
    const Shown previous = waitShown(*program, before, QStringLiteral(" week "));
    EXPECT_EQ(QDate::fromString(previous.from, Qt::ISODate), QDate::fromString(week.from, Qt::ISODate).addDays(-7));
    before = program->logCount();
    press(*program, QStringLiteral("agendaToday"));
    ASSERT_EQ(waitShown(*program, before, QStringLiteral(" week ")).from, week.from) << "Today did not come back";
    ASSERT_FALSE(waitForPlace(*program, QStringLiteral("agenda member row -1"), 0).isNull())
        << "the sidebar shows no unassigned row";

    // The sidebar's team rows narrow here without asking the service: the seeded events are nobody's.
    // The rows stay through the redraws of the same team, so each click is aimed where they
    // were last told, and the next waits for the redraw of the filter it applied.
    const int loads = service.count("GET", calendarPath() + "$");
    const QRegularExpression memberRow(QStringLiteral("kv\\.ui: agenda member row (\\d+) at"));
    ASSERT_TRUE(program->waitForLog(memberRow.pattern(), 0)) << "the sidebar shows no member";
    const QString member = lastLogMatch(*program, memberRow, 0).captured(1);
    const auto filterBy = [&](const QString& row, const QString& shown) {
        const qsizetype mark = program->logCount();
        const QString applied = QStringLiteral("kv\\.ui: agenda shown .* member ") + shown + QStringLiteral(" ready");
        EXPECT_TRUE(clickWhereShown(*program, QStringLiteral("agenda member row ") + row, 0,
                                    [&] { return program->logged(applied, mark); }))
            << "the row " << row.toStdString() << " did not filter";
        return waitShown(*program, mark, QStringLiteral(" member ") + shown + QStringLiteral(" "));
    };
    EXPECT_EQ(filterBy(member, member).events, 0) << "a member holds none of the seeded events";
    EXPECT_EQ(filterBy(QStringLiteral("-1"), QStringLiteral("-1")).events, 14);
    desktop.screenshot(QStringLiteral("agenda-03-unassigned"));
    EXPECT_EQ(filterBy(QStringLiteral("all"), QStringLiteral("all")).events, 14);
    EXPECT_EQ(service.count("GET", calendarPath() + "$"), loads) << "the member filter asked the service";

    // The deadlines switch asks again, without them.
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("agendaSideDeadlines"), 60)) << "Tab never reached the switch";
    before = program->logCount();
    desktop.key(QStringLiteral("space"));
    const Shown hidden = waitShown(*program, before, QStringLiteral(" deadlines 0 "));
    EXPECT_EQ(hidden.events, 14);
    EXPECT_EQ(service.count("GET", calendarPath() + "$", "deadlines=0"), 1);
    desktop.screenshot(QStringLiteral("agenda-04-no-deadlines"));
}

TEST_F(AgendaJourney, ASlotMakesAnEventWhoseEndFollowsItsStartAndTheMenuActsOnEvents)
{
    auto program = start({}, QStringLiteral("agenda-events"));
    // One a day at 09:00: Wednesday's is a task (the kinds go meeting, call, task, ...).
    const Shown week = openTheAgendaOnAFilledWeek(*program, 7);
    ASSERT_EQ(week.events, 7);

    // A click on an empty slot of the selected day opens the editor on its time.
    qsizetype before = program->logCount();
    const QRegularExpression slot(QStringLiteral("kv\\.ui: agenda slot (\\S+) 11:00 at"));
    ASSERT_TRUE(program->waitForLog(slot.pattern(), 0)) << "no 11:00 slot shown";
    const QString day = lastLogMatch(*program, slot, 0).captured(1);
    ASSERT_TRUE(clickWhereShown(*program, QStringLiteral("agenda slot ") + day + QStringLiteral(" 11:00"), 0, [&] {
        return program->logged(QStringLiteral("kv\\.ui: route opened agendaEventEditor"), before);
    })) << "the slot opened no editor";
    const QRegularExpression times(QStringLiteral("kv\\.ui: agenda editor (\\S+) from (\\S+) to (\\S+) guests"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: agenda editor meeting from 11:00 to "), before));
    const QTime end = QTime::fromString(lastLogMatch(*program, times, before).captured(3), QStringLiteral("HH:mm"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: focus editorTitle"), before))
        << "the title has no keyboard";
    desktop.type(QStringLiteral("Visite client"));
    desktop.screenshot(QStringLiteral("agenda-05-editor"));

    // The start a quarter later takes the end with it.
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("editorFrom"), 20)) << "Tab never reached the start";
    before = program->logCount();
    desktop.key(QStringLiteral("Down"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: agenda editor meeting from 11:15 to "), before))
        << "the start did not move";
    EXPECT_EQ(lastLogMatch(*program, times, before).captured(3), end.addSecs(15 * 60).toString(QStringLiteral("HH:mm")))
        << "the end did not follow the start";
    before = program->logCount();
    ASSERT_NO_FATAL_FAILURE(saveFromTheTitle(*program, 15));
    EXPECT_EQ(waitShown(*program, before, QStringLiteral(" events 8 ")).events, 8);
    const nlohmann::json made = lastBody("POST", calendarPath() + "$");
    EXPECT_EQ(made.value("title", std::string()), "Visite client");
    EXPECT_EQ(made.value("kind", std::string()), "meeting");

    // Wednesday's task is marked done from its menu.
    static const QRegularExpression task(QStringLiteral("kv\\.ui: (agenda block (\\d+) task) at"));
    ASSERT_TRUE(program->waitForLog(task.pattern(), 0)) << "no task block shown";
    const auto taskLine = lastLogMatch(*program, task, 0);
    const std::string taskPath = calendarPath() + "/" + taskLine.captured(2).toStdString() + "$";
    before = program->logCount();
    ASSERT_TRUE(fromTheItemMenu(*program, taskLine.captured(1), QStringLiteral("entry done"), [&] {
        return service.count("PATCH", taskPath) == 1;
    })) << "the menu did not mark the task done";
    EXPECT_EQ(lastBody("PATCH", taskPath).value("done", false), true);
    EXPECT_EQ(waitShown(*program, before, QStringLiteral(" done 1 ")).done, 1);

    // Monday's meeting takes the emerald swatch, is duplicated, and the copy deleted.
    static const QRegularExpression meeting(QStringLiteral("kv\\.ui: (agenda block (\\d+) meeting) at"));
    const auto meetingLine = lastLogMatch(*program, meeting, 0);
    ASSERT_TRUE(meetingLine.hasMatch()) << "no meeting block shown";
    const std::string meetingPath = calendarPath() + "/" + meetingLine.captured(2).toStdString() + "$";
    before = program->logCount();
    ASSERT_TRUE(fromTheItemMenu(*program, meetingLine.captured(1), QStringLiteral("swatch color:#10B981"), [&] {
        return service.count("PATCH", meetingPath) == 1;
    })) << "the swatch did not recolour the event";
    EXPECT_EQ(lastBody("PATCH", meetingPath).value("color", std::string()), "#10B981");
    desktop.screenshot(QStringLiteral("agenda-06-recoloured"));

    before = program->logCount();
    const int posts = service.count("POST", calendarPath() + "$");
    ASSERT_TRUE(fromTheItemMenu(*program, meetingLine.captured(1), QStringLiteral("entry duplicate"), [&] {
        return service.count("POST", calendarPath() + "$") == posts + 1;
    })) << "the menu did not duplicate the event";
    EXPECT_EQ(waitShown(*program, before, QStringLiteral(" events 9 ")).events, 9);
    before = program->logCount();
    ASSERT_TRUE(fromTheItemMenu(*program, meetingLine.captured(1), QStringLiteral("entry delete"), [&] {
        return service.count("DELETE", meetingPath) == 1;
    })) << "the menu did not delete the event";
    EXPECT_EQ(waitShown(*program, before, QStringLiteral(" events 8 ")).events, 8);
    desktop.screenshot(QStringLiteral("agenda-07-deleted"));
}

TEST_F(AgendaJourney, TheSlotMenuMakesACallWithAGuestAndAReminder)
{
    auto program = start({}, QStringLiteral("agenda-kind"));
    ASSERT_EQ(openTheAgendaOnAFilledWeek(*program, 1).events, 1);

    // A right click on the selected day's 11:00 offers the kinds; the call opens the editor.
    const QRegularExpression slot(QStringLiteral("kv\\.ui: agenda slot (\\S+) 11:00 at"));
    ASSERT_TRUE(program->waitForLog(slot.pattern(), 0)) << "no 11:00 slot shown";
    const QString where =
        QStringLiteral("agenda slot ") + lastLogMatch(*program, slot, 0).captured(1) + QStringLiteral(" 11:00");
    qsizetype before = program->logCount();
    const QPoint at = placeOf(*program, where, 0);
    ASSERT_FALSE(at.isNull());
    desktop.click(at.x(), at.y(), 3);
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route opened agendaSlotMenu"), before)) << "no slot menu";
    ASSERT_TRUE(clickWhereShown(*program, QStringLiteral("agendaSlotMenu entry call"), before, [&] {
        return program->logged(QStringLiteral("kv\\.ui: route opened agendaEventEditor"), before);
    })) << "the menu's call opened no editor";
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: agenda editor call from 11:00 to "), before))
        << "the editor is not on a call at 11:00";
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: focus editorTitle"), before))
        << "the title has no keyboard";
    desktop.type(QStringLiteral("Appel fournisseur"));

    // A guest, taken at the space after the address.
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("editorAttendeeInput"), 30)) << "Tab never reached the guests";
    before = program->logCount();
    desktop.type(QStringLiteral("nouveau@client.be "));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: agenda editor call .* guests 1"), before))
        << "the address made no guest";
    // A reminder, the next choice after none.
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("editorReminder"), 20)) << "Tab never reached the reminder";
    desktop.key(QStringLiteral("Down"));
    desktop.screenshot(QStringLiteral("agenda-10-call"));

    before = program->logCount();
    ASSERT_NO_FATAL_FAILURE(saveFromTheTitle(*program, 20));
    const nlohmann::json made = lastBody("POST", calendarPath() + "$");
    EXPECT_EQ(made.value("title", std::string()), "Appel fournisseur");
    EXPECT_EQ(made.value("kind", std::string()), "call");
    ASSERT_TRUE(made.contains("attendees") && made["attendees"].is_array() && made["attendees"].size() == 1u)
        << made.dump();
    EXPECT_NE(made["attendees"][0].dump().find("nouveau@client.be"), std::string::npos) << made.dump();
    EXPECT_TRUE(made.value("reminder_minutes", nlohmann::json()).is_number()) << made.dump();
    EXPECT_EQ(waitShown(*program, before, QStringLiteral(" events 2 ")).events, 2);
}

TEST_F(AgendaJourney, ADeadlineOpensItsDossier)
{
    auto program = start({}, QStringLiteral("agenda-deadline"));
    const Shown week = openTheAgendaOnAFilledWeek(*program, 1);
    ASSERT_GE(week.deadlines, 2);
    static const QRegularExpression chip(QStringLiteral("kv\\.ui: (agenda deadline (\\S+) (\\S+)) at"));
    ASSERT_TRUE(program->waitForLog(chip.pattern(), 0)) << "no deadline shown in the all-day strip";
    const auto line = lastLogMatch(*program, chip, 0);
    const std::string token = line.captured(3).toStdString();
    const qsizetype before = program->logCount();
    ASSERT_TRUE(
        clickWhereShown(*program, line.captured(1), 0,
                        [&] { return program->logged(QStringLiteral("kv\\.ui: route opened company"), before); }))
        << "the deadline opened no dossier; log in " << program->logFile().toStdString();
    EXPECT_TRUE(waitUntil([&] { return service.saw("GET", "/" + token + "(/|$)"); }))
        << "the dossier " << token << " was never asked for";
    // The dossier opens as one opened from the list does: in the user's session, with its dock
    // (entry forms can be minimised) and its offline copy (the account menu's Offline row).
    EXPECT_TRUE(program->logged(QStringLiteral("kv\\.ui: workspace dock ") + line.captured(3) + u'$', before))
        << "the dossier opened without the session's dock";
    // A withholding tax is held by no other tab of the dossier: it lands on the obligations.
    EXPECT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: workspace tab obligations$"), before))
        << "the deadline opened the dossier elsewhere than on its obligations";
    desktop.screenshot(QStringLiteral("agenda-09-deadline-dossier"));
    ASSERT_NO_FATAL_FAILURE(openPanel(*program));
    qsizetype mark = program->logCount();
    desktop.key(QStringLiteral("Escape"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route closed sync_panel"), mark));
}

TEST_F(AgendaJourney, TheDossierListsMenuPlansAnEventForItsDossier)
{
    auto program = start({}, QStringLiteral("agenda-dossier"));
    signInToTheDossierList(*program);
    if (HasFatalFailure())
        return;
    std::string token;
    const nlohmann::json dossiers = service.getAs(kAdmin.toStdString(), kPassword.toStdString(), "/companies");
    for (const auto& row : listRows(dossiers))
        if (row.value("name", std::string()).find("Boulangerie Martin") != std::string::npos)
            token = row.value("public_token", std::string());
    ASSERT_FALSE(token.empty()) << "no Boulangerie Martin among the admin's dossiers";

    // The search keeps the dossier; its menu comes with a right click where the list shows it.
    qsizetype before = program->logCount();
    ASSERT_TRUE(findWithCtrlF(*program, QStringLiteral("search")));
    desktop.type(QStringLiteral("Boulangerie Martin"));
    ASSERT_TRUE(waitUntil([&] {
        const int n = lastShownCount(*program, before);
        return n >= 1 && n <= 3;
    })) << "the search kept no dossier";
    const QString dossier = QStringLiteral("dossier ") + QString::fromStdString(token);
    ASSERT_FALSE(waitForPlace(*program, dossier, 0).isNull()) << "the list does not show the dossier";
    before = program->logCount();
    const QPoint at = placeOf(*program, dossier, 0);
    desktop.click(at.x(), at.y(), 3);
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route opened companyMenu"), before)) << "no dossier menu";
    ASSERT_TRUE(clickWhereShown(*program, QStringLiteral("companyMenu entry event"), before, [&] {
        return program->logged(QStringLiteral("kv\\.ui: route opened agendaEventEditor"), before);
    })) << "the menu's agenda entry opened no editor";
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: focus editorTitle"), before))
        << "the title has no keyboard";
    desktop.screenshot(QStringLiteral("agenda-08-dossier-event"));
    desktop.type(QStringLiteral("Inventaire annuel"));
    desktop.key(QStringLiteral("Return"));
    ASSERT_TRUE(waitUntil([&] { return service.saw("POST", "^/v1/firms/[^/]+/calendar$"); })) << "nothing was saved";
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route closed agendaEventEditor"), before));
    const nlohmann::json made = lastBody("POST", "^/v1/firms/[^/]+/calendar$");
    EXPECT_EQ(made.value("title", std::string()), "Inventaire annuel");
    EXPECT_EQ(made.value("company", std::string()), token);
    // Opened at "now", the editor starts on the next quarter: its two times show in their lists
    // and the hour saved is the one shown, not one starting at the minute the menu was opened.
    // It ends an hour later, but no later than the day's last quarter in the user's zone (the
    // service's Brussels): a run after 22:45 there ends at 23:45.
    const QDateTime starts =
        QDateTime::fromString(QString::fromStdString(made.value("starts_at", std::string())), Qt::ISODate);
    const QDateTime ends =
        QDateTime::fromString(QString::fromStdString(made.value("ends_at", std::string())), Qt::ISODate);
    ASSERT_TRUE(starts.isValid() && ends.isValid()) << made.dump();
    EXPECT_EQ(starts.time().minute() % 15, 0) << made.dump();
    EXPECT_EQ(starts.time().second(), 0) << made.dump();
    const QDateTime local = starts.toTimeZone(QTimeZone("Europe/Brussels"));
    const QDateTime lastQuarter(local.date(), QTime(23, 45), local.timeZone());
    EXPECT_EQ(ends, local.time().hour() >= 23 ? lastQuarter : starts.addSecs(3600)) << made.dump();
}

} // namespace
} // namespace kv::e2e
