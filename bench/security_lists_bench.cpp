// The team sessions page with 200 and with 2,000 sessions, answered in this process: from the
// page made to its first paint with the list, beside the same lines' texts in a QListView over
// a QStandardItemModel. Goals: 2,000 cost at most 11 times 200, and at most 2 times the plain
// list. Prints the times and the ratios; one run.
#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QStandardItemModel>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "features/account_security/logic/team_sessions_reading.h"
#include "features/account_security/ui/team_sessions_screen.h"
#include "l10n/app_locale.h"
#include "services/api_client.h"
#include "services/http/http_client.h"
#include "support/in_process_api.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

constexpr int kMembers = 20;

Json signInOf(int n)
{
    return Json{{"device_label", n % 3 ? "Kestravon Windows" : "Kestravon iPhone"},
                {"platform", n % 3 ? "windows" : "ios"},
                {"client", "app"},
                {"method", "password"},
                {"open", true},
                {"network_type", "residential"},
                {"isp", "Proximus"},
                {"ip", "81.246.0." + std::to_string(10 + n % 200)},
                {"city", "Bruxelles"},
                {"country_code", "BE"},
                {"lat", 50.8503},
                {"lng", 4.3517},
                {"at_local", "02/03/2026 08:30"},
                {"time_local", "02/03/2026 08:30"}};
}

// The team's answer with `sessions` sessions spread over the members, in the service's keys.
Json teamOf(int sessions)
{
    Json members = Json::array();
    for (int m = 0; m < kMembers; ++m) {
        Json own = Json::array();
        for (int n = m; n < sessions; n += kMembers)
            own.push_back(Json{{"id", 100000 + n},
                               {"name", "Session " + std::to_string(n + 1)},
                               {"current", n == 0},
                               {"last_used_local", "01/03/2026 10:00"},
                               {"signed_in", signInOf(n)}});
        members.push_back(Json{{"id", 1000 + m},
                               {"name", "Membre " + std::to_string(m)},
                               {"email", "membre" + std::to_string(m) + "@bench.test"},
                               {"is_active", true},
                               {"failures", m % 3},
                               {"last_login", {{"at_local", "02/03/2026 08:30"}, {"location", "Bruxelles, BE"}}},
                               {"can_sign_out", m != 0},
                               {"sessions", std::move(own)}});
    }
    Json history = Json::array();
    for (int m = 0; m < kMembers; ++m)
        history.push_back(Json{{"user_name", "Membre " + std::to_string(m)},
                               {"event", m % 4 ? "login" : "login_failed"},
                               {"success", m % 4 != 0},
                               {"country_code", "BE"},
                               {"time_local", "02/03/2026 08:30"},
                               {"device_label", "Kestravon Linux"},
                               {"location", "Bruxelles, BE"},
                               {"ip", "81.246.0.12"},
                               {"method", "password"}});
    return Json{{"days", 30}, {"members", std::move(members)}, {"history", std::move(history)}};
}

// The service: the team of the size asked for (the firm's name says it).
class TeamService : public kvbench::SizedAnswers {
protected:
    int sizeOf(const QString& path) const override { return path.contains(u"firm-2000"_s) ? 2000 : 200; }
    Json bodyOf(int size) const override { return teamOf(size); }
};

struct Times {
    double pageMs = 0;
    double listMs = 0;
};

Times measure(ApiClient& api, int sessions)
{
    Times t;
    // The answer is made before the clock starts: the service's work is not the page's.
    const Json answer = teamOf(sessions);
    QElapsedTimer timer;
    timer.start();
    auto screen = std::make_unique<TeamSessionsScreen>(api, ScreenScope{}, u"firm-"_s + QString::number(sessions));
    screen->resize(1000, 900);
    screen->show();
    kvbench::runUntil([&] { return screen->loaded(); });
    screen->repaint();
    t.pageMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;

    // The same lines' texts in a plain list, read from the same answer.
    timer.restart();
    QListView list;
    list.resize(1000, 900);
    QStandardItemModel model;
    for (const TeamLine& line : teamLines(answer))
        model.appendRow(new QStandardItem(line.title + u"\n"_s + line.subtitle));
    list.setModel(&model);
    list.show();
    QCoreApplication::processEvents();
    list.repaint();
    t.listMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    return t;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    AppLocale::instance().code.set(u"fr"_s);
    kvbench::InProcessApi<TeamService> env;
    // A first page that pays what is paid once (fonts, styles), then the two measured.
    (void)measure(*env.api, 200);
    const Times a = measure(*env.api, 200);
    const Times b = measure(*env.api, 2000);
    std::printf("team sessions to first paint, 200: %.1f ms, 2,000: %.1f ms, ratio %.2f (goal <= 11)\n", a.pageMs,
                b.pageMs, b.pageMs / std::max(a.pageMs, 1e-6));
    std::printf("2,000 sessions: page %.1f ms, list view %.1f ms, ratio %.2f (goal <= 2)\n", b.pageMs, b.listMs,
                b.pageMs / std::max(b.listMs, 1e-6));
    return 0;
}
