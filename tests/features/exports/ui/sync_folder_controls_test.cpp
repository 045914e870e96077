// The export's remembered save folder, shown and changed beside the export.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include "features/exports/ui/sync_folder_controls.h"
#include "l10n/app_locale.h"
#include "support/files_fixture.h"
#include "support/wait.h"
#include "util/file_names.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

using kvtest::FilesFixture;

// Drives the two forms of the folder controls side by side over a single saver and checks that
// both follow the folder it remembers. The test writes to the saver or clicks a button, lets the
// pending events run, then reads captions, tooltip and enabled state back from the widgets. Canned
// answers from the files fixture stand in for the folder chooser, and its call list shows what was
// asked for.
class SyncFolderControlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The captions compared below are the English ones, so the language is set before any
        // control is built.
        AppLocale::instance().code.set(u"en"_s);
        ASSERT_TRUE(dir.isValid());
        window.resize(800, 600);
        window.show();
    }
    QTemporaryDir dir;
    QWidget window;
};

TEST_F(SyncFolderControlsTest, FollowTheRememberedFolder)
{
    FilesFixture files;
    auto* labelled = new SyncFolderControls(SyncFolderControls::Form::labelled, files.saver, &window);
    auto* plain = new SyncFolderControls(SyncFolderControls::Form::plain, files.saver, &window);
    labelled->setGeometry(0, 0, 600, 40);
    plain->setGeometry(0, 50, 600, 80);
    kvtest::drainEvents();
    // No folder is remembered yet: the label is hidden and there is nothing to open.
    EXPECT_FALSE(labelled->folderText()->isVisibleTo(labelled));
    EXPECT_FALSE(labelled->revealButton()->isEnabled());
    EXPECT_EQ(labelled->revealButton()->text(), u"Open folder"_s);
    EXPECT_EQ(labelled->changeButton()->text(), u"Change folder"_s);

    struct C {
        QString path;
        QString labelledText;
        QString plainText;
    } cases[] = {
        {u"/home/ann/Documents/Exports"_s, u"Folder: Exports"_s, u"Exports"_s},
        {applicationFilesFolder(), u"Folder: App folder (no folder chosen)"_s, u"App folder (no folder chosen)"_s},
    };
    for (const auto& c : cases) {
        files.saver.folder.set(c.path);
        kvtest::drainEvents();
        EXPECT_TRUE(labelled->folderText()->isVisibleTo(labelled));
        EXPECT_EQ(labelled->folderCaption(), c.labelledText);
        // A label cut short ends in an ellipsis. Dropping the last character leaves a prefix of
        // the full caption either way, so the check does not depend on font widths.
        EXPECT_TRUE(c.labelledText.startsWith(labelled->folderText()->text().chopped(1))) << "shown whole or cut short";
        EXPECT_EQ(plain->folderText()->text(), c.plainText);
        EXPECT_EQ(labelled->folderText()->toolTip(), c.path);
        EXPECT_TRUE(labelled->revealButton()->isEnabled());
    }

    labelled->revealButton()->click();
    // The answer has to be in place before the click that asks for it.
    files.answers[u"chooseSaveFolder"_s] = ChannelResult::success(dir.path());
    labelled->changeButton()->click();
    // The choice arrives through the event loop, so the test waits for the switch before reading
    // the folder.
    kvtest::runUntil([&] { return files.saver.alwaysDownloads.value(); });
    EXPECT_TRUE(files.calls.contains(u"revealFolder"_s));
    EXPECT_EQ(files.saver.folder.value(), dir.path());
    EXPECT_TRUE(files.saver.alwaysDownloads.value()) << "a folder chosen here turns the switch on";
}

} // namespace
