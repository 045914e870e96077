// The import panel against the test service: what each row shows for its outcome (size, badges,
// step bar, actions), the close button while files move, the machine following the batch, and
// the file picker cancelled. The status pieces' colours and the step bar's segments as tables.
#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "features/imports/ui/import_machine.h"
#include "features/imports/ui/import_panel.h"
#include "features/imports/ui/import_status_parts.h"
#include "features/imports/ui/import_uploads.h"
#include "kit/controls/buttons.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/small_controls.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "services/http/http_client.h"
#include "support/fake_clock.h"
#include "support/file_bytes.h"
#include "support/memory_secret_store.h"
#include "support/recording_desktop.h"
#include "support/run_task.h"
#include "support/scoped_connection.h"
#include "support/screen_theme.h"
#include "support/test_service_fixture.h"
#include "support/wait.h"
#include "theme/palette.h"
#include "util/file_saver.h"
#include "util/preferences.h"

using namespace kv;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// What a reader of the panel relies on, not the table of roles: every outcome has an icon the
// font draws, no two outcomes look alike, the statuses still on their way share one look, and a
// duplicate reads as an error only when it is exact.
TEST(ImportStatusParts, EachStatusHasALookOfItsOwn)
{
    for (const QString& theme : {u"encre"_s, u"papier"_s}) {
        useTheme(theme);
        const QString outcomes[] = {u"ready"_s, u"validated"_s, u"needs_review"_s,
                                    u"error"_s, u"duplicate"_s, u"merged"_s};
        const QString underWay[] = {u"queued"_s, u"uploading"_s, u"analyzing"_s};
        QList<QPair<QRgb, QString>> looks;
        for (const QString& status : outcomes) {
            const QString icon = importPhaseIcon(status).toString();
            EXPECT_NE(iconCodepoint(icon), 0) << status.toStdString() << ": " << icon.toStdString();
            const QPair<QRgb, QString> look{importPhaseColor(status).rgba(), icon};
            EXPECT_FALSE(looks.contains(look)) << status.toStdString() << " looks like another status";
            looks.append(look);
        }
        const QPair<QRgb, QString> waiting{importPhaseColor(underWay[0]).rgba(),
                                           importPhaseIcon(underWay[0]).toString()};
        EXPECT_NE(iconCodepoint(waiting.second), 0);
        EXPECT_FALSE(looks.contains(waiting)) << "a status under way looks like an outcome";
        for (const QString& status : underWay)
            EXPECT_EQ((QPair<QRgb, QString>{importPhaseColor(status).rgba(), importPhaseIcon(status).toString()}),
                      waiting)
                << status.toStdString();

        // An exact duplicate is as serious as an error; a probable or possible one asks for a
        // look, as a line to review does. The badge of a level says the same.
        const QColor error = importPhaseColor(u"error"_s);
        const QColor review = importPhaseColor(u"needs_review"_s);
        EXPECT_EQ(importPhaseColor(u"duplicate"_s), error);
        EXPECT_EQ(importPhaseColor(u"duplicate"_s, u"exact"_s), error);
        EXPECT_EQ(importPhaseColor(u"duplicate"_s, u"probable"_s), review);
        EXPECT_EQ(importPhaseColor(u"duplicate"_s, u"possible"_s), review);
        EXPECT_EQ(duplicateLevelColour(u"exact"_s), error);
        EXPECT_EQ(duplicateLevelColour(u"probable"_s), review);
        // Each kind of file its own tile, any other kind the plain file.
        QStringList kindIcons;
        for (const QString& kind : {u"pdf"_s, u"image"_s, u"xml"_s, u"zip"_s, u"docx"_s}) {
            const QString icon = importKindIcon(kind).toString();
            EXPECT_NE(iconCodepoint(icon), 0) << kind.toStdString();
            EXPECT_FALSE(kindIcons.contains(icon)) << kind.toStdString();
            kindIcons.append(icon);
        }
        EXPECT_EQ(importKindIcon(u"odt"_s), importKindIcon(u"docx"_s));
    }
}

