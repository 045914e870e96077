// The invoice inbox card against the test service: what it shows from the settings, what a save
// sends, a refused save and a failed read, copying an address, and pictures.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "features/imports/ui/invoice_inbox_card.h"
#include "kit/controls/kv_switch.h"
#include "kit/controls/message_bar.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "support/memory_secret_store.h"
#include "support/screen_theme.h"
#include "support/test_service_fixture.h"
#include "support/wait.h"
#include "theme/palette.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;

namespace {

// Each test has its own client and preferences and works on the first seeded dossier. show()
// builds a card that has finished reading, save() presses its button and waits for the message,
// and lastPut() tells what the service received.
class InvoiceInboxCardTest : public kvtest::TestServiceTest {
protected:
    void SetUp() override
    {
        kv::AppLocale::instance().code.set(u"en"_s);
        useTheme(u"papier"_s);
        api = std::make_unique<kv::ApiClient>(kv::ApiClient::dioFor(baseUrl().chopped(3)), prefs, store, identity,
                                              adminToken());
        company.publicToken = QString::fromStdString(seed().dossiers.at(0).publicToken);
        // The path must belong to the same dossier as the company's token, since forced answers
        // and request counts are matched by it.
        path = "/v1/companies/" + seed().dossiers.at(0).publicToken + "/invoice-inbox";
    }
    void TearDown() override
    {
        // The card holds on to the client it was given, so the window with the card goes before
        // the client does.
        window.reset();
        kvtest::drainEvents();
    }

    // The card in a window, once its read has ended.
    kv::InvoiceInboxCard* show()
    {
        // A second call replaces the window, and any card returned earlier is destroyed with it.
        window = std::make_unique<QWidget>();
        window->resize(720, 640);
        auto* column = new QVBoxLayout(window.get());
        auto* card = new kv::InvoiceInboxCard(*api, company, window.get());
        column->addWidget(card);
        window->show();
        // Reading can also end in failure, and the card is returned then too, with its error
        // showing.
        EXPECT_TRUE(kvtest::runUntil([card] { return !card->isLoading(); }));
        return card;
    }
    // Saves and waits for the bar that tells how it went.
    QString save(kv::InvoiceInboxCard* card)
    {
        // A message left from an earlier save would satisfy the wait below at once, so it is
        // hidden first. After that both conditions are needed: the save has ended and its message
        // is up.
        kv::MessageBar::hideCurrent(card);
        QTest::mouseClick(card->saveButton(), Qt::LeftButton);
        EXPECT_TRUE(kvtest::runUntil([card] { return !card->isSaving() && kv::MessageBar::current(card); }));
        return kv::MessageBar::current(card) ? kv::MessageBar::current(card)->text() : QString();
    }
    Json lastPut()
    {
        // Each later PUT overwrites the earlier one, so the newest body remains. It stays null if
        // nothing was saved.
        Json body;
        for (const auto& r : service().requestsTo(path))
            if (r.method == "PUT")
                body = Json::parse(r.body);
        return body;
    }

