// The developers card against the test service, signed in as Claire (the firm's admin) unless
// said otherwise: a token is shown once in a dialog that only its button closes and copied with
// the clipboard managers' secret hint, then revoked; a list load overtaken by a change never
// brings the old list back; webhooks are created with their secret, switched, tested and
// deleted, their deliveries read; a member without rights sees no control. Pictures of each in
// both themes.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>

#include "features/developer_access/ui/developers_section.h"
#include "features/developer_access/ui/mcp_view.h"
#include "kit/controls/kv_switch.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/small_controls.h"
#include "kit/controls/spinner.h"
#include "kit/dialogs/wide_alert_dialog.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "services/endpoints/developer.h"
#include "support/log_capture.h"
#include "support/memory_secret_store.h"
#include "support/navigator_window.h"
#include "support/run_task.h"
#include "support/scoped_connection.h"
#include "support/screen_theme.h"
#include "support/service_screen_test.h"
#include "support/test_service_fixture.h"
#include "support/wait.h"
#include "util/async.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

class DevelopersSectionTest : public kvtest::ServiceScreenTest {
protected:
    void TearDown() override
    {
        window.reset();
        kvtest::drainEvents();
    }

    QString firm() const { return QString::fromStdString(seed().firmToken); }
    std::string firmPath() const { return "/v1/firms/" + seed().firmToken; }

    DevelopersSection* open(bool canManage, bool tokensOnly = false)
    {
        auto* page = new QWidget;
        auto* column = new QVBoxLayout(page);
        section = new DevelopersSection(*api, firm(), canManage, tokensOnly, nullptr);
        column->addWidget(section);
        column->addStretch(1);
        nav->open(RouteKind::page, page, {});
        settle();
        return section;
    }
    std::vector<kvts::LoggedRequest> requests(const char* method, const std::string& prefix)
    {
        std::vector<kvts::LoggedRequest> out;
        for (const auto& r : service().requests())
            if (r.method == method && r.path.rfind(prefix, 0) == 0)
                out.push_back(r);
        return out;
    }
    template <typename W = QWidget>
    QList<W*> rowsNamed(const QString& name)
    {
        QList<W*> out;
        for (W* w : section->findChildren<W*>(name))
            if (w->isVisible())
                out << w;
        return out;
    }
    QWidget* rowWithId(const QString& rowName, const char* property, const QString& id)
    {
        for (QWidget* row : rowsNamed(rowName))
            if (row->property(property).toString() == id)
                return row;
        return nullptr;
    }

    DevelopersSection* section = nullptr;
};

TEST_F(DevelopersSectionTest, ATokenIsShownOnceCopiedAsASecretAndRevoked)
{
    // Every category speaks while the case runs: the token written to any of them would show.
    const kvtest::AllDebugOutput output;
    signIn(seed().admin.email, QSize(1100, 900));
    open(true);
    // The older rows: a text id can be revoked, a row without id offers nothing.
    ASSERT_NE(rowWithId(u"tokenRow"_s, "tokenId", u"tk_site_2019"_s), nullptr);
    QWidget* withoutId = rowWithId(u"tokenRow"_s, "tokenId", QString());
    ASSERT_NE(withoutId, nullptr);
    EXPECT_EQ(withoutId->findChild<QToolButton*>(u"revokeToken"_s), nullptr);
    shoot(u"developers"_s, u"card"_s);

    press(section, u"newToken"_s);
    auto* form = dialog(u"tokenDialog"_s);
    ASSERT_NE(form, nullptr);
    // Nothing named: refused, nothing sent.
    press(form, u"create"_s);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(requests("POST", "/v1/auth/tokens").empty());
    QTest::keyClicks(form->findChild<QLineEdit*>(u"tokenName"_s), u"Export nocturne"_s);
    shoot(u"developers"_s, u"token-dialog"_s);
    press(form, u"create"_s);

    auto* secret = dialog(u"secretDialog"_s);
    ASSERT_NE(secret, nullptr);
    ASSERT_EQ(requests("POST", "/v1/auth/tokens").size(), 1u);
    const QString shown = secret->findChild<QLabel*>(u"secretValue"_s)->text();
    EXPECT_TRUE(shown.startsWith(u"kvp_"_s));
    shoot(u"developers"_s, u"token-secret"_s);
    QTest::keyClick(secret, Qt::Key_Escape);
    QTest::mouseClick(nav, Qt::LeftButton, {}, QPoint(4, 4));
    kvtest::drainEvents();
    EXPECT_TRUE(secret->isVisible());
    press(secret, u"copySecret"_s);
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->text(), shown);
    EXPECT_EQ(copied->data(u"x-kde-passwordManagerHint"_s), QByteArray("secret"));
    press(secret, u"understood"_s);
    settle();

    QWidget* created = nullptr;
    for (QWidget* row : rowsNamed(u"tokenRow"_s))
        if (row->findChild<QLabel*>(u"tokenName"_s)->text() == u"Export nocturne"_s)
            created = row;
    ASSERT_NE(created, nullptr);
    const QString createdId = created->property("tokenId").toString();
    press(created, u"revokeToken"_s);
    press(dialog(u"revokeTokenQuestion"_s), u"confirm"_s);
    ASSERT_TRUE(kvtest::runUntil(
        [&] { return requests("DELETE", "/v1/auth/tokens/" + createdId.toStdString()).size() == 1u; }));
    settle();
    EXPECT_EQ(rowWithId(u"tokenRow"_s, "tokenId", createdId), nullptr);
    EXPECT_FALSE(section->busy(u"token-"_s + createdId));
    EXPECT_FALSE(output.log.all().isEmpty());
    for (const QString& line : output.log.all())
        EXPECT_FALSE(line.contains(shown)) << line.toStdString();
}

