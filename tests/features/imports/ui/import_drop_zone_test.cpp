// The drop target of the documents tab under Qt's own drag events, and the picker's filters.
#include <gtest/gtest.h>

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWidget>

#include "features/imports/ui/import_drop_zone.h"
#include "kit/controls/message_bar.h"
#include "kit/dialogs/file_dialogs.h"
#include "l10n/strings.h"
#include "support/wait.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

class ImportDropZoneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        window.resize(600, 400);
        zone = new ImportDropZone(&window, [this](const QStringList& files) { received << files; });
        window.show();
    }
    QUrl file(const QString& name)
    {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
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
    EXPECT_EQ(bar->text(), Strings::of(u"imports.unsupported_files"_s, {{u"count"_s, u"2"_s}}));
}

TEST_F(ImportDropZoneTest, ADropOfRefusedFilesOnlyPassesNothingOn)
{
    drop({file(u"letter.docx"_s)});
    EXPECT_TRUE(received.isEmpty());
    MessageBar* bar = MessageBar::current(&window);
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->text(), Strings::of(u"imports.unsupported_files"_s, {{u"count"_s, u"1"_s}}));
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

TEST(ImportPickerFilters, MatchEitherCaseOfEveryLetter)
{
    EXPECT_EQ(fileDialogFilters({u"pdf"_s, u"heic"_s}),
              (QStringList{u"*.[pP][dD][fF] *.[hH][eE][iI][cC]"_s, u"PDF (*.[pP][dD][fF])"_s,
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
