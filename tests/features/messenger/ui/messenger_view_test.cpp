// The dossier's messenger against the test service: the seeded thread and its older pages,
// a send with a mention, a reply and two files, a refused send that keeps everything, what
// people typed shown as typed, handled marks hidden, the light over files being filed, and
// pictures of the screens.
#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <functional>
#include <map>

#include <httplib.h>

#include "features/messenger/logic/filing_pending.h"
#include "features/messenger/logic/messenger_records.h"
#include "features/messenger/ui/messenger_avatar.h"
#include "features/messenger/ui/messenger_bubble.h"
#include "features/messenger/ui/messenger_class_choice.h"
#include "features/messenger/ui/messenger_dossier_pane.h"
#include "features/messenger/ui/messenger_drop_overlay.h"
#include "features/messenger/ui/messenger_filing_chip.h"
#include "features/messenger/ui/messenger_filing_sweep.h"
#include "features/messenger/ui/messenger_inbox_button.h"
#include "features/messenger/ui/messenger_inbox_screen.h"
#include "features/messenger/ui/messenger_list_row.h"
#include "features/messenger/ui/messenger_picture_viewer.h"
#include "features/messenger/ui/messenger_thread_view.h"
#include "features/messenger/ui/messenger_tips_band.h"
#include "features/messenger/ui/soft_reveal.h"
#include "kit/controls/label_elider.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/motion.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/dialogs/document_preview_panel.h"
#include "kit/dialogs/pdf_view.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "services/endpoints/cloud.h"
#include "support/fake_clock.h"
#include "support/kept_colours.h"
#include "support/memory_secret_store.h"
#include "support/navigator_window.h"
#include "support/run_task.h"
#include "support/screen_theme.h"
#include "support/test_service_fixture.h"
#include "support/text_limit_check.h"
#include "support/wait.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

class MessengerViewTest : public kvtest::TestServiceTest {
protected:
    void SetUp() override
    {
        AppLocale::instance().code.set(u"fr"_s);
        api =
            std::make_unique<ApiClient>(ApiClient::dioFor(baseUrl().chopped(3)), prefs, store, identity, adminToken());
        nav = kvtest::showNavigatorWindow(window, QSize(1100, 760));
    }
    void TearDown() override
    {
        window.reset();
        // What was made again and waits for its deletion (file chips with their tickers) goes
        // while the test's clock still stands.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        kvtest::drainEvents();
    }

    QString company() const { return QString::fromStdString(seed().dossiers.at(0).publicToken); }

    MessengerDossierPane* openPane() { return openPaneOf(*api, company()); }
    // The pane of a dossier, once its conversation has loaded or failed.
    MessengerDossierPane* openPaneOf(ApiClient& client, const QString& token)
    {
        auto* pane = new MessengerDossierPane(
            client, {.company = DossierToken{token}, .dossierName = u"Dossier"_s, .tickers = clock.factory()});
        nav->open(RouteKind::page, pane, {});
        nav->finishAnimations();
        EXPECT_TRUE(kvtest::runUntil([&] { return loaded(pane->threadView()); }));
        settle();
        return pane;
    }
    bool loaded(MessengerThreadView* view)
    {
        return view
               && (!view->findChildren<MessengerBubble*>().isEmpty()
                   || !view->findChild<QLabel*>(u"messengerError"_s)->text().isEmpty());
    }
    void settle()
    {
        for (int i = 0; i < 3; ++i) {
            kvtest::runUntil([&] { return api->httpClient()->inFlight() == 0; });
            kvtest::drainEvents();
        }
    }
    QString makeFile(const QString& name, const QByteArray& bytes)
    {
        QFile f(files.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return f.fileName();
    }
    // A message of the client company, as another member of the conversation writes it.
    std::int64_t postAsClient(const std::string& text)
    {
        const QUrl url(baseUrl());
        httplib::Client client(url.host().toStdString(), url.port());
        const auto answer =
            client.Post("/__control/messenger", Json{{"company", company().toStdString()}, {"message", text}}.dump(),
                        "application/json");
        EXPECT_TRUE(answer && answer->status == 200);
        return answer ? Json::parse(answer->body).value("id", std::int64_t{0}) : 0;
    }
    // Sends a message of the user's with these files (made empty); gives its id, 0 if it failed.
    std::int64_t sendFiles(MessengerThreadView* view, const QString& text, const QStringList& names)
    {
        const std::int64_t before = view->thread().lastId();
        std::vector<PickedFile> picked;
        for (const QString& name : names)
            picked.push_back({.name = name, .path = makeFile(name, "%PDF-1.4")});
        view->addDropped(std::move(picked));
        if (!kvtest::runUntil([&] { return view->attachments().pending().size() == std::size_t(names.size()); }))
            return 0;
        view->findChild<QPlainTextEdit*>(u"messengerInput"_s)->setPlainText(text);
        view->findChild<QPushButton*>(u"messengerSend"_s)->click();
        if (!kvtest::runUntil([&] { return view->thread().lastId() > before; }))
            return 0;
        settle();
        return view->thread().lastId();
    }
    std::string messagesPath() const { return "/v1/companies/" + company().toStdString() + "/messenger/messages"; }
    // How many messages of the conversation the service holds with this text.
    int storedWith(const QString& text)
    {
        auto thread = kvtest::run(api->messenger().messengerThread(DossierToken{company()}, std::nullopt));
        int n = 0;
        if (thread.value)
            for (const Json& m : messenger::objects(*thread.value, "messages"))
                n += messenger::text(m, "message") == text ? 1 : 0;
        return n;
    }
    // The inbox of a firm with `count` dossiers ("d0", "d1", ...), once its rows show.
    MessengerInboxScreen* openLongInbox(int count)
    {
        Json items = Json::array();
        for (int i = 0; i < count; ++i)
            items.push_back({{"company", "d" + std::to_string(i)},
                             {"name", "Dossier " + std::to_string(i)},
                             {"unread", i % 7 == 0 ? 2 : 0},
                             {"last_message", {{"message", "Bonjour"}, {"created_at", "2024-11-02T09:30:00Z"}}}});
        service().forceAnswer("/v1/messenger/inbox",
                              {.status = 200, .body = Json{{"enabled", true}, {"items", items}}});
        auto* inbox = new MessengerInboxScreen(*api, nullptr, std::nullopt, QString(), clock.factory());
        nav->open(RouteKind::page, inbox, {});
        nav->finishAnimations();
        if (!kvtest::runUntil([&] { return !inbox->findChildren<MessengerListRow*>().isEmpty(); }))
            return nullptr;
        settle();
        return inbox;
    }
    static int visibleBubbles(MessengerThreadView* view)
    {
        int n = 0;
        for (auto* b : view->findChildren<MessengerBubble*>())
            n += b->isVisibleTo(view) ? 1 : 0;
        return n;
    }

    Preferences prefs;
    kvtest::MemorySecretStore store;
    DeviceIdentity identity{store, prefs};
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<QWidget> window;
    Navigator* nav = nullptr;
    kvtest::FakeClock clock;
    QTemporaryDir files;
};

// Theme `id` with motion on: the light over a pending file moves only then.
void useThemeWithMotion(const QString& id)
{
    AppPreferencesState state;
    state.themeId = id;
    state.reduceMotion = false;
    applyTheme(*qApp, state, false);
}

MessengerFilingSweep* sweepOf(QWidget* within, std::int64_t attachment)
{
    for (auto* sweep : within->findChildren<MessengerFilingSweep*>())
        if (sweep->ids() == std::vector<std::int64_t>{attachment})
            return sweep;
    return nullptr;
}

} // namespace

TEST_F(MessengerViewTest, ThreadLoadsItsNewestPageAndPagesBack)
{
    MessengerDossierPane* pane = openPane();
    MessengerThreadView* view = pane->threadView();
    EXPECT_EQ(view->findChildren<MessengerBubble*>().size(), 50);
    EXPECT_TRUE(view->thread().hasMore());
    // The bubbles already there stay the same widgets: an older page only adds.
    MessengerBubble* newest =
        view->findChild<MessengerBubble*>(u"messengerBubble-"_s + QString::number(view->thread().lastId()));
    ASSERT_NE(newest, nullptr);
    view->findChild<QPushButton*>(u"messengerLoadOlder"_s)->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return view->thread().messages().size() == 100; }));
    settle();
    EXPECT_EQ(view->findChildren<MessengerBubble*>().size(), 100);
    EXPECT_EQ(view->findChild<MessengerBubble*>(u"messengerBubble-"_s + QString::number(view->thread().lastId())),
              newest);
    // 130 in all: the third page holds the last 30 and there is nothing further back.
    view->findChild<QPushButton*>(u"messengerLoadOlder"_s)->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return view->thread().messages().size() == 130; }));
    EXPECT_FALSE(view->thread().hasMore());
}

// The button asking for an older page refuses a second while one comes: pressed from the
// keyboard, it keeps the keyboard once the page is in, rather than handing it to what follows.
TEST_F(MessengerViewTest, TheOlderPagesButtonKeepsTheKeyboard)
{
    MessengerDossierPane* pane = openPane();
    MessengerThreadView* view = pane->threadView();
    ASSERT_TRUE(view->thread().hasMore());
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(kvtest::runUntil([&] { return window->isActiveWindow(); }));
    auto* older = view->findChild<QPushButton*>(u"messengerLoadOlder"_s);
    older->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(kvtest::runUntil([&] { return QApplication::focusWidget() == older; }));
    QTest::keyClick(older, Qt::Key_Space);
    ASSERT_TRUE(kvtest::runUntil([&] { return view->thread().messages().size() == 100 && older->isEnabled(); }));
    settle();
    QWidget* now = QApplication::focusWidget();
    EXPECT_EQ(now, older) << "the keyboard went to "
                          << (now ? now->metaObject()->className() + std::string(" ") + now->objectName().toStdString()
                                  : std::string("nowhere"));
}

// A bubble's actions stay while the keyboard is on them, the pointer gone; they are made again
// once a message is marked handled or reopened from them, a bubble once one of its files is
// removed, and the files picked for a message once one of them is taken away: the keyboard stays
// on the action it pressed, goes to the disc or the cross of the file now in the place of the
// one taken away, of the file now last, or to the message field once no file is left.
TEST_F(MessengerViewTest, TheKeyboardStaysOnTheActionsAndCrossesItUsed)
{
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(kvtest::runUntil([&] { return window->isActiveWindow(); }));
    // The crosses of the files picked, in their order.
    const auto crosses = [](MessengerThreadView* view) {
        QList<QToolButton*> out;
        for (QToolButton* cross : view->findChildren<QToolButton*>(u"messengerPendingRemove"_s))
            if (cross->isVisibleTo(view))
                out.append(cross);
        return out;
    };
    const auto cross = [&crosses](int index) {
        return [&crosses, index](MessengerThreadView* view) -> QWidget* {
            const QList<QToolButton*> all = crosses(view);
            return index < 0 ? all.value(all.size() + index) : all.value(index);
        };
    };
    // An action or a file's disc of the newest message's bubble, under the pointer.
    const auto action = [](const QString& name, int index = 0) {
        return [name, index](MessengerThreadView* view) -> QWidget* {
            auto* bubble =
                view->findChild<MessengerBubble*>(u"messengerBubble-"_s + QString::number(view->thread().lastId()));
            QList<QToolButton*> shown;
            for (QToolButton* button : bubble ? bubble->findChildren<QToolButton*>(name) : QList<QToolButton*>())
                if (button->isVisibleTo(view))
                    shown.append(button);
            return shown.value(index);
        };
    };
    const struct Case {
        const char* name;
        QStringList sent; // the files of a message of one's own sent before
        int files;        // picked for the next message
        std::function<QWidget*(MessengerThreadView*)> control;
        std::function<QWidget*(MessengerThreadView*)> lands;
        bool pointerLeaves = false; // in place of a press
    } cases[] = {
        {"a message marked handled", {}, 0, action(u"messengerToggleHandled"_s), action(u"messengerToggleHandled"_s)},
        {"the pointer leaving the message", {}, 0, action(u"messengerReply"_s), action(u"messengerReply"_s), true},
        {"a file of a message removed",
         {u"a.pdf"_s, u"b.pdf"_s},
         0,
         action(u"messengerDeleteFile"_s),
         action(u"messengerDeleteFile"_s)},
        {"a file amid others taken away", {}, 3, cross(1), cross(1)},
        {"the last file taken away", {}, 3, cross(-1), cross(-1)},
        {"the only file taken away",
         {},
         1,
         cross(0),
         [](MessengerThreadView* view) { return view->findChild<QWidget*>(u"messengerInput"_s); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessengerThreadView* view = openPane()->threadView();
        if (!c.sent.isEmpty())
            ASSERT_NE(sendFiles(view, u"Les pièces"_s, c.sent), 0);
        std::vector<PickedFile> dropped;
        for (int i = 0; i < c.files; ++i) {
            const QString name = u"annexe-%1.pdf"_s.arg(i);
            dropped.push_back({.name = name, .path = makeFile(name, "%PDF-1.4")});
        }
        if (!dropped.empty()) {
            view->addDropped(dropped);
            ASSERT_TRUE(kvtest::runUntil([&] { return view->attachments().pending().size() == dropped.size(); }));
        }
        auto* bubble =
            view->findChild<MessengerBubble*>(u"messengerBubble-"_s + QString::number(view->thread().lastId()));
        ASSERT_TRUE(bubble);
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(bubble->mapToGlobal(QPoint(5, 5))));
        QCoreApplication::sendEvent(bubble, &enter);
        settle();
        QPointer<QWidget> used = c.control(view);
        ASSERT_TRUE(used && used->isVisible());
        used->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(kvtest::runUntil([&] { return QApplication::focusWidget() == used; }));
        if (c.pointerLeaves) {
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(bubble, &leave);
        } else {
            QTest::keyClick(used, Qt::Key_Space);
        }
        if (!c.sent.isEmpty()) {
            // A file of a message goes only once confirmed.
            AlertDialog* ask = nullptr;
            ASSERT_TRUE(kvtest::runUntil(
                [&] { return (ask = window->findChild<AlertDialog*>(u"messengerDeleteFileConfirm"_s)); }));
            nav->finishAnimations();
            QTest::keyClick(ask->findChild<QPushButton*>(u"confirm"_s), Qt::Key_Space);
            ASSERT_TRUE(kvtest::runUntil([&] {
                return messenger::objects(*view->thread().find(view->thread().lastId()), "attachments").size()
                       < std::size_t(c.sent.size());
            }));
        }
        settle();
        QWidget* now = QApplication::focusWidget();
        QWidget* expected = c.lands(view);
        ASSERT_TRUE(expected);
        EXPECT_EQ(now, expected) << "the keyboard went to "
                                 << (now ? now->metaObject()->className() + std::string(" ")
                                               + now->objectName().toStdString()
                                         : std::string("nowhere"));
        if (c.pointerLeaves) {
            // Once the keyboard moves on, the actions go as the pointer did.
            view->findChild<QWidget*>(u"messengerInput"_s)->setFocus(Qt::TabFocusReason);
            settle();
            EXPECT_EQ(c.control(view), nullptr) << "the actions stayed once the keyboard left them";
        }
        nav->pop();
        nav->finishAnimations();
    }
}

// A message the keyboard is on shows its actions, as under the pointer, and the keyboard goes on
// to them; the keyboard leaving the message lets them go. A message deleted from its own bar
// hands the keyboard to the message after it, to the one before when it was the last shown, or
// to the message field when no other is shown.
TEST_F(MessengerViewTest, TheKeyboardReachesAMessagesActionsAndOutlivesItsDeletion)
{
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(kvtest::runUntil([&] { return window->isActiveWindow(); }));
    const auto bubbleOf = [](MessengerThreadView* view, std::int64_t id) {
        return view->findChild<MessengerBubble*>(u"messengerBubble-"_s + QString::number(id));
    };
    const auto shownAction = [](MessengerBubble* bubble, const QString& name) -> QToolButton* {
        auto* button = bubble ? bubble->findChild<QToolButton*>(name) : nullptr;
        return button && button->isVisible() ? button : nullptr;
    };
    const auto named = [](QWidget* now) {
        return now ? now->metaObject()->className() + std::string(" ") + now->objectName().toStdString()
                   : std::string("nowhere");
    };
    {
        SCOPED_TRACE("the keyboard on a message");
        MessengerThreadView* view = openPane()->threadView();
        MessengerBubble* bubble = bubbleOf(view, view->thread().lastId());
        ASSERT_TRUE(bubble);
        ASSERT_EQ(shownAction(bubble, u"messengerReply"_s), nullptr);
        bubble->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(kvtest::runUntil([&] { return QApplication::focusWidget() == bubble; }));
        QToolButton* reply = nullptr;
        ASSERT_TRUE(kvtest::runUntil([&] { return (reply = shownAction(bubble, u"messengerReply"_s)); }));
        QTest::keyClick(bubble, Qt::Key_Tab);
        ASSERT_TRUE(kvtest::runUntil([&] { return QApplication::focusWidget() == reply; }))
            << "the keyboard went to " << named(QApplication::focusWidget());
        view->findChild<QWidget*>(u"messengerInput"_s)->setFocus(Qt::TabFocusReason);
        settle();
        EXPECT_EQ(shownAction(bubble, u"messengerReply"_s), nullptr) << "the actions stayed once the keyboard left";
        nav->pop();
        nav->finishAnimations();
    }
    const struct Case {
        const char* name;
        int deleted;        // which of the three messages sent
        int lands;          // which of them takes the keyboard; -1: the message field
        bool othersHandled; // every other message marked handled and hidden
    } cases[] = {
        {"a message amid others", 1, 2, false},
        {"the last message", 2, 1, false},
        {"the only message shown", 2, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessengerThreadView* view = openPane()->threadView();
        std::vector<std::int64_t> sent;
        for (int i = 0; i < 3; ++i) {
            sent.push_back(sendFiles(view, u"Message %1"_s.arg(i), {}));
            ASSERT_NE(sent.back(), 0);
        }
        if (c.othersHandled) {
            for (const Json& m : view->thread().messages())
                if (const auto id = messenger::strictId(m); id && *id != sent[std::size_t(c.deleted)])
                    view->handled().toggle(*id);
            view->handled().setHideHandled(true);
            settle();
        }
        MessengerBubble* bubble = bubbleOf(view, sent[std::size_t(c.deleted)]);
        ASSERT_TRUE(bubble && bubble->isVisible());
        bubble->setFocus(Qt::TabFocusReason);
        QToolButton* remove = nullptr;
        ASSERT_TRUE(kvtest::runUntil([&] { return (remove = shownAction(bubble, u"messengerDelete"_s)); }));
        remove->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(kvtest::runUntil([&] { return QApplication::focusWidget() == remove; }));
        QTest::keyClick(remove, Qt::Key_Space);
        AlertDialog* ask = nullptr;
        ASSERT_TRUE(
            kvtest::runUntil([&] { return (ask = window->findChild<AlertDialog*>(u"messengerDeleteConfirm"_s)); }));
        nav->finishAnimations();
        QTest::keyClick(ask->findChild<QPushButton*>(u"confirm"_s), Qt::Key_Space);
        ASSERT_TRUE(kvtest::runUntil([&] {
            return messenger::flag(*view->thread().find(sent[std::size_t(c.deleted)]), "is_deleted");
        }));
        settle();
        nav->finishAnimations();
        QWidget* expected = c.lands < 0 ? view->findChild<QWidget*>(u"messengerInput"_s)
                                        : static_cast<QWidget*>(bubbleOf(view, sent[std::size_t(c.lands)]));
        ASSERT_TRUE(expected);
        QWidget* now = QApplication::focusWidget();
        EXPECT_EQ(now, expected) << "the keyboard went to " << named(now);
        nav->pop();
        nav->finishAnimations();
    }
}

TEST_F(MessengerViewTest, SendsAMentionAReplyAndTwoFiles)
{
    MessengerDossierPane* pane = openPane();
    MessengerThreadView* view = pane->threadView();
    const std::int64_t answered = view->thread().lastId();
    view->replyTo(answered);
    view->addDropped({{.name = u"scan.png"_s, .path = makeFile(u"scan.png"_s, "PNGDATA")},
                      {.name = u"facture.pdf"_s, .path = makeFile(u"facture.pdf"_s, "%PDF-1.4")}});
    ASSERT_TRUE(kvtest::runUntil([&] { return view->attachments().pending().size() == 2; }));
    auto* input = view->findChild<QPlainTextEdit*>(u"messengerInput"_s);
    input->setPlainText(u"@Ânne Lambert voici les pièces"_s);
    service().clearRequests();
    view->findChild<QPushButton*>(u"messengerSend"_s)->click();
    const std::string path = "/v1/companies/" + company().toStdString() + "/messenger/messages";
    ASSERT_TRUE(kvtest::runUntil([&] { return !service().requestsTo(path).empty(); }));
    settle();
    const kvts::LoggedRequest sent = service().requestsTo(path).front();
    std::vector<std::string> parts;
    for (const auto& p : sent.parts)
        parts.push_back(p.name + "=" + (p.fileName.empty() ? p.content : p.fileName + ":" + p.contentType));
    // The log keeps the parts by name (their order on the wire is the client's own test).
    std::sort(parts.begin(), parts.end());
    EXPECT_EQ(parts, (std::vector<std::string>{"files[]=facture.pdf:application/pdf", "files[]=scan.png:image/png",
                                               "mentions[]=910001", "message=@Ânne Lambert voici les pièces",
                                               "reply_to_id=" + std::to_string(answered)}));
    EXPECT_TRUE(view->attachments().pending().empty());
    EXPECT_TRUE(input->toPlainText().isEmpty());
    EXPECT_GT(view->thread().lastId(), answered);
}

TEST_F(MessengerViewTest, ARefusedSendKeepsTextFilesAndReply)
{
    MessengerDossierPane* pane = openPane();
    MessengerThreadView* view = pane->threadView();
    view->replyTo(view->thread().lastId());
    view->addDropped({{.name = u"a.pdf"_s, .path = makeFile(u"a.pdf"_s, "%PDF")},
                      {.name = u"b.pdf"_s, .path = makeFile(u"b.pdf"_s, "%PDF")}});
    ASSERT_TRUE(kvtest::runUntil([&] { return view->attachments().pending().size() == 2; }));
    auto* input = view->findChild<QPlainTextEdit*>(u"messengerInput"_s);
    input->setPlainText(u"Bonjour"_s);
    const std::string path = "/v1/companies/" + company().toStdString() + "/messenger/messages";
    service().forceAnswer(path, {.status = 503, .code = "bridge_unreachable", .message = "Brevalund ne répond pas."},
                          1);
    const auto before = view->thread().messages().size();
    view->findChild<QPushButton*>(u"messengerSend"_s)->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return view->findChild<QPushButton*>(u"messengerSend"_s)->isEnabled(); }));
    settle();
    EXPECT_EQ(input->toPlainText(), u"Bonjour"_s);
    EXPECT_EQ(view->attachments().pending().size(), 2u);
    EXPECT_TRUE(view->findChild<QLabel*>(u"messengerReplyBand"_s)->isVisibleTo(view));
    EXPECT_EQ(view->thread().messages().size(), before);
}

