// The agenda against the test service, on a machine set to London while the user's zone is
// Brussels: it opens on the seeded week of 10 March 2025, keeps the latest range when an
// earlier answer lands last, creates an event from a slot with the fourteen keys in order, keeps
// the editor open on a refused save, reloads for the deadlines switch and not for the member
// filter, recolours and deletes from the item menu, opens the editor on a slot menu's kind,
// takes a suggested guest, saves a reminder and a whole day and deletes from the editor, and
// leaves the toolbar's filters to the sidebar from 960 px, beside the toolbar's band; below it the
// toolbar holds one row where it fits; the sidebar and the editor follow a language chosen while
// open; tooltips wait their own times; a held tile offers its menu. Pictures of each view in both
// themes.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleHints>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include "features/agenda/ui/agenda_day_list.h"
#include "features/agenda/ui/agenda_list_view.h"
#include "features/agenda/ui/agenda_screen.h"
#include "features/agenda/ui/agenda_sidebar_rows.h"
#include "features/agenda/ui/event_editor.h"
#include "features/agenda/ui/month_grid_view.h"
#include "features/agenda/ui/team_schedule_view.h"
#include "features/agenda/ui/time_grid_view.h"
#include "kit/controls/delayed_tip.h"
#include "kit/controls/hover_tip.h"
#include "kit/controls/kv_switch.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/segmented_control.h"
#include "kit/fields/select_field.h"
#include "kit/navigation/list_menu.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "support/fake_clock.h"
#include "support/keyboard_place.h"
#include "support/memory_secret_store.h"
#include "support/navigator_window.h"
#include "support/pinned_zone.h"
#include "support/scoped_connection.h"
#include "support/screen_theme.h"
#include "support/test_service_fixture.h"
#include "support/wait.h"
#include "theme/palette.h"
#include "util/async.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;
using namespace kv;
using namespace kv::agenda;

namespace {

// Tuesday 11 March 2025, 10:30 in Brussels.
const QDateTime kNowUtc(QDate(2025, 3, 11), QTime(9, 30), Qt::UTC);

class AgendaScreenTest : public kvtest::TestServiceTest {
protected:
    void SetUp() override
    {
        m_tz = qgetenv("TZ");
        qputenv("TZ", "Europe/London");
        tzset();
        AppLocale::instance().code.set(u"fr"_s);
        api =
            std::make_unique<ApiClient>(ApiClient::dioFor(baseUrl().chopped(3)), prefs, store, identity, adminToken());
        nav = kvtest::showNavigatorWindow(window, QSize(1400, 900));
    }
    void TearDown() override
    {
        window.reset();
        kvtest::drainEvents();
        qputenv("TZ", m_tz);
        tzset();
    }

    std::string calendarPath() const { return "/v1/firms/" + seed().firmToken + "/calendar"; }
    std::vector<kvts::LoggedRequest> calls(const char* method)
    {
        // The calendar and its events below it.
        std::vector<kvts::LoggedRequest> out;
        for (const auto& r : service().requests())
            if (r.method == method && r.path.rfind(calendarPath(), 0) == 0)
                out.push_back(r);
        return out;
    }

    AgendaScreen* open()
    {
        screen = new AgendaScreen(
            *api, {}, QString::fromStdString(seed().firmToken), {}, [] { return kNowUtc; }, clock.factory());
        nav->open(RouteKind::page, screen, {});
        nav->finishAnimations();
        settle();
        return screen;
    }
    void settle()
    {
        for (int i = 0; i < 3; ++i) {
            kvtest::runUntil([&] { return api->httpClient()->inFlight() == 0; });
            kvtest::drainEvents();
        }
        ASSERT_TRUE(kvtest::runUntil([&] { return !screen->loading(); }));
        kvtest::drainEvents();
    }
    QStringList titles() const
    {
        QStringList out;
        for (const AgendaItem& item : screen->items())
            out << item.title();
        return out;
    }
    EventEditor* editor() { return kvtest::topmostOf<EventEditor>(window.get(), nav); }
    // A new event's editor with a title typed, whose save the service will refuse once.
    EventEditor* editorToBeRefused()
    {
        open();
        screen->createAt({QDate(2025, 3, 12), 10 * 60}, std::nullopt);
        EventEditor* ed = editor();
        if (!ed)
            return nullptr;
        QTest::keyClicks(ed->findChild<QLineEdit*>(u"editorTitle"_s), u"Refus"_s);
        service().forceAnswer(calendarPath(), {.status = 422, .message = "Titre refusé"}, 1);
        return ed;
    }
    void shoot(const QString& name)
    {
        const QString dir = shotDir();
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        for (const QString& theme : {u"papier"_s, u"encre"_s}) {
            useTheme(theme);
            kvtest::drainEvents();
            EXPECT_TRUE(kvtest::savePicture(window->grab(), dir + u"/agenda-"_s + name + u'-' + theme + u".png"_s));
        }
        useTheme(u"papier"_s);
    }

