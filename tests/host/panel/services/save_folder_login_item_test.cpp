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

TEST(SaveFolderNames, EachNameOnceOldestFirstAndFiveThousandAtMost)
{
    kv::Preferences preferences;
    recordWrittenName(preferences, u"a.pdf"_s);
    recordWrittenName(preferences, u"b.pdf"_s);
    recordWrittenName(preferences, u"a.pdf"_s);
    EXPECT_EQ(writtenNames(preferences), (QStringList{u"a.pdf"_s, u"b.pdf"_s})) << "a name already there stays put";
    // A full list as an earlier run left it: 5,000 names, then one more.
    nlohmann::ordered_json full = nlohmann::ordered_json::array();
    for (int i = 0; i < kMaxWrittenNames; ++i)
        full.push_back("n" + std::to_string(i) + ".pdf");
    preferences.setValue(kWrittenNamesKey, full);
    recordWrittenName(preferences, u"n7.pdf"_s);
    EXPECT_EQ(writtenNames(preferences).size(), kMaxWrittenNames);
    recordWrittenName(preferences, u"last.pdf"_s);
    EXPECT_EQ(writtenNames(preferences).size(), kMaxWrittenNames);
    EXPECT_EQ(writtenNames(preferences).first(), u"n1.pdf"_s) << "the oldest went";
    EXPECT_EQ(writtenNames(preferences).last(), u"last.pdf"_s);

    // Written through the panel's save folder, a file's own name is recorded.
    QTemporaryDir folder;
    kv::Preferences fresh;
    fresh.setString(kSaveFolderKey, folder.path());
    PanelSaveFolder save(fresh);
    ASSERT_TRUE(save.write("x", u"a.pdf"_s, nullptr));
    ASSERT_TRUE(save.write("y", u"a.pdf"_s, nullptr));
    EXPECT_EQ(writtenNames(fresh), (QStringList{u"a.pdf"_s, u"a (1).pdf"_s}));
}

TEST(SaveFolderNames, TheWrittenFilesGoAlongToTheNewFolderReplacingNothing)
{
    QTemporaryDir root;
    const QString from = root.filePath(u"own"_s);
    const QString to = root.filePath(u"mine"_s);
    QDir().mkpath(from);
    QDir().mkpath(to);
    const auto put = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    kv::Preferences preferences;
    struct Case {
        QString name;
        bool inOld;      // a file of that name in the old folder
        bool inNew;      // and one already in the new folder
        QString arrives; // where the old one lands, empty when it stays
    };
    const Case cases[] = {
        {u"bilan.pdf"_s, true, false, u"bilan.pdf"_s},
        {u"tva.xml"_s, true, true, u"tva (1).xml"_s}, // the user's own file stays as it is
        {u"archive.tar.gz"_s, true, true, u"archive.tar (1).gz"_s},
        {u"gone.pdf"_s, false, false, {}},       // recorded, no longer there
        {u"../outside.pdf"_s, false, false, {}}, // a name that would leave the folder
    };
    for (const Case& c : cases) {
        recordWrittenName(preferences, c.name);
        if (c.inOld)
            put(QDir(from).filePath(c.name), "old " + c.name.toUtf8());
        if (c.inNew)
            put(QDir(to).filePath(c.name), "user's own");
    }
    put(QDir(from).filePath(u"never-written.pdf"_s), "not ours to move");
    put(root.filePath(u"outside.pdf"_s), "beside the folders");

    EXPECT_EQ(moveWrittenFiles(preferences, from, to), 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        if (c.arrives.isEmpty())
            continue;
        EXPECT_EQ(contents(QDir(to).filePath(c.arrives)), "old " + c.name.toUtf8());
        EXPECT_FALSE(QFileInfo::exists(QDir(from).filePath(c.name))) << "moved, not copied";
        if (c.inNew) {
            EXPECT_EQ(contents(QDir(to).filePath(c.name)), "user's own");
        }
    }
    EXPECT_TRUE(QFileInfo::exists(QDir(from).filePath(u"never-written.pdf"_s)));
    EXPECT_EQ(contents(root.filePath(u"outside.pdf"_s)), "beside the folders");
    QStringList names = writtenNames(preferences);
    names.sort();
    EXPECT_EQ(names, (QStringList{u"archive.tar (1).gz"_s, u"archive.tar.gz"_s, u"bilan.pdf"_s, u"tva (1).xml"_s,
                                  u"tva.xml"_s}))
        << "the names now in the new folder";
    EXPECT_EQ(moveWrittenFiles(preferences, to, to), 0) << "the same folder moves nothing";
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
