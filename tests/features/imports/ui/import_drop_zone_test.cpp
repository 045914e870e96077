// The drop target of the documents tab under Qt's own drag events, its invitation's motion, and
// the picker's filters.
#include <gtest/gtest.h>

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QVariantAnimation>
#include <QWidget>

#include "features/imports/ui/import_drop_zone.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/motion.h"
#include "kit/dialogs/file_dialogs.h"
#include "l10n/strings.h"
#include "support/screen_theme.h"
#include "support/wait.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

const QByteArray kTinyPdf = "%PDF-1.4\ntrailer\n<< >>\n%%EOF\n";

class ImportDropZoneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Without motion the invitation comes and goes at once; the cases with motion turn it on.
        useTheme(u"papier"_s);
        window.resize(600, 400);
        zone = new ImportDropZone(&window, [this](const QStringList& files) { received << files; });
        window.show();
    }
    // Motion off again: the next case in this process starts where every case starts.
    void TearDown() override { useTheme(u"papier"_s); }
    // A file of the given bytes; by default a whole (if tiny) PDF, which every kind passes with.
    QUrl file(const QString& name, const QByteArray& bytes = kTinyPdf)
    {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return QUrl::fromLocalFile(dir.filePath(name));
    }
    // Drags `urls` over the window and drops them, as the desktop would.
    void drop(const QList<QUrl>& urls)
    {
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &enter);
        overlayShownDuringDrag = zone->overlay()->isVisible();
        enterAccepted = enter.isAccepted();
        QDropEvent dropped(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &dropped);
    }

    void enter()
    {
        QMimeData data;
        data.setUrls({file(u"one.pdf"_s)});
        QDragEnterEvent event(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &event);
    }
    void leave()
    {
        QDragLeaveEvent event;
        QCoreApplication::sendEvent(&window, &event);
    }
    static void setMotion(bool on)
    {
        AppPreferencesState state;
        state.themeId = u"papier"_s;
        state.reduceMotion = !on;
        applyTheme(*qApp, state, false);
    }

    QTemporaryDir dir;
    QWidget window;
    ImportDropZone* zone = nullptr;
    QStringList received;
    bool overlayShownDuringDrag = false;
    bool enterAccepted = false;
};

TEST_F(ImportDropZoneTest, PassesImportableFilesOnAndCountsTheOthers)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"x.pdf"_s));
    const QUrl folder = QUrl::fromLocalFile(dir.filePath(u"x.pdf"_s));
    const QList<QUrl> urls{file(u"one.pdf"_s), file(u"two.pdf"_s), file(u"photo.JPEG"_s), file(u"letter.docx"_s),
                           folder};
    drop(urls);
    EXPECT_TRUE(enterAccepted);
    EXPECT_TRUE(overlayShownDuringDrag);
    EXPECT_FALSE(zone->overlay()->isVisible());
    EXPECT_EQ(received, (QStringList{urls[0].toLocalFile(), urls[1].toLocalFile(), urls[2].toLocalFile()}));
    MessageBar* bar = MessageBar::current(&window);
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->text(), Strings::plural(u"imports.unsupported_files"_s, 2, {{u"count"_s, u"2"_s}}));
}

TEST_F(ImportDropZoneTest, ADropOfRefusedFilesOnlyPassesNothingOn)
{
    drop({file(u"letter.docx"_s)});
    EXPECT_TRUE(received.isEmpty());
    MessageBar* bar = MessageBar::current(&window);
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->text(), Strings::plural(u"imports.unsupported_files"_s, 1, {{u"count"_s, u"1"_s}}));
}

// A bank statement, an empty file and a PDF cut short never go up; the user is told why.
TEST_F(ImportDropZoneTest, StatementsEmptyAndDamagedFilesAreLeftOutWithTheirReasons)
{
    const QList<QUrl> urls{file(u"releve.cod"_s, "0000018011520005        0938409934\n"), file(u"vide.pdf"_s, {}),
                           file(u"coupe.pdf"_s, kTinyPdf.left(12)), file(u"facture.pdf"_s)};
    drop(urls);
    EXPECT_EQ(received, QStringList{urls[3].toLocalFile()});
    MessageBar* bar = MessageBar::current(&window);
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->text(), Strings::plural(u"imports.unsupported_files"_s, 1, {{u"count"_s, u"1"_s}}) + u' '
                               + Strings::plural(u"imports.unreadable_files"_s, 2, {{u"count"_s, u"2"_s}}));
}

TEST_F(ImportDropZoneTest, ALeavingDragHidesTheInvitation)
{
    QMimeData data;
    data.setUrls({file(u"one.pdf"_s)});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &enter);
    EXPECT_TRUE(zone->overlay()->isVisible());
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(&window, &leave);
    EXPECT_FALSE(zone->overlay()->isVisible());
    EXPECT_TRUE(received.isEmpty());
}

TEST_F(ImportDropZoneTest, WithoutMotionTheInvitationComesAndGoesAtOnceAndStandsStill)
{
    enter();
    EXPECT_TRUE(zone->isHovering());
    EXPECT_TRUE(zone->overlay()->isVisible());
    EXPECT_EQ(zone->overlay()->geometry(), window.rect());
    EXPECT_DOUBLE_EQ(zone->overlayOpacity(), 1.0);
    EXPECT_NE(zone->fade()->state(), QAbstractAnimation::Running);
    EXPECT_EQ(zone->pulse(), nullptr);
    EXPECT_DOUBLE_EQ(zone->tileScale(), 1.0);
    EXPECT_DOUBLE_EQ(zone->dashOffset(), 0.0);
    leave();
    EXPECT_FALSE(zone->overlay()->isVisible());
    EXPECT_DOUBLE_EQ(zone->overlayOpacity(), 0.0);
}

