/*
 * Writes exported files into the remembered folder and keeps a list in the preferences of the
 * names it wrote. New bytes go through writeIntoFolder, which fills a temporary file and hands it
 * to moveUnderFreeName; moveWrittenFiles uses the same move when the folder changes, and falls
 * back to a copy. Both rest on moveWithoutReplacing, where the kernel decides whether a name is
 * free, so no existing file is overwritten. PanelSaveFolder joins the steps for the panel: find
 * the folder, write, then record the name.
 */
#include "panel/services/save_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSet>
#include <QTemporaryFile>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "l10n/strings.h"
#include "util/file_names.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;

namespace kv::panel {

namespace {

Q_LOGGING_CATEGORY(lcSaveFolder, "kv.host.files")

// 0: moved; EEXIST: the name is taken; another errno: the move cannot be made here.
int moveWithoutReplacing(const QByteArray& from, const QByteArray& to)
{
#ifdef RENAME_NOREPLACE
    // Check and rename are one step in the kernel, so no other program can take the name in
    // between.
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    // These three say that the flag is not supported here, so the hard link is tried. Others are
    // final: EEXIST sends the caller to the next name, EXDEV (another file system) would fail for
    // a link too.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return errno;
#endif
    // A file system without the no-replace rename: a hard link fails on a taken name as well.
    if (::link(from.constData(), to.constData()) != 0)
        return errno;
    ::unlink(from.constData());
    return 0;
}

// Moves `from` into `folder` under the first free candidate of `name`, replacing nothing: a
// name another program takes between the look and the move is passed over the next time.
FolderWrite moveUnderFreeName(const QByteArray& from, const QString& folder, const QString& name)
{
    const QDir dir(folder);
    // Names the kernel reported as taken. A dangling symbolic link does not "exist" for QFileInfo
    // yet blocks the move; without this set the same name would be picked again and again.
    QSet<QString> lost;
    int tries = 0;
    // Once the limit is passed this answers "free" merely to end the search inside uniqueFileName;
    // the check after that call then throws the candidate away. The count runs on over all rounds,
    // so lost races use up tries as well.
    const auto taken = [&](const QString& candidate) {
        if (++tries > kMaxNameTries)
            return false;
        return lost.contains(candidate) || QFileInfo::exists(dir.filePath(candidate));
    };
    while (tries <= kMaxNameTries) {
        const QString path = dir.filePath(uniqueFileName(name, taken));
        if (tries > kMaxNameTries)
            break;
        if (!isInsideFolder(folder, path))
            return {.path = std::nullopt, .error = u"the file name leaves the folder"_s};
        const int failure = moveWithoutReplacing(from, QFile::encodeName(path));
        if (failure == 0)
            return {.path = path, .error = std::nullopt};
        // Another name would not help against a full disk or a missing permission, so only a taken
        // name goes round again.
        if (failure != EEXIST)
            return {.path = std::nullopt, .error = QString::fromLocal8Bit(std::strerror(failure))};
        lost.insert(QFileInfo(path).fileName());
    }
    return {.path = std::nullopt, .error = u"no free name after %1 tries"_s.arg(kMaxNameTries)};
}

} // namespace

FolderWrite writeIntoFolder(const QString& folder, const QString& name, const QByteArray& bytes)
{
    const QString clean = safeFilename(name);
    if (clean.isEmpty())
        return {.path = std::nullopt, .error = u"no usable file name"_s};
    // Created in the target folder itself, so that the later rename stays within one file system.
    QTemporaryFile temporary(QDir(folder).filePath(u".kestravon-XXXXXX"_s));
    if (!temporary.open())
        return {.path = std::nullopt, .error = temporary.errorString()};
    // The bytes are on disk before the file gets its final name, so a half-written file does not
    // appear under it. On a failure here the temporary file is removed when it goes out of scope.
    if (temporary.write(bytes) != bytes.size() || !temporary.flush() || ::fsync(temporary.handle()) != 0)
        return {.path = std::nullopt, .error = temporary.errorString()};
    const FolderWrite moved = moveUnderFreeName(QFile::encodeName(temporary.fileName()), folder, clean);
    // Moved: the temporary file's name is gone, there is nothing left for it to remove.
    if (moved.path)
        temporary.setAutoRemove(false);
    return moved;
}

std::optional<QString> usableSaveFolder(const Preferences& preferences)
{
    const auto folder = preferences.string(kSaveFolderKey);
    if (!folder || folder->isEmpty())
        return std::nullopt;
    // Looked at on each call, since the folder may have been deleted or made read-only since it
    // was chosen.
    const QFileInfo info(*folder);
    if (!info.isDir() || !info.isWritable())
        return std::nullopt;
    return folder;
}

QStringList writtenNames(const Preferences& preferences)
{
    QStringList names;
    const auto stored = preferences.value(kWrittenNamesKey);
    // A value of another shape counts as no names, and items that are not texts are skipped.
    if (!stored || !stored->is_array())
        return names;
    for (const auto& name : *stored)
        if (name.is_string())
            names << QString::fromStdString(name.get<std::string>());
    return names;
}

namespace {

void storeWrittenNames(Preferences& preferences, QStringList names)
{
    // The oldest names stand first, so the cut is at the front: of 5,003 names the first three go.
    if (names.size() > kMaxWrittenNames)
        names = names.mid(names.size() - kMaxWrittenNames);
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const QString& name : names)
        list.push_back(name.toStdString());
    preferences.setValue(kWrittenNamesKey, list);
}

} // namespace

