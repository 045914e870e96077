// The offline strip above the dossier list and the workspace, and the status line: what they
// show for each state of the offline layer, that the strip gives back its room, its help link,
// and that both fall back to plain online without a layer. With KV_SHOT_DIR set it also draws
// the strip in a light and a dark theme.
#include <gtest/gtest.h>

#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <memory>

#include "kit/controls/offline_marks.h"
#include "kit/navigation/help_link.h"
#include "l10n/app_locale.h"
#include "offline/local_store.h"
#include "offline/offline_hub.h"
#include "offline/outbox.h"
#include "offline/sync_engine.h"
#include "shell/offline_strip.h"
#include "shell/sync_status_label.h"
#include "support/manual_time.h"
#include "support/memory_secret_store.h"
#include "support/offline_contracts.h"
#include "support/run_task.h"
#include "support/screen_theme.h"
#include "support/wait.h"
#include "theme/palette.h"
#include "theme/theme.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

class OfflineBannerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppLocale::instance().code.set(u"en"_s);
        useTheme(u"papier"_s);
        LocalStoreOptions options;
        options.folder = dir.filePath(u"kestravon_offline"_s);
        options.secrets = &secrets;
        auto store = kvtest::run(LocalStore::bootstrap(options));
        ASSERT_TRUE(store.value && (*store.value)->available());
        hub = std::make_unique<OfflineHub>(*store.value, u"device"_s, kvtest::offlineContracts(),
                                           OfflineTime{time.clock(), time.sleeper()});
    }
    void TearDown() override
    {
        setHelpPageOpener({});
        window.reset();
        hub.reset();
        kvtest::drainEvents();
        AppLocale::instance().code.set(u"fr"_s);
    }

    // A window with the strip above a stand-in for the list, as the screens place it.
    OfflineBanner* showBanner(OfflineHub* layer)
    {
        window = std::make_unique<QWidget>();
        auto* column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto* banner = makeOfflineBanner(layer, [] { return u"Europe/Brussels"_s; });
        column->addWidget(banner);
        body = new QWidget;
        column->addWidget(body, 1);
        window->resize(900, 300);
        window->show();
        kvtest::drainEvents();
        return banner;
    }

    void queueChange(qint64 id)
    {
        PendingMutation change;
        change.clientMutationId = OfflineHub::newId();
        change.operationId = OfflineHub::newId();
        change.userScope = hub->userScope();
        change.company = u"AB"_s;
        change.occurredAt = time.now;
        change.resource = u"journals"_s;
        change.op = u"update"_s;
        change.method = u"PATCH"_s;
        change.path = u"/companies/AB/journals/"_s + QString::number(id);
        change.id = id;
        ASSERT_TRUE(kvtest::run(hub->outbox().enqueue(change)).value);
        hub->refreshStatus();
    }

    QTemporaryDir dir;
    kvtest::MemorySecretStore secrets;
    kvtest::ManualTime time{QDateTime(QDate(2025, 3, 10), QTime(9, 0), Qt::UTC)};
    std::unique_ptr<OfflineHub> hub;
    std::unique_ptr<QWidget> window;
    QWidget* body = nullptr;
};

TEST_F(OfflineBannerTest, WithoutAnOfflineLayerNothingShows)
{
    OfflineBanner* banner = showBanner(nullptr);
    EXPECT_FALSE(banner->isShown());
    EXPECT_EQ(banner->height(), 0);
    EXPECT_EQ(body->y(), 0) << "the list keeps the whole height";
    EXPECT_FALSE(banner->helpLink()->isVisible());

    SyncStatusLabel label(nullptr, nullptr);
    EXPECT_EQ(label.shownText(), u"Online"_s);
    EXPECT_EQ(label.shownColour(), Palette::current().success());
}

TEST_F(OfflineBannerTest, FollowsTheLayerAndGivesItsRoomBack)
{
    OfflineBanner* banner = showBanner(hub.get());
    ASSERT_FALSE(banner->isShown()) << "online, nothing served from the device";
    EXPECT_EQ(banner->height(), 0);

    // Offline with two changes waiting: the strip pushes the list down by its own height.
    queueChange(1);
    queueChange(2);
    hub->engine().reportUnreachable();
    kvtest::drainEvents();
    ASSERT_TRUE(banner->isShown());
    EXPECT_EQ(banner->text(), u"Offline: your changes are saved on this device and will be synchronised when the "
                              u"connection is back · 2 changes pending"_s);
    EXPECT_GT(banner->height(), 0);
    EXPECT_EQ(banner->height(), banner->targetHeight()) << "no motion in tests";
    EXPECT_EQ(body->y(), banner->height());
    EXPECT_TRUE(banner->helpLink()->isVisible());
    EXPECT_EQ(banner->helpLink()->text(), u"Learn more"_s);

    // Answers stored on the device stand in meanwhile: the strip tells their date.
    hub->noteServedFromCache(QDateTime(QDate(2025, 3, 8), QTime(16, 45), Qt::UTC));
    kvtest::drainEvents();
    EXPECT_TRUE(banner->text().contains(u" · Data from 08/03/2025 17:45 (offline) · "_s))
        << banner->text().toStdString();

    // Once the service answers again nothing shown is offline any more: the strip leaves and
    // the list takes its room again.
    hub->engine().reportReachable();
    kvtest::drainEvents();
    EXPECT_FALSE(banner->isShown()) << banner->text().toStdString();
    EXPECT_EQ(banner->height(), 0);
    EXPECT_EQ(body->y(), 0);

    // The language follows at once.
    hub->engine().reportUnreachable();
    AppLocale::instance().code.set(u"fr"_s);
    kvtest::drainEvents();
    EXPECT_TRUE(banner->text().startsWith(u"Hors ligne : "_s)) << banner->text().toStdString();
    EXPECT_EQ(banner->helpLink()->text(), u"En savoir plus"_s);

    // A layer that goes away leaves the plain online screen.
    hub.reset();
    kvtest::drainEvents();
    EXPECT_FALSE(banner->isShown());
    EXPECT_EQ(banner->height(), 0);
}

