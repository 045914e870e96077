// The help centre against the stand-in documentation site, and with a client whose answers the
// test hands out itself: which page opens, links that navigate or leave, the stored copy
// offline, late answers dropped, the shortcuts dialog and the about block; pictures of each.
#include <QApplication>
#include <QCoro/QCoroSignal>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "features/help/ui/about_panel.h"
#include "features/help/ui/help_centre_panel.h"
#include "features/help/ui/help_html_view.h"
#include "features/help/ui/help_services.h"
#include "features/help/ui/shortcuts_dialog.h"
#include "kit/controls/message_bar.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "offline/local_store.h"
#include "offline/offline_hub.h"
#include "offline/sync_engine.h"
#include "support/kept_colours.h"
#include "support/memory_secret_store.h"
#include "support/navigator_window.h"
#include "support/recording_desktop.h"
#include "support/run_task.h"
#include "support/screen_theme.h"
#include "support/test_service_fixture.h"
#include "support/wait.h"
#include "util/file_saver.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// Answers pages only when the test lets them go, in the order it chooses.
class HandDocs : public DocsClient {
public:
    HandDocs() : DocsClient(QUrl(u"https://docs.kestravon.example"_s)) {}

    // One request for a page. The gate is deleted once its answer has gone out, so each entry can
    // be answered only once.
    struct Asked {
        QString path;
        QString lang;
        QTimer* gate;
    };
    std::vector<Asked> asked;

    // The tree comes at once, unlike the pages, so `open` can wait for it without the test's help.
    QCoro::Task<std::vector<DocSection>> sections(QString) override
    {
        co_return std::vector<DocSection>{
            DocSection{u"bank"_s,
                       u"Banque"_s,
                       std::nullopt,
                       {{u"bank/reconciliation"_s, u"Rapprochement"_s, {}}, {u"bank/rules"_s, u"Règles"_s, {}}}}};
    }
    QCoro::Task<std::vector<DocSearchEntry>> searchIndex(QString) override { co_return std::vector<DocSearchEntry>{}; }
    QCoro::Task<DocPage> page(QString path, QString lang) override
    {
        // The timer is created but not started: the coroutine stays suspended at the wait below
        // until `answer` starts it.
        auto* gate = new QTimer;
        gate->setSingleShot(true);
        // Noted before the wait, so a test can see that a request has arrived while its answer is
        // still held back.
        asked.push_back({path, lang, gate});
        co_await qCoro(gate, &QTimer::timeout);
        // The coroutine is resumed by this timer's own signal, so the timer is deleted later from
        // the event loop and not while it is still emitting.
        gate->deleteLater();
        DocPage page;
        page.path = path;
        // The title carries the language, as in "bank/rules (fr)", so a test can tell which of two
        // answers for the same path is shown.
        page.title = path + u" (" + lang + u')';
        page.html = u"<p>"_s + path + u"</p>"_s;
        co_return page;
    }
    // The answer arrives when the event loop next runs, not inside this call. An index that was
    // not asked for yet throws from `at`.
    void answer(size_t i) { asked.at(i).gate->start(0); }
};

// Points a runtime at the test service for both the documentation and the versions, in French,
// with a desktop that only records what it is told to open. The panel is not made in `SetUp` but
// by `open`, so a test can first replace the documentation client or set a context path.
class HelpCentreTest : public kvtest::TestServiceTest {
protected:
    void SetUp() override
    {
        AppLocale::instance().code.set(u"fr"_s);
        // Links that leave the application end up in `desktop.opened`, where the tests read them.
        FileSaver::instance().setSystem(&desktop);
        HelpAddresses addresses = HelpAddresses::ofThisBuild();
        // The documentation is read from the local service, while the web address below serves
        // only to build links that are recorded and not fetched.
        addresses.docs = QUrl(QString::fromStdString(service().rootUrl()) + u"/docs"_s);
        addresses.web = QUrl(u"https://www.kestravon.example"_s);
        runtime = std::make_unique<HelpRuntime>(addresses);
        runtime->setVersions(std::make_unique<OnlineVersions>(QUrl(QString::fromStdString(service().rootUrl()))));
        nav = kvtest::showNavigatorWindow(window, QSize(1200, 800));
    }
    void TearDown() override
    {
        // The window takes the panel with it as its child, while the runtime that panel refers to
        // still exists; the drain then lets pending deletions and events run.
        window.reset();
        kvtest::drainEvents();
        AppLocale::instance().code.set(u"fr"_s);
        // The file saver is shared by the whole process and would otherwise keep a pointer to this
        // fixture's desktop after it is gone.
        FileSaver::instance().setSystem(nullptr);
    }

