// The fiduciary VAT dialogs and cards against the in-process test service: the replacement
// prompt and the confirmation (dismissals refuse), the client listing's checks and the body of
// its file request, the intra-Community list's periods and download, and the re-reading of an
// Intervat file (a cancelled pick keeps what was shown, the flag sent is the one ticked then).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>

#include "features/fiduciary/ui/fidu_kit.h"
#include "features/fiduciary/ui/fidu_warnings.h"
#include "features/fiduciary/ui/vat_fidu_cards.h"
#include "features/fiduciary/ui/vat_filing_dialogs.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/official_notices.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/fields/select_field.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "support/memory_secret_store.h"
#include "support/navigator_window.h"
#include "support/recording_desktop.h"
#include "support/screen_theme.h"
#include "support/test_service_fixture.h"
#include "support/wait.h"
#include "util/async.h"
#include "util/file_saver.h"
#include "util/method_channel.h"
#include "util/preferences.h"
#include "vat/vat_returns.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// Stores the answer of an awaited dialog where the test can poll it. `out` stays empty until the
// task ends, so has_value() means "answered" even when T is itself an optional whose nullopt is a
// refusal. The coroutine holds a bare pointer, so the variable behind it has to outlive the task.
template <typename T>
QCoro::Task<void> keep(std::optional<T>* out, QCoro::Task<T> shown)
{
    T answered = co_await std::move(shown);
    *out = std::move(answered);
}

// Gives each test its own window, navigator, API client and save folder. Cards are opened as pages
// of that one navigator, so a test that shows two cards has both of them in the same window,
// talking to the same service.
class VatFiduCardsTest : public kvtest::TestServiceTest {
protected:
    void SetUp() override
    {
        // The language is set before any widget is built, because the tests compare French
        // sentences and amounts with a decimal comma.
        AppLocale::instance().code.set(u"fr"_s);
        useTheme(u"papier"_s);
        api =
            std::make_unique<ApiClient>(ApiClient::dioFor(baseUrl().chopped(3)), prefs, store, identity, adminToken());
        nav = kvtest::showNavigatorWindow(window, QSize(1200, 900));
        ASSERT_TRUE(folder.isValid());
        FileSaver& saver = FileSaver::instance();
        // FileSaver is a single shared instance that is given pointers to members of this fixture
        // here. TearDown has to take back all three, or the next user of the saver would reach
        // destroyed objects.
        saver.attach(&messenger);
        saver.setPreferences(&prefs);
        saver.setSystem(&desktop);
        // Plays the host side of the files channel. The save dialog is answered at once with a
        // fixed path in the temporary folder, so a finished download shows up as saved.bin; other
        // methods are reported as not implemented.
        host.setMethodCallHandler(MethodChannel::SyncHandler([this](MethodCall call) {
            if (call.method == u"saveDialog"_s)
                return ChannelResult::success(folder.filePath(u"saved.bin"_s));
            return ChannelResult::notImplemented();
        }));
        // The company under test is the seeded quarterly dossier, of which only the token is
        // copied. The VAT regime is left for the tests that depend on it.
        for (const auto& d : seed().dossiers)
            if (d.name == kvts::kVatQuarterlyDossier)
                company.publicToken = QString::fromStdString(d.publicToken);
    }
    void TearDown() override
    {
        // The window goes first, taking its cards with it while the client, the messenger and the
        // saver's pointers still exist. Only after pending events have run are the pointers
        // cleared.
        window.reset();
        kvtest::drainEvents();
        FileSaver::instance().attach(nullptr);
        FileSaver::instance().setSystem(nullptr);
        FileSaver::instance().setPreferences(nullptr);
    }

