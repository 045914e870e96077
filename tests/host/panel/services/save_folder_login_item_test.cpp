// Writes into the remembered folder under free names, and the login item's desktop entry.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

#include "panel/services/save_folder.h"
#include "panel/services/xdg_login_item.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;
using namespace kv::panel;

namespace {

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(SaveFolderWrite, ThreeWritesOfOneNameKeepAllThreeFilesPrivate)
{
    QTemporaryDir folder;
    for (const char* bytes : {"one", "two", "three"})
        ASSERT_TRUE(writeIntoFolder(folder.path(), u"a.pdf"_s, bytes).path);
    EXPECT_EQ(contents(folder.filePath(u"a.pdf"_s)), "one");
    EXPECT_EQ(contents(folder.filePath(u"a (1).pdf"_s)), "two");
    EXPECT_EQ(contents(folder.filePath(u"a (2).pdf"_s)), "three");
    EXPECT_EQ(QFileInfo(folder.filePath(u"a.pdf"_s)).permissions() & (QFile::ReadOther | QFile::ReadGroup),
              QFile::Permissions());
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 3) << "no temporary file left";
}

TEST(SaveFolderWrite, AFolderOrAFileOfAnotherProgramUnderTheNameStays)
{
    QTemporaryDir folder;
    QDir(folder.path()).mkdir(u"a.pdf"_s);
    const auto written = writeIntoFolder(folder.path(), u"a.pdf"_s, "mine");
    ASSERT_TRUE(written.path);
    EXPECT_EQ(QFileInfo(*written.path).fileName(), u"a (1).pdf"_s);
    EXPECT_TRUE(QFileInfo(folder.filePath(u"a.pdf"_s)).isDir());
}

TEST(SaveFolderWrite, TwoWritersRacingForOneNameNeverReplaceEachOther)
{
    // Each round, two writers start together on one name: both files must be there afterwards.
    for (int round = 0; round < 50; ++round) {
        QTemporaryDir folder;
        std::optional<QString> first, second;
        std::thread a([&] { first = writeIntoFolder(folder.path(), u"race.pdf"_s, "A").path; });
        std::thread b([&] { second = writeIntoFolder(folder.path(), u"race.pdf"_s, "B").path; });
        a.join();
        b.join();
        ASSERT_TRUE(first && second);
        ASSERT_NE(*first, *second);
        EXPECT_EQ(contents(*first), "A");
        EXPECT_EQ(contents(*second), "B");
    }
}

TEST(SaveFolderWrite, GivesUpAfterFiveThousandTakenNames)
{
    QTemporaryDir folder;
    for (int n = 0; n < kMaxNameTries; ++n) {
        QFile taken(folder.filePath(n == 0 ? u"x.pdf"_s : u"x (%1).pdf"_s.arg(n)));
        ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    }
    const auto written = writeIntoFolder(folder.path(), u"x.pdf"_s, "late");
    EXPECT_FALSE(written.path);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), kMaxNameTries);
}

TEST(PanelSaveFolderTest, WritesOnlyIntoAFolderThatIsStillThere)
{
    QTemporaryDir folder;
    kv::Preferences preferences;
    PanelSaveFolder save(preferences);
    QString error;
    EXPECT_FALSE(save.remembered());
    EXPECT_FALSE(save.write("x", u"a.pdf"_s, &error));
    EXPECT_TRUE(error.isEmpty()) << "no folder is no failure";
    preferences.setString(kSaveFolderKey, folder.filePath(u"gone"_s));
    EXPECT_FALSE(save.remembered());
    preferences.setString(kSaveFolderKey, folder.path());
    EXPECT_TRUE(save.remembered());
    EXPECT_EQ(save.write("x", u"a.pdf"_s, &error), std::optional<QString>(folder.filePath(u"a.pdf"_s)));
}

TEST(XdgLoginItemTest, OnIsAnEntryNotHiddenAndOffRemovesIt)
{
    QTemporaryDir config;
    XdgLoginItem item(u"/opt/kestravon/bin/kestravon"_s, config.filePath(u"autostart"_s));
    EXPECT_FALSE(item.enabled());
    item.set(true);
    EXPECT_TRUE(item.enabled());
    EXPECT_TRUE(contents(item.entryPath()).contains("Exec=\"/opt/kestravon/bin/kestravon\"\n"));

    QFile hidden(item.entryPath());
    ASSERT_TRUE(hidden.open(QIODevice::Append));
    hidden.write("Hidden = true\n");
    hidden.close();
    EXPECT_FALSE(item.enabled()) << "the desktop's own way of switching it off";

    item.set(false);
    EXPECT_FALSE(QFile::exists(item.entryPath()));
    EXPECT_FALSE(item.enabled());
}

TEST(XdgLoginItemTest, ThePathIsQuotedAsTheDesktopEntryRulesSay)
{
    EXPECT_TRUE(XdgLoginItem::entryText(u"/home/a b/100%$x"_s).contains("Exec=\"/home/a b/100%%\\\\$x\"\n"));
}

} // namespace
