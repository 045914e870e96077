// Pictures, in a light and a dark theme, of a documents tab's uploads against the test service:
// the drop overlay while files are dragged over the tab (still, and with motion mid-pulse), and
// the import panel uploading, analysing and at the end (ready, to review, failed, refused as too
// large), and its machine feeding a result. Taken when KV_SHOT_DIR names a folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "features/imports/ui/import_drop_zone.h"
#include "features/imports/ui/import_machine.h"
#include "features/imports/ui/import_panel.h"
#include "features/imports/ui/import_uploads.h"
#include "kit/controls/small_controls.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "services/http/http_client.h"
#include "support/fake_clock.h"
#include "support/memory_secret_store.h"
#include "support/screen_theme.h"
#include "support/test_service_fixture.h"
#include "support/wait.h"
#include "theme/theme.h"
#include "util/preferences.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

class ImportPanelPictures : public kvtest::TestServiceTest {
protected:
    // A file whose bytes are its name and `salt`: the same name in another round is not an
    // exact duplicate of the first.
    QString makeFile(const QString& name, qint64 size = 64, const QString& salt = {})
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write((name + u' ' + salt).toUtf8());
        f.resize(size);
        return path;
    }

    QTemporaryDir dir;
    kvtest::FakeClock clock;
    Preferences prefs;
    kvtest::MemorySecretStore vault;
    DeviceIdentity device{vault, prefs};
};

