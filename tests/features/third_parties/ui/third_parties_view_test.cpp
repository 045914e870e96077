// The third parties tab against the in-process test service, on the dossier seeded with a
// thousand parties: the client-side filters and the inactive count, the search sent to the
// service, the cursor, a selection that spans both kinds (exported and deleted), the bulk
// Peppol check through rate limits and failures, the aged balance at a date, and the narrow
// window's header, menu and list. With KV_SHOT_DIR set, pictures of the list and the aged
// balance in a light and a dark theme.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include "features/books/ui/books_feature.h"
#include "features/third_parties/ui/party_marks.h"
#include "features/third_parties/ui/peppol_participant_dialog.h"
#include "features/third_parties/ui/third_parties_feature.h"
#include "features/third_parties/ui/third_parties_view.h"
#include "features/third_parties/ui/third_party_compact_list.h"
#include "features/third_parties/ui/third_party_categories_dialog.h"
#include "features/third_parties/ui/third_party_rows.h"
#include "features/third_parties/ui/third_party_sheet.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/peppol_marks.h"
#include "kit/controls/phone_horizontal_scroll.h"
#include "kit/controls/segmented_control.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/grid/data_grid.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "services/endpoints/companies.h"
#include "services/endpoints/third_parties.h"
#include "services/http/rate_limit_retry.h"
#include "support/keyboard_place.h"
#include "support/memory_secret_store.h"
#include "support/navigator_window.h"
#include "support/pinned_zone.h"
#include "support/recording_desktop.h"
#include "support/run_task.h"
#include "support/screen_theme.h"
#include "support/test_registry.h"
#include "support/test_service_fixture.h"
#include "support/wait.h"
#include "theme/metrics.h"
#include "util/app_preferences.h"
#include "util/async.h"
#include "util/file_saver.h"
#include "util/method_channel.h"
#include "util/preferences.h"
#include "util/vat_number.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

class ThirdPartiesViewTest : public kvtest::TestServiceTest {
protected:
    void SetUp() override
    {
        AppLocale::instance().code.set(u"fr"_s);
        useTheme(u"papier"_s);
        api =
            std::make_unique<ApiClient>(ApiClient::dioFor(baseUrl().chopped(3)), prefs, store, identity, adminToken());
        // The client's own repeats of a rate-limited call wait for nothing here.
        api->rateLimitRetry()->sleep = [](std::chrono::milliseconds) -> QCoro::Task<void> { co_return; };
        nav = kvtest::showNavigatorWindow(window, QSize(1500, 900));
        registry.clear();
        registerThirdPartiesFeature(registry);
        FeatureRegistry::attach(window.get(), &registry);
        ASSERT_TRUE(folder.isValid());
        FileSaver& saver = FileSaver::instance();
        saver.attach(&messenger);
        saver.setPreferences(&prefs);
        saver.setSystem(&desktop);
        host.setMethodCallHandler(MethodChannel::SyncHandler([this](MethodCall call) {
            if (call.method == u"saveDialog"_s)
                return ChannelResult::success(folder.filePath(u"parties.csv"_s));
            return ChannelResult::notImplemented();
        }));
    }
    void TearDown() override
    {
        FeatureRegistry::attach(window.get(), nullptr);
        window.reset();
        kvtest::drainEvents();
        FileSaver::instance().attach(nullptr);
        FileSaver::instance().setSystem(nullptr);
        FileSaver::instance().setPreferences(nullptr);
    }

    void open(const std::string& dossierToken, Now now = {})
    {
        token = QString::fromStdString(dossierToken);
        const auto company = kvtest::run(api->companies().company(DossierToken{token}));
        ASSERT_TRUE(company.value.has_value());
        ThirdPartiesView::Options options;
        options.now = std::move(now);
        options.sleep = [this](std::chrono::milliseconds wait) -> QCoro::Task<void> {
            waits.push_back(wait);
            co_return;
        };
        view = new ThirdPartiesView(*api, *company.value, options);
        nav->open(RouteKind::page, view, {});
        nav->finishAnimations();
        ASSERT_TRUE(settled());
    }
    bool settled()
    {
        const bool ok = kvtest::runUntil([&] { return view->query().value().has_value() && !view->query().loading(); });
        kvtest::drainEvents();
        return ok;
    }
    std::string path(const std::string& tail) const { return "/v1/companies/" + token.toStdString() + tail; }
    QString barText()
    {
        kvtest::runUntil([&] { return MessageBar::current(view) != nullptr; });
        auto* bar = MessageBar::current(view);
        return bar ? bar->text() : QString();
    }
    void answerDialog(const QString& button)
    {
        AlertDialog* top = nullptr;
        ASSERT_TRUE(kvtest::runUntil([&] { return (top = kvtest::topmostOf<AlertDialog>(window.get(), nav)); }));
        auto* b = top->findChild<QPushButton*>(button);
        ASSERT_NE(b, nullptr);
        b->click();
        kvtest::drainEvents();
    }
    std::vector<std::int64_t> visibleIds() const
    {
        std::vector<std::int64_t> ids;
        for (const ThirdParty& p : view->visibleRows())
            ids.push_back(p.id);
        return ids;
    }
    int sentQueries(const std::string& q)
    {
        int n = 0;
        for (const auto& r : service().requestsTo(path("/third-parties")))
            for (const auto& item : r.query)
                n += item.key == "q" && item.value == q;
        return n;
    }