TEST_F(MessengerViewTest, APollAfterASendBringsWhatAnotherMemberWroteJustBefore)
{
    MessengerDossierPane* pane = openPane();
    MessengerThreadView* view = pane->threadView();
    // Written in the seconds before the user's Send: a lower id than the user's message.
    const std::int64_t theirs = postAsClient("Je vous envoie la facture");
    auto* input = view->findChild<QPlainTextEdit*>(u"messengerInput"_s);
    input->setPlainText(u"Bien reçu"_s);
    view->findChild<QPushButton*>(u"messengerSend"_s)->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return input->toPlainText().isEmpty(); }));
    settle();
    EXPECT_FALSE(view->thread().contains(theirs));
    kvtest::run(view->poll());
    EXPECT_TRUE(view->thread().contains(theirs));
    EXPECT_NE(view->findChild<MessengerBubble*>(u"messengerBubble-"_s + QString::number(theirs)), nullptr);
    // Shown once, and the user's own message too.
    kvtest::run(view->poll());
    EXPECT_EQ(std::count_if(view->thread().messages().begin(), view->thread().messages().end(),
                            [](const Json& m) { return messenger::text(m, "message") == u"Bien reçu"_s; }),
              1);
}

TEST_F(MessengerViewTest, TextTypedWhileASendIsOnItsWayStays)
{
    MessengerDossierPane* pane = openPane();
    MessengerThreadView* view = pane->threadView();
    const std::int64_t first = view->thread().lastId();
    view->replyTo(first);
    auto* input = view->findChild<QPlainTextEdit*>(u"messengerInput"_s);
    input->setPlainText(u"Voici le relevé"_s);
    service().clearRequests();
    service().addDelay(messagesPath(), std::chrono::minutes(5), 1);
    view->findChild<QPushButton*>(u"messengerSend"_s)->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return !service().requestsTo(messagesPath()).empty(); }));
    // The upload takes its time: the user writes the next message meanwhile.
    input->moveCursor(QTextCursor::End);
    QTest::keyClicks(input, u" et la suite"_s);
    service().releaseDelays();
    ASSERT_TRUE(kvtest::runUntil([&] { return view->findChild<QToolButton*>(u"messengerAttach"_s)->isEnabled(); }));
    settle();
    EXPECT_EQ(input->toPlainText(), u" et la suite"_s);
    EXPECT_FALSE(view->findChild<QLabel*>(u"messengerReplyBand"_s)->isVisibleTo(view));
    EXPECT_EQ(storedWith(u"Voici le relevé"_s), 1);
}

// A language chosen while a conversation is open words its composer and search again and
// keeps what the user was typing.
TEST_F(MessengerViewTest, ALanguageChosenWhileOpenWordsTheConversationAndKeepsTheTypedText)
{
    MessengerDossierPane* pane = openPane();
    MessengerThreadView* view = pane->threadView();
    auto* input = view->findChild<QPlainTextEdit*>(u"messengerInput"_s);
    input->setPlainText(u"Voici le relevé"_s);
    const QString french = input->placeholderText();
    AppLocale::instance().code.set(u"nl"_s);
    kvtest::drainEvents();
    EXPECT_NE(input->placeholderText(), french);
    EXPECT_EQ(input->placeholderText(), Strings::of(u"messenger.placeholder"_s));
    EXPECT_EQ(view->findChild<QLineEdit*>(u"messengerSearchField"_s)->placeholderText(),
              Strings::of(u"messenger.search"_s));
    EXPECT_EQ(input->toPlainText(), u"Voici le relevé"_s);
    // The bubbles word their own parts again: the files' buttons and a deleted message.
    for (const auto* remove : view->findChildren<QToolButton*>(u"messengerDeleteFile"_s))
        EXPECT_EQ(remove->toolTip(), Strings::of(u"messenger.delete_file"_s));
    for (const auto* menu : view->findChildren<QToolButton*>(u"messengerFileMenu"_s))
        EXPECT_EQ(menu->toolTip(), Strings::of(u"mh.file_menu"_s));
    int deleted = 0;
    for (const auto* gone : view->findChildren<QLabel*>(u"messengerDeleted"_s)) {
        EXPECT_EQ(gone->text(), Strings::of(u"messenger.deleted"_s));
        ++deleted;
    }
    EXPECT_GT(deleted, 0);
    EXPECT_FALSE(view->findChildren<QToolButton*>(u"messengerDeleteFile"_s).isEmpty());
    AppLocale::instance().code.set(u"fr"_s);
    kvtest::drainEvents();
}

// At the composer's 5,000 characters a paste in the middle loses its own end, never the text
// typed after the place it went in.
TEST_F(MessengerViewTest, AnOverflowingPasteLosesItsOwnEndNotTheTextTypedBefore)
{
    MessengerDossierPane* pane = openPane();
    EXPECT_TRUE(kvtest::pasteInTheMiddleIsCut(pane->threadView()->findChild<QPlainTextEdit*>(u"messengerInput"_s)));
}

TEST_F(MessengerViewTest, AnUnreadableAnswerToASendLeavesTheComposerReady)
{
    MessengerDossierPane* pane = openPane();
    MessengerThreadView* view = pane->threadView();
    auto* input = view->findChild<QPlainTextEdit*>(u"messengerInput"_s);
    input->setPlainText(u"Bonjour"_s);
    // Not the object a send is answered with: the records refuse to read it.
    service().forceAnswer(messagesPath(), {.status = 201, .body = Json::array()}, 1);
    view->findChild<QPushButton*>(u"messengerSend"_s)->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return view->findChild<QPushButton*>(u"messengerSend"_s)->isEnabled(); }));
    EXPECT_TRUE(view->findChild<QToolButton*>(u"messengerAttach"_s)->isEnabled());
    EXPECT_EQ(input->toPlainText(), u"Bonjour"_s);
    // The user is told, in words of their language.
    MessageBar* bar = MessageBar::current(view);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->text(), Strings::of(u"error.generic"_s));
}

TEST_F(MessengerViewTest, ASendStoredDespiteItsFailureIsStoredAndOfferedOnce)
{
    enum class Then { SendAgain, Poll };
    for (const Then then : {Then::SendAgain, Then::Poll}) {
        SCOPED_TRACE(then == Then::SendAgain ? "sent again" : "polled");
        MessengerDossierPane* pane = openPane();
        MessengerThreadView* view = pane->threadView();
        const QString text = then == Then::SendAgain ? u"Le bilan est prêt"_s : u"Le bilan est signé"_s;
        auto* input = view->findChild<QPlainTextEdit*>(u"messengerInput"_s);
        input->setPlainText(text);
        service().clearRequests();
        // Stored, then the answer is lost (the connection closes, however often it is tried).
        service().dropAnswers(messagesPath());
        view->findChild<QPushButton*>(u"messengerSend"_s)->click();
        ASSERT_TRUE(kvtest::runUntil([&] { return view->findChild<QToolButton*>(u"messengerAttach"_s)->isEnabled(); }));
        settle();
        service().clearFaults();
        EXPECT_EQ(input->toPlainText(), text);
        const std::size_t tried = service().requestsTo(messagesPath()).size();
        if (then == Then::SendAgain) {
            input->setFocus();
            QTest::keyClick(input, Qt::Key_Return);
            ASSERT_TRUE(kvtest::runUntil([&] { return service().requestsTo(messagesPath()).size() == tried + 1; }));
            const auto sends = service().requestsTo(messagesPath());
            ASSERT_TRUE(sends.front().header("X-Client-Mutation-Id"));
            EXPECT_EQ(sends.back().header("X-Client-Mutation-Id"), sends.front().header("X-Client-Mutation-Id"));
            ASSERT_TRUE(kvtest::runUntil([&] { return input->toPlainText().isEmpty(); }));
            kvtest::run(view->poll());
        } else {
            kvtest::run(view->poll());
            // The thread shows it: the composer no longer offers it.
            EXPECT_TRUE(input->toPlainText().isEmpty());
            EXPECT_EQ(service().requestsTo(messagesPath()).size(), tried);
        }
        settle();
        EXPECT_EQ(storedWith(text), 1);
        EXPECT_EQ(std::count_if(view->thread().messages().begin(), view->thread().messages().end(),
                                [&](const Json& m) { return messenger::text(m, "message") == text; }),
                  1);
        nav->pop();
        nav->finishAnimations();
    }
}

TEST_F(MessengerViewTest, WhatPeopleTypeIsShownAsTyped)
{
    MessengerDossierPane* pane = openPane();
    MessengerThreadView* view = pane->threadView();
    bool found = false;
    for (auto* label : view->findChildren<QLabel*>(u"messengerText"_s)) {
        if (!label->text().contains(u"&amp;lt;b&amp;gt;"_s) && !label->text().contains(u"&lt;b&gt;"_s))
            continue;
        found = true;
        // Markup escaped: no bold, no picture fetched, and the entity stays as typed.
        EXPECT_TRUE(label->text().contains(u"&amp;amp;"_s));
        EXPECT_FALSE(label->text().contains(u"<img"_s));
        EXPECT_FALSE(label->openExternalLinks());
    }
    EXPECT_TRUE(found);
}

TEST_F(MessengerViewTest, HandledMessagesHideAndTheNoticeCountsThem)
{
    MessengerDossierPane* pane = openPane();
    MessengerThreadView* view = pane->threadView();
    const int shown = visibleBubbles(view);
    std::vector<std::int64_t> ids;
    for (const Json& m : view->thread().messages())
        if (const auto id = messenger::strictId(m); id && ids.size() < 2)
            ids.push_back(*id);
    for (const auto id : ids)
        view->toggleHandled(id);
    view->findChild<QToolButton*>(u"messengerHandledToggle"_s)->click();
    kvtest::drainEvents();
    EXPECT_EQ(visibleBubbles(view), shown - 2);
    EXPECT_EQ(view->findChild<QLabel*>(u"messengerHiddenNotice"_s)->text(),
              Strings::of(u"mh.handled_hidden_many"_s, {{u"n"_s, u"2"_s}}));
    view->findChild<QToolButton*>(u"messengerHandledToggle"_s)->click();
    for (const auto id : ids)
        view->toggleHandled(id);
}

TEST_F(MessengerViewTest, SearchJumpsToAHitOlderThanTheLoadedPages)
{
    MessengerDossierPane* pane = openPane();
    MessengerThreadView* view = pane->threadView();
    view->findChild<QToolButton*>(u"messengerSearchButton"_s)->click();
    auto* field = view->findChild<QLineEdit*>(u"messengerSearchField"_s);
    // One letter asks nothing.
    service().clearRequests();
    field->setText(u" m"_s);
    kvtest::drainEvents();
    const std::string path = "/v1/companies/" + company().toStdString() + "/messenger/search";
    EXPECT_TRUE(service().requestsTo(path).empty());
    field->setText(u"message 3 au"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return !view->findChildren<MessengerListRow*>(u"messengerHit"_s).isEmpty(); }));
    auto* hit = view->findChildren<MessengerListRow*>(u"messengerHit"_s).front();
    QTest::mouseClick(hit, Qt::LeftButton);
    // The third message is two pages back: the jump loads them, then shows the thread again.
    ASSERT_TRUE(kvtest::runUntil([&] { return view->thread().messages().size() == 130; }));
    settle();
    EXPECT_FALSE(view->findChild<QScrollArea*>(u"messengerHits"_s)->isVisibleTo(view));
    EXPECT_FALSE(field->isVisibleTo(view));
}

