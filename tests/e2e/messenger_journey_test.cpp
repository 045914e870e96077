// A new user opens the firm's messenger from the dossier list's inbox button and there the
// conversation of the dossier linked to the client's messenger: they answer the newest message
// with a mention and a file picked in the file dialog, scroll back through older pages and,
// leaving the inbox, see its count fall by what they read; in a second run they mark a message handled and hide it, delete one of
// their own messages, search and jump to a message far back, and start a private conversation.
// A file dragged from another window onto the conversation is admitted and sent. Then a file the
// client sends is filed step by step under the user's eyes, its class corrected with the pencil
// and its review link followed; a messenger link given to a second launch opens
// the dossier's conversation in the running program; and the user sets and removes their photo.
// What the thread shows is read from its "kv.ui: messenger thread" lines, where things stand from
// the "at x y" lines, what the program asked from the service's request log.
#include "program_test.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>

#include <algorithm>
#include <map>
#include <regex>

namespace kv::e2e {
namespace {

// One "messenger thread" line: which conversation, what it holds and shows.
struct MsgThreadShown {
    QString conversation;
    int loaded = -1;
    bool more = false;
    int shown = 0;
    int hidden = 0;
    int pending = 0;
    QString reply;
    QString state;
    bool valid() const { return loaded >= 0; }
};

MsgThreadShown msgLastThread(const Program& program, qsizetype after)
{
    static const QRegularExpression line(QStringLiteral(
        "kv\\.ui: messenger thread (\\S+) loaded (\\d+) more (\\S+) shown (\\d+) hidden (\\d+) pending (\\d+) "
        "reply (\\S+) (\\S+)$"));
    const auto m = lastLogMatch(program, line, after);
    MsgThreadShown out;
    if (!m.hasMatch())
        return out;
    out.conversation = m.captured(1);
    out.loaded = m.captured(2).toInt();
    out.more = m.captured(3) == QStringLiteral("yes");
    out.shown = m.captured(4).toInt();
    out.hidden = m.captured(5).toInt();
    out.pending = m.captured(6).toInt();
    out.reply = m.captured(7);
    out.state = m.captured(8);
    return out;
}

// The user's own messages in sight, by id, with where each stands, from their last place lines.
std::map<qint64, QPoint> msgOwnBubblesInSight(const Program& program)
{
    static const QRegularExpression place(
        QStringLiteral("kv\\.ui: messenger bubble (\\d+) (?:at (-?\\d+) (-?\\d+)|hidden)$"));
    std::map<qint64, QPoint> out;
    for (const QString& line : program.logLines())
        if (const auto m = place.match(line); m.hasMatch()) {
            if (m.captured(2).isEmpty())
                out.erase(m.captured(1).toLongLong());
            else
                out[m.captured(1).toLongLong()] = QPoint(m.captured(2).toInt(), m.captured(3).toInt());
        }
    return out;
}

// Where `place` says something stands once it has said the same for a few looks in a row (a
// thread lays itself out and scrolls after it shows, hover actions settle as the row makes room);
// null when it never settles.
QPoint msgSteady(const std::function<QPoint()>& place)
{
    QPoint at;
    int steady = 0;
    waitUntil([&] {
        const QPoint now = place();
        steady = !now.isNull() && now == at ? steady + 1 : 0;
        at = now;
        return steady >= 4;
    });
    return steady >= 4 ? at : QPoint();
}

// Where the user's message `id` stands while in sight; null when it is not.
QPoint msgOwnBubbleAt(const Program& program, qint64 id)
{
    const auto own = msgOwnBubblesInSight(program);
    const auto it = own.find(id);
    return it == own.end() ? QPoint() : it->second;
}

class MessengerJourney : public ProgramTest {
protected:
    // Signs in, opens the firm's messenger from the inbox button of the dossier list, then the
    // dossier linked to the client's messenger; answers the dossier's token once its group
    // conversation shows its newest page. `badge` receives the count the button showed.
    QString openMessenger(Program& program, int* badge = nullptr)
    {
        signInToTheDossierList(program);
        if (HasFatalFailure())
            return {};
        static const QRegularExpression shown(QStringLiteral("kv\\.ui: messenger inbox button shown (\\d+)$"));
        QString count;
        EXPECT_TRUE(waitUntil([&] { return !(count = lastLogMatch(program, shown, 0).captured(1)).isEmpty(); }))
            << "the dossier list shows no inbox button; log in " << program.logFile().toStdString();
        if (badge)
            *badge = count.toInt();
        qsizetype before = program.logCount();
        EXPECT_TRUE(clickWhereShown(program, QStringLiteral("messenger inbox button"), 0, [&] {
            return program.logged(QStringLiteral("kv\\.ui: route opened messengerInbox$"), before);
        })) << "the inbox button opened no inbox";
        QString dossier;
        const nlohmann::json inbox = service.getAs(kAdmin.toStdString(), kPassword.toStdString(), "/messenger/inbox");
        const nlohmann::json rows =
            inbox.is_object() && inbox.contains("items") ? inbox["items"] : nlohmann::json::array();
        for (const auto& row : rows)
            if (row.value("name", std::string()).starts_with("Boulangerie Martin"))
                dossier = QString::fromStdString(row.value("company", std::string()));
        EXPECT_FALSE(dossier.isEmpty()) << inbox.dump();
        if (dossier.isEmpty())
            return {};
        before = program.logCount();
        EXPECT_TRUE(clickWhereShown(program, QStringLiteral("messenger inbox row ") + dossier, 0,
                                    [&] { return msgLastThread(program, before).valid(); }))
            << "the dossier's row opened no conversation; log in " << program.logFile().toStdString();
        const MsgThreadShown first = waitForThread(program, before, [](const MsgThreadShown& s) {
            return s.conversation == QStringLiteral("group") && s.loaded == 50;
        });
        EXPECT_EQ(first.loaded, 50) << "the conversation did not show its newest page; log in "
                                    << program.logFile().toStdString();
        EXPECT_TRUE(first.more);
        return first.loaded == 50 ? dossier : QString();
    }