    kvtest::MemorySecretStore store;
    Preferences prefs;
    DeviceIdentity identity{store, prefs};
    FeatureRegistry registry;
    QTemporaryDir folder;
    ChannelMessenger messenger;
    MethodChannel host{&messenger, ChannelSide::Host, QString(channel_name::files)};
    kvtest::RecordingDesktop desktop;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<QWidget> window;
    Navigator* nav = nullptr;
    ThirdPartiesView* view = nullptr;
    QString token;
    std::vector<std::chrono::milliseconds> waits;
};

TEST_F(ThirdPartiesViewTest, FiltersSearchAndCursor)
{
    open(seed().partyList.token);
    const auto& fetched = view->query().value()->parties;
    // The seeded customers and the dossier's own two.
    ASSERT_EQ(fetched.size(), std::size_t(kvts::SeedPartyList::kCustomers + 2));
    EXPECT_EQ(view->visibleRows().size(), fetched.size());
    // Every number of the seeded list passes the check a party's form runs.
    for (const ThirdParty& p : fetched)
        if (p.vatNumber && p.code.startsWith(u'K')) {
            EXPECT_EQ(VatNumbers::validate(VatNumbers::normalize(*p.vatNumber, p.country)), true)
                << p.vatNumber->toStdString();
        }
    // The category select counts the customers of each category; choosing one keeps them.
    ASSERT_TRUE(kvtest::runUntil([&] { return !view->categories().empty(); }));
    const auto horeca =
        std::count_if(fetched.begin(), fetched.end(), [](const ThirdParty& p) { return p.category == u"Horeca"_s; });
    ASSERT_GT(horeca, 0);
    auto* select = view->findChild<QComboBox*>(u"thirdPartiesCategory"_s);
    ASSERT_NE(select, nullptr);
    const int entry = select->findText(u"Horeca  ("_s + QString::number(horeca) + u')');
    ASSERT_GE(entry, 2);
    select->activated(entry);
    EXPECT_EQ(qsizetype(view->visibleRows().size()), qsizetype(horeca));
    select->activated(0);
    EXPECT_EQ(view->visibleRows().size(), fetched.size());
    auto* chip = view->findChild<QPushButton*>(u"thirdPartiesInactive"_s);
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->text(), u"Inactives (17)"_s);

    // The chip narrows to the inactive ones and leaves the cursor where it was.
    view->move(1);
    view->move(1);
    EXPECT_EQ(view->cursor(), 1);
    chip->click();
    EXPECT_EQ(view->visibleRows().size(), 17u);
    EXPECT_EQ(view->cursor(), 1);
    for (const ThirdParty& p : view->visibleRows())
        EXPECT_EQ(p.activityStatus, u"inactive"_s) << p.name.toStdString();
    EXPECT_TRUE(view->visibleRows().front().inactiveSince.has_value());

    // A category or a party kind starts the cursor over; both combine with the chip.
    ThirdPartyListFilter filter = view->filter();
    filter.kind = PartyKindFilter::person;
    view->setFilter(filter);
    EXPECT_EQ(view->cursor(), -1);
    ASSERT_FALSE(view->visibleRows().empty());
    for (const ThirdParty& p : view->visibleRows())
        EXPECT_TRUE(p.isNaturalPerson && p.activityStatus == u"inactive"_s) << p.name.toStdString();
    filter.category = u"Categorie die niet bestaat"_s;
    view->setFilter(filter);
    EXPECT_TRUE(view->visibleRows().empty());
    EXPECT_EQ(view->grid()->rowHeight() > 0, true);

    // From nowhere both steps land on the first row; the last row holds.
    view->setFilter({});
    view->move(-1);
    EXPECT_EQ(view->cursor(), 0);
    for (int i = 0; i < 700; ++i)
        view->move(1);
    EXPECT_EQ(view->cursor(), int(view->visibleRows().size()) - 1);

    // The search goes to the service (blanks alone are no search) and starts the cursor over.
    view->setSearch(u"   "_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return !view->query().loading(); }));
    EXPECT_EQ(view->cursor(), -1);
    EXPECT_EQ(service().requestsTo(path("/third-parties")).back().rawQuery, "type=customer");
    view->setSearch(u"Klant 12 "_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return sentQueries("Klant 12") == 1 && !view->query().loading(); }));
    ASSERT_TRUE(settled());
    ASSERT_FALSE(view->visibleRows().empty());
    for (const ThirdParty& p : view->visibleRows())
        EXPECT_TRUE(p.name.contains(u"Klant 12"_s)) << p.name.toStdString();
}

