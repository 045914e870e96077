// The jobs' dock over a window: nothing while the list is empty or hidden (clicks go through),
// the pill's summary, the panel's rows (texts of a ready, a failed and a running job, their
// actions), the ticker that runs only while a job does, and each form's coming in and leaving,
// scaled around the corner without taking a click (none under reduced motion).
#include <gtest/gtest.h>

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVariantAnimation>

#include <algorithm>
#include <vector>

#include "features/exports/logic/export_jobs.h"
#include "features/exports/ui/export_jobs_dock.h"
#include "features/exports/ui/exports_fixture.h"
#include "kit/controls/motion.h"
#include "kit/dock/dock_taskbar.h"
#include "kit/dock/sheet_dock.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "services/http/http_client.h"
#include "shell/app_shell.h"
#include "support/fake_clock.h"
#include "support/memory_secret_store.h"
#include "support/run_task.h"
#include "support/screen_theme.h"
#include "support/test_service_fixture.h"
#include "support/wait.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

class ExportJobsDockTest : public kvtest::ExportsServiceTest {
protected:
    void SetUp() override
    {
        kvtest::ExportsServiceTest::SetUp();
        window = std::make_unique<QWidget>();
        window->resize(300, 700);
        window->show();
        jobs = std::make_unique<ExportJobs>(*api, memory.of(u"1"_s),
                                            ExportJobs::Options{.tickers = clock.factory(), .now = {}});
        dock = new ExportJobsDock(jobs.get(), window.get());
    }
    void TearDown() override
    {
        kvtest::ExportsServiceTest::TearDown();
        window.reset();
        jobs.reset();
        kvtest::drainEvents();
    }
    // The user's jobs as the service lists them at a sign-in.
    void listed(const char* rows)
    {
        service().forceAnswer("/v1/me/export-jobs", {.status = 200, .body = Json{{"data", Json::parse(rows)}}}, 1);
        jobs->resume();
        ASSERT_TRUE(kvtest::runUntil([&] { return api->httpClient()->inFlight() == 0; }));
        kvtest::drainEvents();
    }
    QString pillText() const
    {
        auto* label = dock->findChild<QLabel*>(u"exportJobsPillText"_s);
        return label ? label->text() : QString();
    }

    std::unique_ptr<QWidget> window;
    kvtest::FakeClock clock;
    ExportJobsMemory memory;
    std::unique_ptr<ExportJobs> jobs;
    ExportJobsDock* dock = nullptr;
};

TEST_F(ExportJobsDockTest, NothingWhileEmptyThenThePillAndThePanel)
{
    EXPECT_EQ(dock->form(), ExportJobsDock::Form::none);
    EXPECT_FALSE(dock->isVisible());
    listed(R"([{"id": 1, "status": "running", "format": "pdf", "label": "Grand livre"},
               {"id": 2, "status": "done", "format": "xlsx", "label": "Balance", "downloaded": true, "size": 2048},
               {"id": 3, "status": "failed", "format": "csv", "label": "Tiers"}])");
    EXPECT_EQ(dock->form(), ExportJobsDock::Form::pill);
    EXPECT_TRUE(dock->isVisible());
    EXPECT_EQ(pillText(), Strings::plural(u"xj.pill_running"_s, 1, {{u"n"_s, u"1"_s}}));
    EXPECT_TRUE(dock->ticking());
    // At the window's bottom-right corner, 18 px in.
    EXPECT_EQ(dock->geometry().right(), window->width() - 18 - 1);
    EXPECT_EQ(dock->geometry().bottom(), window->height() - 18 - 1);

    dock->findChild<QPushButton*>(u"exportJobsPillOpen"_s)->click();
    EXPECT_EQ(dock->form(), ExportJobsDock::Form::panel);
    EXPECT_EQ(dock->width(), 264); // a window 300 wide
    QWidget* ready = dock->findChild<QWidget*>(u"exportJobRow_2"_s);
    ASSERT_NE(ready, nullptr);
    EXPECT_EQ(ready->findChild<QLabel*>(u"exportJobStatus"_s)->text(),
              Strings::of(u"xj.downloaded"_s, {{u"size"_s, u"2 Ko"_s}}));
    EXPECT_NE(ready->findChild<QToolButton*>(u"exportJobAgain"_s), nullptr);
    QWidget* failed = dock->findChild<QWidget*>(u"exportJobRow_3"_s);
    EXPECT_EQ(failed->findChild<QLabel*>(u"exportJobStatus"_s)->text(), Strings::of(u"xj.failed"_s));
    EXPECT_EQ(failed->findChild<QToolButton*>(u"exportJobAgain"_s), nullptr);
    QWidget* running = dock->findChild<QWidget*>(u"exportJobRow_1"_s);
    EXPECT_EQ(running->findChild<QToolButton*>(u"exportJobDismiss"_s)->toolTip(), Strings::of(u"xj.cancel"_s));
    EXPECT_NE(dock->findChild<QPushButton*>(u"exportJobsClear"_s), nullptr);

    // Hidden: nothing left to click on.
    dock->findChild<QToolButton*>(u"exportJobsHide"_s)->click();
    EXPECT_EQ(dock->form(), ExportJobsDock::Form::none);
    EXPECT_FALSE(dock->isVisible());
    EXPECT_FALSE(dock->ticking());
}