    // The panel in the window, beside the navigator, as the shell places it.
    HelpCentrePanel* open()
    {
        panel = new HelpCentrePanel(*runtime, window.get());
        panel->setFixedWidth(440);
        window->layout()->addWidget(panel);
        panel->show();
        // An EXPECT, because an ASSERT cannot be used in a function that returns a value: on a
        // timeout the test is marked as failed but goes on with the panel.
        EXPECT_TRUE(kvtest::runUntil([&] { return panel->treeLoaded(); }));
        return panel;
    }
    // Waits for the end of the current load, then lets the events it caused run, so that the
    // page's blocks are in place before a test searches or clicks them.
    void settled()
    {
        ASSERT_TRUE(kvtest::runUntil([&] { return !panel->loading(); }));
        kvtest::drainEvents();
    }
    // The sentence a text view of the page shows that contains `word`.
    QTextEdit* textWith(const QString& word)
    {
        // Only the text blocks are searched, and the first that contains the word wins, so a test
        // needs a wording that occurs once on its page.
        for (QWidget* block : panel->pageView()->blocks())
            if (auto* text = qobject_cast<QTextEdit*>(block); text && text->toPlainText().contains(word))
                return text;
        return nullptr;
    }
    // Clicks a link as a user would, by its place on the screen, so the hit test of the text view
    // is exercised and not just the handler behind it.
    void clickWord(const QString& word)
    {
        QTextEdit* text = textWith(word);
        ASSERT_NE(text, nullptr) << word.toStdString();
        QTextCursor at = text->document()->find(word);
        // `find` selects the word; placing the cursor one character past its start puts the click
        // inside the link and not on its edge.
        at.setPosition(at.selectionStart() + 1);
        QScrollArea* scroll = window->findChild<QScrollArea*>(u"helpReaderScroll"_s);
        // A block can be taller than the view, so the margin is reckoned from the word's line
        // inside it, with 40 pixels to spare.
        scroll->ensureWidgetVisible(text, 0, text->cursorRect(at).top() + 40);
        kvtest::drainEvents();
        // The cursor's rectangle is in the coordinates of the viewport, so the click has to go
        // there and not to the text view around it.
        QTest::mouseClick(text->viewport(), Qt::LeftButton, {}, text->cursorRect(at).center());
        kvtest::drainEvents();
    }
    QString title() const { return window->findChild<QLabel*>(u"helpTitle"_s)->text(); }
    QString barText() const
    {
        MessageBar* bar = MessageBar::current(window.get());
        // No bar gives an empty string, so comparing with `QString()` checks that nothing was
        // said.
        return bar ? bar->text() : QString();
    }
    void shoot(const QString& name, QWidget* what = nullptr) { shootMade(name, {}, what ? what : window.get()); }
    // The same for a widget made in each theme, as a dialog is made when it opens.
    // (or `shown`, which follows the theme itself).
    void shootMade(const QString& name, const std::function<std::unique_ptr<QWidget>()>& make, QWidget* shown = nullptr)
    {
        const QString dir = shotDir();
        // Without a folder for pictures nothing is drawn and `make` is not called, so no check may
        // depend on what it does.
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        for (const QString& theme : {u"papier"_s, u"encre"_s}) {
            useTheme(theme);
            // Made after the theme is set and destroyed at the end of the round, so each picture
            // shows a widget built under its own theme; without `make` the one passed in is used
            // for both.
            std::unique_ptr<QWidget> made = make ? make() : nullptr;
            QWidget* what = made ? made.get() : shown;
            what->show();
            kvtest::drainEvents();
            EXPECT_TRUE(kvtest::savePicture(what->grab(), dir + u"/help-"_s + name + u'-' + theme + u".png"_s));
        }
        // The rest of the test goes on in the theme it had before the pictures.
        useTheme(u"papier"_s);
    }

