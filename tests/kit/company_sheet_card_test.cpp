// The company sheet card: what it shows of a sheet, its refresh (and a refresh whose reload
// fails), the phone lines, and the establishments of a large register answer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "kit/controls/company_sheet_card.h"
#include "kit/controls/message_bar.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "services/api_exception.h"
#include "support/screen_theme.h"
#include "support/wait.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// Goes through the same fromJson that reads a service answer, so the tests cover the parsing as
// well as the card.
SheetResponse answerOf(const char* json) { return SheetResponse::fromJson(Json::parse(json)); }

// A full sheet but for its establishments, which are left out so that the card has to say there
// are none. The second activity code has no classification, and the main code is named separately
// from the list.
const char* const kFull = R"({"sheet_at": "2026-03-01T10:00:00Z", "map": {"query": "Bruxelles",
    "google_url": "https://maps.google.com/?q=x"}, "sheet": {
    "name": "ACME SA", "commercial_name": "Acme Shop", "status": {"code": "AC", "label": "Active", "active": true},
    "enterprise_number": "0123456749", "enterprise_number_formatted": "0123.456.749",
    "legal_form_label": "SRL", "legal_form_code": "014", "start_date": "2012-09-14",
    "address": {"street": "Rue Haute", "house_number": "12", "postal_code": "1000", "city": "Bruxelles"},
    "contacts": {"phone": "+32 2 555 01 00", "website": "www.acme.be"},
    "nace_codes": [{"code": "62010", "classification": "SECO"}, {"code": "70220"}], "main_nace_code": "62010",
    "peppol": {"id": "0208:0123456749", "active": true}, "source": "companysearch"}})";

// Each test gives show() a load function in place of the service and then looks parts up by object
// name. The window owns the card, so a card pointer is good only until the next show() or
// TearDown.
class CompanySheetCardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppLocale::instance().code.set(u"en"_s);
        useTheme(u"papier"_s);
    }
    void TearDown() override
    {
        // The window goes first, so that work still queued runs with the card already gone, and
        // inside the test that caused it.
        window.reset();
        kvtest::drainEvents();
    }
    CompanySheetCard* show(CompanySheetCard::Load load, int width = 1000)
    {
        // Replacing the window destroys the one before it together with its card.
        window = std::make_unique<QWidget>();
        window->resize(width, 800);
        auto* column = new QVBoxLayout(window.get());
        auto* card = new CompanySheetCard(std::move(load), {.zone = u"Europe/Brussels"_s, .embedded = false});
        column->addWidget(card);
        // The stretch takes the spare height, so the card keeps its own.
        column->addStretch(1);
        window->show();
        // The first load runs as a coroutine, so the card is handed back only when it is over,
        // whether it brought a sheet or failed.
        EXPECT_TRUE(kvtest::runUntil([card] { return !card->isLoading(); }));
        kvtest::drainEvents();
        return card;
    }
    template <typename T>
    T* newest(CompanySheetCard* card, const QString& name)
    {
        // When several children share the name, for instance while old content is still waiting to
        // be deleted beside the new, the last one found is taken. Null when there is none.
        const QList<T*> all = card->findChildren<T*>(name);
        return all.isEmpty() ? nullptr : all.last();
    }
    std::unique_ptr<QWidget> window;
};

