// The CODA and card-statement cards against the test service: the files of a year in month bands,
// a file not held and a PDF not rendered yet, the raw file and the period ZIP byte for byte, the
// generation's answers, and the card statements filtered by card with their lines fetched once.
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStyleHints>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <algorithm>

#include <zip.h>

#include "features/bank/ui/bank_cards.h"
#include "features/bank/ui/bank_chip.h"
#include "kit/controls/segmented_control.h"
#include "kit/fields/date_range_picker.h"
#include "kit/icons/icon.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "services/endpoints/bank.h"
#include "session/session.h"
#include "support/fake_clock.h"
#include "support/memory_secret_store.h"
#include "support/navigator_window.h"
#include "support/run_task.h"
#include "support/screen_theme.h"
#include "support/test_service_fixture.h"
#include "support/wait.h"
#include "util/doc_selection.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// SHA-256 of tools/test-service/data/coda/sample-2-movements.cod and sample-5-movements.cod.
const QByteArray kCardsSample2Sha = "23f085cd998d2305f05335d67169db3eb45b3b42fa1e7c3e3395940d197af564";
const QByteArray kCardsSample5Sha = "7c48b9780aba233ef743c31268c652c0455624fbbc2c69f8f7d2bb5837075178";

// Gives lowercase hex, the form the two constants above are written in, so the results compare
// directly as byte arrays.
QByteArray cardsSha(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// Stands in for the page that normally hosts the cards. It answers what the cards ask with fixed
// or injected values and records what they report back, so a test can read the effects without a
// real page around them.
class CardsHost : public BankCardsHost {
public:
    CardsHost(ApiClient& api, QString token) : m_api(api), m_token(std::move(token)) {}
    ApiClient& api() override { return m_api; }
    DossierToken companyToken() const override { return DossierToken{m_token}; }
    QString vatRegime() const override { return u"quarterly"_s; }
    DocSelection& selection() override { return m_selection; }
    // With no range chosen by the host, the periods seen in these tests come from the reloads, the
    // export dialog and the session.
    std::optional<BankDateSpan> chosenRange() const override { return std::nullopt; }
    void refreshSelectable() override { ++refreshes; }
    void showSnack(const QString& text, bool error) override { snacks.push_back({text, error}); }
    // The factory comes from the fake clock, so a held press makes no progress in real time; a
    // test moves it on with clock.advance().
    TickerFactory holdTickers() const override { return clock.factory(); }
    Session* session() const override { return signedIn; }

    // Not owned. It stays null unless a test points it at a session of its own, and that test must
    // set it back to null before the session is destroyed, because the widgets outlive the test
    // body.
    Session* signedIn = nullptr;
    // The rows' long presses are timed on it.
    mutable kvtest::FakeClock clock;

    // Each entry is the message and whether it was shown as an error. Tests wait for an entry to
    // appear, then compare both parts.
    std::vector<std::pair<QString, bool>> snacks;
    int refreshes = 0;

private:
    ApiClient& m_api;
    QString m_token;
    DocSelection m_selection;
};

// Builds both cards on one page in a navigator window, over real requests to the test service. The
// two state objects load through coroutines supplied here, and the widgets read those states and
// the host by reference, so the states and the host have to outlive the window.
class BankCardsFixture : public kvtest::TestServiceTest {
protected:
    void SetUp() override
    {
        // The expected titles, snacks and month names below are French, so the language is fixed
        // before any widget is built.
        AppLocale::instance().code.set(u"fr"_s);
        api =
            std::make_unique<ApiClient>(ApiClient::dioFor(baseUrl().chopped(3)), prefs, store, identity, adminToken());
        nav = kvtest::showNavigatorWindow(window, QSize(1500, 900));
        host = std::make_unique<CardsHost>(*api, token());
        // The query is taken by value so that it lives in the coroutine's own frame across the
        // co_await; a reference could dangle once the caller has returned. Note the argument order
        // of codaFiles: the journal goes between the two dates.
        coda = std::make_unique<CodaFilesState>([this](CodaQuery q) -> QCoro::Task<PagedResult<CodaFile>> {
            PagedResult<CodaFile> page =
                co_await api->bank().codaFiles(DossierToken{token()}, q.from, q.journalId, q.to);
            co_return page;
        });
        // Two loaders: one for the list of a period, one for a single statement with its lines.
        // The split is what lets a test count how often lines are asked for.
        cards = std::make_unique<CardStatementsState>(
            [this](QDate from, QDate to) -> QCoro::Task<CardStatementsResult> {
                CardStatementsResult r = co_await api->bank().cardStatements(DossierToken{token()}, from, to);
                co_return r;
            },
            [this](std::int64_t id) -> QCoro::Task<CardStatement> {
                // Recorded before the request is awaited, so the count covers requests made,
                // whether or not they succeed.
                detailCalls.push_back(id);
                CardStatement s = co_await api->bank().cardStatement(DossierToken{token()}, id);
                co_return s;
            });
        page = new QWidget;
        auto* column = new QVBoxLayout(page);
        column->addWidget(makeCodaFilesCard(*coda, *host, page));
        column->addWidget(makeCardStatementsCard(*cards, *host, page));
        // The stretch takes the spare height, so the cards stay at the top of the page instead of
        // being spread over it.
        column->addStretch(1);
        nav->open(RouteKind::page, page, {});
        // Ends the opening transition at once, so that clicks and measurements in the tests meet
        // the page at its final place.
        nav->finishAnimations();
    }
    // The window goes first, while the host and the states are still alive. Left to the members'
    // own destruction, which runs in reverse order of declaration, the states and the host would
    // go before the widgets that refer to them.
    void TearDown() override
    {
        window.reset();
        kvtest::drainEvents();
    }
    // The second dossier holds the CODA samples and the second card.
    QString token() const { return QString::fromStdString(seed().dossiers.at(1).publicToken); }
    // Waits until no request is in flight, then lets the widgets take in the answers. One round is
    // not enough: handling an answer can start another request, as when a reload of the card
    // statements asks again for the lines of an expanded one. Three rounds cover such chains.
    void settle()
    {
        for (int i = 0; i < 3; ++i) {
            kvtest::runUntil([&] { return api->httpClient()->inFlight() == 0; });
            kvtest::drainEvents();
        }
    }
    // The pointer leads into the state's own list, so it must not be used after the next reload;
    // copy the id first when it is needed later. Null when no file has that name.
    const CodaFile* codaNamed(const QString& name)
    {
        for (const CodaFile& f : coda->files())
            if (f.filename == name)
                return &f;
        return nullptr;
    }
    // Polls for the widget because the cards make their children again when the state changes, and
    // the new one may not exist yet. For the same reason a pointer obtained here may go stale
    // after a change, so ask again by name. Null when the wait ends without a match.
    template <typename T>
    T* named(const QString& name)
    {
        T* found = nullptr;
        kvtest::runUntil([&] { return (found = page->findChild<T*>(name)) != nullptr; });
        return found;
    }

    // The order of declaration matters here: identity is built from store and prefs, and the
    // client is given all three, so they are created before it and destroyed after it.
    kv::Preferences prefs;
    kvtest::MemorySecretStore store;
    DeviceIdentity identity{store, prefs};
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<QWidget> window;
    Navigator* nav = nullptr;
    std::unique_ptr<CardsHost> host;
    std::unique_ptr<CodaFilesState> coda;
    std::unique_ptr<CardStatementsState> cards;
    std::vector<std::int64_t> detailCalls;
    QWidget* page = nullptr;
};

TEST_F(BankCardsFixture, CodaYearShowsBandsUnheldFilesAndUnrenderedPdfs)
{
    coda->reload({QDate(2025, 1, 1), QDate(2025, 12, 31), std::nullopt});
    settle();
    const CodaFile* missing = codaNamed(u"sample-missing.cod"_s);
    ASSERT_NE(missing, nullptr);
    EXPECT_FALSE(missing->hasFile);
    // Copied now because the reload below replaces the list that `missing` points into, while the
    // id is needed again at the end of the test.
    const std::int64_t missingId = missing->id;

    coda->reload({QDate(2015, 1, 1), QDate(2015, 12, 31), std::nullopt});
    settle();
    ASSERT_EQ(coda->files().size(), 2u);
    EXPECT_EQ(coda->total(), 2);
    const CodaFile* two = codaNamed(u"sample-2-movements.cod"_s);
    const CodaFile* five = codaNamed(u"sample-5-movements.cod"_s);
    ASSERT_TRUE(two && five);
    // What records 1 and 8 say.
    EXPECT_EQ(two->statementNumber, 16);
    // Compared as text with two decimals, which checks the exact decimal value without going
    // through a floating-point number.
    EXPECT_EQ(two->closingBalance->toDecimal().toString(2), u"58900.00"_s);
    EXPECT_EQ(two->accountIban, u"BE68539007547034"_s);
    EXPECT_EQ(five->transactionsCount, 5);

    auto* header = named<QWidget>(u"bankCodaHeader"_s);
    // Clicks near the header's corner rather than at its centre, QTest's default. The tests here
    // that use the month bands or the CODA rows click the header first.
    QTest::mouseClick(header, Qt::LeftButton, {}, QPoint(4, 4));
    kvtest::drainEvents();
    auto* title = named<QLabel>(u"bankCodaTitle"_s);
    EXPECT_EQ(title->text(), u"Extraits CODA (2)"_s);
    // Both files fall in the same month, so the year gives a single band with a count of 2, and
    // not one band for each file.
    QStringList bands;
    for (QLabel* band : page->findChildren<QLabel*>(u"codaBand"_s))
        bands << band->text();
    EXPECT_EQ(bands, (QStringList{u"<b>Mars 2015</b>  2"_s}));

    QTest::mouseClick(named<QToolButton>(u"codaPreview_"_s + QString::number(five->id)), Qt::LeftButton);
    // The snack and the end of the busy state are waited for separately, since the message can be
    // seen before the row stops being busy. The `true` below means that a PDF not ready yet is
    // reported as an error.
    ASSERT_TRUE(kvtest::runUntil([&] { return !host->snacks.empty(); }));
    EXPECT_EQ(host->snacks.back(), std::make_pair(u"Le PDF de ce relevé n'est pas encore disponible."_s, true));
    ASSERT_TRUE(kvtest::runUntil([&] { return !coda->busyId(); }));
    EXPECT_GE(host->refreshes, 1);

    // A file the service lists but does not hold can be neither previewed nor downloaded.
    coda->reload({QDate(2025, 1, 1), QDate(2025, 12, 31), std::nullopt});
    settle();
    EXPECT_FALSE(named<QToolButton>(u"codaPreview_"_s + QString::number(missingId))->isEnabled());
    EXPECT_FALSE(named<QToolButton>(u"codaDownload_"_s + QString::number(missingId))->isEnabled());
}

TEST_F(BankCardsFixture, RawFilesAndThePeriodZipAreTheSamplesByteForByte)
{
    coda->reload({QDate(2015, 1, 1), QDate(2015, 12, 31), std::nullopt});
    settle();
    const CodaFile* two = codaNamed(u"sample-2-movements.cod"_s);
    ASSERT_NE(two, nullptr);
    // kvtest::run drives the coroutine to its end, so the result can be read on the next line like
    // that of a plain call.
    auto raw = kvtest::run(api->bank().downloadCodaFile(DossierToken{token()}, two->id));
    ASSERT_TRUE(raw.value);
    EXPECT_EQ(cardsSha(*raw.value), kCardsSample2Sha);

    auto zipped =
        kvtest::run(api->bank().downloadCodaZip(DossierToken{token()}, QDate(2015, 1, 1), QDate(2015, 12, 31)));
    ASSERT_TRUE(zipped.value);
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer. It reads straight from the bytes in
    // `zipped.value`, without a copy, so those bytes must stay alive and unchanged until the
    // archive is closed.
    zip_source_t* source =
        zip_source_buffer_create(zipped.value->constData(), static_cast<zip_uint64_t>(zipped.value->size()), 0, &error);
    // ZIP_CHECKCONS adds consistency checks on opening, so an archive whose headers disagree gives
    // a null pointer here rather than odd entries later.
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    ASSERT_NE(archive, nullptr);
    std::map<QString, QByteArray> shas;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat);
        // The size is the uncompressed one, so the buffer holds the whole entry. It starts as
        // zeros: a short read would leave some of them in place and the hash would differ.
        QByteArray data(static_cast<qsizetype>(stat.size), '\0');
        zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        zip_fread(file, data.data(), stat.size);
        zip_fclose(file);
        // Keyed by name, so the comparison does not depend on the order of the entries in the
        // archive, yet an entry missing or added still makes it fail.
        shas[QString::fromUtf8(stat.name)] = cardsSha(data);
    }
    // Closing also releases the source, which the archive took over when it was opened.
    zip_close(archive);
    const std::map<QString, QByteArray> want{{u"sample-2-movements.cod"_s, kCardsSample2Sha},
                                             {u"sample-5-movements.cod"_s, kCardsSample5Sha}};
    EXPECT_EQ(shas, want);
}

