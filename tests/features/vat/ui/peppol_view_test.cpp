// The Peppol tab against the in-process test service: a dossier registered, one not yet and one
// waiting; registering and deregistering through their dialogs, a switch saved, look-ups typed
// as users type them, and the provider's log loaded once; with KV_SHOT_DIR set, pictures in a
// light and a dark theme.
#include <gtest/gtest.h>

#include <functional>

#include <QDir>
#include <QPointer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include "features/vat/logic/peppol_rules.h"
#include "features/vat/ui/peppol_parts.h"
#include "features/vat/ui/peppol_view.h"
#include "kit/controls/kv_switch.h"
#include "kit/controls/live_results.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/small_controls.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "services/endpoints/companies.h"
#include "support/kept_colours.h"
#include "support/memory_secret_store.h"
#include "support/navigator_window.h"
#include "support/run_task.h"
#include "support/screen_theme.h"
#include "support/test_service_fixture.h"
#include "support/wait.h"
#include "util/async.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// These must match the seeded names letter for letter, since open() finds a dossier by comparing
// them. In the seed they stand for an active, a pending and an unregistered dossier.
constexpr const char* kRegistered = "Boulangerie Martin SRL";
constexpr const char* kWaiting = "Garage Lambert SA";
constexpr const char* kNotYet = "Brasserie De Smet BV";

// Fixture for the tab. SetUp() makes the client and the window but loads no dossier; open() does
// that, so one test can go through several dossiers, popping the page before it opens the next.
class PeppolViewTest : public kvtest::TestServiceTest {
protected:
    void SetUp() override
    {
        AppLocale::instance().code.set(u"fr"_s);
        useTheme(u"papier"_s);
        api =
            std::make_unique<ApiClient>(ApiClient::dioFor(baseUrl().chopped(3)), prefs, store, identity, adminToken());
        nav = kvtest::showNavigatorWindow(window, QSize(1300, 1500));
    }
    void TearDown() override
    {
        window.reset();
        kvtest::drainEvents();
    }

    // Loads the named dossier, builds a new page for it and waits until it settles. token and view
    // are replaced, so path() and the other helpers then speak of the new dossier; an unknown name
    // leaves the former token in place. A fatal check in here ends open() alone, and the calling
    // test goes on.
    void open(const char* dossierName)
    {
        for (const auto& d : seed().dossiers)
            if (d.name == dossierName)
                token = QString::fromStdString(d.publicToken);
        const auto company = kvtest::run(api->companies().company(DossierToken{token}));
        ASSERT_TRUE(company.value.has_value());
        view = new PeppolView(*api, *company.value, u"Europe/Brussels"_s,
                              [this](const QString& tab) { openedTabs << tab; });
        nav->open(RouteKind::page, view, {});
        nav->finishAnimations();
        ASSERT_TRUE(settled());
    }
    // Settled means that a status has arrived and that no status load, action, look-up or switch
    // is still running. The log is not part of it, so a test that opens the log waits for
    // logsQuery() itself. The result is false when the wait runs out.
    bool settled()
    {
        const bool ok = kvtest::runUntil([&] {
            return view->statusQuery().value().has_value() && !view->statusQuery().loading() && !view->busy()
                   && !view->lookupBusy() && view->savingFlags().isEmpty();
        });
        kvtest::drainEvents();
        return ok;
    }
    // Reads the status without a check, so it may be called once open() has succeeded and a value
    // is there.
    QString effective() const { return view->statusQuery().value()->effectiveStatus(); }
    // Searches by object name and gives null when nothing fits; the tests use that null to show
    // that a button was not built. It does not drain events, unlike press() and settled(), so
    // rebuilt cards must have settled first.
    template <typename T = QWidget>
    T* find(const QString& name) const
    {
        return view->findChild<T*>(name);
    }
    AlertDialog* topDialog() { return kvtest::topmostOf<AlertDialog>(window.get(), nav); }
    // Waits for the topmost dialog to carry this name, which tells the reason dialog from the
    // confirmation that comes up after it in a deregistration.
    void waitDialog(const QString& name)
    {
        ASSERT_TRUE(kvtest::runUntil([&] { return topDialog() && topDialog()->objectName() == name; })) << name.toStdString();
        kvtest::drainEvents();
    }
    // Does not wait for the dialog to end, so it also serves buttons that leave it open, such as a
    // refused confirm or the advanced options.
    void press(const QString& button)
    {
        auto* top = topDialog();
        ASSERT_NE(top, nullptr);
        auto* b = top->findChild<QPushButton*>(button);
        ASSERT_NE(b, nullptr) << button.toStdString();
        b->click();
        kvtest::drainEvents();
    }
    // Presses a button that ends the topmost dialog and waits until it is gone.
    void closeWith(const QString& button)
    {
        // The QPointer turns null if the dialog is deleted, so the wait can compare it without
        // touching freed memory. Deleted, hidden or no longer topmost all count as closed.
        QPointer<AlertDialog> closing = topDialog();
        press(button);
        ASSERT_TRUE(kvtest::runUntil([&] { return !closing || !closing->isVisible() || topDialog() != closing; }));
        kvtest::drainEvents();
    }
    std::size_t deletions()
    {
        std::size_t n = 0;
        for (const auto& r : service().requestsTo(path("/peppol")))
            n += r.method == "DELETE" ? 1 : 0;
        return n;
    }
    QString barText()
    {
        kvtest::runUntil([&] { return MessageBar::current(view) != nullptr; });
        auto* bar = MessageBar::current(view);
        return bar ? bar->text() : QString();
    }
    std::string path(const std::string& tail) const { return "/v1/companies/" + token.toStdString() + tail; }