// The card is made again for every busy mark and every answer: the new one stands in the old
// one's place at once, so no frame shows the section empty.
TEST_F(DevelopersSectionTest, EachRebuildShowsTheNewCardAtOnce)
{
    signIn(seed().admin.email, QSize(1100, 900));
    open(true);
    int rebuilds = 0;
    int waiting = 0;
    const kvtest::ScopedConnection listening = QObject::connect(section, &DevelopersSection::rebuilt, section, [&] {
        ++rebuilds;
        if (QWidget* card = section->findChild<QWidget*>(u"developersCard"_s); !card || !card->isVisible())
            ++waiting;
    });
    QWidget* row = rowWithId(u"tokenRow"_s, "tokenId", u"tk_site_2019"_s);
    ASSERT_NE(row, nullptr);
    press(row, u"revokeToken"_s);
    press(dialog(u"revokeTokenQuestion"_s), u"confirm"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return requests("DELETE", "/v1/auth/tokens/tk_site_2019").size() == 1u; }));
    settle();
    EXPECT_EQ(rowWithId(u"tokenRow"_s, "tokenId", u"tk_site_2019"_s), nullptr);
    EXPECT_GT(rebuilds, 0);
    EXPECT_EQ(waiting, 0);
}

// "Selected files": nothing ticked is refused, "Select all" takes only the dossiers the search
// shows and "Clear" the hidden ones too; the request names the ticked dossiers, and "All files"
// names none even after some were ticked.
TEST_F(DevelopersSectionTest, ATokenForChosenFilesNamesThemAndOneForAllFilesNamesNone)
{
    signIn(seed().admin.email, QSize(1100, 900));
    open(true);
    const auto boxes = [](QWidget* form) {
        QList<QCheckBox*> out;
        for (QCheckBox* box : form->findChildren<QCheckBox*>())
            if (box->objectName().startsWith(u"company_"_s) && box->isVisibleTo(form))
                out << box;
        return out;
    };
    const auto count = [](QWidget* form) { return form->findChild<QLabel*>(u"companyCount"_s)->text(); };
    struct Case {
        const char* name;
        bool allAtTheEnd;
    };
    for (const Case c : {Case{"selected files", false}, Case{"all files after ticking", true}}) {
        SCOPED_TRACE(c.name);
        service().clearRequests();
        press(section, u"newToken"_s);
        auto* form = dialog(u"tokenDialog"_s);
        ASSERT_NE(form, nullptr);
        // The name has the keyboard as the dialog opens.
        EXPECT_EQ(QApplication::focusWidget(), form->findChild<QLineEdit*>(u"tokenName"_s));
        QTest::keyClicks(form->findChild<QLineEdit*>(u"tokenName"_s), u"Site du cabinet"_s);
        press(form, u"scopeSome"_s);
        ASSERT_TRUE(kvtest::runUntil([&] { return boxes(form).size() >= 2; }));
        const QList<QCheckBox*> every = boxes(form);
        press(form, u"create"_s);
        EXPECT_TRUE(form->findChild<QLabel*>(u"scopeError"_s)->isVisible());
        EXPECT_TRUE(requests("POST", "/v1/auth/tokens").empty());

        // A search on the first dossier's name: "Select all" ticks what it shows, no more.
        const QString first = every.first()->text();
        auto* search = form->findChild<QLineEdit*>(u"companySearch"_s);
        QTest::keyClicks(search, first.left(6).toUpper());
        kvtest::drainEvents();
        const auto shown = boxes(form).size();
        EXPECT_GE(shown, 1);
        EXPECT_LT(shown, every.size());
        press(form, u"selectShown"_s);
        EXPECT_EQ(count(form),
                  Strings::plural(u"dev.tokens.scope_selected"_s, shown, {{u"n"_s, QString::number(shown)}}));
        search->clear();
        kvtest::drainEvents();
        press(form, u"clearCompanies"_s);
        EXPECT_EQ(count(form), Strings::plural(u"dev.tokens.scope_selected"_s, 0, {{u"n"_s, u"0"_s}}));
        for (QCheckBox* box : boxes(form))
            EXPECT_FALSE(box->isChecked()) << box->text().toStdString();

        QCheckBox* chosen = boxes(form).last();
        const QString token = chosen->objectName().mid(QStringLiteral("company_").size());
        chosen->click();
        kvtest::drainEvents();
        if (c.allAtTheEnd)
            press(form, u"scopeAll"_s);
        press(form, u"create"_s);
        ASSERT_TRUE(kvtest::runUntil([&] { return requests("POST", "/v1/auth/tokens").size() == 1u; }));
        const Json body = Json::parse(requests("POST", "/v1/auth/tokens")[0].body);
        if (c.allAtTheEnd)
            EXPECT_FALSE(body.contains("companies")) << body.dump();
        else
            EXPECT_EQ(body.value("companies", Json()), Json::array({token.toStdString()})) << body.dump();
        press(dialog(u"secretDialog"_s), u"understood"_s);
        settle();
    }
}