TEST_F(BankCardsFixture, TheExportDialogOffersAgainThePeriodLastChosenInTheSession)
{
    coda->reload({QDate(2015, 1, 1), QDate(2015, 12, 31), std::nullopt});
    settle();
    // The session lives on this test's stack, while the host keeps a bare pointer to it. The test
    // sets that pointer back to null before it ends, so nothing reaches the session during
    // TearDown.
    Session session(*api);
    host->signedIn = &session;
    // Opens the dialog, answers what its period reads, and leaves it with "Annuler".
    const auto opened = [&](std::optional<DateRange> choose) {
        QTest::mouseClick(named<QPushButton>(u"bankCodaExport"_s), Qt::LeftButton);
        QWidget* dialog = nullptr;
        // Returns a readable text instead of failing here. If the dialog never opens, both first
        // calls give this same text and the EXPECT_NE below fails with it in the message.
        if (!kvtest::runUntil([&] { return (dialog = window->findChild<QWidget*>(u"codaExportDialog"_s)); }))
            return u"(no dialog)"_s;
        // Sends the picker's signal directly, which puts the period in the dialog without going
        // through the calendar.
        if (choose)
            Q_EMIT dialog->findChild<DateRangeButton*>(u"codaExportPeriod"_s)->changeRequested(choose);
        // Read before the cancel click, because the label goes away with the dialog.
        const QString shown = dialog->findChild<QLabel*>(u"codaExportRange"_s)->text();
        dialog->findChild<QAbstractButton*>(u"codaExportCancel"_s)->click();
        // Without this wait, the next call could find the dialog that is still closing and read
        // its period instead of that of a new one.
        kvtest::runUntil([&] { return window->findChild<QWidget*>(u"codaExportDialog"_s) == nullptr; });
        return shown;
    };
    const QString filesSpan = opened(std::nullopt);
    const QString chosen = opened(DateRange{QDate(2015, 4, 1), QDate(2015, 6, 30)});
    EXPECT_NE(chosen, filesSpan);
    // The dialog was left with its cancel button, so the period is remembered as soon as it is
    // chosen and does not need an export to go through.
    EXPECT_EQ(opened(std::nullopt), chosen) << "the period chosen before comes back";

    host->signedIn = nullptr;
    EXPECT_EQ(opened(std::nullopt), filesSpan) << "without a session nothing is remembered";
}

