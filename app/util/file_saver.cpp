/*
 * Carries files and links from the application to the host program or the desktop and keeps track
 * of what was written. Nearly every request goes through call() to the host; its answer is then
 * either strict, where requireText() raises failures, or lenient, where a failure simply counts as
 * no. Saved files and preview copies are recorded in m_written, which openFile() consults before
 * it opens anything. The switch and the last known folder are shared by saving, the settings and
 * the first-run question. attach(), setPreferences() and setSystem() supply the partners, and
 * load() has to run before the switch can be relied on.
 */
#include "util/file_saver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <unistd.h>

#include "l10n/strings.h"
#include "util/file_names.h"
#include "util/link_rules.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

const QString kFileName = u"fileName"_s;
const QString kBytes = u"bytes"_s;
const QString kPath = u"path"_s;
const QString kTitle = u"title"_s;

QString cleanAbsolute(const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

// A text answer; nothing for null, an empty text or anything that is not text.
std::optional<QString> textOf(const ChannelResult& answer)
{
    // The type is compared exactly, since toString() would also turn a number or a flag into text.
    if (!answer.isSuccess() || answer.value().typeId() != QMetaType::QString)
        return std::nullopt;
    const QString text = answer.value().toString();
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// Only a real boolean counts; a 1 or the text "true" from the host reads as false.
bool isTrue(const QVariant& value) { return value.typeId() == QMetaType::Bool && value.toBool(); }

// For methods without a fallback: a failure or a missing method is raised.
std::optional<QString> requireText(const ChannelResult& answer, const QString& method)
{
    // After both checks an empty result can only mean that the host answered without a usable
    // text, which callers take as "cancelled" or "no folder".
    if (answer.isError())
        throw HostError(answer.errorCode(), answer.errorMessage());
    if (answer.isNotImplemented())
        throw HostError(u"not_implemented"_s, u"The host does not offer \"%1\"."_s.arg(method));
    return textOf(answer);
}

bool preferenceFlag(Preferences* prefs, const QString& key)
{
    if (!prefs)
        return false;
    const auto value = prefs->value(key);
    // A missing key or a value of another type reads as off, and the type test has to come before
    // get<bool>(), which raises on a mismatch.
    return value && value->is_boolean() && value->get<bool>();
}

} // namespace

FileSystemError::FileSystemError(QString message, QString filePath)
    : std::runtime_error(QString(message + u" ("_s + filePath + u')').toStdString()), osMessage(std::move(message)),
      path(std::move(filePath))
{}

HostError::HostError(QString failureCode, QString failureMessage)
    : std::runtime_error((failureMessage.isEmpty() ? failureCode : failureMessage).toStdString()),
      code(std::move(failureCode)), message(std::move(failureMessage))
{}

QString describeSaveFailure(std::exception_ptr failure)
{
    // Rethrowing is how the stored failure's type is recovered. `failure` must hold an exception,
    // and the two specific handlers must stay ahead of std::exception, which would otherwise catch
    // them as well.
    try {
        std::rethrow_exception(failure);
    } catch (const FileSystemError& e) {
        const QString detail =
            e.osMessage.isEmpty() ? QString::fromUtf8(e.what()) : e.osMessage + u" ("_s + e.path + u')';
        return Strings::of(u"exports.error_write"_s, {{u"detail"_s, detail}});
    } catch (const HostError& e) {
        return Strings::of(u"exports.error_write"_s, {{u"detail"_s, e.message.isEmpty() ? e.code : e.message}});
    } catch (const std::exception& e) {
        return Strings::of(u"exports.error_generic"_s, {{u"detail"_s, QString::fromUtf8(e.what())}});
    } catch (...) {
        return Strings::of(u"exports.error_generic"_s, {{u"detail"_s, u"unknown failure"_s}});
    }
}

FileSaver::FileSaver(QObject* parent)
    : QObject(parent), m_channel(nullptr, ChannelSide::Application, QString(channel_name::files))
{}

FileSaver::~FileSaver() = default;

FileSaver& FileSaver::instance()
{
    // Never deleted, so the reference stays valid while other static objects are being destroyed
    // at exit.
    static FileSaver* saver = new FileSaver;
    return *saver;
}

void FileSaver::attach(ChannelMessenger* messenger)
{
    m_channel = MethodChannel(messenger, ChannelSide::Application, QString(channel_name::files));
}

QCoro::Task<ChannelResult> FileSaver::call(QString method, QVariant arguments) const
{
    // The copy lives in the coroutine, so an attach() that comes while the answer is awaited does
    // not change the channel under this call.
    const MethodChannel channel = m_channel;
    ChannelResult answer = co_await channel.invokeMethod(std::move(method), std::move(arguments));
    co_return answer;
}

// Paths are compared as cleaned absolute text, so "/a/../b/x" and "/b/x" are one entry. Links are
// not resolved here.
void FileSaver::remember(const QString& path) { m_written.insert(cleanAbsolute(path)); }

bool FileSaver::wroteFile(const QString& path) const
{
    return !path.isEmpty() && m_written.contains(cleanAbsolute(path));
}

int FileSaver::removeHandedOutPreviews()
{
    int removed = 0;
    for (const QString& path : std::as_const(m_handedOut)) {
        // A copy that is already gone is not counted but still leaves the sets, so with three
        // copies and one missing the answer is 2, and openFile() refuses all three paths
        // afterwards.
        if (QFile::remove(path))
            ++removed;
        m_previews.remove(path);
        m_written.remove(path);
    }
    m_handedOut.clear();
    return removed;
}

void FileSaver::resetForTests()
{
    // The channel, the preferences, the desktop handoff and the preview folder are kept; only what
    // the run has learnt goes.
    m_loaded = false;
    m_setupRan = false;
    m_written.clear();
    m_previews.clear();
    m_handedOut.clear();
    alwaysDownloads.set(false);
    folder.set(std::nullopt);
}

// ---- saving ----------------------------------------------------------------------------------

QCoro::Task<std::optional<QString>> FileSaver::writeToSavedFolder(QString name, QByteArray bytes)
{
    QVariantMap arguments;
    arguments.insert(kFileName, name);
    arguments.insert(kBytes, bytes);
    const ChannelResult answer = co_await call(u"writeToSavedFolder"_s, arguments);
    const std::optional<QString> path = requireText(answer, u"writeToSavedFolder"_s);
    co_return path;
}

QCoro::Task<QString> FileSaver::writeFileImpl(QString path, QByteArray bytes)
{
    // The local refusal is held back rather than thrown, because the host gets a second try first.
    // It is raised only when the host does not offer "writeFile"; if the host tries and fails, its
    // own error is raised.
    std::optional<FileSystemError> refused;
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath())) {
        refused.emplace(u"The folder could not be created"_s, path);
    } else {
        // Written beside the target and renamed over it, so a failure never leaves half a file.
        QSaveFile file(path);
        // The checks run in order and stop at the first failure, so commit() replaces the target
        // only after every byte was accepted. Without commit() the old file stays as it was.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            refused.emplace(file.errorString(), path);
    }
    if (!refused)
        co_return path;

    // The host may hold rights this side lacks.
    QVariantMap arguments;
    arguments.insert(kPath, path);
    arguments.insert(kBytes, bytes);
    const ChannelResult answer = co_await call(u"writeFile"_s, arguments);
    if (answer.isSuccess())
        co_return path;
    if (answer.isError())
        throw HostError(answer.errorCode(), answer.errorMessage());
    throw *refused;
}