    Preferences prefs;
    kvtest::MemorySecretStore store;
    DeviceIdentity identity{store, prefs};
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<QWidget> window;
    Navigator* nav = nullptr;
    kvtest::FakeClock clock;
    AgendaScreen* screen = nullptr;

private:
    QByteArray m_tz;
};

TEST_F(AgendaScreenTest, OpensOnThisWeekInTheUsersZone)
{
    open();
    const auto gets = calls("GET");
    ASSERT_EQ(gets.size(), 1u);
    EXPECT_EQ(gets[0].queryValue("from"), std::optional<std::string>("2025-03-10"));
    EXPECT_EQ(gets[0].queryValue("to"), std::optional<std::string>("2025-03-16"));
    EXPECT_EQ(gets[0].queryValue("deadlines"), std::optional<std::string>("1"));
    EXPECT_EQ(screen->state().view, AgendaView::week);
    EXPECT_TRUE(titles().contains(u"Réunion d'équipe"_s));
    // 08:00 UTC is 09:00 in Brussels, not 08:00 as London would have it.
    for (const AgendaItem& item : screen->items())
        if (item.title() == u"Réunion d'équipe") {
            EXPECT_EQ(item.start(), (WallTime{QDate(2025, 3, 11), 540}));
        }
    EXPECT_EQ(screen->findChild<QLabel*>(u"agendaTitle"_s)->text(), u"10 mars - 16 mars 2025"_s);
    shoot(u"week"_s);
}

// A language chosen while the agenda is open words it again from what it has loaded: the
// heading, the buttons, the member filter and the range's title, nothing asked again.
TEST_F(AgendaScreenTest, ALanguageChosenWhileOpenWordsTheAgendaAgain)
{
    open();
    const std::size_t asked = calls("GET").size();
    AppLocale::instance().code.set(u"nl"_s);
    kvtest::drainEvents();
    EXPECT_EQ(screen->findChild<QLabel*>(u"agendaHeading"_s)->text(), Strings::of(u"ag.title"_s));
    EXPECT_EQ(screen->findChild<QPushButton*>(u"agendaToday"_s)->text(), Strings::of(u"ag.today"_s));
    EXPECT_EQ(screen->findChild<QComboBox*>(u"agendaMember"_s)->itemText(0), Strings::of(u"ag.all_team"_s));
    EXPECT_NE(screen->findChild<QLabel*>(u"agendaTitle"_s)->text(), u"10 mars - 16 mars 2025"_s);
    EXPECT_EQ(calls("GET").size(), asked);
    AppLocale::instance().code.set(u"fr"_s);
    kvtest::drainEvents();
    EXPECT_EQ(screen->findChild<QLabel*>(u"agendaTitle"_s)->text(), u"10 mars - 16 mars 2025"_s);
}

// The sidebar and an open editor follow a language chosen while they show, as the toolbar does:
// the create pill, the headings, the kinds, the deadlines and the team rows; the editor's
// heading, captions, hints, choices and buttons, with what was typed kept.
TEST_F(AgendaScreenTest, ALanguageChosenWhileOpenWordsTheSidebarAndTheEditorKeepingWhatWasTyped)
{
    open();
    screen->createAt({QDate(2025, 3, 12), 0}, std::nullopt);
    EventEditor* ed = nullptr;
    ASSERT_TRUE(kvtest::runUntil([&] { return (ed = editor()) != nullptr; }));
    nav->finishAnimations();
    auto* title = ed->findChild<QLineEdit*>(u"editorTitle"_s);
    auto* guest = ed->findChild<QLineEdit*>(u"editorAttendeeInput"_s);
    QTest::keyClicks(title, u"Revue TVA"_s);
    QTest::keyClicks(guest, u"client@exem"_s);
    const auto sideButton = [&](const QString& name) { return screen->findChild<AgendaSideButton*>(name); };
    const auto label = [](QWidget* root, const QString& name) { return root->findChild<QLabel*>(name)->text(); };
    const auto button = [&](const QString& name) { return ed->findChild<QAbstractButton*>(name)->text(); };
    for (const char* code : {"nl", "de", "en", "fr"}) {
        AppLocale::instance().code.set(QString::fromLatin1(code));
        kvtest::drainEvents();
        EXPECT_EQ(sideButton(u"agendaCreate"_s)->text(), Strings::of(u"ag.create"_s)) << code;
        EXPECT_EQ(sideButton(u"agendaCreate"_s)->tip(), Strings::of(u"ag.new"_s)) << code;
        EXPECT_EQ(label(screen, u"agendaMyCalendars"_s), Strings::of(u"ag.my_calendars"_s)) << code;
        for (const char16_t* kind : kEventKinds)
            EXPECT_EQ(sideButton(u"agendaKind_"_s + QString::fromUtf16(kind))->text(),
                      Strings::of(u"ag.kind."_s + QString::fromUtf16(kind)))
                << code;
        EXPECT_EQ(sideButton(u"agendaSideDeadlines"_s)->text(), Strings::of(u"ag.deadlines"_s)) << code;
        EXPECT_EQ(sideButton(u"agendaSideDeadlines"_s)->tip(), Strings::of(u"ag.deadlines_hint"_s)) << code;
        EXPECT_EQ(label(screen, u"agendaTeamHeading"_s), Strings::of(u"ag.team"_s)) << code;
        EXPECT_EQ(sideButton(u"agendaMemberRow_all"_s)->text(), Strings::of(u"ag.all_team"_s)) << code;
        EXPECT_EQ(sideButton(u"agendaMemberRow_-1"_s)->text(), Strings::of(u"ag.unassigned"_s)) << code;

        EXPECT_EQ(label(ed, u"editorHeading"_s), Strings::of(u"ag.new"_s)) << code;
        EXPECT_EQ(title->placeholderText(), Strings::of(u"ag.f.title"_s)) << code;
        EXPECT_EQ(guest->placeholderText(), Strings::of(u"ag.f.attendees_hint"_s)) << code;
        EXPECT_EQ(button(u"editorKind_task"_s), Strings::of(u"ag.kind.task"_s)) << code;
        EXPECT_EQ(ed->findChild<QComboBox*>(u"editorReminder"_s)->itemText(5), Strings::of(u"ag.reminder.1440"_s))
            << code;
        EXPECT_EQ(button(u"editorSave"_s), Strings::of(u"ag.save"_s)) << code;
        EXPECT_EQ(button(u"editorCancel"_s), Strings::of(u"ag.cancel"_s)) << code;
        EXPECT_EQ(title->text(), u"Revue TVA"_s) << code;
        EXPECT_EQ(guest->text(), u"client@exem"_s) << code;
        EXPECT_EQ(ed->form().title, u"Revue TVA"_s) << code;
    }
}

TEST_F(AgendaScreenTest, AnOvertakenAnswerNeverReplacesTheLatestRange)
{
    open();
    service().addDelay(calendarPath(), std::chrono::milliseconds(1500), 1);
    QTest::mouseClick(screen->findChild<QWidget*>(u"agendaNext"_s), Qt::LeftButton);
    QTest::mouseClick(screen->findChild<QWidget*>(u"agendaPrev"_s), Qt::LeftButton);
    ASSERT_TRUE(kvtest::runUntil([&] { return calls("GET").size() == 3u && api->httpClient()->inFlight() == 0; }));
    settle();
    EXPECT_EQ(screen->state().range(), (DayRange{QDate(2025, 3, 10), QDate(2025, 3, 16)}));
    EXPECT_TRUE(titles().contains(u"Réunion d'équipe"_s));
    EXPECT_FALSE(screen->loading());
}

TEST_F(AgendaScreenTest, ASlotClickCreatesTheEventWithTheFourteenKeys)
{
    open();
    auto* grid = screen->findChild<TimeGridView*>();
    ASSERT_NE(grid, nullptr);
    QWidget* body = grid->body();
    // Wednesday's column, the 14:00 line.
    const double dayWidth = double(body->width() - grid::kGutter - grid::kSpacer) / 7;
    QTest::mouseClick(body, Qt::LeftButton, {}, QPoint(int(grid::kGutter + 2.5 * dayWidth), int(lineY(14 * 60) + 5)));
    EventEditor* ed = editor();
    ASSERT_NE(ed, nullptr);
    EXPECT_EQ(ed->form().date, QDate(2025, 3, 12));
    EXPECT_EQ(ed->form().from, 14 * 60);
    shoot(u"editor-new"_s);
    auto* title = ed->findChild<QLineEdit*>(u"editorTitle"_s);
    QTest::keyClicks(title, u"Visite client"_s);
    QTest::mouseClick(ed->findChild<QPushButton*>(u"editorSave"_s), Qt::LeftButton);
    ASSERT_TRUE(kvtest::runUntil([&] { return calls("POST").size() == 1u; }));
    settle();
    const kv::Json body0 = kv::Json::parse(calls("POST")[0].body);
    std::string keys;
    for (const auto& [k, v] : body0.items())
        keys += (keys.empty() ? "" : ",") + k;
    EXPECT_EQ(keys, "title,kind,starts_at,ends_at,all_day,location,notes,company,color,reminder_minutes,done,"
                    "assigned_to,attendees,notify");
    EXPECT_EQ(body0["starts_at"], "2025-03-12T13:00:00.000Z");
    EXPECT_EQ(body0["ends_at"], "2025-03-12T14:00:00.000Z");
    EXPECT_EQ(calls("GET").size(), 2u); // reloaded after the save
    EXPECT_TRUE(titles().contains(u"Visite client"_s));
}

// An event made elsewhere at 14:37 is among no quarter-hour entry: both selects show its times as
// stored instead of standing empty, and a save sends them unchanged.
TEST_F(AgendaScreenTest, AnEventOffTheQuarterHoursShowsItsTimesAsStored)
{
    EventEditorRequest request;
    request.firm = QString::fromStdString(seed().firmToken);
    request.zone = u"Europe/Brussels"_s;
    request.event =
        AgendaItem::event(kv::Json::parse(R"({"id": 9, "title": "Appel", "starts_at": "2025-03-12T13:37:00Z",
                            "ends_at": "2025-03-12T14:37:00Z"})"),
                          request.zone, {QDate(2025, 3, 11), 630});
    launch(showAgendaEventEditor(nav, *api, std::move(request)), u"test editor"_s);
    EventEditor* ed = nullptr;
    ASSERT_TRUE(kvtest::runUntil([&] { return (ed = editor()) != nullptr; }));
    nav->finishAnimations();
    auto* from = ed->findChild<QComboBox*>(u"editorFrom"_s);
    auto* to = ed->findChild<QComboBox*>(u"editorTo"_s);
    EXPECT_EQ(from->currentIndex(), -1);
    EXPECT_EQ(from->placeholderText(), u"14:37"_s);
    EXPECT_EQ(to->currentIndex(), -1);
    EXPECT_EQ(to->placeholderText(), u"15:37"_s);
    EXPECT_EQ(ed->form().saveBody(u"Europe/Brussels"_s)["ends_at"], "2025-03-12T14:37:00.000Z");
    // A quarter picked shows as any entry does.
    from->setCurrentIndex(from->findData(15 * 60));
    Q_EMIT from->activated(from->currentIndex());
    EXPECT_EQ(to->currentText().left(5), u"16:00"_s);
}

TEST_F(AgendaScreenTest, TheEditorsDossierIsFoundByKeyboardAmongThreeHundred)
{
    EventEditorRequest request;
    request.firm = QString::fromStdString(seed().firmToken);
    for (int i = 1; i <= 300; ++i) {
        Company c;
        c.publicToken = u"dossier-%1"_s.arg(i);
        c.name = u"Dossier %1"_s.arg(i, 3, 10, QChar(u'0'));
        c.code = u"D%1"_s.arg(i, 3, 10, QChar(u'0'));
        request.companies.push_back(std::move(c));
    }
    request.companies[286].name = u"Brasserie Élodie"_s;
    request.initialStart = WallTime{QDate(2025, 3, 12), 600};
    request.zone = u"Europe/Brussels"_s;
    launch(showAgendaEventEditor(nav, *api, std::move(request)), u"test editor"_s);
    EventEditor* ed = nullptr;
    ASSERT_TRUE(kvtest::runUntil([&] { return (ed = editor()) != nullptr; }));
    nav->finishAnimations();
    auto* field = ed->findChild<SelectField*>(u"editorCompany"_s);
    ASSERT_NE(field, nullptr);
    // By the dossier's name, accents aside, or by its code; Enter takes the one found.
    for (const auto& [typed, token] : {std::pair{u"elodie"_s, u"dossier-287"_s}, {u"D042"_s, u"dossier-42"_s}}) {
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Space);
        ASSERT_TRUE(kvtest::runUntil([&] { return field->panel() != nullptr; }));
        SelectPanel* panel = field->panel();
        ASSERT_NE(panel->searchBox(), nullptr) << "a long list is searched";
        QTest::keyClicks(panel->searchBox(), typed);
        EXPECT_EQ(panel->model().visible.size(), 1) << typed.toStdString();
        QTest::keyClick(panel->searchBox(), Qt::Key_Return);
        ASSERT_TRUE(kvtest::runUntil([&] { return !field->isOpen(); }));
        EXPECT_EQ(ed->form().company, std::optional(token)) << typed.toStdString();
        EXPECT_EQ(field->value(), QVariant(token));
    }
    bool closed = false;
    const kvtest::ScopedConnection listening = QObject::connect(ed, &QObject::destroyed, [&closed] { closed = true; });
    QTest::mouseClick(ed->findChild<QPushButton*>(u"editorCancel"_s), Qt::LeftButton);
    ASSERT_TRUE(kvtest::runUntil([&] { return closed; }));
}

TEST_F(AgendaScreenTest, ARefusedSaveKeepsTheEditorOpenWithTheRedBar)
{
    EventEditor* ed = editorToBeRefused();
    ASSERT_NE(ed, nullptr);
    QTest::mouseClick(ed->findChild<QPushButton*>(u"editorSave"_s), Qt::LeftButton);
    ASSERT_TRUE(kvtest::runUntil([&] { return MessageBar::current(ed) != nullptr; }));
    EXPECT_FALSE(ed->busy());
    EXPECT_TRUE(ed->findChild<QPushButton*>(u"editorSave"_s)->isEnabled());
    EXPECT_EQ(editor(), ed);
}

// Save, pressed from the keyboard, is off while the service answers: refused, the keyboard is
// back on it rather than on the editor's next control.
TEST_F(AgendaScreenTest, TheEditorsSaveGetsTheKeyboardBackAfterARefusal)
{
    EventEditor* ed = editorToBeRefused();
    ASSERT_NE(ed, nullptr);
    auto* save = ed->findChild<QPushButton*>(u"editorSave"_s);
    ASSERT_TRUE(kvtest::pressFromKeyboard(save));
    ASSERT_TRUE(kvtest::runUntil([&] { return MessageBar::current(ed) != nullptr && !ed->busy(); }));
    kvtest::drainEvents();
    EXPECT_EQ(QApplication::focusWidget(), save) << "the keyboard went to " << kvtest::keyboardPlace();
}