// The forced answers share status 200 and differ in their body. The number 3 is counted, while the
// string "3" and an array holding 3 are both read as nothing generated. None of them is shown as
// an error, and each is followed by one new reading of the list.
TEST_F(BankCardsFixture, GenerationCountsOnlyANumberAndReadsTheListAgain)
{
    coda->reload({QDate(2015, 1, 1), QDate(2015, 12, 31), std::nullopt});
    settle();
    const std::string generate = "/v1/companies/" + token().toStdString() + "/coda/generate";
    const std::string list = "/v1/companies/" + token().toStdString() + "/coda-files";
    const struct {
        Json body;
        QString snack;
    } cases[] = {
        {Json{{"generated", 3}}, u"3 extraits hebdomadaires générés."_s},
        {Json{{"generated", "3"}}, u"Rien à livrer : aucune semaine terminée en attente."_s},
        {Json::array({3}), u"Rien à livrer : aucune semaine terminée en attente."_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body.dump());
        service().forceAnswer(generate, {.status = 200, .body = c.body}, 1);
        // Taken before the click, so that the comparison further down counts the list requests of
        // this case and not those of the cases before it.
        const std::size_t listsBefore = service().requestsTo(list).size();
        // Emptied so that the wait below ends on this case's message and not on one left by the
        // previous case.
        host->snacks.clear();
        QTest::mouseClick(named<QPushButton>(u"bankCodaGenerate"_s), Qt::LeftButton);
        ASSERT_TRUE(kvtest::runUntil([&] { return !host->snacks.empty(); }));
        EXPECT_EQ(host->snacks.back(), std::make_pair(c.snack, false));
        // The message can come before the list has been read again, so the requests are left to
        // finish before they are counted.
        settle();
        EXPECT_EQ(service().requestsTo(list).size(), listsBefore + 1);
        EXPECT_FALSE(coda->generating());
    }
}

