// The corporate-tax preparation page against the in-process test service: copying a value
// ticks its item (a start value never does), the to-do filter and the hide-zero switch, the
// reset asked first, ticks kept per dossier and year, the CSV and PDF saved, a failed request
// with its retry; the page reached through the door the registry offers; with KV_SHOT_DIR set,
// pictures in a light and a dark theme, wide and narrow.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

#include "features/vat/logic/biztax_entry.h"
#include "features/vat/ui/biztax_view.h"
#include "features/vat/ui/vat_feature.h"
#include "kit/controls/kv_switch.h"
#include "kit/controls/message_bar.h"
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
#include "support/recording_desktop.h"
#include "support/run_task.h"
#include "support/screen_theme.h"
#include "support/test_registry.h"
#include "support/test_service_fixture.h"
#include "support/wait.h"
#include "util/file_saver.h"
#include "util/method_channel.h"
#include "util/preferences.h"
#include "vat/vat_returns.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// Fixture for the page: SetUp() wires the client, the window and the file saver and picks a
// dossier and a year, but opens no page. A test calls open() itself, so it can first force an
// answer from the service or attach something to the window.
class BiztaxViewTest : public kvtest::TestServiceTest {
protected:
    void SetUp() override
    {
        // The tests compare literal French words and amounts such as "Copié : 866,71", so the
        // language is fixed before a page is built.
        AppLocale::instance().code.set(u"fr"_s);
        useTheme(u"papier"_s);
        api =
            std::make_unique<ApiClient>(ApiClient::dioFor(baseUrl().chopped(3)), prefs, store, identity, adminToken());
        nav = kvtest::showNavigatorWindow(window, QSize(1300, 900));
        ASSERT_TRUE(folder.isValid());
        FileSaver& saver = FileSaver::instance();
        saver.attach(&messenger);
        saver.setPreferences(&prefs);
        saver.setSystem(&desktop);
        // Plays the host side of the file channel. A saveDialog call is answered at once with one
        // fixed path in the temporary folder, so no dialog waits for a user and both exports land
        // in saved.bin; other calls are answered as not implemented.
        host.setMethodCallHandler(MethodChannel::SyncHandler([this](MethodCall call) {
            if (call.method == u"saveDialog"_s)
                return ChannelResult::success(folder.filePath(u"saved.bin"_s));
            return ChannelResult::notImplemented();
        }));
        // The token is looked up by the seeded name; with no match it stays empty and the request
        // below goes out with an empty token.
        for (const auto& d : seed().dossiers)
            if (d.name == kvts::kVatQuarterlyDossier)
                token = QString::fromStdString(d.publicToken);
        const auto loaded = kvtest::run(api->companies().company(DossierToken{token}));
        ASSERT_TRUE(loaded.value.has_value());
        company = *loaded.value;
        // There is no break: if several years end in 2025 the last one is kept, and if none does,
        // year stays as it was default-built.
        for (const FiscalYear& y : company.fiscalYears)
            if (y.endsOn.date().year() == 2025)
                year = y;
    }
    void TearDown() override
    {
        // The window goes first, while the client, the preferences and the file channel that its
        // page may still use are alive. The saver's pointers are cleared before the members they
        // point to are destroyed.
        window.reset();
        kvtest::drainEvents();
        FileSaver::instance().attach(nullptr);
        FileSaver::instance().setSystem(nullptr);
        FileSaver::instance().setPreferences(nullptr);
    }

