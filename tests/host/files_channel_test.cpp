// The host's files channel on this desktop: the remembered folder and its loss, unique names,
// names that try to leave the folder, the dialogs (scripted here) and the application's saving
// through the channel end to end.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include "files_channel.h"
#include "kit/dialogs/file_dialogs.h"
#include "l10n/app_locale.h"
#include "support/run_task.h"
#include "util/file_saver.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;
using namespace kv;
using kv::host::FilesChannelHost;
using kv::host::HostDesktop;

namespace {

// Answers each dialog as told and keeps what it was asked.
class ScriptedDialogs : public FileDialogs {
public:
    // The scripted answer is returned at once. The call is logged first, as
    // "save:title|proposedPath|extension", so a test can check the proposal even when the answer
    // stands for a cancelled dialog.
    QCoro::Task<std::optional<QString>> saveFile(QString title, QString proposedPath, QString extension) override
    {
        asked << u"save:"_s + title + u'|' + proposedPath + u'|' + extension;
        co_return saveAnswer;
    }
    QCoro::Task<std::optional<QString>> chooseFolder(QString title, QString prompt, QString message,
                                                     QString startFolder) override
    {
        asked << u"folder:"_s + title + u'|' + prompt + u'|' + message + u'|' + startFolder;
        co_return folderAnswer;
    }
    QCoro::Task<std::optional<QStringList>> openFiles(QString title, QStringList extensions, bool multiple,
                                                      QString startFolder) override
    {
        // Extensions are joined with commas, and the flag becomes "many" or "one": a call for pdf
        // and xml with several files allowed is logged as "open:Import|pdf,xml|many|" followed by
        // the start folder.
        asked << u"open:"_s + title + u'|' + extensions.join(u',') + u'|' + (multiple ? u"many"_s : u"one"_s) + u'|'
                     + startFolder;
        co_return openAnswer;
    }
    // One entry per dialog shown, oldest first. The tests compare whole entries with last(), so
    // changing the separators or the field order here breaks those comparisons.
    QStringList asked;
    // An answer left as nullopt plays a dialog the user cancelled. Answers are not used up: each
    // stays in force for later calls until a test sets another.
    std::optional<QString> saveAnswer;
    std::optional<QString> folderAnswer;
    std::optional<QStringList> openAnswer;
};

// Each test gets a fresh host over a temporary folder, with the dialogs and the desktop replaced
// by recorders, so no window opens and no other program starts.
class FilesChannelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Some tests compare English texts, such as "The folder could not be remembered", so the
        // language is fixed before anything is asked.
        AppLocale::instance().code.set(u"en"_s);
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
        // valid temporary folder.
        ASSERT_TRUE(dir.isValid());
        auto scripted = std::make_unique<ScriptedDialogs>();
        // The plain pointer is taken before the unique_ptr is moved into the host. From then on
        // the host owns the dialogs, and this pointer is only for setting answers and reading the
        // log.
        dialogs = scripted.get();
        HostDesktop desktop;
        // The three callbacks report success and add to one shared list, which lets a test check
        // the order across kinds of action as well as their paths.
        desktop.openFile = [this](const QString& p) {
            done << u"open:"_s + p;
            return true;
        };
        desktop.reveal = [this](const QString& p) {
            done << u"reveal:"_s + p;
            return true;
        };
        desktop.openFolder = [this](const QString& p) {
            done << u"folder:"_s + p;
            return true;
        };
        host = std::make_unique<FilesChannelHost>(prefs, std::move(scripted), desktop);
        // Both folders are only named here, not made. The tests rely on this when they check that
        // the host creates them on demand.
        host->setContainerFolder(dir.filePath(u"own"_s));
        host->setDocumentsFolder(dir.filePath(u"Documents/Kestravon"_s));
    }

    // Runs one channel call to its end. If the task yields no value, the expectation fails and
    // notImplemented stands in, so the test continues instead of reading an empty optional.
    ChannelResult call(const QString& method, QVariantMap arguments = {})
    {
        auto out = kvtest::run(host->handle(MethodCall{method, arguments}));
        EXPECT_TRUE(out.value);
        return out.value.value_or(ChannelResult::notImplemented());
    }

    // Goes through the real chooseSaveFolder call instead of writing the preference directly, so
    // the host's own effects of a choice, such as moving files, happen too. It leaves folderAnswer
    // set to this folder.
    QString remember(const QString& name)
    {
        const QString folder = dir.filePath(name);
        QDir().mkpath(folder);
        dialogs->folderAnswer = folder;
        EXPECT_EQ(call(u"chooseSaveFolder"_s).value(), folder);
        return folder;
    }

    QTemporaryDir dir;
    Preferences prefs;
    ScriptedDialogs* dialogs = nullptr;
    QStringList done;
    // Declared last, so destroyed first: the host goes before the preferences it was built with,
    // the list its callbacks write to and the temporary folder.
    std::unique_ptr<FilesChannelHost> host;
};