// Beside "Clear finished" the panel's title has less room than its words in some languages: it
// ends in an ellipsis, with the whole title as its tip, never cut mid-letter; where it fits it
// stands whole.
TEST_F(ExportJobsDockTest, ThePanelsTitleEndsInAnEllipsisWhereItLacksRoom)
{
    window->resize(1280, 700);
    listed(R"([{"id": 3, "status": "failed", "format": "csv", "label": "Tiers"}])");
    jobs->setExpanded(true);
    kvtest::drainEvents();
    auto* title = dock->findChild<QLabel*>(u"exportJobsTitle"_s);
    ASSERT_NE(title, nullptr);
    ASSERT_NE(dock->findChild<QPushButton*>(u"exportJobsClear"_s), nullptr);
    const QString whole = Strings::of(u"xj.title"_s);
    EXPECT_EQ(title->toolTip(), whole);
    const QFontMetrics metrics(title->font());
    if (metrics.horizontalAdvance(whole) > title->width()) {
        EXPECT_TRUE(title->text().endsWith(u'…')) << title->text().toStdString();
        EXPECT_LE(metrics.horizontalAdvance(title->text()), title->width());
    } else {
        EXPECT_EQ(title->text(), whole);
    }
    // In a narrow window what it shows still fits: whole, or cut with an ellipsis.
    window->resize(300, 700);
    kvtest::drainEvents();
    title = dock->findChild<QLabel*>(u"exportJobsTitle"_s);
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->text() == whole || title->text().isEmpty() || title->text().endsWith(u'…'))
        << title->text().toStdString();
    EXPECT_LE(QFontMetrics(title->font()).horizontalAdvance(title->text()), title->width());
    EXPECT_EQ(title->toolTip(), whole);
    // The clearing stands under the hint, so the title rarely lacks room; given less than its
    // words need, it is cut at once.
    title->resize(60, title->height());
    EXPECT_TRUE(title->text().endsWith(u'…')) << title->text().toStdString();
    EXPECT_LE(QFontMetrics(title->font()).horizontalAdvance(title->text()), 60);
    EXPECT_EQ(title->toolTip(), whole);
}

// A change of language while the pill or the panel shows reaches them at once.
TEST_F(ExportJobsDockTest, ThePillAndThePanelFollowTheLanguage)
{
    AppLocale::instance().set(u"fr"_s);
    listed(R"([{"id": 3, "status": "failed", "format": "csv", "label": "Tiers"}])");
    jobs->setExpanded(false);
    ASSERT_EQ(pillText(), u"Export en échec"_s);
    AppLocale::instance().set(u"nl"_s);
    kvtest::drainEvents();
    EXPECT_EQ(pillText(), u"Export mislukt"_s);
    jobs->setExpanded(true);
    AppLocale::instance().set(u"de"_s);
    kvtest::drainEvents();
    EXPECT_EQ(dock->findChild<QWidget*>(u"exportJobRow_3"_s)->findChild<QLabel*>(u"exportJobStatus"_s)->text(),
              Strings::in(u"de"_s, u"xj.failed"_s));
    AppLocale::instance().set(u"fr"_s);
}