// A new event whose answer is lost is looked for in the agenda of its days before the form is
// offered again, so a second press never makes it twice: made after all, the editor closes as
// saved; not made (the request never reached the service), the next press creates it; the look
// lost as well, the next press looks first and changes the event it finds.
TEST_F(AgendaScreenTest, ANewEventWhoseAnswerIsLostIsMadeOnce)
{
    open();
    enum class Lost { answer, request, answerAndLook };
    struct C {
        const char* what;
        Lost lost;
        QString title;
        bool closesAlone; // the look settles it without a second press
        int posts;
        int patches;
    } cases[] = {
        {"answer", Lost::answer, u"Revue TVA"_s, true, 1, 0},
        {"request", Lost::request, u"Revue IPP"_s, false, 2, 0},
        {"answer and look", Lost::answerAndLook, u"Revue bilan"_s, false, 1, 1},
    };
    for (const C& c : cases) {
        SCOPED_TRACE(c.what);
        service().clearRequests();
        screen->createAt({QDate(2025, 3, 12), 14 * 60}, std::nullopt);
        QPointer<EventEditor> ed = editor();
        ASSERT_TRUE(ed);
        nav->finishAnimations();
        auto* title = ed->findChild<QLineEdit*>(u"editorTitle"_s);
        QTest::keyClicks(title, c.title);
        if (c.lost == Lost::request)
            service().dropConnections(calendarPath(), 1);
        else
            service().dropAnswers(calendarPath(), c.lost == Lost::answerAndLook ? 2 : 1);
        QTest::mouseClick(ed->findChild<QPushButton*>(u"editorSave"_s), Qt::LeftButton);
        ASSERT_TRUE(kvtest::runUntil([&] { return !ed || !ed->busy(); }));
        service().clearFaults();
        EXPECT_EQ(!ed, c.closesAlone);
        // The look at the agenda of the event's day, past the deadlines.
        const auto looks = calls("GET");
        ASSERT_FALSE(looks.empty());
        EXPECT_EQ(looks.front().queryValue("from"), std::optional<std::string>("2025-03-12"));
        EXPECT_EQ(looks.front().queryValue("to"), std::optional<std::string>("2025-03-12"));
        EXPECT_EQ(looks.front().queryValue("deadlines"), std::optional<std::string>("0"));
        QString shownTitle = c.title;
        if (ed) {
            ASSERT_NE(MessageBar::current(ed), nullptr);
            // Not made: the failure itself; still unknown: that the event may have been made.
            EXPECT_EQ(MessageBar::current(ed)->text() == Strings::of(u"ag.save_unconfirmed"_s),
                      c.lost == Lost::answerAndLook);
            EXPECT_TRUE(ed->findChild<QPushButton*>(u"editorSave"_s)->isEnabled());
            if (c.lost == Lost::answerAndLook) {
                shoot(u"editor-unconfirmed"_s);
                // What the second press sends is what the event found becomes.
                shownTitle = c.title + u" 2025"_s;
                QTest::keyClicks(title, u" 2025"_s);
            }
            QTest::mouseClick(ed->findChild<QPushButton*>(u"editorSave"_s), Qt::LeftButton);
            ASSERT_TRUE(kvtest::runUntil([&] { return !ed; }));
        }
        settle();
        EXPECT_EQ(int(calls("POST").size()), c.posts);
        EXPECT_EQ(int(calls("PATCH").size()), c.patches);
        EXPECT_EQ(titles().count(shownTitle), 1);
        EXPECT_EQ(titles().count(c.title), shownTitle == c.title ? 1 : 0);
    }
}

TEST_F(AgendaScreenTest, DeadlinesReloadAndTheMemberFilterSendsNothing)
{
    open();
    auto* member = screen->findChild<QComboBox*>(u"agendaMember"_s);
    ASSERT_NE(member, nullptr);
    screen->setMemberFilter(seed().admin.id);
    kvtest::drainEvents();
    EXPECT_EQ(calls("GET").size(), 1u);
    EXPECT_FALSE(screen->state().itemsOn(screen->items(), QDate(2025, 3, 11)).empty());
    for (const AgendaItem& item : screen->state().itemsOn(screen->items(), QDate(2025, 3, 11)))
        EXPECT_EQ(item.assigneeId(), seed().admin.id);

    // From 960 px the switch is the sidebar's.
    auto* side = screen->findChild<QAbstractButton*>(u"agendaSideDeadlines"_s);
    QTest::mouseClick(side, Qt::LeftButton, {}, QPoint(8, side->height() / 2));
    settle();
    ASSERT_EQ(calls("GET").size(), 2u);
    EXPECT_EQ(calls("GET")[1].queryValue("deadlines"), std::optional<std::string>("0"));
}

TEST_F(AgendaScreenTest, BelowTheSidebarTheToolbarTakesTheNewButtonTheDeadlinesAndTheFilter)
{
    open();
    const auto shown = [&](const char* name) {
        return screen->findChild<QWidget*>(QString::fromLatin1(name))->isVisible();
    };
    window->resize(960, 800);
    kvtest::drainEvents();
    EXPECT_TRUE(shown("agendaSidebar"));
    EXPECT_FALSE(shown("agendaDeadlines"));
    EXPECT_FALSE(shown("agendaMember"));
    EXPECT_FALSE(shown("agendaNew"));
    EXPECT_TRUE(shown("agendaViews"));
    for (const int width : {959, 720}) {
        window->resize(width, 800);
        kvtest::drainEvents();
        EXPECT_FALSE(shown("agendaSidebar")) << width;
        EXPECT_TRUE(shown("agendaDeadlines")) << width;
        EXPECT_TRUE(shown("agendaMember")) << width;
        EXPECT_TRUE(shown("agendaNew")) << width;
        EXPECT_TRUE(shown("agendaViews")) << width;
        shoot(u"middle-"_s + QString::number(width));
    }
    // The toolbar's switch loads as the sidebar's does, and a tap on its words flips it too.
    QTest::mouseClick(screen->findChild<KvSwitch*>(u"agendaDeadlines"_s), Qt::LeftButton);
    settle();
    ASSERT_EQ(calls("GET").size(), 2u);
    EXPECT_EQ(calls("GET")[1].queryValue("deadlines"), std::optional<std::string>("0"));
    QTest::mouseClick(screen->findChild<QWidget*>(u"agendaDeadlinesArea"_s)->findChild<QLabel*>(), Qt::LeftButton);
    settle();
    ASSERT_EQ(calls("GET").size(), 3u);
    EXPECT_EQ(calls("GET")[2].queryValue("deadlines"), std::optional<std::string>("1"));
    EXPECT_TRUE(screen->findChild<KvSwitch*>(u"agendaDeadlines"_s)->value());
}

// Between the phone's and the sidebar's widths the toolbar holds every control on one row where
// they fit: the navigation, the title, the member filter, 8 px, the deadlines, 10 px, the views
// and 10 px before the new-event button; the views give up their words, then the button, before
// the row gives up; where even that leaves the title no room, the views and the filters go to a
// row below.
// Pictures at 720 (three rows), 950 (one row), 960 and 1280 px in both themes.
TEST_F(AgendaScreenTest, TheMiddleToolbarHoldsEveryControlOnOneRowWhereTheyFit)
{
    open();
    const auto box = [&](const char* name) {
        QWidget* w = screen->findChild<QWidget*>(QString::fromLatin1(name));
        // The deadlines' switch stands inside its area with its label; the row places the area.
        if (std::string_view(name) == "agendaDeadlines")
            w = w->parentWidget();
        return QRect(w->mapTo(screen, QPoint()), w->size());
    };
    auto* views = screen->findChild<SegmentedControl*>(u"agendaViews"_s);
    const char* const order[] = {"agendaPrev",   "agendaToday",     "agendaNext",  "agendaTitle",
                                 "agendaMember", "agendaDeadlines", "agendaViews", "agendaNew"};
    bool seenOneRow = false;
    for (const int width : {720, 800, 880, 930, 940, 950, 959}) {
        window->resize(width, 800);
        kvtest::drainEvents();
        const QRect band = box("agendaToolbar");
        const QRect title = box("agendaTitle");
        const QRect titleRow(band.left(), title.top(), band.width(), title.height());
        for (const char* name : order) {
            EXPECT_TRUE(screen->findChild<QWidget*>(QString::fromLatin1(name))->isVisible()) << name << width;
            EXPECT_GE(box(name).left(), band.left() + 14) << name << width;
            EXPECT_LE(box(name).right(), band.right() - 14) << name << width;
        }
        EXPECT_GE(views->width(), views->sizeHint().width()) << width; // no segment cut
        if (!box("agendaViews").intersects(titleRow)) {
            EXPECT_FALSE(views->iconsOnly()) << width; // on a row of their own they keep their words
            continue;
        }
        seenOneRow = true;
        // Left to right on the title's row, with the row's gaps; the title keeps room to read.
        QRect last;
        int tallest = 0;
        for (const char* name : order) {
            EXPECT_TRUE(box(name).intersects(titleRow)) << name << width;
            if (!last.isNull()) {
                EXPECT_GT(box(name).left(), last.right()) << name << width;
            }
            last = box(name);
            tallest = std::max(tallest, last.height());
        }
        EXPECT_EQ(title.left() - box("agendaNext").right() - 1, 10) << width;
        EXPECT_GE(title.width(), 100) << width;
        // The button gives up its words last, and says them in its tooltip then.
        auto* add = screen->findChild<QPushButton*>(u"agendaNew"_s);
        EXPECT_TRUE(views->iconsOnly() || !add->text().isEmpty()) << width;
        EXPECT_EQ(add->text().isEmpty() ? add->toolTip() : add->text(), Strings::of(u"ag.new"_s)) << width;
        EXPECT_EQ(box("agendaDeadlines").left() - box("agendaMember").right() - 1, 8) << width;
        EXPECT_EQ(box("agendaViews").left() - box("agendaDeadlines").right() - 1, 10) << width;
        EXPECT_EQ(box("agendaNew").left() - box("agendaViews").right() - 1, 10) << width;
        EXPECT_EQ(band.height(), 8 + tallest + 8 + 1) << width; // one row, nothing below it
    }
    EXPECT_TRUE(seenOneRow); // just below the sidebar's width the row holds
    for (const int width : {720, 950, 960, 1280}) {
        window->resize(width, 800);
        kvtest::drainEvents();
        shoot(u"toolbar-"_s + QString::number(width));
    }
    // Back from the sidebar's width the row is made again, every control on it.
    window->resize(959, 800);
    kvtest::drainEvents();
    const QRect title = box("agendaTitle");
    for (const char* name : order) {
        EXPECT_TRUE(screen->findChild<QWidget*>(QString::fromLatin1(name))->isVisible()) << name;
        EXPECT_TRUE(box(name).intersects(QRect(0, title.top(), screen->width(), title.height()))) << name;
    }
}