TEST_F(MessengerViewTest, AJumpWaitsForAnOlderPageAlreadyOnItsWay)
{
    MessengerDossierPane* pane = openPane();
    MessengerThreadView* view = pane->threadView();
    view->findChild<QToolButton*>(u"messengerSearchButton"_s)->click();
    view->findChild<QLineEdit*>(u"messengerSearchField"_s)->setText(u"message 3 au"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return !view->findChildren<MessengerListRow*>(u"messengerHit"_s).isEmpty(); }));
    // The reader had scrolled up: a page is asked for when the hit is pressed.
    view->findChild<QPushButton*>(u"messengerLoadOlder"_s)->click();
    QTest::mouseClick(view->findChildren<MessengerListRow*>(u"messengerHit"_s).front(), Qt::LeftButton);
    ASSERT_TRUE(kvtest::runUntil([&] { return view->thread().messages().size() == 130; }));
    settle();
    EXPECT_FALSE(view->findChild<QScrollArea*>(u"messengerHits"_s)->isVisibleTo(view));
}

TEST_F(MessengerViewTest, APendingFilingIsFollowedToItsEnd)
{
    using namespace std::chrono_literals;
    useThemeWithMotion(u"papier"_s);
    MessengerDossierPane* pane = openPane();
    MessengerThreadView* view = pane->threadView();
    MessengerFilingChip* chip = nullptr;
    for (auto* c : view->findChildren<MessengerFilingChip*>())
        if (c->watch().watching())
            chip = c;
    ASSERT_NE(chip, nullptr);
    QPointer<MessengerFilingChip> watched(chip);
    const auto shown = [&] {
        return watched ? watched->findChild<QLabel*>(u"messengerFilingText"_s)->text() : QString();
    };
    EXPECT_EQ(shown(), Strings::of(u"messenger.filing_step_reading"_s));
    // The light moves over the file while it is pending, its last step included.
    QPointer<MessengerFilingSweep> sweep(sweepOf(view, chip->watch().attachmentId()));
    ASSERT_TRUE(sweep);
    EXPECT_TRUE(view->filingPending()->contains(chip->watch().attachmentId()));
    EXPECT_TRUE(sweep->running());
    const auto step = [&](std::chrono::milliseconds by, const QString& expected) {
        clock.advance(by);
        return kvtest::runUntil([&] { return shown() == expected; });
    };
    EXPECT_TRUE(step(3s, Strings::of(u"messenger.filing_step_analysing"_s)));
    // Ended: the last step stays a moment, then the folder shows and the watch stops.
    EXPECT_TRUE(step(3s, Strings::of(u"messenger.filing_step_filing"_s)));
    EXPECT_TRUE(sweep->running()) << "the light stops with the last step, not before";
    EXPECT_TRUE(step(750ms, Strings::of(u"messenger.filing_filed"_s, {{u"name"_s, u"Achats"_s}})));
    EXPECT_FALSE(watched->watch().watching());
    EXPECT_FALSE(view->filingPending()->contains(watched->watch().attachmentId()));
    EXPECT_FALSE(sweep->active());
    EXPECT_FALSE(sweep->running());
    // Other pending filings of the thread keep their own watch: only requests naming this
    // one's attachment count.
    const std::string attachment = std::to_string(watched->watch().attachmentId());
    const auto askedForIt = [&] {
        for (const auto& r : service().requestsTo("/v1/companies/" + company().toStdString() + "/messenger/filings"))
            for (const auto& item : r.query)
                if (item.key == "ids" && item.value)
                    for (const QString& id : QString::fromStdString(*item.value).split(u','))
                        if (id.toStdString() == attachment)
                            return true;
        return false;
    };
    service().clearRequests();
    clock.advance(9s);
    kvtest::drainEvents();
    EXPECT_FALSE(askedForIt());
}

// The light over a file follows the pending set: on while one of its ids is in it and
// animations are on, its animation stopped otherwise; the pointer goes through it to the file.
TEST(MessengerFilingSweepTest, FollowsThePendingSetAndLetsThePointerThrough)
{
    useThemeWithMotion(u"papier"_s);
    messenger::FilingPending pending;
    QWidget window;
    window.resize(320, 120);
    auto* column = new QVBoxLayout(&window);
    auto* file = new QLabel(u"facture.pdf"_s);
    file->setMinimumSize(240, 60);
    auto* sweep = new MessengerFilingSweep(file, {41}, &pending, &window);
    column->addWidget(sweep);
    auto* bare = new MessengerFilingSweep(new QLabel(u"sans id"_s), {}, &pending, &window);
    column->addWidget(bare);
    window.show();
    kvtest::drainEvents();
    auto* light = sweep->findChild<QWidget*>(u"messengerFilingSweepLight"_s);
    ASSERT_NE(light, nullptr);
    const int self = 0, other = 0; // two filing lines
    struct Step {
        const char* what;
        const void* line;
        std::int64_t id;
        bool pending;
        bool active;
    };
    const std::vector<Step> steps{
        {"another file pending", &other, 52, true, false},
        {"its own file pending", &self, 41, true, true},
        {"the other file filed", &other, 52, false, true},
        {"its own file filed", &self, 41, false, false},
        {"pending again (a correction asked for a new analysis)", &self, 41, true, true},
    };
    for (const Step& s : steps) {
        pending.set(s.line, s.id, s.pending);
        EXPECT_EQ(sweep->active(), s.active) << s.what;
        EXPECT_EQ(sweep->running(), s.active) << s.what;
        EXPECT_EQ(light->isVisible(), s.active) << s.what;
        EXPECT_FALSE(bare->active()) << s.what << ": a file without an id is never watched";
    }
    // On: the light lies over the whole file, and a press goes to the file beneath it.
    EXPECT_EQ(light->geometry(), sweep->rect());
    EXPECT_EQ(sweep->childAt(sweep->rect().center()), file);
    // The band moves: the animation's value changes as time passes.
    const double first = sweep->progress();
    EXPECT_TRUE(kvtest::runUntil([&] { return sweep->progress() != first; }));
    pending.release(&self);
    EXPECT_FALSE(sweep->running());
    // The desktop asks for no animations: nothing is drawn, whatever is pending.
    Motion::setPlatformRequests(true, false);
    pending.set(&self, 41, true);
    EXPECT_FALSE(sweep->active());
    EXPECT_FALSE(light->isVisible());
    Motion::setPlatformRequests(false, false);
    pending.release(&self);
    pending.set(&other, 41, true);
    EXPECT_TRUE(sweep->active()) << "the next change finds animations on again";
}

// The light held halfway over the pending files of the thread (a picture, a PDF), in both themes.
TEST_F(MessengerViewTest, PicturesOfTheLightOverPendingFiles)
{
    const QString dir = shotDir();
    if (dir.isEmpty())
        GTEST_SKIP() << "KV_SHOT_DIR not set";
    QDir().mkpath(dir);
    for (const QString& theme : {u"papier"_s, u"encre"_s}) {
        useThemeWithMotion(theme);
        MessengerDossierPane* pane = openPane();
        kvtest::runUntil([&] {
            for (auto* picture : pane->findChildren<QLabel*>(u"messengerPicture"_s))
                if (picture->isVisibleTo(pane))
                    return true;
            return false;
        });
        kvtest::drainEvents();
        std::map<QString, MessengerFilingSweep*> shown; // one of each kind
        for (auto* sweep : pane->findChildren<MessengerFilingSweep*>()) {
            if (!sweep->active())
                continue;
            const bool picture = sweep->findChild<QLabel*>(u"messengerPicture"_s)
                                 && sweep->findChild<QLabel*>(u"messengerPicture"_s)->isVisibleTo(sweep);
            shown.emplace(picture ? u"picture"_s : u"file"_s, sweep);
        }
        ASSERT_TRUE(shown.contains(u"file"_s)) << "no pending file in the thread";
        if (!shown.contains(u"picture"_s)) {
            // None of the pictures in sight is pending: one of them, shown alone under the light.
            QLabel* seeded = nullptr;
            for (auto* picture : pane->findChildren<QLabel*>(u"messengerPicture"_s))
                if (picture->isVisibleTo(pane))
                    seeded = picture;
            ASSERT_NE(seeded, nullptr);
            QWidget host;
            paintAsScreen(host, Palette::current());
            auto* column = new QVBoxLayout(&host);
            auto* picture = new QLabel;
            picture->setPixmap(seeded->pixmap());
            messenger::FilingPending pending;
            auto* sweep = new MessengerFilingSweep(picture, {1}, &pending, &host);
            column->addWidget(sweep, 0, Qt::AlignLeft);
            host.show();
            pending.set(&host, 1, true);
            kvtest::drainEvents();
            EXPECT_TRUE(sweep->running());
            sweep->holdAt(0.5);
            kvtest::savePicture(host.grab(), dir + u"/messenger-filing-sweep-picture-"_s + theme + u".png"_s);
        }
        for (const auto& [kind, sweep] : shown) {
            EXPECT_TRUE(sweep->running());
            QWidget* bubble = sweep;
            while (bubble && !qobject_cast<MessengerBubble*>(bubble))
                bubble = bubble->parentWidget();
            ASSERT_NE(bubble, nullptr);
            for (QWidget* up = bubble; up; up = up->parentWidget())
                if (auto* scroll = qobject_cast<QScrollArea*>(up)) {
                    scroll->ensureWidgetVisible(bubble, 0, 0);
                    break;
                }
            kvtest::drainEvents();
            sweep->holdAt(0.5);
            const QRect area(bubble->mapTo(window.get(), QPoint(0, 0)), bubble->size());
            kvtest::savePicture(window->grab(area.intersected(window->rect())),
                                dir + u"/messenger-filing-sweep-"_s + kind + u"-"_s + theme + u".png"_s);
        }
        nav->pop();
        nav->finishAnimations();
    }
}

TEST_F(MessengerViewTest, DeletingAnOwnMessageAsksFirstThenShowsItDeleted)
{
    MessengerDossierPane* pane = openPane();
    MessengerThreadView* view = pane->threadView();
    std::int64_t own = 0;
    for (const Json& m : view->thread().messages())
        if (messenger::flag(m, "is_mine") && !messenger::flag(m, "is_deleted"))
            own = m.at("id").get<std::int64_t>();
    ASSERT_NE(own, 0);
    const auto answer = [&](const QString& button) {
        view->deleteMessage(own);
        AlertDialog* ask = nullptr;
        EXPECT_TRUE(
            kvtest::runUntil([&] { return (ask = window->findChild<AlertDialog*>(u"messengerDeleteConfirm"_s)); }));
        ask->findChild<QPushButton*>(button)->click();
        EXPECT_TRUE(
            kvtest::runUntil([&] { return window->findChild<AlertDialog*>(u"messengerDeleteConfirm"_s) == nullptr; }));
        settle();
    };
    answer(u"cancel"_s);
    EXPECT_FALSE(messenger::flag(*view->thread().find(own), "is_deleted"));
    answer(u"confirm"_s);
    EXPECT_TRUE(messenger::flag(*view->thread().find(own), "is_deleted"));
    auto* bubble = view->findChild<MessengerBubble*>(u"messengerBubble-"_s + QString::number(own));
    ASSERT_NE(bubble, nullptr);
    ASSERT_TRUE(kvtest::runUntil([&] { return bubble->findChild<QLabel*>(u"messengerDeleted"_s) != nullptr; }));
    // Neither its text nor its files stay.
    EXPECT_EQ(bubble->findChildren<QLabel*>(u"messengerText"_s).size(), 0);
}

// The files of the user's own messages in a conversation they may write in carry a remove
// disc over their box's top-right corner (the more-actions button stepping aside for it); a
// received file and a reader's own file carry none.
TEST_F(MessengerViewTest, OnlyOwnFilesOfAWriterCarryTheRemoveDisc)
{
    MessengerThreadView* view = openPane()->threadView();
    const std::int64_t own = sendFiles(view, u"Les pièces"_s, {u"a.pdf"_s, u"b.pdf"_s});
    ASSERT_NE(own, 0);
    const auto discsOf = [&](MessengerThreadView* v, std::int64_t id) {
        auto* bubble = v->findChild<MessengerBubble*>(u"messengerBubble-"_s + QString::number(id));
        return bubble ? bubble->findChildren<QToolButton*>(u"messengerDeleteFile"_s) : QList<QToolButton*>();
    };
    const QList<QToolButton*> discs = discsOf(view, own);
    ASSERT_EQ(discs.size(), 2);
    for (QToolButton* disc : discs) {
        QWidget* box = disc->parentWidget();
        EXPECT_EQ(disc->geometry(),
                  QRect(box->width() - MessengerBubble::kRemoveFileInset - MessengerBubble::kRemoveFile,
                        MessengerBubble::kRemoveFileInset, MessengerBubble::kRemoveFile, MessengerBubble::kRemoveFile));
        EXPECT_EQ(box->layout()->contentsMargins().right(), MessengerBubble::kFileMenuBesideRemove);
        EXPECT_EQ(disc->toolTip(), Strings::of(u"messenger.delete_file"_s));
        EXPECT_TRUE(disc->isVisibleTo(view));
    }
    // Another's file: no disc, and its more-actions button keeps the box's right edge.
    const auto withFiles = [](MessengerThreadView* v, bool mine) -> std::int64_t {
        for (const Json& m : v->thread().messages())
            if (messenger::flag(m, "is_mine") == mine && !messenger::objects(m, "attachments").empty())
                return m.at("id").get<std::int64_t>();
        return 0;
    };
    const std::int64_t received = withFiles(view, false);
    ASSERT_NE(received, 0);
    EXPECT_TRUE(discsOf(view, received).isEmpty());
    auto* bubble = view->findChild<MessengerBubble*>(u"messengerBubble-"_s + QString::number(received));
    ASSERT_NE(bubble, nullptr);
    auto* menu = bubble->findChild<QToolButton*>(u"messengerFileMenu"_s);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->parentWidget()->layout()->contentsMargins().right(), 0);
    if (const QString dir = shotDir(); !dir.isEmpty()) {
        QDir().mkpath(dir);
        for (const QString& theme : {u"papier"_s, u"encre"_s}) {
            useTheme(theme);
            kvtest::drainEvents();
            auto* mine = view->findChild<MessengerBubble*>(u"messengerBubble-"_s + QString::number(own));
            ASSERT_NE(mine, nullptr);
            // Under the pointer, as the more-actions buttons show beside the discs.
            QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(mine->mapToGlobal(QPoint(5, 5))));
            QCoreApplication::sendEvent(mine, &enter);
            kvtest::drainEvents();
            const QRect place(mine->mapTo(window.get(), QPoint(0, 0)), mine->size());
            EXPECT_TRUE(kvtest::savePicture(window->grab(place.adjusted(-16, -16, 16, 16)),
                                            dir + u"/messenger-remove-file-"_s + theme + u".png"_s));
        }
        useTheme(u"papier"_s);
    }
    nav->pop();
    nav->finishAnimations();
    // A reader's own file: they may not write, so nothing is offered.
    ApiClient reader(ApiClient::dioFor(baseUrl().chopped(3)), prefs, store, identity,
                     tokenFor(seed().collaborator.email));
    MessengerThreadView* readOnly = openPaneOf(reader, company())->threadView();
    ASSERT_FALSE(readOnly->canWrite());
    const std::int64_t readersOwn = withFiles(readOnly, true);
    ASSERT_NE(readersOwn, 0);
    EXPECT_TRUE(discsOf(readOnly, readersOwn).isEmpty());
}

