// The firm's team with 30 and with 300 members and dossiers, answered in this process, motion
// on: from the screen made to every card settled (the firm's answer, both tabs built, the
// entrance of the first rows played out), and a switch from one tab to the other, beside the
// same cards' texts in a QListView over a QStandardItemModel. Goals: 300 cost at most 3 times
// 30 to settle (the entrance plays for the rows first on screen alone), and a tab switch at most
// 2 times the list view's; the first visit of the dossiers' tab is printed beside it. Prints the
// times and the ratios; one run.
#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QStandardItemModel>

#include <cstdio>
#include <memory>
#include <string>

#include "features/firm_admin/ui/team_list.h"
#include "features/firm_admin/ui/team_screen.h"
#include "kit/controls/small_controls.h"
#include "l10n/app_locale.h"
#include "models/firm.h"
#include "services/api_client.h"
#include "services/http/http_client.h"
#include "support/in_process_api.h"
#include "theme/theme.h"
#include "util/app_preferences.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

// The firm's answer with `size` members and `size` dossiers, in the service's keys.
Json firmOf(int size)
{
    Json members = Json::array();
    for (int i = 0; i < size; ++i)
        members.push_back(Json{{"id", 1000 + i},
                               {"name", "Membre " + std::to_string(i)},
                               {"email", "membre" + std::to_string(i) + "@bench.test"},
                               {"auth_source", "local"},
                               {"role", i == 0 ? "admin" : (i % 3 == 0 ? "manager" : "encoder")},
                               {"is_active", i % 7 != 6},
                               {"all_companies", i % 3 == 0},
                               {"locale", "fr"},
                               {"companies", Json::array({{{"public_token", "d" + std::to_string(i % size)},
                                                           {"name", "Dossier " + std::to_string(i % size)},
                                                           {"role", "encoder"}}})},
                               {"password_reset", {{"allowed", i != 0}, {"reason", i == 0 ? Json("self") : Json()}}},
                               {"temp_password", nullptr}});
    Json companies = Json::array();
    for (int i = 0; i < size; ++i)
        companies.push_back(Json{{"public_token", "d" + std::to_string(i)},
                                 {"name", "Dossier " + std::to_string(i)},
                                 {"code", "D" + std::to_string(1000 + i)},
                                 {"icon_url", nullptr},
                                 {"logo_url", nullptr},
                                 {"members", Json::array({{{"id", 1000 + (i % size)},
                                                           {"name", "Membre " + std::to_string(i % size)},
                                                           {"email", "membre@bench.test"},
                                                           {"role", "encoder"},
                                                           {"is_active", true}}})}});
    return Json{{"public_token", "firm-" + std::to_string(size)},
                {"name", "Fiduciaire " + std::to_string(size)},
                {"enterprise_number", "0123456789"},
                {"vat_number", "BE0123456789"},
                {"country_code", "BE"},
                {"locale", "fr"},
                {"email", "contact@fiduciaire.test"},
                {"is_partner", false},
                {"source", "local"},
                {"synced_at", nullptr},
                {"can_manage", true},
                {"members", std::move(members)},
                {"companies", std::move(companies)}};
}

// The service: the firm of the size asked for.
class FirmService : public kvbench::SizedAnswers {
protected:
    int sizeOf(const QString& path) const override { return path.endsWith(u"firm-300"_s) ? 300 : 30; }
    Json bodyOf(int size) const override { return firmOf(size); }
};

bool entranceOver(const QWidget& screen)
{
    for (const FadeSlideIn* row : screen.findChildren<FadeSlideIn*>())
        if (row->value() < 1.0)
            return false;
    for (const TeamList* list : screen.findChildren<TeamList*>())
        if (list->entering())
            return false;
    return true;
}

struct Times {
    double settledMs = 0;
    double switchMs = 0;
    double firstVisitMs = 0;
    double listSwitchMs = 0;
};

Times measure(ApiClient& api, const QString& firm)
{
    Times t;
    QElapsedTimer timer;
    timer.start();
    auto screen = std::make_unique<TeamScreen>(api, ScreenScope{}, firm);
    screen->resize(1280, 900);
    screen->show();
    kvbench::runUntil(
        [&] { return static_cast<bool>(screen->query()->value()) && screen->findChild<QWidget*>(u"membersList"_s); });
    kvbench::runUntil([&] { return entranceOver(*screen); });
    // The dossiers' first visit: their list is made then.
    QElapsedTimer visit;
    visit.start();
    screen->setTab(1);
    kvbench::runUntil([&] { return screen->findChild<QWidget*>(u"companiesList"_s) != nullptr; });
    screen->repaint();
    t.firstVisitMs = static_cast<double>(visit.nsecsElapsed()) / 1e6;
    screen->setTab(0);
    kvbench::runUntil([&] { return screen->findChild<QWidget*>(u"membersList"_s) != nullptr; });
    screen->repaint();
    t.settledMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;

    // A switch to the dossiers and back, painted each time.
    constexpr int kSwitches = 4;
    timer.restart();
    for (int i = 0; i < kSwitches; ++i) {
        screen->setTab(1 - screen->tab());
        QCoreApplication::processEvents();
        screen->repaint();
    }
    t.switchMs = static_cast<double>(timer.nsecsElapsed()) / 1e6 / kSwitches;

    // The same cards' texts in a plain list, the model filled again at each switch.
    const Firm shown = *screen->query()->value();
    QListView list;
    list.resize(1280, 900);
    list.show();
    QStandardItemModel model;
    list.setModel(&model);
    timer.restart();
    for (int i = 0; i < kSwitches; ++i) {
        model.clear();
        if (i % 2 == 0)
            for (const FirmCompany& c : shown.companies)
                model.appendRow(new QStandardItem(c.name + u"\n"_s + c.code.value_or(QString())));
        else
            for (const FirmMember& m : shown.members)
                model.appendRow(new QStandardItem(m.name + u"\n"_s + m.email));
        QCoreApplication::processEvents();
        list.repaint();
    }
    t.listSwitchMs = static_cast<double>(timer.nsecsElapsed()) / 1e6 / kSwitches;
    return t;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    AppLocale::instance().code.set(u"fr"_s);
    kvbench::InProcessApi<FirmService> env;
    // Motion on: the first rows slide in as they do for a user.
    AppPreferencesState appearance;
    appearance.themeId = u"papier"_s;
    appearance.reduceMotion = false;
    applyTheme(app, appearance, false);

    const Times a = measure(*env.api, u"firm-30"_s);
    const Times b = measure(*env.api, u"firm-300"_s);
    std::printf("settled, 30: %.1f ms, 300: %.1f ms, ratio %.2f (goal <= 3)\n", a.settledMs, b.settledMs,
                b.settledMs / a.settledMs);
    std::printf("tab switch at 300: %.2f ms, list view: %.2f ms, ratio %.2f (goal <= 2)\n", b.switchMs, b.listSwitchMs,
                b.switchMs / std::max(b.listSwitchMs, 1e-6));
    std::printf("first visit of the dossiers at 300: %.2f ms, ratio to the list view %.2f\n", b.firstVisitMs,
                b.firstVisitMs / std::max(b.listSwitchMs, 1e-6));
    return 0;
}