TEST_F(BankCardsFixture, CardStatementsFilterByCardAndFetchLinesOnce)
{
    cards->reload(QDate(2025, 1, 1), QDate(2025, 12, 31));
    settle();
    ASSERT_GE(cards->totalCount(), 3);
    auto* filter = named<SegmentedControl>(u"bankCardFilter"_s);
    ASSERT_NE(filter, nullptr);
    ASSERT_EQ(filter->segments().size(), 3); // all cards, Visa, Mastercard
    // The segment's value is the text the state filters by, here the card's last four digits, and
    // not the label on the segment.
    const QVariant mastercard = filter->segments().at(2).value;
    EXPECT_EQ(mastercard.toString(), u"5454"_s);
    Q_EMIT filter->changeRequested(mastercard);
    kvtest::drainEvents();
    // A copy, on purpose: `withFile` and `without` point into this vector, so they stay valid when
    // the state changes.
    const std::vector<CardStatement> shown = cards->shown();
    ASSERT_EQ(shown.size(), 2u);
    // Relies on the seed giving this card one statement with a file and one without. Whichever
    // comes first, the two pointers end up on different entries.
    const CardStatement* withFile = shown[0].hasFile ? &shown[0] : &shown[1];
    const CardStatement* without = shown[0].hasFile ? &shown[1] : &shown[0];
    EXPECT_FALSE(named<QToolButton>(u"cardPdf_"_s + QString::number(without->id))->isEnabled());

    const QString id = QString::number(withFile->id);
    QTest::mouseClick(named<QToolButton>(u"cardExpand_"_s + id), Qt::LeftButton);
    auto* table = named<QTableWidget>(u"cardLines_"_s + id);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rowCount(), 4);
    // One cell holds two lines of text, split by the newline: the statement's own wording, then
    // the merchant with its place and country.
    EXPECT_EQ(table->item(0, 1)->text(), u"LIBRAIRIE\nLibrairie du Parc · Liège · BE"_s);
    // Folds the statement, and the next click unfolds it again. The count stays at 1 because the
    // second unfolding uses the lines already fetched.
    QTest::mouseClick(named<QToolButton>(u"cardExpand_"_s + id), Qt::LeftButton);
    kvtest::drainEvents();
    QTest::mouseClick(named<QToolButton>(u"cardExpand_"_s + id), Qt::LeftButton);
    settle();
    EXPECT_EQ(detailCalls.size(), 1u);

    // A reload asks again for the expanded statement only.
    cards->reload(QDate(2025, 1, 1), QDate(2025, 12, 31));
    settle();
    EXPECT_EQ(detailCalls.size(), 2u);
    EXPECT_NE(named<QTableWidget>(u"cardLines_"_s + id), nullptr);
}