    MsgThreadShown waitForThread(const Program& program, qsizetype after,
                                 const std::function<bool(const MsgThreadShown&)>& ready)
    {
        MsgThreadShown seen;
        waitUntil([&] {
            seen = msgLastThread(program, after);
            return seen.valid() && ready(seen);
        });
        return seen;
    }

    // The newest of the user's own messages once it is in sight and stays where it is (the thread
    // lays itself out and scrolls to its end after it shows); 0 when it never is.
    static qint64 newestOwnInSight(const Program& program)
    {
        static const QRegularExpression any(QStringLiteral("kv\\.ui: messenger bubble (\\d+) (?:at|hidden)"));
        qint64 newest = 0;
        const QPoint at = msgSteady([&] {
            for (const QString& line : program.logLines())
                if (const auto m = any.match(line); m.hasMatch())
                    newest = std::max(newest, m.captured(1).toLongLong());
            return msgOwnBubbleAt(program, newest);
        });
        return at.isNull() ? 0 : newest;
    }

    // Rests the pointer on the message (its hover actions come), then clicks its `action`.
    void actOn(const Program& program, qint64 id, const QString& action)
    {
        const QPoint bubble = msgSteady([&] { return msgOwnBubbleAt(program, id); });
        ASSERT_FALSE(bubble.isNull()) << "message " << id << " is not in sight";
        const qsizetype before = program.logCount();
        desktop.xdotool({QStringLiteral("mousemove"), QString::number(bubble.x()), QString::number(bubble.y())});
        // The actions come in and settle as the row makes room for them: the click goes where the
        // action has stood for a few looks in a row.
        const QString what = QStringLiteral("messenger bubble %1 %2").arg(id).arg(action);
        const QPoint at = msgSteady([&] { return placeOf(program, what, before); });
        ASSERT_FALSE(at.isNull()) << "hovering message " << id << " showed no " << action.toStdString() << "; log in "
                                  << program.logFile().toStdString();
        desktop.click(at.x(), at.y());
    }