QCoro::Task<SaveResult> FileSaver::saveFile(QString fileName, QByteArray bytes, QString dialogTitle)
{
    // Cleaned once up front, so the saved folder, the dialog's suggestion and its extension all
    // use the same name.
    const QString name = safeFilename(fileName);
    const bool always = co_await load();
    if (always) {
        std::optional<QString> written = co_await writeToSavedFolder(name, bytes);
        // No path here means that the host has no usable folder. The user is asked once and the
        // write is tried once more; if that gives no path either, the save goes on to the dialog
        // instead of ending.
        if (!written) {
            const std::optional<QString> chosen = co_await chooseFolder();
            if (chosen)
                written = co_await writeToSavedFolder(name, bytes);
        }
        if (written) {
            remember(*written);
            co_return SaveResult{written, false};
        }
    }

    QVariantMap arguments;
    arguments.insert(kFileName, name);
    arguments.insert(kTitle, dialogTitle);
    arguments.insert(u"extension"_s, extensionOf(name));
    const ChannelResult answer = co_await call(u"saveDialog"_s, arguments);
    const std::optional<QString> chosen = requireText(answer, u"saveDialog"_s);
    // Only a dismissed save dialog reports a cancelled save; dismissing the folder picker above
    // does not.
    if (!chosen)
        co_return SaveResult{std::nullopt, true};
    const QString written = co_await writeFileImpl(*chosen, bytes);
    remember(written);
    co_return SaveResult{written, false};
}

