// The dossier transfers against the in-process test service: the button's badge counts the
// requests that wait, a claim sends its code trimmed, an accept of a request planned in a
// month says it will come on that day, a refusal, a non-manager's cards and the service's
// 403 when the right was lost meanwhile, and the dialog at 719 px. Pictures of the dialog in
// a light and a dark theme go to KV_SHOT_DIR when it is set.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <memory>
#include <vector>

#include "features/company_data/ui/transfers_button.h"
#include "features/company_data/ui/transfers_dialog.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "support/memory_secret_store.h"
#include "support/navigator_window.h"
#include "support/screen_theme.h"
#include "support/test_service_fixture.h"
#include "support/wait.h"
#include "util/async.h"
#include "util/formats.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;
using kv::Json;

namespace {

class TransferDialogTest : public kvtest::TestServiceTest {
protected:
    void SetUp() override
    {
        useTheme(u"papier"_s);
        kv::AppLocale::instance().code.set(u"fr"_s);
        signIn(adminToken());
    }
    void TearDown() override
    {
        window.reset();
        kvtest::drainEvents();
    }
    void signIn(const QString& token, QSize size = QSize(1280, 900))
    {
        window.reset();
        api =
            std::make_unique<kv::ApiClient>(kv::ApiClient::dioFor(baseUrl().chopped(3)), prefs, store, identity, token);
        nav = kvtest::showNavigatorWindow(window, size);
        kvtest::drainEvents();
    }
    std::string transfersPath() const { return "/v1/firms/" + seed().firmToken + "/dossier-transfers"; }