// Removing a file asks the conversation's question first; cancelled, nothing is sent. Confirmed,
// the service is asked and the message loses that file in place (the dossiers' list is not
// read again); a message of files alone losing its last reads as deleted. A refusal of the
// service shows its message and changes nothing.
TEST_F(MessengerViewTest, RemovingAnOwnFileAsksFirstAndTakesItOffInPlace)
{
    MessengerDossierPane* pane = openPane();
    MessengerThreadView* view = pane->threadView();
    const std::int64_t worded = sendFiles(view, u"Les pièces"_s, {u"a.pdf"_s, u"b.pdf"_s});
    const std::int64_t bare = sendFiles(view, QString(), {u"seul.pdf"_s});
    ASSERT_NE(worded, 0);
    ASSERT_NE(bare, 0);
    const auto filesOf = [&](std::int64_t id) {
        std::vector<std::int64_t> out;
        for (const Json& f : messenger::objects(*view->thread().find(id), "attachments"))
            out.push_back(f.at("id").get<std::int64_t>());
        return out;
    };
    const auto bubbleOf = [&](std::int64_t id) {
        return view->findChild<MessengerBubble*>(u"messengerBubble-"_s + QString::number(id));
    };
    const std::string messenger = "/v1/companies/" + company().toStdString() + "/messenger";
    // Presses the disc of file `index` of message `id` and answers the question with `button`.
    const auto answer = [&](std::int64_t id, int index, const QString& button) {
        const auto discs = bubbleOf(id)->findChildren<QToolButton*>(u"messengerDeleteFile"_s);
        ASSERT_GT(discs.size(), index);
        service().clearRequests();
        discs[index]->click();
        AlertDialog* ask = nullptr;
        ASSERT_TRUE(
            kvtest::runUntil([&] { return (ask = window->findChild<AlertDialog*>(u"messengerDeleteFileConfirm"_s)); }));
        QStringList words;
        for (const QLabel* label : ask->findChildren<QLabel*>())
            words << label->text();
        EXPECT_TRUE(words.contains(Strings::of(u"messenger.delete_file_title"_s))) << words.join(u'|').toStdString();
        EXPECT_TRUE(words.contains(Strings::of(u"messenger.delete_file_body"_s))) << words.join(u'|').toStdString();
        EXPECT_EQ(ask->findChild<QPushButton*>(u"confirm"_s)->text(), Strings::of(u"messenger.delete_file"_s));
        // What it confirms cannot be taken back: the button is filled in the error colour.
        EXPECT_TRUE(ask->findChild<QPushButton*>(u"confirm"_s)
                        ->styleSheet()
                        .contains(StyleRule::sheetColour(Palette::current().error())));
        ask->findChild<QPushButton*>(button)->click();
        ASSERT_TRUE(kvtest::runUntil(
            [&] { return window->findChild<AlertDialog*>(u"messengerDeleteFileConfirm"_s) == nullptr; }));
        settle();
    };
    const std::vector<std::int64_t> two = filesOf(worded);
    ASSERT_EQ(two.size(), 2u);
    answer(worded, 0, u"cancel"_s);
    EXPECT_TRUE(service().requestsTo(messenger + "/attachments/" + std::to_string(two[0])).empty());
    EXPECT_EQ(filesOf(worded), two);

    answer(worded, 0, u"confirm"_s);
    const auto sent = service().requestsTo(messenger + "/attachments/" + std::to_string(two[0]));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent.front().method, "DELETE");
    EXPECT_TRUE(service().requestsTo(messenger + "/conversations").empty());
    EXPECT_EQ(filesOf(worded), std::vector<std::int64_t>{two[1]});
    EXPECT_EQ(bubbleOf(worded)->findChildren<QWidget*>(u"messengerAttachment"_s).size(), 1);
    EXPECT_EQ(bubbleOf(worded)->findChildren<QToolButton*>(u"messengerDeleteFile"_s).size(), 1);
    EXPECT_FALSE(messenger::flag(*view->thread().find(worded), "is_deleted"));

    answer(bare, 0, u"confirm"_s);
    EXPECT_TRUE(messenger::flag(*view->thread().find(bare), "is_deleted"));
    EXPECT_NE(bubbleOf(bare)->findChild<QLabel*>(u"messengerDeleted"_s), nullptr);
    EXPECT_TRUE(bubbleOf(bare)->findChildren<QWidget*>(u"messengerAttachment"_s).isEmpty());

    // The service refuses: its message in the conversation's bar, the file still there.
    service().forceAnswer(messenger + "/attachments/" + std::to_string(two[1]),
                          {.status = 403, .message = "Fichier verrouillé."}, 1);
    answer(worded, 0, u"confirm"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return MessageBar::current(view) != nullptr; }));
    EXPECT_EQ(MessageBar::current(view)->text(), u"Fichier verrouillé."_s);
    EXPECT_EQ(filesOf(worded), std::vector<std::int64_t>{two[1]});
    EXPECT_EQ(bubbleOf(worded)->findChildren<QToolButton*>(u"messengerDeleteFile"_s).size(), 1);
}

// The service itself keeps a file to its author: another member's is refused.
TEST_F(MessengerViewTest, TheServiceRefusesToRemoveAnotherMembersFile)
{
    MessengerThreadView* view = openPane()->threadView();
    std::int64_t message = 0;
    std::int64_t file = 0;
    for (const Json& m : view->thread().messages())
        if (!messenger::flag(m, "is_mine"))
            for (const Json& f : messenger::objects(m, "attachments")) {
                message = m.at("id").get<std::int64_t>();
                file = f.at("id").get<std::int64_t>();
            }
    ASSERT_NE(file, 0);
    const auto result = kvtest::run(api->messenger().messengerDeleteAttachment(kv::DossierToken{company()}, file));
    EXPECT_FALSE(result.value);
    const auto refusal = result.errorAs<ApiException>();
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->statusCode, 403);
    const auto again = kvtest::run(api->messenger().messengerThread(kv::DossierToken{company()}, std::nullopt));
    ASSERT_TRUE(again.value);
    bool kept = false;
    for (const Json& m : messenger::objects(*again.value, "messages"))
        for (const Json& f : messenger::objects(m, "attachments"))
            kept = kept || (m.at("id").get<std::int64_t>() == message && f.at("id").get<std::int64_t>() == file);
    EXPECT_TRUE(kept);
}

TEST_F(MessengerViewTest, AReadOnlyMemberReadsAndAnUnlinkedDossierSaysSo)
{
    ApiClient reader(ApiClient::dioFor(baseUrl().chopped(3)), prefs, store, identity,
                     tokenFor(seed().collaborator.email));
    MessengerThreadView* view = openPaneOf(reader, company())->threadView();
    EXPECT_TRUE(view->findChild<QLabel*>(u"messengerReadOnly"_s)->isVisibleTo(view));
    EXPECT_FALSE(view->findChild<QWidget*>(u"messengerComposer"_s)->isVisibleTo(view));
    nav->pop();
    nav->finishAnimations();
    MessengerThreadView* unlinked =
        openPaneOf(*api, QString::fromStdString(seed().dossiers.at(1).publicToken))->threadView();
    EXPECT_EQ(unlinked->findChild<QLabel*>(u"messengerError"_s)->text(), Strings::of(u"messenger.not_linked"_s));
    EXPECT_TRUE(unlinked->findChild<QPushButton*>(u"messengerRetry"_s)->isVisibleTo(unlinked));
}

TEST_F(MessengerViewTest, HandledMarksReachTheServiceBesideTheAppearance)
{
    Json appearance = {{"theme", "encre"}};
    ASSERT_TRUE(kvtest::run(api->uiPreferences().saveUiPreferences(appearance)).value);
    MessengerThreadView* view = openPane()->threadView();
    const std::int64_t id = view->thread().lastId();
    service().clearRequests();
    view->toggleHandled(id);
    // One write, after the burst: the marks join the appearance, which stays.
    ASSERT_TRUE(kvtest::runUntil([&] {
        return !service().requestsTo("/v1/me/ui-preferences").empty()
               && service().requestsTo("/v1/me/ui-preferences").back().method == "PUT";
    }));
    settle();
    const auto stored = kvtest::run(api->uiPreferences().uiPreferences());
    ASSERT_TRUE(stored.value);
    EXPECT_EQ(stored.value->value("theme", ""), "encre");
    EXPECT_EQ(stored.value->at("messenger_handled"), Json::array({id}));
}

TEST_F(MessengerViewTest, TheInboxButtonOpensTheInboxAndItsCountFallsOnReading)
{
    using namespace std::chrono_literals;
    auto* page = new QWidget;
    auto* button = new MessengerInboxButton(*api, {.tickers = clock.factory()}, page);
    nav->open(RouteKind::page, page, {});
    nav->finishAnimations();
    ASSERT_TRUE(kvtest::runUntil([&] { return button->shown(); }));
    EXPECT_TRUE(button->isVisibleTo(page));
    const std::int64_t before = button->unreadTotal();
    ASSERT_GE(before, 5);

    // Pressed: the inbox, where the dossier with five unread messages is opened and read.
    button->click();
    MessengerInboxScreen* inbox = nullptr;
    ASSERT_TRUE(kvtest::runUntil([&] { return (inbox = window->findChild<MessengerInboxScreen*>()) != nullptr; }));
    nav->finishAnimations();
    settle();
    inbox->open({{"company", company().toStdString()}, {"name", "Dossier"}});
    ASSERT_TRUE(kvtest::runUntil([&] { return inbox->pane() && loaded(inbox->pane()->threadView()); }));
    settle();
    clock.advance(MessengerThreadView::kPollEvery);
    settle();

    // Left with its back arrow: the button asks again and the count has fallen by what was read.
    inbox->findChild<QPushButton*>(u"messengerInboxLeave"_s)->click();
    nav->finishAnimations();
    EXPECT_TRUE(kvtest::runUntil([&] { return button->unreadTotal() == before - 5; }))
        << "before " << before << ", now " << button->unreadTotal();
}

TEST_F(MessengerViewTest, TheInboxOfAFirmWithManyDossiersShowsAPageAtATime)
{
    MessengerInboxScreen* inbox = openLongInbox(250);
    ASSERT_TRUE(inbox);
    const auto rows = [&] { return inbox->findChildren<MessengerListRow*>().size(); };
    const auto more = [&] { return inbox->findChild<QPushButton*>(u"messengerInboxMore"_s); };
    EXPECT_EQ(rows(), messenger::kInboxPage);
    ASSERT_NE(more(), nullptr);
    EXPECT_EQ(more()->text(), Strings::plural(u"messenger.inbox_more"_s, 100, {{u"n"_s, u"100"_s}}));
    more()->click();
    kvtest::drainEvents();
    EXPECT_EQ(rows(), 200);
    EXPECT_EQ(more()->text(), Strings::plural(u"messenger.inbox_more"_s, 50, {{u"n"_s, u"50"_s}}));
    more()->click();
    kvtest::drainEvents();
    EXPECT_EQ(rows(), 250);
    EXPECT_EQ(more(), nullptr);
    // A search looks through every dossier and shows its first page.
    inbox->findChild<QLineEdit*>(u"messengerInboxSearch"_s)->setText(u"Dossier 24"_s);
    kvtest::drainEvents();
    EXPECT_EQ(rows(), 11); // 24 and 240 to 249
    EXPECT_EQ(more(), nullptr);
    service().clearFaults();
}

// However many dossiers, the list scrolls under its search field: the keyboard goes from row to
// row down to the last of the page and its "show more", each shown as it comes, and the mouse
// reaches the button and the rows it brings once the list is scrolled.
TEST_F(MessengerViewTest, EveryRowOfALongInboxAndItsShowMoreCanBeReached)
{
    MessengerInboxScreen* inbox = openLongInbox(250);
    ASSERT_TRUE(inbox);
    auto* scroll = inbox->findChild<QScrollArea*>(u"messengerInboxSearchScroll"_s);
    ASSERT_NE(scroll, nullptr) << "the rows are not in a scroll area";
    const auto row = [&](int i) {
        return inbox->findChild<MessengerListRow*>(u"messengerInboxRow-d"_s + QString::number(i));
    };
    const auto more = [&] { return inbox->findChild<QPushButton*>(u"messengerInboxMore"_s); };
    const auto focused = [&] { return window->focusWidget(); };
    // The inbox's rows (the opened dossier's pane has rows of its own).
    const auto rowCount = [&] {
        return inbox->findChildren<MessengerListRow*>(QRegularExpression(u"^messengerInboxRow-"_s)).size();
    };
    // What a click at the widget's middle would land on, inside the window.
    const auto underPointer = [&](QWidget* w) {
        const QPoint middle = w->mapTo(window.get(), w->rect().center());
        QWidget* hit = window->childAt(middle);
        return window->rect().contains(middle) && hit && (hit == w || w->isAncestorOf(hit));
    };
    ASSERT_TRUE(row(99) && more());
    EXPECT_FALSE(underPointer(row(99))) << "the page must be longer than the window";

    // The keyboard: from the search field to the first row, then down the page.
    auto* search = inbox->findChild<QLineEdit*>(u"messengerInboxSearch"_s);
    search->setFocus();
    QTest::keyClick(search, Qt::Key_Tab);
    ASSERT_EQ(focused(), row(0));
    for (int i = 1; i < messenger::kInboxPage; ++i)
        QTest::keyClick(focused(), Qt::Key_Down);
    ASSERT_EQ(focused(), row(99));
    EXPECT_TRUE(underPointer(row(99)));
    // Enter opens the dossier, and the rows made again keep the keyboard where it was.
    QTest::keyClick(focused(), Qt::Key_Return);
    ASSERT_TRUE(inbox->pane());
    kvtest::drainEvents();
    ASSERT_EQ(focused(), row(99));
    QTest::keyClick(focused(), Qt::Key_Down);
    ASSERT_EQ(focused(), more());
    EXPECT_TRUE(underPointer(more()));
    QTest::keyClick(focused(), Qt::Key_Space);
    kvtest::drainEvents();
    EXPECT_EQ(rowCount(), 200);
    EXPECT_EQ(focused(), row(100)) << "the keyboard goes on to the first row brought";
    EXPECT_TRUE(underPointer(row(100)));
    QTest::keyClick(focused(), Qt::Key_Up);
    EXPECT_EQ(focused(), row(99));

    // The mouse: the list scrolled to its end shows the button, which a click there presses.
    QScrollBar* bar = scroll->verticalScrollBar();
    bar->setValue(bar->maximum());
    kvtest::drainEvents();
    ASSERT_TRUE(more() && underPointer(more()));
    QTest::mouseClick(more(), Qt::LeftButton);
    kvtest::drainEvents();
    ASSERT_EQ(rowCount(), 250);
    EXPECT_EQ(more(), nullptr);
    bar->setValue(bar->maximum());
    kvtest::drainEvents();
    EXPECT_TRUE(underPointer(row(249)));

    if (!shotDir().isEmpty()) {
        QDir().mkpath(shotDir());
        for (const QString& theme : {u"papier"_s, u"encre"_s}) {
            useTheme(theme);
            row(248)->setFocus();
            kvtest::drainEvents();
            kvtest::savePicture(window->grab(), shotDir() + u"/messenger-inbox-long-"_s + theme + u".png"_s);
        }
        useTheme(u"papier"_s);
    }
    service().clearFaults();
}

