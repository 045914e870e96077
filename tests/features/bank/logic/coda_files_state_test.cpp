// The CODA files card without a widget: the per-account summary, the month bands, the row texts,
// the export's first range and roads, and the list state dropping overtaken answers.
#include <gtest/gtest.h>

#include <coroutine>
#include <utility>

#include "features/bank/logic/coda_files_state.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "services/api_exception.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// A file as the service lists it; dates "yyyy-MM-dd" or empty for none.
CodaFile codaFile(std::int64_t id, const QString& from, const QString& to, Json extra = Json::object())
{
    Json j = {{"id", id}, {"filename", "f" + std::to_string(id) + ".cod"}};
    // An empty date leaves the key out altogether, which is how these tests express a file without
    // a start or an end.
    if (!from.isEmpty())
        j["period_from"] = from.toStdString();
    if (!to.isEmpty())
        j["period_to"] = to.toStdString();
    // The extra keys come last, so they can replace the default file name, as the preview name
    // test does.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        j[it.key()] = it.value();
    return CodaFile::fromJson(j);
}

// The code serves as the account key and the label as the name in the tooltip; id and type are
// fixed because these tests do not look at them.
Json codaJournal(const char* code, const char* label)
{
    return {{"id", 1}, {"code", code}, {"label", label}, {"type", "financial"}};
}

// Suspends a loader until the test releases it.
struct CodaGate {
    // Holds a single suspended loader, so a test that overlaps two requests needs two gates.
    std::coroutine_handle<> waiting;
    bool open = false;
    struct Awaiter {
        CodaGate* gate;
        // An open gate does not suspend, so a loader that arrives after the release runs on
        // without a stop.
        bool await_ready() const { return gate->open; }
        void await_suspend(std::coroutine_handle<> h) { gate->waiting = h; }
        void await_resume() const {}
    };
    Awaiter wait() { return Awaiter{this}; }
    void release()
    {
        // Set before resuming, so a loader that waits again on this gate passes instead of
        // suspending with nobody left to release it.
        open = true;
        if (auto h = std::exchange(waiting, {}))
            h.resume();
    }
};

class CodaRules : public ::testing::Test {
protected:
    // The expected texts are French, and the language lives in a shared instance, so each test
    // sets it first.
    void SetUp() override { AppLocale::instance().code.set(u"fr"_s); }
};

TEST_F(CodaRules, SummaryKeepsTheLatestEndPerAccountAndTheFirstOnTies)
{
    // The account key is the journal code, else the IBAN, else "?". For BQ1 the end moves from 7
    // to 14 March with file 2. File 3 has the same end and does not replace it, and file 4 has no
    // end, so its later start of 20 March does not help it.
    const std::vector<CodaFile> files{
        codaFile(1, u"2025-03-01"_s, u"2025-03-07"_s,
                 {{"journal", codaJournal("BQ1", "KBC")}, {"statement_number", 10}}),
        codaFile(2, u"2025-03-08"_s, u"2025-03-14"_s,
                 {{"journal", codaJournal("BQ1", "KBC")}, {"statement_number", 11}}),
        // Same end as file 2: the first met stays.
        codaFile(3, u"2025-03-08"_s, u"2025-03-14"_s,
                 {{"journal", codaJournal("BQ1", "KBC")}, {"statement_number", 12}}),
        // No end: never later than a file that has one.
        codaFile(4, u"2025-03-20"_s, {}, {{"journal", codaJournal("BQ1", "KBC")}}),
        codaFile(5, {}, u"2025-02-28"_s, {{"account_iban", "BE68539007547034"}}),
        codaFile(6, {}, {}, {}),
        codaFile(7, {}, u"2025-01-31"_s, {}),
    };
    const std::vector<CodaSummaryChip> chips = codaSummary(files, u"fr"_s);
    ASSERT_EQ(chips.size(), 3u);
    EXPECT_EQ(chips[0].accountKey, u"BQ1"_s);
    EXPECT_EQ(chips[0].file.id, 2);
    EXPECT_EQ(chips[1].accountKey, u"BE68539007547034"_s);
    EXPECT_EQ(chips[2].accountKey, u"?"_s);
    // A file without end is replaced by one with an end.
    EXPECT_EQ(chips[2].file.id, 7);
    // Just the beginning is checked: the statement number, the short date and two spaces. What
    // follows in the text is left open.
    EXPECT_TRUE(chips[0].text.startsWith(u"n° 11 · 14/03  "_s)) << chips[0].text.toStdString();
    // The tooltip names the account by the journal's label and writes the year, both absent from
    // the part of the chip text checked above.
    EXPECT_EQ(chips[0].tooltip, u"KBC · Extrait n° 11 · 14/03/2025"_s);
    // Without a journal the IBAN stands in for the label, and without a statement number that part
    // is dropped together with its separator.
    EXPECT_EQ(chips[1].tooltip, u"BE68539007547034 · 28/02/2025"_s);
}