TEST_F(OfflineBannerTest, SlidesWhenMotionIsOn)
{
    AppPreferencesState state;
    state.themeId = u"papier"_s;
    state.reduceMotion = false;
    applyTheme(*qApp, state, false);
    OfflineBanner* banner = showBanner(hub.get());
    hub->engine().reportUnreachable();
    // The change starts from where the strip was: it does not jump to its full height.
    EXPECT_LT(banner->height(), banner->targetHeight());
    ASSERT_TRUE(kvtest::runUntil([&] { return banner->height() == banner->targetHeight(); }));
    hub->engine().reportReachable();
    ASSERT_TRUE(kvtest::runUntil([&] { return banner->height() == 0; }));
    useTheme(u"papier"_s);
}

TEST_F(OfflineBannerTest, TheLinkOpensTheOfflineHelpPage)
{
    QStringList opened;
    setHelpPageOpener([&](const QString& page) { opened << page; });
    OfflineBanner* banner = showBanner(hub.get());
    hub->engine().reportUnreachable();
    kvtest::drainEvents();
    banner->helpLink()->click();
    EXPECT_EQ(opened, QStringList{u"offline/overview"_s});
}

TEST_F(OfflineBannerTest, StatusLineFollowsTheLayer)
{
    SyncStatusLabel label(hub.get(), nullptr);
    EXPECT_EQ(label.shownText(), u"Online"_s);
    EXPECT_EQ(label.shownColour(), Palette::current().success());
    queueChange(7);
    hub->engine().reportUnreachable();
    kvtest::drainEvents();
    EXPECT_EQ(label.shownText(), u"Offline · 1 change pending"_s);
    EXPECT_EQ(label.shownColour(), Palette::current().warning());
}

TEST(SyncStatusLabelColour, ByTone)
{
    useTheme(u"papier"_s);
    const Palette& pal = Palette::current();
    struct Case {
        bool online, syncing;
        int conflicts;
        QColor want;
    };
    const Case cases[] = {
        {true, true, 1, pal.error()},
        {true, true, 0, pal.accent()},
        {true, false, 0, pal.success()},
        {false, false, 0, pal.warning()},
    };
    for (const Case& c : cases) {
        SyncSnapshot s;
        s.online = c.online;
        s.syncing = c.syncing;
        s.conflicts = c.conflicts;
        EXPECT_EQ(SyncStatusLabel::color(s), c.want) << c.online << c.syncing << c.conflicts;
    }
}

// Pictures for a look by eye; not an assertion of pixels.
TEST_F(OfflineBannerTest, Pictures)
{
    const QString shots = shotDir();
    if (shots.isEmpty())
        GTEST_SKIP() << "KV_SHOT_DIR not set";
    QDir().mkpath(shots);
    AppLocale::instance().code.set(u"fr"_s);
    queueChange(1);
    queueChange(2);
    hub->engine().reportUnreachable();
    for (const QString& theme : {u"papier"_s, u"encre"_s}) {
        useTheme(theme);
        OfflineBanner* banner = showBanner(hub.get());
        paintAsScreen(*window, Palette::current());
        auto* status = new SyncStatusLabel(hub.get(), body);
        status->move(24, 24);
        status->resize(status->sizeHint());
        status->show();
        window->resize(900, 120);
        kvtest::drainEvents();
        ASSERT_TRUE(banner->isShown());
        EXPECT_TRUE(kvtest::savePicture(window->grab(), shots + u"/offline-banner-"_s + theme + u".png"_s));
        window->resize(420, 120);
        kvtest::drainEvents();
        EXPECT_TRUE(kvtest::savePicture(window->grab(), shots + u"/offline-banner-narrow-"_s + theme + u".png"_s));
    }
    useTheme(u"papier"_s);
}

} // namespace
