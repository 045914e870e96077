// The firm's integration catalogue and its WinAuditor account against the test service, signed
// in as Claire (the firm's admin) unless said otherwise: ten entries once the firm has its item,
// a first save needs login and key and clears them, a refused test, a delete cancelled then
// done, Escape while a save runs keeps the dialog and the catalogue follows every answer, and a
// member without rights reads the managers-only notice. Pictures of each in both themes.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "features/connector/ui/firm_integrations_screen.h"
#include "features/connector/ui/winauditor_firm_card.h"
#include "kit/controls/small_controls.h"
#include "kit/dialogs/wide_alert_dialog.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "support/log_capture.h"
#include "support/memory_secret_store.h"
#include "support/navigator_window.h"
#include "support/run_task.h"
#include "support/scoped_connection.h"
#include "support/screen_theme.h"
#include "support/service_screen_test.h"
#include "support/test_service_fixture.h"
#include "support/wait.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

class FirmIntegrationsTest : public kvtest::ServiceScreenTest {
protected:
    void TearDown() override
    {
        window.reset();
        kvtest::drainEvents();
    }
    std::string firmPath() const { return "/v1/firms/" + seed().firmToken; }
    FirmIntegrationsScreen* open()
    {
        screen = new FirmIntegrationsScreen(*api, QString::fromStdString(seed().firmToken), nullptr);
        nav->open(RouteKind::page, screen, {});
        EXPECT_TRUE(kvtest::runUntil([&] { return !screen->loading(); }));
        settle();
        return screen;
    }
    std::vector<kvts::LoggedRequest> requests(const char* method, const std::string& path)
    {
        std::vector<kvts::LoggedRequest> out;
        for (const auto& r : service().requests())
            if (r.method == method && r.path == path)
                out.push_back(r);
        return out;
    }
    QLineEdit* field(QWidget* card, const QString& name) { return card->findChild<QLineEdit*>(name); }
    int entries() const
    {
        int n = 0;
        for (QWidget* w : screen->findChildren<QWidget*>())
            if (w->objectName().startsWith(u"entry_"_s) && w->isVisible())
                ++n;
        return n;
    }

    FirmIntegrationsScreen* screen = nullptr;
};