// Each thing of a painted view waits its own time before its tooltip: an event's block 400 ms,
// a day's heading 700 ms, an empty slot 2 s, a cell of the team schedule 900 ms; moving from one
// to another starts the other's wait.
TEST_F(AgendaScreenTest, EachThingOfTheViewsWaitsItsOwnTimeBeforeItsTooltip)
{
    open();
    const auto restOn = [](QWidget* w, QPoint at) {
        QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(w, &move);
        const auto& tip = w->findChild<HoverTip*>()->pending();
        return tip ? std::pair{tip->text, int(tip->after.count())} : std::pair{QString(), 0};
    };
    QWidget* body = screen->findChild<QWidget*>(u"agendaGridBody"_s);
    QWidget* heading = screen->findChild<QWidget*>(u"agendaGridHeading"_s);
    ASSERT_NE(body, nullptr);
    const double day = (body->width() - grid::kGutter - grid::kSpacer) / 7.0;
    const auto column = [&](int index) { return int(grid::kGutter + index * day + 4); };
    // Tuesday 09:00 holds the team meeting; Sunday 03:00 nothing.
    const auto [block, blockAfter] = restOn(body, QPoint(column(1), int(9 * grid::kHourHeight) + 10));
    EXPECT_TRUE(block.startsWith(u"Réunion d'équipe\n09:00"_s)) << block.toStdString();
    EXPECT_EQ(blockAfter, 400);
    EXPECT_EQ(restOn(body, QPoint(column(6), int(3 * grid::kHourHeight))),
              (std::pair{Strings::of(u"ag.click_to_create"_s), 2000}));
    EXPECT_EQ(restOn(heading, QPoint(column(3) + 10, 30)), (std::pair{u"Jeudi 13 mars 2025"_s, 700}));

    screen->setView(AgendaView::team);
    settle();
    QWidget* team = screen->findChild<QWidget*>(u"agendaTeam"_s);
    const int wednesday = TeamScheduleView::kLabelWidth + 2 * TeamScheduleView::kDayWidth + 20;
    EXPECT_EQ(restOn(team, QPoint(wednesday, TeamScheduleView::kHeading + 3)),
              (std::pair{Strings::of(u"ag.new"_s), 900}));
    EXPECT_EQ(restOn(team, QPoint(4, TeamScheduleView::kHeading + 3)), (std::pair{QString(), 0})); // the names
}

TEST_F(AgendaScreenTest, TheItemMenuRecoloursWithItsSwatchesAndDeletesWithItsSnack)
{
    open();
    const auto find = [&](const QString& title) {
        std::optional<AgendaItem> found;
        for (const AgendaItem& item : screen->items())
            if (item.title() == title)
                found = item;
        return found;
    };
    const auto openMenu = [&](const AgendaItem& item) {
        screen->itemMenu(item, screen->mapToGlobal(QPoint(200, 200)));
        ListMenuPanel* menu = nullptr;
        EXPECT_TRUE(kvtest::runUntil([&] { return (menu = kvtest::topmostOf<ListMenuPanel>(window.get(), nav)); }));
        nav->finishAnimations();
        return menu;
    };
    // "Bilan annuel" carries a colour outside the swatches: none is ringed.
    const auto annual = find(u"Bilan annuel"_s);
    ASSERT_TRUE(annual);
    ListMenuPanel* menu = openMenu(*annual);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->heading().text, u"Bilan annuel"_s);
    EXPECT_FALSE(menu->heading().company);
    EXPECT_EQ(menu->values().join(u','),
              u"edit,duplicate,done,color:#7C3AED,color:#0EA5E9,color:#10B981,color:#F59E0B,color:#EF4444,"
              "color:#DB2777,color:#64748B,company,delete"_s);
    const auto swatchRow = std::find_if(menu->entries().begin(), menu->entries().end(),
                                        [](const ListMenuEntry& e) { return !e.swatches.empty(); });
    ASSERT_NE(swatchRow, menu->entries().end());
    EXPECT_TRUE(std::none_of(swatchRow->swatches.begin(), swatchRow->swatches.end(),
                             [](const ListMenuSwatch& w) { return w.checked; }));
    shoot(u"item-menu"_s);
    // The keyboard walks into the swatch row and picks its second colour.
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Right);
    QTest::keyClick(menu, Qt::Key_Return);
    ASSERT_TRUE(kvtest::runUntil([&] { return calls("PATCH").size() == 1u; }));
    EXPECT_EQ(kv::Json::parse(calls("PATCH")[0].body), kv::Json::parse(R"({"color":"#0EA5E9"})"));
    settle();
    const auto recoloured = find(u"Bilan annuel"_s);
    ASSERT_TRUE(recoloured);
    menu = openMenu(*recoloured);
    ASSERT_NE(menu, nullptr);
    const auto row = std::find_if(menu->entries().begin(), menu->entries().end(),
                                  [](const ListMenuEntry& e) { return !e.swatches.empty(); });
    ASSERT_NE(row, menu->entries().end());
    EXPECT_TRUE(row->swatches[1].checked);
    menu->choose(u"delete"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return calls("DELETE").size() == 1u; }));
    settle();
    EXPECT_FALSE(titles().contains(u"Bilan annuel"_s));
    ASSERT_NE(MessageBar::current(screen), nullptr);
}

// A menu action whose answer is lost may have been done: the agenda is read again and says so,
// so a copy the service made shows at once rather than inviting a second one, and an event
// deleted (the network layer sending the delete again, to be told there is none) is gone.
TEST_F(AgendaScreenTest, AMenuActionWhoseAnswerIsLostReadsTheAgendaAgain)
{
    open();
    struct C {
        const char* action;
        QString title;
        std::string path; // where the answer is lost
        const char* method;
        int change; // how many more of that title the agenda lists
    } cases[] = {
        {"duplicate", u"Réunion d'équipe"_s, calendarPath(), "POST", 1},
        {"delete", u"Webinaire e-facturation"_s, calendarPath() + "/*", "DELETE", -1},
    };
    for (const C& c : cases) {
        SCOPED_TRACE(c.action);
        std::optional<AgendaItem> item;
        for (const AgendaItem& i : screen->items())
            if (i.title() == c.title)
                item = i;
        ASSERT_TRUE(item);
        const qsizetype before = titles().count(c.title);
        screen->itemMenu(*item, screen->mapToGlobal(QPoint(200, 200)));
        ListMenuPanel* menu = nullptr;
        ASSERT_TRUE(kvtest::runUntil([&] { return (menu = kvtest::topmostOf<ListMenuPanel>(window.get(), nav)); }));
        nav->finishAnimations();
        service().clearRequests();
        service().dropAnswers(c.path, 1);
        menu->choose(QString::fromLatin1(c.action));
        ASSERT_TRUE(kvtest::runUntil([&] { return calls("GET").size() == 1u; }));
        settle();
        service().clearFaults();
        EXPECT_FALSE(calls(c.method).empty());
        EXPECT_EQ(calls("POST").size(), c.method == std::string("POST") ? 1u : 0u);
        EXPECT_EQ(titles().count(c.title), before + c.change);
        ASSERT_NE(MessageBar::current(screen), nullptr);
        EXPECT_EQ(MessageBar::current(screen)->text(), Strings::of(u"ag.action_unconfirmed"_s));
        MessageBar::hideCurrent(screen);
    }
}

// A tile of the list opens its event when let go on it; held down as long as the system's
// press-and-hold (a touch screen's long press) it offers its menu instead, and nothing opens.
TEST_F(AgendaScreenTest, ATileOpensWhenLetGoAndOffersItsMenuWhenHeld)
{
    open();
    screen->setView(AgendaView::list);
    settle();
    auto* list = qobject_cast<AgendaListView*>(screen->findChild<QScrollArea*>(u"agendaListScroll"_s)->widget());
    ASSERT_NE(list, nullptr);
    const auto tileOf = [&](const QString& title) {
        for (const AgendaListView::Row& row : list->rows())
            if (row.item && row.item->title() == title)
                return list->rowBox(row).center().toPoint();
        return QPoint(-1, -1);
    };
    const QPoint meeting = tileOf(u"Réunion d'équipe"_s);
    ASSERT_GE(meeting.x(), 0);
    QStyleHints* hints = QGuiApplication::styleHints();
    const int hold = hints->mousePressAndHoldInterval();
    hints->setMousePressAndHoldInterval(0);
    QTest::mousePress(list, Qt::LeftButton, {}, meeting);
    ListMenuPanel* menu = nullptr;
    EXPECT_TRUE(kvtest::runUntil([&] { return (menu = kvtest::topmostOf<ListMenuPanel>(window.get(), nav)); }));
    hints->setMousePressAndHoldInterval(hold);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->heading().text, u"Réunion d'équipe"_s);
    QTest::mouseRelease(list, Qt::LeftButton, {}, meeting);
    kvtest::drainEvents();
    EXPECT_EQ(nav->routeOf(menu), nav->topmost()); // held: the menu stays on top, no editor opened
    nav->pop();
    nav->finishAnimations();

    QTest::mouseClick(list, Qt::LeftButton, {}, tileOf(u"Réunion d'équipe"_s));
    EventEditor* ed = nullptr;
    ASSERT_TRUE(kvtest::runUntil([&] { return (ed = editor()) != nullptr; }));
    EXPECT_EQ(ed->form().title, u"Réunion d'équipe"_s);
}