// The list's tooltips tell the day of a check in the user's zone (Brussels here, where 23:30 UTC
// on 4 March is already the 5th) and a register's day as it stands, on a machine set to New York.
TEST(ThirdPartyListTooltips, ACheckIsOnTheUsersDayAndARegistersDayIsItsOwn)
{
    kvtest::MachineZone newYork("America/New_York");
    AppLocale::instance().code.set(u"fr"_s);
    const QString zone = u"Europe/Brussels"_s;
    const auto partyOf = [](Json fields) {
        Json json = {{"id", 7}, {"code", "C7"}, {"name", "Atelier Mosan"}, {"type", "customer"}};
        json.update(fields);
        return ThirdParty::fromJson(json);
    };
    const ThirdParty active = partyOf({{"activity_status", "active"},
                                       {"activity_checked_at", "2025-03-04T23:30:00Z"},
                                       {"vies_valid", true},
                                       {"vies_name", "ATELIER MOSAN"},
                                       {"vies_checked_at", "2025-03-04T23:30:00Z"}});
    const ThirdParty stopped = partyOf({{"activity_status", "inactive"}, {"inactive_since", "2025-03-04"}});
    const ThirdParty changed =
        partyOf({{"activity_status", "inactive"}, {"activity_changed_at", "2025-03-04T23:30:00Z"}});
    const struct {
        const char* what;
        QString tip;
        QString day;
    } cases[] = {
        {"register, a check", registryTooltip(active, zone), u"05/03/2025"_s},
        {"VIES, a check", viesTooltip(active, zone), u"05/03/2025"_s},
        {"activity, a check", activityTooltip(active, zone), u"05/03/2025"_s},
        {"register, inactive since", registryTooltip(stopped, zone), u"04/03/2025"_s},
        {"activity, inactive since", activityTooltip(stopped, zone), u"04/03/2025"_s},
        {"activity, a change seen", activityTooltip(changed, zone), u"05/03/2025"_s},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(c.tip.contains(c.day)) << c.what << ": " << c.tip.toStdString();
}

// The grid's IBAN cell names the bank of the account when the number or the BIC tells it, and
// shows the number alone otherwise.
TEST(ThirdPartyListTooltips, TheIbanCellNamesTheBankItKnows)
{
    const auto partyOf = [](Json fields) {
        Json json = {{"id", 8}, {"code", "F8"}, {"name", "Brasserie du Canal"}, {"type", "supplier"}};
        json.update(fields);
        return ThirdParty::fromJson(json);
    };
    const struct {
        const char* what;
        Json fields;
        QString bank;
    } cases[] = {
        {"a Belgian number of a known bank", {{"iban", "BE68 0630 0754 7034"}}, u"Belfius Banque"_s},
        {"an unknown number with its bank's BIC", {{"iban", "NL02ZZZZ0123456789"}, {"bic", "KREDBEBB"}},
         u"KBC Bank"_s},
        {"a number of a bank we do not know", {{"iban", "NL02ZZZZ0123456789"}}, QString()},
        {"no number", {{"bic", "GKCCBEBB"}}, QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bankAccountTooltip(partyOf(c.fields)), c.bank) << c.what;
}

TEST_F(ThirdPartiesViewTest, ASelectionSpansBothKindsAndIsExportedAndDeletedAsSuch)
{
    const auto& list = seed().partyList;
    open(list.token);
    view->setSelectMode(true);
    view->toggleSelected(list.unusedCustomer);
    view->toggleSelected(list.firstCustomer);
    view->setKind(u"supplier"_s);
    ASSERT_TRUE(settled());
    view->toggleSelected(list.firstSupplier);
    EXPECT_EQ(view->selection().size(), 3);
    auto* csv = view->findChild<QPushButton*>(u"thirdPartiesCsv"_s);
    ASSERT_NE(csv, nullptr);
    EXPECT_EQ(csv->text(), u"CSV (3)"_s);

    // Only the supplier is among the parties fetched last: it alone is written.
    kvtest::run(view->exportSelectedCsv());
    QFile file(folder.filePath(u"parties.csv"_s));
    ASSERT_TRUE(kvtest::runUntil([&] { return file.exists(); }));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_EQ(lines.size(), 3); // the heading, one party, and nothing after the last CR LF
    EXPECT_TRUE(lines[0].startsWith("\xEF\xBB\xBF"
                                    "code;name;vat_number;vies_valid;country;open_items;outstanding\r"));
    EXPECT_TRUE(lines[1].startsWith("\"L10000\";")) << lines[1].toStdString();

    // The deletion asks for every selected id, the customers too; the books refuse the used ones.
    launch(view->deleteSelected(), u"test delete"_s);
    answerDialog(u"confirm"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return !view->deleting() && MessageBar::current(view); }));
    EXPECT_EQ(barText(), u"1 supprimé, refusés : 2 (utilisés ou erreur)."_s);
    EXPECT_EQ(MessageBar::current(view)->colour(), kWarningBarColour);
    EXPECT_EQ(view->selection(), (QSet<std::int64_t>{list.firstCustomer, list.firstSupplier}));
    EXPECT_EQ(service().requestsTo(path("/third-parties/" + std::to_string(list.unusedCustomer))).back().method,
              "DELETE");

    // Cancelling sends nothing; switching select mode off empties the selection.
    const std::size_t deletes = service().requests().size();
    launch(view->deleteSelected(), u"test delete"_s);
    answerDialog(u"cancel"_s);
    EXPECT_EQ(view->selection().size(), 2);
    view->setSelectMode(false);
    EXPECT_TRUE(view->selection().isEmpty());
    for (std::size_t i = deletes; i < service().requests().size(); ++i)
        EXPECT_NE(service().requests()[i].method, "DELETE");
}