// ---- save preferences ------------------------------------------------------------------------

QCoro::Task<bool> FileSaver::load()
{
    if (!m_loaded) {
        // Set before the wait, so a second caller in the meantime does not ask the host again.
        // That caller gets the right switch, which is read before the wait, but may still see the
        // old `folder`.
        m_loaded = true;
        alwaysDownloads.set(preferenceFlag(m_prefs, kAlwaysDownloadsKey));
        const ChannelResult answer = co_await call(u"savedFolder"_s);
        folder.set(textOf(answer));
    }
    co_return alwaysDownloads.value();
}

void FileSaver::storeSwitch(bool on)
{
    // An explicit choice counts as loaded; otherwise a later load() would read the switch from the
    // preferences again, and without preferences that would turn it off.
    m_loaded = true;
    alwaysDownloads.set(on);
    if (m_prefs)
        m_prefs->setValue(kAlwaysDownloadsKey, on);
}

QCoro::Task<void> FileSaver::setAlwaysDownloads(bool on)
{
    // Switching on needs a folder: each early return below leaves the switch as it was. Switching
    // off asks nothing and goes straight to storeSwitch().
    if (on) {
        try {
            co_await load();
            // Asked anew because load() asks only once per run, and the host's folder may have
            // changed since.
            const ChannelResult answer = co_await call(u"savedFolder"_s);
            if (answer.isError())
                co_return;
            folder.set(textOf(answer));
            if (!folder.value()) {
                const std::optional<QString> chosen = co_await chooseFolder();
                if (!chosen)
                    co_return;
            }
        } catch (...) {
            co_return;
        }
    }
    storeSwitch(on);
}

QCoro::Task<std::optional<QString>> FileSaver::chooseFolder()
{
    QVariantMap arguments;
    arguments.insert(kTitle, Strings::of(u"exports.folder_choose_title"_s));
    arguments.insert(u"prompt"_s, Strings::of(u"exports.folder_choose_prompt"_s));
    const ChannelResult answer = co_await call(u"chooseSaveFolder"_s, arguments);
    const std::optional<QString> path = requireText(answer, u"chooseSaveFolder"_s);
    // A cancelled picker leaves the earlier folder in place.
    if (path)
        folder.set(path);
    co_return path;
}

QCoro::Task<std::optional<QString>> FileSaver::chooseSyncFolder(bool lost)
{
    QVariantMap arguments;
    arguments.insert(kTitle, Strings::of(u"sync.choose_title"_s));
    arguments.insert(u"prompt"_s, Strings::of(u"exports.folder_choose_prompt"_s));
    arguments.insert(u"message"_s, Strings::of(lost ? u"sync.choose_message_lost"_s : u"sync.choose_message"_s));
    // Uses the same host method as chooseFolder(); only the title and the added message differ.
    const ChannelResult answer = co_await call(u"chooseSaveFolder"_s, arguments);
    const std::optional<QString> path = requireText(answer, u"chooseSaveFolder"_s);
    if (path)
        folder.set(path);
    co_return path;
}

QCoro::Task<void> FileSaver::changeSyncFolder()
{
    const std::optional<QString> chosen = co_await chooseSyncFolder(false);
    // Choosing a folder here also turns the always-save switch on; cancelling changes neither.
    if (chosen && !alwaysDownloads.value())
        storeSwitch(true);
}

QCoro::Task<void> FileSaver::revealFolder() { co_await call(u"revealFolder"_s); }