    // Builds a new page from the current company, year and preferences and points view at it, so a
    // second call shows what was kept in the preferences. A fatal check in here leaves open()
    // only; the calling test goes on.
    void open()
    {
        view = new BiztaxView(*api, company, year, prefs);
        nav->open(RouteKind::page, view, {});
        nav->finishAnimations();
        ASSERT_TRUE(settled());
    }
    // True once the page is neither loading nor busy. A failed load counts as settled too, which
    // lets open() succeed in the test of the failure message.
    bool settled()
    {
        const bool ok = kvtest::runUntil([&] { return !view->loading() && !view->busy(); });
        kvtest::drainEvents();
        return ok;
    }
    // What a click started (a rebuilt page, a message bar) settles before the page is read.
    QWidget* row(const QString& key)
    {
        // Finds a row by its object name, "bzRow:" plus the key, as in "bzRow:disallowed:1034". A
        // row filtered out of the page gives null, which is what the filter checks look for.
        kvtest::drainEvents();
        return view->findChild<QWidget*>(u"bzRow:"_s + key);
    }
    // The cell name chooses between a row's start value (bzStartCell) and its main value (bzCell).
    // Null comes back for a missing row, a missing cell and a cell without a copy button alike.
    QToolButton* copyIn(const QString& key, const QString& cell)
    {
        QWidget* r = row(key);
        QWidget* c = r ? r->findChild<QWidget*>(cell) : nullptr;
        return c ? c->findChild<QToolButton*>(u"bzCopy"_s) : nullptr;
    }
    QString labelText(const QString& name)
    {
        kvtest::drainEvents();
        auto* label = view->findChild<QLabel*>(name);
        return label ? label->text() : QString();
    }
    QPushButton* button(const QString& name)
    {
        kvtest::drainEvents();
        return view->findChild<QPushButton*>(name);
    }
    // Waits for a bar to appear. One still up from an earlier step ends the wait at once and its
    // text is returned.
    QString barText()
    {
        kvtest::runUntil([&] { return MessageBar::current(view) != nullptr; });
        auto* bar = MessageBar::current(view);
        return bar ? bar->text() : QString();
    }
    void answer(const QString& name)
    {
        ASSERT_TRUE(kvtest::runUntil([&] { return kvtest::topmostOf<AlertDialog>(window.get(), nav) != nullptr; }));
        auto* b = kvtest::topmostOf<AlertDialog>(window.get(), nav)->findChild<QPushButton*>(name);
        ASSERT_NE(b, nullptr);
        b->click();
        kvtest::drainEvents();
    }
    std::string biztaxPath() const
    {
        return "/v1/companies/" + token.toStdString() + "/fiscal-years/" + std::to_string(year.id) + "/biztax";
    }

    kvtest::MemorySecretStore store;
    Preferences prefs;
    // Members are built in the order they are declared, so store and prefs must stay above
    // identity, and messenger above host.
    DeviceIdentity identity{store, prefs};
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<QWidget> window;
    Navigator* nav = nullptr;
    BiztaxView* view = nullptr;
    QString token;
    Company company;
    FiscalYear year;
    QTemporaryDir folder;
    ChannelMessenger messenger;
    MethodChannel host{&messenger, ChannelSide::Host, QString(channel_name::files)};
    kvtest::RecordingDesktop desktop;
};

TEST_F(BiztaxViewTest, CopyingTicksTheMainValueOnlyAndTheFiltersFollowTheTicks)
{
    open();
    ASSERT_EQ(view->preparation().sections.size(), 5u);
    EXPECT_EQ(labelText(u"bzTitle"_s), u"Préparation Biztax · "_s + year.code);
    const int total = biztaxProgress(view->preparation(), [](const QString&) { return false; }).total;
    EXPECT_EQ(labelText(u"bzProgress"_s), u"0 / "_s + QString::number(total) + u" rubriques reportées"_s);
    EXPECT_FALSE(button(u"bzReset"_s)->isEnabled());

    // The start value of a reserve: copied, not ticked.
    ASSERT_NE(copyIn(u"reserves:1001"_s, u"bzStartCell"_s), nullptr);
    copyIn(u"reserves:1001"_s, u"bzStartCell"_s)->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"18600,00"_s);
    EXPECT_TRUE(view->doneKeys().isEmpty());

    // A main value: copied in the filing form and ticked.
    copyIn(u"disallowed:1034"_s, u"bzCell"_s)->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"866,71"_s);
    EXPECT_EQ(barText(), u"Copié : 866,71"_s);
    EXPECT_EQ(view->doneKeys(), QStringList{u"disallowed:1034"_s});
    EXPECT_EQ(labelText(u"bzProgress"_s), u"1 / "_s + QString::number(total) + u" rubriques reportées"_s);
    EXPECT_TRUE(button(u"bzReset"_s)->isEnabled());

    // A field without a code has no checkbox; an amount to fill in shows "-" and no copy button.
    EXPECT_EQ(row(u"result:Résultat comptable de l'exercice"_s)->findChild<QCheckBox*>(), nullptr);
    EXPECT_EQ(copyIn(u"disallowed:1035"_s, u"bzCell"_s), nullptr);
    EXPECT_EQ(row(u"questions:1802"_s)->findChild<QLabel*>(u"bzValue"_s)->text(), u"À déterminer"_s);

    // Not entered yet: the ticked item leaves the list; the uncoded one stays.
    button(u"bzFilter_todo"_s)->click();
    EXPECT_EQ(row(u"disallowed:1034"_s), nullptr);
    EXPECT_NE(row(u"disallowed:1029"_s), nullptr);
    EXPECT_NE(row(u"result:Résultat comptable de l'exercice"_s), nullptr);

    // Hiding the zeros: a zero item goes, and unticking brings the copied one back.
    EXPECT_NE(row(u"disallowed:1038"_s), nullptr);
    // The to-do filter is still on here. Item 1038 shows because it has no tick, so its going away
    // after the switch is due to the switch alone.
    kvtest::drainEvents();
    view->findChild<KvSwitch*>(u"bzHideZero"_s)->toggle();
    EXPECT_EQ(row(u"disallowed:1038"_s), nullptr);
    // Back to the full list first: under the to-do filter the ticked row is absent and row() would
    // give null. The hide-zero switch stays on, which does not touch 1034 with its 866,71.
    button(u"bzFilter_all"_s)->click();
    row(u"disallowed:1034"_s)->findChild<QCheckBox*>(u"bzDone"_s)->click();
    EXPECT_TRUE(view->doneKeys().isEmpty());
}

