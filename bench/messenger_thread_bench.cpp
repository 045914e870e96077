// One conversation of the messenger with 200 and with 2,000 messages loaded, the same mix of
// authors, replies, mentions, files with their filing lines and handled marks in both: a poll
// that brings one new message, an older page of 50 put on top with the reader's place kept,
// and the switch that hides the handled messages. Each is timed from the service's answer
// (answered in this process, so no network is measured) until the window is painted again.
// The messages change in place, so a step's cost should hardly grow with the thread: after the
// runs the ratios 2,000 / 200 are printed, at most 3 for the poll and the older page (a thread
// that rebuilds every message scores about 10) and at most 12 for the switch, which shows or
// hides messages all along the thread. The older page, at 200 messages, takes at most 3 times
// what one appended message takes.
//
//   bench_messenger_thread_bench [--benchmark_filter=...]
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <string>

#include "features/messenger/ui/messenger_bubble.h"
#include "features/messenger/ui/messenger_thread_view.h"
#include "support/in_process_api.h"
#include "support/run_times.h"
#include "theme/theme.h"
#include "util/app_preferences.h"
#include "util/preferences.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

constexpr std::int64_t kFirstId = 10'000'000;
constexpr int kPage = 50;
const char* const kAuthors[] = {"Moi", "Claire Collin", "Ânne Lambert", "Jean-Anatole Petit"};
const char* const kStatuses[] = {"filed", "review", "duplicate", "failed", "skipped"};