TEST_F(CompanySheetCardTest, StatusTexts)
{
    // The status may come as a bare text or as an object. Known codes and words get the
    // application's own text ("ST" is stopped, "Actif" is active), an unknown word such as
    // "Faillite" is shown as it came, and no status gives an empty text.
    const struct {
        const char* json;
        QString shown;
    } cases[] = {
        {R"({"status": "ST"})", Strings::of(u"sheet.status.stopped"_s)},
        {R"({"status": {"code": "ST", "label": "Stopped"}})", Strings::of(u"sheet.status.stopped"_s)},
        // An explicit flag wins over the words.
        {R"({"status": {"code": "ST", "label": "Stopped", "active": true}})", Strings::of(u"sheet.status.active"_s)},
        {R"({"status": "Actif"})", Strings::of(u"sheet.status.active"_s)},
        {R"({"status": "Faillite"})", u"Faillite"_s},
        {R"({})", QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompanySheetCard::statusText(CompanySheet::fromJson(Json::parse(c.json))), c.shown) << c.json;
}

TEST_F(CompanySheetCardTest, ShowsTheSheetAndWhenItWasFetched)
{
    CompanySheetCard* card = show([]() -> QCoro::Task<SheetResponse> { co_return answerOf(kFull); });
    EXPECT_EQ(newest<QLabel>(card, u"sheetName"_s)->text(), u"ACME SA");
    EXPECT_EQ(newest<QLabel>(card, u"sheetLegalForm"_s)->text(), u"SRL (014)");
    // The formatted number of the answer is shown, not the bare digits that come beside it.
    EXPECT_EQ(newest<QLabel>(card, u"sheetEnterpriseNumber"_s)->text(), u"0123.456.749");
    EXPECT_EQ(newest<QLabel>(card, u"sheetAddress"_s)->text(), u"Rue Haute 12\n1000 Bruxelles");
    EXPECT_EQ(newest<QLabel>(card, u"sheetOtherNames"_s)->text(), u"Acme Shop");
    // A code that is the main code is drawn as main, whatever its class says.
    EXPECT_EQ(card->findChildren<QWidget*>(u"naceMain"_s).size(), 1);
    // 11:00 in Brussels.
    EXPECT_TRUE(newest<QLabel>(card, u"sheetUpdated"_s)->text().contains(u"01/03/2026 11:00"_s))
        << newest<QLabel>(card, u"sheetUpdated"_s)->text().toStdString();
    EXPECT_EQ(card->refreshButton(), nullptr); // nobody offered a refresh
    EXPECT_NE(newest<QWidget>(card, u"sheetEstablishmentsNone"_s), nullptr);
}

TEST_F(CompanySheetCardTest, AnAnswerWithoutSheetStillSaysWhen)
{
    // The sheet is an empty object but the date is there: the card must show its empty notice and
    // still say when the answer was fetched.
    CompanySheetCard* card =
        show([]() -> QCoro::Task<SheetResponse> { co_return answerOf(R"({"sheet": {}, "sheet_at": "2026-03-01"})"); });
    EXPECT_NE(newest<QWidget>(card, u"sheetEmpty"_s), nullptr);
    EXPECT_NE(newest<QLabel>(card, u"sheetUpdated"_s), nullptr);
}

TEST_F(CompanySheetCardTest, ARefreshWhoseReloadFailsSaysSo)
{
    int loads = 0;
    // The first load gives the sheet and the second throws, so only the reload after the refresh
    // fails.
    CompanySheetCard* card = show([&loads]() -> QCoro::Task<SheetResponse> {
        if (++loads > 1)
            throw ApiException(u"The register cannot be reached."_s, 503);
        co_return answerOf(kFull);
    });
    int refreshes = 0;
    // The refresh itself succeeds; the error shown below can come only from the load that follows
    // it.
    card->setRefresh([&refreshes]() -> QCoro::Task<void> {
        ++refreshes;
        co_return;
    });
    kvtest::drainEvents();
    ASSERT_NE(card->refreshButton(), nullptr);
    ASSERT_TRUE(card->refreshButton()->isEnabled());
    card->refreshButton()->click();
    // Waits for both, since the end of the refresh and its message need not come in the same turn
    // of the event loop.
    ASSERT_TRUE(kvtest::runUntil([card] { return !card->isRefreshing() && MessageBar::current(card); }));
    kvtest::drainEvents();
    // A failed reload must not make the card ask for the refresh again.
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(MessageBar::current(card)->text(), u"The register cannot be reached.");
    // The sheet shown stays, without the failure notice of a first load.
    EXPECT_EQ(newest<QLabel>(card, u"sheetName"_s)->text(), u"ACME SA");
    EXPECT_EQ(newest<QWidget>(card, u"sheetError"_s), nullptr);
}

TEST_F(CompanySheetCardTest, ARefreshThatWorksSaysRefreshed)
{
    CompanySheetCard* card = show([]() -> QCoro::Task<SheetResponse> { co_return answerOf(kFull); });
    card->setRefresh([]() -> QCoro::Task<void> { co_return; });
    kvtest::drainEvents();
    card->refreshButton()->click();
    ASSERT_TRUE(kvtest::runUntil([card] { return !card->isRefreshing() && MessageBar::current(card); }));
    EXPECT_EQ(MessageBar::current(card)->text(), Strings::of(u"sheet.refreshed"_s));
}

TEST_F(CompanySheetCardTest, APhoneLineCopiesTheNumber)
{
    CompanySheetCard* card = show([]() -> QCoro::Task<SheetResponse> { co_return answerOf(kFull); });
    // Emptied first, so that a number left by an earlier copy can't pass for this one.
    QApplication::clipboard()->clear();
    newest<QPushButton>(card, u"sheetPhone"_s)->click();
    EXPECT_EQ(QApplication::clipboard()->text(), u"+32 2 555 01 00");
    ASSERT_NE(MessageBar::current(card), nullptr);
    EXPECT_EQ(MessageBar::current(card)->text(), Strings::of(u"sheet.link_copied"_s));
}

TEST_F(CompanySheetCardTest, ThousandsOfEstablishmentsAreListedOnlyWhenOpened)
{
    // The full sheet has no establishments key; the first push_back creates the array.
    Json body = Json::parse(kFull);
    for (int n = 0; n < 2000; ++n)
        body["sheet"]["establishments"].push_back({{"number", "2." + std::to_string(n)}, {"name", "Shop"}});
    const SheetResponse answer = SheetResponse::fromJson(body);
    // The captured answer is constant, so each load returns a copy of its own and the function can
    // be called again.
    CompanySheetCard* card = show([answer]() -> QCoro::Task<SheetResponse> { co_return SheetResponse(answer); });
    auto* toggle = newest<QToolButton>(card, u"sheetEstablishments"_s);
    ASSERT_NE(toggle, nullptr);
    EXPECT_TRUE(toggle->text().contains(u"2000"_s));
    // Before the click the card only counts the establishments; the list widget isn't there yet,
    // which keeps a large answer cheap to show.
    EXPECT_EQ(card->findChild<QListView*>(u"sheetEstablishmentList"_s), nullptr);
    toggle->click();
    auto* list = card->findChild<QListView*>(u"sheetEstablishmentList"_s);
    ASSERT_NE(list, nullptr);
    // The rows are counted in the model: the view draws from it and needs no widget for each
    // establishment.
    EXPECT_EQ(list->model()->rowCount(), 2000);
}

// A sheet naming far more activities than a register holds shows its first chips and counts
// the rest.
TEST_F(CompanySheetCardTest, ManyActivityCodesShowTheFirstChipsAndCountTheRest)
{
    Json body = Json::parse(kFull);
    // The two codes of the full sheet are removed first, so that exactly 500 remain, from 10000 to
    // 10499. The main code 62010 is not among them.
    body["sheet"]["nace_codes"] = Json::array();
    for (int n = 0; n < 500; ++n)
        body["sheet"]["nace_codes"].push_back({{"code", std::to_string(10000 + n)}, {"label", "Activity"}});
    const SheetResponse answer = SheetResponse::fromJson(body);
    CompanySheetCard* card = show([answer]() -> QCoro::Task<SheetResponse> { co_return SheetResponse(answer); });
    auto* chips = newest<QWidget>(card, u"sheetNace"_s);
    ASSERT_NE(chips, nullptr);
    // Main and plain chips have different names, so both are added up: 40 are shown and 500 - 40 =
    // 460 are counted in the label below.
    EXPECT_EQ(chips->findChildren<QWidget*>(u"naceChip"_s).size() + chips->findChildren<QWidget*>(u"naceMain"_s).size(),
              40);
    auto* more = chips->findChild<QLabel*>(u"sheetNaceMore"_s);
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(more->text(), u"and 460 more codes"_s);
}

TEST_F(CompanySheetCardTest, Pictures)
{
    if (shotDir().isEmpty())
        GTEST_SKIP() << "KV_SHOT_DIR is not set";
    QDir().mkpath(shotDir());
    for (const QString& theme : {u"papier"_s, u"encre"_s}) {
        useTheme(theme);
        // Each theme is pictured wide and narrow, so a layout that breaks at one width can be
        // seen.
        for (const int width : {1000, 719}) {
            CompanySheetCard* card = show([]() -> QCoro::Task<SheetResponse> { co_return answerOf(kFull); }, width);
            card->setRefresh([]() -> QCoro::Task<void> { co_return; });
            kvtest::drainEvents();
            // Width and theme are part of the name, as in company_sheet_card_719_encre.png, so the
            // four pictures don't overwrite one another.
            kvtest::savePicture(window->grab(), shotDir() + u"/company_sheet_card_"_s + QString::number(width) + u"_"_s
                                                    + theme + u".png"_s);
        }
    }
}

} // namespace