// A language chosen while the page is open words its header and its sections again, and
// keeps what the user ticked.
TEST_F(BiztaxViewTest, ALanguageChangeWordsThePageAgainAndKeepsTheTicks)
{
    open();
    ASSERT_NE(copyIn(u"disallowed:1034"_s, u"bzCell"_s), nullptr);
    copyIn(u"disallowed:1034"_s, u"bzCell"_s)->click();
    const QStringList ticked = view->doneKeys();
    ASSERT_EQ(ticked.size(), 1);
    AppLocale::instance().code.set(u"nl"_s);
    kvtest::drainEvents();
    EXPECT_EQ(labelText(u"bzTitle"_s), Strings::of(u"bz.title"_s, {{u"fy"_s, year.code}}));
    // Guards the check above: were the Dutch title the same as the French one, a page left in
    // French would pass it.
    EXPECT_NE(labelText(u"bzTitle"_s), u"Préparation Biztax · "_s + year.code);
    const int total = biztaxProgress(view->preparation(), [](const QString&) { return false; }).total;
    EXPECT_EQ(labelText(u"bzProgress"_s),
              Strings::of(u"bz.progress"_s, {{u"done"_s, u"1"_s}, {u"total"_s, QString::number(total)}}));
    EXPECT_EQ(view->doneKeys(), ticked);
    AppLocale::instance().code.set(u"fr"_s);
}

TEST_F(BiztaxViewTest, TicksAreKeptPerDossierAndYearAndClearedOnlyWhenConfirmed)
{
    open();
    row(u"disallowed:1029"_s)->findChild<QCheckBox*>(u"bzDone"_s)->click();
    row(u"prepayments:1811"_s)->findChild<QCheckBox*>(u"bzDone"_s)->click();
    const QString key = BiztaxDoneMarks::storeKey(DossierToken{token}, year.id);
    EXPECT_EQ(prefs.value(key), (nlohmann::ordered_json{"disallowed:1029", "prepayments:1811"}));

    // Reopened: the ticks are back; another year of the dossier has none.
    view->deleteLater();
    // The old page is dropped before open() builds another, so the two ticks found afterwards can
    // come from the preferences alone.
    nav->pop();
    kvtest::drainEvents();
    open();
    EXPECT_EQ(view->doneKeys().size(), 2);
    EXPECT_TRUE(BiztaxDoneMarks(prefs, DossierToken{token}, year.id + 1000).keys().isEmpty());

    button(u"bzReset"_s)->click();
    answer(u"cancel"_s);
    EXPECT_EQ(view->doneKeys().size(), 2);
    button(u"bzReset"_s)->click();
    answer(u"confirm"_s);
    EXPECT_TRUE(view->doneKeys().isEmpty());
    // A confirmed reset writes an empty array; the entry itself stays in the preferences.
    EXPECT_EQ(prefs.value(key), nlohmann::ordered_json::array());
    EXPECT_FALSE(button(u"bzReset"_s)->isEnabled());
}