std::string stampOf(std::int64_t id)
{
    // Five hours apart, the newest an hour ago: days turn every few messages.
    static const std::time_t now = std::time(nullptr);
    const std::time_t at = now - 3600 - static_cast<std::time_t>(kFirstId + 5000 - id) * 5 * 3600;
    std::tm tm{};
    gmtime_r(&at, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

// The message of that id: the same mix wherever it stands in the thread.
Json messageOf(std::int64_t id)
{
    const int i = static_cast<int>(id % 1000);
    const int author = (i / 2) % 4;
    Json m = {{"id", id},
              {"conversation", nullptr},
              {"sender_id", 900 + author},
              {"sender_name", kAuthors[author]},
              {"sender_firm", author < 2 ? "Fiduciaire Bench" : ""},
              {"sender_avatar", nullptr},
              {"side", author < 2 ? "firm" : "company"},
              {"is_mine", author == 0},
              {"is_deleted", false},
              {"message", i % 17 == 3 ? "@Ânne Lambert pouvez-vous vérifier la facture ?"
                                      : "Message " + std::to_string(id) + " au sujet du dossier."},
              {"created_at", stampOf(id)},
              {"attachments", Json::array()}};
    if (i % 9 == 4)
        m["reply_to"] = {
            {"id", id - 1}, {"sender_name", kAuthors[(author + 1) % 4]}, {"message", "La question d'avant"}};
    if (i % 13 == 7)
        m["attachments"].push_back({{"id", id * 10},
                                    {"name", "facture-" + std::to_string(id) + ".pdf"},
                                    {"mime_type", "application/pdf"},
                                    {"size_label", "2 Ko"},
                                    {"url", ""},
                                    {"filing",
                                     {{"attachment_id", id * 10},
                                      {"status", kStatuses[(i / 13) % 5]},
                                      {"class", "purchase_invoice"},
                                      {"labels", {{"fr", "Achats"}}},
                                      {"year", 2024},
                                      {"can_correct", true},
                                      {"link", {{"document_id", std::to_string(id)}}}}}});
    return m;
}

// The service of one conversation: the first page holds every loaded message at once (so that
// making a thread of 2,000 takes one answer), older pages lie below the first id, a poll
// brings the next id.
class ThreadService : public HttpInterceptor {
public:
    int loaded = 200;

    QCoro::Task<HookOutcome> onRequest(HttpRequest& request) override
    {
        Json body = Json::object();
        if (request.path.endsWith(u"/messenger/thread"_s)) {
            const int offset = static_cast<int>(json::intOrNull_(json::at(request.query, "offset")).value_or(0));
            Json messages = Json::array();
            if (offset == 0) {
                for (int i = 1; i <= loaded; ++i)
                    messages.push_back(messageOf(kFirstId + i));
            } else {
                // The `offset` newest are loaded: the page ends just below the oldest of them.
                const std::int64_t below = kFirstId + loaded + 1 - offset;
                for (std::int64_t id = below - kPage; id < below; ++id)
                    messages.push_back(messageOf(id));
            }
            body = {{"messages", std::move(messages)},
                    {"pagination", {{"has_more", true}}},
                    {"can_write", true},
                    {"reads", {{"firm", stampOf(kFirstId)}, {"company", stampOf(kFirstId)}}},
                    {"conversation",
                     {{"private", false},
                      {"shop", {{"name", "Atelier Bench"}, {"avatar", nullptr}}},
                      {"participants",
                       {{{"id", 900}, {"name", "Moi"}, {"side", "firm"}},
                        {{"id", 901}, {"name", "Claire Collin"}, {"side", "firm"}},
                        {{"id", 902}, {"name", "Ânne Lambert"}, {"side", "company"}},
                        {{"id", 903}, {"name", "Jean-Anatole Petit"}, {"side", "company"}}}}}}};
        } else if (request.path.endsWith(u"/messenger/poll"_s)) {
            const std::int64_t after = json::intOrNull_(json::at(request.query, "after")).value_or(0);
            body = {{"messages", {messageOf(after + 1)}},
                    {"deleted_ids", Json::array()},
                    {"reads", {{"firm", stampOf(kFirstId)}, {"company", stampOf(kFirstId)}}},
                    {"typing_users", Json::array()}};
        } else if (request.path.endsWith(u"/ui-preferences"_s)) {
            // One message in ten marked handled (the marks keep the newest 500).
            Json marks = Json::array();
            for (int i = 1; i <= loaded; i += 10)
                marks.push_back(kFirstId + i);
            body = {{"messenger_handled", std::move(marks)}};
        }
        HttpResponse response;
        response.status = 200;
        response.body.kind = HttpBody::Kind::Json;
        response.body.json = std::move(body);
        response.request = request;
        co_return HookOutcome::resolve(std::move(response));
    }
};

using Env = kvbench::InProcessApi<ThreadService>;

Env& env()
{
    static Env e;
    return e;
}

// What a change posted (layouts of the blocks, then of the column, the scroll range) runs.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Turns the loop until the coroutine has ended, then lets what it posted run.
void runToEnd(QCoro::Task<void> task)
{
    bool done = false;
    auto driver = [](QCoro::Task<void> t, bool* flag) -> QCoro::Task<void> {
        co_await std::move(t);
        *flag = true;
    };
    auto running = driver(std::move(task), &done);
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    settle();
}

QCoro::Task<void> asVoid(QCoro::Task<bool> task) { co_await std::move(task); }

// A window showing the conversation with `n` messages loaded, at its end.
struct ThreadWindow {
    std::unique_ptr<QWidget> window;
    MessengerThreadView* view = nullptr;

    explicit ThreadWindow(int n)
    {
        env().service->loaded = n;
        window = std::make_unique<QWidget>();
        window->resize(1100, 760);
        auto* column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        MessengerThreadView::Options options;
        options.company = DossierToken{u"bench"_s};
        options.dossierName = u"Atelier Bench"_s;
        options.tickers = kvbench::stillTickers();
        // The whole thread in one answer: a thread that grew this long page by page.
        options.pageLimit = std::size_t(n);
        view = new MessengerThreadView(*env().api, options);
        column->addWidget(view);
        window->show();
        window->activateWindow();
        // The conversation polls only while the application is in front.
        while (QGuiApplication::applicationState() != Qt::ApplicationActive)
            QCoreApplication::processEvents();
        while (static_cast<int>(view->thread().messages().size()) < n
               || view->findChildren<MessengerBubble*>().size() < qsizetype(n))
            QCoreApplication::processEvents();
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        (void)window->grab();
    }
    // Painted as the screen is: what is in view, through the window's backing store.
    void paint() { window->repaint(); }
};

void BM_PollAppendsOne(benchmark::State& state)
{
    const int n = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        ThreadWindow thread(n);
        // The window's coming to the front may have polled already.
        const std::size_t before = thread.view->thread().messages().size();
        state.ResumeTiming();
        runToEnd(thread.view->poll());
        thread.paint();
        state.PauseTiming();
        if (thread.view->thread().messages().size() != before + 1) {
            state.SkipWithError("the poll added no message");
            break;
        }
        thread.window.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.SetLabel(std::to_string(n) + " messages");
}

void BM_OlderPageOnTop(benchmark::State& state)
{
    const int n = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        ThreadWindow thread(n);
        auto* scroll = thread.view->findChild<QScrollArea*>(u"messengerScroll"_s);
        // The reader a little above the end, as one who scrolls back.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() - 600);
        QCoreApplication::processEvents();
        const int fromBottom = scroll->verticalScrollBar()->maximum() - scroll->verticalScrollBar()->value();
        state.ResumeTiming();
        runToEnd(asVoid(thread.view->loadOlder()));
        thread.paint();
        state.PauseTiming();
        const int after = scroll->verticalScrollBar()->maximum() - scroll->verticalScrollBar()->value();
        if (thread.view->thread().messages().size() < std::size_t(n + kPage)) {
            state.SkipWithError("the older page did not come in");
            break;
        }
        if (after != fromBottom) {
            std::fprintf(stderr, "place: %d from the end before, %d after\n", fromBottom, after);
            state.SkipWithError("the reader's place moved");
            break;
        }
        thread.window.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.SetLabel(std::to_string(n) + " messages");
}

void BM_HideHandledToggle(benchmark::State& state)
{
    const int n = int(state.range(0));
    ThreadWindow thread(n);
    auto* toggle = thread.view->findChild<QToolButton*>(u"messengerHandledToggle"_s);
    // Hidden, then shown again, in turn: every step changes the thread.
    for (auto _ : state) {
        toggle->click();
        settle();
        thread.paint();
    }
    state.SetLabel(std::to_string(n) + " messages");
}

constexpr int kSteps = 12;

BENCHMARK(BM_PollAppendsOne)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(kSteps);
BENCHMARK(BM_OlderPageOnTop)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(kSteps);
BENCHMARK(BM_HideHandledToggle)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(4 * kSteps);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    kvbench::RunTimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    struct Goal {
        const char* name;
        int iterations;
        double most;
    };
    for (const Goal& goal : {Goal{"BM_PollAppendsOne", kSteps, 3}, Goal{"BM_OlderPageOnTop", kSteps, 3},
                             Goal{"BM_HideHandledToggle", 4 * kSteps, 12}}) {
        const auto at = [&](int n) {
            const auto it = reporter.times.find(std::string(goal.name) + "/" + std::to_string(n)
                                                + "/iterations:" + std::to_string(goal.iterations));
            return it == reporter.times.end() ? 0.0 : it->second;
        };
        if (at(200) <= 0 || at(2000) <= 0)
            continue;
        const double ratio = at(2000) / at(200);
        std::printf("%s: 2000 / 200 = %.2f (goal: at most %.0f) %s\n", goal.name, ratio, goal.most,
                    ratio <= goal.most ? "met" : "MISSED");
    }
    // An older page against one message appended, at 200 messages: at most 3 times as long.
    const auto at200 = [&](const char* name) {
        const auto it = reporter.times.find(std::string(name) + "/200/iterations:" + std::to_string(kSteps));
        return it == reporter.times.end() ? 0.0 : it->second;
    };
    if (const double poll = at200("BM_PollAppendsOne"), older = at200("BM_OlderPageOnTop"); poll > 0 && older > 0)
        std::printf("BM_OlderPageOnTop / BM_PollAppendsOne at 200 = %.2f (goal: at most 3) %s\n", older / poll,
                    older / poll <= 3 ? "met" : "MISSED");
    benchmark::Shutdown();
    return 0;
}
