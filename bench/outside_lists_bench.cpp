// Lists whose length the service decides, at 2,000 and at 20,000 items served by the in-process
// test service: the notifications panel and the dossier transfers dialog, each from its request
// to the first painted frame with rows, and the heap the shown list holds. Printed: both sizes,
// then the 20,000 / 2,000 ratios (ten times the items: at most 11 for growth at most linear,
// the reading of the answer included; the rows made stay one page whatever the answer).
#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>

#include <malloc.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "core/test_service.h"
#include "features/company_data/ui/transfers_dialog.h"
#include "features/compliance/ui/notifications_panel.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "support/memory_secret_store.h"
#include "support/screen_bench.h"
#include "util/preferences.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

// Builds made-up answers, has the test service return them to the widgets, and measures each
// widget from its construction to a grabbed image. One Bench serves the whole run: panel and
// transfersDialog each force an answer, hand measure a function that builds and shows the widget,
// then clear the answer. The service shares the process with the client and widgets, so a heap
// difference covers what any of them allocated during the run and still hold. The forced answer is
// built before the starting figure is read.
std::size_t heapInUse() { return mallinfo2().uordblks; }

Json notifications(int n)
{
    Json data = Json::array();
    for (int i = 1; i <= n; ++i)
        data.push_back(
            Json{{"id", i},
                 {"type", i % 2 ? "vat_changed" : "bce_status_changed"},
                 {"level", i % 5 == 0 ? "warning" : "info"},
                 {"read", i % 3 == 0},
                 {"created_at", "2026-12-01T09:00:00Z"},
                 {"company", {{"name", "Dossier " + std::to_string(i)}, {"token", "t" + std::to_string(i)}}}});
    // Every third item is read, so n / 3 rounded down are: of 2,000 items 666 are read and 1,334
    // unread.
    return Json{{"data", data}, {"unread", n - n / 3}};
}

Json transfers(int n)
{
    Json items = Json::array();
    for (int i = 0; i < n; ++i) {
        // A pending transfer is always incoming. In each four items one is pending, two are
        // completed incoming (odd i) and one is completed outgoing, so 2,000 items give 500
        // pending and 1,500 completed.
        const bool pending = i % 4 == 0;
        items.push_back(Json{{"token", "tr-" + std::to_string(i)},
                             {"direction", pending || i % 2 ? "incoming" : "outgoing"},
                             {"status", pending ? "pending" : "completed"},
                             {"shop_name", "Dossier " + std::to_string(i)},
                             {"from_firm_name", "Fiduciaire " + std::to_string(i % 40)},
                             {"requested_at", "2026-11-0" + std::to_string(1 + i % 9) + "T10:00:00Z"}});
    }
    return Json{{"items", items}, {"can_manage", true}};
}

struct Measure {
    double firstFrameMs = 0;
    double heapMb = 0;
    int rows = 0;
};

// Runs this thread's events between checks, since the answer reaches the widget through them. It
// returns only once done() holds, so the condition must be one the forced answer makes true.
void waitFor(const std::function<bool()>& done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

// Member order matters: device is built from secrets and prefs, and api, which takes all three, is
// destroyed first.
struct Bench {
    kvts::TestService service;
    Preferences prefs;
    kvtest::MemorySecretStore secrets;
    DeviceIdentity device{secrets, prefs};
    std::unique_ptr<ApiClient> api;

    Bench()
    {
        service.start();
        kvbench::useQuietLightTheme(prefs);
        const QString token = QString::fromStdString(service.issueToken(service.seed().admin.email));
        api = std::make_unique<ApiClient>(ApiClient::dioFor(QString::fromStdString(service.rootUrl())), prefs, secrets,
                                          device, token);
    }

    // From the request to the first frame: the best of three, and the heap of the last one.
    template <typename Make>
    Measure measure(Make make)
    {
        Measure m;
        // Higher than any real time, so the first run always replaces it.
        m.firstFrameMs = 1e300;
        for (int run = 0; run < 3; ++run) {
            // Events left from earlier work run here, outside both the timing and the heap
            // difference.
            QCoreApplication::processEvents();
            const std::size_t before = heapInUse();
            QElapsedTimer timer;
            timer.start();
            std::unique_ptr<QWidget> shown;
            // make leaves the widget in `shown`, which keeps it alive for the grab and the heap
            // reading below.
            m.rows = make(shown);
            QImage frame = shown->grab().toImage();
            m.firstFrameMs = std::min(m.firstFrameMs, double(timer.nsecsElapsed()) / 1e6);
            m.heapMb = double(heapInUse() - before) / 1e6;
            shown.reset();
            // Objects handed to deleteLater go now, as no exec() loop runs to delete them;
            // otherwise they would still count in the next run's starting heap.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        return m;
    }

    Measure panel(int n)
    {
        service.forceAnswer("/v1/compliance/notifications", {.status = 200, .body = notifications(n)});
        const Measure m = measure([this](std::unique_ptr<QWidget>& shown) {
            auto* panel = new NotificationsPanel(*api, {});
            shown.reset(panel);
            // The same size for both lengths, so the painted area does not grow with the list.
            panel->resize(NotificationsPanel::kWidth, 900);
            panel->show();
            waitFor([panel] { return panel->list().loaded() && !panel->rows().isEmpty(); });
            // Events posted while the rows were made, such as layout requests, run before the
            // frame is grabbed.
            QCoreApplication::processEvents();
            return int(panel->rows().size());
        });
        service.clearFaults();
        return m;
    }

    Measure transfersDialog(int n)
    {
        const std::string path = "/v1/firms/" + service.seed().firmToken + "/dossier-transfers";
        service.forceAnswer(path, {.status = 200, .body = transfers(n)});
        const Measure m = measure([this](std::unique_ptr<QWidget>& shown) {
            auto* dialog = new TransfersDialog(*api, QString::fromStdString(service.seed().firmToken),
                                               [] { return u"Europe/Brussels"_s; });
            shown.reset(dialog);
            dialog->show(); // loads as it shows
            // This relies on show() having begun the load: were isLoading() still false, the wait
            // would end at once.
            waitFor([dialog] { return !dialog->isLoading(); });
            QCoreApplication::processEvents();
            return int(dialog->requestCards().size() + dialog->historyRows().size());
        });
        service.clearFaults();
        return m;
    }
};

void report(const char* what, const Measure& small, const Measure& large)
{
    // The sizes are written out here and must match those main passes.
    for (const auto& [n, m] : {std::pair{2000, small}, std::pair{20000, large}})
        std::printf("%s at %d: first frame %.1f ms, heap %.1f MB, %d rows made\n", what, n, m.firstFrameMs, m.heapMb,
                    m.rows);
    // Ten times the items taking 20 ms and then 160 ms prints 8.00. The floor under the small heap
    // figure keeps a zero from being the divisor.
    std::printf("%s 20000 / 2000: first frame %.2f, heap %.2f (at most 11)\n", what,
                large.firstFrameMs / small.firstFrameMs, large.heapMb / std::max(small.heapMb, 1e-6));
}

} // namespace

int main(int argc, char** argv)
{
    // Set before QApplication is constructed, which is when the platform is chosen; a value
    // already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Bench bench;
    const Measure panelSmall = bench.panel(2000);
    const Measure panelLarge = bench.panel(20000);
    report("notifications panel", panelSmall, panelLarge);
    const Measure transfersSmall = bench.transfersDialog(2000);
    const Measure transfersLarge = bench.transfersDialog(20000);
    report("transfers dialog", transfersSmall, transfersLarge);
    return 0;
}