// A load started before a change and answering after the reload that followed it: the older
// answer is dropped, the webhook deleted meanwhile does not come back.
TEST_F(DevelopersSectionTest, ALoadOvertakenByADeleteDoesNotBringTheWebhookBack)
{
    signIn(seed().admin.email, QSize(1100, 900));
    open(true);
    const QString older = u"wh_erp_"_s + QString::number(seed().firmId);
    const std::string list = firmPath() + "/webhooks";
    ASSERT_NE(rowWithId(u"webhookRow"_s, "webhookId", older), nullptr);
    // The reload after the switch is handled at once (the webhook still there), then held.
    service().holdAnswers(list, std::chrono::minutes(1), 1);
    Q_EMIT rowWithId(u"webhookRow"_s, "webhookId", older)
        ->findChild<KvSwitch*>(u"webhookSwitch"_s)
        ->toggleRequested(false);
    ASSERT_TRUE(kvtest::runUntil([&] { return requests("GET", list).size() == 2u; }));
    kvtest::drainEvents();

    press(rowWithId(u"webhookRow"_s, "webhookId", older), u"webhookDelete"_s);
    press(dialog(u"deleteWebhookQuestion"_s), u"confirm"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return requests("GET", list).size() == 3u; }));
    ASSERT_TRUE(kvtest::runUntil([&] { return rowWithId(u"webhookRow"_s, "webhookId", older) == nullptr; }));
    service().releaseDelays();
    settle();
    EXPECT_EQ(rowWithId(u"webhookRow"_s, "webhookId", older), nullptr);
}