TEST_F(ImportDropZoneTest, WithMotionTheInvitationFadesOnTheKitsCurve)
{
    setMotion(true);
    const double halfway = Motion::standardCurve().valueForProgress(0.5);
    enter();
    QVariantAnimation* fade = zone->fade();
    ASSERT_EQ(fade->state(), QAbstractAnimation::Running);
    fade->pause();
    EXPECT_EQ(fade->duration(), ImportDropZone::fadeMs);
    EXPECT_TRUE(zone->overlay()->isVisible());
    fade->setCurrentTime(ImportDropZone::fadeMs / 2);
    EXPECT_NEAR(zone->overlayOpacity(), halfway, 1e-6);
    fade->setCurrentTime(ImportDropZone::fadeMs);
    EXPECT_DOUBLE_EQ(zone->overlayOpacity(), 1.0);

    // Leaving fades it out; it stays on screen until the fade ends.
    leave();
    ASSERT_EQ(fade->state(), QAbstractAnimation::Running);
    fade->pause();
    fade->setCurrentTime(ImportDropZone::fadeMs / 2);
    const double leftAt = zone->overlayOpacity();
    EXPECT_NEAR(leftAt, 1.0 - halfway, 1e-6);
    EXPECT_TRUE(zone->overlay()->isVisible());

    // A drag coming back mid-fade picks up where the fade stood, without a flash.
    enter();
    EXPECT_NEAR(zone->overlayOpacity(), leftAt, 1e-6);
    fade->pause();
    fade->setCurrentTime(ImportDropZone::fadeMs);
    EXPECT_DOUBLE_EQ(zone->overlayOpacity(), 1.0);

    leave();
    fade->pause();
    fade->setCurrentTime(ImportDropZone::fadeMs);
    EXPECT_DOUBLE_EQ(zone->overlayOpacity(), 0.0);
    EXPECT_FALSE(zone->overlay()->isVisible());
}

TEST_F(ImportDropZoneTest, WithMotionThePulseRepeatsWhileHoveringAndRestsOtherwise)
{
    setMotion(true);
    enter();
    QPointer<QVariantAnimation> pulse = zone->pulse();
    ASSERT_TRUE(pulse);
    EXPECT_EQ(pulse->state(), QAbstractAnimation::Running);
    EXPECT_EQ(pulse->duration(), ImportDropZone::pulseMs);
    pulse->pause();
    const struct {
        int ms;
        double scale;
        double dashOffset;
    } frames[] = {
        {ImportDropZone::pulseMs / 4, 1.06, 17 * 0.25},
        {ImportDropZone::pulseMs / 2, 1.0, 17 * 0.5},
        {ImportDropZone::pulseMs * 3 / 4, 0.94, 17 * 0.75},
        // The next cycle: it does not stop at the end of the first.
        {ImportDropZone::pulseMs * 5 / 4, 1.06, 17 * 0.25},
    };
    for (const auto& f : frames) {
        SCOPED_TRACE(f.ms);
        pulse->setCurrentTime(f.ms);
        EXPECT_NEAR(zone->tileScale(), f.scale, 1e-9);
        EXPECT_NEAR(zone->dashOffset(), f.dashOffset, 1e-9);
    }

    leave();
    EXPECT_EQ(pulse->state(), QAbstractAnimation::Stopped);
    EXPECT_DOUBLE_EQ(zone->pulseValue(), 0.0);
    EXPECT_DOUBLE_EQ(zone->tileScale(), 1.0);

    // Hovering again runs the same pulse from the start.
    enter();
    EXPECT_EQ(zone->pulse(), pulse.data());
    EXPECT_EQ(pulse->state(), QAbstractAnimation::Running);
    EXPECT_DOUBLE_EQ(zone->pulseValue(), 0.0);

    // The pulse and the overlay go with the zone, even mid-hover.
    QPointer<QWidget> overlay = zone->overlay();
    delete zone;
    zone = nullptr;
    EXPECT_FALSE(pulse);
    EXPECT_FALSE(overlay);
}

TEST(ImportPickerFilters, MatchEitherCaseOfEveryLetter)
{
    EXPECT_EQ(fileDialogFilters({u"pdf"_s, u"heic"_s}),
              (QStringList{u"PDF, HEIC (*.[pP][dD][fF] *.[hH][eE][iI][cC])"_s, u"PDF (*.[pP][dD][fF])"_s,
                           u"HEIC (*.[hH][eE][iI][cC])"_s, Strings::of(u"files.filter_all"_s) + u" (*)"_s}));
    // Digits and signs stay as they are.
    EXPECT_EQ(fileDialogFilters({u"mp4"_s}).constFirst(), u"MP4 (*.[mM][pP]4)"_s);
    // A name in capitals meets the filter the way the dialog matches it.
    const QRegularExpression glob(QRegularExpression::wildcardToRegularExpression(u"*.[pP][dD][fF]"_s));
    EXPECT_TRUE(glob.match(u"SCAN.PDF"_s).hasMatch());
    EXPECT_TRUE(glob.match(u"scan.pdf"_s).hasMatch());
    EXPECT_FALSE(glob.match(u"scan.pdfx"_s).hasMatch());
}

} // namespace