    // The identity is built from the store and the preferences, which therefore come first. The
    // window is last, so it is the first to be destroyed.
    kvtest::MemorySecretStore store;
    kv::Preferences prefs;
    kv::DeviceIdentity identity{store, prefs};
    std::unique_ptr<kv::ApiClient> api;
    kv::Company company;
    std::string path;
    std::unique_ptr<QWidget> window;
};

TEST_F(InvoiceInboxCardTest, ShowsTheSettingsAndSavesWhatWasTyped)
{
    kv::InvoiceInboxCard* card = show();
    // The seeded dossier's inbox is off; its purchase and sale journals have addresses.
    EXPECT_FALSE(card->enabledSwitch()->value());
    const auto rows = card->findChildren<QWidget*>(QRegularExpression(u"^inboxJournal-"_s));
    ASSERT_GE(rows.size(), 2);
    EXPECT_EQ(card->findChild<QLabel*>(u"inboxNoJournals"_s), nullptr);

    // Switching alone sends nothing.
    const auto before = service().requestsTo(path).size();
    card->enabledSwitch()->toggle();
    EXPECT_TRUE(card->enabledSwitch()->value());
    kvtest::drainEvents();
    // Counted against the number taken before the switch was moved, because the card's own read is
    // already in the log.
    EXPECT_EQ(service().requestsTo(path).size(), before);

    card->forwardField()->setText(u"   "_s);
    // Addresses may be parted by commas, semicolons or line breaks. The empty piece between the
    // two breaks is dropped and the spaces around the last address are cut off, leaving three. A
    // forward address of nothing but spaces is sent as null.
    card->allowedField()->setPlainText(u"achats@fournisseur.be, @grossiste.be;\n\n  compta@exemple.be  "_s);
    EXPECT_EQ(save(card), kv::Strings::of(u"inbox.saved"_s));
    // Compared as text, so the order of the keys counts as well as their values.
    EXPECT_EQ(lastPut().dump(), R"({"enabled":true,"forward_to":null,)"
                                R"("allowed_senders":["achats@fournisseur.be","@grossiste.be","compta@exemple.be"]})");
    // The fields keep what was typed and the journal list is not read again.
    EXPECT_EQ(card->forwardField()->text(), u"   "_s);
    // Exactly one request more, the save itself.
    EXPECT_EQ(service().requestsTo(path).size(), before + 1);

    // A fresh card reads back what was stored.
    kv::InvoiceInboxCard* again = show();
    EXPECT_TRUE(again->enabledSwitch()->value());
    // The stored list comes back one address to a line, whichever separators were typed.
    EXPECT_EQ(again->allowedField()->toPlainText(), u"achats@fournisseur.be\n@grossiste.be\ncompta@exemple.be"_s);
    EXPECT_EQ(again->forwardField()->text(), QString());
}

TEST_F(InvoiceInboxCardTest, ARefusedSaveKeepsTheFieldsAndShowsTheServiceMessage)
{
    kv::InvoiceInboxCard* card = show();
    card->forwardField()->setText(u"not an address"_s);
    const QString message = save(card);
    EXPECT_TRUE(message.contains(u"forward to"_s)) << message.toStdString();
    EXPECT_EQ(card->forwardField()->text(), u"not an address"_s);
    EXPECT_TRUE(card->saveButton()->isEnabled());
    // A failure that is not the service's own still ends the saving state, with its words.
    service().forceAnswer(path, {.status = 200, .body = Json::array()}, 1);
    card->forwardField()->setText(QString());
    EXPECT_FALSE(save(card).isEmpty());
    EXPECT_TRUE(card->saveButton()->isEnabled());
}

TEST_F(InvoiceInboxCardTest, ReadingTheSettings)
{
    // Each answer is forced before the card is built, because the card reads its settings on its
    // own. In the second case the journal list also holds a bare number, which must be passed
    // over: one row, not two.
    struct Case {
        const char* name;
        Json answer;
        bool enabled;
        int journals;
    } cases[] = {
        {"no enabled key counts as on", Json::parse(R"({"allowed_senders": []})"), true, 0},
        {"false is off", Json::parse(R"({"enabled": false, "journals": [{"code": "ACH", "address": "a@b.c"}, 3]})"),
         false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service().forceAnswer(path, {.status = 200, .body = c.answer}, 1);
        kv::InvoiceInboxCard* card = show();
        EXPECT_EQ(card->enabledSwitch()->value(), c.enabled);
        const auto rows = card->findChildren<QWidget*>(QRegularExpression(u"^inboxJournal-"_s));
        EXPECT_EQ(rows.size(), c.journals);
        auto* none = card->findChild<QLabel*>(u"inboxNoJournals"_s);
        // The note about missing journals may be absent or just hidden when there are rows, and
        // both count as not shown.
        EXPECT_EQ(none != nullptr && none->isVisible(), c.journals == 0);
    }
}

TEST_F(InvoiceInboxCardTest, AFailedReadOffersToReadAgain)
{
    // One read is made to fail; the retry below then reaches the service's ordinary answer.
    service().forceStatus(path, 500, 1);
    kv::InvoiceInboxCard* card = show();
    EXPECT_TRUE(card->errorLabel()->isVisible());
    EXPECT_FALSE(card->errorLabel()->text().isEmpty());
    EXPECT_FALSE(card->saveButton()->isVisible());
    QTest::mouseClick(card->retryButton(), Qt::LeftButton);
    // The save button returning is part of the wait, as it is hidden for as long as the settings
    // couldn't be read.
    EXPECT_TRUE(kvtest::runUntil([card] { return !card->isLoading() && card->saveButton()->isVisible(); }));
    EXPECT_FALSE(card->errorLabel()->isVisible());
}

TEST_F(InvoiceInboxCardTest, CopyingAnAddress)
{
    kv::InvoiceInboxCard* card = show();
    const auto copies = card->findChildren<QToolButton*>(QRegularExpression(u"^inboxCopy-"_s));
    ASSERT_FALSE(copies.isEmpty());
    QTest::mouseClick(copies.front(), Qt::LeftButton);
    // The clipboard is shared with the whole system, so its ending is checked to make sure it
    // holds an address from this card.
    EXPECT_TRUE(QGuiApplication::clipboard()->text().endsWith(u"@factures.kestravon.test"_s));
    ASSERT_NE(kv::MessageBar::current(card), nullptr);
    EXPECT_EQ(kv::MessageBar::current(card)->text(), kv::Strings::of(u"inbox.copied"_s));
}

TEST_F(InvoiceInboxCardTest, Pictures)
{
    if (shotDir().isEmpty())
        GTEST_SKIP() << "KV_SHOT_DIR is not set";
    QDir().mkpath(shotDir());
    for (const QString& theme : {u"papier"_s, u"encre"_s}) {
        useTheme(theme);
        kv::InvoiceInboxCard* card = show();
        paintAsScreen(*window, kv::ThemeHub::instance().palette());
        // The text is set for the picture and not saved, so the second theme's card starts from
        // the same stored settings.
        card->allowedField()->setPlainText(u"achats@fournisseur.be\n@grossiste.be"_s);
        kvtest::drainEvents();
        kvtest::savePicture(window->grab(), shotDir() + u"/invoice_inbox_"_s + theme + u".png"_s);
    }
}

} // namespace