TEST_F(FirmIntegrationsTest, TheAccountIsSavedTestedAndDeleted)
{
    // Every category speaks while the case runs: a key written to any of them would show.
    const kvtest::AllDebugOutput output;
    signIn(seed().admin.email, QSize(1200, 900));
    open();
    EXPECT_EQ(entries(), 10);
    shoot(u"firm-integrations"_s, u"catalogue"_s);

    QTest::mouseClick(screen->findChild<QWidget*>(u"entry_winauditor"_s), Qt::LeftButton);
    auto* host = dialog(u"winauditorDialog"_s);
    ASSERT_NE(host, nullptr);
    auto* card = host->findChild<WinauditorFirmCard*>();
    ASSERT_NE(card, nullptr);
    // The key and the two-factor secret echo nothing and offer nothing to autofill.
    for (const QString& name : {u"waSecret"_s, u"waTotp"_s}) {
        EXPECT_EQ(field(card, name)->echoMode(), QLineEdit::Password) << name.toStdString();
        EXPECT_TRUE(field(card, name)->inputMethodHints().testFlag(Qt::ImhSensitiveData)) << name.toStdString();
    }
    const std::string accountPath = firmPath() + "/integrations/winauditor";
    // A first save without a key: said, nothing sent.
    field(card, u"waName"_s)->setText(u"Compte principal"_s);
    field(card, u"waLogin"_s)->setText(u"compta@refuse.delvaux.be"_s);
    press(card, u"waSave"_s);
    EXPECT_TRUE(requests("PUT", accountPath).empty());
    field(card, u"waSecret"_s)->setText(u"  wa-key-7731  "_s);
    shoot(u"firm-integrations"_s, u"credentials"_s);

    // While the save runs, neither Escape nor the backdrop closes the dialog.
    service().holdAnswers(accountPath, std::chrono::minutes(1), 1);
    const auto loads = requests("GET", firmPath() + "/integrations").size();
    press(card, u"waSave"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return requests("PUT", accountPath).size() == 1u; }));
    QTest::keyClick(host, Qt::Key_Escape);
    QTest::mouseClick(nav, Qt::LeftButton, {}, QPoint(4, 4));
    kvtest::drainEvents();
    EXPECT_TRUE(host->isVisible());
    service().releaseDelays();
    ASSERT_TRUE(kvtest::runUntil([&] { return requests("GET", firmPath() + "/integrations").size() > loads; }));
    settle();
    EXPECT_EQ(Json::parse(requests("PUT", accountPath)[0].body),
              Json::parse(R"({"name":"Compte principal","login":"compta@refuse.delvaux.be","secret":"wa-key-7731"})"));
    EXPECT_TRUE(field(card, u"waLogin"_s)->text().isEmpty());
    EXPECT_TRUE(field(card, u"waSecret"_s)->text().isEmpty());
    EXPECT_EQ(field(card, u"waName"_s)->text(), u"Compte principal"_s);
    ASSERT_TRUE(screen->winauditor().has_value());
    EXPECT_TRUE(host->isDismissible());

    // The service refuses these credentials: the banner says so and the catalogue follows.
    press(card, u"waTest"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return card->findChild<QLabel*>(u"testText"_s) != nullptr; }));
    settle();
    EXPECT_TRUE(card->findChild<QLabel*>(u"testText"_s)->text().startsWith(Strings::of(u"fi.test_ko"_s)));
    EXPECT_EQ(card->findChild<StatusBadge*>(u"waStatus"_s)->label(), Strings::of(u"fi.status_ko"_s));
    shoot(u"firm-integrations"_s, u"credentials-failed"_s);

    // A delete cancelled sends nothing; confirmed, the account goes.
    press(card, u"waDelete"_s);
    press(dialog(u"deleteFirmIntegration"_s), u"cancel"_s);
    settle();
    EXPECT_TRUE(requests("DELETE", accountPath).empty());
    press(card, u"waDelete"_s);
    press(dialog(u"deleteFirmIntegration"_s), u"confirm"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return requests("DELETE", accountPath).size() == 1u; }));
    settle();
    EXPECT_EQ(card->findChild<StatusBadge*>(u"waStatus"_s)->label(), Strings::of(u"fi.status_none"_s));
    EXPECT_FALSE(output.log.all().isEmpty());
    EXPECT_FALSE(output.log.contains(u"wa-key-7731"_s));
}

// The account's save and test each turn the card's buttons off while the call runs: the
// keyboard on the button pressed waits there, and is back on it once the answer is in.
TEST_F(FirmIntegrationsTest, TheAccountsButtonsGetTheKeyboardBackAfterTheirCall)
{
    signIn(seed().admin.email, QSize(1200, 900));
    open();
    QTest::mouseClick(screen->findChild<QWidget*>(u"entry_winauditor"_s), Qt::LeftButton);
    auto* host = dialog(u"winauditorDialog"_s);
    ASSERT_NE(host, nullptr);
    auto* card = host->findChild<WinauditorFirmCard*>();
    ASSERT_NE(card, nullptr);
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(kvtest::runUntil([&] { return window->isActiveWindow(); }));
    const std::string accountPath = firmPath() + "/integrations/winauditor";
    struct Case {
        QString button;
        const char* method;
        std::string path;
    };
    for (const Case& c : {Case{u"waSave"_s, "PUT", accountPath}, Case{u"waTest"_s, "POST", accountPath + "/test"}}) {
        SCOPED_TRACE(c.button.toStdString());
        field(card, u"waName"_s)->setText(u"Compte principal"_s);
        field(card, u"waLogin"_s)->setText(u"compta@delvaux.be"_s);
        field(card, u"waSecret"_s)->setText(u"wa-key-7731"_s);
        auto* pressed = card->findChild<QPushButton*>(c.button);
        ASSERT_TRUE(pressed && pressed->isVisible());
        pressed->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(kvtest::runUntil([&] { return QApplication::focusWidget() == pressed; }));
        const auto loads = requests("GET", firmPath() + "/integrations").size();
        QTest::keyClick(pressed, Qt::Key_Space);
        ASSERT_TRUE(kvtest::runUntil([&] {
            return requests(c.method, c.path).size() == 1u
                   && requests("GET", firmPath() + "/integrations").size() > loads && !card->working();
        }));
        settle();
        QWidget* now = QApplication::focusWidget();
        EXPECT_EQ(now, pressed) << "the keyboard went to "
                                << (now ? now->metaObject()->className() + std::string(" ")
                                              + now->objectName().toStdString()
                                        : std::string("nowhere"));
    }
}