TEST_F(ThirdPartiesViewTest, ASheetsSaveIsConfirmedAndItsDeletionCanBeTakenBack)
{
    // The registers provide the trash bar, as in the application.
    registerBooksFeature(registry);
    const auto& list = seed().partyList;
    open(list.token);
    const auto row = std::find_if(view->visibleRows().begin(), view->visibleRows().end(),
                                  [&](const ThirdParty& p) { return p.id == list.unusedCustomer; });
    ASSERT_NE(row, view->visibleRows().end());
    const ThirdParty party = *row;
    const auto sheetOpen = [&]() -> ThirdPartySheetView* {
        launch(view->open(party), u"test open"_s);
        ThirdPartySheetView* sheet = nullptr;
        kvtest::runUntil([&] { return (sheet = window->findChild<ThirdPartySheetView*>()) && sheet->isLoaded(); });
        kvtest::drainEvents();
        return sheet;
    };

    ThirdPartySheetView* sheet = sheetOpen();
    ASSERT_NE(sheet, nullptr);
    sheet->field(u"contact_name"_s)->setText(u"Inès Lambert"_s);
    QTest::keyClick(sheet->field(u"contact_name"_s), Qt::Key_Space);
    launch(sheet->save(), u"test save"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return !window->findChild<ThirdPartySheetView*>(); }));
    EXPECT_EQ(barText(), u"Tiers enregistré."_s);
    EXPECT_EQ(MessageBar::current(view)->colour(), kSavedBarColour);

    sheet = sheetOpen();
    ASSERT_NE(sheet, nullptr);
    launch(sheet->remove(), u"test delete"_s);
    answerDialog(u"tpDeleteYes"_s);
    MessageBar* bar = nullptr;
    ASSERT_TRUE(kvtest::runUntil([&] {
        bar = MessageBar::current(view);
        return bar && bar->text() == Strings::of(u"trash.moved"_s) && !view->query().loading();
    }));
    EXPECT_TRUE(std::none_of(view->visibleRows().begin(), view->visibleRows().end(),
                             [&](const ThirdParty& p) { return p.id == party.id; }));
    // The undo brings the party back from the trash, as it was saved, and the list shows it again.
    ASSERT_NE(bar->actionButton(), nullptr);
    bar->actionButton()->click();
    ASSERT_TRUE(kvtest::runUntil([&] {
        return std::any_of(view->visibleRows().begin(), view->visibleRows().end(),
                           [&](const ThirdParty& p) { return p.id == party.id; });
    }));
    EXPECT_EQ(service().requestsTo(path("/trash/third_parties/" + std::to_string(party.id) + "/restore")).size(), 1u);
    const auto back = kvtest::run(api->thirdParties().thirdParty(DossierToken{token}, party.id));
    ASSERT_TRUE(back.value.has_value());
    EXPECT_EQ(back.value->contactName.value_or(QString()), u"Inès Lambert"_s);
}

TEST_F(ThirdPartiesViewTest, BulkPeppolCheckWaitsOutRateLimitsThenShowsTheAnswers)
{
    open(seed().dossiers.at(0).publicToken);
    // Past the client's own two repeats: each loop's first request ends on a 429.
    service().forceAnswer(path("/third-parties/peppol/check-all"), {.status = 429, .retryAfter = "0"}, 6);
    kvtest::run(view->checkPeppolAll());
    ASSERT_FALSE(waits.empty());
    for (const auto wait : waits)
        EXPECT_EQ(wait, std::chrono::milliseconds(10000));
    EXPECT_FALSE(view->checking());
    EXPECT_TRUE(view->pendingPeppol().isEmpty());
    // Every party of the dossier got an answer (those of the other kind too), which the list
    // shows from now on.
    ASSERT_FALSE(view->query().value()->parties.empty());
    for (const ThirdParty& p : view->query().value()->parties)
        EXPECT_TRUE(view->peppolResults().contains(p.id)) << p.name.toStdString();
    const QString bar = barText();
    EXPECT_TRUE(bar.startsWith(QString::number(view->peppolResults().size()) + u" tiers vérifiés dans tout le dossier"_s))
        << bar.toStdString();
    EXPECT_EQ(MessageBar::current(view)->colour(), kSavedBarColour);
}

TEST_F(ThirdPartiesViewTest, AnotherRefusalStopsBothLoopsAndIsShownInstead)
{
    open(seed().partyList.token);
    ASSERT_FALSE(stalePeppolIds(view->query().value()->parties, QDateTime::currentDateTimeUtc()).isEmpty());
    service().forceAnswer(path("/third-parties/peppol/check-all"),
                          {.status = 503, .message = "Annuaire Peppol indisponible"});
    kvtest::run(view->checkPeppolAll());
    EXPECT_EQ(barText(), u"Annuaire Peppol indisponible"_s);
    EXPECT_EQ(MessageBar::current(view)->colour(), kNeutralBarColour);
    EXPECT_TRUE(waits.empty());
    EXPECT_FALSE(view->checking());
    EXPECT_TRUE(view->pendingPeppol().isEmpty());
    EXPECT_TRUE(view->peppolResults().isEmpty());
}

// Motion on while it lives: the test program's own setting holds every pulse still.
struct MotionOn {
    MotionOn() { useTheme(u"papier"_s, false); }
    ~MotionOn() { useTheme(u"papier"_s); }
    MotionOn(const MotionOn&) = delete;
    MotionOn& operator=(const MotionOn&) = delete;
};

// A page opened over the list while a bulk check or a deletion waits for the service: the work
// still ends, so when the list shows again its buttons answer and no mark keeps pulsing.
TEST_F(ThirdPartiesViewTest, ACheckOrADeletionOverlaidByAPageStillFreesItsButtons)
{
    const MotionOn motion; // the pending marks pulse while the check waits
    const auto& list = seed().partyList;
    open(list.token);
    const struct {
        const char* name;
        std::string held;
        std::function<void()> start;
        std::function<bool()> busy;
        const char* button;
        std::size_t arrivals; // requests the held path sees before the answers are let go
    } cases[] = {
        {"check", path("/third-parties/peppol/check-all"),
         [&] { launch(view->checkPeppolAll(), u"test check"_s); }, [&] { return view->checking(); },
         "thirdPartiesPeppolCheck", 2},
        {"deletion", path("/third-parties/" + std::to_string(list.unusedCustomer)),
         [&] {
             view->setSelectMode(true);
             view->toggleSelected(list.unusedCustomer);
             view->toggleSelected(list.firstCustomer);
             launch(view->deleteSelected(), u"test delete"_s);
             answerDialog(u"confirm"_s);
         },
         [&] { return view->deleting(); }, "thirdPartiesDelete", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service().holdAnswers(c.held, std::chrono::minutes(1), 2);
        const std::size_t before = service().requestsTo(c.held).size();
        c.start();
        // The check asks with two workers at once: both must be held before they are let go, or
        // the later one would wait out the whole hold.
        ASSERT_TRUE(kvtest::runUntil([&] { return service().requestsTo(c.held).size() >= before + c.arrivals; }));
        ASSERT_TRUE(c.busy());
        EXPECT_EQ(view->peppolPulse()->running(), !view->pendingPeppol().isEmpty());
        nav->open(RouteKind::page, new QWidget, {});
        nav->finishAnimations();
        ASSERT_FALSE(view->isVisible());
        service().releaseDelays();
        EXPECT_TRUE(kvtest::runUntil([&] { return !c.busy(); }));
        nav->pop();
        nav->finishAnimations();
        ASSERT_TRUE(settled());
        EXPECT_TRUE(view->pendingPeppol().isEmpty());
        EXPECT_FALSE(view->peppolPulse()->running());
        auto* button = view->findChild<QPushButton*>(QString::fromLatin1(c.button));
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->isEnabled());
    }
}

