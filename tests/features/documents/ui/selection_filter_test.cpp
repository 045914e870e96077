// Selecting the whole filter from a view against the test service: 500 at most with a
// message when there were more, nothing applied when the service refuses or the view has
// gone, and other failures left to the caller without a message.
#include <gtest/gtest.h>

#include <QVBoxLayout>

#include <stdexcept>

#include "features/documents/logic/documents_state.h"
#include "features/documents/logic/select_whole_filter.h"
#include "features/documents/ui/whole_filter_selection.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/save_feedback.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "services/http/http_client.h"
#include "support/memory_secret_store.h"
#include "support/run_task.h"
#include "support/screen_theme.h"
#include "support/test_service_fixture.h"
#include "util/doc_selection.h"
#include "util/preferences.h"

using namespace kv;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Puts documents straight into the test service's database, runs selectWholeFilter as a coroutine
// and reads the outcome from the selection and from the message bar of the window. The function
// that collects the keys is passed in, so a test can use the real one from collectFor, one that
// throws, or the overload that takes a DocumentsState. The bar is looked up on the window rather
// than on the view, so it can still be checked once the view has been deleted.
class SelectFilterViewTest : public kvtest::TestServiceTest {
protected:
    void SetUp() override
    {
        // The bar's text is compared word for word, so the language is fixed first.
        AppLocale::instance().code.set(u"en"_s);
        useTheme(u"papier"_s);
        api = std::make_unique<ApiClient>(ApiClient::dioFor(baseUrl().chopped(3)), prefs, vault, device, adminToken());
        window = std::make_unique<QWidget>();
        window->resize(900, 600);
        // The window owns the view through Qt's parent link. A test may delete the view early,
        // which also takes it out of the window, so it is not deleted twice.
        view = new QWidget(window.get());
        (new QVBoxLayout(window.get()))->addWidget(view);
        window->show();
        selection.setVisibleKeys({documentKey(1), documentKey(2)});
    }
    void TearDown() override
    {
        MessageBar::hideCurrent(window.get());
        // Members are destroyed in reverse order, the window before the client, so requests still
        // in flight are given the chance to end while both exist.
        kvtest::runUntil([this] { return api->httpClient()->inFlight() == 0; });
    }

    void addDocuments(const std::string& tag, int count)
    {
        service().withDatabase([&](kvts::Database& db) {
            // One transaction for the whole batch: the rows appear together at the commit, and
            // 1200 inserts do not each pay for their own.
            kvts::Transaction transaction(db);
            auto insert = db.prepare("INSERT INTO documents (company_id, type, direction, subject, document_date, "
                                     "created_at) VALUES (?, 'invoices', 'sale', ?, '2026-05-04', "
                                     "'2026-05-04T08:00:00Z');");
            for (int i = 0; i < count; ++i) {
                // Subjects read "ventemille 0", "ventemille 1" and so on, so searching for the tag
                // finds this batch and not the others.
                insert.with(seed().dossiers.at(0).id, tag + " " + std::to_string(i)).run();
                // A prepared statement has to be reset before it can be bound and run again.
                insert.reset();
            }
            transaction.commit();
        });
    }
    std::function<QCoro::Task<QStringList>()> collectFor(const char* q)
    {
        DocumentsQueryArgs args;
        args.q = QString::fromLatin1(q);
        // The range has to include 4 May 2026, the date given to each inserted document.
        args.from = QDate(2026, 1, 1);
        args.to = QDate(2026, 12, 31);
        // The function keeps a plain pointer to the client and copies of the rest, so it does not
        // depend on q or on this call's locals, but the client must outlive it.
        ApiClient* client = api.get();
        const DossierToken token{QString::fromStdString(seed().dossiers.at(0).publicToken)};
        return [client, token, args] { return collectWholeFilterKeys(*client, token, args); };
    }
    std::string documentsPath() const { return "/v1/companies/" + seed().dossiers.at(0).publicToken + "/documents"; }
    QString barText() const
    {
        MessageBar* bar = MessageBar::current(window.get());
        return bar ? bar->text() : QString();
    }

    Preferences prefs;
    kvtest::MemorySecretStore vault;
    DeviceIdentity device{vault, prefs};
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<QWidget> window;
    QWidget* view = nullptr;
    DocSelection selection;
};

TEST_F(SelectFilterViewTest, SelectsUpToABatchAndSaysWhenThereWereMore)
{
    addDocuments("ventemille", 1200);
    addDocuments("ventequatre", 450);
    addDocuments("ventecinq", 500);
    // 500 is the edge: a filter that matches exactly a full batch selects everything and shows no
    // message, while 1200 is cut to 500 and says so.
    const struct {
        const char* q;
        int selected;
        bool limitMessage;
    } cases[] = {{"ventemille", 500, true}, {"ventequatre", 450, false}, {"ventecinq", 500, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.q);
        selection.clear();
        // Without this, the message of the 1200 case could still be showing when the 450 case
        // expects no text.
        MessageBar::hideCurrent(window.get());
        service().clearRequests();
        const auto out = kvtest::run(selectWholeFilter(view, selection, collectFor(c.q)));
        ASSERT_TRUE(out.value);
        // With pages of 200, 450 takes 200 + 200 + 50 and 500 takes 200 + 200 + 100. For 1200 the
        // reading ends after 600 rows, already enough to know that there are more than 500.
        EXPECT_EQ(service().requestsTo(documentsPath()).size(), 3u);
        EXPECT_EQ(selection.count(), c.selected);
        EXPECT_TRUE(selection.selectionMode());
        EXPECT_EQ(barText(),
                  c.limitMessage ? u"A batch holds at most 500 documents: the first 500 are selected."_s : QString());
    }
}