TEST_F(BankCardsFixture, LongPressOnARowSelectsItWithoutItsTap)
{
    // The same interval the platform gives for a press and hold, so the steps of the fake clock
    // below can land exactly one millisecond before it and then on it.
    const std::chrono::milliseconds hold(QGuiApplication::styleHints()->mousePressAndHoldInterval());
    coda->reload({QDate(2015, 1, 1), QDate(2015, 12, 31), std::nullopt});
    cards->reload(QDate(2025, 1, 1), QDate(2025, 12, 31));
    settle();
    QTest::mouseClick(named<QWidget>(u"bankCodaHeader"_s), Qt::LeftButton, {}, QPoint(4, 4));
    settle();
    const CodaFile* two = codaNamed(u"sample-2-movements.cod"_s);
    ASSERT_NE(two, nullptr);
    const std::int64_t statementId = cards->shown().front().id;
    // A tap on a CODA row would ask for this PDF, so an unchanged count of requests to this path
    // shows that the long press did not also act as a tap.
    const std::string pdfs =
        "/v1/companies/" + token().toStdString() + "/coda-files/" + std::to_string(two->id) + "/pdf";
    const struct {
        QString row, key;
        bool moves;
    } cases[] = {
        {u"cardStatementRow_"_s + QString::number(statementId), u"card_statement:"_s + QString::number(statementId),
         false},
        {u"codaRow_"_s + QString::number(two->id), u"coda:"_s + QString::number(two->id), false},
        // Moving away before the interval is over is no long press: the release is a tap.
        {u"cardStatementRow_"_s + QString::number(statementId), u"card_statement:"_s + QString::number(statementId),
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row.toStdString() + (c.moves ? " moving" : ""));
        // A long press leaves its key selected and selection mode on, so both are reset before
        // each case; otherwise the next one would start with a selection.
        host->selection().clear();
        host->selection().setMode(false);
        const bool expandedBefore = cards->isExpanded(statementId);
        const std::size_t pdfsBefore = service().requestsTo(pdfs).size();
        auto* row = named<QWidget>(c.row);
        const QPoint at(row->width() / 2, row->height() / 2);
        QTest::mousePress(row, Qt::LeftButton, {}, at);
        if (c.moves) {
            QTest::mouseMove(row, at + QPoint(40, 0));
            // The clock moves while the button is still down. A timer that the move had failed to
            // stop would therefore fire here, before the release.
            host->clock.advance(5 * hold); // a hold still timed would have fired
            EXPECT_FALSE(host->selection().active());
            QTest::mouseRelease(row, Qt::LeftButton, {}, at + QPoint(40, 0));
            kvtest::drainEvents();
            // The tap toggles the statement, whichever state it was in, so the check is for a
            // change and not for a fixed value.
            EXPECT_NE(cards->isExpanded(statementId), expandedBefore);
            continue;
        }
        // Stops one millisecond short of the interval; the advance of 1 ms further down completes
        // it exactly. Together they pin the limit from both sides.
        host->clock.advance(hold - std::chrono::milliseconds(1));
        EXPECT_FALSE(host->selection().contains(c.key)) << "selected before the hold interval";
        host->clock.advance(std::chrono::milliseconds(1));
        ASSERT_TRUE(host->selection().contains(c.key));
        EXPECT_TRUE(host->selection().selectionMode());
        // Releasing after the selection is the risky moment, since a press and release in place is
        // otherwise a tap. The checks below cover both kinds of row: no statement toggled and no
        // PDF asked for.
        QTest::mouseRelease(row, Qt::LeftButton, {}, at);
        settle();
        EXPECT_EQ(host->selection().selectedKeys(), QStringList{c.key});
        EXPECT_EQ(cards->isExpanded(statementId), expandedBefore);
        EXPECT_EQ(service().requestsTo(pdfs).size(), pdfsBefore);
    }
    settle();
    host->selection().clear();
    host->selection().setMode(false);
}