// An answer the check cannot read ends it as a refusal does: nothing stays pending and the
// user reads why, where it used to end in the log alone.
TEST_F(ThirdPartiesViewTest, AnUnreadableCheckAnswerEndsTheCheckWithAWord)
{
    open(seed().partyList.token);
    service().forceAnswer(path("/third-parties/peppol/check-all"), {.status = 200, .body = Json::array()});
    const auto ran = kvtest::run(view->checkPeppolAll());
    EXPECT_FALSE(ran.error);
    EXPECT_EQ(barText(), Strings::of(u"error.generic"_s));
    EXPECT_FALSE(view->checking());
    EXPECT_TRUE(view->pendingPeppol().isEmpty());
}

TEST_F(ThirdPartiesViewTest, APeppolMarkLooksThePartyUpAndAChangedRegistrationReloads)
{
    open(seed().partyList.token);
    const auto& rows = view->visibleRows();
    const auto marked = std::find_if(rows.begin(), rows.end(), [](const ThirdParty& p) { return p.peppolRegistered; });
    ASSERT_NE(marked, rows.end()) << "no party with a Peppol state";
    const int row = int(marked - rows.begin());
    const std::int64_t id = marked->id;
    const bool stored = *marked->peppolRegistered;
    const auto& columns = view->grid()->columns();
    const auto peppol =
        std::find_if(columns.begin(), columns.end(), [](const GridColumn& c) { return c.key == u"peppol"_s; });
    ASSERT_NE(peppol, columns.end());
    const int column = int(peppol - columns.begin());
    ASSERT_TRUE(view->grid()->callbacks().interceptCellTap);
    const std::size_t lists = service().requestsTo(path("/third-parties")).size();
    const std::string lookup = path("/third-parties/" + std::to_string(id) + "/peppol");
    Json answer{{"identifier", "0208:0417497106"},
                {"registered", !stored},
                {"document_types", Json::array()},
                {"stale", false}};
    service().forceAnswer(lookup, {.status = 200, .body = answer}, 1);
    EXPECT_TRUE(view->grid()->callbacks().interceptCellTap(row, column, {}));
    QPointer<PeppolParticipantDialog> dialog;
    ASSERT_TRUE(kvtest::runUntil([&] {
        dialog = window->findChild<PeppolParticipantDialog*>();
        return dialog && dialog->result().has_value() && !dialog->isBusy();
    }));
    dialog->findChild<QPushButton*>(u"peppolParticipantClose"_s)->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return !dialog; }));
    // The registration changed: the list asks again; the bulk check's results stay as they were.
    ASSERT_TRUE(kvtest::runUntil([&] { return service().requestsTo(path("/third-parties")).size() > lists; }));
    EXPECT_TRUE(view->peppolResults().isEmpty());
    EXPECT_EQ(service().requestsTo(lookup).size(), 1u);
}

// The bulk Peppol check and a party's Peppol look-up again, pressed from the keyboard and refused
// by the service, are off while they wait: the keyboard is back on the button pressed, rather
// than on the list's next control or the dialog's Close.
TEST_F(ThirdPartiesViewTest, ARefusedPeppolCheckGivesTheKeyboardBackToItsButton)
{
    open(seed().partyList.token);
    {
        SCOPED_TRACE("the bulk check");
        service().forceAnswer(path("/third-parties/peppol/check-all"),
                              {.status = 503, .message = "Annuaire Peppol indisponible"}, 1);
        auto* button = view->findChild<QPushButton*>(u"thirdPartiesPeppolCheck"_s);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(kvtest::pressFromKeyboard(button));
        EXPECT_EQ(barText(), u"Annuaire Peppol indisponible"_s);
        ASSERT_TRUE(kvtest::runUntil([&] { return !view->checking() && button->isEnabled(); }));
        kvtest::drainEvents();
        EXPECT_EQ(QApplication::focusWidget(), button) << "the keyboard went to " << kvtest::keyboardPlace();
        MessageBar::hideCurrent(view);
    }
    {
        SCOPED_TRACE("a party's look-up again");
        const auto& rows = view->visibleRows();
        const auto marked =
            std::find_if(rows.begin(), rows.end(), [](const ThirdParty& p) { return p.peppolRegistered; });
        ASSERT_NE(marked, rows.end()) << "no party with a Peppol state";
        const auto& columns = view->grid()->columns();
        const auto peppol =
            std::find_if(columns.begin(), columns.end(), [](const GridColumn& c) { return c.key == u"peppol"_s; });
        ASSERT_NE(peppol, columns.end());
        const std::string lookup = path("/third-parties/" + std::to_string(marked->id) + "/peppol");
        EXPECT_TRUE(view->grid()->callbacks().interceptCellTap(int(marked - rows.begin()),
                                                               int(peppol - columns.begin()), {}));
        QPointer<PeppolParticipantDialog> dialog;
        ASSERT_TRUE(kvtest::runUntil([&] {
            dialog = window->findChild<PeppolParticipantDialog*>();
            return dialog && !dialog->isBusy() && service().requestsTo(lookup).size() == 1;
        }));
        nav->finishAnimations();
        service().forceStatus(lookup, 409, 1);
        auto* refresh = dialog->findChild<QPushButton*>(u"peppolParticipantRefresh"_s);
        ASSERT_NE(refresh, nullptr);
        ASSERT_TRUE(kvtest::pressFromKeyboard(refresh));
        ASSERT_TRUE(kvtest::runUntil(
            [&] { return service().requestsTo(lookup).size() >= 2 && !dialog->isBusy() && refresh->isEnabled(); }));
        kvtest::drainEvents();
        EXPECT_EQ(QApplication::focusWidget(), refresh) << "the keyboard went to " << kvtest::keyboardPlace();
    }
}