TEST(ImportStatusParts, StepBarSegments)
{
    using S = ImportStepBar::Segment;
    const struct {
        QString step;
        std::array<S, 4> segments;
    } cases[] = {
        {u"upload"_s, {S::active, S::todo, S::todo, S::todo}}, {u"queued"_s, {S::todo, S::todo, S::todo, S::todo}},
        {u"text"_s, {S::active, S::todo, S::todo, S::todo}},   {u"lines"_s, {S::done, S::done, S::active, S::todo}},
        {u"match"_s, {S::done, S::done, S::done, S::active}},  {u"done"_s, {S::done, S::done, S::done, S::done}},
    };
    for (const auto& c : cases) {
        const ImportStepBar bar(c.step);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(bar.segment(i), c.segments[std::size_t(i)]) << c.step.toStdString() << ' ' << i;
    }
}

class ImportPanelTest : public kvtest::TestServiceTest {
protected:
    void SetUp() override
    {
        kvtest::TestServiceTest::SetUp();
        useTheme(u"papier"_s);
        AppLocale::instance().code.set(u"en"_s);
        ASSERT_TRUE(dir.isValid());
        api = std::make_unique<ApiClient>(ApiClient::dioFor(baseUrl().chopped(3)), prefs, vault, device, adminToken());
        company.publicToken = QString::fromStdString(seed().dossiers.at(0).publicToken);
        tab.resize(900, 600);
        auto* column = new QVBoxLayout(&tab);
        slot = new QWidget(&tab);
        slot->hide();
        column->addWidget(slot);
        column->addStretch(1);
        uploads = std::make_unique<DocumentImportUploads>(*api, company, &tab, slot, clock.factory());
        tab.show();
    }
    void TearDown() override
    {
        uploads->controller().dispose();
        kvtest::runUntil([&] { return api->httpClient()->inFlight() == 0; });
        uploads.reset();
        FileSaver::instance().setSystem(nullptr);
        kvtest::TestServiceTest::TearDown();
    }
    QString makeFile(const QString& name, qint64 size = 64)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(name.toUtf8());
        f.resize(size);
        return path;
    }
    ImportBatchController& controller() { return uploads->controller(); }
    ImportPanel& panel() { return *uploads->panel(); }
    ImportBatchItemPtr itemNamed(const QString& name)
    {
        for (const auto& item : controller().items())
            if (item->name == name)
                return item;
        return nullptr;
    }
    template <typename W = QWidget>
    W* inRow(const ImportBatchItemPtr& item, const QString& objectName)
    {
        QWidget* row = panel().rowOf(item->id);
        return row ? row->findChild<W*>(objectName) : nullptr;
    }
    // Uploaded and sent for analysis: every file waits for its first poll.
    void waitUploaded(std::size_t count)
    {
        ASSERT_TRUE(kvtest::runUntil([&] {
            return controller().items().size() == count && controller().processingCount() == 0
                   && api->httpClient()->inFlight() == 0
                   && std::all_of(controller().items().begin(), controller().items().end(),
                                  [](const auto& i) { return i->documentImport || i->error; });
        }));
    }
    void pollOnce()
    {
        clock.advance(1500ms);
        ASSERT_TRUE(kvtest::runUntil([&] { return !controller().pollInFlight(); }));
    }

    QTemporaryDir dir;
    kvtest::FakeClock clock;
    Preferences prefs;
    kvtest::MemorySecretStore vault;
    DeviceIdentity device{vault, prefs};
    std::unique_ptr<ApiClient> api;
    Company company;
    QWidget tab;
    QWidget* slot = nullptr;
    std::unique_ptr<DocumentImportUploads> uploads;
};