    // The dossier's group conversation as the service holds it, newest last.
    nlohmann::json storedThread(const QString& dossier) const
    {
        const nlohmann::json page =
            service.getAs(kAdmin.toStdString(), kPassword.toStdString(),
                          "/companies/" + dossier.toStdString() + "/messenger/thread?limit=200");
        return page.is_object() && page.contains("messages") ? page["messages"] : nlohmann::json::array();
    }
};

TEST_F(MessengerJourney, AReplyWithAMentionAndAPickedFileThenOlderPages)
{
    const QString file = desktop.folder() + QStringLiteral("/releve-mars.pdf");
    {
        QFile pdf(file);
        ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
        pdf.write("%PDF-1.4\n% releve\n%%EOF\n");
    }
    auto program = start({}, QStringLiteral("messenger-send"));
    int badge = 0;
    const QString dossier = openMessenger(*program, &badge);
    ASSERT_FALSE(dossier.isEmpty());
    const std::string messages = "^/v1/companies/" + dossier.toStdString() + "/messenger/messages$";
    desktop.screenshot(QStringLiteral("messenger-01-thread"));

    // The reply: the newest of the user's messages, answered from its hover action.
    const qint64 answered = newestOwnInSight(*program);
    ASSERT_NE(answered, 0) << "none of the user's messages is in sight";
    qsizetype before = program->logCount();
    ASSERT_NO_FATAL_FAILURE(actOn(*program, answered, QStringLiteral("messengerReply")));
    ASSERT_EQ(
        waitForThread(*program, before, [&](const MsgThreadShown& s) { return s.reply == QString::number(answered); })
            .reply,
        QString::number(answered))
        << "the reply band never showed";
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: focus .*messengerInput"), before))
        << "the composer did not take the keyboard";

    // "@Jean" opens the mention menu; Return picks Jean-Anatole Petit.
    before = program->logCount();
    desktop.type(QStringLiteral("@Jean"));
    ASSERT_TRUE(waitUntil([&] {
        return !placeOf(*program, QStringLiteral("messenger mention 910002"), before).isNull();
    })) << "no mention menu; log in "
        << program->logFile().toStdString();
    desktop.key(QStringLiteral("Return"));
    desktop.type(QStringLiteral("voici le releve de mars"));

    // The file comes from the file dialog: its path typed, as one does in Qt's dialog.
    before = program->logCount();
    ASSERT_TRUE(clickWhereShown(*program, QStringLiteral("messenger attach"), 0, [&] {
        return program->logged(QStringLiteral("kv\\.ui: focus .*QFileDialog"), before);
    })) << "the clip opened no file dialog";
    desktop.type(file);
    desktop.key(QStringLiteral("Return"));
    ASSERT_EQ(waitForThread(*program, before, [](const MsgThreadShown& s) { return s.pending == 1; }).pending, 1)
        << "the picked file is not waiting to go; log in " << program->logFile().toStdString();
    // The dialog gone, the window takes the keyboard back, as a click into it would give it (a
    // desktop without a window manager hands it back to no window); the composer has it again.
    // Not a click: one sent while the dialog's window is still going away falls on that window
    // and never reaches the program.
    program->focus();
    ASSERT_TRUE(waitUntil([&] { return lastFocusLine(*program, before).contains(QStringLiteral("messengerInput")); }))
        << "the keyboard did not come back to the composer; log in " << program->logFile().toStdString();
    desktop.screenshot(QStringLiteral("messenger-02-composed"));

    // Return sends: the thread holds one more, nothing waits, no reply band.
    before = program->logCount();
    desktop.key(QStringLiteral("Return"));
    const MsgThreadShown sent = waitForThread(*program, before, [](const MsgThreadShown& s) {
        return s.loaded == 51 && s.pending == 0 && s.reply == QStringLiteral("none")
               && s.state == QStringLiteral("ready");
    });
    ASSERT_EQ(sent.loaded, 51) << "the message did not join the thread; log in " << program->logFile().toStdString();
    desktop.screenshot(QStringLiteral("messenger-03-sent"));

    // What the service received: one message with the text, the mention, the reply and the file.
    ASSERT_EQ(service.count("POST", messages), 1);
    std::vector<std::string> parts;
    for (const LoggedRequest& r : service.requests())
        if (r.method == "POST" && std::regex_search(r.path, std::regex(messages)))
            for (const auto& part : r.raw["parts"])
                parts.push_back(part.value("name", std::string()) + ":" + part.value("filename", std::string()) + ":"
                                + part.value("content_type", std::string()));
    std::sort(parts.begin(), parts.end());
    EXPECT_EQ(parts, (std::vector<std::string>{"files[]:releve-mars.pdf:application/pdf",
                                               "mentions[]::", "message::", "reply_to_id::"}));
    const nlohmann::json stored = storedThread(dossier);
    ASSERT_FALSE(stored.empty());
    const nlohmann::json& last = stored.back();
    EXPECT_EQ(last.value("message", std::string()), "@Jean-Anatole Petit voici le releve de mars");
    ASSERT_EQ(last["attachments"].size(), 1u) << last.dump();
    EXPECT_EQ(last["attachments"][0].value("name", std::string()), "releve-mars.pdf");
    EXPECT_EQ(last["attachments"][0].value("mime_type", std::string()), "application/pdf");
    std::string answeredText;
    for (const auto& m : stored)
        if (m["id"] == answered)
            answeredText = m.value("message", std::string());
    ASSERT_TRUE(last["reply_to"].is_object()) << last.dump();
    EXPECT_EQ(last["reply_to"].value("message", std::string()), answeredText);

    // The wheel over the thread goes back in time: older pages come as the top nears.
    const QPoint area = msgOwnBubbleAt(*program, newestOwnInSight(*program));
    ASSERT_FALSE(area.isNull()) << "the message sent is not in sight";
    before = program->logCount();
    desktop.xdotool({QStringLiteral("mousemove"), QString::number(area.x()), QString::number(area.y())});
    ASSERT_TRUE(waitUntil([&] {
        desktop.xdotool(
            {QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("4"), QStringLiteral("4")});
        return msgLastThread(*program, before).loaded >= 101;
    })) << "scrolling up loaded no older page; log in "
        << program->logFile().toStdString();
    EXPECT_GE(service.count("GET", "^/v1/companies/" + dossier.toStdString() + "/messenger/thread$", "(^|&)offset=51"),
              1);
    desktop.screenshot(QStringLiteral("messenger-04-older"));

    // Read: once the inbox closes, the button's count has fallen by the dossier's five.
    ASSERT_TRUE(waitUntil([&] {
        return service.count("GET", "^/v1/companies/" + dossier.toStdString() + "/messenger/poll$", "(^|&)read=1") > 0;
    })) << "the conversation never said it was read";
    before = program->logCount();
    desktop.key(QStringLiteral("Escape"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route closed messengerInbox$"), before))
        << "Escape did not close the inbox; log in " << program->logFile().toStdString();
    EXPECT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: messenger inbox button shown %1$").arg(badge - 5), before))
        << "the count did not fall from " << badge << "; log in " << program->logFile().toStdString();
}

TEST_F(MessengerJourney, HandledHiddenOwnMessageDeletedSearchJumpsAndAPrivateConversation)
{
    auto program = start({}, QStringLiteral("messenger-tidy"));
    const QString dossier = openMessenger(*program);
    ASSERT_FALSE(dossier.isEmpty());
    const std::string base = "^/v1/companies/" + dossier.toStdString() + "/messenger";

    // The newest of the user's messages, marked handled from its hover action, then hidden.
    const qint64 own = newestOwnInSight(*program);
    ASSERT_NE(own, 0) << "none of the user's messages is in sight";
    const int marksSaved = service.count("PUT", "^/v1/me/ui-preferences$");
    ASSERT_NO_FATAL_FAILURE(actOn(*program, own, QStringLiteral("messengerToggleHandled")));
    ASSERT_TRUE(waitUntil([&] { return service.count("PUT", "^/v1/me/ui-preferences$") > marksSaved; }))
        << "the handled mark never reached the service";
    qsizetype before = program->logCount();
    ASSERT_TRUE(clickWhereShown(*program, QStringLiteral("messenger handled toggle"), 0, [&] {
        return msgLastThread(*program, before).hidden == 1;
    })) << "hiding handled messages hid nothing";
    desktop.screenshot(QStringLiteral("messenger-05-handled-hidden"));
    before = program->logCount();
    ASSERT_TRUE(clickWhereShown(*program, QStringLiteral("messenger handled toggle"), 0, [&] {
        const MsgThreadShown s = msgLastThread(*program, before);
        return s.valid() && s.hidden == 0;
    })) << "the handled message did not come back";

    // Deleted after the question; the service keeps it as deleted.
    before = program->logCount();
    ASSERT_NO_FATAL_FAILURE(actOn(*program, own, QStringLiteral("messengerDelete")));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route opened messengerDeleteConfirm"), before))
        << "no question before deleting; log in " << program->logFile().toStdString();
    desktop.screenshot(QStringLiteral("messenger-06-delete-question"));
    press(*program, QStringLiteral("confirm"));
    ASSERT_TRUE(waitUntil([&] { return service.saw("DELETE", base + "/messages/" + std::to_string(own) + "$"); }))
        << "the deletion never reached the service";
    bool deleted = false;
    for (const auto& m : storedThread(dossier))
        if (m["id"] == own)
            deleted = m.value("is_deleted", false);
    EXPECT_TRUE(deleted);

    // The search finds the third message, far back; its hit jumps there.
    before = program->logCount();
    ASSERT_TRUE(clickWhereShown(*program, QStringLiteral("messenger search"), 0, [&] {
        return lastFocusLine(*program, before).contains(QStringLiteral("messengerSearchField"));
    })) << "the search field did not take the keyboard";
    desktop.type(QStringLiteral("Message 3 au"));
    // Each letter asks again; the whole text finds the third message alone.
    const qsizetype oneHit = program->waitForLogLine(QStringLiteral("kv\\.ui: messenger hits 1$"), before);
    ASSERT_GE(oneHit, 0) << "the search did not come down to one hit; log in " << program->logFile().toStdString();
    // The hit's row tells its place once painted, after that line; the rows of the longer
    // answers before it are gone.
    static const QRegularExpression hit(QStringLiteral("kv\\.ui: messenger hit (\\d+) at "));
    QString hitId;
    ASSERT_TRUE(waitUntil([&] { return !(hitId = lastLogMatch(*program, hit, oneHit).captured(1)).isEmpty(); }))
        << "the search showed no hit; log in " << program->logFile().toStdString();
    EXPECT_TRUE(service.saw("GET", base + "/search$"));
    desktop.screenshot(QStringLiteral("messenger-07-search"));
    before = program->logCount();
    // Brought into sight once is what the jump does; a wait that looks only at its latest place
    // missed it when the thread moved on before the next look.
    const QString jumpedInSight = QStringLiteral("kv\\.ui: messenger jumped %1 at ").arg(hitId);
    ASSERT_TRUE(clickWhereShown(*program, QStringLiteral("messenger hit ") + hitId, oneHit,
                                [&] { return program->logged(jumpedInSight, before); }))
        << "the hit did not bring its message into sight; log in " << program->logFile().toStdString();
    EXPECT_EQ(msgLastThread(*program, before).loaded, 130);
    desktop.screenshot(QStringLiteral("messenger-08-jumped"));

    // A private conversation with the first person the picker offers.
    before = program->logCount();
    ASSERT_TRUE(clickWhereShown(*program, QStringLiteral("messenger new private"), 0, [&] {
        return program->logged(QStringLiteral("kv\\.ui: route opened messengerPeoplePicker"), before);
    })) << "no people picker";
    // The keyboard walks the picker once its people are there: before, a Tab has nowhere to go.
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: messenger people shown [1-9]"), before))
        << "the picker showed nobody; log in " << program->logFile().toStdString();
    EXPECT_TRUE(service.saw("GET", base + "/people$"));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("messengerPersonTick"), 20)) << "Tab never reached a person";
    desktop.key(QStringLiteral("space"));
    desktop.screenshot(QStringLiteral("messenger-09-picker"));
    press(*program, QStringLiteral("open"));
    ASSERT_TRUE(waitUntil([&] { return service.saw("POST", base + "/private$"); }))
        << "the conversation was never asked for";
    const MsgThreadShown opened = waitForThread(
        *program, before, [](const MsgThreadShown& s) { return s.conversation != QStringLiteral("group"); });
    EXPECT_TRUE(opened.valid() && opened.conversation != QStringLiteral("group"))
        << "the private conversation did not open; log in " << program->logFile().toStdString();
    desktop.screenshot(QStringLiteral("messenger-10-private"));
}

TEST_F(MessengerJourney, AFileDraggedOntoTheConversationIsAdmittedAndSent)
{
    const QString file = desktop.folder() + QStringLiteral("/facture-glissee.pdf");
    {
        QFile pdf(file);
        ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
        pdf.write("%PDF-1.4\n% glissee\n%%EOF\n");
    }
    auto program = start({}, QStringLiteral("messenger-drop"));
    const QString dossier = openMessenger(*program);
    ASSERT_FALSE(dossier.isEmpty());
    const std::string messages = "^/v1/companies/" + dossier.toStdString() + "/messenger/messages$";

    // The file is dragged from another window onto a message of the conversation: the
    // invitation covers the conversation while the file is held over it, and goes at the drop.
    const QPoint bubble = msgOwnBubbleAt(*program, newestOwnInSight(*program));
    ASSERT_FALSE(bubble.isNull()) << "none of the user's messages is in sight";
    const qsizetype before = program->logCount();
    bool invited = false;
    const QString ended = desktop.dragFilesOnto({file}, bubble.x(), bubble.y(), [&] {
        invited = program->waitForLog(QStringLiteral("kv\\.ui: messenger drop overlay shown pending 0$"), before);
        if (invited)
            desktop.screenshot(QStringLiteral("messenger-16-drop-overlay"));
    });
    EXPECT_TRUE(invited) << "no invitation over the conversation; log in " << program->logFile().toStdString();
    ASSERT_EQ(ended, QStringLiteral("copy")) << "the conversation did not take the file; log in "
                                             << program->logFile().toStdString();
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: messenger drop admitted 1 refused 0 full no$"), before))
        << "the dropped file was not admitted; log in " << program->logFile().toStdString();
    EXPECT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: messenger drop overlay hidden$"), before));
    ASSERT_EQ(waitForThread(*program, before, [](const MsgThreadShown& s) { return s.pending == 1; }).pending, 1)
        << "the dropped file is not waiting to go; log in " << program->logFile().toStdString();

    // The composer has the keyboard once the window has it (the drag source's window had the
    // pointer, and no window manager hands the keyboard back); Return sends the file alone.
    program->focus();
    ASSERT_TRUE(waitUntil([&] { return lastFocusLine(*program, before).contains(QStringLiteral("messengerInput")); }))
        << "the keyboard did not come to the composer; log in " << program->logFile().toStdString();
    const qsizetype sending = program->logCount();
    desktop.key(QStringLiteral("Return"));
    const MsgThreadShown sent = waitForThread(*program, sending, [](const MsgThreadShown& s) {
        return s.loaded == 51 && s.pending == 0 && s.state == QStringLiteral("ready");
    });
    ASSERT_EQ(sent.loaded, 51) << "the message did not join the thread; log in " << program->logFile().toStdString();
    desktop.screenshot(QStringLiteral("messenger-17-dropped-sent"));

    // What the service received: one message carrying the dropped file.
    ASSERT_EQ(service.count("POST", messages), 1);
    std::vector<std::string> files;
    for (const LoggedRequest& r : service.requests())
        if (r.method == "POST" && std::regex_search(r.path, std::regex(messages)))
            for (const auto& part : r.raw["parts"])
                if (part.value("name", std::string()) == "files[]")
                    files.push_back(part.value("filename", std::string()) + ":"
                                    + part.value("content_type", std::string()));
    EXPECT_EQ(files, (std::vector<std::string>{"facture-glissee.pdf:application/pdf"}));
    const nlohmann::json stored = storedThread(dossier);
    ASSERT_FALSE(stored.empty());
    const nlohmann::json& last = stored.back();
    ASSERT_EQ(last["attachments"].size(), 1u) << last.dump();
    EXPECT_EQ(last["attachments"][0].value("name", std::string()), "facture-glissee.pdf");
    EXPECT_EQ(last["attachments"][0].value("mime_type", std::string()), "application/pdf");
}

TEST_F(MessengerJourney, AReceivedFileIsFiledItsClassCorrectedAndItsDocumentReviewed)
{
    auto program = start({}, QStringLiteral("messenger-filing"));
    const QString dossier = openMessenger(*program);
    ASSERT_FALSE(dossier.isEmpty());
    const std::string base = "^/v1/companies/" + dossier.toStdString() + "/messenger";

    // The client sends a file; the conversation's poll brings it, its filing pending.
    qsizetype before = program->logCount();
    ASSERT_EQ(service.control("/__control/messenger",
                              {{"company", dossier.toStdString()},
                               {"message", "La facture d'avril"},
                               {"files",
                                {{{"name", "facture-avril.pdf"},
                                  {"mime_type", "application/pdf"},
                                  {"content", "%PDF-1.4\n% avril\n%%EOF\n"},
                                  {"imported", true}}}}}),
              200);
    std::int64_t attachment = 0;
    for (const auto& m : storedThread(dossier))
        for (const auto& a : m["attachments"])
            if (a.value("name", std::string()) == "facture-avril.pdf")
                attachment = a.value("id", std::int64_t(0));
    ASSERT_NE(attachment, 0) << "the service kept no file";
    const QString filing = QStringLiteral("kv\\.ui: messenger filing %1 ").arg(attachment);
    const QString sweep = QStringLiteral("kv\\.ui: messenger sweep %1 ").arg(attachment);

    // Its filing line follows the service's steps, the light moving over the file until it is filed.
    const qsizetype reading =
        program->waitForLogLine(filing + QStringLiteral("shows pending messenger\\.filing_step_reading$"), before);
    ASSERT_GE(reading, 0) << "the received file showed no filing line; log in " << program->logFile().toStdString();
    ASSERT_TRUE(program->waitForLog(sweep + QStringLiteral("running$"), before))
        << "no light over the pending file; log in " << program->logFile().toStdString();
    desktop.screenshot(QStringLiteral("messenger-11-filing"));
    const qsizetype analysing = program->waitForLogLine(
        filing + QStringLiteral("shows pending messenger\\.filing_step_analysing$"), reading);
    ASSERT_GE(analysing, 0) << "the filing never reached its analysis; log in " << program->logFile().toStdString();
    const qsizetype settling =
        program->waitForLogLine(filing + QStringLiteral("shows pending messenger\\.filing_step_filing$"), analysing);
    ASSERT_GE(settling, 0) << "the filing's last step never showed";
    const qsizetype filed =
        program->waitForLogLine(filing + QStringLiteral("shows filed messenger\\.filing_filed$"), settling);
    ASSERT_GE(filed, 0) << "the file was never shown filed; log in " << program->logFile().toStdString();
    EXPECT_TRUE(program->waitForLog(sweep + QStringLiteral("stopped$"), settling)) << "the light did not stop";
    EXPECT_GE(service.count("GET", base + "/filings$", "(^|&)ids=" + std::to_string(attachment) + "($|&)"), 2);

    // The pencil opens the class choice; the sales invoices are chosen with the keyboard.
    before = program->logCount();
    ASSERT_TRUE(clickWhereShown(*program, QStringLiteral("messenger filing %1 correct").arg(attachment), 0, [&] {
        return program->logged(QStringLiteral("kv\\.ui: route opened messengerClassChoice$"), before);
    })) << "the pencil opened no class choice; log in " << program->logFile().toStdString();
    // The choice gives the keyboard to its first entry once it has come in: Tab waits for that.
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route shown messengerClassChoice$"), before));
    desktop.screenshot(QStringLiteral("messenger-12-class-choice"));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("messengerClass-sales_invoice/"), 12))
        << "Tab never reached the sales invoices";
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(
        filing.mid(0, filing.size() - 1) + QStringLiteral(" corrected to sales_invoice status filed$"), before))
        << "the correction was not taken; log in " << program->logFile().toStdString();
    std::vector<nlohmann::json> corrections;
    for (const LoggedRequest& r : service.requests())
        if (r.method == "POST" && std::regex_search(r.path, std::regex(base + "/filings/" + std::to_string(attachment) + "$")))
            corrections.push_back(nlohmann::json::parse(r.raw.value("body", std::string("null")), nullptr, false));
    ASSERT_EQ(corrections.size(), 1u);
    EXPECT_EQ(corrections.front(), (nlohmann::json{{"class", "sales_invoice"}}));
    std::string storedClass;
    for (const auto& m : storedThread(dossier))
        for (const auto& a : m["attachments"])
            if (a.value("id", std::int64_t(0)) == attachment && a["filing"].is_object())
                storedClass = a["filing"].value("class", std::string());
    EXPECT_EQ(storedClass, "sales_invoice");

    // The review button leads to the filed document: its import waits in the dossier's documents,
    // whose tab opens on its review.
    before = program->logCount();
    ASSERT_TRUE(clickWhereShown(*program, QStringLiteral("messenger filing %1 review").arg(attachment), 0, [&] {
        return program->logged(QStringLiteral("kv\\.ui: workspace open ") + dossier + u'$', before);
    })) << "the review link opened no dossier; log in " << program->logFile().toStdString();
    const std::string imports = "^/v1/companies/" + dossier.toStdString() + "/document-imports$";
    const std::string sibling = "(^|&)brevalund_document_id=" + std::to_string(900000 + attachment) + "($|&)";
    EXPECT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: workspace tab documents$"), before))
        << "the link did not lead to the documents; log in " << program->logFile().toStdString();
    EXPECT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route opened importReview$"), before))
        << "the documents did not open the file's review; log in " << program->logFile().toStdString();
    // Asked once by the filing line (is it imported?), once by the documents (which import?).
    EXPECT_EQ(service.count("GET", imports, sibling), 2);
    screenshotOnceSettled(QStringLiteral("messenger-13-reviewed"));
}