TEST_F(CodaRules, MonthBandsFollowTheAnswerAndCountTheWholeMonth)
{
    // The files are deliberately not in date order: March, February, then March again. File 4 has
    // no end, so its start puts it in March.
    const std::vector<CodaFile> files{
        codaFile(1, {}, u"2025-03-07"_s),
        codaFile(2, {}, u"2025-02-28"_s),
        codaFile(3, {}, u"2025-03-14"_s),
        codaFile(4, u"2025-03-15"_s, {}),
        codaFile(5, {}, {}),
    };
    const std::vector<CodaListLine> lines = codaListLines(files, u"fr"_s);
    // One expected line: a band uses title and count, a file line uses fileIndex, and the other
    // fields are fillers.
    struct Seen {
        bool band;
        QString title;
        int count;
        int fileIndex;
    };
    // A new band opens whenever the month changes from the previous file, so March appears twice.
    // Both bands say 3, for files 1, 3 and 4, because the count covers the whole answer and not
    // just the files under that band. The undated band has a dash for title and a count of 0,
    // although a file follows it.
    const std::vector<Seen> want{
        {true, u"Mars 2025"_s, 3, -1},
        {false, {}, 0, 0},
        {true, u"Février 2025"_s, 1, -1},
        {false, {}, 0, 1},
        {true, u"Mars 2025"_s, 3, -1},
        {false, {}, 0, 2},
        {false, {}, 0, 3},
        {true, u"—"_s, 0, -1},
        {false, {}, 0, 4},
    };
    ASSERT_EQ(lines.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lines[i].band, want[i].band);
        // Only the fields that mean something for this kind of line are compared.
        if (want[i].band) {
            EXPECT_EQ(lines[i].title, want[i].title);
            EXPECT_EQ(lines[i].count, want[i].count);
        } else {
            EXPECT_EQ(lines[i].fileIndex, want[i].fileIndex);
        }
    }
}

TEST_F(CodaRules, MonthTitlesAreCapitalisedStandAloneNamesInEachLanguage)
{
    // The language comes from the argument: the fixture sets French, yet the Dutch, German and
    // English names below come out right. French and Dutch write month names in lower case, so the
    // capital has to be added.
    EXPECT_EQ(codaMonthTitle(QDate(2024, 1, 1), u"fr"_s), u"Janvier 2024"_s);
    EXPECT_EQ(codaMonthTitle(QDate(2024, 3, 1), u"nl"_s), u"Maart 2024"_s);
    EXPECT_EQ(codaMonthTitle(QDate(2024, 3, 1), u"de"_s), u"März 2024"_s);
    EXPECT_EQ(codaMonthTitle(QDate(2024, 12, 1), u"en"_s), u"December 2024"_s);
}