    kvtest::MemorySecretStore store;
    Preferences prefs;
    DeviceIdentity identity{store, prefs};
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<QWidget> window;
    Navigator* nav = nullptr;
    PeppolView* view = nullptr;
    QString token;
    QStringList openedTabs;
};

TEST_F(PeppolViewTest, EachSeededStateShowsItsBadgeAndActions)
{
    // reg and del say whether the register and the deregister button are there at all, editable
    // whether the switches react.
    struct Case {
        const char* dossier;
        QString status;
        bool reg, del, editable;
    };
    // The pending row is the telling one: it can already be deregistered, yet its switches do not
    // react.
    const Case cases[] = {
        {kRegistered, u"active"_s, false, true, true},
        {kWaiting, u"pending"_s, false, true, false},
        {kNotYet, u"none"_s, true, false, false},
    };
    for (const Case& c : cases) {
        open(c.dossier);
        EXPECT_EQ(effective(), c.status) << c.dossier;
        auto* badge = find<StatusBadge>(u"peppolStatusBadge"_s);
        ASSERT_NE(badge, nullptr);
        EXPECT_EQ(badge->label(), Strings::of(u"peppol.status."_s + c.status));
        EXPECT_EQ(find<QPushButton>(u"peppolRegister"_s) != nullptr, c.reg) << c.dossier;
        EXPECT_EQ(find<QPushButton>(u"peppolDelete"_s) != nullptr, c.del) << c.dossier;
        // The seven switches show whatever the state says; they react only when active.
        const auto switches = view->findChildren<SwitchTile*>();
        EXPECT_EQ(switches.size(), 7);
        for (SwitchTile* s : switches)
            EXPECT_EQ(s->switchWidget()->isInteractive(), c.editable) << s->objectName().toStdString();
        nav->pop();
        kvtest::drainEvents();
    }
}

// The heading is kept while the cards are made again: a language chosen meanwhile words it.
// A theme chosen while the Peppol page is open leaves no colour of the former theme on its cards,
// for a registered dossier and for one not registered yet.
TEST_F(PeppolViewTest, AThemeChosenWhileOpenLeavesNoColourOfTheFormerTheme)
{
    for (const char* dossier : {kRegistered, kNotYet}) {
        SCOPED_TRACE(dossier);
        // The round before ended in encre. Without going back to papier the second change would
        // set the theme already in use and prove nothing.
        useTheme(u"papier"_s);
        open(dossier);
        kvtest::drainEvents();
        EXPECT_EQ(kvtest::keptAfter(view, [&] { useTheme(u"encre"_s); }), QStringList());
        if (const QString dir = shotDir(); !dir.isEmpty()) {
            QDir().mkpath(dir);
            // Names the picture after the first twelve characters, with spaces as dashes:
            // "Brasserie De Smet BV" gives "Brasserie-De", and "Boulangerie Martin SRL" gives
            // "Boulangerie-" because its twelfth character is the space.
            kvtest::savePicture(window->grab(), dir + u"/peppol-"_s
                                                    + QString::fromLatin1(dossier).left(12).replace(u' ', u'-')
                                                    + u"-papier-then-encre.png"_s);
        }
        nav->pop();
        nav->finishAnimations();
    }
    useTheme(u"papier"_s);
}