// Over the program's shell the pill stays while the user works on: it sits in the corner beside
// the minimised sheets' chips, and the screen ends above it, so it covers no button or total.
TEST_F(ExportJobsDockTest, OverTheShellThePillTakesTheCornerAndCoversNothing)
{
    AppShell shell(*api);
    shell.resize(1000, 700);
    shell.show();
    SheetDock sheets;
    shell.setDock(&sheets);
    auto* over = new ExportJobsDock(jobs.get(), &shell);
    const auto inShell = [&](const QWidget* w) { return QRect(w->mapTo(&shell, QPoint()), w->size()); };
    const std::vector<QString> themes =
        shotDir().isEmpty() ? std::vector<QString>{u"papier"_s} : std::vector<QString>{u"papier"_s, u"encre"_s};
    for (const QString& theme : themes)
        for (const bool withChip : {false, true}) {
            SCOPED_TRACE(withChip ? "beside a chip" : "alone");
            useTheme(theme);
            if (withChip) {
                DockedSheet sheet;
                sheet.id = u"customer_invoice:tokA:new"_s;
                sheet.kind = u"customer_invoice"_s;
                sheet.title = u"Brasserie"_s;
                sheet.companyToken = u"tokA"_s;
                sheets.minimize(sheet);
            }
            listed(R"([{"id": 1, "status": "running", "format": "pdf", "label": "Grand livre"}])");
            jobs->setExpanded(false);
            ASSERT_TRUE(kvtest::runUntil([&] { return over->form() == ExportJobsDock::Form::pill; }));
            kvtest::drainEvents();
            const QRect pill = over->geometry();
            EXPECT_TRUE(shell.rect().contains(pill));
            EXPECT_FALSE(pill.intersects(inShell(shell.navigator()))) << "over the screen";
            EXPECT_EQ(pill.right(), shell.width() - 18 - 1);
            if (withChip) {
                ASSERT_NE(shell.taskbar()->bar(), nullptr);
                const QList<DockChip*> chips = shell.taskbar()->bar()->chips();
                ASSERT_EQ(chips.size(), 1);
                EXPECT_FALSE(pill.intersects(inShell(chips.front()))) << "over the chip";
                EXPECT_LE(inShell(shell.taskbar()).right(), pill.left()) << "over the task bar";
            }
            if (const QString dir = shotDir(); !dir.isEmpty())
                kvtest::savePicture(shell.grab(), dir + u"/exports-dock-corner-"_s + (withChip ? u"chip"_s : u"alone"_s)
                                                      + u"-"_s + theme + u".png"_s);
            // Hidden, it gives its room back: the screen reaches the task bar again.
            jobs->hide();
            kvtest::drainEvents();
            EXPECT_EQ(inShell(shell.navigator()).bottom() + 1, shell.height() - shell.taskbar()->maximumHeight());
            sheets.remove(u"customer_invoice:tokA:new"_s);
        }
    useTheme(u"papier"_s);
    delete over;
    shell.setDock(nullptr);
}

TEST_F(ExportJobsDockTest, ThePillWithoutARunningJob)
{
    listed(R"([{"id": 3, "status": "failed", "format": "csv", "label": "Tiers", "error": "Exercice non clôturé."}])");
    // Failed and nothing done: the failure, and no ticker.
    jobs->setExpanded(false);
    EXPECT_EQ(pillText(), Strings::of(u"xj.pill_failed"_s));
    EXPECT_FALSE(dock->ticking());
    jobs->setExpanded(true);
    QWidget* failed = dock->findChild<QWidget*>(u"exportJobRow_3"_s);
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->findChild<QLabel*>(u"exportJobStatus"_s)->text(), u"Exercice non clôturé."_s);

    listed(R"([{"id": 4, "status": "done", "format": "pdf", "label": "Bilan"},
               {"id": 5, "status": "queued", "format": "pdf", "label": "Journaux"}])");
    jobs->setExpanded(true);
    // Something finished: it may be cleared; while every job still runs, nothing is.
    EXPECT_NE(dock->findChild<QPushButton*>(u"exportJobsClear"_s), nullptr);
    listed(R"([{"id": 5, "status": "queued", "format": "pdf", "label": "Journaux"}])");
    jobs->setExpanded(true);
    EXPECT_EQ(dock->findChild<QPushButton*>(u"exportJobsClear"_s), nullptr);
    EXPECT_EQ(dock->findChild<QWidget*>(u"exportJobRow_5"_s)->findChild<QLabel*>(u"exportJobStatus"_s), nullptr);
    jobs->setExpanded(false);
    listed(R"([{"id": 4, "status": "done", "format": "pdf", "label": "Bilan"}])");
    jobs->setExpanded(false);
    EXPECT_EQ(pillText(), Strings::plural(u"xj.pill_ready"_s, 1, {{u"n"_s, u"1"_s}}));
    EXPECT_FALSE(dock->ticking());
}