// A card's end holds at most one thing: an overdue deadline's mark, else a task's done button
// (its circle empty while open, filled once done), else nothing; each names itself when the
// pointer rests on it, and the button toggles the task through the service as the item's menu does.
TEST_F(AgendaScreenTest, ACardsEndMarksAnOverdueDeadlineOrTogglesATask)
{
    open();
    screen->setView(AgendaView::list);
    screen->goToDay(QDate(2025, 3, 5));
    settle();
    auto* list = qobject_cast<AgendaListView*>(screen->findChild<QScrollArea*>(u"agendaListScroll"_s)->widget());
    ASSERT_NE(list, nullptr);
    const auto cardOf = [&](const QString& title) -> std::optional<std::pair<AgendaItem, QRectF>> {
        for (const AgendaListView::Row& row : list->rows())
            if (row.item && row.item->title() == title)
                return std::pair{*row.item, list->rowBox(row)};
        return std::nullopt;
    };
    const auto endOf = [&](const QString& title) {
        const auto card = cardOf(title);
        return card ? AgendaListView::doneButton(card->second).center().toPoint() : QPoint(-1, -1);
    };
    const auto tipAt = [&](QPoint at) {
        QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(list->mapToGlobal(at)), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(list, &move);
        const auto& tip = list->findChild<HoverTip*>()->pending();
        return tip ? tip->text : QString();
    };
    const auto pressEnd = [&](const QString& title, bool done) {
        service().clearRequests();
        QTest::mouseClick(list, Qt::LeftButton, {}, endOf(title));
        ASSERT_TRUE(kvtest::runUntil([&] { return calls("PATCH").size() == 1u; }));
        EXPECT_EQ(kv::Json::parse(calls("PATCH")[0].body), (kv::Json{{"done", done}}));
        settle();
        ASSERT_TRUE(cardOf(title));
        EXPECT_EQ(cardOf(title)->first.done(), done);
    };
    // "Revue des dossiers" is done from its button before the table reads the list.
    pressEnd(u"Revue des dossiers"_s, true);
    using Mark = AgendaListView::EndMark;
    struct C {
        QString title;
        Mark mark;
        QString tip; // the key, or none
    } cases[] = {
        {u"ISOC · 2024"_s, Mark::overdue, u"ag.overdue"_s},
        {u"Clôture TVA T1"_s, Mark::openTask, u"ag.mark_done"_s},
        {u"Revue des dossiers"_s, Mark::doneTask, u"ag.undone"_s},
        {u"Réunion d'équipe"_s, Mark::none, {}},
        {u"Listing clients · 2024"_s, Mark::none, {}}, // a deadline done is no task
    };
    for (const C& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        const auto card = cardOf(c.title);
        ASSERT_TRUE(card);
        EXPECT_EQ(AgendaListView::endMarkOf(card->first), c.mark);
        EXPECT_EQ(tipAt(endOf(c.title)), c.tip.isEmpty() ? QString() : Strings::of(c.tip));
        // The rest of the card names nothing.
        EXPECT_EQ(tipAt(card->second.center().toPoint()), QString());
    }
    tipAt(QPoint(1, 1));
    shoot(u"list-end-marks"_s);
    // Pressed again, the done task is open again.
    pressEnd(u"Revue des dossiers"_s, false);
    EXPECT_EQ(tipAt(endOf(u"Revue des dossiers"_s)), Strings::of(u"ag.mark_done"_s));
}

TEST_F(AgendaScreenTest, TheSlotMenuNamesItsSlotAndOpensTheEditorOnTheChosenKind)
{
    open();
    screen->slotMenu({QDate(2025, 3, 12), 14 * 60}, screen->mapToGlobal(QPoint(300, 300)));
    ListMenuPanel* menu = nullptr;
    ASSERT_TRUE(kvtest::runUntil([&] { return (menu = kvtest::topmostOf<ListMenuPanel>(window.get(), nav)); }));
    nav->finishAnimations();
    EXPECT_EQ(menu->heading().text, u"mer. 12 mars 14:00"_s);
    EXPECT_EQ(menu->values().join(u','), u"meeting,call,task,reminder,other"_s);
    shoot(u"slot-menu"_s);
    menu->choose(u"call"_s);
    EventEditor* ed = nullptr;
    ASSERT_TRUE(kvtest::runUntil([&] { return (ed = editor()) != nullptr; }));
    EXPECT_EQ(ed->form().kind, u"call"_s);
    EXPECT_EQ(ed->form().date, QDate(2025, 3, 12));
    EXPECT_EQ(ed->form().from, 14 * 60);
    // The chosen kind shows in the application's theme: its chip's ground is not the others'.
    useTheme(u"papier"_s);
    kvtest::drainEvents();
    const auto ground = [&](const char* kind) {
        const QImage chip = ed->findChild<QToolButton*>(u"editorKind_"_s + QLatin1String(kind))->grab().toImage();
        return chip.pixel(3, chip.height() / 2);
    };
    EXPECT_NE(ground("call"), ground("meeting"));
    EXPECT_EQ(ground("task"), ground("meeting"));
}

TEST_F(AgendaScreenTest, AnExistingEventTakesASuggestedGuestAndSavesItsGuestsInOrder)
{
    open();
    std::optional<AgendaItem> annual;
    for (const AgendaItem& item : screen->items())
        if (item.title() == u"Bilan annuel")
            annual = item;
    ASSERT_TRUE(annual);
    screen->openItem(*annual);
    EventEditor* ed = nullptr;
    ASSERT_TRUE(kvtest::runUntil([&] { return (ed = editor()) != nullptr; }));
    nav->finishAnimations();
    // The invited guest keeps the capitals it was stored with.
    EXPECT_EQ(ed->form().attendees, QStringList{u"Gerant@Boulangerie.be"_s});
    ASSERT_NE(ed->findChild<QWidget*>(u"editorGuest_Gerant@Boulangerie.be"_s), nullptr);
    auto* caption = ed->findChild<QLabel*>(u"editorNotifyCaption"_s);
    EXPECT_EQ(caption->text(), Strings::of(u"ag.notify_update"_s));

    // Part of a member's name proposes the member; the row adds the address in lower case.
    const QString collaborator = QString::fromStdString(seed().collaborator.email);
    const QString lastName = QString::fromStdString(seed().collaborator.name).split(u' ').last();
    auto* input = ed->findChild<QLineEdit*>(u"editorAttendeeInput"_s);
    auto* suggestions = ed->findChild<QWidget*>(u"editorSuggestions"_s);
    EXPECT_FALSE(suggestions->isVisible());
    input->setFocus();
    QTest::keyClicks(input, lastName.left(4).toUpper());
    kvtest::drainEvents();
    ASSERT_TRUE(suggestions->isVisible());
    auto* row = ed->findChild<QAbstractButton*>(u"editorSuggestion_"_s + collaborator);
    ASSERT_NE(row, nullptr);
    shoot(u"editor-suggestions"_s);
    QTest::mouseClick(row, Qt::LeftButton);
    kvtest::drainEvents();
    EXPECT_EQ(ed->form().attendees, (QStringList{u"Gerant@Boulangerie.be"_s, collaborator.toLower()}));
    EXPECT_TRUE(input->text().isEmpty());
    EXPECT_FALSE(suggestions->isVisible());
    EXPECT_EQ(caption->text(), Strings::of(u"ag.notify_new"_s));
    // A known guest's chip shows the member's name; the invited guest's chip is framed in green,
    // the new one's in the line colour.
    const auto chip = [&](const QString& address) {
        return ed->findChild<QAbstractButton*>(u"editorGuest_"_s + address);
    };
    ASSERT_NE(chip(collaborator.toLower()), nullptr);
    EXPECT_EQ(chip(collaborator.toLower())->text(), QString::fromStdString(seed().collaborator.name));
    EXPECT_EQ(chip(u"Gerant@Boulangerie.be"_s)->text(), u"Gerant@Boulangerie.be"_s);
    const auto greenFrame = [&](const QString& address) {
        QWidget* c = chip(address);
        const QColor top = c->grab().toImage().pixelColor(c->width() / 2, 0);
        return top.green() > top.red() + 20 && top.green() > top.blue() + 20;
    };
    EXPECT_TRUE(greenFrame(u"Gerant@Boulangerie.be"_s));
    EXPECT_FALSE(greenFrame(collaborator.toLower()));

    // A press elsewhere in the form commits what the input holds.
    QTest::keyClicks(input, u"Associe@Exemple.be"_s);
    QTest::mouseClick(ed->findChild<QLabel*>(u"editorNotifyCaption"_s), Qt::LeftButton);
    kvtest::drainEvents();
    EXPECT_EQ(ed->form().attendees.size(), 3);
    EXPECT_EQ(ed->form().attendees.last(), u"associe@exemple.be"_s);
    EXPECT_TRUE(input->text().isEmpty());

    // A guest typed but not committed still goes with the save.
    QTest::keyClicks(input, u"Comptable@Exemple.be"_s);
    QTest::mouseClick(ed->findChild<QPushButton*>(u"editorSave"_s), Qt::LeftButton);
    ASSERT_TRUE(kvtest::runUntil([&] { return calls("PATCH").size() == 1u; }));
    const kv::Json sent = kv::Json::parse(calls("PATCH")[0].body);
    EXPECT_EQ(sent["attendees"], kv::Json::parse(R"(["Gerant@Boulangerie.be",")" + collaborator.toLower().toStdString()
                                                 + R"(","associe@exemple.be","comptable@exemple.be"])"));
    EXPECT_EQ(sent["notify"], true);
    EXPECT_EQ(sent["color"], "#123456"); // a colour outside the swatches stays
}

// A delete whose answer is lost (which the network layer may send again, to be told there is no
// such event) closes the editor as done once the agenda no longer lists the event.
TEST_F(AgendaScreenTest, TheEditorSavesAReminderAndAWholeDayAndDeletesAnEvent)
{
    open();
    const auto editorOf = [&](const QString& title) {
        for (const AgendaItem& item : screen->items())
            if (item.title() == title)
                screen->openItem(item);
        EventEditor* ed = nullptr;
        EXPECT_TRUE(kvtest::runUntil([&] { return (ed = editor()) != nullptr; }));
        nav->finishAnimations();
        return ed;
    };
    EventEditor* ed = editorOf(u"Permanence"_s);
    ASSERT_NE(ed, nullptr);
    // The reminder choices go none, 0, 10, 30 minutes: three steps down.
    auto* reminder = ed->findChild<QComboBox*>(u"editorReminder"_s);
    reminder->setFocus();
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(reminder, Qt::Key_Down);
    EXPECT_EQ(ed->form().reminderMinutes, std::optional<std::int64_t>(30));
    QTest::mouseClick(ed->findChild<KvSwitch*>(u"editorAllDay"_s), Qt::LeftButton);
    kvtest::drainEvents();
    EXPECT_TRUE(ed->form().allDay);
    EXPECT_FALSE(ed->findChild<QComboBox*>(u"editorFrom"_s)->isVisible());
    QTest::mouseClick(ed->findChild<QPushButton*>(u"editorSave"_s), Qt::LeftButton);
    ASSERT_TRUE(kvtest::runUntil([&] { return calls("PATCH").size() == 1u; }));
    const kv::Json sent = kv::Json::parse(calls("PATCH")[0].body);
    EXPECT_EQ(sent["reminder_minutes"], 30);
    EXPECT_EQ(sent["all_day"], true);
    EXPECT_EQ(sent["starts_at"], "2025-03-12T23:00:00.000Z"); // midnight in Brussels
    EXPECT_TRUE(sent["ends_at"].is_null());                   // a whole day on one date has no end
    settle();

    ed = editorOf(u"Webinaire e-facturation"_s);
    ASSERT_NE(ed, nullptr);
    // Deleted, its answer lost: the agenda no longer lists it, which is the delete done.
    service().dropAnswers(calendarPath() + "/*", 1);
    QPointer<EventEditor> deleting(ed);
    QTest::mouseClick(ed->findChild<QPushButton*>(u"editorDelete"_s), Qt::LeftButton);
    ASSERT_TRUE(kvtest::runUntil([&] { return !deleting || !deleting->busy(); }));
    EXPECT_FALSE(deleting);
    settle();
    nav->finishAnimations();
    EXPECT_EQ(nav->topmost() ? nav->topmost()->content() : nullptr, screen); // the editor closed
    EXPECT_FALSE(titles().contains(u"Webinaire e-facturation"_s));
}

