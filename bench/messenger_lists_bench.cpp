// The messenger's lists of outside length: the inbox of a firm with 2,000 and with 20,000
// dossiers, and a conversation whose first page brings 2,000 and 20,000 messages (a service
// answering far more than the page it was asked for). Each run is timed from the answer (made
// in this process, so no network is measured) until the window is painted with what it shows,
// and the memory the process holds after the run is noted. Both show a page of what came, so
// the time may grow with the answer that is read, never faster: after the runs the ratios
// 20,000 / 2,000 are printed (goal: at most 10, linear), with the first paint of 20,000 and
// the memory held at each size.
//
//   bench_messenger_lists_bench [--benchmark_filter=...]
#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

#include "features/messenger/ui/messenger_bubble.h"
#include "features/messenger/ui/messenger_dossier_pane.h"
#include "features/messenger/ui/messenger_inbox_screen.h"
#include "features/messenger/ui/messenger_list_row.h"
#include "features/messenger/ui/messenger_thread_view.h"
#include "support/in_process_api.h"
#include "support/run_times.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

constexpr std::int64_t kFirstId = 10'000'000;

std::string stampOf(int i)
{
    static const std::time_t now = std::time(nullptr);
    const std::time_t at = now - 3600 - static_cast<std::time_t>(i) * 600;
    std::tm tm{};
    gmtime_r(&at, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

Json inboxOf(int n)
{
    Json items = Json::array();
    for (int i = 0; i < n; ++i)
        items.push_back({{"company", "dossier-" + std::to_string(i)},
                         {"name", "Dossier " + std::to_string(i) + " SRL"},
                         {"code", "D" + std::to_string(i)},
                         {"icon_url", ""},
                         {"unread", i % 7},
                         {"last_message",
                          {{"text", "Pouvez-vous m'envoyer le relevé de mars ?"},
                           {"sender_name", "Ânne Lambert"},
                           {"created_at", stampOf(i)},
                           {"has_files", i % 5 == 0}}}});
    return {{"enabled", true}, {"items", std::move(items)}, {"unread_total", n}};
}

Json threadOf(int n)
{
    Json messages = Json::array();
    for (int i = 0; i < n; ++i)
        messages.push_back({{"id", kFirstId + i},
                            {"conversation", nullptr},
                            {"sender_id", 900 + i % 3},
                            {"sender_name", i % 3 == 0 ? "Moi" : "Ânne Lambert"},
                            {"side", i % 3 == 0 ? "firm" : "company"},
                            {"is_mine", i % 3 == 0},
                            {"is_deleted", false},
                            {"message", "Message " + std::to_string(i) + " au sujet du dossier."},
                            {"created_at", stampOf(n - i)},
                            {"attachments", Json::array()}});
    return {{"messages", std::move(messages)},
            {"pagination", {{"has_more", false}}},
            {"can_write", true},
            {"reads", Json::object()},
            {"conversation",
             {{"private", false},
              {"shop", {{"name", "Atelier Bench"}, {"avatar", nullptr}}},
              {"participants",
               {{{"id", 900}, {"name", "Moi"}, {"side", "firm"}},
                {{"id", 901}, {"name", "Ânne Lambert"}, {"side", "company"}}}}}}};
}

// The service: the answers of each size made once, handed out as they are asked for.
class ListService : public HttpInterceptor {
public:
    int size = 0;

    QCoro::Task<HookOutcome> onRequest(HttpRequest& request) override
    {
        Json body = Json::object();
        if (request.path.endsWith(u"/messenger/inbox"_s))
            body = cached(m_inbox, &inboxOf);
        else if (request.path.endsWith(u"/messenger/thread"_s))
            body = cached(m_threads, &threadOf);
        HttpResponse response;
        response.status = 200;
        response.body.kind = HttpBody::Kind::Json;
        response.body.json = std::move(body);
        response.request = request;
        co_return HookOutcome::resolve(std::move(response));
    }

private:
    const Json& cached(std::map<int, Json>& made, Json (*make)(int))
    {
        auto it = made.find(size);
        if (it == made.end())
            it = made.emplace(size, make(size)).first;
        return it->second;
    }
    std::map<int, Json> m_inbox;
    std::map<int, Json> m_threads;
};

using Env = kvbench::InProcessApi<ListService>;

Env& env()
{
    static Env e;
    return e;
}

double residentMb()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

std::map<std::string, double> g_memory;

// Shows `make()` in a window, turns the loop until `ready` holds, paints, then closes it.
template <class Make, class Ready>
void firstPaint(benchmark::State& state, const char* name, Make make, Ready ready)
{
    const int n = int(state.range(0));
    env().service->size = n;
    double held = 0;
    for (auto _ : state) {
        auto window = std::make_unique<QWidget>();
        window->resize(1100, 760);
        QWidget* shown = make(window.get());
        window->show();
        while (!ready(shown))
            QCoreApplication::processEvents();
        window->repaint();
        state.PauseTiming();
        held = std::max(held, residentMb());
        window.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    g_memory[std::string(name) + "/" + std::to_string(n)] = held;
    state.SetLabel(std::to_string(n) + " items");
}

void BM_InboxFirstPaint(benchmark::State& state)
{
    const auto rows = std::min<std::size_t>(std::size_t(state.range(0)), messenger::kInboxPage);
    firstPaint(
        state, "BM_InboxFirstPaint",
        [](QWidget* window) {
            auto* inbox =
                new MessengerInboxScreen(*env().api, nullptr, std::nullopt, QString(), kvbench::stillTickers(), window);
            inbox->resize(window->size());
            return inbox;
        },
        [rows](QWidget* inbox) { return inbox->findChildren<MessengerListRow*>().size() >= qsizetype(rows); });
}

void BM_ThreadFirstPaint(benchmark::State& state)
{
    const auto bubbles = std::min<std::size_t>(std::size_t(state.range(0)), messenger::MessengerThread::kPageLimit);
    firstPaint(
        state, "BM_ThreadFirstPaint",
        [](QWidget* window) {
            MessengerThreadView::Options options;
            options.company = DossierToken{u"bench"_s};
            options.dossierName = u"Atelier Bench"_s;
            options.tickers = kvbench::stillTickers();
            auto* view = new MessengerThreadView(*env().api, options, window);
            view->resize(window->size());
            return view;
        },
        [bubbles](QWidget* view) { return view->findChildren<MessengerBubble*>().size() >= qsizetype(bubbles); });
}

constexpr int kRuns = 5;

BENCHMARK(BM_InboxFirstPaint)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(kRuns);
BENCHMARK(BM_ThreadFirstPaint)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(kRuns);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    kvbench::RunTimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* name : {"BM_InboxFirstPaint", "BM_ThreadFirstPaint"}) {
        const auto at = [&](int n) {
            const auto it = reporter.times.find(std::string(name) + "/" + std::to_string(n)
                                                + "/iterations:" + std::to_string(kRuns));
            return it == reporter.times.end() ? 0.0 : it->second;
        };
        if (at(2000) <= 0 || at(20000) <= 0)
            continue;
        const double ratio = at(20000) / at(2000);
        std::printf("%s: first paint of 20000 %.1f ms; 20000 / 2000 = %.2f (goal: at most 10) %s; "
                    "memory held %.0f MB at 2000, %.0f MB at 20000\n",
                    name, at(20000), ratio, ratio <= 10 ? "met" : "MISSED", g_memory[std::string(name) + "/2000"],
                    g_memory[std::string(name) + "/20000"]);
    }
    benchmark::Shutdown();
    return 0;
}