QCoro::Task<void> FileSaver::setupSyncFolder()
{
    if (m_setupRan)
        co_return;
    // Set before the first wait, so a second call during the question returns at once instead of
    // asking twice.
    m_setupRan = true;
    try {
        co_await load();
        const bool askedBefore = preferenceFlag(m_prefs, kFolderAskedKey);
        const ChannelResult answer = co_await call(u"syncFolderState"_s);
        // Leaving here keeps the asked flag unwritten, so a host that could not answer this time
        // does not use up the question.
        if (!answer.isSuccess() || answer.value().typeId() != QMetaType::QVariantMap)
            co_return;
        const QVariantMap state = answer.value().toMap();
        const bool lost = isTrue(state.value(u"lost"_s));
        // A user who was asked before is asked again only if the folder was lost. Otherwise the
        // host's path is taken over and the switch keeps its stored value.
        if (askedBefore && !lost) {
            const QVariant path = state.value(kPath);
            if (path.typeId() == QMetaType::QString && !path.toString().isEmpty())
                folder.set(path.toString());
            co_return;
        }
        if (m_prefs)
            m_prefs->setValue(kFolderAskedKey, true);
        const std::optional<QString> chosen = co_await chooseSyncFolder(lost);
        // Declining the picker still leads to a folder when the host can supply its own.
        if (!chosen) {
            const ChannelResult own = co_await call(u"useContainerFolder"_s);
            const std::optional<QString> path = requireText(own, u"useContainerFolder"_s);
            if (path)
                folder.set(path);
        }
        // The switch goes on only when there is a folder to save into.
        if (folder.value())
            storeSwitch(true);
    } catch (...) {
        // The question comes back at the next start.
    }
}

// ---- links and files -------------------------------------------------------------------------

bool FileSaver::openUrl(const QUrl& url)
{
    // Classified before anything leaves the application: its own links go to the handler and never
    // reach the desktop, and without a handler they answer false.
    switch (classifyLink(url)) {
    case LinkKind::app:
        if (!m_inAppLinks)
            return false;
        m_inAppLinks(url);
        return true;
    case LinkKind::refused:
        return false;
    case LinkKind::web:
    case LinkKind::mail:
        break;
    }
    if (m_system && m_system->openUrl(url))
        return true;
    // Reached when the desktop could not start the opening; the encoded form can be pasted into a
    // browser as it is.
    if (m_system)
        m_system->copyToClipboard(url.toString(QUrl::FullyEncoded));
    return false;
}

QCoro::Task<bool> FileSaver::openFile(QString path)
{
    // Comes first, so a path this run did not write reaches neither the host nor the desktop and
    // is not marked as handed out.
    if (!wroteFile(path))
        co_return false;
    // From here the copy is another program's to read for as long as it likes: its preview's
    // closing no longer removes it, the sign-out does.
    if (const QString copy = cleanAbsolute(path); m_previews.contains(copy) && !m_handedOut.contains(copy)) {
        // Marked before the host is asked, so an opening that then fails counts as handed out too.
        // Opening the same copy again sends no second signal.
        m_handedOut.insert(copy);
        Q_EMIT previewHandedOut();
    }
    QVariantMap arguments;
    arguments.insert(kPath, path);
    const ChannelResult answer = co_await call(u"open"_s, arguments);
    // The desktop steps in only when the host lacks the method; a host that tried and failed
    // simply gives false.
    if (answer.isNotImplemented())
        co_return m_system && m_system->openLocalFile(path);
    co_return answer.isSuccess() && isTrue(answer.value());
}

QCoro::Task<bool> FileSaver::revealFile(QString path)
{
    if (path.isEmpty())
        co_return false;
    QVariantMap arguments;
    arguments.insert(kPath, path);
    const ChannelResult answer = co_await call(u"reveal"_s, arguments);
    // Falls back in the same way as openFile().
    if (answer.isNotImplemented())
        co_return m_system && m_system->revealLocalFile(path);
    co_return answer.isSuccess() && isTrue(answer.value());
}