// Under 720 px the inbox's list fills the window and a dossier opens on a page of its own under
// a bar with its name, the inbox staying below it; the dossier it was opened for is pushed once,
// not again at the next refresh. From 1024 px the list keeps its column with the chosen
// dossier beside it, and a window crossing the width lays the inbox out again.
TEST_F(MessengerViewTest, ANarrowInboxOpensADossierOnAPageOfItsOwn)
{
    const QString other = QString::fromStdString(seed().dossiers.at(1).publicToken);
    const Json items =
        Json::array({{{"company", company().toStdString()},
                      {"name", "Boulangerie Vandenbroucke"},
                      {"unread", 2},
                      {"last_message", {{"message", "Bonjour"}, {"created_at", "2024-11-02T09:30:00Z"}}}},
                     {{"company", other.toStdString()}, {"name", "Garage Peeters"}}});
    service().forceAnswer("/v1/messenger/inbox", {.status = 200, .body = Json{{"enabled", true}, {"items", items}}});
    const auto openInbox = [&](std::optional<QString> initial, const QString& name) {
        auto* inbox = new MessengerInboxScreen(*api, nullptr, std::move(initial), name, clock.factory());
        nav->open(RouteKind::page, inbox, {});
        nav->finishAnimations();
        EXPECT_TRUE(kvtest::runUntil([&] { return inbox->findChildren<MessengerListRow*>().size() == 2; }));
        settle();
        return inbox;
    };
    // The dossier's page, while it is the topmost route.
    const auto pushed = [&]() -> QWidget* {
        Route* top = nav->topmost();
        QWidget* content = top ? top->content() : nullptr;
        return content && content->objectName() == u"messengerInboxDossierPage"_s ? content : nullptr;
    };
    const auto leavePushed = [&] {
        pushed()->findChild<QToolButton*>(u"back"_s)->click();
        nav->finishAnimations();
        settle();
    };
    const auto listColumn = [](MessengerInboxScreen* inbox) {
        return inbox->findChild<QLineEdit*>(u"messengerInboxSearch"_s)->parentWidget();
    };
    const auto pickShown = [](MessengerInboxScreen* inbox) {
        return inbox->findChild<QLabel*>(u"messengerPickDossier"_s)->isVisibleTo(inbox);
    };
    const auto row = [](MessengerInboxScreen* inbox, const QString& token) {
        return inbox->findChild<MessengerListRow*>(u"messengerInboxRow-"_s + token);
    };
    const auto shots = [&](const QString& name) {
        if (shotDir().isEmpty())
            return;
        QDir().mkpath(shotDir());
        for (const QString& theme : {u"papier"_s, u"encre"_s}) {
            useTheme(theme);
            kvtest::drainEvents();
            kvtest::savePicture(window->grab(), shotDir() + u"/messenger-inbox-"_s + name + u"-"_s + theme + u".png"_s);
        }
    };

    window->resize(650, 760);
    kvtest::drainEvents();
    MessengerInboxScreen* inbox = openInbox(std::nullopt, QString());
    EXPECT_GT(listColumn(inbox)->width(), messenger::kInboxListWidth);
    EXPECT_GE(listColumn(inbox)->width(), inbox->width() - 2 * inbox->layout()->contentsMargins().left());
    EXPECT_FALSE(pickShown(inbox));
    shots(u"narrow"_s);
    QTest::mouseClick(row(inbox, company()), Qt::LeftButton);
    nav->finishAnimations();
    ASSERT_NE(pushed(), nullptr) << "a tap in a narrow window pushes the dossier's page";
    EXPECT_EQ(pushed()->findChild<ElidedLabel*>(u"title"_s)->fullText(), u"Boulangerie Vandenbroucke"_s);
    auto* pane = pushed()->findChild<MessengerDossierPane*>();
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(kvtest::runUntil([&] { return loaded(pane->threadView()); }));
    settle();
    EXPECT_EQ(pane->threadView()->company().text(), company());
    EXPECT_EQ(inbox->pane(), nullptr) << "nothing opens beside the list";
    shots(u"narrow-page"_s);
    leavePushed();
    EXPECT_EQ(nav->topmost()->content(), inbox);
    nav->pop();
    nav->finishAnimations();

    // Opened for a dossier: its page once, also after the refresh that follows its closing.
    inbox = openInbox(other, u"Garage Peeters"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return pushed() != nullptr; }));
    nav->finishAnimations();
    EXPECT_EQ(pushed()->findChild<ElidedLabel*>(u"title"_s)->fullText(), u"Garage Peeters"_s);
    leavePushed();
    clock.advance(MessengerInboxScreen::kRefreshEvery);
    settle();
    EXPECT_EQ(pushed(), nullptr);
    EXPECT_EQ(nav->topmost()->content(), inbox);
    nav->pop();
    nav->finishAnimations();

    // Wide: the list's column, the dossier beside it, no page.
    window->resize(1024, 760);
    kvtest::drainEvents();
    inbox = openInbox(std::nullopt, QString());
    EXPECT_EQ(listColumn(inbox)->width(), messenger::kInboxListWidth);
    EXPECT_TRUE(pickShown(inbox));
    QTest::mouseClick(row(inbox, company()), Qt::LeftButton);
    nav->finishAnimations();
    EXPECT_EQ(pushed(), nullptr);
    ASSERT_NE(inbox->pane(), nullptr);
    ASSERT_TRUE(kvtest::runUntil([&] { return loaded(inbox->pane()->threadView()); }));
    settle();
    EXPECT_TRUE(inbox->pane()->isVisibleTo(inbox));
    EXPECT_FALSE(pickShown(inbox));
    shots(u"wide"_s);

    // Narrowed, the list alone; widened again, the chosen dossier back beside it.
    window->resize(650, 760);
    kvtest::drainEvents();
    EXPECT_FALSE(inbox->pane()->isVisibleTo(inbox));
    EXPECT_FALSE(pickShown(inbox));
    EXPECT_GT(listColumn(inbox)->width(), messenger::kInboxListWidth);
    window->resize(1024, 760);
    kvtest::drainEvents();
    EXPECT_TRUE(inbox->pane()->isVisibleTo(inbox));
    EXPECT_EQ(listColumn(inbox)->width(), messenger::kInboxListWidth);
    service().clearFaults();
}

TEST_F(MessengerViewTest, DraggedFilesShowTheInvitationUntilTheyLeaveOrDrop)
{
    MessengerDossierPane* pane = openPane();
    MessengerThreadView* view = pane->threadView();
    auto* overlay = view->findChild<MessengerDropOverlay*>(u"messengerDropOverlay"_s);
    ASSERT_NE(overlay, nullptr);
    EXPECT_FALSE(overlay->isVisibleTo(view));
    EXPECT_TRUE(overlay->testAttribute(Qt::WA_TransparentForMouseEvents));
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(makeFile(u"scan.pdf"_s, "%PDF-1.4"))});
    const auto enter = [&] {
        QDragEnterEvent event(QPoint(40, 40), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(pane, &event);
        return event.isAccepted();
    };
    // Over the pane and away again: shown, then gone, nothing added.
    EXPECT_TRUE(enter());
    EXPECT_TRUE(overlay->isVisibleTo(view));
    EXPECT_EQ(overlay->geometry(), view->rect());
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(pane, &leave);
    EXPECT_FALSE(overlay->isVisibleTo(view));
    EXPECT_TRUE(view->attachments().pending().empty());
    // Dropped: gone at once, the file admitted, and the next drag counts it.
    enter();
    QDropEvent drop(QPointF(40, 40), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(pane, &drop);
    EXPECT_FALSE(overlay->isVisibleTo(view));
    ASSERT_TRUE(kvtest::runUntil([&] { return view->attachments().pending().size() == 1; }));
    enter();
    EXPECT_EQ(overlay->pending(), 1);
    QCoreApplication::sendEvent(pane, &leave);

    // A member who only reads is not invited.
    nav->pop();
    nav->finishAnimations();
    ApiClient reader(ApiClient::dioFor(baseUrl().chopped(3)), prefs, store, identity,
                     tokenFor(seed().collaborator.email));
    pane = openPaneOf(reader, company());
    enter();
    EXPECT_FALSE(pane->threadView()->findChild<MessengerDropOverlay*>(u"messengerDropOverlay"_s)->isVisibleTo(pane));
}

// With motion on, the invitation rises into place as it fades in, and stays drawn while it
// fades out after the drag left; it is gone only once faded.
TEST_F(MessengerViewTest, TheInvitationFadesInAndOutWithMotion)
{
    useThemeWithMotion(u"papier"_s);
    MessengerDossierPane* pane = openPane();
    MessengerThreadView* view = pane->threadView();
    auto* overlay = view->findChild<MessengerDropOverlay*>(u"messengerDropOverlay"_s);
    ASSERT_NE(overlay, nullptr);
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(makeFile(u"scan.pdf"_s, "%PDF-1.4"))});
    QDragEnterEvent enter(QPoint(40, 40), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(pane, &enter);
    EXPECT_TRUE(overlay->isVisibleTo(view));
    EXPECT_LT(overlay->reveal(), 1.0);
    ASSERT_TRUE(kvtest::runUntil([&] { return overlay->reveal() == 1.0; }));
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(pane, &leave);
    EXPECT_FALSE(overlay->shown());
    EXPECT_TRUE(overlay->isVisibleTo(view)) << "fading out";
    ASSERT_TRUE(kvtest::runUntil([&] { return !overlay->isVisibleTo(view); }));
    EXPECT_EQ(overlay->reveal(), 0.0);
    useTheme(u"papier"_s);
}

// A writer meets the tips above the composer, both of them, until "Compris"; the chevron only
// folds them for as long as the band stands. Someone who only reads never sees the band.
TEST_F(MessengerViewTest, TheTipsShowToAWriterUntilDismissed)
{
    MessengerThreadView* view = openPane()->threadView();
    auto* band = view->findChild<QWidget*>(u"messengerTipsBand"_s);
    ASSERT_NE(band, nullptr);
    EXPECT_TRUE(band->isVisibleTo(view));
    auto* drop = band->findChild<QLabel*>(u"messengerTipDrop"_s);
    auto* mention = band->findChild<QLabel*>(u"messengerTipMention"_s);
    ASSERT_TRUE(drop && mention);
    EXPECT_EQ(drop->text(), Strings::of(u"mh.tip_drop"_s));
    EXPECT_EQ(mention->text(), Strings::of(u"mh.tip_mention"_s));
    // Above the composer.
    EXPECT_LT(band->mapTo(view, QPoint()).y(),
              view->findChild<QWidget*>(u"messengerComposer"_s)->mapTo(view, QPoint()).y());
    auto* toggle = band->findChild<QToolButton*>(u"messengerTipsToggle"_s);
    toggle->click();
    EXPECT_FALSE(mention->isVisibleTo(band));
    EXPECT_TRUE(band->isVisibleTo(view));
    toggle->click();
    EXPECT_TRUE(mention->isVisibleTo(band));
    band->findChild<QPushButton*>(u"messengerTipsGotIt"_s)->click();
    EXPECT_FALSE(band->isVisibleTo(view));
    EXPECT_TRUE(view->findChild<QWidget*>(u"messengerComposer"_s)->isVisibleTo(view));

    nav->pop();
    nav->finishAnimations();
    ApiClient reader(ApiClient::dioFor(baseUrl().chopped(3)), prefs, store, identity,
                     tokenFor(seed().collaborator.email));
    MessengerThreadView* reading = openPaneOf(reader, company())->threadView();
    EXPECT_FALSE(reading->findChild<QWidget*>(u"messengerTipsBand"_s)->isVisibleTo(reading));
}

// On a phone nothing is dragged and no pointer hovers: in a window narrower than the phone width
// the conversation invites no drop, its tips leave the one on dropping out, and every file's
// menu stands without a pointer over its message. A desktop window keeps the invitation, both
// tips and the menus that come with the pointer, and a window that crosses the width changes form.
TEST_F(MessengerViewTest, ThePhoneFormInvitesNoDropAndShowsEveryFileMenu)
{
    QMimeData dragged;
    dragged.setUrls({QUrl::fromLocalFile(makeFile(u"scan.pdf"_s, "%PDF-1.4"))});
    struct Seen {
        bool invited;
        bool dropTip;
        bool mentionTip;
        int menusShown; // file menus in sight without the pointer over their message
        int menus;      // file menus of the messages made so far
        bool hoverShows;
    };
    const auto look = [&](MessengerDossierPane* pane) {
        MessengerThreadView* view = pane->threadView();
        Seen seen{};
        QDragEnterEvent over(QPoint(40, 40), Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(pane, &over);
        seen.invited = view->findChild<MessengerDropOverlay*>(u"messengerDropOverlay"_s)->isVisibleTo(view);
        QDragLeaveEvent away;
        QCoreApplication::sendEvent(pane, &away);
        auto* band = view->findChild<QWidget*>(u"messengerTipsBand"_s);
        seen.dropTip = band->findChild<QLabel*>(u"messengerTipDrop"_s)->isVisibleTo(band);
        seen.mentionTip = band->findChild<QLabel*>(u"messengerTipMention"_s)->isVisibleTo(band);
        MessengerBubble* withFile = nullptr;
        for (auto* button : view->findChildren<QToolButton*>(u"messengerFileMenu"_s)) {
            ++seen.menus;
            seen.menusShown += button->isVisibleTo(view) ? 1 : 0;
            for (QWidget* w = button; w && !withFile; w = w->parentWidget())
                withFile = qobject_cast<MessengerBubble*>(w);
        }
        if (withFile) {
            QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
            QCoreApplication::sendEvent(withFile, &enter);
            seen.hoverShows = true;
            for (auto* button : withFile->findChildren<QToolButton*>(u"messengerFileMenu"_s))
                seen.hoverShows = seen.hoverShows && button->isVisibleTo(view);
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(withFile, &leave);
        }
        return seen;
    };
    const struct {
        const char* name;
        int width;
        int crossTo;
        bool phone;
    } cases[] = {
        {"phone", 650, 1024, true},
        {"desktop", 1024, 650, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window->resize(c.width, 760);
        kvtest::drainEvents();
        MessengerDossierPane* pane = openPane();
        EXPECT_EQ(pane->threadView()->phoneForm(), c.phone);
        const Seen seen = look(pane);
        EXPECT_EQ(seen.invited, !c.phone);
        EXPECT_EQ(seen.dropTip, !c.phone);
        EXPECT_TRUE(seen.mentionTip);
        ASSERT_GT(seen.menus, 0) << "the seeded thread holds files";
        EXPECT_EQ(seen.menusShown, c.phone ? seen.menus : 0);
        EXPECT_TRUE(seen.hoverShows);
        // The window crosses the width: the other form, without the pane made again.
        window->resize(c.crossTo, 760);
        kvtest::drainEvents();
        const Seen crossed = look(pane);
        EXPECT_EQ(crossed.invited, c.phone);
        EXPECT_EQ(crossed.dropTip, c.phone);
        EXPECT_EQ(crossed.menusShown, c.phone ? 0 : crossed.menus);
        nav->pop();
        nav->finishAnimations();
    }
    if (shotDir().isEmpty())
        return;
    // The phone's form in each theme, the pane made in it.
    QDir().mkpath(shotDir());
    window->resize(650, 760);
    for (const QString& theme : {u"papier"_s, u"encre"_s}) {
        useTheme(theme);
        openPane();
        kvtest::savePicture(window->grab(), shotDir() + u"/messenger-phone-"_s + theme + u".png"_s);
        nav->pop();
        nav->finishAnimations();
    }
    useTheme(u"papier"_s);
}

// The hover actions stand in room the message keeps for them: the pointer coming over a
// message moves nothing of it (its width, its text, its file and the file's remove disc), in a
// window narrower than the phone width as in a wide one.
TEST_F(MessengerViewTest, TheHoverActionsMoveNothingOfTheirMessage)
{
    const struct {
        const char* name;
        int width;
    } cases[] = {{"narrow", 440}, {"wide", 1100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window->resize(c.width, 760);
        kvtest::drainEvents();
        MessengerThreadView* view = openPane()->threadView();
        const std::int64_t own = sendFiles(
            view, u"Voici les pièces du trimestre, avec le relevé de mars et les factures d'achat demandées hier"_s,
            {u"releve-mars.pdf"_s});
        ASSERT_NE(own, 0);
        auto* bubble = view->findChild<MessengerBubble*>(u"messengerBubble-"_s + QString::number(own));
        ASSERT_NE(bubble, nullptr);
        auto* text = bubble->findChild<QLabel*>(u"messengerText"_s);
        auto* disc = bubble->findChild<QToolButton*>(u"messengerDeleteFile"_s);
        auto* file = bubble->findChild<QWidget*>(u"messengerAttachment"_s);
        ASSERT_TRUE(text && disc && file);
        const auto places = [&] {
            std::vector<QRect> out;
            for (QWidget* part : std::initializer_list<QWidget*>{text->parentWidget(), text, file, disc})
                out.emplace_back(part->mapTo(bubble, QPoint(0, 0)), part->size());
            return out;
        };
        const std::vector<QRect> away = places();
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(bubble->mapToGlobal(QPoint(5, 5))));
        QCoreApplication::sendEvent(bubble, &enter);
        kvtest::drainEvents();
        ASSERT_TRUE(bubble->findChild<QToolButton*>(u"messengerDelete"_s)->isVisibleTo(view));
        EXPECT_EQ(places(), away) << "under the pointer";
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(bubble, &leave);
        kvtest::drainEvents();
        EXPECT_FALSE(bubble->findChild<QToolButton*>(u"messengerDelete"_s)->isVisibleTo(view));
        EXPECT_EQ(places(), away) << "once the pointer left";
        if (const QString dir = shotDir(); !dir.isEmpty()) {
            // Under the pointer in each theme: beside the bubble, or on their plate over it.
            QDir().mkpath(dir);
            for (const QString& theme : {u"papier"_s, u"encre"_s}) {
                useTheme(theme);
                kvtest::drainEvents();
                QEnterEvent again(QPointF(5, 5), QPointF(5, 5), QPointF(bubble->mapToGlobal(QPoint(5, 5))));
                QCoreApplication::sendEvent(bubble, &again);
                kvtest::drainEvents();
                kvtest::savePicture(window->grab(), dir + u"/messenger-hover-"_s + QString::fromLatin1(c.name) + u"-"_s
                                                        + theme + u".png"_s);
            }
            useTheme(u"papier"_s);
        }
        nav->pop();
        nav->finishAnimations();
    }
}

// A font that comes after the messages were made (a larger text size, another theme's font)
// measures their texts again: a short one stays on one line, as wide as it now needs.
TEST_F(MessengerViewTest, ALaterFontKeepsAShortTextOnOneLine)
{
    useTheme(u"papier"_s);
    MessengerThreadView* view = openPane()->threadView();
    const QString shortText = u"Message 128 au sujet du dossier."_s;
    const auto label = [&]() -> QLabel* {
        for (QLabel* each : view->findChildren<QLabel*>(u"messengerText"_s))
            if (each->text() == shortText)
                return each;
        return nullptr;
    };
    ASSERT_NE(label(), nullptr);
    const int before = QFontInfo(label()->font()).pixelSize();
    AppPreferencesState larger;
    larger.themeId = u"papier"_s;
    larger.reduceMotion = true;
    larger.fontScale = 1.5;
    applyTheme(*qApp, larger, false);
    kvtest::drainEvents();
    QLabel* text = label();
    ASSERT_NE(text, nullptr);
    EXPECT_GT(QFontInfo(text->font()).pixelSize(), before);
    EXPECT_GE(text->width(), text->fontMetrics().horizontalAdvance(shortText));
    EXPECT_LT(text->height(), 2 * text->fontMetrics().lineSpacing());
    useTheme(u"papier"_s);
}

// A jump puts its message at a place in the thread that holds until the reader scrolls: an
// older page asked for before and answered after, a poll bringing a new message, messages above
// and below it growing (a picture arriving, a bubble laid out) move the thread around it, never
// it. The reader's own scroll lets it go.
TEST_F(MessengerViewTest, AJumpedToMessageStaysWhereTheJumpPutItUntilTheReaderScrolls)
{
    MessengerThreadView* view = openPane()->threadView();
    auto* scroll = view->findChild<QScrollArea*>(u"messengerScroll"_s);
    // The sixtieth message is on the second page: a third page is still to come.
    view->findChild<QToolButton*>(u"messengerSearchButton"_s)->click();
    view->findChild<QLineEdit*>(u"messengerSearchField"_s)->setText(u"message 60 au"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return !view->findChildren<MessengerListRow*>(u"messengerHit"_s).isEmpty(); }));
    QTest::mouseClick(view->findChildren<MessengerListRow*>(u"messengerHit"_s).front(), Qt::LeftButton);
    ASSERT_TRUE(kvtest::runUntil([&] { return view->highlighted().has_value(); }));
    settle();
    const std::int64_t hit = *view->highlighted();
    ASSERT_TRUE(view->thread().hasMore());
    const auto bubbleOf = [&](std::int64_t id) {
        return view->findChild<MessengerBubble*>(u"messengerBubble-"_s + QString::number(id));
    };
    const auto place = [&] { return bubbleOf(hit)->mapTo(scroll->viewport(), QPoint(0, 0)).y(); };
    const int jumped = place();
    ASSERT_GE(jumped, 0);
    ASSERT_LT(jumped + bubbleOf(hit)->height(), scroll->viewport()->height());
    // The neighbour `step` messages away from the hit.
    const auto neighbour = [&](int step) -> MessengerBubble* {
        const auto& messages = view->thread().messages();
        for (std::size_t i = 0; i < messages.size(); ++i)
            if (messenger::tolerantId(json::at(messages[i], "id")) == hit)
                if (const auto id = messenger::tolerantId(json::at(messages.at(i + step), "id")))
                    return bubbleOf(*id);
        return nullptr;
    };
    const auto grow = [&](int step) {
        MessengerBubble* bubble = neighbour(step);
        ASSERT_NE(bubble, nullptr);
        bubble->setMinimumHeight(bubble->height() + 180);
        kvtest::drainEvents();
    };
    const std::string threadPath = "/v1/companies/" + company().toStdString() + "/messenger/thread";
    const struct {
        const char* name;
        std::function<void()> act;
    } steps[] = {
        {"an older page asked for",
         [&] {
             service().holdAnswers(threadPath, std::chrono::minutes(1), 1);
             view->findChild<QPushButton*>(u"messengerLoadOlder"_s)->click();
             ASSERT_TRUE(kvtest::runUntil([&] { return !service().requestsTo(threadPath).empty(); }));
         }},
        {"a poll bringing a new message",
         [&] {
             const std::int64_t id = postAsClient("Une pièce de plus pour le dossier");
             clock.advance(MessengerThreadView::kPollEvery);
             ASSERT_TRUE(kvtest::runUntil([&] { return view->thread().contains(id); }));
             kvtest::drainEvents();
         }},
        {"a message above growing", [&] { grow(-1); }},
        {"a message below growing", [&] { grow(1); }},
        {"the older page coming in",
         [&] {
             service().releaseDelays();
             ASSERT_TRUE(kvtest::runUntil([&] { return view->thread().messages().size() == 131; }));
             kvtest::drainEvents();
         }},
    };
    service().clearRequests();
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        kvtest::drainEvents();
        EXPECT_EQ(place(), jumped);
    }
    // The reader scrolls up a line: from there the thread stays where they put it.
    QScrollBar* bar = scroll->verticalScrollBar();
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    const int read = bar->value();
    grow(2);
    settle();
    EXPECT_EQ(bar->value(), read);
}