TEST_F(FilesChannelTest, WritesIntoTheRememberedFolderUnderUniqueNamesAndNeverOutside)
{
    const QVariantMap args{{u"fileName"_s, u"Bilan.pdf"_s}, {u"bytes"_s, QByteArray("one")}};
    // Having no folder is a success with a null value, not an error; only malformed arguments give
    // an error code.
    EXPECT_TRUE(call(u"writeToSavedFolder"_s, args).value().isNull()) << "no folder yet";

    const QString folder = remember(u"exports"_s);
    // The same arguments are written three times. The first file keeps its name, and later ones
    // get a number before the extension, starting at 1.
    const QStringList names{u"Bilan.pdf"_s, u"Bilan (1).pdf"_s, u"Bilan (2).pdf"_s};
    for (const QString& name : names)
        EXPECT_EQ(call(u"writeToSavedFolder"_s, args).value(), QString(folder + u'/' + name));
    QFile written(folder + u"/Bilan (2).pdf"_s);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("one"));

    // A crafted name is not refused: the write must succeed, with the file placed directly in the
    // remembered folder.
    for (const QString& crafted : {u"../../escape.pdf"_s, u"/etc/cron.d/x"_s, u".."_s, u"sub/../../x"_s}) {
        const ChannelResult answer =
            call(u"writeToSavedFolder"_s, {{u"fileName"_s, crafted}, {u"bytes"_s, QByteArray("x")}});
        ASSERT_TRUE(answer.isSuccess()) << crafted.toStdString();
        const QString path = answer.value().toString();
        EXPECT_EQ(QFileInfo(path).absolutePath(), folder) << crafted.toStdString();
    }
    EXPECT_FALSE(QFile::exists(dir.filePath(u"escape.pdf"_s)));

    // Bytes missing, name missing, and a name that is a number: all three must give the same code
    // and message.
    for (const QVariantMap& bad : {QVariantMap{{u"fileName"_s, u"a.pdf"_s}}, QVariantMap{{u"bytes"_s, QByteArray("x")}},
                                   QVariantMap{{u"fileName"_s, 3}, {u"bytes"_s, QByteArray("x")}}}) {
        const ChannelResult answer = call(u"writeToSavedFolder"_s, bad);
        EXPECT_EQ(answer.errorCode(), u"bad_args"_s);
        EXPECT_EQ(answer.errorMessage(), u"fileName and bytes are required"_s);
    }
}

TEST_F(FilesChannelTest, AFolderThatIsGoneIsReportedLost)
{
    // Each call returns a snapshot, so the state is asked for again after every change. Before any
    // choice the mode is "container" and the path key is absent, not empty.
    auto state = call(u"syncFolderState"_s).value().toMap();
    EXPECT_EQ(state.value(u"lost"_s), false);
    EXPECT_EQ(state.value(u"mode"_s), u"container"_s);
    EXPECT_FALSE(state.contains(u"path"_s));

    const QString folder = remember(u"usb"_s);
    state = call(u"syncFolderState"_s).value().toMap();
    EXPECT_EQ(state.value(u"lost"_s), false);
    EXPECT_EQ(state.value(u"mode"_s), u"user"_s);
    EXPECT_EQ(state.value(u"path"_s), folder);
    EXPECT_EQ(call(u"savedFolder"_s).value(), folder);

    ASSERT_TRUE(QDir(folder).removeRecursively());
    state = call(u"syncFolderState"_s).value().toMap();
    // The lost folder's path is still reported, so the choice is not silently dropped, while
    // savedFolder and writes answer null as if there were none.
    EXPECT_EQ(state.value(u"lost"_s), true);
    EXPECT_EQ(state.value(u"path"_s), folder);
    EXPECT_TRUE(call(u"savedFolder"_s).value().isNull());
    EXPECT_TRUE(
        call(u"writeToSavedFolder"_s, {{u"fileName"_s, u"a.pdf"_s}, {u"bytes"_s, QByteArray("x")}}).value().isNull());

    const QString own = call(u"useContainerFolder"_s).value().toString();
    EXPECT_EQ(own, dir.filePath(u"own"_s));
    EXPECT_TRUE(QFileInfo(own).isDir());
    // Switching to the own folder ends the lost state, although the earlier folder is still gone.
    state = call(u"syncFolderState"_s).value().toMap();
    EXPECT_EQ(state.value(u"mode"_s), u"container"_s);
    EXPECT_EQ(state.value(u"lost"_s), false);
}