// The pictures of the forms in motion over the window; none once they have played.
std::vector<QWidget*> motions(QWidget* window)
{
    std::vector<QWidget*> out;
    for (QWidget* w : window->findChildren<QWidget*>(u"exportJobsMotion"_s, Qt::FindDirectChildrenOnly))
        out.push_back(w);
    return out;
}

TEST_F(ExportJobsDockTest, EachFormComesInAndLeavesOverItsCornerWithoutTakingAClick)
{
    auto* fade = qobject_cast<QGraphicsOpacityEffect*>(dock->graphicsEffect());
    ASSERT_NE(fade, nullptr);
    // Under reduced motion (the tests' theme) every change is at once.
    ASSERT_TRUE(Motion::reduced());
    listed(R"([{"id": 1, "status": "running", "format": "pdf", "label": "Grand livre"}])");
    ASSERT_EQ(dock->form(), ExportJobsDock::Form::pill);
    EXPECT_TRUE(motions(window.get()).empty());
    EXPECT_EQ(fade->opacity(), 1.0);
    jobs->hide();
    EXPECT_FALSE(dock->isVisible());
    EXPECT_TRUE(motions(window.get()).empty());

    kv::AppPreferencesState moving;
    moving.themeId = u"papier"_s;
    moving.reduceMotion = false;
    kv::applyTheme(*qApp, moving, false);
    ASSERT_FALSE(Motion::reduced());

    // In: the pill's picture over the dock, which takes clicks at once and shows once it is in.
    jobs->setExpanded(false);
    ASSERT_EQ(dock->form(), ExportJobsDock::Form::pill);
    ASSERT_EQ(motions(window.get()).size(), 1u);
    QWidget* coming = motions(window.get()).front();
    EXPECT_TRUE(coming->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(coming->geometry(), dock->geometry());
    EXPECT_TRUE(dock->isVisible());
    EXPECT_EQ(fade->opacity(), 0.0);
    ASSERT_TRUE(kvtest::runUntil([&] { return motions(window.get()).empty(); }));
    EXPECT_EQ(fade->opacity(), 1.0);

    // Pill to panel: the pill leaves from where it was while the panel comes in.
    const QRect pill = dock->geometry();
    jobs->setExpanded(true);
    ASSERT_EQ(dock->form(), ExportJobsDock::Form::panel);
    std::vector<QRect> places;
    for (QWidget* w : motions(window.get()))
        places.push_back(w->geometry());
    EXPECT_EQ(places.size(), 2u);
    EXPECT_NE(std::find(places.begin(), places.end(), pill), places.end());
    EXPECT_NE(std::find(places.begin(), places.end(), dock->geometry()), places.end());
    if (const QString dir = shotDir(); !dir.isEmpty()) {
        // Half-way: the panel coming in over the pill that leaves.
        auto* run = motions(window.get()).front()->findChild<QVariantAnimation*>();
        ASSERT_NE(run, nullptr);
        ASSERT_TRUE(kvtest::runUntil([&] { return run->currentTime() >= ExportJobsDock::kMotionMs / 2; }));
        kvtest::savePicture(window->grab(), dir + u"/exports-dock-motion-papier.png"_s);
    }
    ASSERT_TRUE(kvtest::runUntil([&] { return motions(window.get()).empty(); }));

    // Hidden: the dock is gone at once; its picture leaves without taking a click.
    const QRect panel = dock->geometry();
    jobs->hide();
    EXPECT_FALSE(dock->isVisible());
    ASSERT_EQ(motions(window.get()).size(), 1u);
    EXPECT_EQ(motions(window.get()).front()->geometry(), panel);
    EXPECT_TRUE(motions(window.get()).front()->testAttribute(Qt::WA_TransparentForMouseEvents));
    ASSERT_TRUE(kvtest::runUntil([&] { return motions(window.get()).empty(); }));
    useTheme(u"papier"_s);
}

} // namespace
