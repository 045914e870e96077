// Saving, the save folder, the first-run question, links and files, against a scripted host on the
// files channel, a memory preference store and a desktop that only records what it was asked.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "support/recording_desktop.h"
#include "support/run_task.h"
#include "util/file_saver.h"
#include "util/method_channel.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

using PrefJson = nlohmann::ordered_json;

using kvtest::RecordingDesktop;

// The saver and a scripted host share one messenger. What the saver asks on the files channel is
// looked up by method name in `answers`, and a method without an entry is answered as not
// implemented, which is how a test plays a host that lacks it. Each test gets a new fixture, and
// so an empty script and an empty folder.
class FileSaverTest : public ::testing::Test {
protected:
    using Answer = std::function<ChannelResult(const QVariantMap&)>;

    void SetUp() override
    {
        // Several tests compare whole English sentences, so the language is fixed first.
        AppLocale::instance().code.set(u"en"_s);
        ASSERT_TRUE(dir.isValid());
        saver.attach(&messenger);
        saver.setPreferences(&prefs);
        saver.setSystem(&desktop);
        saver.setPreviewFolder(dir.filePath(u"preview"_s));
        host.setMethodCallHandler(MethodChannel::SyncHandler([this](MethodCall call) {
            calls << call.method;
            // `calls` keeps the order and the repeats, while `arguments` holds just the latest
            // call of each method. A test that calls a method twice sees the second set.
            arguments[call.method] = call.arguments.toMap();
            const auto it = answers.find(call.method);
            return it == answers.end() ? ChannelResult::notImplemented() : it->second(call.arguments.toMap());
        }));
    }

    // The value is copied into the answer, which gives it again on every call until the test
    // replaces the entry.
    static Answer value(QVariant v)
    {
        return [v](const QVariantMap&) { return ChannelResult::success(v); };
    }
    // A null success means the host has the method and did nothing or was cancelled. That differs
    // from erasing the entry, which makes the method missing and can send the saver down another
    // path.
    static Answer none() { return value(QVariant()); }

    template <typename T>
    kvtest::Outcome<T> run(QCoro::Task<T> task)
    {
        auto out = kvtest::run(std::move(task));
        // This does not stop the test when a task is still waiting, so callers check the outcome
        // before they read through it.
        EXPECT_TRUE(out.done);
        return out;
    }