TEST_F(CodaRules, RowTexts)
{
    // A single day is written once. Within one year the start drops its year, while a period
    // across New Year keeps both. With one date missing the other stands alone, without an arrow.
    const struct {
        QString from, to, want;
    } periods[] = {
        {u"2025-03-05"_s, u"2025-03-05"_s, u"05/03/2025"_s},
        {u"2025-03-01"_s, u"2025-03-31"_s, u"01/03 → 31/03/2025"_s},
        {u"2024-12-28"_s, u"2025-01-03"_s, u"28/12/2024 → 03/01/2025"_s},
        {u"2025-03-01"_s, {}, u"01/03/2025"_s},
        {{}, u"2025-03-31"_s, u"31/03/2025"_s},
        {{}, {}, {}},
    };
    for (const auto& c : periods)
        EXPECT_EQ(codaPeriodText(codaFile(1, c.from, c.to), u"dd/MM/yyyy"_s), c.want) << c.from.toStdString();

    // Zero is singular in French, so the plural starts at 2.
    EXPECT_EQ(codaCountText(0), u"0 mouvement"_s);
    EXPECT_EQ(codaCountText(1), u"1 mouvement"_s);
    EXPECT_EQ(codaCountText(2), u"2 mouvements"_s);

    EXPECT_EQ(codaStatusText(u"imported"_s), u"Importé"_s);
    // A status without a translation is shown as received rather than hidden.
    EXPECT_EQ(codaStatusText(u"archived_by_bank"_s), u"archived_by_bank"_s);

    EXPECT_EQ(codaReferenceText(codaFile(1, {}, {}, {{"statement_number", 12}, {"sequence", 3}})),
              u"Extrait n° 12 · #3"_s);
    // Without a statement number the sequence stands alone, with no leading separator.
    EXPECT_EQ(codaReferenceText(codaFile(1, {}, {}, {{"sequence", 3}})), u"#3"_s);
    EXPECT_EQ(codaReferenceText(codaFile(1, {}, {}, {})), QString());

    // The narrow row's last line leaves out an empty reference, never the count or the status.
    const struct {
        // A file without a status reads "À traiter" and one without a count reads "0 mouvement",
        // which is why those two parts appear in each case below.
        Json extra;
        QString want;
    } narrow[] = {
        {{{"statement_number", 12}, {"transactions_count", 5}, {"status", "imported"}},
         u"Extrait n° 12 · 5 mouvements · Importé"_s},
        {{{"transactions_count", 1}}, u"1 mouvement · À traiter"_s},
        {{{"sequence", 3}, {"status", "archived_by_bank"}}, u"#3 · 0 mouvement · archived_by_bank"_s},
    };
    for (const auto& c : narrow)
        EXPECT_EQ(codaNarrowDetailText(codaFile(1, {}, {}, c.extra)), c.want) << c.extra.dump();
}

TEST_F(CodaRules, PreviewNamesAndFailureWording)
{
    // Just the last suffix is replaced, so "a.b.cod" keeps its first dot. A name without a suffix
    // gets one added, and an empty name becomes ".pdf".
    const struct {
        const char* name;
        QString want;
    } names[] = {{"stmt.cod", u"stmt.pdf"_s}, {"a.b.cod", u"a.b.pdf"_s}, {"plain", u"plain.pdf"_s}, {"", u".pdf"_s}};
    for (const auto& c : names)
        EXPECT_EQ(codaPreviewFileName(codaFile(1, {}, {}, {{"filename", c.name}})), c.want) << c.name;

    // With no journal, the title is the file name and the subtitle falls back to the IBAN.
    const CodaFile bare = codaFile(9, {}, {}, {{"filename", "x.cod"}, {"account_iban", "BE1"}});
    EXPECT_EQ(codaPreviewTitle(bare), u"x.cod"_s);
    EXPECT_EQ(codaPreviewSubtitle(bare), u"BE1"_s);

    const QString unavailable = u"Le PDF de ce relevé n'est pas encore disponible."_s;
    // The code file_unavailable is recognised in two places: here as the message itself, and below
    // as a separate code, where it wins over the message "Not ready".
    EXPECT_EQ(bankFileFailureText(std::make_exception_ptr(ApiException(u"file_unavailable"_s))), unavailable);
    EXPECT_EQ(
        bankFileFailureText(std::make_exception_ptr(ApiException(u"Not ready"_s, 409, {}, u"file_unavailable"_s))),
        unavailable);
    // Any other message from the service is shown to the user as it stands.
    EXPECT_EQ(bankFileFailureText(std::make_exception_ptr(ApiException(u"Refusé"_s, 403))), u"Refusé"_s);
    // Not the service's words: the generic failure, the detail in the log.
    EXPECT_EQ(bankFileFailureText(std::make_exception_ptr(std::runtime_error("disk"))),
              Strings::of(u"error.generic"_s));
}