    // Shows `card` as the page of the window.
    template <typename T>
    T* show(T* card)
    {
        auto* page = new QWidget;
        auto* column = new QVBoxLayout(page);
        column->addWidget(card);
        column->addStretch(1);
        nav->open(RouteKind::page, page, {});
        // Ends the page transition at once, so that clicks and focus checks meet a settled page.
        nav->finishAnimations();
        return card;
    }
    // Tells whether the card's content has arrived: it needs at least one loader, and none still
    // loading. Without the isEmpty() check, a card that has not built its loader yet would pass,
    // since none_of is true of an empty list. Events are drained afterwards so that queued work is
    // done before widgets are looked up.
    bool loaded(QWidget* card)
    {
        const bool ok = kvtest::runUntil([&] {
            const auto loaders = card->findChildren<FiduLoader*>();
            return !loaders.isEmpty()
                   && std::none_of(loaders.begin(), loaders.end(), [](FiduLoader* l) { return l->loading(); });
        });
        kvtest::drainEvents();
        return ok;
    }
    AlertDialog* topDialog() { return kvtest::topmostOf<AlertDialog>(window.get(), nav); }
    std::string path(const std::string& tail) const
    {
        return "/v1/companies/" + company.publicToken.toStdString() + tail;
    }
    // Collects the texts a user could read in `in`. isVisibleTo() leaves out labels hidden inside
    // it, without asking that the window itself be on screen.
    QStringList labels(QWidget* in)
    {
        QStringList texts;
        for (QLabel* l : in->findChildren<QLabel*>())
            if (l->isVisibleTo(in))
                texts << l->text();
        return texts;
    }

    // The order of these members matters: identity is built from store and prefs, and host from
    // messenger, so each comes after what it refers to and is destroyed before it.
    kvtest::MemorySecretStore store;
    Preferences prefs;
    DeviceIdentity identity{store, prefs};
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<QWidget> window;
    Navigator* nav = nullptr;
    Company company;
    QTemporaryDir folder;
    ChannelMessenger messenger;
    MethodChannel host{&messenger, ChannelSide::Host, QString(channel_name::files)};
    kvtest::RecordingDesktop desktop;
};

TEST_F(VatFiduCardsTest, ThePromptAnswersTheTrimmedReferenceAndDismissalsRefuse)
{
    auto* page = show(new QWidget);
    // Two levels of optional: the outer one says that the dialog has closed, the inner one whether
    // it gave a reference.
    std::optional<std::optional<QString>> reference;
    launch(keep(&reference, askVatReplacementReference(page, u"T4/2025"_s, u"1-0417497106-000042"_s)), u"t"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return topDialog() != nullptr; }));
    kvtest::drainEvents();
    auto* field = topDialog()->findChild<QLineEdit*>(u"vatReplaceReference"_s);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), u"1-0417497106-000042"_s);
    EXPECT_TRUE(field->hasFocus());
    // The blanks typed at both ends must be gone from the answer checked below.
    QTest::keyClicks(field, u"  1-0417497106-000043  "_s); // typed over the selected prefill
    topDialog()->findChild<QPushButton*>(u"confirm"_s)->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return reference.has_value(); }));
    EXPECT_EQ(*reference, std::optional(u"1-0417497106-000043"_s));

    // An empty field is an answer; Cancel and a dismissal are none.
    const struct {
        // A null `press` stands for a dismissal: no button is clicked and the dialog is finished
        // with nullopt.
        const char* press;
        // QString() inside the optional is an empty reference that was confirmed, unlike nullopt.
        // Qt compares null and empty strings as equal, so this case accepts either form of empty.
        std::optional<QString> answer;
    } cases[] = {{"confirm", QString()}, {"cancel", std::nullopt}, {nullptr, std::nullopt}};
    for (const auto& c : cases) {
        // Without the reset, the wait below would end at once on the answer of the previous turn.
        reference.reset();
        launch(keep(&reference, askVatReplacementReference(page, u"T4/2025"_s, std::nullopt)), u"t"_s);
        ASSERT_TRUE(kvtest::runUntil([&] { return topDialog() != nullptr; }));
        if (c.press)
            topDialog()->findChild<QPushButton*>(QString::fromLatin1(c.press))->click();
        else
            topDialog()->finish(std::nullopt);
        ASSERT_TRUE(kvtest::runUntil([&] { return reference.has_value(); }));
        EXPECT_EQ(*reference, c.answer) << (c.press ? c.press : "dismissed");
        // Lets the closed dialog finish leaving, so that topDialog() in the next turn finds the
        // new one and not its predecessor.
        nav->finishAnimations();
    }

    // The confirmation is yes only on its action.
    const struct {
        const char* press;
        bool yes;
    } confirms[] = {{"confirm", true}, {"cancel", false}, {nullptr, false}};
    for (const auto& c : confirms) {
        std::optional<bool> yes;
        // The first text is the label of the confirming button, as the check below shows. Cancel
        // and dismissal both come back as false, so a caller cannot tell them apart.
        launch(keep(&yes, confirmVatAction(page, u"Rouvrir"_s, u"Texte"_s, u"Rouvrir T3 ?"_s)), u"t"_s);
        ASSERT_TRUE(kvtest::runUntil([&] { return topDialog() != nullptr; }));
        EXPECT_EQ(topDialog()->findChild<QPushButton*>(u"confirm"_s)->text(), u"Rouvrir"_s);
        if (c.press)
            topDialog()->findChild<QPushButton*>(QString::fromLatin1(c.press))->click();
        else
            topDialog()->finish(std::nullopt);
        ASSERT_TRUE(kvtest::runUntil([&] { return yes.has_value(); }));
        EXPECT_EQ(*yes, c.yes) << (c.press ? c.press : "dismissed");
        nav->finishAnimations();
    }
}

