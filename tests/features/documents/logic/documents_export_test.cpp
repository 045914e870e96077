// The exports of the documents tab without a widget: file names and extensions, the filters the
// filtered export sends, the count its dialog speaks of, the text of a refusal, and the road of
// the ZIP of selected documents between the service and the device.
#include <gtest/gtest.h>

#include <stdexcept>

#include "features/documents/logic/documents_export_rules.h"
#include "features/documents/logic/documents_export_zip.h"
#include "features/documents/logic/documents_state.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "local_export/local_export.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "support/fake_clock.h"
#include "support/manual_time.h"
#include "support/memory_secret_store.h"
#include "support/run_task.h"
#include "support/wait.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// A filtered export is named after its first and last day. Only csv and xlsx keep their own
// extension, and other formats end in zip. Years are padded to four digits, so 987 becomes 0987.
TEST(DocumentsExportNames, FileNamesAndExtensionsPerFormat)
{
    struct Case {
        QString format;
        QDate from, to;
        QString name;
    };
    const Case cases[] = {
        {u"accountant"_s, QDate(2026, 1, 1), QDate(2026, 12, 31), u"documents_2026-01-01_2026-12-31.zip"_s},
        {u"files"_s, QDate(2026, 1, 1), QDate(2026, 12, 31), u"documents_2026-01-01_2026-12-31.zip"_s},
        {u"pdf"_s, QDate(2026, 4, 1), QDate(2026, 6, 30), u"documents_2026-04-01_2026-06-30.zip"_s},
        {u"xml"_s, QDate(2026, 4, 1), QDate(2026, 6, 30), u"documents_2026-04-01_2026-06-30.zip"_s},
        {u"csv"_s, QDate(2025, 7, 1), QDate(2026, 6, 30), u"documents_2025-07-01_2026-06-30.csv"_s},
        {u"xlsx"_s, QDate(987, 2, 3), QDate(2026, 6, 30), u"documents_0987-02-03_2026-06-30.xlsx"_s},
        // A format the service may add later still arrives as an archive.
        {u"ods"_s, QDate(2026, 1, 1), QDate(2026, 1, 31), u"documents_2026-01-01_2026-01-31.zip"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(docexport::filteredFileName(c.from, c.to, c.format), c.name) << c.format.toStdString();
    // The ZIP of selected documents is named after a single day, as it has no range.
    EXPECT_EQ(docexport::selectedZipFileName(QDate(2026, 3, 9)), u"documents_2026-03-09.zip"_s);

    // The dialogs list their formats in this order, and every text they show is translated.
    QStringList codes;
    for (const auto& f : docexport::filteredFormats())
        codes << f.code;
    // The extra parentheses keep the preprocessor from splitting the braced list at its commas.
    // Without them the macro would see too many arguments.
    EXPECT_EQ(codes, (QStringList{u"accountant"_s, u"files"_s, u"pdf"_s, u"xml"_s, u"csv"_s, u"xlsx"_s}));
    codes.clear();
    for (const auto& f : docexport::selectedZipFormats())
        codes << f.code;
    // The selection offers the archive formats only; the two table formats, csv and xlsx, belong
    // to the filtered export.
    EXPECT_EQ(codes, (QStringList{u"accountant"_s, u"files"_s, u"pdf"_s, u"xml"_s}));
    // A text equal to its own key counts as untranslated, so a format added without its title or
    // hint in one of the four languages fails here.
    for (const QString& lang : {u"fr"_s, u"nl"_s, u"en"_s, u"de"_s}) {
        AppLocale::instance().code.set(lang);
        // Looping over pointers visits both lists without copying them.
        for (const auto* list : {&docexport::filteredFormats(), &docexport::selectedZipFormats()})
            for (const auto& f : *list)
                for (const QString& key : {f.titleKey, f.hintKey})
                    EXPECT_NE(Strings::of(key), key) << lang.toStdString() << " " << key.toStdString();
    }
    // The loop leaves the process-wide locale on German, so English is set again for whatever runs
    // next.
    AppLocale::instance().code.set(u"en"_s);
}

// Only a 422 with an empty or blank message gets the standard sentence. Another answer from the
// service keeps its own words, and an error of a different type gives no text, leaving the caller
// to choose one.
TEST(DocumentsExportFailures, ARefusalWithoutAMessageSaysTooMany)
{
    AppLocale::instance().code.set(u"en"_s);
    const QString tooMany = Strings::of(u"flt.export_too_many"_s);
    // If the text were missing, the cases would compare one raw key with another and still pass,
    // so the test stops here instead.
    ASSERT_NE(tooMany, u"flt.export_too_many"_s);
    struct Case {
        const char* name;
        std::exception_ptr failure;
        std::optional<QString> text;
    };
    // The exceptions are stored as pointers without being thrown, the form in which the rule
    // receives a failure.
    const Case cases[] = {
        {"422 empty", std::make_exception_ptr(ApiException(u""_s, 422)), tooMany},
        {"422 blank", std::make_exception_ptr(ApiException(u"  "_s, 422)), tooMany},
        {"422 with its message", std::make_exception_ptr(ApiException(u"Pick a format."_s, 422)), u"Pick a format."_s},
        {"500 keeps its message", std::make_exception_ptr(ApiException(u"Server error"_s, 500)), u"Server error"_s},
        {"not the service's", std::make_exception_ptr(std::runtime_error("disk full")), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(docexport::serviceFailureText(c.failure), c.text) << c.name;
}

// ---- the filtered export's request ---------------------------------------------------------

class DocsExportStateFixture : public ::testing::Test {
protected:
    void SetUp() override { AppLocale::instance().code.set(u"en"_s); }
    // Moves the manual clock past waits that are still open, such as the one second of a page
    // request. TearDown runs before the fixture's members are destroyed, so a resumed coroutine
    // still finds them.
    void TearDown() override { time.advance(std::chrono::seconds(6)); }

    // Builds a real documents state whose timers, page requests and import requests are replaced.
    // Time moves only when a test advances it, and the reference lists are switched off.
    std::unique_ptr<DocumentsState> make()
    {
        DocumentsState::Dependencies deps;
        deps.sleep = time.sleeper();
        deps.refreshTicker = clock.factory();
        deps.now = time.clock();
        deps.loadReferenceLists = false;
        // The answer takes one second of manual time, which leaves a stretch with no answer for a
        // test to look at. The shared page is copied when the wait ends. As a coroutine, the
        // lambda reads its capture through the lambda object, which must therefore outlive the
        // call.
        deps.fetchPage = [this](DocumentsQueryArgs) -> QCoro::Task<DocumentsPage> {
            co_await time.sleeper()(std::chrono::seconds(1));
            co_return DocumentsPage(page);
        };
        deps.fetchImports = [](QString) -> QCoro::Task<std::vector<DocumentImport>> {
            co_return std::vector<DocumentImport>{};
        };
        // With no period filter, the first and last day of this year become the dates of an
        // export.
        FiscalYear year;
        year.code = u"2026"_s;
        year.startsOn = QDateTime(QDate(2026, 1, 1), QTime(0, 0));
        year.endsOn = QDateTime(QDate(2026, 12, 31), QTime(0, 0));
        Company company;
        company.publicToken = u"tok-export"_s;
        return std::make_unique<DocumentsState>(api, company, year, deps);
    }

    // The order of these members matters: they are initialised from top to bottom, and the device
    // and the client are built from the ones above them.
    Preferences prefs;
    kvtest::MemorySecretStore vault;
    DeviceIdentity device{vault, prefs};
    ApiClient api{ApiClient::dioFor(u"http://127.0.0.1:1"_s), prefs, vault, device};
    // The manual clock starts on 4 May 2026, inside the fiscal year that make sets up.
    kvtest::ManualTime time{QDateTime(QDate(2026, 5, 4), QTime(10, 0))};
    kvtest::FakeClock clock;
    DocumentsPage page;
};

// Goes from the list's state through the export filter to the JSON body, first with nothing set
// and then with most filters in use.
TEST_F(DocsExportStateFixture, SendsTheListsFiltersWithoutSortOrPaging)
{
    auto state = make();
    // Without filters: the fiscal year's dates, no optional key.
    DocumentExportFilter f = docexport::exportFilter(*state, u"csv"_s);
    EXPECT_EQ(f.format, u"csv"_s);
    EXPECT_EQ(f.from, QDate(2026, 1, 1));
    EXPECT_EQ(f.to, QDate(2026, 12, 31));
    // The body leaves out filters that are not set instead of sending them as null.
    const Json bare = ApiClientDocuments::exportBody(f);
    QStringList keys;
    for (auto it = bare.begin(); it != bare.end(); ++it)
        keys << QString::fromStdString(it.key());
    // Sorted so that the comparison does not depend on the order in which the JSON object lists
    // its keys.
    keys.sort();
    EXPECT_EQ(keys, (QStringList{u"format"_s, u"from"_s, u"to"_s}));

    // A period, a blank-padded search, a party, amounts, a type and a status.
    state->toggleSort(u"date"_s);
    state->setFilter([](DocumentFilters& filters) {
        filters.period = DateRange{QDate(2026, 4, 1), QDate(2026, 6, 30)};
        filters.thirdPartyId = 42;
        filters.amountMin = Decimal(100);
        filters.type = u"purchase"_s;
        filters.status = u"booked"_s;
    });
    // Read straight after being set, with no time advanced: the export uses the current search
    // text, trimmed, and does not wait for the list to reload.
    state->setSearchText(u"  acme  "_s);
    f = docexport::exportFilter(*state, u"xlsx"_s);
    EXPECT_EQ(f.from, QDate(2026, 4, 1));
    EXPECT_EQ(f.to, QDate(2026, 6, 30));
    EXPECT_EQ(f.q, u"acme"_s);
    EXPECT_EQ(f.thirdPartyId, 42);
    EXPECT_EQ(f.amountMin, Decimal(100));
    EXPECT_FALSE(f.amountMax);
    // The list calls this filter type, but the export sends it as the direction.
    EXPECT_EQ(f.direction, u"purchase"_s);
    EXPECT_EQ(f.status, u"booked"_s);
    // The file name uses the dates of the same state, so it matches the period in the request.
    EXPECT_EQ(docexport::filteredFileName(state->fromDate(), state->toDate(), u"xlsx"_s),
              u"documents_2026-04-01_2026-06-30.xlsx"_s);
    const Json body = ApiClientDocuments::exportBody(f);
    EXPECT_FALSE(body.contains("sort"));
    EXPECT_FALSE(body.contains("page"));
    EXPECT_FALSE(body.contains("per_page"));

    // "to_validate" lists imports: no export at all.
    state->setFilter([](DocumentFilters& filters) { filters.status = u"to_validate"_s; });
    EXPECT_FALSE(state->canExport());
}

TEST_F(DocsExportStateFixture, CountsTheLastAnswersTotal)
{
    // Set before the request ends, because the answer is copied from this member at that moment.
    page.total = 1234;
    auto state = make();
    // Tells the state that the list counted 7 documents while showing none, the figure used until
    // an answer arrives.
    state->setVisibleDocs({}, 7);
    // No answer yet: what the list counted.
    EXPECT_EQ(docexport::matchCount(*state), 7);
    // Two seconds are enough to pass the one-second wait of the page request. The next line then
    // lets the answer arrive before the count is read again.
    time.advance(std::chrono::seconds(2));
    ASSERT_TRUE(kvtest::runUntil([&] { return state->documentsQuery().value().has_value(); }));
    EXPECT_EQ(docexport::matchCount(*state), 1234);
}

// ---- the ZIP of selected documents ----------------------------------------------------------

// A stand-in for the device that records its calls and answers as scripted.
class ZipRoadEngine : public DeviceExports {
public:
    bool available() const override { return open; }
    bool serviceReachable() const override { return reachable; }
    // The arguments are taken by value, so they remain valid for as long as the coroutine lives.
    QCoro::Task<LocalZip> documentsZip(DossierToken token, std::vector<std::int64_t> ids, QString format) override
    {
        // Noted before the refusal is decided, so a refused call leaves a record as well.
        calls.push_back({token.text(), ids, format});
        if (refuse)
            throw LocalExportDenied(u"lx.denied.outside"_s);
        LocalZip zip;
        zip.bytes = "PK-local";
        // Pretends that the last document could not be packed: for ids 3, 5 and 8 the count is 2
        // and the missing one is 8. The list must not be empty, since its last id is read.
        zip.count = static_cast<int>(ids.size()) - 1;
        zip.missing = {QString::number(ids.back())};
        co_return zip;
    }
    struct Call {
        QString token;
        std::vector<std::int64_t> ids;
        QString format;
    };
    bool open = true;
    bool reachable = true;
    bool refuse = false;
    std::vector<Call> calls;
};

// The service is asked first, and the device takes over only on a 503 or a failure coded as
// offline, and only when its store is open. A 422 is a real answer and is passed on. A device that
// already knows the service is out of reach is used without a request.
TEST(SelectedZipRoad, ServiceFirstDeviceWhenOutOfReach)
{
    AppLocale::instance().code.set(u"en"_s);
    enum class Served { ok, unreachable503, offlineCoded, refused422 };
    enum class Engine { none, closed, open, openSeesOffline, refusing };
    enum class Ends { served, local, serviceFailure, localRefusal };
    struct Case {
        const char* name;
        Served served;
        Engine engine;
        Ends ends;
        int serviceCalls;
    };
    const Case cases[] = {
        {"no engine: the service", Served::ok, Engine::none, Ends::served, 1},
        {"no engine: a 503 stays a failure", Served::unreachable503, Engine::none, Ends::serviceFailure, 1},
        {"closed store: a 503 stays a failure", Served::unreachable503, Engine::closed, Ends::serviceFailure, 1},
        {"open store, service answers", Served::ok, Engine::open, Ends::served, 1},
        {"open store, 503: made on the device", Served::unreachable503, Engine::open, Ends::local, 1},
        {"open store, offline refusal: on the device", Served::offlineCoded, Engine::open, Ends::local, 1},
        {"open store, 422 is the service's answer", Served::refused422, Engine::open, Ends::serviceFailure, 1},
        {"known offline: no request at all", Served::ok, Engine::openSeesOffline, Ends::local, 0},
        {"device refuses", Served::unreachable503, Engine::refusing, Ends::localRefusal, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZipRoadEngine engine;
        // One engine scenario becomes three switches, and a scenario that names none of them
        // leaves the store open, reachable and willing.
        engine.open = c.engine != Engine::closed;
        engine.reachable = c.engine != Engine::openSeesOffline;
        engine.refuse = c.engine == Engine::refusing;
        // A global pointer to an object that lives for one round of the loop, so it has to be
        // cleared before the round ends.
        local_export::replaceDeviceExports(c.engine == Engine::none ? nullptr : &engine);
        int serviceCalls = 0;
        // The counter is captured by reference so that the test sees the calls, and the scenario
        // by copy.
        ServiceDocumentsZip service = [&serviceCalls, served = c.served](std::vector<std::int64_t> ids,
                                                                         QString format) -> QCoro::Task<QByteArray> {
            ++serviceCalls;
            // These are EXPECT checks because a failing ASSERT would use a plain return, which a
            // coroutine does not allow.
            EXPECT_EQ(ids, (std::vector<std::int64_t>{3, 5, 8}));
            EXPECT_EQ(format, u"pdf"_s);
            if (served == Served::unreachable503)
                throw ApiException(u"Service unavailable"_s, 503);
            // This failure has no HTTP status and is recognised by its code alone.
            if (served == Served::offlineCoded)
                throw ApiException(u"Offline"_s, std::nullopt, {}, u"offline"_s);
            if (served == Served::refused422)
                throw ApiException(u""_s, 422);
            co_return QByteArray("PK-served");
        };
        // The runner hands back either a value or the error, so the expected failures can be
        // examined without a try block.
        const auto out =
            kvtest::run(selectedDocumentsZip(nullptr, service, DossierToken{u"tok"_s}, {3, 5, 8}, u"pdf"_s));
        // Cleared ahead of the checks, since a failing ASSERT leaves the test at once and would
        // leave the global pointing at a dead engine.
        local_export::replaceDeviceExports(nullptr);
        EXPECT_EQ(serviceCalls, c.serviceCalls);
        switch (c.ends) {
        case Ends::served:
            ASSERT_TRUE(out.value);
            EXPECT_EQ(out.value->bytes, QByteArray("PK-served"));
            // The extra line is reserved for archives made on the device.
            EXPECT_FALSE(out.value->infoLine);
            EXPECT_TRUE(engine.calls.empty());
            break;
        case Ends::local:
            ASSERT_TRUE(out.value);
            EXPECT_EQ(out.value->bytes, QByteArray("PK-local"));
            ASSERT_EQ(engine.calls.size(), 1u);
            EXPECT_EQ(engine.calls[0].token, u"tok"_s);
            EXPECT_EQ(engine.calls[0].ids, (std::vector<std::int64_t>{3, 5, 8}));
            EXPECT_EQ(engine.calls[0].format, u"pdf"_s);
            // Two of the three documents were packed, so the plural is chosen for 2 and the text
            // also names 1 missing.
            EXPECT_EQ(out.value->infoLine,
                      Strings::plural(u"lx.docs_zip_local"_s, 2, {{u"count"_s, u"2"_s}, {u"missing"_s, u"1"_s}}));
            break;
        case Ends::serviceFailure:
            ASSERT_TRUE(out.errorAs<ApiException>());
            // The service's own failure is passed on without the device having been asked.
            EXPECT_TRUE(engine.calls.empty());
            break;
        case Ends::localRefusal:
            // When the device refuses, its refusal is what the caller sees, in place of the 503
            // that came before it.
            ASSERT_TRUE(out.errorAs<LocalExportDenied>());
            break;
        }
    }
}

} // namespace
