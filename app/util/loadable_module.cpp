#include "util/loadable_module.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QLoggingCategory>

#include <dlfcn.h>

namespace kv {

namespace {

Q_LOGGING_CATEGORY(lcModule, "kv.module")

std::mutex& overrideMutex()
{
    static std::mutex mutex;
    return mutex;
}

QString& overrideFolder()
{
    static QString folder;
    return folder;
}

QString currentOverride()
{
    const std::lock_guard lock(overrideMutex());
    return overrideFolder();
}

// The file this code was loaded from: App in the program, the test program in a test.
QString ownImage()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&ownImage), &info) == 0 || !info.dli_fname)
        return {};
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).canonicalFilePath();
}

// Beside this code's file, and in the build tree for a file of it; worked out once.
QStringList defaultFolders()
{
    QStringList folders;
    const QString image = ownImage();
    if (image.isEmpty())
        return folders;
    folders << QFileInfo(image).absolutePath() + u"/kestravon";
#if defined(KV_BUILD_TREE) && defined(KV_BUILD_MODULE_DIR)
    // Only a file of the build tree looks there: an installed copy never reads from the
    // folder it was once built in, which may belong to someone else on this machine.
    const QString tree = QFileInfo(QStringLiteral(KV_BUILD_TREE)).canonicalFilePath();
    if (!tree.isEmpty() && image.startsWith(tree + u'/'))
        folders << QStringLiteral(KV_BUILD_MODULE_DIR);
#endif
    folders.removeDuplicates();
    return folders;
}

} // namespace

QStringList LoadableModule::searchFolders()
{
    if (const QString forced = currentOverride(); !forced.isEmpty())
        return {forced};
    static const QStringList folders = defaultFolders();
    return folders;
}

LoadableModule::LoadableModule(const char* fileName, const char* entry, std::uint32_t version)
    : fileName_(fileName), entry_(entry), version_(version)
{
}

const void* LoadableModule::table() const
{
    const QStringList folders = searchFolders();
    const QString key = folders.join(u'\n');
    const std::lock_guard lock(mutex_);
    if (const auto it = loaded_.find(key); it != loaded_.end())
        return it->second;
    const void* found = load(folders);
    loaded_.emplace(key, found);
    return found;
}

const void* LoadableModule::load(const QStringList& folders) const
{
    using Entry = const void* (*)();
    const QString name = QString::fromLatin1(fileName_);
    for (const QString& folder : folders) {
        const QString path = QDir(folder).filePath(name);
        if (!QFileInfo::exists(path))
            continue;
        // Kept for the run: the tables point into it. Its symbols stay its own.
        QLibrary library(path);
        library.setLoadHints(QLibrary::PreventUnloadHint);
        if (!library.load()) {
            qCWarning(lcModule) << "module" << path << "cannot be loaded:" << library.errorString();
            return nullptr;
        }
        const auto entry = reinterpret_cast<Entry>(library.resolve(entry_));
        const void* table = entry ? entry() : nullptr;
        if (!table) {
            qCWarning(lcModule) << "module" << path << "has no" << entry_;
            return nullptr;
        }
        if (*static_cast<const std::uint32_t*>(table) != version_) {
            qCWarning(lcModule) << "module" << path << "answers version" << *static_cast<const std::uint32_t*>(table)
                                << "where" << version_ << "is needed";
            return nullptr;
        }
        return table;
    }
    qCWarning(lcModule) << "module" << name << "not found in" << folders
                        << ": what needs it reads as unavailable";
    return nullptr;
}

ModuleFolderOverride::ModuleFolderOverride(const QString& folder)
{
    const std::lock_guard lock(overrideMutex());
    previous_ = overrideFolder();
    overrideFolder() = folder;
}

ModuleFolderOverride::~ModuleFolderOverride()
{
    const std::lock_guard lock(overrideMutex());
    overrideFolder() = previous_;
}

} // namespace kv
