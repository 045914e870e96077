// The bank side of a dossier against the test service: statement lines with their matching
// proposals, booking and setting aside, the CODA files (list, PDF, raw file, ZIP, generation)
// and the card statements. The single-file downloads carry the offline layer's key.
#include "services/answer_failures.h"
#include "services/call_table.h"
#include "services/endpoints/bank.h"

using namespace Qt::StringLiterals;
using namespace calltable;
using namespace answerfailures;
using kv::ApiClient;
using kv::ApiClientBank;
using kv::Decimal;

namespace {

// Ids of the seeded dossier that the table's rows use. The test fills it once and the rows capture
// it by value, so a row can rely on the ids but not on the state behind them: a line that is
// pending at the start is booked further down.
struct Bank {
    std::string path; // "/v1/companies/<token>"
    std::int64_t highLine = 0;
    std::int64_t mediumLine = 0;
    // The line that the rows set aside, bring back, book and then try to book again, in that
    // order. Its status therefore depends on how far the table has run.
    std::int64_t looseLine = 0;
    std::int64_t journal = 0;
    std::int64_t codaFile = 0;
    std::int64_t card = 0;
    std::int64_t account = 0;
    std::int64_t supplier = 0;
};

// Fixture for the bank rows. prepare() is protected rather than private because TEST_F puts the
// test body in a class derived from this one.
class ApiClientBankTest : public CallTableTest {
protected:
    // Picks the ids out of the seeded books by position: the three bank lines are taken as high,
    // medium and loose, in that order. Reordering the seed would hand the rows other lines without
    // any compile error.
    Bank prepare()
    {
        const auto d = books();
        // An EXPECT and not an ASSERT, because the fatal macros of GoogleTest return nothing and
        // this function has to return a Bank. The check is still useful: with a fourth line in the
        // seed, the at() calls would succeed and only this line would report the change.
        EXPECT_EQ(d.bankTransactions.size(), 3u);
        return Bank{.path = d.path(),
                    .highLine = d.bankTransactions.at(0),
                    .mediumLine = d.bankTransactions.at(1),
                    .looseLine = d.bankTransactions.at(2),
                    .journal = d.financialJournal,
                    .codaFile = d.codaFiles.at(0),
                    .card = d.cardStatements.at(0),
                    .account = d.chargeAccount,
                    .supplier = d.firstSupplier};
    }
};

// The download key the offline layer gets: that of the request's own path, without "/v1".
void expectKeptOffline(CallContext& c, const std::string& path)
{
    // Fatal, because front() on an empty list is undefined. In this plain void function the ASSERT
    // leaves just the helper, so the calling row goes on after a failure. Exactly one sent request
    // is wanted, which also catches a download that fetches twice.
    ASSERT_EQ(c.hook.sent.size(), 1u);
    // substr(3) cuts the three characters of "/v1", so "/v1/companies/T/coda-files/5/pdf" gives
    // the key of "/companies/T/coda-files/5/pdf". The caller must pass the full path with that
    // prefix; any other prefix length would produce a different key.
    EXPECT_EQ(c.hook.sent.front().extra.cacheFile, ApiClient::downloadKey(QString::fromStdString(path.substr(3))));
}

} // namespace