TEST_F(PeppolViewTest, ALanguageChangeWordsTheHeadingAgain)
{
    open(kRegistered);
    // The same label is read before and after the change, so the heading must be worded again in
    // place; a page that replaced it would leave this pointer dangling.
    auto* subtitle = view->findChild<QLabel*>(u"peppolSubtitle"_s);
    ASSERT_NE(subtitle, nullptr);
    const QString french = subtitle->text();
    AppLocale::instance().code.set(u"nl"_s);
    kvtest::drainEvents();
    EXPECT_EQ(subtitle->text(), Strings::of(u"peppol.subtitle"_s));
    EXPECT_NE(subtitle->text(), french);
    EXPECT_EQ(view->findChild<QToolButton*>(u"peppolReload"_s)->toolTip(), Strings::of(u"common.refresh"_s));
    AppLocale::instance().code.set(u"fr"_s);
}

TEST_F(PeppolViewTest, RegisteringWantsAnEmailThenShowsTheWaitingState)
{
    open(kNotYet);
    // The registration runs as a task that waits for its dialog, so launch() comes back and the
    // test can play the user.
    launch(view->registerDossier(), u"test register"_s);
    waitDialog(u"peppolRegisterDialog"_s);
    // The advanced options unfold with their switches on screen.
    press(u"peppolRegisterAdvanced"_s);
    ASSERT_TRUE(kvtest::runUntil([&] {
        auto* option = topDialog()->findChild<SwitchTile*>(u"peppolOption:"_s + kPeppolRegisterOptions.front());
        return option && option->isVisible();
    }));
    kvtest::drainEvents();
    // visibleRegion() leaves out what a parent clips or a sibling covers, so it equals the full
    // rectangle only for an option that is wholly on screen.
    for (SwitchTile* option : topDialog()->findChildren<SwitchTile*>())
        EXPECT_TRUE(option->height() > 0 && option->visibleRegion() == QRegion(option->rect()))
            << option->objectName().toStdString();
    auto* email = topDialog()->findChild<QLineEdit*>(u"peppolRegisterEmail"_s);
    ASSERT_NE(email, nullptr);
    email->setText(u"   "_s);
    press(u"confirm"_s);
    // Refused in the dialog: it stays and says why; nothing is sent.
    EXPECT_EQ(topDialog()->objectName(), u"peppolRegisterDialog"_s);
    EXPECT_TRUE(topDialog()->findChild<QLabel*>(u"peppolRegisterEmailError"_s)->isVisible());
    EXPECT_TRUE(service().requestsTo(path("/peppol/register")).empty());

    email->setText(u"  compta@desmet.be "_s);
    press(u"confirm"_s);
    // settled() does not look at requests, so the request is waited for on its own; front() below
    // also needs a list that is not empty.
    ASSERT_TRUE(kvtest::runUntil([&] { return !service().requestsTo(path("/peppol/register")).empty(); }));
    ASSERT_TRUE(settled());
    const Json body = Json::parse(service().requestsTo(path("/peppol/register")).front().body);
    EXPECT_EQ(body.at("email"), "compta@desmet.be");
    // No phone was typed, so the key is absent from the body rather than sent empty. The three
    // options go along although the test switched none of them.
    EXPECT_FALSE(body.contains("phone"));
    EXPECT_EQ(body.at("options").size(), 3u);
    EXPECT_EQ(effective(), u"pending"_s);
    EXPECT_EQ(barText(), Strings::of(u"peppol.registered"_s));
}

TEST_F(PeppolViewTest, DeregisteringAsksAReasonAndAConfirmation)
{
    open(kRegistered);
    launch(view->deregister(), u"test delete"_s);
    waitDialog(u"peppolDeleteDialog"_s);
    press(u"confirm"_s);
    EXPECT_TRUE(topDialog()->findChild<QLabel*>(u"peppolDeleteError"_s)->isVisible());
    topDialog()->findChild<QRadioButton*>(u"peppolReason:accountant"_s)->click();
    press(u"confirm"_s);
    waitDialog(u"peppolDeleteConfirm"_s);
    // Cancelling the second question sends nothing.
    closeWith(u"cancel"_s);
    EXPECT_EQ(deletions(), 0u);
    EXPECT_FALSE(view->busy());

    launch(view->deregister(), u"test delete"_s);
    waitDialog(u"peppolDeleteDialog"_s);
    topDialog()->findChild<QRadioButton*>(u"peppolReason:expensive"_s)->click();
    press(u"confirm"_s);
    waitDialog(u"peppolDeleteConfirm"_s);
    press(u"confirm"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return effective() == u"deleted"_s; }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(deletions(), 1u);
    for (const auto& r : service().requestsTo(path("/peppol")))
        if (r.method == "DELETE") {
            EXPECT_EQ(Json::parse(r.body), (Json{{"reason_type", "expensive"}}));
        }
    EXPECT_EQ(find<QPushButton>(u"peppolDelete"_s), nullptr);
}