TEST_F(DevelopersSectionTest, AWebhookIsCreatedWithItsSecretSwitchedTestedAndDeleted)
{
    const kvtest::AllDebugOutput output;
    signIn(seed().admin.email, QSize(1100, 900));
    open(true);
    // The older row by its text id; a row without id offers no control.
    QWidget* older = rowWithId(u"webhookRow"_s, "webhookId", u"wh_erp_"_s + QString::number(seed().firmId));
    ASSERT_NE(older, nullptr);
    EXPECT_NE(older->findChild<KvSwitch*>(u"webhookSwitch"_s), nullptr);
    QWidget* bare = rowWithId(u"webhookRow"_s, "webhookId", QString());
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->findChild<QToolButton*>(u"webhookDelete"_s), nullptr);

    press(section, u"newWebhook"_s);
    auto* form = dialog(u"webhookDialog"_s);
    ASSERT_NE(form, nullptr);
    // "https://" alone and no event: both refused at once.
    press(form, u"saveWebhook"_s);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->findChild<QLabel*>(u"eventsError"_s)->isVisible());
    auto* url = form->findChild<QLineEdit*>(u"webhookUrl"_s);
    url->setText(u"https://hooks.delvaux-associes.be/in"_s);
    // The service's own event, beyond the ten the client knows.
    press(form, u"event_invoice.paid"_s);
    ASSERT_TRUE(form->findChild<QCheckBox*>(u"event_invoice.paid"_s)->isChecked());
    shoot(u"developers"_s, u"webhook-dialog"_s);
    press(form, u"saveWebhook"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return requests("POST", firmPath() + "/webhooks").size() == 1u; }));
    auto* secret = dialog(u"secretDialog"_s);
    ASSERT_NE(secret, nullptr);
    const QString signing = secret->findChild<QLabel*>(u"secretValue"_s)->text();
    EXPECT_TRUE(signing.startsWith(u"whsec_"_s));
    press(secret, u"understood"_s);
    settle();
    const auto created = requests("POST", firmPath() + "/webhooks");
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(
        Json::parse(created[0].body),
        Json::parse(R"({"url":"https://hooks.delvaux-associes.be/in","events":["invoice.paid"],"is_active":true})"));

    QWidget* row = nullptr;
    for (QWidget* r : rowsNamed(u"webhookRow"_s))
        if (r->findChild<QLabel*>(u"webhookUrl"_s)->text() == u"https://hooks.delvaux-associes.be/in"_s)
            row = r;
    ASSERT_NE(row, nullptr);
    const QString id = row->property("webhookId").toString();
    const std::string path = firmPath() + "/webhooks/" + id.toStdString();
    Q_EMIT row->findChild<KvSwitch*>(u"webhookSwitch"_s)->toggleRequested(false);
    ASSERT_TRUE(kvtest::runUntil([&] { return requests("PATCH", path).size() == 1u; }));
    EXPECT_EQ(Json::parse(requests("PATCH", path)[0].body), Json::parse(R"({"is_active":false})"));
    settle();

    // The list is made again after each answer, maybe later than settle() waits: the row is
    // looked up just before each press, never kept across a wait.
    const auto rowOf = [&] { return rowWithId(u"webhookRow"_s, "webhookId", id); };
    ASSERT_TRUE(kvtest::runUntil([&] { return rowOf() != nullptr; }));
    press(rowOf(), u"webhookTest"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return MessageBar::current(section) != nullptr; }));
    settle();

    ASSERT_TRUE(kvtest::runUntil([&] { return rowOf() != nullptr; }));
    press(rowOf(), u"webhookDeliveries"_s);
    auto* deliveries = dialog(u"deliveriesDialog"_s);
    ASSERT_NE(deliveries, nullptr);
    ASSERT_TRUE(kvtest::runUntil([&] { return deliveries->findChildren<QWidget*>(u"deliveryRow"_s).size() == 4; }));
    shoot(u"developers"_s, u"deliveries"_s);
    press(deliveries, u"close"_s);
    settle();

    ASSERT_TRUE(kvtest::runUntil([&] { return rowOf() != nullptr; }));
    press(rowOf(), u"webhookDelete"_s);
    press(dialog(u"deleteWebhookQuestion"_s), u"confirm"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return requests("DELETE", path).size() == 1u; }));
    settle();
    EXPECT_EQ(rowWithId(u"webhookRow"_s, "webhookId", id), nullptr);
    shoot(u"developers"_s, u"webhooks"_s);
    for (const QString& line : output.log.all())
        EXPECT_FALSE(line.contains(signing)) << line.toStdString();
}