TEST_F(CodaRules, ExportStartsFromTheChosenPeriodElseTheFilesElseTheYearSoFar)
{
    // Today is passed in rather than read from the clock, so the results do not depend on the day
    // the test runs.
    const QDate today(2025, 6, 15);
    // The earliest start and the latest end are picked separately and may come from different
    // files: here 10 January from file 2, which has no end, and 30 April from file 3, which has no
    // start.
    const std::vector<CodaFile> dated{codaFile(1, u"2025-02-01"_s, u"2025-02-28"_s), codaFile(2, u"2025-01-10"_s, {}),
                                      codaFile(3, {}, u"2025-04-30"_s)};
    EXPECT_EQ(codaExportInitialRange(dated, std::nullopt, today),
              (BankDateSpan{QDate(2025, 1, 10), QDate(2025, 4, 30)}));
    const BankDateSpan chosen{QDate(2025, 4, 1), QDate(2025, 6, 30)};
    // A chosen period is used untouched, even though it ends on 30 June, after today.
    EXPECT_EQ(codaExportInitialRange(dated, chosen, today), chosen);
    EXPECT_EQ(codaExportInitialRange({codaFile(4, {}, {})}, std::nullopt, today),
              (BankDateSpan{QDate(2025, 1, 1), today}));
    // Each end of the range falls back on its own: the start comes from the file, the missing end
    // becomes today.
    EXPECT_EQ(codaExportInitialRange({codaFile(5, u"2025-03-01"_s, {})}, std::nullopt, today),
              (BankDateSpan{QDate(2025, 3, 1), today}));

    EXPECT_EQ(codaZipName({QDate(2024, 1, 1), QDate(2024, 12, 31)}), u"CODA_2024-01-01_2024-12-31.zip"_s);
    EXPECT_EQ(codaExportFormats(), (QStringList{u"cod"_s, u"pdf"_s, u"xlsx"_s, u"csv"_s}));
    // The label of "cod" mentions the zip, while "xlsx" is simply put in upper case.
    EXPECT_EQ(codaExportFormatLabel(u"cod"_s), u"CODA (.zip)"_s);
    EXPECT_EQ(codaExportFormatLabel(u"xlsx"_s), u"XLSX"_s);
}