TEST_F(BankCardsFixture, NarrowCardsWrapChipsAndFilterAndStackCodaRows)
{
    coda->reload({QDate(2015, 1, 1), QDate(2015, 12, 31), std::nullopt});
    cards->reload(QDate(2025, 1, 1), QDate(2025, 12, 31));
    settle();
    QTest::mouseClick(named<QWidget>(u"bankCodaHeader"_s), Qt::LeftButton, {}, QPoint(4, 4));
    settle();
    const CodaFile* two = codaNamed(u"sample-2-movements.cod"_s);
    ASSERT_NE(two, nullptr);
    const QString codaRow = u"codaRow_"_s + QString::number(two->id);
    EXPECT_EQ(named<QWidget>(codaRow)->findChild<QWidget*>(u"codaNarrow"_s), nullptr);

    auto* filter = named<SegmentedControl>(u"bankCardFilter"_s);
    // Both sizes are measured while the filter fits on one line. They serve further down as the
    // width to go below and the height to exceed.
    const int filterWide = filter->sizeHint().width();
    const int oneRow = filter->sizeHint().height();
    window->resize(760, 900);
    QWidget* narrowRow = nullptr;
    // The row is looked up again on each turn because the change of layout replaces the rows; a
    // pointer taken before the resize could be stale.
    ASSERT_TRUE(kvtest::runUntil([&] {
        narrowRow = page->findChild<QWidget*>(codaRow);
        return narrowRow && narrowRow->findChild<QWidget*>(u"codaNarrow"_s);
    })) << "the CODA rows kept their wide columns";
    settle();
    // The narrow row keeps its actions and fits the list without a horizontal scroll.
    EXPECT_TRUE(named<QToolButton>(u"codaPreview_"_s + QString::number(two->id))->isVisible());
    auto* codaList = named<QScrollArea>(u"bankCodaList"_s);
    EXPECT_LE(narrowRow->width(), codaList->viewport()->width());
    EXPECT_FALSE(codaList->horizontalScrollBar()->isVisible());
    // The stacked rows' wrapped texts take less height than they ask for: the list still ends
    // at its last row, with no empty band under it.
    QWidget* rows = codaList->widget();
    int lastBottom = 0;
    // Direct children only, because the geometry of a nested widget is relative to its own parent
    // and could not be compared here. QRect::bottom() is y + height - 1, hence the + 1: a row at y
    // 100 with height 50 gives bottom() 149 and an end of 150.
    for (QWidget* child : rows->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isVisible())
            lastBottom = std::max(lastBottom, child->geometry().bottom() + 1);
    EXPECT_FALSE(codaList->verticalScrollBar()->isVisible());
    EXPECT_LE(codaList->viewport()->height(), lastBottom + 1);

    // Each statement's chips go on to a second line rather than being cut.
    int wrapped = 0;
    for (QWidget* chips : page->findChildren<QWidget*>(u"cardChips"_s)) {
        // Collects the distinct y positions of a statement's chips. Chips on one line share
        // theirs, so {0, 0, 28} gives two values and counts as wrapped, while {0, 0} does not.
        QSet<int> tops;
        for (BankChipWidget* chip : chips->findChildren<BankChipWidget*>()) {
            tops.insert(chip->y());
            EXPECT_FALSE(chip->isCut()) << chip->chip().text.toStdString();
            EXPECT_LE(chip->geometry().right(), chips->width()) << chip->chip().text.toStdString();
        }
        wrapped += tops.size() > 1 ? 1 : 0;
    }
    EXPECT_GE(wrapped, 1);

    // Narrower than the card filter asks: it wraps, every segment whole inside it.
    window->resize(filterWide, 900);
    // The window is now as wide as the filter would like to be, but the filter sits inside the
    // page and gets less. The pointer is renewed on each turn, since the filter can be made again
    // along the way.
    ASSERT_TRUE(kvtest::runUntil([&] {
        filter = page->findChild<SegmentedControl*>(u"bankCardFilter"_s);
        return filter && filter->width() < filterWide;
    }));
    settle();
    EXPECT_GT(filter->height(), oneRow);
    for (int i = 0; i < filter->segments().size(); ++i)
        EXPECT_LE(filter->segmentRect(i).right(), filter->width()) << i;

    // Wide again: the CODA rows take their columns back.
    window->resize(1500, 900);
    EXPECT_TRUE(kvtest::runUntil([&] {
        QWidget* row = page->findChild<QWidget*>(codaRow);
        return row && !row->findChild<QWidget*>(u"codaNarrow"_s);
    }));
}