TEST_F(VatFiduCardsTest, TheClientListingShowsItsChecksAndSendsWhatTheFirmChose)
{
    // An answer without a count, without a nil mark and without warnings.
    service().forceAnswer(path("/vat-declarations/client-listing/2025"), {.status = 200, .body = kv::Json::object()},
                          1);
    // Under the normal regime the card has no turnover field, which is why neither turnover nor
    // representative may appear in the request further down.
    company.vatRegime = u"normal"_s;
    auto* card = show(new ClientListingExtras(*api, company, 2025));
    ASSERT_TRUE(loaded(card));
    // A single row is left, the count, and a missing declared_count reads as 0. The nil row is
    // absent, not shown as "no".
    EXPECT_EQ(card->findChildren<FiduKv*>().size(), 1);
    EXPECT_EQ(card->findChild<FiduKv*>()->value(), u"0"_s);
    EXPECT_NE(card->findChild<QLabel*>(u"fiduListingNoWarning"_s), nullptr);
    EXPECT_EQ(card->findChild<QLineEdit*>(u"fiduListingTurnover"_s), nullptr);
    card->findChild<QPushButton*>(u"fiduListingXml"_s)->click();
    // Both conditions are needed: the file proves that the save took place, and busy() that the
    // card has finished with it.
    ASSERT_TRUE(kvtest::runUntil([&] { return !card->busy() && QFile::exists(folder.filePath(u"saved.bin"_s)); }));
    auto asked = service().requestsTo(path("/vat-declarations/client-listing/2025"));
    // The listing and its file share one path and differ by the `format` query, so the last logged
    // request is the one for the file.
    EXPECT_EQ(asked.back().queryValue("format"), std::optional<std::string>("xml"));
    // An unticked box and an absent field leave their keys out of the query altogether; they are
    // not sent empty.
    EXPECT_FALSE(asked.back().hasQueryKey("representative"));
    EXPECT_FALSE(asked.back().hasQueryKey("turnover"));

    // A small business: the turnover is sent with a decimal point, the ticked firm as representative.
    service().forceAnswer(path("/vat-declarations/client-listing/2025"),
                          {.status = 200,
                           .body = kv::Json{{"declared_count", 4},
                                            {"nihil", true},
                                            {"warnings", {"Client Dupont : numéro BE0123 douteux."}}}},
                          1);
    // This regime is what brings up the turnover field used below.
    company.vatRegime = u"franchise"_s;
    card = show(new ClientListingExtras(*api, company, 2025));
    ASSERT_TRUE(loaded(card));
    EXPECT_EQ(card->findChildren<FiduKv*>().size(), 2);
    EXPECT_EQ(card->findChild<QLabel*>(u"fiduListingNoWarning"_s), nullptr);
    EXPECT_TRUE(labels(card).contains(u"Client Dupont : numéro BE0123 douteux."_s));
    card->findChild<QCheckBox*>(u"fiduListingRepresentative"_s)->setChecked(true);
    // A thousands point does not read: refused and marked, nothing asked.
    auto* turnover = card->findChild<QLineEdit*>(u"fiduListingTurnover"_s);
    QTest::keyClicks(turnover, u"1.234,50"_s);
    // Counted just before the click, so that the comparison after it shows that the refused amount
    // stayed in the card.
    const std::size_t refused = service().requestsTo(path("/vat-declarations/client-listing/2025")).size();
    card->findChild<QPushButton*>(u"fiduListingXml"_s)->click();
    kvtest::drainEvents();
    EXPECT_TRUE(card->findChild<QLabel*>(u"fiduListingTurnoverRefusal"_s)->isVisible());
    EXPECT_EQ(service().requestsTo(path("/vat-declarations/client-listing/2025")).size(), refused);
    // keyClicks() adds to what the field holds, so the refused text has to be removed first.
    turnover->clear();
    QTest::keyClicks(turnover, u"  12500,75 "_s);
    card->findChild<QPushButton*>(u"fiduListingXml"_s)->click();
    // `asked` is still the list copied after the first file. If it held two requests, the load and
    // the file, the second card's load was the third, and the wait below ends on the fourth, which
    // is the new file.
    const std::size_t before = asked.size();
    ASSERT_TRUE(kvtest::runUntil([&] {
        return service().requestsTo(path("/vat-declarations/client-listing/2025")).size() > before + 1 && !card->busy();
    }));
    asked = service().requestsTo(path("/vat-declarations/client-listing/2025"));
    EXPECT_EQ(asked.back().queryValue("representative"), std::optional<std::string>("1"));
    // "  12500,75 " has lost its blanks and its comma has become a point.
    EXPECT_EQ(asked.back().queryValue("turnover"), std::optional<std::string>("12500.75"));
}