    kvtest::RecordingDesktop desktop;
    std::unique_ptr<HelpRuntime> runtime;
    std::unique_ptr<QWidget> window;
    Navigator* nav = nullptr;
    // Owned by the window through its parent. A test that plays a new run deletes it and calls
    // `open` again, which replaces this pointer.
    HelpCentrePanel* panel = nullptr;
};

// The workspace's integrations tab asks for a page the site lacks: its section's first opens.
TEST_F(HelpCentreTest, OpensTheContextPageOrItsSectionsFirst)
{
    // Asked for is "integrations/overview"; what opens is "integrations/connectors", and the title
    // confirms that the page itself was read and not just its path chosen.
    runtime->controller().setContextPath(u"integrations/overview"_s);
    open();
    runtime->controller().openContext();
    settled();
    EXPECT_EQ(panel->shownPath(), u"integrations/connectors"_s);
    EXPECT_EQ(title(), u"Connecteurs"_s);
    ASSERT_TRUE(panel->loadedPage());
    EXPECT_FALSE(panel->loadedPage()->fromCache);
}

TEST_F(HelpCentreTest, ReadsEveryLanguageAndReloadsOnAChange)
{
    open();
    runtime->controller().openPage(u"vat/declaration"_s);
    settled();
    // French comes last because the panel starts in it: that way each round, the last included, is
    // a real change of language.
    const struct {
        QString lang;
        QString title;
    } languages[] = {{u"nl"_s, u"Btw-aangifte"_s},
                     {u"en"_s, u"VAT return"_s},
                     {u"de"_s, u"MwSt.-Erklärung"_s},
                     {u"fr"_s, u"Déclaration TVA"_s}};
    for (const auto& l : languages) {
        AppLocale::instance().code.set(l.lang);
        // Waits for the translated title and not merely for the end of loading, since right after
        // the switch the page of the former language may still be in place.
        ASSERT_TRUE(kvtest::runUntil([&] { return panel->loadedPage() && panel->loadedPage()->title == l.title; }))
            << l.lang.toStdString();
        ASSERT_TRUE(kvtest::runUntil([&] { return panel->treeLoaded(); }));
        // Each language's index (all four shapes) finds the VAT page by its keywords.
        ASSERT_TRUE(kvtest::runUntil([&] {
            // The query is put in the field within the poll, as the index of the new language may
            // still be on its way at the first tries.
            panel->searchField()->setText(u"intervat"_s);
            return !window->findChildren<QPushButton*>(u"helpResult"_s).isEmpty();
        })) << l.lang.toStdString();
        // The next language starts without this one's query, so results left from here cannot pass
        // for its own.
        panel->searchField()->clear();
    }
}

// Relative links and links to the documentation's own host open in the panel and join the history;
// other web and mail links go to the desktop, and the remaining schemes are refused with a
// message. The page being read stays in place in the last two cases.
TEST_F(HelpCentreTest, FollowsLinksInsideAndLetsOnlyWebAndMailOut)
{
    open();
    runtime->controller().openPage(u"bank/reconciliation"_s);
    settled();
    shoot(u"reader"_s);

    clickWord(u"Relative: VAT"_s);
    settled();
    EXPECT_EQ(panel->shownPath(), u"vat/declaration"_s);
    runtime->controller().back();
    settled();
    EXPECT_EQ(panel->shownPath(), u"bank/reconciliation"_s);

    // An anchor of the page read scrolls it, and the history does not grow.
    const size_t before = runtime->controller().history().size();
    clickWord(u"Fragment: matching"_s);
    // The same size before and after shows that the click was taken as a scroll and not as the
    // opening of a page.
    EXPECT_EQ(runtime->controller().history().size(), before);
    EXPECT_EQ(panel->shownPath(), u"bank/reconciliation"_s);

    clickWord(u"Docs host: journals"_s);
    settled();
    EXPECT_EQ(panel->shownPath(), u"entries/journals"_s);
    runtime->controller().back();
    settled();

    const QString site = QString::fromStdString(service().rootUrl());
    // An empty `opened` marks a link that must be refused: nothing reaches the desktop and the
    // message bar says so.
    const struct {
        QString word;
        std::optional<QString> opened;
    } outside[] = {
        {u"Site page: FAQ"_s, site + u"/faq"_s},
        {u"Other host"_s, u"https://www.nbb.be/fr/coda"_s},
        // Without a scheme of its own, a link takes that of the page it is on.
        {u"Protocol-relative"_s, u"http://www.belgium.be/fr/economie"_s},
        {u"Mail support"_s, u"mailto:support@kestravon.example?subject=CODA"_s},
        {u"Script link"_s, std::nullopt},
        {u"File link"_s, std::nullopt},
        {u"Application link"_s, std::nullopt},
    };
    for (const auto& link : outside) {
        // The record and the bar are emptied for each link, so that one link's outcome cannot be
        // taken for the next one's.
        desktop.opened.clear();
        MessageBar::hideCurrent(window.get());
        clickWord(link.word);
        if (link.opened) {
            EXPECT_EQ(desktop.opened, QStringList{*link.opened}) << link.word.toStdString();
            EXPECT_EQ(barText(), QString()) << link.word.toStdString();
        } else {
            EXPECT_TRUE(desktop.opened.isEmpty()) << link.word.toStdString();
            EXPECT_EQ(barText(), Strings::of(u"help.link_refused"_s)) << link.word.toStdString();
        }
        // It also keeps the loop going: the next word is looked up on this same page.
        EXPECT_EQ(panel->shownPath(), u"bank/reconciliation"_s);
    }
}