TEST_F(MessengerJourney, AMessengerLinkFromASecondLaunchOpensTheDossiersConversation)
{
    auto program = start({}, QStringLiteral("messenger-link"));
    ASSERT_NO_FATAL_FAILURE(signInToTheDossierList(*program));
    QString dossier;
    const nlohmann::json inbox = service.getAs(kAdmin.toStdString(), kPassword.toStdString(), "/messenger/inbox");
    for (const auto& row : inbox.is_object() && inbox.contains("items") ? inbox["items"] : nlohmann::json::array())
        if (row.value("name", std::string()).starts_with("Boulangerie Martin"))
            dossier = QString::fromStdString(row.value("company", std::string()));
    ASSERT_FALSE(dossier.isEmpty()) << inbox.dump();

    // A link from the client's messenger, opened while the program runs: the second launch hands
    // it over and ends; the running program opens the firm's messenger at that dossier.
    const qsizetype before = program->logCount();
    Program second(desktop, service, {QStringLiteral("kestravon://open?qx_open=messenger&company=%1").arg(dossier)},
                   QStringLiteral("messenger-link-second"));
    EXPECT_EQ(second.child().waitForExit(), 0) << "the second launch did not hand over and exit";
    const qsizetype opened = program->waitForLogLine(QStringLiteral("kv\\.ui: route opened messenger$"), before);
    ASSERT_GE(opened, 0) << "the running program did not open the messenger; log in "
                         << program->logFile().toStdString();
    const MsgThreadShown shown = waitForThread(*program, opened, [](const MsgThreadShown& s) {
        return s.conversation == QStringLiteral("group") && s.loaded == 50;
    });
    EXPECT_EQ(shown.loaded, 50) << "the linked dossier's conversation did not show; log in "
                                << program->logFile().toStdString();
    EXPECT_TRUE(service.saw("GET", "^/v1/companies/" + dossier.toStdString() + "/messenger/thread$"));
    screenshotOnceSettled(QStringLiteral("messenger-14-linked"));
}

