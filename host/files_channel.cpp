/*
 * Answers the method calls of the files channel: handle() picks an operation by its name, dialogs
 * are awaited as coroutines, and writes run synchronously. The operations share two preferences,
 * the save folder's path and its mode, which remember() writes together. They are read again on
 * each call and the folder is tested anew, so one that vanishes or turns read-only is noticed at
 * the next request. A cancelled dialog or a missing save folder is answered as success without a
 * value; bad arguments and failed writes are errors.
 */
#include "files_channel.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include "kit/dialogs/desktop_handoff.h"
#include "kit/dialogs/file_dialogs.h"
#include "panel/services/save_folder.h"
#include "util/file_names.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;

namespace kv::host {

namespace {

// These texts are both stored as the mode preference and sent to the application by
// syncFolderState(), so changing one would leave modes already stored unrecognised.
const QString kUser = u"user"_s;
const QString kContainer = u"container"_s;

// Nothing is converted: a missing key or a number gives no value, while an empty string is
// returned as it is. Callers that need a non-empty text test for that themselves.
std::optional<QString> textArg(const QVariantMap& arguments, const QString& key)
{
    const QVariant value = arguments.value(key);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

// A missing path, a plain file and a read-only folder all give false. The answer holds only for
// the moment of asking, so a write that follows can still fail and must report it.
bool usable(const QString& folder)
{
    const QFileInfo info(folder);
    return info.isDir() && info.isWritable();
}

} // namespace

// Tests go from the file's metadata to its first bytes, and a single match refuses it. A missing
// path, a folder and a file that cannot be read are refused too.
bool isSafeToOpen(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return false;
    // Whatever would run rather than show: anything marked executable, a desktop entry, a script
    // (a "#!" line), and the kinds the desktop's handlers would start.
    if (info.isExecutable())
        return false;
    // Entries must be lower-case, as the suffix is lowered before the lookup. Only the part after
    // the last dot counts: "Setup.EXE" matches "exe", while "notes.sh.txt" gives "txt" and goes on
    // to the content tests.
    static const QStringList kRunnable{u"desktop"_s, u"sh"_s,  u"bash"_s,     u"py"_s,  u"pl"_s,        u"rb"_s,
                                       u"run"_s,     u"bin"_s, u"appimage"_s, u"jar"_s, u"exe"_s,       u"msi"_s,
                                       u"bat"_s,     u"cmd"_s, u"com"_s,      u"deb"_s, u"rpm"_s,       u"flatpakref"_s,
                                       u"js"_s,      u"ps1"_s, u"vbs"_s,      u"lnk"_s, u"kwinscript"_s};
    if (kRunnable.contains(info.suffix().toLower()))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(512);
    // The second literal is split because a hex escape takes in all hex digits after it: written
    // in one piece, the E would become part of the escape.
    if (head.startsWith("#!")
        || head.startsWith("\x7f"
                           "ELF"))
        return false;
    // A desktop entry under another name still opens as one.
    if (head.trimmed().startsWith("[Desktop Entry]"))
        return false;
    return true;
}

HostDesktop HostDesktop::system()
{
    HostDesktop desktop;
    // The check sits inside the function, so whoever calls openFile gets it. A refused file and a
    // desktop that could not open it both give false.
    desktop.openFile = [](const QString& path) {
        const QFileInfo info(path);
        return info.isFile() && isSafeToOpen(path)
               && QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
    };
    desktop.reveal = [](const QString& path) { return revealInFileManager(path); };
    // The kv:: is needed: inside this member function a bare openFolder would name the struct's
    // own field.
    desktop.openFolder = [](const QString& folder) { return kv::openFolder(folder); };
    return desktop;
}

std::optional<QString> writeAtomically(const QString& path, const QByteArray& bytes)
{
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        return u"The folder could not be created: %1"_s.arg(info.absolutePath());
    // The target changes only at commit(). If opening fails or a write falls short, commit() is
    // not reached, the temporary file is dropped with the object, and a file already at the path
    // keeps its content.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return file.errorString();
    return std::nullopt;
}

FilesChannelHost::FilesChannelHost(Preferences& preferences, std::unique_ptr<FileDialogs> dialogs, HostDesktop desktop,
                                   QObject* parent)
    : QObject(parent), m_prefs(preferences), m_dialogs(std::move(dialogs)), m_desktop(std::move(desktop)),
      m_containerFolder(applicationFilesFolder()),
      m_documentsFolder(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + u"/Kestravon"_s)
{}

// Defined here because the header only declares FileDialogs, and the unique_ptr needs the complete
// type to delete it.
FilesChannelHost::~FilesChannelHost() = default;

void FilesChannelHost::attach(ChannelMessenger* messenger)
{
    // Attaching again destroys the former channel before the new one is made.
    m_channel.emplace(messenger, ChannelSide::Host, QString(channel_name::files));
    m_channel->setMethodCallHandler(MethodChannel::Handler([this](MethodCall call) { return handle(std::move(call)); }),
                                    this);
}

// An empty stored path counts as nothing remembered.
std::optional<QString> FilesChannelHost::rememberedFolder() const
{
    const auto folder = m_prefs.string(kFolderKey);
    if (!folder || folder->isEmpty())
        return std::nullopt;
    return folder;
}

std::optional<QString> FilesChannelHost::usableFolder() const
{
    const auto folder = rememberedFolder();
    if (folder && usable(*folder))
        return folder;
    return std::nullopt;
}

void FilesChannelHost::remember(const QString& folder, const QString& mode)
{
    m_prefs.setString(kFolderKey, folder);
    m_prefs.setString(kModeKey, mode);
}

// The call is taken by value so that it lives in the coroutine's frame: the reference to its
// method stays valid across the awaits. Arguments that are not a map become an empty one, which
// the methods with required arguments answer with bad_args.
QCoro::Task<ChannelResult> FilesChannelHost::handle(MethodCall call)
{
    const QVariantMap arguments = call.arguments.toMap();
    const QString& method = call.method;
    if (method == u"saveDialog"_s) {
        ChannelResult answer = co_await saveDialog(arguments);
        co_return answer;
    }
    if (method == u"writeToSavedFolder"_s)
        co_return writeToSavedFolder(arguments);
    if (method == u"writeFile"_s)
        co_return writeFile(arguments);
    if (method == u"savedFolder"_s) {
        // A remembered but unusable folder gives no value here, just as if none were remembered;
        // syncFolderState() tells the two apart.
        const auto folder = usableFolder();
        co_return ChannelResult::success(folder ? QVariant(*folder) : QVariant());
    }
    if (method == u"chooseSaveFolder"_s) {
        ChannelResult answer = co_await chooseSaveFolder(arguments);
        co_return answer;
    }
    if (method == u"syncFolderState"_s)
        co_return syncFolderState();
    if (method == u"useContainerFolder"_s)
        co_return useContainerFolder();
    if (method == u"forgetSaveFolder"_s) {
        panel::forgetSaveFolder(m_prefs);
        co_return ChannelResult::success(true);
    }
    if (method == u"revealFolder"_s) {
        const auto folder = usableFolder();
        // The answer is false without a usable folder, without a function set, or when the desktop
        // reports failure. Testing the function first matters, since calling an empty
        // std::function throws.
        co_return ChannelResult::success(folder && m_desktop.openFolder && m_desktop.openFolder(*folder));
    }
    if (method == u"reveal"_s || method == u"open"_s) {
        const auto path = textArg(arguments, u"path"_s);
        if (!path || path->isEmpty())
            co_return ChannelResult::error(u"bad_args"_s, u"path is required"_s);
        const auto& run = method == u"reveal"_s ? m_desktop.reveal : m_desktop.openFile;
        co_return ChannelResult::success(run && run(*path));
    }
    if (method == u"openDialog"_s) {
        ChannelResult answer = co_await openDialog(arguments);
        co_return answer;
    }
    co_return ChannelResult::notImplemented();
}

QCoro::Task<ChannelResult> FilesChannelHost::saveDialog(QVariantMap arguments)
{
    const QString name = safeFilename(textArg(arguments, u"fileName"_s).value_or(QString()));
    const QString title = textArg(arguments, u"title"_s).value_or(QString());
    const QString extension = textArg(arguments, u"extension"_s).value_or(QString());
    const QString folder = usableFolder().value_or(m_documentsFolder);
    // Only a path is obtained here and nothing is written; the bytes come separately, through
    // writeFile().
    const std::optional<QString> chosen = co_await m_dialogs->saveFile(title, folder + u'/' + name, extension);
    co_return ChannelResult::success(chosen ? QVariant(*chosen) : QVariant());
}

ChannelResult FilesChannelHost::writeToSavedFolder(const QVariantMap& arguments)
{
    const auto fileName = textArg(arguments, u"fileName"_s);
    const QVariant bytes = arguments.value(u"bytes"_s);
    // The type of the bytes is tested, not their length, so an empty array is valid and makes an
    // empty file.
    if (!fileName || fileName->isEmpty() || bytes.typeId() != QMetaType::QByteArray)
        return ChannelResult::error(u"bad_args"_s, u"fileName and bytes are required"_s);
    const auto folder = usableFolder();
    // Having no usable folder is not an error: the empty success tells the caller that nothing was
    // written, while a failed write gives write_failed.
    if (!folder)
        return ChannelResult::success();
    // The bytes take a free name without replacing anything, also a file another program makes
    // under that name meanwhile.
    const panel::FolderWrite written = panel::writeIntoFolder(*folder, *fileName, bytes.toByteArray());
    if (!written.path)
        return ChannelResult::error(u"write_failed"_s, written.error.value_or(QString()));
    // The name recorded comes from the path actually written, which can differ from the one asked
    // for when that was taken.
    panel::recordWrittenName(m_prefs, QFileInfo(*written.path).fileName());
    return ChannelResult::success(*written.path);
}

// Uses the path as given and replaces a file already there, where writeToSavedFolder() takes a
// free name.
ChannelResult FilesChannelHost::writeFile(const QVariantMap& arguments)
{
    const auto path = textArg(arguments, u"path"_s);
    const QVariant bytes = arguments.value(u"bytes"_s);
    if (!path || path->isEmpty() || bytes.typeId() != QMetaType::QByteArray)
        return ChannelResult::error(u"bad_args"_s, u"path and bytes are required"_s);
    if (const auto failure = writeAtomically(*path, bytes.toByteArray()))
        return ChannelResult::error(u"write_failed"_s, *failure);
    return ChannelResult::success();
}

QCoro::Task<ChannelResult> FilesChannelHost::chooseSaveFolder(QVariantMap arguments)
{
    const QString title = textArg(arguments, u"title"_s).value_or(QString());
    const QString prompt = textArg(arguments, u"prompt"_s).value_or(QString());
    const QString message = textArg(arguments, u"message"_s).value_or(QString());
    // A folder of the user's own choice is where a new choice starts. Otherwise (a first choice,
    // a lost folder, the application's own folder, which is no place to browse) the dialog
    // opens on Documents/Kestravon, made for the purpose: the folder it proposes.
    QString start;
    if (m_prefs.string(kModeKey).value_or(kContainer) == kUser)
        start = usableFolder().value_or(QString());
    if (start.isEmpty()) {
        QDir().mkpath(m_documentsFolder);
        start = m_documentsFolder;
    }
    const std::optional<QString> chosen = co_await m_dialogs->chooseFolder(title, prompt, message, start);
    // Cancelling leaves the remembered folder and mode as they were.
    if (!chosen)
        co_return ChannelResult::success();
    // The path is stored in one absolute form: "/data/a/../b/" becomes "/data/b".
    const QString folder = QDir::cleanPath(QFileInfo(*chosen).absoluteFilePath());
    if (!usable(folder))
        co_return ChannelResult::error(u"bookmark_failed"_s, u"The folder could not be remembered"_s);
    // Leaving the application's own folder, what was written there goes along; a folder of
    // the user's own is theirs to tidy.
    const std::optional<QString> previous = usableFolder();
    // This and the previous folder must be read before remember() overwrites both preferences. A
    // mode that was never stored does not count as the container here, although it does when the
    // start folder is picked above.
    const bool fromContainer = previous && m_prefs.string(kModeKey) == kContainer;
    remember(folder, kUser);
    if (fromContainer)
        panel::moveWrittenFiles(m_prefs, *previous, folder);
    co_return ChannelResult::success(folder);
}

// A folder that is gone keeps its path in the answer: a remembered "/mnt/disk" that no longer
// exists gives lost true with that path. With nothing remembered, lost is false and path is left
// out.
ChannelResult FilesChannelHost::syncFolderState() const
{
    const auto folder = rememberedFolder();
    QVariantMap state;
    state.insert(u"lost"_s, folder.has_value() && !usable(*folder));
    // Any stored mode other than "user", or none, is reported as "container".
    state.insert(u"mode"_s, m_prefs.string(kModeKey).value_or(kContainer) == kUser ? kUser : kContainer);
    if (folder)
        state.insert(u"path"_s, *folder);
    return ChannelResult::success(state);
}

ChannelResult FilesChannelHost::useContainerFolder()
{
    // mkpath() also succeeds when the folder already exists, so the second test is what catches
    // one that cannot be written to. On failure the preferences stay untouched.
    if (!QDir().mkpath(m_containerFolder) || !usable(m_containerFolder))
        return ChannelResult::error(u"write_failed"_s, u"The application folder could not be created"_s);
    const QString folder = QDir::cleanPath(m_containerFolder);
    remember(folder, kContainer);
    return ChannelResult::success(folder);
}

QCoro::Task<ChannelResult> FilesChannelHost::openDialog(QVariantMap arguments)
{
    const QString title = textArg(arguments, u"title"_s).value_or(QString());
    const bool multiple = arguments.value(u"multiple"_s).toBool();
    QStringList extensions;
    // Entries that are empty or not text are dropped without an error: "pdf", "" and 3 leave only
    // "pdf".
    for (const QVariant& e : arguments.value(u"extensions"_s).toList())
        if (e.typeId() == QMetaType::QString && !e.toString().isEmpty())
            extensions << e.toString();
    // The caller's directory comes first, then the usable save folder; with neither, the dialog
    // receives an empty start.
    QString start = textArg(arguments, u"initialDirectory"_s).value_or(QString());
    if (start.isEmpty())
        start = usableFolder().value_or(QString());
    const std::optional<QStringList> chosen = co_await m_dialogs->openFiles(title, extensions, multiple, start);
    if (!chosen || chosen->isEmpty())
        co_return ChannelResult::success();
    // The answer is a list even when one file was chosen.
    QVariantList paths;
    for (const QString& p : *chosen)
        paths << p;
    co_return ChannelResult::success(paths);
}

} // namespace kv::host