    QString path(const QString& name) const { return dir.filePath(name); }
    static QByteArray read(const QString& p)
    {
        QFile f(p);
        // The marker keeps a file that cannot be opened apart from one that is there but empty.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    // Members are destroyed in reverse order, so the saver goes before the desktop, preferences
    // and messenger it was given, and the folder is removed last. The messenger must also stand
    // before the host, which takes its address when constructed.
    QTemporaryDir dir;
    ChannelMessenger messenger;
    MethodChannel host{&messenger, ChannelSide::Host, QString(channel_name::files)};
    std::map<QString, Answer> answers;
    QStringList calls;
    std::map<QString, QVariantMap> arguments;
    Preferences prefs;
    RecordingDesktop desktop;
    FileSaver saver;
};

TEST_F(FileSaverTest, DialogPathWritesTheBytesWhereTheUserChose)
{
    // The "out" folder does not exist yet, so reading the bytes back also shows that the save
    // creates missing parents.
    const QString target = path(u"out/Bilan.pdf"_s);
    answers[u"saveDialog"_s] = value(target);
    const auto out = run(saver.saveFile(u"Bilan: 2024/Q1?.pdf"_s, "%PDF-1", u"Save file"_s));
    ASSERT_TRUE(out.value) << "failed";
    EXPECT_EQ(out.value->path, target);
    EXPECT_FALSE(out.value->cancelled);
    EXPECT_EQ(read(target), QByteArray("%PDF-1"));
    const QVariantMap sent = arguments[u"saveDialog"_s];
    // The dialog is offered the cleaned name: the colon, slash and question mark of "Bilan:
    // 2024/Q1?.pdf" each become an underscore.
    EXPECT_EQ(sent.value(u"fileName"_s), u"Bilan_ 2024_Q1_.pdf"_s);
    EXPECT_EQ(sent.value(u"title"_s), u"Save file"_s);
    EXPECT_EQ(sent.value(u"extension"_s), u"pdf"_s);
    // The written path is remembered, and opening a file later depends on that record.
    EXPECT_TRUE(saver.wroteFile(target));
    EXPECT_FALSE(calls.contains(u"writeToSavedFolder"_s));
}

TEST_F(FileSaverTest, CancellingTheDialogSavesNothing)
{
    answers[u"saveDialog"_s] = none();
    const auto out = run(saver.saveFile(u"x.csv"_s, "a;b", u"Save file"_s));
    // Cancelling is a normal result with its flag set and no path, not an error, so the caller
    // need not catch anything.
    ASSERT_TRUE(out.value);
    EXPECT_TRUE(out.value->cancelled);
    EXPECT_FALSE(out.value->path);
}

TEST_F(FileSaverTest, RememberedFolderNeedsNoDialog)
{
    // The preference is set after the saver was given the store, so the saver has to read it no
    // earlier than the save.
    prefs.setValue(QString(FileSaver::kAlwaysDownloadsKey), true);
    answers[u"savedFolder"_s] = value(path(u"exports"_s));
    answers[u"writeToSavedFolder"_s] = value(path(u"exports/report (1).pdf"_s));
    const auto out = run(saver.saveFile(u"report.pdf"_s, "x", u"Save file"_s));
    ASSERT_TRUE(out.value);
    // The path comes from the host's answer, not from the name that was asked for: "report.pdf"
    // was written as "report (1).pdf".
    EXPECT_EQ(out.value->path, path(u"exports/report (1).pdf"_s));
    EXPECT_EQ(arguments[u"writeToSavedFolder"_s].value(u"bytes"_s).toByteArray(), QByteArray("x"));
    EXPECT_FALSE(calls.contains(u"saveDialog"_s));
    EXPECT_EQ(saver.folder.value(), path(u"exports"_s));
}

TEST_F(FileSaverTest, FolderGoneAsksForOneAndFallsBackToTheDialog)
{
    prefs.setValue(QString(FileSaver::kAlwaysDownloadsKey), true);
    answers[u"savedFolder"_s] = none();
    answers[u"writeToSavedFolder"_s] = none();
    answers[u"chooseSaveFolder"_s] = none();
    answers[u"saveDialog"_s] = none();
    auto out = run(saver.saveFile(u"a.pdf"_s, "x", u"Save file"_s));
    ASSERT_TRUE(out.value);
    EXPECT_TRUE(out.value->cancelled);
    // The full chain when nothing works out: look up the folder, try to write, ask for a new
    // folder, and as that is cancelled too, show the save dialog.
    EXPECT_EQ(calls, (QStringList{u"savedFolder"_s, u"writeToSavedFolder"_s, u"chooseSaveFolder"_s, u"saveDialog"_s}));
    EXPECT_EQ(arguments[u"chooseSaveFolder"_s].value(u"title"_s), u"Choose the folder where your files are saved"_s);
    // Only the title is sent here. The longer message belongs to the first-run question.
    EXPECT_FALSE(arguments[u"chooseSaveFolder"_s].contains(u"message"_s));

    // Choosing one writes there on the second try.
    calls.clear();
    int writes = 0;
    answers[u"chooseSaveFolder"_s] = value(path(u"new"_s));
    // The first write answers null, which stands for a folder that is gone. The second, after a
    // folder was chosen, answers with the path.
    answers[u"writeToSavedFolder"_s] = [&](const QVariantMap&) {
        return ++writes == 1 ? ChannelResult::success() : ChannelResult::success(path(u"new/a.pdf"_s));
    };
    out = run(saver.saveFile(u"a.pdf"_s, "x", u"Save file"_s));
    ASSERT_TRUE(out.value);
    EXPECT_EQ(out.value->path, path(u"new/a.pdf"_s));
    // The saved folder is not looked up a second time, because the same saver already did so in
    // the save above.
    EXPECT_EQ(calls, (QStringList{u"writeToSavedFolder"_s, u"chooseSaveFolder"_s, u"writeToSavedFolder"_s}));
    EXPECT_EQ(saver.folder.value(), path(u"new"_s));
}

TEST_F(FileSaverTest, APathTheApplicationMayNotWriteGoesToTheHost)
{
    // A file where a folder should be: the system refuses whoever runs the test.
    QFile blocker(path(u"blocker"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString target = path(u"blocker/out.pdf"_s);
    answers[u"saveDialog"_s] = value(target);

    // A null answer to writeFile counts as written, so the save succeeds with the path the dialog
    // gave although the application's own write was refused.
    answers[u"writeFile"_s] = none();
    auto out = run(saver.saveFile(u"out.pdf"_s, "bytes", u"Save file"_s));
    ASSERT_TRUE(out.value);
    EXPECT_EQ(out.value->path, target);
    EXPECT_EQ(arguments[u"writeFile"_s].value(u"path"_s), target);
    // The host gets the complete bytes along with the path, since it has to do the whole write
    // itself.
    EXPECT_EQ(arguments[u"writeFile"_s].value(u"bytes"_s).toByteArray(), QByteArray("bytes"));

    // The host failing too is a failure of the save, worded from the host's message.
    answers[u"writeFile"_s] = [](const QVariantMap&) {
        return ChannelResult::error(u"write_failed"_s, u"Disk full"_s);
    };
    out = run(saver.saveFile(u"out.pdf"_s, "bytes", u"Save file"_s));
    // A host that has the method and fails gives its own error, and the system's earlier refusal
    // is no longer the one reported.
    ASSERT_TRUE(out.errorAs<HostError>());
    EXPECT_EQ(describeSaveFailure(out.error), u"The file could not be saved: Disk full"_s);

    // A host without the method leaves the system's own refusal, with the path.
    answers.erase(u"writeFile"_s);
    out = run(saver.saveFile(u"out.pdf"_s, "bytes", u"Save file"_s));
    // With the method missing there is no host message to show, so the first error, which names
    // the path, must have been kept through the attempt.
    const auto failure = out.errorAs<FileSystemError>();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->path, target);
    EXPECT_TRUE(describeSaveFailure(out.error).endsWith(u" ("_s + target + u")"_s))
        << describeSaveFailure(out.error).toStdString();

    // And a host without a save dialog at all cannot save.
    answers.erase(u"saveDialog"_s);
    // No dialog means no path to write to, so this is an error and must not look like a cancel.
    out = run(saver.saveFile(u"out.pdf"_s, "bytes", u"Save file"_s));
    EXPECT_TRUE(out.errorAs<HostError>());
    // An exception of another kind still gets a sentence, with its own text after the colon.
    EXPECT_EQ(describeSaveFailure(std::make_exception_ptr(std::runtime_error("boom"))), u"The export failed: boom"_s);
}

TEST_F(FileSaverTest, SwitchOnWithoutFolderAndCancelChangesNothing)
{
    answers[u"savedFolder"_s] = none();
    answers[u"chooseSaveFolder"_s] = none();
    // Switching on needs a folder. Cancelling the question leaves the switch off and writes
    // nothing, so the key stays absent and does not become false.
    run(saver.setAlwaysDownloads(true));
    EXPECT_FALSE(saver.alwaysDownloads.value());
    EXPECT_FALSE(prefs.contains(QString(FileSaver::kAlwaysDownloadsKey)));

    answers[u"chooseSaveFolder"_s] = value(path(u"f"_s));
    run(saver.setAlwaysDownloads(true));
    EXPECT_TRUE(saver.alwaysDownloads.value());
    EXPECT_EQ(prefs.value(QString(FileSaver::kAlwaysDownloadsKey)), PrefJson(true));

    // Switching off stores an explicit false and does not remove the key.
    run(saver.setAlwaysDownloads(false));
    EXPECT_FALSE(saver.alwaysDownloads.value());
    EXPECT_EQ(prefs.value(QString(FileSaver::kAlwaysDownloadsKey)), PrefJson(false));
}

// One run of the first-run question: what was stored before, what the host answers, and what must
// be called and kept afterwards.
struct SetupCase {
    const char* name;
    bool askedBefore;
    std::optional<QVariantMap> state; // none: the host lacks the method
    // Empty means the user cancels the folder dialog.
    std::optional<QString> chosen;
    QStringList expectedCalls;
    // Also tells whether the question is expected at all: when empty, the checks on the dialog's
    // arguments are skipped.
    std::optional<QString> expectedMessageKey;
    std::optional<QString> expectedFolder;
    // The expected state of the always-download switch, which comes on when the question was asked
    // and stays off when it was not.
    bool switchOn;
};

TEST_F(FileSaverTest, FirstRunQuestion)
{
    const QString container = path(u"own"_s);
    const QString chosen = path(u"chosen"_s);
    const QString kept = path(u"kept"_s);
    // With the asked flag set, `lost` decides. False keeps the folder the host names without a
    // question and leaves the switch off. True ignores that path, asks again with another message
    // and takes the chosen folder.
    const SetupCase cases[] = {
        {"host without the method asks nothing",
         false,
         std::nullopt,
         std::nullopt,
         {u"savedFolder"_s, u"syncFolderState"_s},
         std::nullopt,
         std::nullopt,
         false},
        {"asked before and still there",
         true,
         QVariantMap{{u"lost"_s, false}, {u"path"_s, kept}},
         std::nullopt,
         {u"savedFolder"_s, u"syncFolderState"_s},
         std::nullopt,
         kept,
         false},
        {"asked before but lost asks again",
         true,
         QVariantMap{{u"lost"_s, true}, {u"path"_s, kept}},
         chosen,
         {u"savedFolder"_s, u"syncFolderState"_s, u"chooseSaveFolder"_s},
         u"sync.choose_message_lost"_s,
         chosen,
         true},
        {"first time, cancelled: the application's own folder",
         false,
         QVariantMap{{u"lost"_s, false}},
         std::nullopt,
         {u"savedFolder"_s, u"syncFolderState"_s, u"chooseSaveFolder"_s, u"useContainerFolder"_s},
         u"sync.choose_message"_s,
         container,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one saver and setup runs once per run, so without this reset each case
        // after the first would do nothing.
        saver.resetForTests();
        prefs.remove(QString(FileSaver::kFolderAskedKey));
        prefs.remove(QString(FileSaver::kAlwaysDownloadsKey));
        if (c.askedBefore)
            prefs.setValue(QString(FileSaver::kFolderAskedKey), true);
        answers.clear();
        calls.clear();
        arguments.clear();
        answers[u"savedFolder"_s] = none();
        // Without a state the method stays unscripted, which is the host that lacks it.
        if (c.state)
            answers[u"syncFolderState"_s] = value(*c.state);
        answers[u"chooseSaveFolder"_s] = c.chosen ? value(*c.chosen) : none();
        // Scripted in every case, so a call made when it should not be shows in the list of calls
        // and is not mistaken for a missing method.
        answers[u"useContainerFolder"_s] = value(container);

        run(saver.setupSyncFolder());
        EXPECT_EQ(calls, c.expectedCalls);
        if (c.expectedMessageKey) {
            EXPECT_EQ(arguments[u"chooseSaveFolder"_s].value(u"message"_s), Strings::of(*c.expectedMessageKey));
            EXPECT_EQ(arguments[u"chooseSaveFolder"_s].value(u"title"_s), u"Choose the sync folder"_s);
            // The flag is set once the question was put, even if it was cancelled, as in the last
            // case. Otherwise the user would be asked at each start.
            EXPECT_EQ(prefs.value(QString(FileSaver::kFolderAskedKey)), PrefJson(true));
        }
        EXPECT_EQ(saver.folder.value(), c.expectedFolder);
        EXPECT_EQ(saver.alwaysDownloads.value(), c.switchOn);

        // Once per run.
        calls.clear();
        // The second call must not reach the host at all, not even to look up the folder.
        run(saver.setupSyncFolder());
        EXPECT_TRUE(calls.isEmpty());
    }
}

TEST_F(FileSaverTest, OnlyWebAndMailAddressesReachTheDesktop)
{
    QStringList inApp;
    // Addresses with the application's own scheme go to this handler and count as opened, without
    // the desktop being asked.
    saver.setInAppLinkHandler([&](const QUrl& u) { inApp << u.toString(); });
    // `desktopOpens` is what the desktop will answer, `expected` what openUrl returns. When the
    // desktop refuses a web address, the address is put on the clipboard so the user can still use
    // it. A refused scheme leaves both the desktop and the clipboard untouched.
    struct C {
        QString url;
        bool desktopOpens;
        bool expected;
        QStringList opened;
        QString clipboard;
    } cases[] = {
        {u"https://example.org/help"_s, true, true, {u"https://example.org/help"_s}, {}},
        {u"mailto:a@b.c"_s, true, true, {u"mailto:a@b.c"_s}, {}},
        {u"https://example.org/x"_s, false, false, {u"https://example.org/x"_s}, u"https://example.org/x"_s},
        {u"file:///etc/passwd"_s, true, false, {}, {}},
        {u"javascript:alert(1)"_s, true, false, {}, {}},
        {u"kestravon://open?c=1"_s, true, true, {}, {}},
    };
    for (const auto& c : cases) {
        desktop.opened.clear();
        desktop.clipboard.clear();
        desktop.urlsOpen = c.desktopOpens;
        EXPECT_EQ(saver.openUrl(QUrl(c.url)), c.expected) << c.url.toStdString();
        EXPECT_EQ(desktop.opened, c.opened) << c.url.toStdString();
        EXPECT_EQ(desktop.clipboard, c.clipboard) << c.url.toStdString();
    }
    // The list was not cleared between cases, so one entry shows that none of the other addresses
    // came this way.
    EXPECT_EQ(inApp, QStringList{u"kestravon://open?c=1"_s});
}

TEST_F(FileSaverTest, OnlyFilesWrittenHereAreOpened)
{
    // A preview copy counts as written here, which is what lets the same path be opened below.
    const QString written = run(saver.writeTempFile(u"preview.pdf"_s, "x")).value.value_or(QString());
    ASSERT_FALSE(written.isEmpty());

    // Not written by the application: neither the host nor the desktop hears of it.
    EXPECT_FALSE(*run(saver.openFile(u"/etc/passwd"_s)).value);
    // The refusal comes before any channel call, so the host gets no say in it.
    EXPECT_TRUE(calls.isEmpty());

    // The host opens it; without the method the desktop does.
    answers[u"open"_s] = value(true);
    EXPECT_TRUE(*run(saver.openFile(written)).value);
    EXPECT_TRUE(desktop.openedFiles.isEmpty());
    answers[u"open"_s] = none();
    // A null answer is a no from a host that has the method, and the desktop is not tried after
    // it.
    EXPECT_FALSE(*run(saver.openFile(written)).value);
    answers.erase(u"open"_s);
    EXPECT_TRUE(*run(saver.openFile(written)).value);
    // One entry after three attempts: the desktop was used just for the one where the host lacked
    // the method.
    EXPECT_EQ(desktop.openedFiles, QStringList{written});

    // Revealing falls back the same way; a host failure is a plain no.
    EXPECT_TRUE(*run(saver.revealFile(written)).value);
    EXPECT_EQ(desktop.revealed, QStringList{written});
    answers[u"reveal"_s] = [](const QVariantMap&) { return ChannelResult::error(u"x"_s); };
    // The host's error becomes false and is not thrown, so the caller has one kind of failure to
    // handle.
    EXPECT_FALSE(*run(saver.revealFile(written)).value);
}

TEST_F(FileSaverTest, PreviewCopiesArePrivateAndReplaceTheirNamesake)
{
    const auto first = run(saver.writeTempFile(u"Bilan.pdf"_s, "one"));
    const auto second = run(saver.writeTempFile(u"Bilan.pdf"_s, "two"));
    ASSERT_TRUE(first.value && second.value);
    // The path is the same both times. No number is added as for a kept file, and the second
    // content replaces the first.
    EXPECT_EQ(*first.value, *second.value);
    EXPECT_EQ(read(*second.value), QByteArray("two"));
    const QString folder = dir.filePath(u"preview"_s);
    EXPECT_EQ(QFileInfo(*second.value).absolutePath(), folder);
    // Nothing for the group or others; the owner reads and writes (and enters the folder).
    const auto groupOrOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                               | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    const QFileDevice::Permissions folderRights = QFileInfo(folder).permissions();
    const QFileDevice::Permissions fileRights = QFileInfo(*second.value).permissions();
    EXPECT_FALSE(folderRights & groupOrOthers);
    EXPECT_FALSE(fileRights & groupOrOthers);
    // testFlags asks for all the listed rights at once. The folder needs the execute right too, or
    // its owner could not enter it.
    EXPECT_TRUE(folderRights.testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    EXPECT_TRUE(fileRights.testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner));

    // A crafted name stays inside.
    const auto crafted = run(saver.writeTempFile(u"../../escape.pdf"_s, "x"));
    ASSERT_TRUE(crafted.value);
    EXPECT_EQ(QFileInfo(*crafted.value).absolutePath(), folder);

    // A preview folder that is a link somewhere else is refused.
    ASSERT_TRUE(QFile::link(dir.path(), dir.filePath(u"linked"_s)));
    // The link leads to a folder that exists and can be written, so the refusal is due to the link
    // itself.
    saver.setPreviewFolder(dir.filePath(u"linked"_s));
    EXPECT_TRUE(run(saver.writeTempFile(u"x.pdf"_s, "x")).errorAs<FileSystemError>());
}

TEST_F(FileSaverTest, PickingFiles)
{
    // The size is read from the disk, so the picked file must really exist, here with 5 bytes.
    QFile picked(path(u"in.xml"_s));
    ASSERT_TRUE(picked.open(QIODevice::WriteOnly));
    picked.write("12345");
    picked.close();

    answers[u"openDialog"_s] = value(QVariantList{path(u"in.xml"_s), 7});
    auto out = run(saver.pickFiles(u"Import"_s, {u".PDF"_s, u"Xml"_s}, true));
    ASSERT_TRUE(out.value && *out.value);
    // The host's list also held the number 7, which is no path and is dropped without failing the
    // pick.
    ASSERT_EQ((*out.value)->size(), 1u);
    EXPECT_EQ((**out.value)[0].name, u"in.xml"_s);
    EXPECT_EQ((**out.value)[0].size, 5);
    const QVariantMap sent = arguments[u"openDialog"_s];
    // QVariantMap sorts its keys, so this order is alphabetical and says nothing about the order
    // of sending.
    EXPECT_EQ(sent.keys(), (QStringList{u"extensions"_s, u"initialDirectory"_s, u"multiple"_s, u"title"_s}));
    EXPECT_EQ(sent.value(u"extensions"_s).toList(), (QVariantList{u"pdf"_s, u"xml"_s}));
    // The key is sent even when no starting folder was given, with an empty text as its value.
    EXPECT_EQ(sent.value(u"initialDirectory"_s), QString());
    EXPECT_EQ(sent.value(u"multiple"_s), true);

    // Cancelled: no selection (not an empty one).
    for (const QVariant& cancel : {QVariant(), QVariant(QVariantList{})}) {
        answers[u"openDialog"_s] = value(cancel);
        out = run(saver.pickFiles(u"Import"_s, {}, false));
        // Two optionals are nested: the outer one says the task ended without an error, the inner
        // one whether anything was picked.
        ASSERT_TRUE(out.value);
        EXPECT_FALSE(*out.value);
    }

    // Without the host's dialog, the desktop's.
    answers.erase(u"openDialog"_s);
    desktop.picked = QStringList{path(u"in.xml"_s)};
    out = run(saver.pickFiles(u"Import"_s, {u".PDF"_s}, false));
    ASSERT_TRUE(out.value && *out.value);
    // The desktop gets the extension in the same form as the host, in lower case and without its
    // dot.
    EXPECT_EQ(desktop.pickedWith, QStringList{u"Import:pdf"_s});

    // A folder to start in reaches the host's dialog and the desktop's alike.
    answers[u"openDialog"_s] = value(QVariantList{path(u"in.xml"_s)});
    out = run(saver.pickFiles(u"Photos"_s, {u"png"_s}, true, dir.path()));
    ASSERT_TRUE(out.value && *out.value);
    EXPECT_EQ(arguments[u"openDialog"_s].value(u"initialDirectory"_s), dir.path());
    answers.erase(u"openDialog"_s);
    out = run(saver.pickFiles(u"Photos"_s, {u"png"_s}, true, dir.path()));
    ASSERT_TRUE(out.value && *out.value);
    // Two entries for the two picks made without a host dialog. The first had no starting folder,
    // and the pick the host served left no entry.
    EXPECT_EQ(desktop.pickedFrom, (QStringList{QString(), dir.path()}));

    answers[u"openDialog"_s] = [](const QVariantMap&) { return ChannelResult::error(u"boom"_s); };
    // A host error is passed on and not read as a cancel, which would hide it from the user.
    EXPECT_TRUE(run(saver.pickFiles(u"Import"_s, {}, false)).errorAs<HostError>());
}

} // namespace