// The card is made again as a row turns busy and as its answer comes: the keyboard stays on
// the button it pressed; a token revoked hands it to the same button of the row taking its place.
TEST_F(DevelopersSectionTest, TheKeyboardKeepsItsPlaceInTheCardMadeAgain)
{
    signIn(seed().admin.email, QSize(1100, 900));
    for (const QString& name : {u"Export A"_s, u"Export B"_s})
        ASSERT_TRUE(kvtest::run(api->developer().createIntegrationToken({u"read"_s}, std::nullopt, std::nullopt, name))
                        .value.has_value());
    open(true);
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(kvtest::runUntil([&] { return window->isActiveWindow(); }));
    const QString older = u"wh_erp_"_s + QString::number(seed().firmId);
    const auto buttonOn = [&](const QString& rowName, const char* property, const QString& id,
                              const QString& button) -> QToolButton* {
        QWidget* row = rowWithId(rowName, property, id);
        return row ? row->findChild<QToolButton*>(button) : nullptr;
    };
    // Two rows that can be revoked, one after the other.
    const QList<QWidget*> tokens = rowsNamed(u"tokenRow"_s);
    QString revoked, next;
    for (qsizetype i = 0; i + 1 < tokens.size() && revoked.isEmpty(); ++i)
        if (tokens[i]->findChild<QToolButton*>(u"revokeToken"_s)
            && tokens[i + 1]->findChild<QToolButton*>(u"revokeToken"_s)) {
            revoked = tokens[i]->property("tokenId").toString();
            next = tokens[i + 1]->property("tokenId").toString();
        }
    ASSERT_FALSE(revoked.isEmpty());
    struct Case {
        const char* what;
        std::function<QToolButton*()> before;
        std::function<void()> answer;
        std::function<QToolButton*()> after;
    };
    const Case cases[] = {
        {"a webhook tested", [&] { return buttonOn(u"webhookRow"_s, "webhookId", older, u"webhookTest"_s); },
         [&] { ASSERT_TRUE(kvtest::runUntil([&] { return MessageBar::current(section) != nullptr; })); },
         [&] { return buttonOn(u"webhookRow"_s, "webhookId", older, u"webhookTest"_s); }},
        {"a token revoked", [&] { return buttonOn(u"tokenRow"_s, "tokenId", revoked, u"revokeToken"_s); },
         [&] {
             press(dialog(u"revokeTokenQuestion"_s), u"confirm"_s);
             ASSERT_TRUE(kvtest::runUntil([&] { return rowWithId(u"tokenRow"_s, "tokenId", revoked) == nullptr; }));
         },
         [&] { return buttonOn(u"tokenRow"_s, "tokenId", next, u"revokeToken"_s); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QPointer<QToolButton> button = c.before();
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(kvtest::runUntil([&] { return button && button->isVisible(); }));
        button->setFocus();
        ASSERT_TRUE(kvtest::runUntil([&] { return button && button->hasFocus(); }));
        QTest::keyClick(button, Qt::Key_Space);
        c.answer();
        settle();
        QToolButton* want = c.after();
        ASSERT_NE(want, nullptr);
        EXPECT_NE(want, button.data()) << "the card was not made again";
        EXPECT_EQ(QApplication::focusWidget(), want)
            << "the keyboard went to "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nowhere");
    }
}

// The deliveries of a webhook are made again as their retry asks for them: the keyboard on the
// retry goes to the retry of the new failure, or to the dialog's refresh once the list shows.
TEST_F(DevelopersSectionTest, TheDeliveriesRetryHandsTheKeyboardOn)
{
    signIn(seed().admin.email, QSize(1100, 900));
    open(true);
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(kvtest::runUntil([&] { return window->isActiveWindow(); }));
    const QString older = u"wh_erp_"_s + QString::number(seed().firmId);
    const std::string path = firmPath() + "/webhooks/" + older.toStdString() + "/deliveries";
    // The retry of the failure shown, if any.
    const auto retryIn = [](QWidget* dialog) -> QWidget* {
        for (ErrorMessage* failure : dialog->findChildren<ErrorMessage*>())
            if (failure->isVisibleTo(dialog))
                return failure->retryButton();
        return nullptr;
    };
    const struct Case {
        const char* what;
        int failures;  // of the loads, the first included
        QString lands; // empty: the new failure's retry
    } cases[] = {
        {"a retry failing again", 2, {}},
        {"a retry that worked", 1, u"refreshDeliveries"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        service().forceStatus(path, 500, c.failures);
        press(rowWithId(u"webhookRow"_s, "webhookId", older), u"webhookDeliveries"_s);
        WideAlertDialog* deliveries = dialog(u"deliveriesDialog"_s);
        ASSERT_NE(deliveries, nullptr);
        ASSERT_TRUE(kvtest::runUntil([&] { return retryIn(deliveries) != nullptr; }));
        QPointer<QWidget> retry = retryIn(deliveries);
        retry->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(kvtest::runUntil([&] { return retry && retry->hasFocus(); }));
        const std::size_t before = count("GET", path);
        QTest::keyClick(retry, Qt::Key_Space);
        ASSERT_TRUE(kvtest::runUntil([&] { return count("GET", path) > before; }));
        ASSERT_TRUE(kvtest::runUntil([&] {
            return c.lands.isEmpty() ? retryIn(deliveries) != nullptr && retryIn(deliveries) != retry.data()
                                     : !deliveries->findChildren<QWidget*>(u"deliveryRow"_s).isEmpty();
        }));
        settle();
        QWidget* want = c.lands.isEmpty() ? retryIn(deliveries) : deliveries->findChild<QWidget*>(c.lands);
        ASSERT_NE(want, nullptr);
        QWidget* now = QApplication::focusWidget();
        EXPECT_EQ(now, want) << "the keyboard went to "
                             << (now ? now->metaObject()->className() + std::string(" ")
                                           + now->objectName().toStdString()
                                     : std::string("nowhere"));
        press(deliveries, u"close"_s);
        settle();
    }
}

TEST_F(DevelopersSectionTest, AMemberWithoutRightsSeesNoControlAndTheServiceRefusesAWrite)
{
    signIn(seed().collaborator.email, QSize(1100, 900));
    open(false);
    EXPECT_EQ(section->findChild<QPushButton*>(u"newWebhook"_s), nullptr);
    EXPECT_FALSE(rowsNamed(u"webhookRow"_s).isEmpty());
    EXPECT_TRUE(section->findChildren<KvSwitch*>(u"webhookSwitch"_s).isEmpty());
    EXPECT_TRUE(section->findChildren<QToolButton*>(u"webhookDelete"_s).isEmpty());
    // A write sent all the same is refused.
    const Json body{
        {"url", "https://x.example.be/h"}, {"events", Json::array({"document.booked"})}, {"is_active", true}};
    const auto refused = kvtest::run(api->developer().createFirmWebhook(firm(), body));
    EXPECT_FALSE(refused.value.has_value());
}

TEST_F(DevelopersSectionTest, ComingSoonAndUnreadableListsEndTheirLoad)
{
    signIn(seed().admin.email, QSize(1100, 900));
    service().forceStatus("/v1/auth/tokens", 501, 1);
    kvts::ForcedAnswer text;
    text.status = 200;
    text.body = Json("");
    service().forceAnswer(firmPath() + "/webhooks", text, 1);
    open(true);
    // 501: "coming soon" and no creation; an answer the reader refuses: a catalogue text, no spinner.
    EXPECT_EQ(section->findChild<QPushButton*>(u"newToken"_s), nullptr);
    EXPECT_NE(section->findChild<QWidget*>(u"comingSoon"_s), nullptr);
    EXPECT_NE(section->findChild<QPushButton*>(u"newWebhook"_s), nullptr);
    // The list the reader could not take ends its load: no spinner stays.
    EXPECT_EQ(section->findChild<QWidget*>(u"webhooksBlock"_s)->findChild<Spinner*>(), nullptr);
    shoot(u"developers"_s, u"soon"_s);
}

} // namespace