// Made again for every answer and every filter, the catalogue's new page stands in the old
// one's place at once: nothing waits for the event loop to be shown, so no frame shows it empty.
TEST_F(FirmIntegrationsTest, EachRebuildShowsTheNewPageAtOnce)
{
    signIn(seed().admin.email, QSize(1200, 900));
    open();
    QStringList waiting;
    const kvtest::ScopedConnection listening = QObject::connect(screen, &FirmIntegrationsScreen::rebuilt, screen, [&] {
        for (const QString& name : {u"catalogueFilters"_s, u"catalogueEntries"_s})
            if (QWidget* part = screen->findChild<QWidget*>(name); part && !part->isVisible())
                waiting << name;
    });
    screen->load();
    ASSERT_TRUE(kvtest::runUntil([&] { return !screen->loading(); }));
    screen->findChild<QLineEdit*>(u"catalogueSearch"_s)->setText(u"win"_s);
    settle();
    EXPECT_TRUE(waiting.isEmpty()) << waiting.join(u", "_s).toStdString();
    EXPECT_EQ(entries(), 1);
}

// A category chosen from the keyboard, or a letter typed in the search, makes the catalogue
// again: the keyboard stays on the control it was on, and the user goes on from there.
TEST_F(FirmIntegrationsTest, TheKeyboardStaysOnTheFilterItUsed)
{
    signIn(seed().admin.email, QSize(1200, 900));
    open();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(kvtest::runUntil([&] { return window->isActiveWindow(); }));
    struct Case {
        const char* name;
        QString control;
        Qt::Key key;
    };
    const std::vector<Case> cases = {
        {"next category", u"catalogueCategories"_s, Qt::Key_Right},
        {"back to every category", u"catalogueCategories"_s, Qt::Key_Home},
        {"a letter searched", u"catalogueSearch"_s, Qt::Key_W},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<QWidget> used = screen->findChild<QWidget*>(c.control);
        ASSERT_TRUE(used);
        used->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(kvtest::runUntil([&] { return QApplication::focusWidget() == used; }));
        int rebuilds = 0;
        {
            // Also when the wait fails: the screen lives on into the next case with this count gone.
            const kvtest::ScopedConnection counting =
                QObject::connect(screen, &FirmIntegrationsScreen::rebuilt, screen, [&] { ++rebuilds; });
            QTest::keyClick(used, c.key);
            ASSERT_TRUE(kvtest::runUntil([&] { return rebuilds > 0; }));
        }
        settle();
        QWidget* now = QApplication::focusWidget();
        EXPECT_EQ(now, screen->findChild<QWidget*>(c.control))
            << "the keyboard went to "
            << (now ? now->metaObject()->className() + std::string(" ") + now->objectName().toStdString()
                    : std::string("nowhere"));
    }
}

TEST_F(FirmIntegrationsTest, AMemberWithoutRightsReadsTheManagersOnlyNotice)
{
    signIn(seed().collaborator.email, QSize(1200, 900));
    open();
    EXPECT_EQ(entries(), 0);
    auto* notice = screen->findChild<ErrorMessage*>(u"catalogueError"_s);
    ASSERT_NE(notice, nullptr);
    bool said = false;
    for (QLabel* label : notice->findChildren<QLabel*>())
        said = said || label->text() == Strings::of(u"fi.admins_only"_s);
    EXPECT_TRUE(said);
    shoot(u"firm-integrations"_s, u"forbidden"_s);
}

} // namespace