TEST_F(MessengerJourney, TheUserSetsAndRemovesTheirMessengerPhoto)
{
    const QString photo = desktop.folder() + QStringLiteral("/portrait.png");
    {
        QImage picture(64, 64, QImage::Format_RGB32);
        picture.fill(QColor(32, 120, 200));
        ASSERT_TRUE(picture.save(photo));
    }
    auto program = start({}, QStringLiteral("messenger-photo"));
    ASSERT_NO_FATAL_FAILURE(signInToTheDossierList(*program));
    const auto storedAvatar = [&] {
        const nlohmann::json answer =
            service.getAs(kAdmin.toStdString(), kPassword.toStdString(), "/messenger/avatar");
        return answer.is_object() && answer.contains("avatar") ? answer["avatar"] : nlohmann::json();
    };
    ASSERT_TRUE(storedAvatar().is_null()) << "the user starts without a photo";

    // The account menu's security row opens the page that holds the photo card.
    qsizetype before = program->logCount();
    ASSERT_TRUE(clickWhereShown(*program, QStringLiteral("account button barActions"), 0, [&] {
        return program->logged(QStringLiteral("kv\\.ui: route opened accountMenu"), before);
    })) << "the account button opened no menu";
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: focus \\S*accountMenu/"), before));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("security/accountMenu/"), 20))
        << "Tab never reached the security row";
    before = program->logCount();
    desktop.key(QStringLiteral("Return"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route opened security$"), before))
        << "no security page; log in " << program->logFile().toStdString();
    ASSERT_TRUE(program->waitForLog(
        QStringLiteral("kv\\.ui: messenger avatar card available yes picture no busy no$"), before))
        << "the card offers no photo; log in " << program->logFile().toStdString();
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: security page lock "), before));

    // The photo comes from the file dialog, its path typed.
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("messengerAvatarUpload/"), 12))
        << "Tab never reached the upload button";
    before = program->logCount();
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: focus .*QFileDialog"), before))
        << "the upload button opened no file dialog";
    desktop.type(photo);
    desktop.key(QStringLiteral("Return"));
    ASSERT_TRUE(program->waitForLog(
        QStringLiteral("kv\\.ui: messenger avatar card available yes picture yes busy no$"), before))
        << "the photo was not taken; log in " << program->logFile().toStdString();
    EXPECT_EQ(service.count("POST", "^/v1/messenger/avatar$"), 1);
    const nlohmann::json stored = storedAvatar();
    ASSERT_TRUE(stored.is_string()) << stored.dump();
    EXPECT_TRUE(stored.get<std::string>().ends_with("/portrait.png")) << stored.dump();
    screenshotOnceSettled(QStringLiteral("messenger-15-photo"));

    // Removed again: the keyboard comes back to the window (no window manager gives it back).
    program->focus();
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("messengerAvatarRemove/"), 12))
        << "Tab never reached the remove button";
    before = program->logCount();
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(
        QStringLiteral("kv\\.ui: messenger avatar card available yes picture no busy no$"), before))
        << "the photo stayed; log in " << program->logFile().toStdString();
    EXPECT_TRUE(service.saw("DELETE", "^/v1/messenger/avatar$"));
    EXPECT_TRUE(storedAvatar().is_null());
}

} // namespace
} // namespace kv::e2e