TEST_F(FilesChannelTest, LeavingTheOwnFolderTakesItsFilesAlongAndForgetDropsTheChoice)
{
    const QString own = call(u"useContainerFolder"_s).value().toString();
    const QVariantMap args{{u"fileName"_s, u"Bilan.pdf"_s}, {u"bytes"_s, QByteArray("ours")}};
    ASSERT_EQ(call(u"writeToSavedFolder"_s, args).value(), QString(own + u"/Bilan.pdf"_s));
    const QString first = remember(u"mine"_s);
    EXPECT_EQ(QDir(first).entryList(QDir::Files), QStringList{u"Bilan.pdf"_s});
    // The file is moved, not copied: it must be gone from the own folder.
    EXPECT_FALSE(QFileInfo::exists(own + u"/Bilan.pdf"_s));

    // From a folder of the user's own, nothing moves.
    ASSERT_TRUE(call(u"writeToSavedFolder"_s, args).isSuccess());
    const QString second = remember(u"other"_s);
    EXPECT_TRUE(QDir(second).entryList(QDir::Files).isEmpty());
    // Two files: the moved "Bilan.pdf" and the one written just above, which had to take another
    // name because that one was in use.
    EXPECT_EQ(QDir(first).entryList(QDir::Files).size(), 2);

    EXPECT_EQ(call(u"forgetSaveFolder"_s).value(), true);
    const QVariantMap state = call(u"syncFolderState"_s).value().toMap();
    EXPECT_EQ(state.value(u"lost"_s), false);
    EXPECT_FALSE(state.contains(u"path"_s));
    EXPECT_TRUE(call(u"savedFolder"_s).value().isNull());
    // After forgetting, a write falls back neither on the last folder nor on the application's
    // own.
    EXPECT_TRUE(call(u"writeToSavedFolder"_s, args).value().isNull()) << "no folder chosen";
    EXPECT_TRUE(QFileInfo::exists(second)) << "the folder itself stays";
}

TEST_F(FilesChannelTest, DialogsStartInTheRightPlaceAndTheirAnswersAreKept)
{
    // A first choice is proposed in Documents/Kestravon, made for it.
    dialogs->folderAnswer = std::nullopt;
    EXPECT_TRUE(call(u"chooseSaveFolder"_s, {{u"title"_s, u"T"_s}, {u"prompt"_s, u"Choose"_s}, {u"message"_s, u"M"_s}})
                    .value()
                    .isNull());
    EXPECT_EQ(dialogs->asked.last(), u"folder:T|Choose|M|"_s + dir.filePath(u"Documents/Kestravon"_s));
    // The proposed folder is made before the answer is known, so it exists even though this dialog
    // was cancelled. The cancelled choice itself leaves nothing remembered.
    EXPECT_TRUE(QFileInfo(dir.filePath(u"Documents/Kestravon"_s)).isDir());
    EXPECT_FALSE(host->rememberedFolder());
    // From the application's own folder, a choice is proposed there too, not in that hidden folder.
    ASSERT_TRUE(call(u"useContainerFolder"_s).isSuccess());
    call(u"chooseSaveFolder"_s, {{u"title"_s, u"T"_s}, {u"prompt"_s, u"Choose"_s}});
    // No message was passed, hence the empty field between the last two bars.
    EXPECT_EQ(dialogs->asked.last(), u"folder:T|Choose||"_s + dir.filePath(u"Documents/Kestravon"_s));

    // A chosen path that is no usable folder cannot be remembered.
    dialogs->folderAnswer = dir.filePath(u"does-not-exist"_s);
    // Unlike a cancelled dialog, which gives a null success, a path that does not exist is an
    // error.
    const ChannelResult refused = call(u"chooseSaveFolder"_s);
    EXPECT_EQ(refused.errorCode(), u"bookmark_failed"_s);
    EXPECT_EQ(refused.errorMessage(), u"The folder could not be remembered"_s);

    const QString folder = remember(u"chosen"_s);
    dialogs->saveAnswer = folder + u"/x.pdf"_s;
    EXPECT_EQ(
        call(u"saveDialog"_s, {{u"fileName"_s, u"a/b.pdf"_s}, {u"title"_s, u"Save file"_s}, {u"extension"_s, u"pdf"_s}})
            .value(),
        QString(folder + u"/x.pdf"_s));
    // The slash in "a/b.pdf" becomes an underscore, so the proposal stays one file name inside the
    // remembered folder. The path the user picked, x.pdf, is returned as it is.
    EXPECT_EQ(dialogs->asked.last(), u"save:Save file|"_s + folder + u"/a_b.pdf|pdf"_s);
    dialogs->saveAnswer = std::nullopt;
    EXPECT_TRUE(call(u"saveDialog"_s, {{u"fileName"_s, u"a.pdf"_s}}).value().isNull());

    dialogs->openAnswer = QStringList{u"/a/one.pdf"_s, u"/a/two.pdf"_s};
    EXPECT_EQ(call(u"openDialog"_s, {{u"title"_s, u"Import"_s},
                                     {u"multiple"_s, true},
                                     {u"extensions"_s, QVariantList{u"pdf"_s, u"xml"_s}},
                                     {u"initialDirectory"_s, QString()}})
                  .value()
                  .toList(),
              (QVariantList{u"/a/one.pdf"_s, u"/a/two.pdf"_s}));
    // The empty initialDirectory counts as none given, and the dialog starts in the remembered
    // folder.
    EXPECT_EQ(dialogs->asked.last(), u"open:Import|pdf,xml|many|"_s + folder);
    dialogs->openAnswer = std::nullopt;
    EXPECT_TRUE(call(u"openDialog"_s).value().isNull());
}