TEST_F(AgendaScreenTest, TheSidebarHidesKindsAndFiltersWithoutLoadingButItsCalendarMoves)
{
    open();
    ASSERT_TRUE(screen->findChild<QWidget*>(u"agendaSidebar"_s)->isVisible());
    const auto calls11 = [&] {
        QStringList out;
        for (const AgendaItem& item : screen->state().itemsOn(screen->items(), QDate(2025, 3, 11)))
            out << item.kind();
        return out;
    };
    ASSERT_TRUE(calls11().contains(u"call"_s));
    auto* call = screen->findChild<QAbstractButton*>(u"agendaKind_call"_s);
    QTest::mouseClick(call, Qt::LeftButton, {}, QPoint(8, call->height() / 2)); // on its box
    kvtest::drainEvents();
    EXPECT_FALSE(calls11().contains(u"call"_s));
    QTest::mouseClick(screen->findChild<QWidget*>(u"agendaMemberRow_"_s + QString::number(seed().collaborator.id)),
                      Qt::LeftButton);
    kvtest::drainEvents();
    EXPECT_EQ(screen->state().memberFilter, seed().collaborator.id);
    EXPECT_EQ(calls("GET").size(), 1u); // neither loads
    shoot(u"sidebar-filtered"_s);

    screen->shiftMiniMonth(1);
    kvtest::drainEvents();
    EXPECT_EQ(screen->state().miniMonth, QDate(2025, 4, 1));
    EXPECT_EQ(screen->state().anchor, QDate(2025, 3, 11)); // the main view stays
    screen->goToDay(QDate(2025, 4, 2));
    settle();
    EXPECT_EQ(screen->state().range(), (DayRange{QDate(2025, 3, 31), QDate(2025, 4, 6)}));
    EXPECT_EQ(calls("GET").size(), 2u);

    // Below 960 px the sidebar gives its room to the grid.
    window->resize(959, 800);
    kvtest::drainEvents();
    EXPECT_FALSE(screen->findChild<QWidget*>(u"agendaSidebar"_s)->isVisible());
}

// The sidebar: 264 px of the surface with a line along its right edge, in both themes; its
// rows make one list, which scrolls as a whole in a short window down to the last team row.
TEST_F(AgendaScreenTest, TheSidebarIsOneScrollingListOnTheSurfaceWithALineOnItsRight)
{
    open();
    auto* sidebar = screen->findChild<QWidget*>(u"agendaSidebar"_s);
    auto* list = screen->findChild<QScrollArea*>(u"agendaSidebarScroll"_s);
    ASSERT_NE(list, nullptr);
    QWidget* last = screen->findChild<QWidget*>(u"agendaMemberRow_"_s + QString::number(kUnassigned));
    ASSERT_NE(last, nullptr);
    for (const int height : {900, 480}) {
        window->resize(1280, height);
        kvtest::drainEvents();
        EXPECT_EQ(sidebar->width(), 264) << height;
        for (const QString& theme : {u"papier"_s, u"encre"_s}) {
            useTheme(theme);
            kvtest::drainEvents();
            const QImage picture = sidebar->grab().toImage();
            const Palette& pal = Palette::current();
            // The bottom inset holds nothing: the surface shows there, up to the line.
            const int y = sidebar->height() - 4;
            EXPECT_EQ(picture.pixelColor(4, y).rgb(), pal.surface().rgb()) << height;
            EXPECT_EQ(picture.pixelColor(sidebar->width() - 2, 4).rgb(), pal.surface().rgb()) << height;
            EXPECT_EQ(picture.pixelColor(sidebar->width() - 1, y).rgb(), pal.border().rgb()) << height;
        }
        useTheme(u"papier"_s);
        // Every row belongs to the one list.
        EXPECT_TRUE(list->widget()->isAncestorOf(last)) << height;
        EXPECT_TRUE(list->widget()->isAncestorOf(screen->findChild<QWidget*>(u"agendaCreate"_s))) << height;
    }
    QScrollBar* bar = list->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "a short window leaves the list unscrolled";
    EXPECT_FALSE(last->visibleRegion().contains(last->rect().center()));
    bar->setValue(bar->maximum());
    kvtest::drainEvents();
    EXPECT_TRUE(last->visibleRegion().contains(last->rect().center())) << "the last team row is out of reach";
    shoot(u"sidebar-short-scrolled"_s);

    // The switch rows' tips come after 600 ms: the deadlines' own, else the row's label.
    const std::pair<const char*, QString> tips[] = {{"agendaSideDeadlines", Strings::of(u"ag.deadlines_hint"_s)},
                                                    {"agendaKind_call", Strings::of(u"ag.kind.call"_s)}};
    for (const auto& [name, text] : tips) {
        auto* tip = screen->findChild<QWidget*>(QString::fromLatin1(name))->findChild<DelayedTip*>();
        ASSERT_NE(tip, nullptr) << name;
        EXPECT_EQ(tip->text(), text) << name;
        EXPECT_EQ(tip->timer().interval(), 600) << name;
    }
}

// A redraw with the same team keeps its rows: a press that lands on one just before it still
// makes the click. A row clicked reads the filter then in force, however it was set.
TEST_F(AgendaScreenTest, ATeamRowOutlivesARedrawWithTheSameMembersAndClicksOnTheFilterInForce)
{
    open();
    const auto row = [&](std::int64_t id) {
        return screen->findChild<QWidget*>(u"agendaMemberRow_"_s + QString::number(id));
    };
    QPointer<QWidget> collaborator = row(seed().collaborator.id);
    ASSERT_TRUE(collaborator);
    QTest::mousePress(collaborator, Qt::LeftButton);
    screen->toggleKind(u"call"_s);
    kvtest::drainEvents();
    ASSERT_TRUE(collaborator) << "the redraw made the row anew";
    EXPECT_TRUE(collaborator->isVisible());
    QTest::mouseRelease(collaborator, Qt::LeftButton);
    kvtest::drainEvents();
    EXPECT_EQ(screen->state().memberFilter, seed().collaborator.id) << "the press was lost";
    EXPECT_EQ(row(seed().collaborator.id), collaborator.data());

    // Set by the toolbar's list, the filter makes the admin's row the selected one: a click on
    // it clears the filter.
    screen->setMemberFilter(seed().admin.id);
    kvtest::drainEvents();
    QTest::mouseClick(row(seed().admin.id), Qt::LeftButton);
    kvtest::drainEvents();
    EXPECT_EQ(screen->state().memberFilter, std::nullopt);
    EXPECT_EQ(calls("GET").size(), 1u);
}

// A failed load shows in the view's place: the crossed-out cloud, the service's own message and
// a retry, which loads again and gives the place back to the view.
TEST_F(AgendaScreenTest, AFailedLoadShowsTheCloudTheServicesMessageAndARetryInTheViewsPlace)
{
    service().forceAnswer(calendarPath(), {.status = 500, .message = "Agenda momentanément indisponible"}, 1);
    open();
    const auto find = [&](const char* name) { return screen->findChild<QWidget*>(QString::fromLatin1(name)); };
    ASSERT_TRUE(find("agendaError")->isVisible());
    EXPECT_FALSE(find("agendaViewStack")->isVisible());
    EXPECT_TRUE(find("agendaErrorIcon")->isVisible());
    EXPECT_EQ(screen->findChild<QLabel*>(u"agendaErrorText"_s)->text(), u"Agenda momentanément indisponible"_s);
    // One column, centred in the view's place.
    const QRect panel = find("agendaError")->geometry();
    for (const char* part : {"agendaErrorIcon", "agendaRetry"}) {
        const QWidget* w = find(part);
        EXPECT_NEAR(w->mapTo(screen, w->rect().center()).x(), panel.center().x(), 2) << part;
    }
    EXPECT_LT(find("agendaErrorIcon")->y(), find("agendaRetry")->y());
    shoot(u"error"_s);

    QTest::mouseClick(find("agendaRetry"), Qt::LeftButton);
    settle();
    EXPECT_FALSE(find("agendaError")->isVisible());
    EXPECT_TRUE(find("agendaViewStack")->isVisible());
    EXPECT_EQ(calls("GET").size(), 2u);
}