TEST_F(PeppolViewTest, ASwitchSavesAndAFailureKeepsTheFormerValue)
{
    open(kRegistered);
    ASSERT_TRUE(view->statusQuery().value()->transport->invoice);
    launch(view->toggle(u"invoice"_s, false), u"test switch"_s);
    // Read right after launch(), before events run: the flag is marked as saving from the start,
    // not when the answer comes.
    EXPECT_TRUE(view->savingFlags().contains(u"invoice"_s));
    ASSERT_TRUE(settled());
    EXPECT_FALSE(view->statusQuery().value()->transport->invoice);
    EXPECT_EQ(Json::parse(service().requestsTo(path("/peppol/transport")).front().body), (Json{{"invoice", false}}));

    // The refusal is forced for one request, with a message that the page must show word for word.
    // The switch on screen has to stand at off and react again, so that the user can retry.
    service().forceAnswer(path("/peppol/transport"),
                          {.status = 422, .body = Json{{"message", "Le fournisseur refuse ce réglage."}}}, 1);
    launch(view->toggle(u"order"_s, true), u"test switch"_s);
    ASSERT_TRUE(settled());
    EXPECT_FALSE(view->statusQuery().value()->transport->order);
    EXPECT_EQ(barText(), u"Le fournisseur refuse ce réglage."_s);
    auto* tile = find<SwitchTile>(u"peppolSwitch:order"_s);
    ASSERT_NE(tile, nullptr);
    EXPECT_FALSE(tile->switchWidget()->value());
    EXPECT_TRUE(tile->switchWidget()->isInteractive());
}

TEST_F(PeppolViewTest, LookupsAsTyped)
{
    open(kRegistered);
    view->setLookupText(u"   "_s);
    // An empty look-up is refused before launch() returns, so the error is read without waiting
    // and no request goes out.
    launch(view->lookup(), u"test lookup"_s);
    EXPECT_EQ(view->lookupError(), Strings::of(u"peppol.lookup_empty"_s));
    EXPECT_TRUE(service().requestsTo(path("/peppol/lookup")).empty());

    view->setLookupMode(PeppolLookupMode::vat);
    EXPECT_FALSE(view->lookupError().has_value()); // a new mode clears it
    view->setLookupCountry(u"BE"_s);
    // Typed as people write it: the outer blanks, the inner blank and the dots are dropped and the
    // letters raised, so " be 0417.497.106 " is sent as "BE0417497106". The country goes along as
    // its own parameter.
    view->setLookupText(u" be 0417.497.106 "_s);
    launch(view->lookup(), u"test lookup"_s);
    ASSERT_TRUE(settled());
    const auto sent = service().requestsTo(path("/peppol/lookup")).front();
    EXPECT_EQ(sent.queryValue("vat"), "BE0417497106");
    EXPECT_EQ(sent.queryValue("country"), "BE");
    ASSERT_TRUE(view->lookupResult().has_value());
    EXPECT_TRUE(view->lookupResult()->registered);
    EXPECT_NE(find(u"peppolLookupDetails"_s), nullptr);

    // A refusal clears the result and puts the service's words under the input.
    service().forceAnswer(path("/peppol/lookup"), {.status = 422, .body = Json{{"message", "Identifiant invalide."}}},
                          1);
    view->setLookupMode(PeppolLookupMode::identifier);
    view->setLookupText(u"0208:x"_s);
    launch(view->lookup(), u"test lookup"_s);
    ASSERT_TRUE(settled());
    EXPECT_FALSE(view->lookupResult().has_value());
    EXPECT_EQ(view->lookupError(), u"Identifiant invalide."_s);
}

TEST_F(PeppolViewTest, EnterInTheLookupFieldLooksUp)
{
    open(kRegistered);
    auto* input = find<QLineEdit>(u"peppolLookupInput"_s);
    ASSERT_NE(input, nullptr);
    input->setFocus();
    QTest::keyClicks(input, u"0208:0417497106"_s);
    QTest::keyClick(input, Qt::Key_Return);
    ASSERT_TRUE(settled());
    // Exactly one request: typing the fifteen characters sent none on the way, Enter sent the one.
    EXPECT_EQ(service().requestsTo(path("/peppol/lookup")).size(), 1u);
    EXPECT_TRUE(view->lookupResult().has_value());
}