TEST_F(VatFiduCardsTest, TheIntracomListFollowsItsPeriodAndAListWithoutClientsOffersNoFile)
{
    // May: the fifth month, the second quarter.
    auto* monthly = show(new IntracomListingCard(*api, company, 2025, u"monthly"_s, QDate(2025, 5, 14)));
    // The starting period comes from the date passed in, so the test does not depend on the day it
    // runs.
    EXPECT_EQ(monthly->period(), 5);
    auto* card = show(new IntracomListingCard(*api, company, 2025, u"quarterly"_s, QDate(2025, 5, 14)));
    EXPECT_EQ(card->period(), 2);
    // Both cards ask at once, and their requests reach the service in either order.
    ASSERT_TRUE(loaded(card));
    // loaded() only watched the quarterly card. The monthly one may still be waiting, and counting
    // before the client is idle could miss its request.
    ASSERT_TRUE(kvtest::runUntil([&] { return api->httpClient()->inFlight() == 0; }));
    // Reads the service's log afresh at each call, so it also sees requests sent after this point.
    // It covers both cards, as they ask on the same path.
    const auto asked = [&] { return service().requestsTo(path("/vat-declarations/intracom-listing")); };
    // Counts by the period sent, not by place in the log, since the order of the two requests is
    // not fixed.
    const auto askedFor = [&](const char* period) {
        const auto all = asked();
        return std::count_if(all.begin(), all.end(), [&](const auto& r) {
            return r.queryValue("period") == std::optional<std::string>(period);
        });
    };
    EXPECT_EQ(askedFor("5"), 1);
    EXPECT_EQ(askedFor("2"), 1);
    EXPECT_EQ(card->findChild<QPushButton*>(u"fiduIntracomXml"_s) != nullptr, true);

    // The file without a choice of representative carries none; "own" sends it off.
    card->findChild<QPushButton*>(u"fiduIntracomXml"_s)->click();
    // The `format` key tells the file's request from the loads before it. The save folder is new
    // for each test, so saved.bin can only come from this click.
    ASSERT_TRUE(kvtest::runUntil([&] {
        return asked().back().hasQueryKey("format") && !card->busy() && QFile::exists(folder.filePath(u"saved.bin"_s));
    }));
    EXPECT_FALSE(asked().back().hasQueryKey("representative"));
    auto* mode = card->findChild<SelectField*>(u"fiduIntracomRepresentative"_s);
    ASSERT_NE(mode, nullptr);
    // Emits what the field signals for a choice, so the test need not open its list.
    Q_EMIT mode->changeRequested(u"own"_s);
    // saved.bin is already there from the first download and proves nothing now, so the wait turns
    // on the number of requests instead.
    const std::size_t files = asked().size();
    card->findChild<QPushButton*>(u"fiduIntracomXml"_s)->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return asked().size() > files && !card->busy(); }));
    // "own" is sent as an explicit 0, while no choice at all sends no key: the service can tell
    // the two apart.
    EXPECT_EQ(asked().back().queryValue("representative"), std::optional<std::string>("0"));

    // The last quarter: nothing to file, no table, no total, no file; a null amount reads "-".
    service().forceAnswer(path("/vat-declarations/intracom-listing"),
                          {.status = 200,
                           .body = kv::Json{{"clients", kv::Json::array()},
                                            {"nothing_to_file", true},
                                            {"warnings", {"Aucune facture UE sur la période."}}}},
                          1);
    // The answer has to be forced before this call, because choosing a period asks the service
    // again.
    card->choosePeriod(4);
    ASSERT_TRUE(loaded(card));
    EXPECT_EQ(asked().back().queryValue("period"), std::optional<std::string>("4"));
    EXPECT_NE(card->findChild<QLabel*>(u"fiduIntracomNothing"_s), nullptr);
    // The table and the button must not exist at all; being hidden would not do, as findChild()
    // also finds hidden widgets.
    EXPECT_EQ(card->findChild<QWidget*>(u"fiduIntracomTable"_s), nullptr);
    EXPECT_EQ(card->findChild<QPushButton*>(u"fiduIntracomXml"_s), nullptr);
    EXPECT_TRUE(card->findChildren<FiduKv*>().isEmpty());
    EXPECT_TRUE(labels(card).contains(u"Aucune facture UE sur la période."_s));

    // Covers the three forms an amount takes here: null, an empty text and a number written as
    // text.
    service().forceAnswer(
        path("/vat-declarations/intracom-listing"),
        {.status = 200,
         .body = kv::Json{{"clients",
                           {{{"vat_number", "FR40303265045"}, {"name", "A"}, {"code", "L"}, {"amount", nullptr}},
                            {{"vat_number", "LU20165772"}, {"name", "B"}, {"code", "T"}, {"amount", ""}},
                            {{"vat_number", "NL859048310B01"}, {"name", "C"}, {"code", "S"}, {"amount", "1250.5"}}}},
                          {"total", 1250.5}}},
        1);
    card->choosePeriod(1);
    ASSERT_TRUE(loaded(card));
    QStringList amounts;
    // The grouping mark is the locale's narrow space.
    for (QLabel* l : card->findChildren<QLabel*>(u"fiduIntracomAmount"_s))
        amounts << l->text().remove(QChar(0x202F)).remove(QChar(0x00A0)).remove(u' ');
    // Null and empty both read as "-", and "1250.5" gets a second decimal and a comma. With its
    // grouping mark removed, "1 250,50" compares as "1250,50".
    EXPECT_EQ(amounts, (QStringList{u"-"_s, u"-"_s, u"1250,50"_s}));
    EXPECT_TRUE(labels(card).contains(u"T : triangulaire"_s));
}