// The reveal's fade, driven to a point of its course: what shows, how faded and how far below
// its place, whichever way it goes and when it turns back midway.
TEST(SoftRevealTest, FadesInRisingAndOutSinkingOrAtOnceWithoutMotion)
{
    struct Case {
        const char* name;
        bool motion;
        std::vector<bool> asks; // setRevealed in turn, each followed by `at`
        int at;                 // ms into the last fade (-1: not advanced)
        bool visible;
        double progress;
    };
    const std::vector<Case> cases = {
        {"shown at once without motion", false, {true}, -1, true, 1.0},
        {"hidden at once without motion", false, {true, false}, -1, false, 0.0},
        {"a fade in starts faded, below", true, {true}, 0, true, 0.0},
        {"a fade in ends in place", true, {true}, SoftReveal::kDurationMs, true, 1.0},
        {"a fade out stays drawn", true, {true, false}, 0, true, 1.0},
        {"a fade out ends hidden", true, {true, false}, SoftReveal::kDurationMs, false, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useTheme(u"papier"_s, !c.motion);
        QWidget host;
        auto* reveal = new SoftReveal(new QLabel(u"Anne"_s), &host);
        host.show();
        auto* fade = reveal->findChild<QVariantAnimation*>();
        ASSERT_NE(fade, nullptr);
        EXPECT_FALSE(reveal->isVisibleTo(&host));
        for (std::size_t i = 0; i < c.asks.size(); ++i) {
            reveal->setRevealed(c.asks[i]);
            // Every fade but the last runs to its end.
            if (c.motion && i + 1 < c.asks.size())
                fade->setCurrentTime(fade->duration());
        }
        if (c.motion && c.at >= 0)
            fade->setCurrentTime(c.at);
        EXPECT_EQ(reveal->isVisibleTo(&host), c.visible);
        EXPECT_DOUBLE_EQ(reveal->progress(), c.progress);
        EXPECT_DOUBLE_EQ(reveal->shift(), SoftReveal::kRise * (1 - c.progress));
        EXPECT_EQ(reveal->revealed(), c.asks.back());
    }
    // Turned back halfway, the fade goes on from where it was: nothing jumps.
    useTheme(u"papier"_s, false);
    QWidget host;
    auto* reveal = new SoftReveal(new QLabel(u"Anne"_s), &host);
    host.show();
    auto* fade = reveal->findChild<QVariantAnimation*>();
    reveal->setRevealed(true);
    fade->setCurrentTime(SoftReveal::kDurationMs / 2);
    const double halfway = reveal->progress();
    ASSERT_GT(halfway, 0.0);
    ASSERT_LT(halfway, 1.0);
    reveal->setRevealed(false);
    fade->setCurrentTime(0);
    EXPECT_DOUBLE_EQ(reveal->progress(), halfway);
    EXPECT_TRUE(reveal->isVisibleTo(&host));
    useTheme(u"papier"_s);
}

// With motion on, the mention menu fades out with the people it showed after Escape; without,
// it goes at once.
TEST_F(MessengerViewTest, TheMentionMenuFadesOutWithThePeopleItShowed)
{
    for (const bool motion : {true, false}) {
        SCOPED_TRACE(motion ? "motion" : "reduced motion");
        useTheme(u"papier"_s, !motion);
        MessengerThreadView* view = openPane()->threadView();
        auto* input = view->findChild<QPlainTextEdit*>(u"messengerInput"_s);
        auto* menu = view->findChild<SoftReveal*>();
        ASSERT_NE(menu, nullptr);
        input->setFocus();
        QTest::keyClicks(input, u"@"_s);
        kvtest::drainEvents();
        EXPECT_TRUE(menu->revealed());
        ASSERT_TRUE(kvtest::runUntil([&] { return menu->progress() == 1.0; }));
        const int rows = static_cast<int>(menu->findChildren<QPushButton*>().size());
        ASSERT_GT(rows, 0);
        QTest::keyClick(input, Qt::Key_Escape);
        EXPECT_FALSE(menu->revealed());
        EXPECT_EQ(menu->isVisibleTo(view), motion);
        EXPECT_EQ(static_cast<int>(menu->findChildren<QPushButton*>().size()), rows);
        ASSERT_TRUE(kvtest::runUntil([&] { return !menu->isVisibleTo(view); }));
        nav->pop();
        nav->finishAnimations();
    }
    useTheme(u"papier"_s);
}

// The message field starts one line high and grows with each line up to six; past that it
// keeps its height and scrolls.
TEST_F(MessengerViewTest, TheMessageFieldGrowsToSixLinesThenScrolls)
{
    MessengerThreadView* view = openPane()->threadView();
    auto* input = view->findChild<QPlainTextEdit*>(u"messengerInput"_s);
    input->setFocus();
    std::vector<int> heights;
    QString text = u"ligne 1"_s;
    for (int lines = 1; lines <= 8; ++lines) {
        if (lines > 1)
            text += u"\nligne "_s + QString::number(lines);
        input->setPlainText(text);
        kvtest::drainEvents();
        heights.push_back(input->height());
        SCOPED_TRACE(lines);
        EXPECT_EQ(input->verticalScrollBar()->maximum() > 0, lines > 6) << "height " << input->height();
    }
    for (std::size_t i = 1; i < 6; ++i)
        EXPECT_GT(heights[i], heights[i - 1]) << "line " << i + 1;
    EXPECT_EQ(heights[6], heights[5]);
    EXPECT_EQ(heights[7], heights[5]);
    EXPECT_LT(heights[0], 2 * input->fontMetrics().lineSpacing());
    // Sent or cleared, it is one line again.
    input->clear();
    kvtest::drainEvents();
    EXPECT_EQ(input->height(), heights[0]);
}

// While files go up the composer shows a thin bar and the percentage, the send button its
// spinner in place of its icon; a message of words alone shows no bar. Both go once it is sent.
TEST_F(MessengerViewTest, ASendWithFilesShowsItsProgressAndTheButtonItsSpinner)
{
    for (const bool withFiles : {true, false}) {
        SCOPED_TRACE(withFiles ? "files" : "words");
        MessengerThreadView* view = openPane()->threadView();
        view->replyTo(view->thread().lastId());
        EXPECT_TRUE(view->findChild<QWidget*>(u"messengerReplyIcon"_s)->isVisibleTo(view));
        if (withFiles) {
            view->addDropped(
                {{.name = u"releve.pdf"_s, .path = makeFile(u"releve.pdf"_s, QByteArray(64 * 1024, 'x'))}});
            ASSERT_TRUE(kvtest::runUntil([&] { return view->attachments().pending().size() == 1; }));
        }
        view->findChild<QPlainTextEdit*>(u"messengerInput"_s)->setPlainText(u"Le relevé"_s);
        auto* bar = view->findChild<QProgressBar*>(u"messengerProgressBar"_s);
        auto* spinner = view->findChild<QWidget*>(u"messengerSendSpinner"_s);
        auto* send = view->findChild<QPushButton*>(u"messengerSend"_s);
        ASSERT_TRUE(bar && spinner && send);
        EXPECT_FALSE(spinner->isVisibleTo(view));
        EXPECT_FALSE(send->icon().isNull());
        service().clearRequests();
        service().addDelay(messagesPath(), std::chrono::minutes(5), 1);
        send->click();
        ASSERT_TRUE(kvtest::runUntil([&] { return !service().requestsTo(messagesPath()).empty(); }));
        EXPECT_TRUE(spinner->isVisibleTo(view));
        EXPECT_TRUE(send->icon().isNull());
        EXPECT_EQ(bar->isVisibleTo(view), withFiles);
        EXPECT_EQ(view->findChild<QLabel*>(u"messengerProgress"_s)->text(),
                  Strings::of(u"messenger.sending"_s, {{u"pct"_s, QString::number(bar->value())}}));
        service().releaseDelays();
        ASSERT_TRUE(kvtest::runUntil([&] { return !spinner->isVisibleTo(view); }));
        settle();
        EXPECT_FALSE(bar->isVisibleTo(view));
        EXPECT_FALSE(send->icon().isNull());
        EXPECT_FALSE(view->findChild<QWidget*>(u"messengerReplyIcon"_s)->isVisibleTo(view));
        nav->pop();
        nav->finishAnimations();
    }
}

// The reply band stays one line, cut with an ellipsis, when the answered message runs over
// several lines.
TEST_F(MessengerViewTest, AReplyToAMessageOfSeveralLinesShowsOnOneLine)
{
    MessengerThreadView* view = openPane()->threadView();
    const std::int64_t theirs = postAsClient("Bonjour,\nvoici les factures de novembre\r\net de décembre");
    kvtest::run(view->poll());
    ASSERT_TRUE(view->thread().contains(theirs));
    view->replyTo(theirs);
    auto* band = view->findChild<QLabel*>(u"messengerReplyBand"_s);
    ASSERT_TRUE(band->isVisibleTo(view));
    EXPECT_FALSE(band->text().contains(u'\n') || band->text().contains(u'\r')) << band->text().toStdString();
    EXPECT_TRUE(band->text().contains(u"Bonjour, voici"_s)) << band->text().toStdString();
    EXPECT_LE(band->height(), 2 * band->fontMetrics().height());
}

// The tips' chevron turns half a turn as they fold and back as they unfold, over its time with
// motion, at once without; the tips stay drawn while they fold away.
TEST_F(MessengerViewTest, TheTipsChevronTurnsAsTheTipsFold)
{
    for (const bool motion : {true, false}) {
        SCOPED_TRACE(motion ? "motion" : "reduced motion");
        useTheme(u"papier"_s, !motion);
        MessengerTipsBand band({}, false);
        band.resize(420, 120);
        band.show();
        kvtest::drainEvents();
        auto* tips = band.findChild<QLabel*>(u"messengerTipMention"_s);
        EXPECT_EQ(band.chevronTurn(), 0.0);
        band.setExpanded(false);
        EXPECT_EQ(band.chevronTurn() == 180.0, !motion);
        EXPECT_EQ(tips->isVisibleTo(&band), motion);
        ASSERT_TRUE(kvtest::runUntil([&] { return band.chevronTurn() == 180.0 && !tips->isVisibleTo(&band); }));
        band.setExpanded(true);
        EXPECT_TRUE(tips->isVisibleTo(&band));
        ASSERT_TRUE(kvtest::runUntil([&] { return band.chevronTurn() == 0.0; }));
    }
    useTheme(u"papier"_s);
}

// The people offered after "@" each show with their picture (initials until it comes) beside
// their name and side, the highlighted one first.
TEST_F(MessengerViewTest, TheMentionMenuShowsEachPersonWithTheirPicture)
{
    MessengerThreadView* view = openPane()->threadView();
    auto* input = view->findChild<QPlainTextEdit*>(u"messengerInput"_s);
    input->setFocus();
    QTest::keyClicks(input, u"@"_s);
    kvtest::drainEvents();
    const std::vector<messenger::MentionCandidate> people = view->candidates();
    ASSERT_FALSE(people.empty());
    const std::size_t offered = std::min<std::size_t>(people.size(), 8);
    for (std::size_t i = 0; i < offered; ++i) {
        const messenger::MentionCandidate& person = people[i];
        auto* row = view->findChild<QPushButton*>(u"mention-"_s + QString::number(person.id));
        ASSERT_NE(row, nullptr) << person.name.toStdString();
        EXPECT_TRUE(row->isVisibleTo(view));
        auto* avatar = row->findChild<MessengerAvatar*>();
        ASSERT_NE(avatar, nullptr) << person.name.toStdString();
        EXPECT_EQ(avatar->sizeHint(), QSize(MessengerThreadView::kMentionAvatar, MessengerThreadView::kMentionAvatar));
        auto* name = row->findChild<QLabel*>(u"messengerMentionName"_s);
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->font().weight(), i == 0 ? QFont::DemiBold : QFont::Medium) << person.name.toStdString();
        const QString side = person.side == u"firm"_s      ? Strings::of(u"mh.mention_firm"_s)
                             : person.side == u"company"_s ? Strings::of(u"mh.mention_company"_s)
                                                           : QString();
        auto* sideLabel = row->findChild<QLabel*>(u"messengerMentionSide"_s);
        EXPECT_EQ(sideLabel ? sideLabel->text() : QString(), side) << person.name.toStdString();
    }
    // A press on the row's picture picks the person, as a press on the row does.
    auto* first = view->findChild<QPushButton*>(u"mention-"_s + QString::number(people.front().id));
    auto* avatar = first->findChild<MessengerAvatar*>();
    QTest::mouseClick(first, Qt::LeftButton, {}, avatar->geometry().center());
    EXPECT_EQ(input->toPlainText(), u"@"_s + people.front().name + u" "_s);
}