TEST_F(SelectFilterViewTest, TheViewsFiltersWithoutItsSortOrPage)
{
    addDocuments("ventetat", 700);
    Company company;
    company.publicToken = QString::fromStdString(seed().dossiers.at(0).publicToken);
    FiscalYear year;
    year.startsOn = QDateTime(QDate(2026, 1, 1), QTime(0, 0));
    year.endsOn = QDateTime(QDate(2026, 12, 31), QTime(0, 0));
    DocumentsState::Dependencies deps;
    deps.loadReferenceLists = false;
    DocumentsState state(*api, company, year, deps);
    state.setFilter([](DocumentFilters& f) { f.type = u"sale"_s; });
    state.searchFor(u"ventetat"_s);
    // A sort and a second page are set on purpose, so that the checks below can show that neither
    // reaches the collecting requests.
    state.toggleSort(u"amount"_s);
    state.goToPage(2);
    // The state's own loading has to finish before the log is cleared, or a late request would be
    // logged among those under test.
    ASSERT_TRUE(kvtest::runUntil([&] { return api->httpClient()->inFlight() == 0; }));
    service().clearRequests();

    const auto out = kvtest::run(selectWholeFilter(view, state));
    ASSERT_TRUE(out.value);
    EXPECT_EQ(state.selection().count(), 500);
    EXPECT_FALSE(barText().isEmpty());
    std::vector<kvts::LoggedRequest> asked;
    // Other requests to the same path are left out by their page size.
    for (const auto& r : service().requestsTo(documentsPath()))
        if (r.queryValue("per_page") == "200")
            asked.push_back(r);
    ASSERT_EQ(asked.size(), 3u);
    for (std::size_t i = 0; i < asked.size(); ++i) {
        SCOPED_TRACE(i);
        // Collecting starts at page 1 even though the state stands on page 2.
        EXPECT_EQ(asked[i].queryValue("page"), std::to_string(i + 1));
        EXPECT_EQ(asked[i].queryValue("q"), "ventetat");
        // The filter's type travels as the "direction" parameter.
        EXPECT_EQ(asked[i].queryValue("direction"), "sale");
        EXPECT_EQ(asked[i].queryValue("from"), "2026-01-01");
        EXPECT_EQ(asked[i].queryValue("to"), "2026-12-31");
        EXPECT_FALSE(asked[i].hasQueryKey("sort"));
    }
    state.dispose();
}

TEST_F(SelectFilterViewTest, ARefusalIsShownAndChangesNothing)
{
    // A key selected beforehand shows that a refusal neither empties nor replaces the selection.
    selection.toggle(documentKey(2));
    service().forceAnswer(documentsPath(), {.status = 422, .message = "Filtre invalide"}, 1);
    const auto out = kvtest::run(selectWholeFilter(view, selection, collectFor("x")));
    ASSERT_TRUE(out.value);
    EXPECT_EQ(selection.selectedKeys(), QStringList{documentKey(2)});
    // Toggling one key leaves selection mode off, and only a successful run would have turned it
    // on here.
    EXPECT_FALSE(selection.selectionMode());
    ASSERT_TRUE(MessageBar::current(window.get()));
    EXPECT_EQ(barText(), u"Filtre invalide"_s);
    EXPECT_EQ(MessageBar::current(window.get())->colour(), kErrorBarColour);
}

// Any other failure (a page the records cannot read) no longer goes to the log alone: the red bar
// says it in the user's language and nothing is selected.
TEST_F(SelectFilterViewTest, OtherFailuresShowTheGenericFailureAndChangeNothing)
{
    // The co_return is never reached, but it makes the lambda a coroutine: the exception is kept
    // in the task and comes out at the co_await, not at the call.
    auto failing = []() -> QCoro::Task<QStringList> {
        throw std::runtime_error("disk gone");
        co_return QStringList();
    };
    const auto out = kvtest::run(selectWholeFilter(view, selection, failing));
    EXPECT_TRUE(out.value);
    EXPECT_EQ(selection.count(), 0);
    ASSERT_TRUE(MessageBar::current(window.get()));
    EXPECT_EQ(barText(), Strings::of(u"error.generic"_s));
}

TEST_F(SelectFilterViewTest, AViewClosedMeanwhileTakesNothing)
{
    addDocuments("ventefermee", 30);
    // The delay holds the first answer back until releaseDelays(), so the test does not sit
    // through the 60 seconds.
    service().addDelay(documentsPath(), 60s, 1);
    bool done = false;
    // Named, so that its captures outlive the suspended coroutine.
    auto body = [&]() -> QCoro::Task<void> {
        co_await selectWholeFilter(view, selection, collectFor("ventefermee"));
        done = true;
    };
    auto running = body();
    // Once the service has logged the request, the coroutine is waiting for its answer, which is
    // the moment the view has to disappear.
    ASSERT_TRUE(kvtest::runUntil([&] { return service().requestsTo(documentsPath()).size() == 1; }));
    delete view;
    view = nullptr;
    service().releaseDelays();
    // The flag is set after the co_await, so this proves that the coroutine ran to its end instead
    // of staying suspended without its view.
    ASSERT_TRUE(kvtest::runUntil([&] { return done; }));
    EXPECT_EQ(selection.count(), 0);
    EXPECT_FALSE(selection.selectionMode());
    EXPECT_FALSE(MessageBar::current(window.get()));
}

} // namespace