TEST_F(HelpCentreTest, ReadsAStoredCopyOfflineAndSaysWhenThereIsNone)
{
    QTemporaryDir dir;
    kvtest::MemorySecretStore secrets;
    LocalStoreOptions options;
    options.folder = dir.filePath(u"kestravon_offline"_s);
    options.secrets = &secrets;
    auto opened = kvtest::run(LocalStore::bootstrap(options));
    ASSERT_TRUE(opened.value);
    std::shared_ptr<LocalStore> store = *opened.value;
    // Builds a new client over the same store. Whatever the former client held in memory is gone
    // with it, so what a second run can still read must come from the store.
    const auto withStore = [&] {
        auto docs = std::make_unique<DocsClient>(runtime->addresses().docs);
        docs->setStoreSource([store] { return store; });
        runtime->setDocs(std::move(docs));
    };
    withStore();
    open();
    runtime->controller().openPage(u"vat/declaration"_s);
    settled();
    // The panel goes before the client it was working with is replaced.
    delete panel;

    // The next run, offline: the copy reads, and says so.
    withStore();
    // Set only after the first run has read the page, which is when its copy was stored. From here
    // each documentation path answers 503, so a page can appear only from that copy.
    service().forceStatus("/docs/*", 503);
    open();
    runtime->controller().openPage(u"vat/declaration"_s);
    settled();
    ASSERT_TRUE(panel->loadedPage());
    EXPECT_TRUE(panel->loadedPage()->fromCache);
    EXPECT_TRUE(window->findChild<QLabel*>(u"helpPageDetails"_s)->text().contains(Strings::of(u"help.cached_copy"_s)));
    shoot(u"cached-copy"_s);

    // This page was not opened while the site still answered, so there is no copy to fall back on.
    runtime->controller().openPage(u"api/overview"_s);
    settled();
    EXPECT_FALSE(panel->loadedPage());
    EXPECT_EQ(window->findChild<QLabel*>(u"helpMessageText"_s)->text(), Strings::of(u"help.page_unavailable"_s));
    shoot(u"page-unavailable"_s);

    // Without the network the same page says so, and what to do.
    OfflineHub hub(store, u"device"_s, OfflineContracts({}));
    // The service answers 503 as before; what changes is that the hub now counts as offline, and
    // the message turns from "unavailable" to the one for a missing network.
    hub.engine().reportUnreachable();
    runtime->setOfflineHub(&hub);
    delete panel;
    open();
    runtime->controller().openPage(u"api/overview"_s);
    settled();
    EXPECT_EQ(window->findChild<QLabel*>(u"helpMessageText"_s)->text(), Strings::of(u"help.page_offline"_s));
    shoot(u"page-offline"_s);
    delete panel;
    // The hub is local to this test while the runtime outlives it, so the runtime has to let go of
    // it before the test ends. The panel was deleted first and a new one opens without a hub.
    runtime->setOfflineHub(nullptr);
    open();

    // Back online, the page reads from the site again. The panel opens on the page it showed,
    // still unreadable until its answer comes: its retry is there once that answer is in.
    QPushButton* retry = nullptr;
    ASSERT_TRUE(kvtest::runUntil([&] {
        // Looked up afresh at each try, because the button appears only once the failed answer is
        // in.
        retry = window->findChild<QPushButton*>(u"helpRetry"_s);
        return retry && retry->isVisible();
    }));
    // The fault is lifted only when the retry is visible. Lifted earlier, the panel's own first
    // load could succeed and leave no button to click.
    service().clearFaults();
    retry->click();
    settled();
    ASSERT_TRUE(panel->loadedPage());
    EXPECT_FALSE(panel->loadedPage()->fromCache);
}