TEST_F(PeppolViewTest, TheLogLoadsOnFirstOpeningOnly)
{
    open(kRegistered);
    EXPECT_TRUE(service().requestsTo(path("/peppol/logs")).empty());
    view->setLogsExpanded(true);
    ASSERT_TRUE(kvtest::runUntil([&] { return view->logsQuery().value().has_value(); }));
    kvtest::drainEvents();
    EXPECT_EQ(view->findChildren<QWidget*>(u"peppolLogRow"_s).size(), 6);
    view->setLogsExpanded(false);
    view->setLogsExpanded(true);
    kvtest::drainEvents();
    // Still one request after closing and opening again: the rows come from the answer already
    // held.
    EXPECT_EQ(service().requestsTo(path("/peppol/logs")).size(), 1u);
}

// A status or a source this version has no word for shows as the service wrote it, never as a
// catalogue key.
TEST_F(PeppolViewTest, AnUnknownStatusAndSourceReadAsTheServiceWroteThem)
{
    // The answer has to be forced before open() asks for the status, and path() needs the token
    // for that, so the token is found here first.
    for (const auto& d : seed().dossiers)
        if (d.name == kRegistered)
            token = QString::fromStdString(d.publicToken);
    service().forceAnswer(path("/peppol"), {.status = 200, .body = Json{{"status", "suspended"}, {"source", "gateway"}}},
                          1);
    open(kRegistered);
    auto* badge = find<StatusBadge>(u"peppolStatusBadge"_s);
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->label(), u"suspended"_s);
    // The texts of the labels are gathered so that a catalogue key left in any of them is found:
    // the page's keys begin with "peppol.", as in "peppol.status." followed by the status.
    QStringList texts;
    for (const QLabel* label : view->findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(u"gateway"_s)) << texts.join(u" | "_s).toStdString();
    for (const QString& text : texts)
        EXPECT_FALSE(text.startsWith(u"peppol."_s)) << text.toStdString();
}

// The document lists come from the service: the network's catalogue and the dossier's own
// table give their rows fifty at a time, the catalogue keeping each family's heading once.
TEST_F(PeppolViewTest, LongDocumentListsShowAPageAtATime)
{
    open(kRegistered);
    std::vector<PeppolDocumentType> types;
    Json rows = Json::array();
    for (int i = 0; i < 120; ++i) {
        // Items 0 to 59 are Facture, 60 to 99 Avoir and 100 to 119 have no family. The first page
        // ends at 49, within Facture, so the second page must go on without heading it again; the
        // third page starts with the nameless family.
        const std::string family = i < 60 ? "Facture" : i < 100 ? "Avoir" : "";
        const std::string id = "urn:doc:" + std::to_string(i) + "::2.1";
        rows.push_back(Json{{"id", id}, {"name", "Document " + std::to_string(i)}, {"family", family}});
        PeppolDocumentType type;
        type.id = QString::fromStdString(id);
        type.name = u"Document %1"_s.arg(i);
        types.push_back(type);
    }
    service().forceAnswer(path("/peppol/document-types"), {.status = 200, .body = Json{{"document_types", rows}}}, 1);
    launch(showPeppolCatalogue(view, *api, DossierToken{token}, {}), u"test catalogue"_s);
    waitDialog(u"peppolCatalogueDialog"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return !topDialog()->findChildren<QWidget*>(u"peppolCatalogueRow"_s).isEmpty(); }));
    const PeppolDocumentTable table(types);
    const struct {
        const char* name;
        QWidget* list;
        QString row;
        QString more;
    } lists[] = {
        {"catalogue", topDialog(), u"peppolCatalogueRow"_s, u"peppolCatalogueMore"_s},
        {"table", const_cast<PeppolDocumentTable*>(&table), u"peppolDocumentRow"_s, u"peppolDocumentsMore"_s},
    };
    for (const auto& list : lists) {
        SCOPED_TRACE(list.name);
        auto* more = list.list->findChild<QPushButton*>(list.more);
        ASSERT_NE(more, nullptr);
        // Counts 50, clicks, counts 100, clicks, then counts 120, where the button is hidden and
        // not clicked again. The same button pointer is used throughout, so the button must
        // outlive each added page.
        for (const int shown : {50, 100, 120}) {
            EXPECT_EQ(list.list->findChildren<QWidget*>(list.row).size(), shown);
            // isHidden() is asked instead of isVisible(): the table is never shown, so its button
            // would read as not visible at each step, whereas isHidden() tells if the button
            // itself was hidden.
            EXPECT_EQ(more->isHidden(), shown == 120);
            if (shown < 120)
                more->click();
        }
    }
    // Three families (one without a name), each headed once however the pages cut them.
    EXPECT_EQ(topDialog()->findChildren<QLabel*>(u"peppolCatalogueGroup"_s).size(), 3);
    closeWith(u"close"_s);
}