TEST_F(ImportPanelTest, RowsShowEachOutcomeWithItsBadgesAndActions)
{
    uploads->addFiles({makeFile(u"facture-21.pdf"_s), makeFile(u"illisible.pdf"_s), makeFile(u"doublon-probable.pdf"_s),
                       makeFile(u"trop-lourd.pdf"_s, 26'214'401)});
    waitUploaded(4);

    // While files run: a step bar instead of badges, no remove, and a close button that does nothing.
    const ImportBatchItemPtr invoice = itemNamed(u"facture-21.pdf"_s);
    ASSERT_TRUE(invoice && invoice->isRunning());
    EXPECT_TRUE(inRow<ImportStepBar>(invoice, u"importStepBar"_s));
    EXPECT_FALSE(inRow(invoice, u"importStatusBadge"_s));
    EXPECT_FALSE(inRow(invoice, u"importRowRemove"_s));
    EXPECT_EQ(inRow<ImportKindTile>(invoice, u"importKindTile"_s)->kind(), u"pdf"_s);
    EXPECT_FALSE(panel().closeButton()->isEnabled());
    EXPECT_EQ(panel().closeButton()->toolTip(), Strings::of(u"imports.close_busy"_s));

    // Refused for its size: its size, the reason in the error colour, the error badge, retry and bin.
    const ImportBatchItemPtr heavy = itemNamed(u"trop-lourd.pdf"_s);
    ASSERT_TRUE(heavy);
    auto* subtitle = inRow<QLabel>(heavy, u"importRowSubtitle"_s);
    ASSERT_TRUE(subtitle);
    EXPECT_EQ(subtitle->toolTip(), u"25.0 MB · "_s + Strings::of(u"imports.too_large"_s));
    EXPECT_EQ(subtitle->property("kvTone").toString(), u"error"_s);
    auto* badge = inRow<StatusBadge>(heavy, u"importStatusBadge"_s);
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge->label(), Strings::of(u"imports.status.error"_s));
    EXPECT_TRUE(inRow(heavy, u"importRowRetry"_s));
    auto* bin = inRow<QToolButton>(heavy, u"importRowRemove"_s);
    ASSERT_TRUE(bin);
    EXPECT_EQ(bin->toolTip(), Strings::of(u"imports.remove"_s));

    for (int poll = 0; poll < 10 && controller().isBusy(); ++poll)
        pollOnce();
    ASSERT_FALSE(controller().isBusy());

    const struct {
        QString name;
        QString status;
        bool review, compareButton, duplicateBadge, retry;
    } rows[] = {
        {u"facture-21.pdf"_s, u"ready"_s, true, false, false, false},
        {u"illisible.pdf"_s, u"error"_s, false, false, false, true},
        // A probable duplicate blocks: the tonal compare button, the status in the warning colour.
        {u"doublon-probable.pdf"_s, u"duplicate"_s, false, true, false, false},
    };
    for (const auto& r : rows) {
        const ImportBatchItemPtr item = itemNamed(r.name);
        ASSERT_TRUE(item) << r.name.toStdString();
        const std::string name = r.name.toStdString();
        EXPECT_FALSE(inRow(item, u"importStepBar"_s)) << name;
        auto* status = inRow<StatusBadge>(item, u"importStatusBadge"_s);
        ASSERT_TRUE(status) << name;
        EXPECT_EQ(status->property("kvStatus").toString(), r.status) << name;
        EXPECT_EQ(bool(inRow(item, u"importRowReview"_s)), r.review) << name;
        EXPECT_EQ(bool(inRow(item, u"importRowCompare"_s)), r.compareButton) << name;
        EXPECT_EQ(bool(inRow(item, u"importDuplicateBadge"_s)), r.duplicateBadge) << name;
        EXPECT_EQ(bool(inRow(item, u"importRowRetry"_s)), r.retry) << name;
        EXPECT_TRUE(inRow(item, u"importRowRemove"_s)) << name;
    }
    EXPECT_EQ(inRow<StatusBadge>(itemNamed(u"doublon-probable.pdf"_s), u"importStatusBadge"_s)->colour(),
              ThemeHub::instance().palette().warning());
    // A row's own actions stand out from the bin beside them in the tonal look.
    EXPECT_EQ(buttonVariant(inRow<QPushButton>(itemNamed(u"facture-21.pdf"_s), u"importRowReview"_s)),
              ButtonVariant::Tonal);
    EXPECT_EQ(buttonVariant(inRow<QPushButton>(itemNamed(u"doublon-probable.pdf"_s), u"importRowCompare"_s)),
              ButtonVariant::Tonal);

    // The counters and the machine follow the batch.
    EXPECT_EQ(panel().counter(0)->shown(), controller().doneCount());
    EXPECT_EQ(panel().counter(2)->shown(), controller().errorCount());
    EXPECT_EQ(panel().counter(1)->shown(), 0);
    EXPECT_DOUBLE_EQ(panel().progress()->shown(), std::clamp(controller().progress(), 0.0, 1.0));
    EXPECT_EQ(panel().machine()->state().fedCount(), int(controller().finished().size()))
        << "under reduced motion every result counts as fed";
    EXPECT_EQ(panel().machine()->accessibleName(),
              Strings::of(u"imports.machine_label"_s, {{u"done"_s, u"4"_s}, {u"total"_s, u"4"_s}}));

    // Four rows fit under the cap: all of them show, none is squeezed into a scroll.
    auto* list = panel().findChild<QScrollArea*>(u"importPanelRows"_s);
    ASSERT_TRUE(list);
    kvtest::drainEvents();
    EXPECT_GT(list->height(), 3 * panel().rowOf(invoice->id)->height());
    EXPECT_EQ(list->verticalScrollBar()->maximum(), 0);

    // A narrow panel cuts a long subtitle with an ellipsis instead of clipping it mid-letter.
    tab.resize(720, 600);
    kvtest::drainEvents();
    auto* cut = inRow<QLabel>(heavy, u"importRowSubtitle"_s);
    ASSERT_TRUE(cut);
    EXPECT_TRUE(cut->text().endsWith(QChar(0x2026))) << cut->text().toStdString();
    EXPECT_EQ(cut->toolTip(), u"25.0 MB · "_s + Strings::of(u"imports.too_large"_s));
    // Narrower still, the counters wrap onto a second line instead of being squeezed.
    EXPECT_EQ(panel().counter(2)->y(), panel().counter(0)->y());
    tab.resize(460, 600);
    kvtest::drainEvents();
    EXPECT_GT(panel().counter(2)->y(), panel().counter(0)->y());
    EXPECT_GE(panel().counter(2)->width(), panel().counter(2)->sizeHint().width());
    // The title, too, is cut with an ellipsis, whole in its tooltip.
    tab.resize(400, 600);
    kvtest::drainEvents();
    EXPECT_TRUE(panel().title()->text().endsWith(QChar(0x2026))) << panel().title()->text().toStdString();
    EXPECT_EQ(panel().title()->toolTip(), Strings::plural(u"imports.panel_done_title"_s, 4, {{u"count"_s, u"4"_s}}));
    tab.resize(900, 600);
    kvtest::drainEvents();
    EXPECT_EQ(panel().counter(2)->y(), panel().counter(0)->y());

    // Nothing runs: the close button clears the batch and the panel's slot hides.
    EXPECT_TRUE(panel().closeButton()->isEnabled());
    panel().closeButton()->click();
    EXPECT_TRUE(controller().isEmpty());
    EXPECT_FALSE(slot->isVisible());
}