TEST_F(AgendaScreenTest, APhoneWeekIsACardPerDayAndItsMonthListsTheSelectedDayUnderTheGrid)
{
    open();
    const auto shown = [&](const char* name) {
        return screen->findChild<QWidget*>(QString::fromLatin1(name))->isVisible();
    };
    const auto titlesOn = [&](QDate day) {
        QStringList out;
        for (const AgendaItem& item : screen->state().itemsOn(screen->items(), day))
            out << item.title();
        return out;
    };
    window->resize(719, 800);
    kvtest::drainEvents();
    EXPECT_TRUE(shown("agendaFab"));
    EXPECT_FALSE(shown("agendaNew"));
    auto* week = screen->findChild<AgendaListView*>(u"agendaWeekList"_s);
    ASSERT_TRUE(week->isVisible());
    QList<QDate> headings;
    QStringList tuesday;
    const AgendaListView::Row* wednesday = nullptr;
    for (const AgendaListView::Row& row : week->rows()) {
        if (!row.item && !row.empty)
            headings << row.day;
        if (!row.item && !row.empty && row.day == QDate(2025, 3, 12))
            wednesday = &row;
        if (row.item && row.day == QDate(2025, 3, 11))
            tuesday << row.item->title();
    }
    ASSERT_EQ(headings.size(), 7);
    EXPECT_EQ(headings.front(), QDate(2025, 3, 10));
    EXPECT_EQ(headings.back(), QDate(2025, 3, 16));
    EXPECT_FALSE(tuesday.isEmpty());
    EXPECT_EQ(tuesday, titlesOn(QDate(2025, 3, 11)));
    shoot(u"week-719"_s);
    // A day's heading plans an event on that day.
    ASSERT_NE(wednesday, nullptr);
    QTest::mouseClick(week, Qt::LeftButton, {}, week->rowBox(*wednesday).center().toPoint());
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(editor()->form().date, QDate(2025, 3, 12));
    QTest::mouseClick(editor()->findChild<QAbstractButton*>(u"editorClose"_s), Qt::LeftButton);
    nav->finishAnimations();
    kvtest::drainEvents();

    screen->setView(AgendaView::month);
    settle();
    auto* month = screen->findChild<MonthGridView*>();
    auto* list = screen->findChild<AgendaDayList*>(u"agendaDayList"_s);
    ASSERT_TRUE(list->isVisible());
    EXPECT_EQ(month->height(), 24 + 6 * 46); // the small grid, its dots
    EXPECT_EQ(list->day(), QDate(2025, 3, 11));
    shoot(u"month-719"_s);
    // A day of the grid puts its own items under it, nothing opens over it.
    QTest::mouseClick(month, Qt::LeftButton, {}, month->cellRect(17).center().toPoint());
    kvtest::drainEvents();
    EXPECT_EQ(list->day(), QDate(2025, 3, 13));
    QStringList listed;
    for (const AgendaListView::Row& row : list->list()->rows())
        listed << row.item->title();
    EXPECT_EQ(listed, titlesOn(QDate(2025, 3, 13)));
    EXPECT_EQ(nav->topmost(), nav->routeOf(screen));

    // Back at 720 px the week is a grid of hours again.
    screen->setView(AgendaView::week);
    settle();
    window->resize(720, 800);
    kvtest::drainEvents();
    EXPECT_FALSE(week->isVisible());
    EXPECT_TRUE(screen->findChild<TimeGridView*>()->isVisible());
    EXPECT_FALSE(shown("agendaFab"));
}

// A phone-sized window (650 px) opens the agenda on today's day, shows the month as small
// cells with dots over the selected day's list, and the editor as a bottom sheet; a desktop
// window (1024 px) opens on the week, lists chips in the month's cells and shows the editor as a
// dialog.
TEST_F(AgendaScreenTest, APhoneWindowOpensOnTheDayWithADottedMonthAndTheEditorInASheet)
{
    struct C {
        int width;
        AgendaView first;
        const char* from;
        const char* to;
        RouteKind editor;
    } cases[] = {
        {650, AgendaView::day, "2025-03-11", "2025-03-11", RouteKind::sheet},
        {1024, AgendaView::week, "2025-03-10", "2025-03-16", RouteKind::dialog},
    };
    for (const C& c : cases) {
        SCOPED_TRACE(c.width);
        const bool phone = c.width < 720;
        const QString size = QString::number(c.width);
        window->resize(c.width, 800);
        kvtest::drainEvents();
        service().clearRequests();
        open();
        EXPECT_EQ(screen->state().view, c.first);
        const auto gets = calls("GET");
        ASSERT_EQ(gets.size(), 1u);
        EXPECT_EQ(gets[0].queryValue("from"), std::optional<std::string>(c.from));
        EXPECT_EQ(gets[0].queryValue("to"), std::optional<std::string>(c.to));
        shoot(u"opened-"_s + size);
        // Wider later, the view chosen stays.
        window->resize(1100, 800);
        kvtest::drainEvents();
        EXPECT_EQ(screen->state().view, c.first);
        window->resize(c.width, 800);
        kvtest::drainEvents();

        screen->setView(AgendaView::month);
        settle();
        auto* month = screen->findChild<MonthGridView*>();
        EXPECT_EQ(month->compact(), phone);
        EXPECT_EQ(month->height() == 24 + 6 * 46, phone);
        EXPECT_EQ(screen->findChild<AgendaDayList*>(u"agendaDayList"_s)->isVisible(), phone);
        shoot(u"month-"_s + size);

        screen->createAt({QDate(2025, 3, 12), 14 * 60}, std::nullopt);
        QPointer<EventEditor> ed = editor();
        ASSERT_TRUE(ed);
        nav->finishAnimations();
        kvtest::drainEvents();
        EXPECT_EQ(nav->routeOf(ed)->kind(), c.editor);
        // The sheet spans the window; the dialog keeps to the form's own width.
        EXPECT_EQ(ed->width() > 560, phone);
        shoot(u"editor-"_s + size);
        QTest::mouseClick(ed->findChild<QAbstractButton*>(u"editorClose"_s), Qt::LeftButton);
        nav->finishAnimations();
        ASSERT_TRUE(kvtest::runUntil([&] { return !ed; }));
        nav->pop();
        nav->finishAnimations();
        kvtest::drainEvents();
    }
}