TEST_F(HelpCentreTest, ShowsOnlyTheLastPageAskedForInTheLanguageShown)
{
    auto hand = std::make_unique<HandDocs>();
    // The runtime takes ownership just below, so this plain pointer is what the test keeps to hand
    // out answers.
    HandDocs* docs = hand.get();
    runtime->setDocs(std::move(hand));
    open();
    // Two quick clicks: the first answer, arriving last, is dropped.
    runtime->controller().openPage(u"bank/reconciliation"_s);
    runtime->controller().openPage(u"bank/rules"_s);
    // Both requests must be waiting before either is answered. They are numbered as asked: 0 is
    // "bank/reconciliation" and 1 is "bank/rules".
    ASSERT_TRUE(kvtest::runUntil([&] { return docs->asked.size() == 2; }));
    docs->answer(1);
    docs->answer(0);
    settled();
    ASSERT_TRUE(panel->loadedPage());
    EXPECT_EQ(panel->loadedPage()->title, u"bank/rules (fr)"_s);
    // The first request's answer may arrive after loading has ended, so the title is checked again
    // once the events have run.
    kvtest::drainEvents();
    EXPECT_EQ(panel->loadedPage()->title, u"bank/rules (fr)"_s);

    // A language switch while the page is on its way: the French answer never shows.
    runtime->controller().openPage(u"bank/reconciliation"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return docs->asked.size() == 3; }));
    AppLocale::instance().code.set(u"nl"_s);
    // The switch alone asks for the same page again, in Dutch, which makes it the fourth request.
    ASSERT_TRUE(kvtest::runUntil([&] { return docs->asked.size() == 4; }));
    EXPECT_EQ(docs->asked.back().lang, u"nl"_s);
    // Lets only the French answer go while the Dutch one is held: the panel must still have no
    // page, which shows that it was dropped and not shown for a moment.
    docs->answer(2);
    kvtest::drainEvents();
    EXPECT_FALSE(panel->loadedPage());
    docs->answer(3);
    settled();
    EXPECT_EQ(panel->loadedPage()->title, u"bank/reconciliation (nl)"_s);
}

TEST_F(HelpCentreTest, SearchesAndOpensAResult)
{
    open();
    shoot(u"home"_s);
    runtime->controller().openPage(u"bank/reconciliation"_s);
    settled();
    panel->searchField()->setText(u"Déclar"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return !window->findChildren<QPushButton*>(u"helpResult"_s).isEmpty(); }));
    EXPECT_EQ(panel->mode(), HelpCentrePanel::Mode::results);
    shoot(u"results"_s);
    panel->searchField()->clear();
    // Emptying the field goes back to the page that was being read, without opening it again
    // through the controller.
    EXPECT_EQ(panel->mode(), HelpCentrePanel::Mode::reader);
    EXPECT_EQ(panel->shownPath(), u"bank/reconciliation"_s);
    panel->searchField()->setText(u"Déclar"_s);
    // No wait this time: the index is already loaded, so the results stand as soon as the text is
    // set. `value(0)` gives null on an empty list, which the next check catches.
    QPushButton* first = window->findChildren<QPushButton*>(u"helpResult"_s).value(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->property("path").toString(), u"vat/declaration"_s);
    first->click();
    settled();
    EXPECT_EQ(panel->shownPath(), u"vat/declaration"_s);
    // Opening a result also empties the search, so the reader takes the place of the results.
    EXPECT_TRUE(panel->searchField()->text().isEmpty());

    panel->searchField()->setText(u"zzzz"_s);
    kvtest::drainEvents();
    EXPECT_EQ(window->findChild<QLabel*>(u"helpMessageText"_s)->text(),
              Strings::of(u"help.no_results"_s, {{u"query"_s, u"zzzz"_s}}));
}