// The status and transport cards are filled again in place while an action runs and once it is
// done: after each the next action's button and the switches stand on screen with a size, not
// as an empty strip.
TEST_F(PeppolViewTest, TheCardsComeBackWholeAfterEachAction)
{
    open(kRegistered);
    auto* results = find<LiveResultsBase>(u"peppolResults"_s);
    ASSERT_NE(results, nullptr);
    // The lambdas look their button up when they run: the cards may have been made again by the
    // action before, and a pointer taken here could be stale.
    const std::pair<const char*, std::function<void()>> actions[] = {
        {"refresh", [&] { find<QPushButton>(u"peppolRefresh"_s)->click(); }},
        {"switch", [&] { launch(view->toggle(u"order"_s, true), u"test switch"_s); }},
        {"reload", [&] { find<QToolButton>(u"peppolReload"_s)->click(); }},
    };
    for (const auto& [name, act] : actions) {
        act();
        ASSERT_TRUE(settled()) << name;
        // A reload cross-fades to new cards: it is over once the fade's effect is gone.
        ASSERT_TRUE(
            kvtest::runUntil([&] { return results->bodyWidget() && !results->bodyWidget()->graphicsEffect(); }));
        kvtest::drainEvents();
        if (!shotDir().isEmpty())
            kvtest::savePicture(window->grab(),
                                shotDir() + u"/peppol-after-"_s + QString::fromLatin1(name) + u".png"_s);
        // The widgets are looked up again after each action, and both visibility and size are
        // checked, since a card can be present and yet be laid out as an empty strip.
        for (const QString& shown : {u"peppolRefresh"_s, u"peppolDelete"_s, u"peppolStatusBadge"_s,
                                     u"peppolSwitch:invoice"_s, u"peppolSwitch:order"_s}) {
            auto* w = find(shown);
            ASSERT_NE(w, nullptr) << shown.toStdString() << " after " << name;
            EXPECT_TRUE(w->isVisibleTo(window.get()) && w->width() > 0 && w->height() > 0)
                << shown.toStdString() << " after " << name << " " << w->width() << "x" << w->height();
        }
    }
}

TEST_F(PeppolViewTest, Pictures)
{
    const QString dir = shotDir();
    if (dir.isEmpty())
        GTEST_SKIP() << "KV_SHOT_DIR not set";
    QDir().mkpath(dir);
    for (const QString& theme : {u"papier"_s, u"encre"_s}) {
        // The theme is set before the pages are built, so the pictures show pages made in it and
        // not ones recoloured.
        useTheme(theme);
        open(kRegistered);
        view->setLookupMode(PeppolLookupMode::vat);
        view->setLookupText(u"BE0417497106"_s);
        launch(view->lookup(), u"picture lookup"_s);
        view->setLogsExpanded(true);
        ASSERT_TRUE(kvtest::runUntil([&] { return view->logsQuery().value().has_value(); }));
        ASSERT_TRUE(settled());
        kvtest::savePicture(window->grab(), dir + u"/peppol-registered-"_s + theme + u".png"_s);
        nav->pop();
        kvtest::drainEvents();
        open(kWaiting);
        kvtest::savePicture(window->grab(), dir + u"/peppol-pending-"_s + theme + u".png"_s);
        nav->pop();
        kvtest::drainEvents();
        open(kNotYet);
        // The registration stays pending on its dialog while the picture is taken; cancelling ends
        // it before the page is popped from under it.
        launch(view->registerDossier(), u"picture register"_s);
        waitDialog(u"peppolRegisterDialog"_s);
        kvtest::savePicture(window->grab(), dir + u"/peppol-register-"_s + theme + u".png"_s);
        closeWith(u"cancel"_s);
        nav->pop();
        kvtest::drainEvents();
    }
}

} // namespace