TEST_F(FilesChannelTest, WritesAnywhereAskedOpensAndReveals)
{
    // Neither "deep" nor "new" exists yet; the write has to make the missing parents.
    const QString target = dir.filePath(u"deep/new/file.xml"_s);
    EXPECT_TRUE(call(u"writeFile"_s, {{u"path"_s, target}, {u"bytes"_s, QByteArray("<x/>")}}).isSuccess());
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("<x/>"));
    EXPECT_EQ(call(u"writeFile"_s, {{u"path"_s, target}}).errorCode(), u"bad_args"_s);
    // A plain file where a parent folder is needed makes the write fail whatever the user's
    // permissions.
    QFile blocker(dir.filePath(u"blocker"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_EQ(
        call(u"writeFile"_s, {{u"path"_s, dir.filePath(u"blocker/x"_s)}, {u"bytes"_s, QByteArray("x")}}).errorCode(),
        u"write_failed"_s);

    EXPECT_EQ(call(u"open"_s, {{u"path"_s, target}}).value(), true);
    EXPECT_EQ(call(u"reveal"_s, {{u"path"_s, target}}).value(), true);
    EXPECT_EQ(call(u"revealFolder"_s).value(), false) << "no folder remembered";
    const QString folder = remember(u"f"_s);
    EXPECT_EQ(call(u"revealFolder"_s).value(), true);
    // Exactly three entries: the revealFolder call made before a folder was remembered never
    // reached the desktop.
    EXPECT_EQ(done, (QStringList{u"open:"_s + target, u"reveal:"_s + target, u"folder:"_s + folder}));
    EXPECT_TRUE(call(u"somethingElse"_s).isNotImplemented());
}

TEST_F(FilesChannelTest, TheApplicationSavesThroughTheChannel)
{
    ChannelMessenger messenger;
    // Host and saver meet only through this messenger, and share the same preferences, so this
    // covers the method names and arguments the saver really sends.
    host->attach(&messenger);
    FileSaver saver;
    saver.attach(&messenger);
    saver.setPreferences(&prefs);

    // First run: nothing asked before, the user picks a folder; the switch goes on.
    const QString folder = dir.filePath(u"Exports"_s);
    QDir().mkpath(folder);
    dialogs->folderAnswer = folder;
    kvtest::run(saver.setupSyncFolder());
    EXPECT_EQ(saver.folder.value(), folder);
    EXPECT_TRUE(saver.alwaysDownloads.value());
    EXPECT_TRUE(dialogs->asked.last().contains(u"Choose the sync folder"_s));

    const QString firstName = u"Grand livre 2024?.csv"_s;
    const auto first = kvtest::run(saver.saveFile(firstName, "a;b", u"Save file"_s));
    const auto second = kvtest::run(saver.saveFile(firstName, "c;d", u"Save file"_s));
    // Both results must exist before they are dereferenced below.
    ASSERT_TRUE(first.value && second.value);
    EXPECT_EQ(first.value->path, folder + u"/Grand livre 2024_.csv"_s);
    // The question mark is replaced first and uniqueness is settled on the cleaned name, so the
    // number follows the underscore.
    EXPECT_EQ(second.value->path, folder + u"/Grand livre 2024_ (1).csv"_s);
    EXPECT_TRUE(saver.wroteFile(*second.value->path));
}

} // namespace