void recordWrittenName(Preferences& preferences, const QString& name)
{
    QStringList names = writtenNames(preferences);
    if (names.contains(name))
        return;
    names << name;
    storeWrittenNames(preferences, std::move(names));
}

int moveWrittenFiles(Preferences& preferences, const QString& from, const QString& to, const QStringList& extraNames)
{
    // With both paths the same, each file would find its own name taken and be renamed to "a
    // (1).pdf".
    if (QDir::cleanPath(QFileInfo(from).absoluteFilePath()) == QDir::cleanPath(QFileInfo(to).absoluteFilePath()))
        return 0;
    QStringList names = writtenNames(preferences) + extraNames;
    // A name both recorded and passed in would otherwise be handled twice.
    names.removeDuplicates();
    int count = 0;
    QStringList moved;
    for (const QString& recorded : names) {
        // A name only ever names a file inside the folder.
        const QString name = safeFilename(recorded);
        const QString source = QDir(from).filePath(name);
        // Files the user has deleted or renamed since are passed over without a warning.
        if (name.isEmpty() || !isInsideFolder(from, source) || !QFileInfo(source).isFile())
            continue;
        std::optional<QString> target = moveUnderFreeName(QFile::encodeName(source), to, name).path;
        // A rename cannot cross file systems, so the bytes are read and written anew; the source
        // is left in place.
        if (!target) {
            QFile file(source);
            if (file.open(QIODevice::ReadOnly))
                target = writeIntoFolder(to, name, file.readAll()).path;
        }
        if (!target) {
            qCWarning(lcSaveFolder) << "save folder: a file could not go along to the new folder";
            continue;
        }
        // The name actually given is kept, which may differ from the old one: "a.pdf" can arrive
        // as "a (1).pdf".
        moved << QFileInfo(*target).fileName();
        ++count;
    }
    // A name that was not moved stays on record only if a file of that name is in the new folder.
    for (const QString& name : names)
        if (!moved.contains(name) && QFileInfo(QDir(to).filePath(safeFilename(name))).isFile())
            moved << name;
    storeWrittenNames(preferences, std::move(moved));
    return count;
}

void forgetSaveFolder(Preferences& preferences)
{
    preferences.remove(kSaveFolderKey);
    preferences.remove(kSaveFolderModeKey);
}

// Holds only a reference, so the preferences have to outlive this object.
PanelSaveFolder::PanelSaveFolder(Preferences& preferences) : m_prefs(preferences) {}

bool PanelSaveFolder::remembered() const { return usableSaveFolder(m_prefs).has_value(); }

std::optional<QString> PanelSaveFolder::write(const QByteArray& bytes, const QString& fileName, QString* error)
{
    const auto folder = usableSaveFolder(m_prefs);
    // Leaves `error` untouched, which lets the caller tell "no folder" from a write that failed.
    if (!folder)
        return std::nullopt;
    const FolderWrite written = writeIntoFolder(*folder, fileName, bytes);
    // Records the name the file ended up with, not the one asked for, so that moveWrittenFiles can
    // find it later.
    if (written.path)
        recordWrittenName(m_prefs, QFileInfo(*written.path).fileName());
    if (!written.path) {
        qCWarning(lcSaveFolder) << "panel save: the file could not be written:" << written.error.value_or(QString());
        // The user gets a general translated text; the technical reason goes to the log alone.
        if (error)
            *error = Strings::of(u"host_tray.save_failed"_s);
    }
    return written.path;
}

} // namespace kv::panel