// Every message with words offers to copy them, as written; a message of files alone, or a
// deleted one, has nothing to copy.
TEST_F(MessengerViewTest, AMessageWithWordsCopiesThemAsWritten)
{
    MessengerThreadView* view = openPane()->threadView();
    int withWords = 0;
    int without = 0;
    MessengerBubble* spoken = nullptr;
    for (auto* bubble : view->findChildren<MessengerBubble*>()) {
        const Json* m = view->thread().find(bubble->id());
        if (!bubble->awake() || !m)
            continue;
        const bool words = !messenger::text(*m, "message").trimmed().isEmpty() && !messenger::flag(*m, "is_deleted");
        (words ? withWords : without)++;
        EXPECT_EQ(bubble->findChild<QToolButton*>(u"messengerCopy"_s) != nullptr, words) << bubble->id();
        if (words && !spoken)
            spoken = bubble;
    }
    ASSERT_GT(withWords, 0);
    ASSERT_GT(without, 0) << "the thread holds a message of files alone";
    QGuiApplication::clipboard()->clear();
    spoken->findChild<QToolButton*>(u"messengerCopy"_s)->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), messenger::text(*view->thread().find(spoken->id()), "message"));
    ASSERT_NE(MessageBar::current(view), nullptr);
    EXPECT_EQ(MessageBar::current(view)->text(), Strings::of(u"messenger.copied"_s));
}

// A jump outlines its message for 3 s; a later jump to another message moves the outline, and
// the earlier jump's 3 s do not take it away.
TEST_F(MessengerViewTest, AJumpOutlinesItsMessageForThreeSeconds)
{
    using namespace std::chrono_literals;
    MessengerThreadView* view = openPane()->threadView();
    const auto& messages = view->thread().messages();
    ASSERT_GE(messages.size(), 2u);
    const std::int64_t first = *messenger::tolerantId(json::at(messages.front(), "id"));
    const std::int64_t second = *messenger::tolerantId(json::at(messages.back(), "id"));
    const auto outlined = [&](std::int64_t id) {
        auto* bubble = view->findChild<MessengerBubble*>(u"messengerBubble-"_s + QString::number(id));
        return bubble && bubble->highlighted();
    };
    kvtest::run(view->jumpTo(first));
    EXPECT_EQ(view->highlighted(), first);
    EXPECT_TRUE(outlined(first));
    clock.advance(2s);
    kvtest::run(view->jumpTo(second));
    EXPECT_FALSE(outlined(first));
    EXPECT_TRUE(outlined(second));
    clock.advance(2s);
    EXPECT_EQ(view->highlighted(), second) << "3 s after the first jump, 2 s after the second";
    clock.advance(1s);
    EXPECT_EQ(view->highlighted(), std::nullopt);
    EXPECT_FALSE(outlined(second));
}

TEST_F(MessengerViewTest, PaneSwitchesToTheCompactBarBelow760)
{
    MessengerDossierPane* pane = openPane();
    ASSERT_TRUE(kvtest::runUntil([&] { return !pane->conversations().all().empty(); }));
    settle();
    pane->resize(760, 600);
    kvtest::drainEvents();
    EXPECT_TRUE(pane->findChild<QWidget*>(u"messengerConversationList"_s)->isVisibleTo(pane));
    pane->resize(759, 600);
    kvtest::drainEvents();
    EXPECT_FALSE(pane->findChild<QWidget*>(u"messengerConversationList"_s)->isVisibleTo(pane));
    EXPECT_TRUE(pane->findChild<QToolButton*>(u"messengerCompactBar"_s)->isVisibleTo(pane));
}

TEST_F(MessengerViewTest, FileMenuFilesAFailedFileAgainAndLeavesAFiledOne)
{
    MessengerThreadView* view = openPane()->threadView();
    // The newest received file of each filing status.
    const auto fileOf = [&](const char* status) -> std::pair<std::int64_t, Json> {
        std::pair<std::int64_t, Json> found{0, Json()};
        for (const Json& m : view->thread().messages())
            for (const Json& f : messenger::objects(m, "attachments"))
                if (const Json* filing = json::at(f, "filing");
                    filing && filing->is_object() && messenger::text(*filing, "status") == QString::fromUtf8(status))
                    found = {m.at("id").get<std::int64_t>(), f};
        return found;
    };
    const auto menuAction = [&](std::int64_t message, const QString& action) -> QAction* {
        auto* bubble = view->findChild<MessengerBubble*>(u"messengerBubble-"_s + QString::number(message));
        if (!bubble)
            return nullptr;
        auto* button = bubble->findChild<QToolButton*>(u"messengerFileMenu"_s);
        if (!button || !button->menu())
            return nullptr;
        for (QAction* a : button->menu()->actions())
            if (a->objectName() == action)
                return a;
        return nullptr;
    };
    // A glyph button that opens its menu at once draws no arrow of Qt's under its glyph.
    int menuButtons = 0;
    for (const QToolButton* button : view->findChildren<QToolButton*>())
        if (button->menu() && button->popupMode() == QToolButton::InstantPopup) {
            ++menuButtons;
            EXPECT_TRUE(button->styleSheet().contains(u"menu-indicator"_s)) << button->objectName().toStdString();
        }
    EXPECT_GT(menuButtons, 0);
    const auto [filedMessage, filed] = fileOf("filed");
    ASSERT_NE(filedMessage, 0);
    QAction* open = menuAction(filedMessage, u"open"_s);
    ASSERT_NE(open, nullptr);
    service().clearRequests();
    menuAction(filedMessage, u"file"_s)->trigger();
    ASSERT_TRUE(kvtest::runUntil([&] { return MessageBar::current(view) != nullptr; }));
    EXPECT_EQ(MessageBar::current(view)->text(), Strings::of(u"mh.file_already_filed"_s));
    MessageBar::current(view)->dismiss();

    const auto [failedMessage, failed] = fileOf("failed");
    ASSERT_NE(failedMessage, 0);
    const std::int64_t attachment = failed.at("id").get<std::int64_t>();
    menuAction(failedMessage, u"file"_s)->trigger();
    ASSERT_TRUE(kvtest::runUntil([&] {
        return MessageBar::current(view)
               && MessageBar::current(view)->text() == Strings::of(u"mh.file_to_documents_started"_s);
    }));
    // Only the failed file went to the service, which files it again from the start.
    const auto posted = service().requestsTo("/v1/companies/" + seed().dossiers.at(0).publicToken
                                             + "/messenger/filings/" + std::to_string(attachment));
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(Json::parse(posted.front().body), Json({{"class", "auto"}}));
    EXPECT_TRUE(service()
                    .requestsTo("/v1/companies/" + seed().dossiers.at(0).publicToken + "/messenger/filings/"
                                + std::to_string(filed.at("id").get<std::int64_t>()))
                    .empty());
    for (const Json& f : messenger::objects(*view->thread().find(failedMessage), "attachments"))
        if (f.at("id") == attachment) {
            EXPECT_EQ(messenger::text(f.at("filing"), "status"), u"pending"_s);
        }
}

// The filing lines of the loaded thread, by their record's status, and what a correction
// sends and shows.
class MessengerFilingChipTest : public MessengerViewTest {
protected:
    static MessengerFilingChip* chipOf(MessengerThreadView* view, const QString& status)
    {
        MessengerFilingChip* found = nullptr;
        for (auto* chip : view->findChildren<MessengerFilingChip*>())
            if (chip->watch().status() == status)
                found = chip;
        return found;
    }
    static QString shown(const QPointer<MessengerFilingChip>& chip)
    {
        return chip ? chip->findChild<QLabel*>(u"messengerFilingText"_s)->text() : QString();
    }
    MessengerClassChoice* choice()
    {
        MessengerClassChoice* dialog = nullptr;
        if (!kvtest::runUntil([&] { return (dialog = window->findChild<MessengerClassChoice*>()) != nullptr; }))
            return nullptr;
        nav->finishAnimations();
        return dialog;
    }
    // The entries of the dialog from top to bottom, by the class each answers.
    static QStringList entries(MessengerClassChoice* dialog)
    {
        QList<QPushButton*> buttons;
        for (auto* b : dialog->findChildren<QPushButton*>())
            if (b->objectName().startsWith(u"messengerClass-"_s))
                buttons << b;
        std::sort(buttons.begin(), buttons.end(), [](QPushButton* a, QPushButton* b) {
            return a->mapTo(a->window(), QPoint()).y() < b->mapTo(b->window(), QPoint()).y();
        });
        QStringList out;
        for (auto* b : buttons)
            out << b->objectName().mid(QStringLiteral("messengerClass-").size());
        return out;
    }
    std::vector<kvts::LoggedRequest> correctionsOf(const QPointer<MessengerFilingChip>& chip)
    {
        return service().requestsTo("/v1/companies/" + company().toStdString() + "/messenger/filings/"
                                    + std::to_string(chip->watch().attachmentId()));
    }
    // The record the message itself holds for the chip's file.
    static Json keptFiling(MessengerThreadView* view, std::int64_t attachment)
    {
        for (const Json& m : view->thread().messages())
            for (const Json& f : messenger::objects(m, "attachments"))
                if (messenger::tolerantId(json::at(f, "id")) == attachment)
                    return f.at("filing");
        return Json();
    }
    static QString keptStatus(MessengerThreadView* view, std::int64_t attachment)
    {
        return messenger::text(keptFiling(view, attachment), "status");
    }
};

TEST_F(MessengerFilingChipTest, CorrectingAFiledFileChoosesAmongTheClasses)
{
    MessengerThreadView* view = openPane()->threadView();
    QPointer<MessengerFilingChip> chip(chipOf(view, u"filed"_s));
    ASSERT_TRUE(chip);
    EXPECT_EQ(chip->findChild<QPushButton*>(u"messengerFilingFile"_s)->isVisibleTo(chip), false);
    auto* pencil = chip->findChild<QToolButton*>(u"messengerFilingCorrect"_s);
    ASSERT_TRUE(pencil->isVisibleTo(chip));
    EXPECT_EQ(pencil->toolTip(), Strings::of(u"messenger.filing_correct"_s));

    // Closed without a choice: nothing is sent.
    service().clearRequests();
    pencil->click();
    MessengerClassChoice* dialog = choice();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(entries(dialog), (QStringList{u"purchase_invoice"_s, u"sales_invoice"_s, u"bank"_s, u"none"_s}));
    // The class the file is in now stands out, and so does not filing it.
    auto* current = dialog->findChild<QPushButton*>(u"messengerClass-purchase_invoice"_s);
    auto* other = dialog->findChild<QPushButton*>(u"messengerClass-sales_invoice"_s);
    auto* none = dialog->findChild<QPushButton*>(u"messengerClass-none"_s);
    EXPECT_EQ(current->text(), u"Achats"_s);
    EXPECT_GT(current->font().weight(), other->font().weight());
    EXPECT_TRUE(none->styleSheet().contains(StyleRule::sheetColour(Palette::current().error())))
        << none->styleSheet().toStdString();
    EXPECT_FALSE(other->styleSheet().contains(StyleRule::sheetColour(Palette::current().error())));
    dialog->findChild<QPushButton*>(u"cancel"_s)->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return window->findChild<MessengerClassChoice*>() == nullptr; }));
    nav->finishAnimations();
    settle();
    EXPECT_TRUE(correctionsOf(chip).empty());

    // The options are kept from the first look-up: the second choice opens without asking.
    service().clearRequests();
    pencil->click();
    dialog = choice();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(service().requestsTo("/v1/companies/" + company().toStdString() + "/messenger/filings").empty());
    dialog->findChild<QPushButton*>(u"messengerClass-sales_invoice"_s)->click();
    ASSERT_TRUE(kvtest::runUntil([&] {
        return shown(chip) == Strings::of(u"messenger.filing_filed"_s, {{u"name"_s, u"Ventes, 2024"_s}});
    }));
    const auto posted = correctionsOf(chip);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted.front().method, "POST");
    EXPECT_EQ(Json::parse(posted.front().body), Json({{"class", "sales_invoice"}}));
    EXPECT_FALSE(chip->busy());
    EXPECT_TRUE(chip->findChild<QPushButton*>(u"messengerFilingReview"_s)->isVisibleTo(chip));
    // The message holds the corrected filing: a bubble made again shows the new class.
    EXPECT_EQ(messenger::text(keptFiling(view, chip->watch().attachmentId()), "class"), u"sales_invoice"_s);
}

TEST_F(MessengerFilingChipTest, AFailedFilingOffersTheNewAnalysisFirst)
{
    MessengerThreadView* view = openPane()->threadView();
    QPointer<MessengerFilingChip> chip(chipOf(view, u"failed"_s));
    ASSERT_TRUE(chip);
    EXPECT_EQ(shown(chip), Strings::of(u"messenger.filing_manual"_s));
    EXPECT_FALSE(chip->findChild<QToolButton*>(u"messengerFilingCorrect"_s)->isVisibleTo(chip));
    auto* file = chip->findChild<QPushButton*>(u"messengerFilingFile"_s);
    ASSERT_TRUE(file->isVisibleTo(chip));
    EXPECT_EQ(file->text(), Strings::of(u"messenger.filing_file"_s));
    service().clearRequests();
    file->click();
    MessengerClassChoice* dialog = choice();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(entries(dialog),
              (QStringList{u"auto"_s, u"purchase_invoice"_s, u"sales_invoice"_s, u"bank"_s, u"none"_s}));
    auto* retry = dialog->findChild<QPushButton*>(u"messengerClass-auto"_s);
    EXPECT_EQ(retry->text(), Strings::of(u"messenger.filing_retry"_s));
    EXPECT_EQ(retry->font().weight(), QFont::Bold);
    retry->click();
    // Handed to the analysis again: the line follows it from its first step.
    ASSERT_TRUE(kvtest::runUntil([&] { return shown(chip) == Strings::of(u"messenger.filing_step_reading"_s); }));
    const auto posted = correctionsOf(chip);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(Json::parse(posted.front().body), Json({{"class", "auto"}}));
    EXPECT_TRUE(chip->watch().watching());
    EXPECT_EQ(keptStatus(view, chip->watch().attachmentId()), u"pending"_s);
    using namespace std::chrono_literals;
    clock.advance(3s);
    EXPECT_TRUE(kvtest::runUntil([&] { return shown(chip) == Strings::of(u"messenger.filing_step_analysing"_s); }));
}

TEST_F(MessengerFilingChipTest, ARemovedFilingIsFiledAgainWithoutAChoice)
{
    MessengerThreadView* view = openPane()->threadView();
    QPointer<MessengerFilingChip> chip(chipOf(view, u"removed"_s));
    ASSERT_TRUE(chip);
    EXPECT_EQ(shown(chip), Strings::of(u"messenger.filing_none"_s));
    service().clearRequests();
    chip->findChild<QPushButton*>(u"messengerFilingFile"_s)->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return shown(chip) == Strings::of(u"messenger.filing_step_reading"_s); }));
    EXPECT_EQ(window->findChild<MessengerClassChoice*>(), nullptr);
    const auto posted = correctionsOf(chip);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(Json::parse(posted.front().body), Json({{"class", "auto"}}));
}

TEST_F(MessengerFilingChipTest, ALockedFilingSaysSoAndStaysAsItWas)
{
    MessengerThreadView* view = openPane()->threadView();
    // The document received twice stands on the second page: the reader goes to its message.
    const auto duplicate = [&]() -> std::optional<std::int64_t> {
        for (const Json& m : view->thread().messages())
            for (const Json& file : messenger::objects(m, "attachments"))
                if (const Json* filing = json::at(file, "filing");
                    filing && messenger::text(*filing, "status") == u"duplicate"_s)
                    return messenger::tolerantId(json::at(m, "id"));
        return std::nullopt;
    };
    while (!duplicate() && view->thread().hasMore())
        ASSERT_TRUE(kvtest::run(view->loadOlder()).value.value_or(false));
    ASSERT_TRUE(duplicate());
    kvtest::run(view->jumpTo(*duplicate()));
    kvtest::drainEvents();
    QPointer<MessengerFilingChip> chip(chipOf(view, u"duplicate"_s));
    ASSERT_TRUE(chip);
    const QString before = shown(chip);
    EXPECT_EQ(before, Strings::of(u"messenger.filing_duplicate"_s, {{u"name"_s, u"Achats, 2024"_s}}));
    chip->findChild<QToolButton*>(u"messengerFilingCorrect"_s)->click();
    MessengerClassChoice* dialog = choice();
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QPushButton*>(u"messengerClass-bank"_s)->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return MessageBar::current(view) != nullptr; }));
    EXPECT_EQ(MessageBar::current(view)->text(), Strings::of(u"messenger.filing_locked"_s));
    ASSERT_TRUE(kvtest::runUntil([&] { return chip && !chip->busy(); }));
    EXPECT_EQ(shown(chip), before);
    EXPECT_TRUE(chip->findChild<QToolButton*>(u"messengerFilingCorrect"_s)->isVisibleTo(chip));
    EXPECT_EQ(keptStatus(view, chip->watch().attachmentId()), u"duplicate"_s);
}