// A row makes its entrance once; the rebuilds that follow each change do not replay it.
TEST_F(ImportPanelTest, RowsEnterOnce)
{
    std::vector<int> entering; // after each change: the rows shown inside an entrance
    const kvtest::ScopedConnection listening =
        QObject::connect(&controller(), &ImportBatchController::changed, &tab, [&] {
            const auto entrances = panel().findChildren<FadeSlideIn*>();
            entering.push_back(
                int(std::count_if(entrances.begin(), entrances.end(), [](FadeSlideIn* e) { return !e->isHidden(); })));
        });
    uploads->addFiles({makeFile(u"facture-21.pdf"_s)});
    waitUploaded(1);
    pollOnce();
    ASSERT_GT(entering.size(), 2u);
    EXPECT_EQ(entering.front(), 1);
    EXPECT_TRUE(std::all_of(entering.begin() + 1, entering.end(), [](int n) { return n == 0; }));
    EXPECT_TRUE(panel().rowOf(controller().items().front()->id));
}

// The state area cross-fades when what it shows changes: at once under reduced motion; with
// motion, its old look fades out over the new content, and goes on fading across the rebuilds
// that each change of the batch brings.
TEST_F(ImportPanelTest, StateAreaCrossFadesToItsNewContent)
{
    uploads->addFiles({makeFile(u"facture-21.pdf"_s)});
    waitUploaded(1);
    for (int poll = 0; poll < 10 && controller().isBusy(); ++poll)
        pollOnce();
    const ImportBatchItemPtr item = controller().items().front();
    ASSERT_EQ(item->phase(), u"ready"_s);
    kvtest::drainEvents();
    const auto status = [&] {
        auto* badge = inRow<StatusBadge>(item, u"importStatusBadge"_s);
        return badge ? badge->property("kvStatus").toString() : QString();
    };
    const auto fades = [&] {
        QList<ImportStateFade*> shown;
        if (QWidget* row = panel().rowOf(item->id))
            for (ImportStateFade* fade : row->findChildren<ImportStateFade*>())
                if (!fade->isHidden())
                    shown << fade;
        return shown;
    };
    DocumentImport next = *item->documentImport;

    next.status = u"needs_review"_s;
    controller().replace(next);
    EXPECT_EQ(status(), u"needs_review"_s);
    EXPECT_FALSE(panel().stateFade(item->id)) << "reduced motion: nothing fades";
    EXPECT_TRUE(fades().isEmpty());

    AppPreferencesState moving;
    moving.themeId = u"papier"_s;
    moving.reduceMotion = false;
    applyTheme(*qApp, moving, false);
    kvtest::drainEvents();
    const QSize areaSize = inRow(item, u"importRowState"_s)->size();
    next.status = u"ready"_s;
    controller().replace(next);
    QVariantAnimation* run = panel().stateFade(item->id);
    ASSERT_TRUE(run);
    EXPECT_EQ(run->duration(), 240);
    EXPECT_EQ(status(), u"ready"_s) << "the new content lies under the old look from the start";
    ASSERT_EQ(fades().size(), 1);
    EXPECT_DOUBLE_EQ(fades().front()->opacity(), 1.0);
    EXPECT_EQ(fades().front()->before().deviceIndependentSize().toSize(), areaSize);
    run->setCurrentTime(120);
    const double halfway = fades().front()->opacity();
    EXPECT_GT(halfway, 0.0);
    EXPECT_LT(halfway, 1.0);

    // The batch changes again without changing the row's state: the fade goes on where it was.
    controller().replace(next);
    EXPECT_EQ(panel().stateFade(item->id), run);
    ASSERT_EQ(fades().size(), 1);
    EXPECT_DOUBLE_EQ(fades().front()->opacity(), halfway);

    run->setCurrentTime(240);
    EXPECT_FALSE(panel().stateFade(item->id));
    EXPECT_TRUE(fades().isEmpty());
    EXPECT_EQ(status(), u"ready"_s);
    useTheme(u"papier"_s);
}