// Changing the card filter or expanding a statement replaces the widget that has the focus. These
// steps check that the focus passes to the replacement with the same object name.
TEST_F(BankCardsFixture, TheKeyboardKeepsItsPlaceWhenACardIsBuiltAgain)
{
    cards->reload(QDate(2025, 1, 1), QDate(2025, 12, 31));
    settle();
    // A widget reports focus only while its window is the active one, so the window is activated
    // before setFocus().
    QApplication::setActiveWindow(window.get());
    // Right on the filter picks the next card each time: the rebuilt filter keeps the keyboard.
    auto* filter = named<SegmentedControl>(u"bankCardFilter"_s);
    const QVariant visa = filter->segments().at(1).value;
    const QVariant mastercard = filter->segments().at(2).value;
    filter->setFocus();
    ASSERT_TRUE(kvtest::runUntil([&] { return filter->hasFocus(); }));
    // The keyboard starts on the first segment, the one for all cards, so two presses of Right
    // reach segments 1 and 2 in turn.
    for (const QVariant& want : {visa, mastercard}) {
        SCOPED_TRACE(want.toString().toStdString());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        ASSERT_TRUE(kvtest::runUntil([&] { return cards->cardFilter() == want.toString(); }));
        // Same name but a different address from the old filter: this shows that the focus is on
        // the rebuilt widget, and not merely that the old one is still there.
        ASSERT_TRUE(kvtest::runUntil([&] {
            QWidget* focus = QApplication::focusWidget();
            return focus && focus->objectName() == u"bankCardFilter"_s && focus != filter;
        }));
        // The old pointer must not be used for the next turn's comparison, so it is replaced by
        // the filter that now exists.
        filter = named<SegmentedControl>(u"bankCardFilter"_s);
    }
    // Space on a statement's expand button unfolds it and leaves the keyboard on the new button.
    const QString expand = u"cardExpand_"_s + QString::number(cards->shown().front().id);
    QToolButton* button = named<QToolButton>(expand);
    button->setFocus();
    ASSERT_TRUE(kvtest::runUntil([&] { return button->hasFocus(); }));
    QTest::keyClick(button, Qt::Key_Space);
    ASSERT_TRUE(kvtest::runUntil([&] { return cards->isExpanded(cards->shown().front().id); }));
    settle();
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    // Compared by name, because `button` may point to a widget already replaced when the statement
    // unfolded.
    EXPECT_EQ(QApplication::focusWidget()->objectName(), expand);
}

TEST_F(BankCardsFixture, TheKeyboardStaysOnACodaRowThroughItsBusyTurn)
{
    // A preview makes the rows again twice: once as its row turns busy (its button a spinner,
    // the keyboard nowhere to stay) and once as it ends. The keyboard comes back to the row's
    // new button, not to the window's first control.
    coda->reload({QDate(2015, 1, 1), QDate(2015, 12, 31), std::nullopt});
    settle();
    const CodaFile* five = codaNamed(u"sample-5-movements.cod"_s);
    ASSERT_NE(five, nullptr);
    const QString name = u"codaPreview_"_s + QString::number(five->id);
    QTest::mouseClick(named<QWidget>(u"bankCodaHeader"_s), Qt::LeftButton, {}, QPoint(4, 4));
    kvtest::drainEvents();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(kvtest::runUntil([&] { return window->isActiveWindow(); }));
    // A QPointer turns null when its widget is deleted. The last check can then compare it with
    // the focused button without reading a dead object, and it fails if the original button is
    // still the one in focus.
    QPointer<QToolButton> button = named<QToolButton>(name);
    ASSERT_NE(button, nullptr);
    button->setFocus();
    ASSERT_TRUE(kvtest::runUntil([&] { return button->hasFocus(); }));
    // Counted instead of cleared, so the wait below ends on a message that came after the key
    // press.
    const std::size_t snacks = host->snacks.size();
    QTest::keyClick(button, Qt::Key_Space);
    // Both conditions are needed: the message alone could be seen while the row is still busy,
    // before the rows have been made the second time.
    ASSERT_TRUE(kvtest::runUntil([&] { return host->snacks.size() > snacks && !coda->busyId(); }));
    settle();
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(focus->objectName(), name);
    EXPECT_NE(focus, button.data()) << "the rows were not made again";
}