TEST_F(HelpCentreTest, ReadsThePageWithItsContentsOpen)
{
    open();
    runtime->controller().openPage(u"bank/reconciliation"_s);
    settled();
    window->findChild<QPushButton*>(u"helpToc"_s)->click();
    kvtest::drainEvents();
    // One line for each of the page's three headings.
    EXPECT_EQ(window->findChildren<QPushButton*>(u"helpTocLine"_s).size(), 3);
    shoot(u"contents"_s);
    // The second page's callouts, table, code and image notes, further down.
    QScrollArea* scroll = window->findChild<QScrollArea*>(u"helpReaderScroll"_s);
    // A second click on the same button folds the contents away again, so they do not cover the
    // picture of the blocks.
    window->findChild<QPushButton*>(u"helpToc"_s)->click();
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() / 3);
    shoot(u"blocks"_s);
}

TEST_F(HelpCentreTest, FiltersTheShortcuts)
{
    // Two shortcuts written by hand keep the count independent of those the application has.
    // Typing "ctrl" in lower case matches the key "Ctrl" of the first and leaves out "F1", so one
    // remains.
    ShortcutsList list(
        {{u"global"_s, {u"Ctrl"_s, u"K"_s}, u"Recherche globale"_s}, {u"help"_s, {u"F1"_s}, u"Aide de l'écran"_s}});
    list.resize(560, 480);
    list.show();
    list.filter()->setText(u"ctrl"_s);
    kvtest::drainEvents();
    ASSERT_EQ(list.shown().size(), 1u);
    EXPECT_EQ(list.shown().front().name, u"global"_s);
    // The picture uses the application's own shortcuts, in a list made anew for each theme.
    shootMade(u"shortcuts-filtered"_s, [] {
        auto shown = std::make_unique<ShortcutsList>(shortcutLinesOf(nullptr));
        shown->resize(560, 560);
        shown->filter()->setText(u"ctrl"_s);
        paintAsScreen(*shown, kv::Palette::current());
        return shown;
    });
    list.filter()->setText(u"xyz"_s);
    // Nothing is drained between the typing and this check, so the filter has to take effect at
    // once.
    EXPECT_NE(list.findChild<QLabel*>(u"shortcutsEmpty"_s), nullptr);
    EXPECT_EQ(list.findChild<QLabel*>(u"shortcutsEmpty"_s)->text(), Strings::of(u"palette.empty"_s));
}

TEST_F(HelpCentreTest, ShowsTheVersionsAndOpensTheLegalPages)
{
    // The time zone is passed in, so the date and time expected below are the same on a machine
    // set to another zone.
    AboutPanel about(*runtime, u"Europe/Brussels"_s);
    about.resize(560, 720);
    about.show();
    ASSERT_TRUE(kvtest::runUntil([&] { return !about.card()->buildDateText().isEmpty(); }));
    EXPECT_EQ(about.card()->buildDateText(), u"07/03/2026 09:05"_s);
    EXPECT_EQ(about.card()->platformsText(), Strings::of(u"ap2.platform_web"_s) + u" 2.4.0 · "_s
                                                 + Strings::of(u"ap2.platform_desktop"_s) + u" 2.3.1 · "_s
                                                 + Strings::of(u"ap2.platform_mobile"_s) + u" 1.9"_s);
    const auto asked = service().requestsTo("/v1/versions");
    ASSERT_EQ(asked.size(), 1u);
    // The versions are asked for without credentials, so they can be read by someone who is not
    // signed in.
    EXPECT_FALSE(asked.front().header("Authorization"));
    shootMade(u"about"_s, [this] {
        auto shown = std::make_unique<AboutPanel>(*runtime, u"Europe/Brussels"_s);
        shown->resize(560, 720);
        paintAsScreen(*shown, kv::Palette::current());
        return shown;
    });

    // The pattern takes the rows whose name begins with "legal-" except the support one, which the
    // lookahead leaves out.
    const auto rows = about.findChildren<QPushButton*>(QRegularExpression(u"^legal-(?!support)"_s));
    EXPECT_EQ(rows.size(), 7);
    about.findChild<QPushButton*>(u"legal-dpa"_s)->click();
    // The address joins the runtime's web address, the interface language (here "fr") and the
    // document's own path.
    EXPECT_EQ(desktop.opened, QStringList{u"https://www.kestravon.example/fr/legal/dpa.pdf"_s});

    // A second card shows the versions at once, without asking again.
    AboutPanel again(*runtime, u"Europe/Brussels"_s);
    // Checked straight after construction, with no events run: the runtime already holds the
    // answer, and the count of requests below stays at one.
    EXPECT_FALSE(again.card()->buildDateText().isEmpty());
    EXPECT_EQ(service().requestsTo("/v1/versions").size(), 1u);
}