// A phone's toolbar: the navigation and the title on the first row; 6 px below, the views and
// the deadlines on a row that scrolls sideways when it does not fit; the member filter 6 px
// below that. From 720 px the views go back to the toolbar's own rows.
TEST_F(AgendaScreenTest, APhoneToolbarHasTwoRowsWhoseSecondScrollsSideways)
{
    open();
    const auto find = [&](const char* name) { return screen->findChild<QWidget*>(QString::fromLatin1(name)); };
    auto* row = qobject_cast<QScrollArea*>(find("agendaPhoneRow"));
    ASSERT_NE(row, nullptr);
    QWidget* views = find("agendaViews");
    QWidget* deadlines = find("agendaDeadlines")->parentWidget();
    QWidget* member = find("agendaMember");
    const auto onScreen = [&](QWidget* w) { return QRect(w->mapTo(screen, QPoint()), w->size()); };
    for (const int width : {390, 719}) {
        window->resize(width, 800);
        kvtest::drainEvents();
        const QString at = QString::number(width);
        ASSERT_TRUE(row->isVisible()) << width;
        EXPECT_TRUE(row->widget()->isAncestorOf(views)) << width;
        EXPECT_TRUE(row->widget()->isAncestorOf(deadlines)) << width;
        EXPECT_TRUE(views->isVisible() && deadlines->isVisible()) << width;
        EXPECT_GE(views->width(), views->minimumWidth()) << width; // scrolled, never squeezed
        EXPECT_EQ(deadlines->x() - views->geometry().right() - 1, 8) << width;
        EXPECT_EQ(qobject_cast<QLabel*>(find("agendaTitle"))->font().pixelSize(), 16);
        EXPECT_FALSE(find("agendaNew")->isVisible()) << width;
        EXPECT_TRUE(find("agendaFab")->isVisible()) << width;

        QRect first;
        for (const char* name : {"agendaPrev", "agendaToday", "agendaNext", "agendaTitle"})
            first |= onScreen(find(name));
        const QRect second = onScreen(row);
        EXPECT_EQ(second.top() - first.bottom() - 1, 6) << width;
        ASSERT_TRUE(member->isVisible()) << width;
        EXPECT_EQ(member->width(), 190);
        EXPECT_EQ(onScreen(member).top() - second.bottom() - 1, 6) << width;
        EXPECT_EQ(onScreen(member).left(), second.left()) << width;

        // Wider than the window, the row scrolls to show its end whole; it starts at the views.
        QScrollBar* bar = row->horizontalScrollBar();
        const int needed = row->widget()->minimumSizeHint().width();
        EXPECT_EQ(bar->maximum() > 0, needed > row->viewport()->width()) << width;
        if (width == 390) {
            EXPECT_GT(bar->maximum(), 0);
        }
        EXPECT_EQ(views->mapTo(row->viewport(), QPoint()).x(), 0) << width;
        shoot(u"toolbar-"_s + at);
        bar->setValue(bar->maximum());
        kvtest::drainEvents();
        const QRect end(deadlines->mapTo(row->viewport(), QPoint()), deadlines->size());
        EXPECT_TRUE(row->viewport()->rect().contains(end)) << width;
        if (bar->maximum() > 0)
            shoot(u"toolbar-"_s + at + u"-scrolled"_s);
        bar->setValue(0);
        if (bar->maximum() > 0) {
            // A mouse's wheel turned down over the row moves it sideways.
            const QPointF inside(row->viewport()->rect().center());
            QWheelEvent wheel(inside, row->viewport()->mapToGlobal(inside), QPoint(), QPoint(0, -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(row->viewport(), &wheel);
            EXPECT_GT(bar->value(), 0) << width;
            bar->setValue(0);
        }
    }
    window->resize(720, 800);
    kvtest::drainEvents();
    EXPECT_FALSE(row->isVisible());
    EXPECT_FALSE(row->widget()->isAncestorOf(views));
    EXPECT_TRUE(views->isVisible());
    EXPECT_TRUE(deadlines->isVisible());
    EXPECT_TRUE(member->isVisible());
    EXPECT_EQ(qobject_cast<QLabel*>(find("agendaTitle"))->font().pixelSize(), 18);
}

// The toolbar is one band in every layout: the surface colour with the line colour's rule along
// its bottom, 8 px above and below its controls, 6 px at its sides on a phone and 14 px
// otherwise. From 960 px the sidebar stands beside it, and its one row leads with today and
// ends with the views. The loading bar's 2 px stay between it and the view, loading or not.
TEST_F(AgendaScreenTest, TheToolbarIsABandOnTheSurfaceBesideTheSidebar)
{
    open();
    const auto find = [&](const char* name) { return screen->findChild<QWidget*>(QString::fromLatin1(name)); };
    QWidget* band = find("agendaToolbar");
    ASSERT_NE(band, nullptr);
    QWidget* sidebar = find("agendaSidebar");
    QWidget* loadingBar = find("agendaLoading");
    const struct {
        int width;
        int side;
        bool sidebar;
        int titleSize;
        bool words; // the views name themselves, else their icons alone
    } cases[] = {{390, 6, false, 16, true},
                 {719, 6, false, 16, true},
                 {720, 14, false, 18, true},
                 {1024, 14, true, 21, false},
                 {1280, 14, true, 21, true}};
    for (const auto& c : cases) {
        window->resize(c.width, 800);
        kvtest::drainEvents();
        const QString at = QString::number(c.width);
        ASSERT_TRUE(band->isVisible()) << c.width;
        EXPECT_EQ(sidebar->isVisible(), c.sidebar) << c.width;
        // Beside the sidebar, both under the title bar; without it the band spans the screen.
        const QRect place(band->mapTo(screen, QPoint()), band->size());
        EXPECT_EQ(place.left(), c.sidebar ? sidebar->geometry().right() + 1 : 0) << c.width;
        EXPECT_EQ(place.right(), screen->width() - 1) << c.width;
        if (c.sidebar) {
            EXPECT_EQ(sidebar->geometry().top(), place.top()) << c.width;
        }
        QRect controls;
        for (QWidget* child : band->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child->isVisibleTo(band))
                controls |= child->geometry();
        EXPECT_EQ(controls.left(), c.side) << c.width;
        EXPECT_EQ(band->width() - controls.right() - 1, c.side) << c.width;
        EXPECT_EQ(controls.top(), 8) << c.width;
        EXPECT_EQ(band->height() - controls.bottom() - 1, 8 + 1) << c.width; // the rule below the 8 px
        EXPECT_EQ(qobject_cast<QLabel*>(find("agendaTitle"))->font().pixelSize(), c.titleSize) << c.width;
        const QRect today(find("agendaToday")->mapTo(band, QPoint()), find("agendaToday")->size());
        const QRect prev(find("agendaPrev")->mapTo(band, QPoint()), find("agendaPrev")->size());
        const QRect views(find("agendaViews")->mapTo(band, QPoint()), find("agendaViews")->size());
        auto* viewSwitch = qobject_cast<SegmentedControl*>(find("agendaViews"));
        EXPECT_EQ(viewSwitch->iconsOnly(), !c.words) << c.width;
        EXPECT_GE(viewSwitch->width(), viewSwitch->sizeHint().width()) << c.width;
        if (c.sidebar) {
            EXPECT_EQ(prev.left() - today.right() - 1, 8) << c.width;
            EXPECT_EQ(views.right(), band->width() - c.side - 1) << c.width; // on the title's row
            EXPECT_TRUE(views.intersects(QRect(0, today.top(), band->width(), today.height()))) << c.width;
        } else {
            EXPECT_LT(prev.left(), today.left()) << c.width;
        }
        // The loading bar's room, then the view.
        EXPECT_EQ(find("agendaViewStack")->mapTo(screen, QPoint()).y(), place.bottom() + 1 + 2) << c.width;
        EXPECT_EQ(loadingBar->mapTo(screen, QPoint()).y(), place.bottom() + 1) << c.width;
        EXPECT_EQ(loadingBar->height(), 2) << c.width;
        for (const QString& theme : {u"papier"_s, u"encre"_s}) {
            useTheme(theme);
            kvtest::drainEvents();
            const QImage picture = band->grab().toImage();
            EXPECT_EQ(picture.pixelColor(c.side / 2, 2).rgb(), Palette::current().surface().rgb()) << c.width;
            EXPECT_EQ(picture.pixelColor(band->width() / 2, band->height() - 1).rgb(),
                      Palette::current().border().rgb())
                << c.width;
            EXPECT_EQ(picture.pixelColor(band->width() / 2, band->height() - 2).rgb(),
                      Palette::current().surface().rgb())
                << c.width;
        }
        useTheme(u"papier"_s);
        shoot(u"band-"_s + at);
    }
    // A load starting or ending moves nothing.
    const int viewTop = find("agendaViewStack")->mapTo(screen, QPoint()).y();
    screen->shift(1);
    screen->layout()->activate();
    ASSERT_TRUE(screen->loading());
    EXPECT_TRUE(loadingBar->isVisibleTo(screen));
    EXPECT_EQ(find("agendaViewStack")->mapTo(screen, QPoint()).y(), viewTop);
    settle();
    EXPECT_FALSE(loadingBar->isVisibleTo(screen));
    EXPECT_EQ(find("agendaViewStack")->mapTo(screen, QPoint()).y(), viewTop);
}

// Each phone list, scrolled to its end, shows its last card whole and clear of the floating
// new-event button that stands over the list's bottom right corner.
TEST_F(AgendaScreenTest, OnAPhoneEveryListScrollsItsLastCardClearOfTheNewEventButton)
{
    open();
    QWidget* fab = screen->findChild<QWidget*>(u"agendaFab"_s);
    struct Case {
        AgendaView view;
        const char* list; // the list view's name
    };
    const Case cases[] = {
        {AgendaView::month, "agendaList"}, {AgendaView::week, "agendaWeekList"}, {AgendaView::list, "agendaList"}};
    for (const int width : {390, 719}) {
        window->resize(width, 800);
        kvtest::drainEvents();
        for (const Case& c : cases) {
            screen->setView(c.view);
            settle();
            // The month's day list is the one under the small grid; the list view has its own.
            AgendaListView* list = nullptr;
            for (auto* candidate : screen->findChildren<AgendaListView*>(QString::fromLatin1(c.list)))
                if (candidate->isVisible())
                    list = candidate;
            ASSERT_NE(list, nullptr) << width << ' ' << c.list;
            ASSERT_FALSE(list->rows().empty()) << width << ' ' << c.list;
            auto* scroll = qobject_cast<QScrollArea*>(list->parentWidget()->parentWidget());
            ASSERT_NE(scroll, nullptr);
            EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0) << width << ' ' << c.list; // longer than its area
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            kvtest::drainEvents();
            ASSERT_TRUE(fab->isVisible());
            const QRect card = list->rowBox(list->rows().back()).toAlignedRect();
            const QRect onScreen(list->mapTo(screen, card.topLeft()), card.size());
            const QRect viewport(scroll->viewport()->mapTo(screen, QPoint()), scroll->viewport()->size());
            EXPECT_TRUE(viewport.contains(onScreen)) << width << ' ' << c.list;
            EXPECT_FALSE(onScreen.intersects(fab->geometry())) << width << ' ' << c.list;
        }
    }
    // A wide window's list of 60 days scrolls to its last card too.
    window->resize(1400, 500);
    kvtest::drainEvents();
    screen->setView(AgendaView::list);
    settle();
    auto* list = screen->findChild<QScrollArea*>(u"agendaListScroll"_s);
    ASSERT_NE(list, nullptr);
    auto* view = qobject_cast<AgendaListView*>(list->widget());
    ASSERT_FALSE(view->rows().empty());
    EXPECT_GT(list->verticalScrollBar()->maximum(), 0);
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    kvtest::drainEvents();
    const QRect last = view->rowBox(view->rows().back()).toAlignedRect();
    EXPECT_TRUE(list->viewport()->rect().contains(QRect(view->mapTo(list->viewport(), last.topLeft()), last.size())));
}

TEST_F(AgendaScreenTest, UnderElevenHundredPixelsAMonthDayOpensItsSheet)
{
    open();
    screen->setView(AgendaView::month);
    settle();
    auto* month = screen->findChild<MonthGridView*>();
    // Under a cell's chips, where a click is the day's.
    const auto dayOf = [&](int cell) { return (month->cellRect(cell).bottomLeft() + QPointF(20, -3)).toPoint(); };
    // 1100 px and more: the click only selects.
    QTest::mouseClick(month, Qt::LeftButton, {}, dayOf(16));
    kvtest::drainEvents();
    EXPECT_EQ(screen->state().selectedDay, QDate(2025, 3, 12));
    EXPECT_EQ(nav->topmost(), nav->routeOf(screen));

    window->resize(1024, 800);
    kvtest::drainEvents();
    QTest::mouseClick(month, Qt::LeftButton, {}, dayOf(15));
    nav->finishAnimations();
    kvtest::drainEvents();
    auto* sheet = kvtest::topmostOf<AgendaDaySheet>(window.get(), nav);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->height(), int(window->height() * 0.6));
    EXPECT_EQ(sheet->dayList()->day(), QDate(2025, 3, 11));
    QStringList listed;
    for (const AgendaListView::Row& row : sheet->dayList()->list()->rows())
        listed << row.item->title();
    QStringList expected;
    for (const AgendaItem& item : screen->state().itemsOn(screen->items(), QDate(2025, 3, 11)))
        expected << item.title();
    EXPECT_FALSE(listed.isEmpty());
    EXPECT_EQ(listed, expected);
    shoot(u"day-sheet"_s);
    // Its add button closes it, then the editor opens on that day.
    QTest::mouseClick(sheet->findChild<QAbstractButton*>(u"agendaDayListAdd"_s), Qt::LeftButton);
    nav->finishAnimations();
    kvtest::drainEvents();
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(editor()->form().date, QDate(2025, 3, 11));
    EXPECT_EQ(nav->depth(), 2); // the screen and the editor: the sheet has gone
}

TEST_F(AgendaScreenTest, PicturesOfTheOtherViews)
{
    if (shotDir().isEmpty())
        GTEST_SKIP() << "KV_SHOT_DIR not set";
    open();
    screen->setView(AgendaView::day);
    settle();
    shoot(u"day"_s);
    screen->setView(AgendaView::month);
    settle();
    shoot(u"month"_s);
    screen->setView(AgendaView::team);
    settle();
    shoot(u"team"_s);
    screen->setView(AgendaView::list);
    settle();
    shoot(u"list"_s);
    std::optional<AgendaItem> guests;
    for (const AgendaItem& item : screen->items())
        if (item.title() == u"Bilan annuel")
            guests = item;
    ASSERT_TRUE(guests);
    screen->openItem(*guests);
    EventEditor* ed = editor();
    ASSERT_NE(ed, nullptr);
    QTest::keyClicks(ed->findChild<QLineEdit*>(u"editorAttendeeInput"_s), u"nouveau@client.be "_s);
    shoot(u"editor-existing"_s);
}

} // namespace