TEST_F(ImportPanelPictures, DropOverlayAndPanelInItsPhases)
{
    const QString shots = shotDir();
    if (shots.isEmpty())
        GTEST_SKIP() << "set KV_SHOT_DIR to a folder to get the pictures";
    QDir().mkpath(shots);
    ApiClient api(ApiClient::dioFor(baseUrl().chopped(3)), prefs, vault, device, adminToken());
    Company company;
    company.publicToken = QString::fromStdString(seed().dossiers.at(0).publicToken);
    company.name = QString::fromStdString(seed().dossiers.at(0).name);

    for (const QString& theme : {u"papier"_s, u"encre"_s}) {
        useTheme(theme);
        // A stand-in for the documents tab: the panel's slot above the list.
        QWidget tab;
        tab.resize(720, 560);
        auto* column = new QVBoxLayout(&tab);
        auto* slot = new QWidget(&tab);
        slot->hide();
        column->addWidget(slot);
        auto* list = new QLabel(u"Documents"_s, &tab);
        list->setAlignment(Qt::AlignCenter);
        column->addWidget(list, 1);
        DocumentImportUploads uploads(api, company, &tab, slot, clock.factory());
        tab.show();
        kvtest::drainEvents();

        // Files dragged over the tab: the overlay invites the drop.
        {
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(makeFile(u"facture-21.pdf"_s))});
            QDragEnterEvent enter(QPoint(200, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&tab, &enter);
            ASSERT_TRUE(uploads.dropZone()->overlay()->isVisible());
            kvtest::drainEvents();
            EXPECT_TRUE(kvtest::savePicture(tab.grab(), u"%1/import-drop-overlay-%2.png"_s.arg(shots, theme)));
            QDragLeaveEvent leave;
            QCoreApplication::sendEvent(&tab, &leave);
            kvtest::drainEvents();

            // With motion, faded in and a quarter into the pulse: the tile at its largest.
            AppPreferencesState moving;
            moving.themeId = theme;
            moving.reduceMotion = false;
            applyTheme(*qApp, moving, false);
            QCoreApplication::sendEvent(&tab, &enter);
            ImportDropZone* zone = uploads.dropZone();
            ASSERT_TRUE(zone->pulse());
            zone->fade()->pause();
            zone->fade()->setCurrentTime(ImportDropZone::fadeMs);
            zone->pulse()->pause();
            zone->pulse()->setCurrentTime(ImportDropZone::pulseMs / 4);
            kvtest::drainEvents();
            EXPECT_TRUE(kvtest::savePicture(tab.grab(), u"%1/import-drop-overlay-pulse-%2.png"_s.arg(shots, theme)));
            QCoreApplication::sendEvent(&tab, &leave);
            zone->fade()->setCurrentTime(ImportDropZone::fadeMs);
            useTheme(theme);
            kvtest::drainEvents();
        }

        ImportBatchController& controller = uploads.controller();
        const QStringList files{
            makeFile(u"facture-21.pdf"_s, 64, theme),         makeFile(u"totaux-seuls.pdf"_s, 64, theme),
            makeFile(u"illisible.pdf"_s, 64, theme),          makeFile(u"scan-flou.jpeg"_s, 64, theme),
            makeFile(u"trop-lourd.pdf"_s, 26'214'401, theme), makeFile(u"doublon-probable.pdf"_s, 64, theme)};
        uploads.addFiles(files);
        // Uploaded and sent for analysis: each waits for the first poll.
        ASSERT_TRUE(kvtest::runUntil([&] {
            return controller.items().size() == 6 && controller.processingCount() == 0
                   && api.httpClient()->inFlight() == 0
                   && std::all_of(controller.items().begin(), controller.items().end(),
                                  [](const auto& i) { return i->documentImport || i->error; });
        }));
        EXPECT_TRUE(slot->isVisible());
        kvtest::drainEvents();
        EXPECT_TRUE(kvtest::savePicture(tab.grab(), u"%1/import-panel-started-%2.png"_s.arg(shots, theme)));

        // Two polls in: the analysis is under way.
        for (int poll = 0; poll < 2; ++poll) {
            clock.advance(std::chrono::milliseconds(1500));
            ASSERT_TRUE(kvtest::runUntil([&] { return !controller.pollInFlight(); }));
        }
        kvtest::drainEvents();
        EXPECT_TRUE(kvtest::savePicture(tab.grab(), u"%1/import-panel-analysing-%2.png"_s.arg(shots, theme)));

        // With motion on, the cards of the running files coming out one from under the other.
        {
            AppPreferencesState moving;
            moving.themeId = theme;
            moving.reduceMotion = false;
            applyTheme(*qApp, moving, false);
            kvtest::FakeClock frames;
            ImportMachine machine(controller, AnimationClock{frames.factory(), [&frames] { return frames.now; }});
            paintAsScreen(machine, ThemeHub::instance().palette());
            machine.show();
            ASSERT_TRUE(machine.state().cardsSliding());
            frames.advance(std::chrono::milliseconds(32));
            EXPECT_TRUE(kvtest::savePicture(machine.grab(), u"%1/import-machine-cards-%2.png"_s.arg(shots, theme)));
            useTheme(theme);
        }

        // Until nothing runs: every file at its end.
        for (int poll = 0; poll < 10 && controller.isBusy(); ++poll) {
            clock.advance(std::chrono::milliseconds(1500));
            ASSERT_TRUE(kvtest::runUntil([&] { return !controller.pollInFlight(); }));
        }
        EXPECT_FALSE(controller.isBusy());
        kvtest::drainEvents();
        EXPECT_TRUE(kvtest::savePicture(tab.grab(), u"%1/import-panel-done-%2.png"_s.arg(shots, theme)));
        // A narrow panel: the counters wrap onto a second line.
        tab.resize(440, 560);
        kvtest::drainEvents();
        EXPECT_TRUE(kvtest::savePicture(tab.grab(), u"%1/import-panel-narrow-%2.png"_s.arg(shots, theme)));
        tab.resize(720, 560);
        kvtest::drainEvents();

        // The machine mid-feed, with motion on: a card in its mouth and the stamp coming down.
        {
            AppPreferencesState moving;
            moving.themeId = theme;
            moving.reduceMotion = false;
            applyTheme(*qApp, moving, false);
            kvtest::FakeClock frames;
            QWidget host;
            host.resize(720, 420);
            host.setAutoFillBackground(true);
            auto* layout = new QVBoxLayout(&host);
            auto* panel = new ImportPanel(controller, {}, &host,
                                          AnimationClock{frames.factory(), [&frames] { return frames.now; }});
            layout->addWidget(panel);
            layout->addStretch(1);
            host.show();
            ASSERT_TRUE(kvtest::runUntil([&] {
                const auto entrances = host.findChildren<FadeSlideIn*>();
                return std::all_of(entrances.begin(), entrances.end(),
                                   [](FadeSlideIn* e) { return e->value() >= 1.0; });
            }));
            ASSERT_TRUE(panel->machine()->state().current());
            while (panel->machine()->state().feedValue() < 0.62)
                frames.advance(std::chrono::milliseconds(16));
            EXPECT_TRUE(kvtest::savePicture(host.grab(), u"%1/import-panel-machine-%2.png"_s.arg(shots, theme)));

            // The first file turned to review: its badge part of the way through the cross-fade.
            const ImportBatchItemPtr first = controller.items().front();
            ASSERT_TRUE(first->documentImport);
            DocumentImport review = *first->documentImport;
            review.status = review.status == u"needs_review"_s ? u"ready"_s : u"needs_review"_s;
            controller.replace(review);
            QVariantAnimation* fade = panel->stateFade(first->id);
            ASSERT_TRUE(fade);
            // Held where the old and the new badge weigh the same.
            fade->pause();
            kvtest::drainEvents();
            for (int ms = 0; ms <= 240 && fade->currentValue().toDouble() > 0.5; ++ms)
                fade->setCurrentTime(ms);
            EXPECT_TRUE(kvtest::savePicture(host.grab(), u"%1/import-panel-crossfade-%2.png"_s.arg(shots, theme)));
            useTheme(theme);
        }
        controller.dispose();
        kvtest::runUntil([&] { return api.httpClient()->inFlight() == 0; });
    }
}

} // namespace