TEST_F(BiztaxViewTest, SavesTheServicesCsvAndItsOwnPdf)
{
    open();
    button(u"bzCsv"_s)->click();
    ASSERT_TRUE(settled());
    QFile csv(folder.filePath(u"saved.bin"_s));
    ASSERT_TRUE(kvtest::runUntil([&] { return csv.exists(); }));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_TRUE(csv.readAll().startsWith("code;label;start;amount\n"));
    csv.close();
    // The PDF is saved under the same path, so the CSV must be removed: left in place, it would
    // satisfy the wait below and be read as the PDF.
    csv.remove();

    button(u"bzPdf"_s)->click();
    ASSERT_TRUE(settled());
    QFile pdf(folder.filePath(u"saved.bin"_s));
    // A file can exist before its bytes are written, so the wait also asks for a size.
    ASSERT_TRUE(kvtest::runUntil([&] { return pdf.exists() && pdf.size() > 0; }));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.readAll().startsWith("%PDF-"));
}

TEST_F(BiztaxViewTest, AFailedRequestShowsItsMessageAndARetry)
{
    // A single answer is forced to 500: the first load fails and the retry gets the service's
    // normal answer.
    service().forceStatus(biztaxPath(), 500, 1);
    open();
    EXPECT_NE(view->findChild<QWidget*>(u"bzFailure"_s), nullptr);
    EXPECT_FALSE(labelText(u"bzFailureText"_s).isEmpty());
    button(u"bzRetry"_s)->click();
    ASSERT_TRUE(settled());
    EXPECT_EQ(view->findChild<QWidget*>(u"bzFailure"_s), nullptr);
    EXPECT_EQ(view->preparation().sections.size(), 5u);
}

TEST_F(BiztaxViewTest, TheRegistryOffersThePage)
{
    FeatureRegistry registry;
    registerVatFeature(registry);
    // The window is handed the address of a local registry, so it is detached at the end of the
    // test, before the registry goes out of scope.
    FeatureRegistry::attach(window.get(), &registry);
    const auto* entry = FeatureRegistry::find<BiztaxEntry>(window.get());
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(entry->open);
    FeatureRegistry::attach(window.get(), nullptr);
}

// A theme chosen with the page open: its rows, notes and chips keep no colour of the former
// theme, and the ticks stay (the page is made again from what it holds).
TEST_F(BiztaxViewTest, AThemeChosenWhileOpenLeavesNoColourOfTheFormerThemeAndKeepsTheTicks)
{
    open();
    view->toggle(u"disallowed:1029"_s, true);
    kvtest::drainEvents();
    const QStringList ticked = view->doneKeys();
    EXPECT_EQ(kvtest::keptAfter(view, [&] { useTheme(u"encre"_s); }), QStringList());
    EXPECT_EQ(view->doneKeys(), ticked);
    if (const QString dir = shotDir(); !dir.isEmpty()) {
        QDir().mkpath(dir);
        kvtest::savePicture(window->grab(), dir + u"/biztax-after-switch-encre.png"_s);
    }
    useTheme(u"papier"_s);
}

TEST_F(BiztaxViewTest, Pictures)
{
    const QString dir = shotDir();
    if (dir.isEmpty())
        GTEST_SKIP() << "KV_SHOT_DIR not set";
    QDir().mkpath(dir);
    for (const QString& theme : {u"papier"_s, u"encre"_s}) {
        useTheme(theme);
        window->resize(1300, 900);
        open();
        view->toggle(u"disallowed:1029"_s, true);
        view->toggle(u"reserves:1001"_s, true);
        kvtest::drainEvents();
        kvtest::savePicture(window->grab(), dir + u"/biztax-"_s + theme + u".png"_s);
        window->resize(700, 900);
        kvtest::drainEvents();
        kvtest::savePicture(window->grab(), dir + u"/biztax-narrow-"_s + theme + u".png"_s);
        // The ticks live in the preferences and would be there when the next theme's page opens,
        // so they are taken off before this one closes.
        view->toggle(u"disallowed:1029"_s, false);
        view->toggle(u"reserves:1001"_s, false);
        nav->pop();
        kvtest::drainEvents();
    }
}

} // namespace