TEST_F(ThirdPartiesViewTest, AgedBalanceAtADate)
{
    // Late on 4 March UTC it is already the 5th for the user in Brussels.
    open(seed().partyList.token, [] { return QDateTime(QDate(2025, 3, 4), QTime(23, 30), Qt::UTC); });
    view->setAgedMode(true);
    ASSERT_TRUE(
        kvtest::runUntil([&] { return view->agedQuery().value().has_value() && !view->agedQuery().loading(); }));
    EXPECT_EQ(service().requestsTo(path("/aged-balance/customer")).back().rawQuery, "");
    EXPECT_TRUE(view->findChild<QPushButton*>(u"thirdPartiesAgedTo"_s)->text().contains(u"05/03/2025"_s));
    view->setAgedTo(QDate(2025, 3, 31));
    ASSERT_TRUE(kvtest::runUntil([&] { return !view->agedQuery().loading(); }));
    EXPECT_EQ(service().requestsTo(path("/aged-balance/customer")).back().rawQuery, "to=2025-03-31");
    const AgedBalance& aged = *view->agedQuery().value();
    ASSERT_FALSE(aged.rows.empty());
    // By the end of March invoices of January are overdue, those of March not yet.
    int filled = 0;
    for (const auto& [bucket, amount] : aged.totals)
        filled += !amount.toDecimal().isZero();
    EXPECT_GE(filled, 3);
    ASSERT_NE(view->agedGrid(), nullptr);
    EXPECT_EQ(view->agedGrid()->gridId(), u"aged_customer"_s);
    // The table states the service's totals, not its own sums of the rows it shows.
    const auto& given = view->agedGrid()->givenTotals();
    ASSERT_TRUE(given.has_value());
    EXPECT_EQ(given->label, u"Totaux"_s);
    for (const auto& [bucket, amount] : aged.totals)
        EXPECT_EQ(given->byKey.value(bucket), amount.toDecimal()) << bucket.toStdString();
    // A refresh runs the aged balance too, and leaving aged mode keeps its date.
    const std::size_t before = service().requestsTo(path("/aged-balance/customer")).size();
    view->reload();
    ASSERT_TRUE(kvtest::runUntil([&] { return !view->agedQuery().loading() && !view->query().loading(); }));
    EXPECT_EQ(service().requestsTo(path("/aged-balance/customer")).size(), before + 1);
    view->setAgedMode(false);
    EXPECT_EQ(view->agedTo(), QDate(2025, 3, 31));
}

TEST_F(ThirdPartiesViewTest, TheCategoryManagerAddsOneAndTheListTakesItWhenClosed)
{
    open(seed().partyList.token);
    const std::size_t listsBefore = service().requestsTo(path("/third-parties")).size();
    auto* manage = view->findChild<QPushButton*>(u"thirdPartiesCategories"_s);
    ASSERT_NE(manage, nullptr);
    ASSERT_TRUE(manage->isEnabled());
    manage->click();
    ThirdPartyCategoriesPanel* panel = nullptr;
    ASSERT_TRUE(kvtest::runUntil([&] {
        panel = window->findChild<ThirdPartyCategoriesPanel*>();
        return panel && panel->categories().has_value() && !panel->isBusy();
    }));
    auto* name = panel->findChild<QLineEdit*>(u"catName"_s);
    ASSERT_NE(name, nullptr);
    name->setText(u"Cafés de quartier"_s);
    QTest::keyClick(name, Qt::Key_Return);
    ASSERT_TRUE(kvtest::runUntil([&] { return !panel->isBusy(); }));
    answerDialog(u"catClose"_s);
    // Closed after a change: the select offers the new category and the parties are asked again.
    auto* select = view->findChild<QComboBox*>(u"thirdPartiesCategory"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return select->findData(u"Cafés de quartier"_s) >= 0; }));
    EXPECT_GT(service().requestsTo(path("/third-parties")).size(), listsBefore);
}