// A theme chosen while the about panel, the help centre or the shortcuts' list is open leaves no
// colour of the former theme on them: their pills, link rows, keys, headings and hints take the
// theme in force.
TEST_F(HelpCentreTest, AThemeChosenWhileOpenLeavesNoColourOfTheFormerTheme)
{
    // Each screen brings its own way of opening and returns the widget to examine, so that the
    // loop can treat the three alike.
    struct Screen {
        const char* name;
        std::function<QWidget*()> open;
    };
    // Held outside the functions that fill them, since the widgets must live on until the loop has
    // changed the theme and taken the picture; the help centre belongs to the window instead.
    std::unique_ptr<AboutPanel> about;
    std::unique_ptr<ShortcutsList> shortcuts;
    const std::vector<Screen> screens{
        {"about",
         [&]() -> QWidget* {
             about = std::make_unique<AboutPanel>(*runtime, u"Europe/Brussels"_s);
             about->resize(560, 720);
             about->show();
             EXPECT_TRUE(kvtest::runUntil([&] { return !about->card()->buildDateText().isEmpty(); }));
             return about.get();
         }},
        {"help centre",
         [&]() -> QWidget* {
             open();
             settled();
             return panel;
         }},
        {"shortcuts", [&]() -> QWidget* {
             shortcuts = std::make_unique<ShortcutsList>(shortcutLinesOf(nullptr));
             shortcuts->resize(560, 560);
             shortcuts->show();
             return shortcuts.get();
         }}};
    for (const Screen& screen : screens) {
        SCOPED_TRACE(screen.name);
        // The round before ended in the other theme, so each screen has to be opened in the first
        // one again for the change to be a real one.
        useTheme(u"papier"_s);
        QWidget* root = screen.open();
        kvtest::drainEvents();
        // The switch is passed in as a function, so the helper can look at the widget both before
        // and after it; an empty list means that no former colour was found.
        EXPECT_EQ(kvtest::keptAfter(root, [&] { useTheme(u"encre"_s); }), QStringList());
        if (const QString dir = shotDir(); !dir.isEmpty()) {
            QDir().mkpath(dir);
            kvtest::savePicture(root->grab(), dir + u"/help-"_s + QString::fromLatin1(screen.name).replace(u' ', u'-')
                                                  + u"-papier-then-encre.png"_s);
        }
    }
    useTheme(u"papier"_s);
}

TEST_F(HelpCentreTest, SaysTheVersionsAreOfflineWhenTheServiceFails)
{
    service().forceStatus("/v1/versions", 503);
    AboutPanel about(*runtime, u"Europe/Brussels"_s);
    // Read before any event has run, so the answer cannot be in yet and the card still says that
    // it is loading.
    EXPECT_EQ(about.card()->platformsText(), Strings::of(u"ap2.platforms_loading"_s));
    ASSERT_TRUE(kvtest::runUntil([&] { return about.card()->platformsText() == Strings::of(u"about.offline"_s); }));
    // A failed answer leaves the build date empty, which is also what the other tests take as the
    // sign that the versions have not arrived.
    EXPECT_TRUE(about.card()->buildDateText().isEmpty());
}

} // namespace