// Three outcomes for the tooltip: a chip shown whole keeps its own tooltip or has none, a cut one
// shows its full label, and a cut one with a tooltip shows the label, then that tooltip on the
// next line.
TEST(BankChips, LabelsShowWholeAtTheirSizeAndACutOneIsInTheTooltip)
{
    AppLocale::instance().code.set(u"fr"_s);
    const QString longLabel = u"Paiement retrouvé pour la facture FAC-2025-000123 de la Librairie du Parc à Liège"_s;
    const struct {
        QString text, icon, tooltip;
        int width; // 0: the chip's own size
        bool cut;
        QString wantTip;
    } cases[] = {
        {u"Tout justifié"_s, u"check_circle"_s, {}, 0, false, {}},
        {u"Débit non lié"_s, u"link_off"_s, {}, 0, false, {}},
        {u"Débité le 05/03"_s, u"account_balance"_s, {}, 0, false, {}},
        {u"12 à justifier"_s, u"help_outline"_s, {}, 0, false, {}},
        {u"Non analysé"_s, u"hourglass_empty"_s, {}, 0, false, {}},
        {u"-1\u202f234,56 €"_s, {}, {}, 0, false, {}},
        {u"Mastercard •••• 5454"_s, u"credit_card"_s, {}, 0, false, {}},
        {u"Paiement retrouvé"_s, u"receipt"_s, u"Paiement retrouvé · Facture"_s, 0, false,
         u"Paiement retrouvé · Facture"_s},
        {longLabel, u"receipt"_s, {}, 0, true, longLabel},
        {longLabel, u"receipt"_s, u"Facture"_s, 0, true, longLabel + u"\nFacture"_s},
        {u"Écart"_s, u"warning_amber"_s, {}, 40, true, u"Écart"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // Built without a parent or layout, so once shown it takes its own preferred size. That is
        // the size the cases with width 0 test.
        BankChipWidget chip(BankChip{c.text, Tone::green, c.icon, c.tooltip, {}});
        chip.show();
        if (c.width > 0)
            chip.resize(c.width, chip.sizeHint().height());
        // The long labels ask for more than this maximum, so they are cut even at the chip's own
        // size. The one squeezed to 40 pixels is cut for lack of room instead.
        EXPECT_LE(chip.width(), BankChipWidget::kDefaultMaxWidth);
        EXPECT_EQ(chip.isCut(), c.cut);
        if (!c.cut) {
            EXPECT_EQ(chip.shownText(), c.text);
        }
        EXPECT_EQ(chip.toolTip(), c.wantTip);
        // Given its room back, a squeezed chip shows its label whole and drops the tooltip.
        if (c.width > 0) {
            // This is checked on the squeezed chip alone: a label cut by the maximum width would
            // stay cut at its preferred size.
            chip.resize(chip.sizeHint());
            EXPECT_FALSE(chip.isCut());
            EXPECT_EQ(chip.toolTip(), c.tooltip);
        }
    }
}

// Writes pictures for the eye and runs only when an output directory is set. The layouts are taken
// in both themes, with waits before each capture so that no half-built state is saved.
TEST_F(BankCardsFixture, PicturesOfTheCardsWithLinesAndTheExportDialog)
{
    const QString dir = shotDir();
    if (dir.isEmpty())
        GTEST_SKIP() << "KV_SHOT_DIR not set";
    QDir().mkpath(dir);
    coda->reload({QDate(2015, 1, 1), QDate(2015, 12, 31), std::nullopt});
    cards->reload(QDate(2025, 1, 1), QDate(2025, 12, 31));
    settle();
    QTest::mouseClick(named<QWidget>(u"bankCodaHeader"_s), Qt::LeftButton, {}, QPoint(4, 4));
    for (const CardStatement& statement : cards->shown())
        if (statement.hasFile) {
            // One statement is enough for the picture. The loop stops right after the click, which
            // changes the state it was reading from.
            QTest::mouseClick(named<QToolButton>(u"cardExpand_"_s + QString::number(statement.id)), Qt::LeftButton);
            break;
        }
    settle();
    for (const QString& theme : {u"papier"_s, u"encre"_s}) {
        useTheme(theme);
        kvtest::drainEvents();
        EXPECT_TRUE(kvtest::savePicture(window->grab(), dir + u"/bank-cards-"_s + theme + u".png"_s));
    }
    // A narrow window: the CODA rows stacked, the filter and the chips on further lines.
    window->resize(760, 900);
    ASSERT_TRUE(kvtest::runUntil([&] { return page->findChild<QWidget*>(u"codaNarrow"_s) != nullptr; }));
    settle();
    for (const QString& theme : {u"papier"_s, u"encre"_s}) {
        useTheme(theme);
        kvtest::drainEvents();
        EXPECT_TRUE(kvtest::savePicture(window->grab(), dir + u"/bank-cards-narrow-"_s + theme + u".png"_s));
    }
    window->resize(1500, 900);
    settle();

    QTest::mouseClick(named<QPushButton>(u"bankCodaExport"_s), Qt::LeftButton);
    QWidget* dialog = nullptr;
    ASSERT_TRUE(kvtest::runUntil([&] { return (dialog = window->findChild<QWidget*>(u"codaExportDialog"_s)); }));
    settle();
    // Ends the dialog's opening animation, so the pictures show it at rest.
    nav->finishAnimations();
    for (const QString& theme : {u"papier"_s, u"encre"_s}) {
        useTheme(theme);
        kvtest::drainEvents();
        EXPECT_TRUE(kvtest::savePicture(window->grab(), dir + u"/bank-coda-export-"_s + theme + u".png"_s));
    }
    // The loop leaves the second theme on, so the first one is put back before the test ends.
    useTheme(u"papier"_s);
    QAbstractButton* cancel = nullptr;
    ASSERT_TRUE(
        kvtest::runUntil([&] { return (cancel = dialog->findChild<QAbstractButton*>(u"codaExportCancel"_s)); }));
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_TRUE(kvtest::runUntil([&] { return window->findChild<QWidget*>(u"codaExportDialog"_s) == nullptr; }));
}

// A codepoint of 0 stands for a name the icon lookup does not know. The list is kept by hand: a
// new icon drawn by the cards has to be added here to be checked.
TEST(BankCardsIcons, EveryIconTheCardsDrawIsInTheFont)
{
    for (const char16_t* name :
         {u"credit_card", u"link_off", u"account_balance", u"warning_amber", u"help_outline", u"check_circle",
          u"hourglass_empty", u"receipt", u"attach_file", u"label", u"picture_as_pdf", u"download", u"visibility",
          u"expand_less", u"expand_more", u"description", u"check_box", u"check_box_outline_blank"})
        EXPECT_NE(iconCodepoint(QStringView(name)), 0) << QString::fromUtf16(name).toStdString();
}

} // namespace