TEST_F(ThirdPartiesViewTest, ANarrowWindowListsThePartiesInOneColumnWithItsToolsInAMenu)
{
    window->resize(650, 900);
    kvtest::drainEvents();
    open(seed().partyList.token);
    ASSERT_TRUE(view->compact());
    auto* filters = view->findChild<SegmentedControl*>(u"thirdPartiesPartyKind"_s);
    auto* search = view->findChild<QLineEdit*>(u"thirdPartiesSearch"_s);
    auto* wideCreate = view->findChild<QPushButton*>(u"thirdPartiesCreate"_s);
    EXPECT_TRUE(view->phoneHeader()->isVisible());
    EXPECT_FALSE(wideCreate->isVisible());
    EXPECT_FALSE(filters->isVisible());
    EXPECT_TRUE(search->isVisible());
    EXPECT_TRUE(view->phoneHeader()->isAncestorOf(search));
    EXPECT_EQ(view->findChild<QToolButton*>(u"thirdPartiesPhoneCreate"_s)->toolTip(), u"Nouveau client"_s);

    // Every visible party is a row of one painted list, none a widget of its own.
    ThirdPartyCompactList* list = view->phoneList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(view->grid(), nullptr);
    EXPECT_GT(view->visibleRows().size(), 100u);
    ThirdPartyCompactModel* rows = list->rows();
    ASSERT_EQ(rows->rowCount(), int(view->visibleRows().size()));
    EXPECT_LT(list->findChildren<QWidget*>().size(), 20);
    bool sawVat = false, sawNoVat = false, sawBalance = false, sawNone = false;
    for (int r = 0; r < rows->rowCount(); ++r) {
        const ThirdParty& p = rows->at(r);
        const QString vat = p.vatNumber.value_or(QString());
        EXPECT_EQ(rows->detailText(r), vat.isEmpty() ? p.code : p.code + u" · "_s + vat);
        (vat.isEmpty() ? sawNoVat : sawVat) = true;
        const auto balance = rows->balanceOf(r);
        EXPECT_EQ(rows->openItemsText(r),
                  QString::number(balance ? balance->openItems : 0) + u" postes ouverts"_s);
        if (!balance) {
            EXPECT_EQ(rows->amountText(r), u"0,00"_s);
            sawNone = true;
        } else if (balance->openItems > 0) {
            sawBalance = true;
        }
    }
    EXPECT_TRUE(sawVat && sawNoVat && sawBalance) << sawNone;

    // The menu holds the tools in their order; those of aged and select mode only in them.
    QMenu* menu = view->phoneMenu();
    const auto action = [&](const QString& name) { return menu->findChild<QAction*>(name); };
    QStringList order;
    for (QAction* a : menu->actions())
        order << a->objectName();
    EXPECT_EQ(order, (QStringList{u"thirdPartiesMenuAged"_s, u"thirdPartiesMenuAgedTo"_s,
                                  u"thirdPartiesMenuInactive"_s, u"thirdPartiesMenuSelect"_s, u"thirdPartiesMenuCsv"_s,
                                  u"thirdPartiesMenuDelete"_s, u"thirdPartiesMenuPeppol"_s}));
    EXPECT_FALSE(action(u"thirdPartiesMenuAgedTo"_s)->isVisible());
    EXPECT_FALSE(action(u"thirdPartiesMenuCsv"_s)->isVisible());
    EXPECT_TRUE(action(u"thirdPartiesMenuPeppol"_s)->isEnabled());
    EXPECT_EQ(action(u"thirdPartiesMenuInactive"_s)->text(),
              u"Inactives (%1)"_s.arg(view->inactiveShown()));

    // Select mode: a tap ticks the party, the export and deletion count it; leaving empties it.
    action(u"thirdPartiesMenuSelect"_s)->trigger();
    ASSERT_TRUE(view->selectMode());
    EXPECT_TRUE(action(u"thirdPartiesMenuCsv"_s)->isVisible());
    EXPECT_FALSE(action(u"thirdPartiesMenuDelete"_s)->isEnabled());
    const std::int64_t second = view->visibleRows().at(1).id;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(rows->index(1)).center());
    kvtest::drainEvents();
    EXPECT_EQ(view->selection(), QSet<std::int64_t>{second});
    EXPECT_TRUE(rows->selectMode() && rows->isSelected(1) && !rows->isSelected(0));
    EXPECT_TRUE(action(u"thirdPartiesMenuDelete"_s)->isEnabled());
    EXPECT_EQ(action(u"thirdPartiesMenuCsv"_s)->text(), u"CSV (1)"_s);
    if (const QString dir = shotDir(); !dir.isEmpty()) {
        QDir().mkpath(dir);
        for (const QString& theme : {u"papier"_s, u"encre"_s}) {
            useTheme(theme);
            kvtest::drainEvents();
            kvtest::savePicture(window->grab(), dir + u"/third-parties-narrow-"_s + theme + u".png"_s);
        }
        useTheme(u"papier"_s);
    }
    action(u"thirdPartiesMenuSelect"_s)->trigger();
    EXPECT_FALSE(view->selectMode());
    EXPECT_TRUE(view->selection().isEmpty());

    // The inactive filter narrows the list; the hidden filters row stays hidden.
    action(u"thirdPartiesMenuInactive"_s)->trigger();
    ASSERT_TRUE(view->filter().inactiveOnly);
    ASSERT_GT(view->inactiveShown(), 0);
    EXPECT_EQ(rows->rowCount(), view->inactiveShown());
    for (int r = 0; r < rows->rowCount(); ++r)
        EXPECT_EQ(rows->at(r).activityStatus, u"inactive"_s);
    EXPECT_FALSE(filters->isVisible());
    action(u"thirdPartiesMenuInactive"_s)->trigger();

    // Outside select mode a tap opens the party's sheet.
    const ThirdParty first = view->visibleRows().at(0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(rows->index(0)).center());
    ThirdPartySheetView* sheet = nullptr;
    ASSERT_TRUE(kvtest::runUntil([&] { return (sheet = window->findChild<ThirdPartySheetView*>()) && sheet->isLoaded(); }));
    EXPECT_EQ(sheet->field(u"name"_s)->text(), first.name);
    launch(sheet->requestClose(), u"test close"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return !window->findChild<ThirdPartySheetView*>(); }));

    action(u"thirdPartiesMenuAged"_s)->trigger();
    ASSERT_TRUE(view->agedMode());
    EXPECT_TRUE(action(u"thirdPartiesMenuAgedTo"_s)->isVisible());
    action(u"thirdPartiesMenuAged"_s)->trigger();

    // Wide again: the desktop header, filters and grid, the search keeping its text.
    view->setSearch(u"a"_s);
    ASSERT_TRUE(settled());
    window->resize(1024, 900);
    kvtest::drainEvents();
    ASSERT_TRUE(settled());
    EXPECT_FALSE(view->compact());
    EXPECT_FALSE(view->phoneHeader()->isVisible());
    EXPECT_TRUE(wideCreate->isVisible());
    EXPECT_TRUE(filters->isVisible());
    EXPECT_FALSE(view->phoneHeader()->isAncestorOf(search));
    EXPECT_EQ(search->text(), u"a"_s);
    ASSERT_NE(view->grid(), nullptr);
    EXPECT_EQ(view->phoneList(), nullptr);
    if (const QString dir = shotDir(); !dir.isEmpty())
        for (const QString& theme : {u"papier"_s, u"encre"_s}) {
            useTheme(theme);
            kvtest::drainEvents();
            kvtest::savePicture(window->grab(), dir + u"/third-parties-wide-"_s + theme + u".png"_s);
        }
}