QString FileSaver::ensurePreviewFolder() const
{
    QString folder = m_previewFolder;
    if (folder.isEmpty()) {
        // The runtime folder belongs to the user alone and is emptied at log-out; the cache
        // folder stands in where there is none.
        const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        folder = runtime.isEmpty()
                     ? QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + u"/kestravon-preview"_s
                     : runtime + u"/kestravon-preview"_s;
    }
    folder = QDir::cleanPath(folder);
    const QFileInfo before(folder);
    // Has to come before mkpath(), which accepts a link to a folder as an existing folder. The
    // link test stands on its own because exists() follows links and is false for a dangling one.
    if (before.isSymLink() || (before.exists() && !before.isDir()))
        throw FileSystemError(u"The preview folder is not a plain folder"_s, folder);
    if (!QDir().mkpath(folder))
        throw FileSystemError(u"The preview folder could not be created"_s, folder);
    // A fresh object, since `before` may still hold what it read before the folder was created.
    const QFileInfo info(folder);
    if (info.ownerId() != ::getuid())
        throw FileSystemError(u"The preview folder belongs to another user"_s, folder);
    // Applied on every call, so an existing folder with wider rights is narrowed too. The execute
    // right is what lets the owner enter the folder.
    const auto privateRights = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    if (!QFile::setPermissions(folder, privateRights))
        throw FileSystemError(u"The preview folder could not be made private"_s, folder);
    return folder;
}

QCoro::Task<QString> FileSaver::writeTempFile(QString fileName, QByteArray bytes)
{
    const QString folder = ensurePreviewFolder();
    const QString path = folder + u'/' + safeFilename(fileName);
    // Cleaning already turns "../a" into "_a". This also catches an existing link of that name,
    // which resolves to a place outside the folder.
    if (!isInsideFolder(folder, path))
        throw FileSystemError(u"The file name leaves the preview folder"_s, path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw FileSystemError(file.errorString(), path);
    // Narrows the finished file to its owner; until then the folder's own rights keep other users
    // out.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    remember(path);
    // m_written lets openFile() accept the copy and m_previews makes it mark the copy as handed
    // out, so both sets need the same cleaned form of the path.
    m_previews.insert(cleanAbsolute(path));
    co_return path;
}

QCoro::Task<std::optional<std::vector<PickedFile>>> FileSaver::pickFiles(QString title, QStringList extensions,
                                                                         bool multiple, QString startFolder)
{
    QStringList cleaned;
    for (const QString& e : extensions) {
        QString x = e.trimmed().toLower();
        // Host and desktop both get bare endings: " .PDF " becomes "pdf", while the inner dot of
        // "tar.gz" stays.
        if (x.startsWith(u'.'))
            x.remove(0, 1);
        cleaned << x;
    }
    QVariantMap arguments;
    arguments.insert(kTitle, title);
    arguments.insert(u"multiple"_s, multiple);
    arguments.insert(u"extensions"_s, cleaned);
    arguments.insert(u"initialDirectory"_s, startFolder);
    const ChannelResult answer = co_await call(u"openDialog"_s, arguments);

    QStringList paths;
    if (answer.isNotImplemented()) {
        if (!m_system)
            co_return std::nullopt;
        const std::optional<QStringList> picked = co_await m_system->pickFiles(title, cleaned, multiple, startFolder);
        if (!picked)
            co_return std::nullopt;
        paths = *picked;
    } else if (answer.isError()) {
        throw HostError(answer.errorCode(), answer.errorMessage());
    } else {
        // Entries that are not text, or are empty, are dropped; a null answer gives an empty list
        // and so ends as cancelled below.
        for (const QVariant& entry : answer.value().toList())
            if (entry.typeId() == QMetaType::QString && !entry.toString().isEmpty())
                paths << entry.toString();
    }
    // Callers therefore never receive an empty selection: it is either nothing or at least one
    // file.
    if (paths.isEmpty())
        co_return std::nullopt;
    std::vector<PickedFile> selection;
    for (const QString& p : paths) {
        const QFileInfo info(p);
        // The size is the one at picking time, and 0 for a path that does not exist; the content
        // is not read here.
        selection.push_back({.name = info.fileName(), .path = p, .size = info.size()});
    }
    co_return selection;
}

} // namespace kv