TEST_F(VatFiduCardsTest, AReadBackFromBytesLeavesNoFileOnceAnotherIsReadOrTheCardIsGone)
{
    auto* card = show(new IntervatRereadCard(*api, company));
    const QByteArray xml = "<?xml version=\"1.0\"?>\n<VATConsignment><Representative/></VATConsignment>\n";
    // The pick has bytes but no path, so the card writes a file of its own, whose place ownCopy()
    // gives.
    launch(card->send(PickedFile{.name = u"lot_janvier.xml"_s, .path = {}, .bytes = xml}), u"t"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return card->answer().has_value() && !card->busy(); }));
    const QString first = card->ownCopy();
    ASSERT_FALSE(first.isEmpty());
    EXPECT_TRUE(QFile::exists(first));
    launch(card->send(PickedFile{.name = u"lot_fevrier.xml"_s, .path = {}, .bytes = xml}), u"t"_s);
    // The first answer may still be held at this point, so busy() is what makes this wait cover
    // the second reading.
    ASSERT_TRUE(kvtest::runUntil([&] { return card->answer().has_value() && !card->busy(); }));
    const QString second = card->ownCopy();
    EXPECT_FALSE(QFile::exists(first));
    EXPECT_TRUE(QFile::exists(second));
    // Deleted directly and checked on the next line without running events, so the file has to go
    // in the destructor itself. Qt takes a deleted child out of its parent, so the window will not
    // delete the card again.
    delete card;
    EXPECT_FALSE(QFile::exists(second));
}