    kv::TransfersDialog* open()
    {
        auto* dialog = new kv::TransfersDialog(*api, QString::fromStdString(seed().firmToken),
                                               [] { return u"Europe/Brussels"_s; });
        kv::DialogOptions options;
        options.name = u"dossier-transfers"_s;
        route = nav->showDialog(dialog, options);
        EXPECT_TRUE(kvtest::runUntil([&] { return !dialog->isLoading(); }));
        kvtest::drainEvents();
        return dialog;
    }
    QWidget* card(kv::TransfersDialog* dialog, const QString& token)
    {
        for (QWidget* c : dialog->requestCards())
            if (c->objectName() == u"request-"_s + token)
                return c;
        return nullptr;
    }
    QStringList cardTokens(kv::TransfersDialog* dialog)
    {
        QStringList out;
        for (QWidget* c : dialog->requestCards())
            out << c->objectName().mid(8);
        return out;
    }
    // Answers the confirmation on top with its button named `answer`.
    void answer(const char* question, const char* answer)
    {
        kv::AlertDialog* found = nullptr;
        ASSERT_TRUE(kvtest::runUntil([&] {
            found = nullptr;
            for (auto* d : window->findChildren<kv::AlertDialog*>())
                if (d->objectName() == QString::fromLatin1(question) && d->isVisible())
                    found = d;
            return found != nullptr;
        }));
        nav->finishAnimations();
        auto* button = found->findChild<QPushButton*>(QString::fromLatin1(answer));
        ASSERT_TRUE(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    void settle(kv::TransfersDialog* dialog)
    {
        kvtest::runUntil([&] { return !dialog->isBusy(); });
        kvtest::drainEvents();
    }
    QString label(QWidget* in, const char* name)
    {
        auto* l = in->findChild<QLabel*>(QString::fromLatin1(name));
        return l && l->isVisibleTo(in) ? l->text() : QString();
    }
    void shoot(const QString& name)
    {
        if (shotDir().isEmpty())
            return;
        QDir().mkpath(shotDir());
        nav->finishAnimations();
        kvtest::drainEvents();
        kvtest::savePicture(window->grab(), shotDir() + u"/"_s + name + u".png"_s);
    }

    kvtest::MemorySecretStore store;
    kv::Preferences prefs;
    kv::DeviceIdentity identity{store, prefs};
    std::unique_ptr<kv::ApiClient> api;
    std::unique_ptr<QWidget> window;
    kv::Navigator* nav = nullptr;
    QCoro::Task<std::optional<QVariant>> route;
};

TEST_F(TransferDialogTest, TheBadgeCountsTheRequestsThatWait)
{
    int closed = 0;
    auto* button = new kv::TransfersButton(
        *api, QString::fromStdString(seed().firmToken), [] { return u"Europe/Brussels"_s; }, [&closed] { ++closed; },
        nav);
    button->show();
    button->raise(); // above the navigator's pages, where a click lands
    ASSERT_TRUE(kvtest::runUntil([&] { return button->pendingCount() == 2; }));
    EXPECT_EQ(button->toolTip(), kv::Strings::of(u"tr.button"_s) + u" · En attente (2)"_s);
    EXPECT_TRUE(button->refreshTimer()->isActive());

    // A failed refresh keeps the count.
    service().forceStatus(transfersPath(), 500, 1);
    kv::launch(button->refreshCount(), u"test"_s);
    kvtest::runUntil([&] { return service().requestsTo(transfersPath()).size() == 2; });
    kvtest::drainEvents();
    EXPECT_EQ(button->pendingCount(), 2);

    // Closing the dialog tells the owner and counts again.
    QTest::mouseClick(button, Qt::LeftButton);
    auto* dialog = kvtest::topmostOf<kv::TransfersDialog>(window.get(), nav);
    ASSERT_TRUE(dialog);
    kvtest::runUntil([&] { return !dialog->isLoading(); });
    QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
    ASSERT_TRUE(kvtest::runUntil([&] { return closed == 1; }));
    kvtest::runUntil([&] { return service().requestsTo(transfersPath()).size() == 4; });
    button->hide();
    EXPECT_FALSE(button->refreshTimer()->isActive());
}

TEST_F(TransferDialogTest, RequestsHistoryAndTheirTexts)
{
    auto* dialog = open();
    EXPECT_TRUE(dialog->canManage());
    EXPECT_EQ(cardTokens(dialog), (QStringList{u"tr-in-1"_s, u"tr-in-2"_s}));
    QWidget* soon = card(dialog, u"tr-in-2"_s);
    ASSERT_TRUE(soon);
    EXPECT_EQ(label(soon, "planned"), kv::Strings::of(u"tr.date_now"_s));
    EXPECT_TRUE(label(soon, "vat").isEmpty());
    EXPECT_EQ(label(soon, "messenger"), kv::Strings::of(u"tr.messenger_no"_s));
    QStringList history;
    for (QWidget* row : dialog->historyRows())
        history << row->objectName().mid(8) + u':' + label(row, "status");
    // The accepted incoming one is history, and a held one reads as such, not as its key.
    EXPECT_EQ(history, (QStringList{u"tr-in-3:Accepté, à venir"_s, u"tr-out-1:Effectué"_s,
                                    u"tr-in-4:En suspens"_s, u"tr-in-5:Expiré"_s}));
    EXPECT_TRUE(label(dialog->historyRows().at(3), "date").isEmpty()) << "neither completed nor asked on a date";
    shoot(u"transfers-papier"_s);
    useTheme(u"encre"_s);
    shoot(u"transfers-encre"_s);
    useTheme(u"papier"_s);
}

// Long lists show their rows a page at a time, each under its own button, which adds the next
// page of its own list only.
TEST_F(TransferDialogTest, LongListsShowTheirRowsAPageAtATime)
{
    constexpr int kPage = kv::TransfersDialog::kPage;
    const int pending = kPage + 5;
    const int done = kPage + 2;
    Json items = Json::array();
    for (int i = 0; i < pending + done; ++i) {
        const bool waits = i < pending;
        items.push_back(Json{{"token", "tr-" + std::to_string(i)},
                             {"direction", waits || i % 2 ? "incoming" : "outgoing"},
                             {"status", waits ? "pending" : "completed"},
                             {"shop_name", "Dossier " + std::to_string(i)}});
    }
    service().forceAnswer(transfersPath(), {.status = 200, .body = Json{{"items", items}, {"can_manage", true}}});
    auto* dialog = open();
    const auto more = [&](const char* name) { return dialog->findChild<QPushButton*>(QString::fromLatin1(name)); };
    ASSERT_TRUE(more("moreRequests") && more("moreHistory"));
    EXPECT_EQ(dialog->requestCards().size(), kPage);
    EXPECT_EQ(dialog->historyRows().size(), kPage);
    EXPECT_TRUE(more("moreRequests")->isVisibleTo(dialog));
    EXPECT_TRUE(more("moreRequests")->text().contains(u"5"_s));
    EXPECT_TRUE(more("moreHistory")->text().contains(u"2"_s));
    if (!shotDir().isEmpty()) {
        // The end of the history's first page, with its button under it.
        QDir().mkpath(shotDir());
        for (const QString& theme : {u"papier"_s, u"encre"_s}) {
            useTheme(theme);
            nav->finishAnimations();
            kvtest::drainEvents();
            QWidget* button = more("moreHistory");
            const QRect around =
                QRect(button->mapTo(button->window(), QPoint(0, 0)), button->size()).adjusted(-300, -160, 300, 40);
            kvtest::savePicture(button->window()->grab(around), shotDir() + u"/transfers-more-"_s + theme + u".png"_s);
        }
        useTheme(u"papier"_s);
    }

    QTest::mouseClick(more("moreRequests"), Qt::LeftButton);
    kvtest::drainEvents();
    EXPECT_EQ(dialog->requestCards().size(), pending);
    EXPECT_EQ(dialog->historyRows().size(), kPage);
    EXPECT_FALSE(more("moreRequests")->isVisibleTo(dialog));
    EXPECT_TRUE(more("moreHistory")->isVisibleTo(dialog));
    QTest::mouseClick(more("moreHistory"), Qt::LeftButton);
    kvtest::drainEvents();
    EXPECT_EQ(dialog->historyRows().size(), done);
    EXPECT_FALSE(more("moreHistory")->isVisibleTo(dialog));
}

// A page of cards and a page of history are taller than a small window: the card keeps to the
// window with its Close action in view, and the lists scroll to their last row and button.
TEST_F(TransferDialogTest, InASmallWindowTheListsScrollWithinTheCard)
{
    constexpr int kPage = kv::TransfersDialog::kPage;
    Json items = Json::array();
    for (int i = 0; i < 2 * (kPage + 2); ++i) {
        const bool waits = i < kPage + 2;
        items.push_back(Json{{"token", "tr-" + std::to_string(i)},
                             {"direction", "incoming"},
                             {"status", waits ? "pending" : "completed"},
                             {"shop_name", "Dossier " + std::to_string(i)},
                             {"from_name", "Fiduciaire Delvaux"}});
    }
    service().forceAnswer(transfersPath(), {.status = 200, .body = Json{{"items", items}, {"can_manage", true}}});
    signIn(adminToken(), QSize(1000, 560));
    auto* dialog = open();
    nav->finishAnimations();
    kvtest::drainEvents();
    ASSERT_FALSE(dialog->isPhoneCard());
    const auto under = [&](QWidget* w) {
        const QPoint middle = w->mapTo(window.get(), w->rect().center());
        QWidget* hit = window->childAt(middle);
        return dialog->geometry().contains(w->mapTo(dialog->parentWidget(), w->rect().center())) && hit
               && (hit == w || w->isAncestorOf(hit));
    };
    EXPECT_TRUE(window->rect().contains(QRect(dialog->mapTo(window.get(), QPoint(0, 0)), dialog->size())));
    EXPECT_TRUE(under(dialog->closeButton()));
    auto* moreHistory = dialog->findChild<QPushButton*>(u"moreHistory"_s);
    ASSERT_TRUE(moreHistory && moreHistory->isVisibleTo(dialog));
    EXPECT_FALSE(under(moreHistory));
    auto* scroll = dialog->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr) << "the lists do not scroll";
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    kvtest::drainEvents();
    ASSERT_TRUE(under(moreHistory));
    QTest::mouseClick(moreHistory, Qt::LeftButton);
    kvtest::drainEvents();
    EXPECT_EQ(dialog->historyRows().size(), kPage + 2);
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    kvtest::drainEvents();
    EXPECT_TRUE(under(dialog->historyRows().back()));
    EXPECT_TRUE(under(dialog->closeButton()));
    shoot(u"transfers-small-papier"_s);
    useTheme(u"encre"_s);
    shoot(u"transfers-small-encre"_s);
    useTheme(u"papier"_s);
}

TEST_F(TransferDialogTest, AClaimIsSentTrimmedAndAnEmptyOneNotAtAll)
{
    auto* dialog = open();
    dialog->codeEdit()->setText(u"   "_s);
    QTest::mouseClick(dialog->codeButton(), Qt::LeftButton);
    kvtest::drainEvents();
    EXPECT_TRUE(service().requestsTo(transfersPath() + "/claim").empty());

    // A refused code stays in the field to be corrected.
    dialog->codeEdit()->setText(u" KV-0000 "_s);
    QTest::mouseClick(dialog->codeButton(), Qt::LeftButton);
    ASSERT_TRUE(kvtest::runUntil([&] { return dialog->errorText().has_value(); }));
    settle(dialog);
    EXPECT_EQ(dialog->codeEdit()->text(), u" KV-0000 "_s);

    dialog->codeEdit()->setText(u"  KV-4821 \t"_s);
    QTest::keyClick(dialog->codeEdit(), Qt::Key_Return);
    ASSERT_TRUE(kvtest::runUntil([&] { return dialog->noticeText().has_value(); }));
    settle(dialog);
    const auto claims = service().requestsTo(transfersPath() + "/claim");
    ASSERT_EQ(claims.size(), 2u);
    EXPECT_EQ(claims.back().jsonBody(), (Json{{"code", "KV-4821"}}));
    EXPECT_EQ(*dialog->noticeText(), kv::Strings::of(u"tr.code_ok"_s));
    EXPECT_FALSE(dialog->errorText());
    EXPECT_TRUE(dialog->codeEdit()->text().isEmpty());
    ASSERT_TRUE(kvtest::runUntil([&] { return card(dialog, u"tr-claim-1"_s) != nullptr; }));

    // The claimed request is planned for today, a bare date: shown as that day, and an accept
    // says the dossier came (the user's Brussels day is never before the service's UTC one).
    QWidget* claimed = card(dialog, u"tr-claim-1"_s);
    const QDate today = QDateTime::currentDateTimeUtc().date();
    EXPECT_EQ(label(claimed, "planned"), kv::Strings::of(u"tr.date"_s, {{u"date"_s, kv::dateFormat().format(today)}}));
    QTest::mouseClick(claimed->findChild<QPushButton*>(u"accept"_s), Qt::LeftButton);
    answer("transferAccept", "confirm");
    ASSERT_TRUE(kvtest::runUntil([&] { return *dialog->noticeText() == kv::Strings::of(u"tr.accepted"_s); }));
    settle(dialog);
}

// The claimed request joins the cards while the notice above them appears: every card keeps
// the room its lines and buttons need, and the notice follows the language as the rest does,
// in every language and at a narrow and a wide window.
TEST_F(TransferDialogTest, AfterAClaimTheCardsHoldTheirButtonsAndTheNoticeFollowsTheLanguage)
{
    for (const QSize size : {QSize(719, 900), QSize(1280, 900)}) {
        SCOPED_TRACE(size.width());
        kv::AppLocale::instance().code.set(u"fr"_s);
        signIn(adminToken(), size);
        auto* dialog = open();
        dialog->codeEdit()->setText(u"KV-4821"_s);
        QTest::mouseClick(dialog->codeButton(), Qt::LeftButton);
        ASSERT_TRUE(kvtest::runUntil([&] { return dialog->noticeText() || dialog->errorText(); }));
        ASSERT_FALSE(dialog->errorText()) << dialog->errorText()->toStdString();
        settle(dialog);
        ASSERT_TRUE(kvtest::runUntil([&] { return card(dialog, u"tr-claim-1"_s) != nullptr; }));
        for (const QString& language : {u"fr"_s, u"nl"_s, u"en"_s, u"de"_s}) {
            SCOPED_TRACE(language.toStdString());
            kv::AppLocale::instance().code.set(language);
            nav->finishAnimations();
            kvtest::drainEvents();
            EXPECT_EQ(label(dialog, "notice"), kv::Strings::of(u"tr.code_ok"_s));
            // The list read after the claim may answer now and make the cards again: they are
            // judged once laid out, and a card that never takes its room fails at the wait's end.
            const auto cramped = [&] {
                QStringList out;
                for (QWidget* c : dialog->requestCards()) {
                    if (c->height() < c->layout()->totalHeightForWidth(c->width()))
                        out << c->objectName() + u" is lower than its lines"_s;
                    for (QPushButton* b : c->findChildren<QPushButton*>()) {
                        const QRect at(b->mapTo(c, QPoint()), b->size());
                        if (!c->rect().contains(at) || b->height() < b->sizeHint().height()
                            || b->width() < b->sizeHint().width())
                            out << c->objectName() + u" cuts "_s + b->objectName();
                    }
                }
                return out;
            };
            kvtest::runUntil([&] { return cramped().isEmpty(); });
            EXPECT_TRUE(cramped().isEmpty()) << cramped().join(u"; "_s).toStdString();
        }
        shoot(u"transfers-claimed-"_s + QString::number(size.width()) + u"-papier"_s);
    }
    kv::AppLocale::instance().code.set(u"fr"_s);
}

TEST_F(TransferDialogTest, AcceptPlannedLaterThenRefuse)
{
    auto* dialog = open();
    QWidget* later = card(dialog, u"tr-in-1"_s);
    ASSERT_TRUE(later);
    QTest::mouseClick(later->findChild<QPushButton*>(u"accept"_s), Qt::LeftButton);
    answer("transferAccept", "confirm");
    ASSERT_TRUE(kvtest::runUntil([&] { return dialog->noticeText().has_value(); }));
    settle(dialog);
    EXPECT_EQ(*dialog->noticeText(), kv::Strings::of(u"tr.accepted_later"_s));
    EXPECT_EQ(service().requestsTo(transfersPath() + "/tr-in-1/accept").size(), 1u);
    ASSERT_TRUE(kvtest::runUntil([&] { return cardTokens(dialog) == QStringList{u"tr-in-2"_s}; }));

    // Cancelling sends nothing.
    QTest::mouseClick(card(dialog, u"tr-in-2"_s)->findChild<QPushButton*>(u"refuse"_s), Qt::LeftButton);
    answer("transferRefuse", "cancel");
    kvtest::drainEvents();
    EXPECT_TRUE(service().requestsTo(transfersPath() + "/tr-in-2/refuse").empty());

    QTest::mouseClick(card(dialog, u"tr-in-2"_s)->findChild<QPushButton*>(u"refuse"_s), Qt::LeftButton);
    answer("transferRefuse", "confirm");
    ASSERT_TRUE(kvtest::runUntil([&] { return *dialog->noticeText() == kv::Strings::of(u"tr.refused"_s); }));
    settle(dialog);
    EXPECT_EQ(service().requestsTo(transfersPath() + "/tr-in-2/refuse").front().body, "");
    ASSERT_TRUE(kvtest::runUntil([&] { return dialog->requestCards().isEmpty(); }));
}

// A request decided from the keyboard leaves the list, its card with it: the keyboard goes to the
// same button of the card taking its place, and once the last one is decided, to the dialog's
// close button, never back to the window's first control.
TEST_F(TransferDialogTest, ADecidedRequestHandsTheKeyboardToItsNeighbour)
{
    auto* dialog = open();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(kvtest::runUntil([&] { return window->isActiveWindow(); }));
    struct Case {
        QString token;
        const char* button;
        const char* question;
        QString next; // the card now holding the keyboard; none: the close button
    };
    const std::vector<Case> cases = {
        {u"tr-in-1"_s, "accept", "transferAccept", u"tr-in-2"_s},
        {u"tr-in-2"_s, "refuse", "transferRefuse", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.token.toStdString());
        ASSERT_TRUE(card(dialog, c.token));
        QPushButton* pressed = card(dialog, c.token)->findChild<QPushButton*>(QString::fromLatin1(c.button));
        pressed->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(kvtest::runUntil([&] { return QApplication::focusWidget() == pressed; }));
        QTest::keyClick(pressed, Qt::Key_Space);
        answer(c.question, "confirm");
        ASSERT_TRUE(kvtest::runUntil([&] { return !card(dialog, c.token) && !dialog->isBusy(); }));
        nav->finishAnimations();
        kvtest::drainEvents();
        QWidget* expected = c.next.isEmpty()
                                ? dialog->findChild<QPushButton*>(u"close"_s)
                                : card(dialog, c.next)->findChild<QPushButton*>(QString::fromLatin1(c.button));
        ASSERT_TRUE(expected);
        QWidget* now = QApplication::focusWidget();
        EXPECT_EQ(now, expected) << "the keyboard went to "
                                 << (now ? now->metaObject()->className() + std::string(" ")
                                               + now->objectName().toStdString()
                                         : std::string("nowhere"));
    }
}

TEST_F(TransferDialogTest, ANonManagerReadsAndTheServiceRefusesWhatTheyMayNotDo)
{
    signIn(tokenFor(seed().collaborator.email));
    auto* dialog = open();
    EXPECT_FALSE(dialog->canManage());
    QWidget* first = card(dialog, u"tr-in-1"_s);
    ASSERT_TRUE(first);
    EXPECT_EQ(label(first, "managersOnly"), kv::Strings::of(u"tr.managers_only"_s));
    EXPECT_FALSE(first->findChild<QPushButton*>(u"accept"_s));
    EXPECT_FALSE(dialog->findChild<QWidget*>(u"claimLine"_s)->isVisibleTo(dialog));
    QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
    kvtest::runUntil([&] { return route.isReady(); });

    // Shown the buttons by an answer from before the right was lost: the service's 403 says why.
    Json stale = Json::parse(R"({"can_manage": true, "items": [{"token": "tr-in-1", "direction": "incoming",
        "status": "pending", "shop_name": "Menuiserie Collard SRL", "effective_on": null}]})");
    kvts::ForcedAnswer forced;
    forced.status = 200;
    forced.body = stale;
    service().forceAnswer(transfersPath(), forced, 1);
    dialog = open();
    ASSERT_TRUE(dialog->canManage());
    QTest::mouseClick(card(dialog, u"tr-in-1"_s)->findChild<QPushButton*>(u"accept"_s), Qt::LeftButton);
    answer("transferAccept", "confirm");
    ASSERT_TRUE(kvtest::runUntil([&] { return dialog->errorText().has_value(); }));
    settle(dialog);
    EXPECT_FALSE(dialog->errorText()->isEmpty());
    EXPECT_EQ(label(dialog, "error"), *dialog->errorText());
    EXPECT_FALSE(dialog->noticeText());
    EXPECT_EQ(cardTokens(dialog), QStringList{u"tr-in-1"_s}) << "the lists stay as they were";
}