TEST_F(CodaRules, PeriodZipGoesToTheDeviceOnlyWhenTheOfflineLayerCanAnswer)
{
    const struct {
        // The device goes first when the first and third flags are set and the second is not.
        // After the service could not be reached, the second flag no longer matters, so {true,
        // true, true} changes from false to true.
        CodaZipRoads roads;
        bool first;
        bool afterUnreachable;
    } cases[] = {
        {{true, false, true}, true, true},
        {{true, true, true}, false, true},
        {{true, false, false}, false, false},
        {{false, false, true}, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(codaZipOnDeviceFirst(c.roads), c.first);
        EXPECT_EQ(codaZipDeviceAfterFailure(c.roads, true), c.afterUnreachable);
        // After a failure that is not an unreachable service, none of the cases turns to the
        // device.
        EXPECT_FALSE(codaZipDeviceAfterFailure(c.roads, false));
    }
}

TEST_F(CodaRules, VisibleKeysListFilesThenStatementsThenTransactions)
{
    CardStatement s;
    s.id = 7;
    // The prefix keeps ids of different kinds apart, since a file, a statement and a transaction
    // may share a number.
    EXPECT_EQ(bankVisibleKeys({codaFile(42, {}, {}), codaFile(43, {}, {})}, {s}, {3}),
              (QStringList{u"coda:42"_s, u"coda:43"_s, u"card_statement:7"_s, u"bank_transaction:3"_s}));
}

TEST_F(CodaRules, StateDropsAnOvertakenAnswerAndKeepsOneBusyMark)
{
    CodaGate slow;
    CodaGate fast;
    std::vector<CodaQuery> asked;
    CodaFilesState state([&](CodaQuery q) -> QCoro::Task<PagedResult<CodaFile>> {
        asked.push_back(q);
        // The query was recorded just above, so a size of 1 means the first request. It gets the
        // slow gate and the later one the fast gate.
        CodaGate& gate = asked.size() == 1 ? slow : fast;
        // Read before the wait: by the time the first loader resumes, two queries are recorded and
        // both answers would carry id 2.
        const std::int64_t id = static_cast<std::int64_t>(asked.size());
        co_await gate.wait();
        PagedResult<CodaFile> page;
        page.data.push_back(codaFile(id, {}, {}, {{"storage_path", "x"}}));
        page.total = id * 10;
        co_return page;
    });
    EXPECT_FALSE(state.expanded());
    state.reload({QDate(2025, 1, 1), QDate(2025, 12, 31), std::nullopt});
    state.reload({QDate(2025, 1, 1), QDate(2025, 12, 31), 5});
    EXPECT_TRUE(state.loading());
    // The second request answers first, with id 2 and a total of 20.
    fast.release();
    ASSERT_EQ(state.files().size(), 1u);
    EXPECT_EQ(state.files()[0].id, 2);
    EXPECT_EQ(state.total(), 20);
    slow.release();
    EXPECT_EQ(state.files()[0].id, 2) << "the first request's late answer must be dropped";
    EXPECT_FALSE(state.loading());

    const CodaFile stored = state.files()[0];
    // The file carries a storage_path from the loader above, which is what makes it fetchable.
    EXPECT_TRUE(state.canFetch(stored));
    state.setBusy(1);
    // There is one mark, not a set: this replaces the mark on file 1.
    state.setBusy(stored.id);
    EXPECT_FALSE(state.canFetch(stored));
    state.clearBusy(); // the first fetch's end clears the second's mark
    EXPECT_TRUE(state.canFetch(stored));
    // The busy mark is already cleared, so the refusal comes from the missing storage_path.
    EXPECT_FALSE(state.canFetch(codaFile(3, {}, {})));
}

TEST_F(CodaRules, AFailedListEmptiesTheFiles)
{
    bool fail = false;
    CodaFilesState state([&](CodaQuery) -> QCoro::Task<PagedResult<CodaFile>> {
        // An exception thrown in a coroutine is kept in its task and rethrown where the task is
        // awaited, so it reaches the state there and not at the loader call.
        if (fail)
            throw ApiException(u"Service en panne"_s, 503);
        PagedResult<CodaFile> page;
        page.data.push_back(codaFile(1, {}, {}));
        page.total = 1;
        co_return page;
    });
    state.reload({});
    ASSERT_EQ(state.files().size(), 1u);
    fail = true;
    // Asks again with the query of the last reload, which now fails.
    state.reloadSame();
    // The file from the earlier success must not stay on show beside the error, and the total goes
    // back to 0 with it.
    EXPECT_TRUE(state.files().empty());
    EXPECT_EQ(state.total(), 0);
    // ASSERT, because the next line dereferences the optional.
    ASSERT_TRUE(state.error().has_value());
    EXPECT_FALSE(state.error()->isEmpty());
}

} // namespace