TEST_F(VatFiduCardsTest, AReadBackShowsTheSchemaErrorsAndTheRegeneratedFileSendsTheFlagTickedThen)
{
    // Kept apart from `folder`, so the file that is picked and the file that is saved cannot be
    // confused.
    QTemporaryDir files;
    const QString picked = files.filePath(u"declaration_autre_logiciel.xml"_s);
    {
        // The inner scope closes the file, which flushes it to disk before the card reads it.
        QFile out(picked);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("<?xml version=\"1.0\"?>\n<VATConsignment><Representative/></VATConsignment>\n");
    }
    auto* card = show(new IntervatRereadCard(*api, company));
    // Nothing picked: nothing asked.
    desktop.picked = std::nullopt;
    launch(card->pick(), u"t"_s);
    // A cancelled pick leaves no answer to wait for, so the test counts the calls to the file
    // chooser. Draining events afterwards gives a wrongly sent request the chance to show up.
    ASSERT_TRUE(kvtest::runUntil([&] { return desktop.pickedWith.size() == 1; }));
    kvtest::drainEvents();
    EXPECT_TRUE(service().requestsTo(path("/intervat/regenerate")).empty());

    desktop.picked = QStringList{picked};
    launch(card->pick(), u"t"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return card->answer().has_value() && !card->busy(); }));
    kvtest::drainEvents();
    auto* schema = card->findChild<FiduKv*>(u"fiduRereadSchema"_s);
    ASSERT_NE(schema, nullptr);
    EXPECT_EQ(schema->value(), u"2 erreurs"_s);
    auto* errors = card->findChild<FiduWarnings*>(u"fiduErrors"_s);
    ASSERT_NE(errors, nullptr);
    EXPECT_EQ(errors->messages().size(), 2);
    EXPECT_TRUE(labels(card).contains(u"Déclaration périodique"_s));
    auto sent = service().requestsTo(path("/intervat/regenerate"));
    ASSERT_EQ(sent.size(), 1u);
    // Reads the flag from the parts of the request's body. A missing part gives an empty text, so
    // the checks below also tell a flag that was not sent from one sent as "0".
    const auto flag = [](const kvts::LoggedRequest& r) {
        for (const auto& part : r.parts)
            if (part.name == "keep_self_representative")
                return part.content;
        return std::string();
    };
    EXPECT_EQ(flag(sent.back()), "0");

    // A cancelled pick keeps the file and its answer.
    desktop.picked = std::nullopt;
    launch(card->pick(), u"t"_s);
    // Third call to the chooser: the first was cancelled, the second gave the file, and this one
    // is cancelled again.
    ASSERT_TRUE(kvtest::runUntil([&] { return desktop.pickedWith.size() == 3; }));
    kvtest::drainEvents();
    EXPECT_TRUE(card->answer().has_value());
    EXPECT_NE(card->findChild<QPushButton*>(u"fiduRereadRegenerate"_s), nullptr);

    // Ticked after the read-back: the regeneration sends it, with the same file, and saves.
    card->findChild<QCheckBox*>(u"fiduRereadKeepSelf"_s)->setChecked(true);
    card->findChild<QPushButton*>(u"fiduRereadRegenerate"_s)->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return QFile::exists(folder.filePath(u"saved.bin"_s)) && !card->busy(); }));
    sent = service().requestsTo(path("/intervat/regenerate"));
    // Reading back and regenerating use the same path, so two requests in all also show that the
    // cancelled pick sent none.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent.back().queryValue("format"), std::optional<std::string>("xml"));
    EXPECT_EQ(flag(sent.back()), "1");
}

TEST_F(VatFiduCardsTest, TheBetaBannerSaysItsDefaultTextAndAFailureGoesRed)
{
    auto* banner = show(new BetaOfficialBanner);
    EXPECT_EQ(banner->objectName(), u"beta-official-banner"_s);
    EXPECT_TRUE(banner->text().startsWith(u"Ce fichier respecte le schéma officiel"_s));
    // Passes the failure as an exception pointer, the way a catch block would hand it over. The
    // bar must show the exception's own message, and it is looked up from the same widget that was
    // given to fiduError().
    fiduError(banner, std::make_exception_ptr(ApiException(u"Refusé par le service."_s)));
    ASSERT_NE(MessageBar::current(banner), nullptr);
    EXPECT_EQ(MessageBar::current(banner)->text(), u"Refusé par le service."_s);
    EXPECT_EQ(MessageBar::current(banner)->colour(), kErrorBarColour);
}

} // namespace