TEST_F(ApiClientBankTest, EveryCall)
{
    // The ids are read before the table starts, since both the calls and the expected paths are
    // built from them.
    const Bank b = prepare();
    // The expected paths are put together here from the token and the ids, independently of the
    // client. A change in how the client builds an address therefore shows up as a mismatch
    // instead of changing both sides.
    const std::string lines = b.path + "/bank-transactions";
    const std::string loose = lines + "/" + std::to_string(b.looseLine);
    const std::string file = b.path + "/coda-files/" + std::to_string(b.codaFile);
    const std::string card = b.path + "/card-statements/" + std::to_string(b.card);
    const QDate from(2025, 1, 1);
    const QDate to(2025, 12, 31);

    // A row holds the method's name, what it shows, the call with its checks, and the request that
    // is expected. The rows share the service's data, so their order matters: the counts of
    // pending lines come before the bookings, and the refused booking needs the successful one
    // above it.
    runTable(
        "ApiClientBank",
        {
            {"bankTransactions",
             "always the first page of 200; no \"unmatched\" when the flag is false",
             [from, to](CallContext& c) -> QCoro::Task<void> {
                 // Just the two dates are set. The other filters keep their defaults, and the
                 // query list of this row shows that none of them leaves a key behind, not even
                 // the false flag.
                 const kv::BankTransactionFilter filter{.from = from, .to = to};
                 const auto page = co_await c.api.bank().bankTransactions(c.dossier(), filter);
                 EXPECT_EQ(page.data.size(), 3u);
                 // The counts are keyed by status. All three seeded lines are still pending here,
                 // which holds because no booking row has run yet.
                 EXPECT_EQ(page.counts.value(u"pending"_s), 3);
                 // The logged request is copied, so it stays valid whether requests() hands out a
                 // reference or a temporary list.
                 const auto r = c.service.requests().front();
                 EXPECT_EQ(r.queryValue("page"), "1");
                 EXPECT_EQ(r.queryValue("per_page"), "200");
             },
             {.method = "GET", .path = lines, .query = {"from", "to", "page", "per_page"}}},
            {"bankTransactions",
             "every filter, in the service's order",
             [from, to, b](CallContext& c) -> QCoro::Task<void> {
                 // Designated initialisers have to follow the order in which the struct declares
                 // its fields, here alphabetical. The query has an order of its own, with
                 // journal_id first and account after the amounts, so the two lists are not meant
                 // to line up.
                 const kv::BankTransactionFilter filter{.accountPrefix = u"6"_s,
                                                        .amountMax = Decimal(1000),
                                                        .amountMin = *Decimal::parse(u"0.5"_s),
                                                        .from = from,
                                                        .journalId = b.journal,
                                                        .q = u"station"_s,
                                                        .status = u"pending"_s,
                                                        .to = to,
                                                        .unmatched = true};
                 const auto page = co_await c.api.bank().bankTransactions(c.dossier(), filter);
                 EXPECT_TRUE(page.data.empty()); // nothing is booked on a 6 account yet
                 const auto r = c.service.requests().front();
                 EXPECT_EQ(r.queryValue("unmatched"), "1");
                 // The amount goes out with two decimals: 0.5 is sent as "0.50". The entries query
                 // in the bookkeeping client differs, where 12.5 stays "12.5".
                 EXPECT_EQ(r.queryValue("amount_min"), "0.50");
             },
             {.method = "GET",
              .path = lines,
              .query = {"journal_id", "status", "q", "unmatched", "from", "to", "amount_min", "amount_max", "account",
                        "page", "per_page"}}},
            {"bankTransactions",
             "an empty search and account prefix are not sent",
             [from, to](CallContext& c) -> QCoro::Task<void> {
                 // The status is given along with the two empty texts, so the row shows that a
                 // filled filter still goes out while its empty neighbours are dropped. All three
                 // lines come back because they are all still pending.
                 const kv::BankTransactionFilter filter{
                     .accountPrefix = QString(), .from = from, .q = QString(), .status = u"pending"_s, .to = to};
                 const auto page = co_await c.api.bank().bankTransactions(c.dossier(), filter);
                 EXPECT_EQ(page.data.size(), 3u);
             },
             {.method = "GET", .path = lines, .query = {"status", "from", "to", "page", "per_page"}}},
            {"bankTransactions",
             "an answer that is not an object fails the read",
             [from, to, lines](CallContext& c) -> QCoro::Task<void> {
                 // The forced answer is a 200 with valid JSON, so neither the status nor the
                 // parser can be what fails. The error has to come from reading a list where the
                 // page object is expected.
                 c.service.forceAnswer(lines, {.status = 200, .body = Json::array()}, 1);
                 const kv::BankTransactionFilter filter{.from = from, .to = to};
                 EXPECT_TRUE(isReadError(co_await failureOf(c.api.bank().bankTransactions(c.dossier(), filter))));
             },
             {.method = "GET", .path = lines, .query = {"from", "to", "page", "per_page"}}},
            {"matchBankTransactions",
             "the number of proposals",
             [](CallContext& c) -> QCoro::Task<void> {
                 // Runs against the seeded lines: three lines, two proposals. The rows that follow
                 // force their answers, so they test just how the number is read.
                 EXPECT_EQ(co_await c.api.bank().matchBankTransactions(c.dossier()), 2);
             },
             {.method = "POST", .path = lines + "/match"}},
            {"matchBankTransactions",
             "\"proposals\" null is 0",
             [lines](CallContext& c) -> QCoro::Task<void> {
                 c.service.forceAnswer(lines + "/match", {.status = 200, .body = Json{{"proposals", nullptr}}}, 1);
                 EXPECT_EQ(co_await c.api.bank().matchBankTransactions(c.dossier()), 0);
             },
             {.method = "POST", .path = lines + "/match"}},
            {"matchBankTransactions",
             "a fraction is truncated",
             [lines](CallContext& c) -> QCoro::Task<void> {
                 // 3.7 tells truncation from rounding: truncating gives 3, rounding would give 4.
                 c.service.forceAnswer(lines + "/match", {.status = 200, .body = Json{{"proposals", 3.7}}}, 1);
                 EXPECT_EQ(co_await c.api.bank().matchBankTransactions(c.dossier()), 3);
             },
             {.method = "POST", .path = lines + "/match"}},
            {"matchBankTransactions",
             "a \"proposals\" that is no number fails the read",
             [lines](CallContext& c) -> QCoro::Task<void> {
                 // A number inside a text is not converted here but fails the read. generateCoda
                 // below is more lenient and turns the same kind of answer into 0.
                 c.service.forceAnswer(lines + "/match", {.status = 200, .body = Json{{"proposals", "3"}}}, 1);
                 EXPECT_TRUE(isReadError(co_await failureOf(c.api.bank().matchBankTransactions(c.dossier()))));
             },
             {.method = "POST", .path = lines + "/match"}},
            {"ignoreBankTransaction",
             "setting aside posts an empty object",
             [b](CallContext& c) -> QCoro::Task<void> {
                 // With restore false the flag is left out instead of being sent as false. The
                 // line is now ignored, and the next row needs it that way.
                 const auto line = co_await c.api.bank().ignoreBankTransaction(c.dossier(), b.looseLine, false);
                 EXPECT_EQ(line.status, u"ignored"_s);
                 // The raw text is compared, because an empty list of keys alone would not show
                 // that the body is a JSON object rather than nothing.
                 EXPECT_EQ(c.service.requests().front().body, "{}");
             },
             {.method = "POST", .path = loose + "/ignore", .body = std::vector<std::string>{}}},
            {"ignoreBankTransaction",
             "bringing back sends \"restore\": true",
             [b](CallContext& c) -> QCoro::Task<void> {
                 // Undoes the row above. The line has to be pending again afterwards, since the
                 // booking row below uses it.
                 const auto line = co_await c.api.bank().ignoreBankTransaction(c.dossier(), b.looseLine, true);
                 EXPECT_EQ(line.status, u"pending"_s);
                 EXPECT_EQ(sentBody(c), Json({{"restore", true}}));
             },
             {.method = "POST", .path = loose + "/ignore", .body = std::vector<std::string>{"restore"}}},
            {"bookBankTransaction",
             "account, party and label, in that order",
             [b](CallContext& c) -> QCoro::Task<void> {
                 // The call takes account, label, party, while the body lists account_id,
                 // third_party_id, label. The expected keys follow the body's order, not that of
                 // the arguments.
                 const auto line = co_await c.api.bank().bookBankTransaction(c.dossier(), b.looseLine, b.account,
                                                                             u"Carburant"_s, b.supplier);
                 EXPECT_EQ(line.status, u"booked"_s);
                 // A coroutine may not contain a plain return, which is what the usual ASSERT
                 // macros use, hence the CO_ variant. It stops the row before the optional account
                 // is dereferenced.
                 CO_ASSERT_TRUE(line.bookedAccount);
                 EXPECT_EQ(line.bookedAccount->id, b.account);
             },
             {.method = "POST",
              .path = loose + "/book",
              .body = std::vector<std::string>{"account_id", "third_party_id", "label"}}},
            {"bookBankTransaction",
             "an empty label is not sent; a booked line is refused",
             [b](CallContext& c) -> QCoro::Task<void> {
                 // The line was booked by the row above, so the service refuses it. The request
                 // has still gone out, which lets one row check both the refusal code and a body
                 // without label or third_party_id.
                 const auto e = apiError(co_await failureOf(
                     c.api.bank().bookBankTransaction(c.dossier(), b.looseLine, b.account, QString(), std::nullopt)));
                 CO_ASSERT_TRUE(e);
                 EXPECT_EQ(e->code, u"not_pending"_s);
             },
             {.method = "POST", .path = loose + "/book", .body = std::vector<std::string>{"account_id"}}},
            {"bookMatchedBankTransactions",
             "the high-confidence proposals only",
             [](CallContext& c) -> QCoro::Task<void> {
                 // include_medium is sent even when it is false, unlike the restore flag above,
                 // which is left out. One proposal is booked, and that line is gone from the next
                 // run.
                 const auto result = co_await c.api.bank().bookMatchedBankTransactions(c.dossier(), false);
                 EXPECT_EQ(result.booked, 1);
                 EXPECT_EQ(sentBody(c), Json({{"include_medium", false}}));
             },
             {.method = "POST",
              .path = lines + "/book-matched",
              .body = std::vector<std::string>{"include_medium"},
              .receiveSeconds = 300,
              .sendSeconds = 300}},
            {"bookMatchedBankTransactions",
             "with the medium ones",
             [](CallContext& c) -> QCoro::Task<void> {
                 // One again and not two: the high-confidence proposal was booked by the row
                 // above, so what remains for this run is the medium one.
                 const auto result = co_await c.api.bank().bookMatchedBankTransactions(c.dossier(), true);
                 EXPECT_EQ(result.booked, 1);
             },
             {.method = "POST",
              .path = lines + "/book-matched",
              .body = std::vector<std::string>{"include_medium"},
              .receiveSeconds = 300,
              .sendSeconds = 300}},
            {"codaFiles",
             "always the first 50 files",
             [from, to, b](CallContext& c) -> QCoro::Task<void> {
                 // The journal sits between the two dates in the argument list. Passing nullopt
                 // leaves journal_id out of the query; the next row passes it and gets the key at
                 // the front.
                 const auto page = co_await c.api.bank().codaFiles(c.dossier(), from, std::nullopt, to);
                 CO_ASSERT_EQ(page.data.size(), 1u);
                 EXPECT_EQ(page.data.front().id, b.codaFile);
                 EXPECT_TRUE(page.data.front().hasFile);
                 EXPECT_EQ(c.service.requests().front().queryValue("per_page"), "50");
             },
             {.method = "GET", .path = b.path + "/coda-files", .query = {"from", "to", "page", "per_page"}}},
            {"codaFiles",
             "a journal",
             [from, to, b](CallContext& c) -> QCoro::Task<void> {
                 const auto page = co_await c.api.bank().codaFiles(c.dossier(), from, b.journal, to);
                 EXPECT_EQ(page.data.size(), 1u);
             },
             {.method = "GET",
              .path = b.path + "/coda-files",
              .query = {"journal_id", "from", "to", "page", "per_page"}}},
            {"codaFilePdf",
             "a PDF, kept offline under the path's key",
             [b, file](CallContext& c) -> QCoro::Task<void> {
                 // The parentheses are needed because a member call binds tighter than co_await;
                 // without them startsWith would be called on the task. "%PDF" is the opening of
                 // any PDF file, so the check looks at the content and not just at the status.
                 EXPECT_TRUE((co_await c.api.bank().codaFilePdf(c.dossier(), b.codaFile)).startsWith("%PDF"));
                 expectKeptOffline(c, file + "/pdf");
             },
             {.method = "GET", .path = file + "/pdf", .receiveSeconds = 120, .responseType = kv::ResponseType::Bytes}},
            {"downloadCodaFile",
             "the raw file, kept offline",
             [b, file](CallContext& c) -> QCoro::Task<void> {
                 EXPECT_TRUE((co_await c.api.bank().downloadCodaFile(c.dossier(), b.codaFile)).startsWith("0000"));
                 // The raw file and the PDF of one CODA file end in different path parts, so they
                 // get different offline keys and cannot replace one another.
                 expectKeptOffline(c, file + "/download");
             },
             {.method = "GET",
              .path = file + "/download",
              .receiveSeconds = 120,
              .responseType = kv::ResponseType::Bytes}},
            {"downloadCodaZip",
             "a period's ZIP, not kept offline",
             [from, to](CallContext& c) -> QCoro::Task<void> {
                 EXPECT_TRUE((co_await c.api.bank().downloadCodaZip(c.dossier(), from, to)).startsWith("PK"));
                 // The key must be unset here, not merely different. "PK" above is the signature
                 // with which ZIP files begin.
                 EXPECT_FALSE(c.hook.sent.front().extra.cacheFile);
             },
             {.method = "GET",
              .path = b.path + "/coda-files/export-zip",
              .query = {"from", "to"},
              .receiveSeconds = 180,
              .responseType = kv::ResponseType::Bytes}},
            {"generateCoda",
             "nothing to generate: 0",
             [](CallContext& c) -> QCoro::Task<void> { EXPECT_EQ(co_await c.api.bank().generateCoda(c.dossier()), 0); },
             {.method = "POST", .path = b.path + "/coda/generate"}},
            {"generateCoda",
             "2.0 is 2",
             [b](CallContext& c) -> QCoro::Task<void> {
                 // JSON has one number type, so a count may arrive as 2.0. It is read as the whole
                 // number 2.
                 c.service.forceAnswer(b.path + "/coda/generate", {.status = 200, .body = Json{{"generated", 2.0}}}, 1);
                 EXPECT_EQ(co_await c.api.bank().generateCoda(c.dossier()), 2);
             },
             {.method = "POST", .path = b.path + "/coda/generate"}},
            {"generateCoda",
             "a text is 0",
             [b](CallContext& c) -> QCoro::Task<void> {
                 c.service.forceAnswer(b.path + "/coda/generate", {.status = 200, .body = Json{{"generated", "2"}}}, 1);
                 EXPECT_EQ(co_await c.api.bank().generateCoda(c.dossier()), 0);
             },
             {.method = "POST", .path = b.path + "/coda/generate"}},
            {"generateCoda",
             "a list answer is 0",
             [b](CallContext& c) -> QCoro::Task<void> {
                 // The list holds a 2, so a reader that took the first element would return 2 and
                 // fail the row.
                 c.service.forceAnswer(b.path + "/coda/generate", {.status = 200, .body = Json::array({2})}, 1);
                 EXPECT_EQ(co_await c.api.bank().generateCoda(c.dossier()), 0);
             },
             {.method = "POST", .path = b.path + "/coda/generate"}},
            {"cardStatements",
             "the statements and their cards",
             [from, to](CallContext& c) -> QCoro::Task<void> {
                 const auto result = co_await c.api.bank().cardStatements(c.dossier(), from, to);
                 CO_ASSERT_EQ(result.data.size(), 1u);
                 EXPECT_EQ(result.cards.size(), 1u);
                 // The statement in the list carries a count of its lines; the lines themselves
                 // are checked in the cardStatement row below.
                 EXPECT_EQ(result.data.front().linesCount, 2);
             },
             {.method = "GET", .path = b.path + "/card-statements", .query = {"from", "to"}}},
            {"cardStatements",
             "an answer that is not an object reads as an empty one",
             [from, to, b](CallContext& c) -> QCoro::Task<void> {
                 // Lenient, unlike bankTransactions, which fails on the same kind of answer. A
                 // caller cannot tell this result from a period without statements.
                 c.service.forceAnswer(b.path + "/card-statements", {.status = 200, .body = Json::array({1})}, 1);
                 const auto result = co_await c.api.bank().cardStatements(c.dossier(), from, to);
                 EXPECT_TRUE(result.data.empty());
                 EXPECT_TRUE(result.cards.empty());
             },
             {.method = "GET", .path = b.path + "/card-statements", .query = {"from", "to"}}},
            {"cardStatement",
             "the statement under \"data\", with its lines",
             [b](CallContext& c) -> QCoro::Task<void> {
                 const auto statement = co_await c.api.bank().cardStatement(c.dossier(), b.card);
                 EXPECT_EQ(statement.id, b.card);
                 EXPECT_EQ(statement.lines.size(), 2u);
             },
             {.method = "GET", .path = card}},
            {"cardStatement",
             "the bare statement object reads the same",
             [card, b](CallContext& c) -> QCoro::Task<void> {
                 // The object has no "data" wrapper and no "lines" key. The count still reads as
                 // 2, so it comes from lines_count and not from the number of lines received.
                 c.service.forceAnswer(card, {.status = 200, .body = Json{{"id", b.card}, {"lines_count", 2}}}, 1);
                 const auto statement = co_await c.api.bank().cardStatement(c.dossier(), b.card);
                 EXPECT_EQ(statement.id, b.card);
                 EXPECT_EQ(statement.linesCount, 2);
             },
             {.method = "GET", .path = card}},
            {"cardStatement",
             "anything else: a statement read from an empty map",
             [card, b](CallContext& c) -> QCoro::Task<void> {
                 // A JSON text is neither a wrapper nor a statement. No error is raised and the id
                 // is 0, so a caller that needs a real statement has to look at the id.
                 c.service.forceAnswer(card, {.status = 200, .body = Json("none")}, 1);
                 EXPECT_EQ((co_await c.api.bank().cardStatement(c.dossier(), b.card)).id, 0);
             },
             {.method = "GET", .path = card}},
            {"downloadCardStatement",
             "the statement's file, kept offline",
             [b, card](CallContext& c) -> QCoro::Task<void> {
                 EXPECT_TRUE((co_await c.api.bank().downloadCardStatement(c.dossier(), b.card)).startsWith("%PDF"));
                 expectKeptOffline(c, card + "/download");
             },
             {.method = "GET",
              .path = card + "/download",
              .receiveSeconds = 120,
              .responseType = kv::ResponseType::Bytes}},
        });
}