TEST_F(MessengerFilingChipTest, AReaderNeitherFilesNorCorrectsButReviews)
{
    ApiClient reader(ApiClient::dioFor(baseUrl().chopped(3)), prefs, store, identity,
                     tokenFor(seed().collaborator.email));
    MessengerThreadView* view = openPaneOf(reader, company())->threadView();
    ASSERT_FALSE(view->canWrite());
    for (const QString& status : {u"filed"_s, u"failed"_s, u"removed"_s}) {
        SCOPED_TRACE(status.toStdString());
        MessengerFilingChip* chip = chipOf(view, status);
        ASSERT_NE(chip, nullptr);
        EXPECT_FALSE(chip->findChild<QPushButton*>(u"messengerFilingFile"_s)->isVisibleTo(chip));
        EXPECT_FALSE(chip->findChild<QToolButton*>(u"messengerFilingCorrect"_s)->isVisibleTo(chip));
    }
    MessengerFilingChip* filed = chipOf(view, u"filed"_s);
    EXPECT_TRUE(filed->findChild<QPushButton*>(u"messengerFilingReview"_s)->isVisibleTo(filed));
    settle();
}

TEST_F(MessengerViewTest, ATappedPictureOpensLargeAndAPdfInThePreview)
{
    MessengerThreadView* view = openPane()->threadView();
    // The seeded picture, once it has replaced its file row.
    QLabel* picture = nullptr;
    ASSERT_TRUE(kvtest::runUntil([&] {
        for (auto* p : view->findChildren<QLabel*>(u"messengerPicture"_s))
            if (p->isVisibleTo(view))
                picture = p;
        return picture != nullptr;
    }));
    QTest::mouseClick(picture, Qt::LeftButton);
    AlertDialog* viewer = nullptr;
    ASSERT_TRUE(
        kvtest::runUntil([&] { return (viewer = window->findChild<AlertDialog*>(u"messengerPictureViewer"_s)); }));
    auto* large = viewer->findChild<MessengerPictureView*>(u"messengerPictureLarge"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return large->hasPicture(); }));
    nav->finishAnimations();
    // Fitted inside, then zoomed about the pointer by the wheel, dragged, and fitted again.
    const QRectF fitted = large->panZoom().pictureRect();
    EXPECT_TRUE(QRectF(large->rect()).contains(fitted));
    const QPointF at(large->width() / 3.0, large->height() / 2.0);
    QWheelEvent wheel(at, large->mapToGlobal(at), QPoint(), QPoint(0, 600), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(large, &wheel);
    EXPECT_GT(large->panZoom().zoom(), 1.0);
    const QRectF zoomed = large->panZoom().pictureRect();
    EXPECT_GT(zoomed.width(), fitted.width());
    QTest::mousePress(large, Qt::LeftButton, Qt::NoModifier, at.toPoint());
    QTest::mouseMove(large, at.toPoint() + QPoint(-30, 0));
    QTest::mouseRelease(large, Qt::LeftButton, Qt::NoModifier, at.toPoint() + QPoint(-30, 0));
    EXPECT_LT(large->panZoom().pictureRect().x(), zoomed.x());
    QTest::mouseDClick(large, Qt::LeftButton, Qt::NoModifier, at.toPoint());
    EXPECT_EQ(large->panZoom().zoom(), 1.0);
    EXPECT_EQ(large->panZoom().pictureRect(), fitted);
    viewer->findChild<QPushButton*>(u"close"_s)->click();
    ASSERT_TRUE(
        kvtest::runUntil([&] { return window->findChild<AlertDialog*>(u"messengerPictureViewer"_s) == nullptr; }));
    nav->finishAnimations();

    // The newest PDF's row opens the one document preview.
    std::int64_t pdfMessage = 0;
    for (const Json& m : view->thread().messages())
        for (const Json& f : messenger::objects(m, "attachments"))
            if (messenger::text(f, "mime_type") == u"application/pdf"_s)
                pdfMessage = m.at("id").get<std::int64_t>();
    ASSERT_NE(pdfMessage, 0);
    auto* bubble = view->findChild<MessengerBubble*>(u"messengerBubble-"_s + QString::number(pdfMessage));
    ASSERT_NE(bubble, nullptr);
    QTest::mouseClick(bubble->findChild<QWidget*>(u"messengerFileRow"_s), Qt::LeftButton);
    ASSERT_TRUE(kvtest::runUntil([&] { return window->findChild<DocumentPreviewPanel*>() != nullptr; }));
}

TEST_F(MessengerViewTest, Pictures)
{
    const QString dir = shotDir();
    if (dir.isEmpty())
        GTEST_SKIP() << "KV_SHOT_DIR not set";
    QDir().mkpath(dir);
    const auto back = [&] {
        nav->pop();
        nav->finishAnimations();
    };
    for (const QString& theme : {u"papier"_s, u"encre"_s}) {
        useTheme(theme);
        const auto shot = [&](const QString& name) {
            kvtest::savePicture(window->grab(), dir + u"/messenger-"_s + name + u"-"_s + theme + u".png"_s);
        };
        MessengerDossierPane* pane = openPane();
        ASSERT_TRUE(kvtest::runUntil([&] { return !pane->conversations().all().empty(); }));
        settle();
        // The pictures of the thread arrive from the service's host.
        kvtest::runUntil([&] {
            for (auto* picture : pane->findChildren<QLabel*>(u"messengerPicture"_s))
                if (picture->isVisibleTo(pane))
                    return true;
            return false;
        });
        shot(u"pane"_s);
        {
            // The actions of the message the keyboard is on, no pointer over it.
            MessengerThreadView* view = pane->threadView();
            auto* bubble =
                view->findChild<MessengerBubble*>(u"messengerBubble-"_s + QString::number(view->thread().lastId()));
            QApplication::setActiveWindow(window.get());
            bubble->setFocus(Qt::TabFocusReason);
            kvtest::runUntil([&] {
                auto* reply = bubble->findChild<QToolButton*>(u"messengerReply"_s);
                return reply && reply->isVisible();
            });
            kvtest::drainEvents();
            shot(u"keyboard-actions"_s);
            view->findChild<QWidget*>(u"messengerInput"_s)->setFocus(Qt::TabFocusReason);
            kvtest::drainEvents();
        }
        // The class choice of a filed file, opened from its pencil.
        for (auto* chip : pane->findChildren<MessengerFilingChip*>())
            if (chip->watch().status() == u"filed"_s) {
                chip->findChild<QToolButton*>(u"messengerFilingCorrect"_s)->click();
                MessengerClassChoice* dialog = nullptr;
                kvtest::runUntil([&] { return (dialog = window->findChild<MessengerClassChoice*>()) != nullptr; });
                nav->finishAnimations();
                kvtest::drainEvents();
                shot(u"class-choice"_s);
                dialog->findChild<QPushButton*>(u"cancel"_s)->click();
                kvtest::runUntil([&] { return window->findChild<MessengerClassChoice*>() == nullptr; });
                nav->finishAnimations();
                break;
            }
        for (auto* picture : pane->findChildren<QLabel*>(u"messengerPicture"_s))
            if (picture->isVisibleTo(pane)) {
                QTest::mouseClick(picture, Qt::LeftButton);
                AlertDialog* viewer = nullptr;
                kvtest::runUntil(
                    [&] { return (viewer = window->findChild<AlertDialog*>(u"messengerPictureViewer"_s)); });
                nav->finishAnimations();
                kvtest::runUntil(
                    [&] { return viewer->findChild<MessengerPictureView*>(u"messengerPictureLarge"_s)->hasPicture(); });
                kvtest::drainEvents();
                shot(u"picture-viewer"_s);
                viewer->findChild<QPushButton*>(u"close"_s)->click();
                kvtest::runUntil(
                    [&] { return window->findChild<AlertDialog*>(u"messengerPictureViewer"_s) == nullptr; });
                nav->finishAnimations();
                break;
            }
        auto* input = pane->threadView()->findChild<QPlainTextEdit*>(u"messengerInput"_s);
        input->setFocus();
        QTest::keyClicks(input, u"Merci @"_s);
        kvtest::drainEvents();
        shot(u"mention-menu"_s);
        {
            // A reply with a file on its way: the reply band, the bar and the spinner.
            MessengerThreadView* view = pane->threadView();
            QTest::keyClick(input, Qt::Key_Escape);
            input->setPlainText(u"Voici le relevé\nde novembre"_s);
            view->replyTo(view->thread().lastId());
            view->addDropped({{.name = u"releve.pdf"_s, .path = makeFile(u"releve.pdf"_s, "%PDF-1.4")}});
            kvtest::runUntil([&] { return view->attachments().pending().size() == 1; });
            service().addDelay(messagesPath(), std::chrono::minutes(5), 1);
            service().clearRequests();
            view->findChild<QPushButton*>(u"messengerSend"_s)->click();
            kvtest::runUntil([&] { return !service().requestsTo(messagesPath()).empty(); });
            kvtest::drainEvents();
            shot(u"sending"_s);
            service().releaseDelays();
            kvtest::runUntil([&] { return view->findChild<QToolButton*>(u"messengerAttach"_s)->isEnabled(); });
            settle();
        }
        {
            QMimeData dragged;
            dragged.setUrls({QUrl::fromLocalFile(makeFile(u"scan.pdf"_s, "%PDF-1.4"))});
            QDragEnterEvent over(QPoint(40, 40), Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(pane, &over);
            kvtest::drainEvents();
            shot(u"drop-overlay"_s);
            QDragLeaveEvent away;
            QCoreApplication::sendEvent(pane, &away);
            // Two files waiting: a picture shows itself, a PDF its icon and its name.
            QImage picture(96, 64, QImage::Format_RGB32);
            picture.fill(QColor(0x2B, 0x6C, 0xB0));
            const QString png = files.filePath(u"photo-du-ticket.png"_s);
            picture.save(png);
            MessengerThreadView* view = pane->threadView();
            view->addDropped({{.name = u"photo-du-ticket.png"_s, .path = png},
                              {.name = u"releve-bancaire-troisieme-trimestre.pdf"_s,
                               .path = makeFile(u"releve-bancaire-troisieme-trimestre.pdf"_s, "%PDF-1.4")}});
            kvtest::runUntil([&] { return view->attachments().pending().size() == 2; });
            kvtest::drainEvents();
            shot(u"pending-files"_s);
            QCoreApplication::sendEvent(pane, &over);
            kvtest::drainEvents();
            shot(u"drop-overlay-pending"_s);
            QCoreApplication::sendEvent(pane, &away);
            // Taken away again by their crosses, one after the other.
            for (int left = 2; left > 0; --left) {
                for (auto* remove : view->findChildren<QToolButton*>(u"messengerPendingRemove"_s))
                    if (remove->isVisibleTo(view)) {
                        remove->click();
                        break;
                    }
                kvtest::drainEvents();
            }
            EXPECT_TRUE(view->attachments().pending().empty());
        }
        window->resize(700, 760);
        kvtest::drainEvents();
        shot(u"pane-compact"_s);
        window->resize(1100, 760);
        back();
        ApiClient reader(ApiClient::dioFor(baseUrl().chopped(3)), prefs, store, identity,
                         tokenFor(seed().collaborator.email));
        openPaneOf(reader, company());
        shot(u"read-only"_s);
        back();
        openPaneOf(*api, QString::fromStdString(seed().dossiers.at(1).publicToken));
        shot(u"failed"_s);
        back();
        auto* inbox = new MessengerInboxScreen(*api, nullptr, std::nullopt, QString(), clock.factory());
        nav->open(RouteKind::page, inbox, {});
        nav->finishAnimations();
        kvtest::runUntil([&] { return inbox->findChildren<MessengerListRow*>().size() >= 3; });
        settle();
        shot(u"inbox"_s);
        inbox->findChildren<MessengerListRow*>().front()->setFocus();
        QTest::mouseClick(inbox->findChildren<MessengerListRow*>().front(), Qt::LeftButton);
        settle();
        shot(u"inbox-open"_s);
        window->resize(719, 760);
        kvtest::drainEvents();
        shot(u"inbox-719"_s);
        window->resize(1100, 760);
        back();
    }
}

namespace {

// A conversation's row narrower than its name and last message cuts each with "…" and names it
// whole in its tooltip, rather than letting the row's edge cut a word in two.
TEST(MessengerListRowTest, ALongNameAndMessageAreCutWithAnEllipsisAndNamedWhole)
{
    MessengerListRow::Content content;
    content.title = u"Boulangerie-Pâtisserie Vandenbroucke et Fils SPRL"_s;
    content.when = u"09:41"_s;
    content.subtitle = u"Pourriez-vous nous envoyer les extraits bancaires du troisième trimestre ?"_s;
    content.initialsOf = content.title;
    content.unread = 2;
    QWidget host;
    host.resize(260, 80);
    auto* column = new QVBoxLayout(&host);
    column->addWidget(new MessengerListRow(content, {}, &host));
    host.show();
    kvtest::drainEvents();
    for (const auto& [name, whole] :
         {std::pair{u"messengerRowTitle"_s, content.title}, std::pair{u"messengerRowPreview"_s, content.subtitle}}) {
        auto* label = host.findChild<QLabel*>(name);
        ASSERT_NE(label, nullptr);
        EXPECT_TRUE(label->text().endsWith(QChar(0x2026))) << label->text().toStdString();
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width());
        EXPECT_EQ(label->toolTip(), whole);
    }
}

} // namespace

// A theme chosen with the conversation open: the bubbles, their day labels and quotes, the
// composer's reply line and file chips take its colours (they kept the former theme's ink and
// grounds, dark words on dark bubbles), and a picture of each is taken after the switch.
// The inbox keeps its rows while a poll answers the same, which a theme change must not count
// as the same: an unread dossier's line stayed in the former theme's ink, dark on dark.
TEST_F(MessengerViewTest, AThemeChosenWhileTheInboxIsOpenColoursItsRowsAgain)
{
    useTheme(u"papier"_s);
    MessengerInboxScreen* inbox = openLongInbox(8);
    ASSERT_NE(inbox, nullptr);
    for (const QString& theme : {u"encre"_s, u"papier"_s}) {
        EXPECT_EQ(kvtest::keptAfter(inbox, [&] { useTheme(theme); }), QStringList()) << theme.toStdString();
    }
}

TEST_F(MessengerViewTest, AThemeChosenWhileOpenColoursTheConversationAgain)
{
    useTheme(u"papier"_s);
    MessengerDossierPane* pane = openPane();
    MessengerThreadView* view = pane->threadView();
    view->replyTo(view->thread().lastId());
    view->addDropped({{.name = u"releve.pdf"_s, .path = makeFile(u"releve.pdf"_s, "%PDF-1.4")}});
    ASSERT_TRUE(kvtest::runUntil([&] { return view->attachments().pending().size() == 1; }));
    settle();
    const auto sheetHas = [](const QWidget* w, const QColor& colour) {
        return w->styleSheet().contains(StyleRule::sheetColour(colour));
    };
    for (const QString& theme : {u"encre"_s, u"papier"_s}) {
        const Palette former = Palette::current();
        useTheme(theme);
        kvtest::drainEvents();
        const Palette& now = Palette::current();
        // Nothing else of the pane either: its conversation rows, the header, the hints.
        EXPECT_EQ(kvtest::keptColours(pane, former), QStringList()) << theme.toStdString();
        int texts = 0;
        int separators = 0;
        int quotes = 0;
        for (MessengerBubble* bubble : view->findChildren<MessengerBubble*>()) {
            if (!bubble->awake())
                continue;
            const Json* m = view->thread().find(bubble->id());
            ASSERT_NE(m, nullptr);
            const QColor ink = messenger::flag(*m, "is_mine") ? now.onAccent() : now.ink();
            for (QLabel* label : bubble->findChildren<QLabel*>(u"messengerText"_s)) {
                ++texts;
                EXPECT_TRUE(sheetHas(label, ink)) << theme.toStdString() << ": " << label->styleSheet().toStdString();
            }
            QColor quoteInk = ink;
            quoteInk.setAlphaF(0.8);
            for (QLabel* quote : bubble->findChildren<QLabel*>(u"messengerReplyQuote"_s)) {
                ++quotes;
                EXPECT_TRUE(sheetHas(quote, quoteInk)) << theme.toStdString();
            }
            if (auto* day = bubble->findChild<QLabel*>(u"messengerDaySeparator"_s); day && day->isVisibleTo(bubble)) {
                ++separators;
                EXPECT_TRUE(sheetHas(day, now.surfaceAlt())) << theme.toStdString();
            }
        }
        EXPECT_GT(texts, 0);
        EXPECT_GT(separators, 0);
        EXPECT_GT(quotes, 0) << "the seeded thread holds replies";
        EXPECT_TRUE(sheetHas(view->findChild<QLabel*>(u"messengerReplyBand"_s), now.inkMuted())) << theme.toStdString();
        auto* chip = view->findChild<QFrame*>(u"messengerPendingChip"_s);
        ASSERT_NE(chip, nullptr);
        EXPECT_TRUE(sheetHas(chip, now.border())) << theme.toStdString();
        if (const QString dir = shotDir(); !dir.isEmpty()) {
            QDir().mkpath(dir);
            kvtest::savePicture(window->grab(), dir + u"/messenger-after-switch-"_s + theme + u".png"_s);
        }
    }
}