// The picker cancelled: nothing is uploaded and the batch stays as it was.
TEST_F(ImportPanelTest, CancelledPickerChangesNothing)
{
    kvtest::RecordingDesktop desktop;
    desktop.picked = std::nullopt;
    FileSaver::instance().setSystem(&desktop);
    const std::size_t requestsBefore = service().requests().size();

    const auto outcome = kvtest::run(uploads->pickFiles());
    ASSERT_TRUE(outcome.value);
    const QStringList picked = *outcome.value;
    EXPECT_TRUE(picked.isEmpty());
    ASSERT_EQ(desktop.pickedWith.size(), 1) << "the dialog was asked";
    uploads->addFiles(picked);
    kvtest::drainEvents();

    EXPECT_TRUE(controller().isEmpty());
    EXPECT_FALSE(slot->isVisible());
    EXPECT_FALSE(controller().isPolling());
    EXPECT_EQ(service().requests().size(), requestsBefore) << "no upload";
}

// A path typed into the picker comes back whatever the dialog's filter said: the picked files
// pass the same check as dropped ones, and only the whole PDF goes up.
TEST_F(ImportPanelTest, ThePickerLeavesOutStatementsEmptyAndDamagedFiles)
{
    const QByteArray pdf = "%PDF-1.4\ntrailer\n<< >>\n%%EOF\n";
    const QString statement = dir.filePath(u"releve.cod"_s);
    const QString empty = dir.filePath(u"vide.pdf"_s);
    const QString damaged = dir.filePath(u"coupe.pdf"_s);
    const QString whole = dir.filePath(u"facture.pdf"_s);
    kvtest::putFileBytes(statement, "0000018011520005        0938409934\n");
    kvtest::putFileBytes(empty, {});
    kvtest::putFileBytes(damaged, pdf.left(12));
    kvtest::putFileBytes(whole, pdf);
    kvtest::RecordingDesktop desktop;
    desktop.picked = QStringList{statement, empty, damaged, whole};
    FileSaver::instance().setSystem(&desktop);

    const auto outcome = kvtest::run(uploads->pickFiles());
    ASSERT_TRUE(outcome.value);
    EXPECT_EQ(*outcome.value, QStringList{whole});
    MessageBar* bar = MessageBar::current(&tab);
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->text(), Strings::plural(u"imports.unsupported_files"_s, 1, {{u"count"_s, u"1"_s}}) + u' '
                               + Strings::plural(u"imports.unreadable_files"_s, 2, {{u"count"_s, u"2"_s}}));
}

} // namespace