// A list that cannot be had is told in the dialog, never left on its spinner: the service's
// refusal in its own words, an answer of another shape in the generic one.
TEST_F(TransferDialogTest, AListThatCannotBeHadIsToldInsteadOfTheSpinner)
{
    struct Case {
        const char* what;
        kvts::ForcedAnswer answer;
        QString error;
    };
    const std::vector<Case> cases = {
        {"refused", {.status = 403, .message = "Ce cabinet ne voit plus ses transferts."},
         u"Ce cabinet ne voit plus ses transferts."_s},
        {"a page instead of a list",
         {.status = 200, .body = Json("<html>Maintenance</html>"), .contentType = "text/html"},
         kv::Strings::of(u"error.generic"_s)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        service().clearFaults();
        service().forceAnswer(transfersPath(), c.answer, 1);
        auto* dialog = open();
        EXPECT_FALSE(dialog->isLoading());
        ASSERT_TRUE(dialog->errorText());
        EXPECT_EQ(*dialog->errorText(), c.error);
        EXPECT_EQ(label(dialog, "error"), c.error);
        EXPECT_TRUE(dialog->requestCards().isEmpty());
        // Nothing was read: the dialog cannot say the firm has no transfers.
        EXPECT_EQ(label(dialog, "none"), QString());
        QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
        kvtest::runUntil([&] { return route.isReady(); });
    }
    service().clearFaults();
}

TEST_F(TransferDialogTest, AtSevenHundredNineteenPixelsEverythingStaysInside)
{
    signIn(adminToken(), QSize(719, 900));
    auto* dialog = open();
    EXPECT_TRUE(dialog->isPhoneCard());
    nav->finishAnimations();
    kvtest::drainEvents();
    const QRect window719 = window->rect();
    const auto inside = [&](QWidget* w) {
        const QRect r(w->mapTo(window.get(), QPoint(0, 0)), w->size());
        return window719.contains(r);
    };
    for (QWidget* c : dialog->requestCards())
        for (QPushButton* b : c->findChildren<QPushButton*>()) {
            SCOPED_TRACE(b->objectName().toStdString());
            EXPECT_TRUE(inside(b));
            EXPECT_GE(b->width(), b->sizeHint().width());
        }
    for (QWidget* row : dialog->historyRows()) {
        auto* status = row->findChild<QLabel*>(u"status"_s);
        ASSERT_TRUE(status);
        EXPECT_GE(status->width(), status->sizeHint().width()) << status->text().toStdString();
    }
    shoot(u"transfers-719-papier"_s);
}

} // namespace