// The aged table keeps its eight columns at 860 wide on a phone and scrolls sideways; on a wide
// window, and as the grid of grid mode, it takes the room it is given.
struct AgedWidthCase {
    const char* name;
    int width;
    bool gridMode;
    bool scrolls;
};

class ThirdPartiesAgedWidth : public ThirdPartiesViewTest, public ::testing::WithParamInterface<AgedWidthCase> {
protected:
    void TearDown() override
    {
        setGridMode(false);
        ThirdPartiesViewTest::TearDown();
    }
    static void setGridMode(bool on)
    {
        auto state = AppPreferences::instance().state.value();
        state.gridMode = on;
        AppPreferences::instance().state.set(state);
    }
};

TEST_P(ThirdPartiesAgedWidth, TheAgedTableScrollsSidewaysInTheNarrowFormOnly)
{
    const AgedWidthCase& c = GetParam();
    setGridMode(c.gridMode);
    window->resize(c.width, 900);
    kvtest::drainEvents();
    open(seed().partyList.token);
    view->setAgedMode(true);
    ASSERT_TRUE(
        kvtest::runUntil([&] { return view->agedQuery().value().has_value() && !view->agedQuery().loading(); }));
    kvtest::drainEvents();
    DataGrid* grid = view->agedGrid();
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(grid->isVisible());
    PhoneHorizontalScroll* scroll = nullptr;
    for (QWidget* up = grid->parentWidget(); up && up != view && !scroll; up = up->parentWidget())
        scroll = qobject_cast<PhoneHorizontalScroll*>(up);
    // Grid mode shows the grid as it is; the table always stands in its scroller.
    ASSERT_EQ(scroll != nullptr, !c.gridMode);
    if (scroll) {
        EXPECT_EQ(scroll->scrolls(), c.scrolls);
        EXPECT_EQ(scroll->scroller()->horizontalScrollBar()->isVisible(), c.scrolls);
    }
    if (c.scrolls) {
        EXPECT_EQ(grid->width(), 860);
        EXPECT_LT(scroll->width(), 860);
        // Scrolled to its end the table shows its last column, the totals.
        QScrollBar* bar = scroll->scroller()->horizontalScrollBar();
        EXPECT_EQ(bar->maximum(), 860 - scroll->scroller()->viewport()->width());
        bar->setValue(bar->maximum());
        kvtest::drainEvents();
        const QString dir = shotDir();
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            for (const QString& theme : {u"papier"_s, u"encre"_s}) {
                useTheme(theme);
                kvtest::drainEvents();
                kvtest::savePicture(window->grab(), dir + u"/third-parties-aged-narrow-"_s + theme + u".png"_s);
            }
            useTheme(u"papier"_s);
        }
    } else {
        // The grid fills the area as it did before the scroller was there.
        EXPECT_EQ(grid->width(), (scroll ? static_cast<QWidget*>(scroll) : grid)->width());
        EXPECT_GE(grid->width(), c.width - 2 * Spacing::page() - 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Widths, ThirdPartiesAgedWidth,
                         ::testing::Values(AgedWidthCase{"narrow_table", 650, false, true},
                                           AgedWidthCase{"wide_table", 1024, false, false},
                                           AgedWidthCase{"narrow_grid", 650, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ThirdPartiesViewTest, Pictures)
{
    const QString dir = shotDir();
    if (dir.isEmpty())
        GTEST_SKIP() << "KV_SHOT_DIR not set";
    QDir().mkpath(dir);
    open(seed().partyList.token);
    for (const QString& theme : {u"papier"_s, u"encre"_s}) {
        useTheme(theme);
        view->setAgedMode(false);
        view->setSelectMode(true);
        view->toggleSelected(view->visibleRows().at(1).id);
        kvtest::drainEvents();
        kvtest::savePicture(window->grab(), dir + u"/third-parties-list-"_s + theme + u".png"_s);
        view->setSelectMode(false);
        view->setAgedMode(true);
        view->setAgedTo(QDate(2025, 6, 30));
        ASSERT_TRUE(
            kvtest::runUntil([&] { return view->agedQuery().value().has_value() && !view->agedQuery().loading(); }));
        kvtest::drainEvents();
        kvtest::savePicture(window->grab(), dir + u"/third-parties-aged-"_s + theme + u".png"_s);
    }
}

} // namespace
