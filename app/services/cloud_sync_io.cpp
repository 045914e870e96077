/*
 * Keeps an on-disk copy of a dossier's cloud documents in step with the service's manifest and
 * serves those copies back from disk alone. A run waits for its folder's turn, fetches the
 * manifest, prunes and evicts files, then downloads what is new or changed. The folder's
 * index.json ties these steps together: its entries decide what is fetched, what may be deleted
 * and what the offline list shows. The byte budget is measured over the user's whole folder, so a
 * user's dossiers share it. File names taken from the index are checked against the mirror's own
 * name pattern before they are used for a delete or a listing.
 */
#include "services/cloud_sync_io.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include "services/api_client.h"
#include "services/endpoints/cloud.h"
#include "util/async_queue.h"
#include "util/file_names.h"
#include "util/json_text.h"

namespace kv::cloudmirror {

using namespace Qt::StringLiterals;
namespace fs = std::filesystem;

namespace {

constexpr auto kPrivateFolder = fs::perms::owner_all;
constexpr auto kPrivateFile = fs::perms::owner_read | fs::perms::owner_write;

fs::path pathOf(const QString& text) { return fs::path(text.toStdString()); }

QString rootOr(const QString& root) { return root.isEmpty() ? defaultRoot() : root; }

// One queue per dossier folder: a second run waits for the first instead of downloading into
// the same ".part" files. Queues stay for the process; there are only as many as dossiers synced.
std::shared_ptr<AsyncQueue> mirrorQueueFor(const QString& folder)
{
    static std::map<QString, std::shared_ptr<AsyncQueue>> queues;
    auto& queue = queues[folder];
    if (!queue)
        queue = std::make_shared<AsyncQueue>();
    return queue;
}

// Gives the turn back when the coroutine frame unwinds, whether the run returns or throws. It must
// be created only after acquire() has completed, since its destructor releases unconditionally.
struct MirrorTurn {
    std::shared_ptr<AsyncQueue> queue;
    ~MirrorTurn() { queue->release(); }
};

// The folder and each of its missing parents up to (and including) `top` become private.
void makePrivateFolder(const QString& folder, const QString& top)
{
    std::error_code ec;
    fs::create_directories(pathOf(folder), ec);
    if (ec)
        throw std::runtime_error("the mirror folder cannot be created: " + ec.message());
    fs::path p = pathOf(folder);
    // The parent of top is the first folder left untouched. With folder /d/r/7/tok and top /d/r,
    // the walk changes tok, 7 and r and stops at /d. The comparison with parent_path() ends the
    // loop at the file system root, which is its own parent.
    const fs::path stop = pathOf(top).parent_path();
    while (!p.empty() && p != stop && p != p.parent_path()) {
        // Folders that already existed are set again too, and a failure here does not stop the
        // run.
        fs::permissions(p, kPrivateFolder, fs::perm_options::replace, ec);
        p = p.parent_path();
    }
}

// The error code is dropped, so a file that is already gone or cannot be removed never interrupts
// the caller.
void deleteQuietly(const QString& path)
{
    std::error_code ec;
    fs::remove(pathOf(path), ec);
}

// Deletes an indexed file, but only one whose name this mirror could have written.
void deleteIndexedFile(const QString& folder, const Json& entry)
{
    const Json* file = json::at(entry, "file");
    if (!file || !file->is_string())
        return;
    const QString name = json::fromUtf8(file->get<std::string>());
    // The pattern admits no slash, so "../x" is ignored and a delete stays directly in the folder.
    // "index.json" does not match either, so an entry cannot remove the index itself.
    if (isMirrorFileName(name))
        deleteQuietly(folder + u'/' + name);
}

Json readIndex(const QString& folder)
{
    QFile file(folder + u"/index.json"_s);
    // A first run has no index yet. The empty object makes every manifest item count as new, and
    // localFiles then lists nothing.
    if (!file.open(QIODevice::ReadOnly))
        return Json::object();
    const QByteArray bytes = file.readAll();
    Json index = parseJson(bytes);
    return index.is_object() ? index : Json::object();
}

// Written beside, flushed to disk and renamed over the old one, so a crash leaves one whole index.
void writeIndex(const QString& folder, const Json& index)
{
    const std::string text = index.dump();
    const std::string tmp = QString(folder + u"/index.json.tmp"_s).toStdString();
    const std::string target = QString(folder + u"/index.json"_s).toStdString();
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        throw std::runtime_error("the mirror index cannot be written");
    std::size_t at = 0;
    bool ok = true;
    while (ok && at < text.size()) {
        // A write may take only part of the text, so the loop resumes at the offset reached. An
        // interrupted call is repeated, while a result of 0 counts as failure and so cannot loop
        // forever.
        const ssize_t n = ::write(fd, text.data() + at, text.size() - at);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            at += static_cast<std::size_t>(n);
    }
    // The content must reach the disk before the rename does; otherwise a crash could leave the
    // new name on an incomplete file.
    ok = ok && ::fsync(fd) == 0;
    // close() stands first in the expression so that the descriptor is released even when an
    // earlier step failed.
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(tmp.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(tmp.c_str());
        throw std::runtime_error("the mirror index cannot be written");
    }
}

// The index key of a manifest item: an integer id's decimal text, a text id as it stands.
std::optional<std::string> keyOf(const Json& item)
{
    const Json* id = json::at(item, "id");
    if (!id)
        return std::nullopt;
    if (id->is_number_integer())
        return id->dump();
    if (id->is_string())
        return id->get<std::string>();
    // An item without a usable id never counts as listed, never matches an entry, and ends up
    // among the failed ones of the run.
    return std::nullopt;
}

// A missing key and an explicit null compare equal through this. The result refers into obj or to
// the shared null, so obj must outlive it.
const Json& valueOr(const Json& obj, const char* key)
{
    static const Json null;
    const Json* v = json::at(obj, key);
    return v ? *v : null;
}

bool isEvicted(const Json& entry)
{
    const Json* e = json::at(entry, "evicted");
    return e && e->is_boolean() && e->get<bool>();
}

std::int64_t usedBytesOrThrow(const QString& userDir)
{
    std::error_code ec;
    const fs::path top = pathOf(userDir);
    // symlink_status does not follow links, so a user folder that is itself a link counts as 0,
    // just like a missing one.
    if (!fs::is_directory(fs::symlink_status(top, ec)))
        return 0;
    std::int64_t total = 0;
    fs::recursive_directory_iterator it(top, fs::directory_options::none, ec);
    if (ec)
        throw std::runtime_error("the mirror folder cannot be listed: " + ec.message());
    static const std::string kIndex = "index.json";
    for (const fs::recursive_directory_iterator end; it != end; it.increment(ec)) {
        if (ec)
            throw std::runtime_error("the mirror folder cannot be listed: " + ec.message());
        std::error_code one;
        // is_regular_file follows links and would accept a link to a file, hence the second test.
        if (!it->is_regular_file(one) || it->is_symlink(one))
            continue;
        const std::string name = it->path().native();
        if (name.size() >= kIndex.size() && name.compare(name.size() - kIndex.size(), kIndex.size(), kIndex) == 0)
            continue;
        // A file that vanishes between the listing and this call is left out of the sum.
        const auto size = it->file_size(one);
        if (!one)
            total += static_cast<std::int64_t>(size);
    }
    return total;
}

} // namespace

QString defaultRoot()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u"/kestravon_cloud"_s;
}

// The result is never empty and holds no dot or slash, so it is always a single folder name: ".."
// becomes "___" followed by 8 hex digits, while "ab-1" stays as it is.
QString safeToken(const QString& token)
{
    QString safe;
    bool changed = token.isEmpty();
    // Going by code points turns a character stored as a surrogate pair into one "_" instead of
    // two.
    for (const char32_t c : token.toUcs4()) {
        const bool plain =
            (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9') || c == U'_' || c == U'-';
        if (plain) {
            safe += QChar(static_cast<char16_t>(c));
        } else {
            safe += u'_';
            changed = true;
        }
    }
    if (changed)
        safe +=
            u'_'
            + QString::fromLatin1(QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex().left(8));
    return safe;
}

// "PDF" gives "pdf"; "tar.gz", a null and a missing value give "bin". The result therefore fits
// the extension part that isMirrorFileName demands.
QString cleanExtension(const Json* value)
{
    static const QRegularExpression kPlain(u"^[a-z0-9]{1,8}$"_s);
    const QString text = !value || value->is_null() ? QString() : json::textOf(value).toLower();
    return kPlain.match(text).hasMatch() ? text : u"bin"_s;
}

// A half-finished "12.pdf.part" does not match because of its second dot, so it is never listed or
// read as a document.
bool isMirrorFileName(const QString& name)
{
    static const QRegularExpression kName(u"^[0-9]+\\.[a-z0-9]{1,8}$"_s);
    return kName.match(name).hasMatch();
}

QString userFolder(std::int64_t userId, const QString& root) { return rootOr(root) + u'/' + QString::number(userId); }

QString dossierFolder(std::int64_t userId, const QString& token, const QString& root)
{
    return userFolder(userId, root) + u'/' + safeToken(token);
}

// The token and options are taken by value because the coroutine frame must keep them across its
// suspensions; api is a reference and has to outlive the run.
QCoro::Task<CloudSyncReport> syncCompany(ApiClient& api, std::int64_t userId, QString token, Options options)
{
    const QString root = rootOr(options.root);
    const QString folder = dossierFolder(userId, token, root);
    std::shared_ptr<AsyncQueue> queue = mirrorQueueFor(folder);
    co_await queue->acquire();
    MirrorTurn turn{queue};

    // Fetched before anything on disk is touched, so a failure here leaves the mirror as it was.
    const Json manifest = co_await api.cloud().cloudManifest(DossierToken{token});
    const Json* settingsValue = json::at(manifest, "settings");
    const Json settings = settingsValue && settingsValue->is_object() ? *settingsValue : Json::object();
    const std::int64_t keepDays = json::int_(json::at(settings, "keep_days"));
    const Json* maxValue = json::at(settings, "max_bytes");
    const std::int64_t limit = maxValue ? json::int_(maxValue) : kDefaultMaxBytes;
    const Json* itemsValue = json::at(manifest, "items");
    const Json items = itemsValue && itemsValue->is_array() ? *itemsValue : Json::array();

    makePrivateFolder(folder, root);
    Json index = readIndex(folder);
    const Json* entriesValue = json::at(index, "items");
    Json entries = entriesValue && entriesValue->is_object() ? *entriesValue : Json::object();

    CloudSyncReport report;
    std::set<std::string> listed;
    for (const Json& item : items)
        if (const auto key = keyOf(item))
            listed.insert(*key);
    // The keys are copied first because erasing from entries while iterating over it would
    // invalidate the iterator.
    std::vector<std::string> keys;
    for (auto it = entries.begin(); it != entries.end(); ++it)
        keys.push_back(it.key());
    for (const std::string& key : keys) {
        if (listed.count(key))
            continue;
        deleteIndexedFile(folder, entries[key]);
        entries.erase(key);
        ++report.removed;
    }

    // Taken once, so each file downloaded in this run carries the same stamp and each age is
    // measured against the same moment.
    const QDateTime now = nowFrom(options.now).toUTC();
    const std::string stamp = now.toString(Qt::ISODateWithMs).toStdString();

    // A keep_days of 0 or less turns eviction by age off.
    if (keepDays > 0) {
        constexpr std::int64_t kDayMs = 86400000;
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            Json& entry = it.value();
            if (!entry.is_object() || isEvicted(entry))
                continue;
            const Json* at = json::at(entry, "at");
            const auto downloaded =
                at && at->is_string() ? json::parseIsoDate(json::fromUtf8(at->get<std::string>())) : std::nullopt;
            if (!downloaded || !downloaded->isValid())
                continue;
            // Truncated toward zero: a stamp in the future is never old.
            const std::int64_t age = (now.toMSecsSinceEpoch() - downloaded->toMSecsSinceEpoch()) / kDayMs;
            // With keep_days 30, a file downloaded 29 days and 23 hours ago has age 29 and stays;
            // at exactly 30 days it goes.
            if (age < keepDays)
                continue;
            deleteIndexedFile(folder, entry);
            // The entry stays with its version although the file is gone. The comparison below
            // then finds nothing changed and does not download the file again; only a new version
            // in the manifest brings it back.
            entry["evicted"] = true;
            ++report.removed;
        }
    }
    // Saved before the downloads start, so that an interruption during them does not leave an
    // index that still lists the files just deleted.
    index["items"] = entries;
    writeIndex(folder, index);

    // Measured after pruning and eviction, so the room they freed is available to this run.
    std::int64_t used = usedBytesOrThrow(userFolder(userId, root));

    std::vector<Json> toFetch;
    for (const Json& item : items) {
        const auto key = keyOf(item);
        const Json* entry = key ? json::at(entries, *key) : nullptr;
        if (!entry || valueOr(*entry, "version") != valueOr(item, "version"))
            toFetch.push_back(item);
    }
    const int total = static_cast<int>(toFetch.size());
    if (options.onProgress)
        options.onProgress(0, total);

    int done = 0;
    for (const Json& item : toFetch) {
        const std::int64_t announced = json::int_(json::at(item, "size"));
        // The first item that does not fit ends the run; smaller ones after it are not tried. With
        // limit 1000 and used 900, an announced size of 101 stops here and 100 passes.
        if (used + announced > limit) {
            report.limitReached = true;
            break;
        }
        const Json* idValue = json::at(item, "id");
        // A negative id would give a name such as "-5.pdf", which isMirrorFileName refuses, so it
        // counts as failed, as does a text id.
        const bool integerId =
            idValue
            && (idValue->is_number_unsigned() || (idValue->is_number_integer() && idValue->get<std::int64_t>() >= 0));
        if (!integerId) {
            ++report.failed;
        } else {
            const std::int64_t id = idValue->get<std::int64_t>();
            const std::string key = std::to_string(id);
            const QString extension = cleanExtension(json::at(item, "extension"));
            const QString fileName = QString::number(id) + u'.' + extension;
            const QString filePath = folder + u'/' + fileName;
            const QString partPath = filePath + u".part"_s;
            const Json* old = json::at(entries, key);
            const Json oldEntry = old && old->is_object() ? *old : Json();
            // An evicted version has no file left on disk, so it gives no room back.
            const std::int64_t oldSize =
                oldEntry.is_object() && !isEvicted(oldEntry) ? json::int_(json::at(oldEntry, "size")) : 0;
            // What is left of the budget, with the room of the version this one replaces.
            const std::optional<qint64> cap = std::max<std::int64_t>(0, limit - used + oldSize);
            bool fetched = false;
            // One document's failure must not end the run, so it is only noted in the flag and the
            // loop goes on.
            try {
                co_await api.cloud().cloudDownloadTo(DossierToken{token}, id, partPath, cap);
                fetched = true;
            } catch (...) {
            }
            bool recorded = false;
            if (fetched) {
                std::error_code ec;
                // Done on the ".part" file, so that the document is already restricted when it
                // appears under its final name.
                fs::permissions(pathOf(partPath), kPrivateFile, fs::perm_options::replace, ec);
                const Json* oldFile = oldEntry.is_object() ? json::at(oldEntry, "file") : nullptr;
                // When the extension changed, say from 7.doc to 7.pdf, the rename would not
                // replace the old file. With an unchanged name it does.
                if (oldFile && oldFile->is_string() && json::fromUtf8(oldFile->get<std::string>()) != fileName)
                    deleteIndexedFile(folder, oldEntry);
                fs::rename(pathOf(partPath), pathOf(filePath), ec);
                const auto length = ec ? std::uintmax_t(0) : fs::file_size(pathOf(filePath), ec);
                if (!ec) {
                    // The length on disk counts here, not the announced size. With limit 1000,
                    // used 500 and an old copy of 200, the cap was 700; a new file of 300 brings
                    // used to 600.
                    used += static_cast<std::int64_t>(length) - oldSize;
                    Json entry = Json::object();
                    entry["file"] = fileName.toStdString();
                    entry["name"] = valueOr(item, "name");
                    entry["category"] = valueOr(item, "category");
                    entry["year"] = valueOr(item, "year");
                    entry["extension"] = extension.toStdString();
                    entry["size"] = static_cast<std::int64_t>(length);
                    entry["version"] = valueOr(item, "version");
                    entry["at"] = stamp;
                    // The new entry replaces the old one whole, which also clears an "evicted"
                    // mark.
                    entries[key] = std::move(entry);
                    ++report.downloaded;
                    recorded = true;
                }
            }
            if (!recorded) {
                // The old entry, if there was one, keeps its old version, so the next run finds
                // the difference and tries again.
                deleteQuietly(partPath);
                ++report.failed;
            }
        }
        ++done;
        if (options.onProgress)
            options.onProgress(done, total);
        if (done % kIndexEvery == 0) {
            index["items"] = entries;
            writeIndex(folder, index);
        }
    }

    // Reached after a stop at the limit too, and covers the files processed since the last
    // periodic write.
    index["items"] = entries;
    index["synced_at"] = stamp;
    writeIndex(folder, index);
    co_return CloudSyncReport(report);
}

// Works from the index alone and does not check that each file still exists; readLocal answers
// with no value for one that is gone.
std::vector<LocalCloudFile> localFiles(std::int64_t userId, const QString& token, const QString& root)
{
    std::vector<LocalCloudFile> files;
    const QString folder = dossierFolder(userId, token, root);
    if (!QFileInfo(folder).isDir())
        return files;
    const Json index = readIndex(folder);
    const Json* entries = json::at(index, "items");
    if (!entries || !entries->is_object())
        return files;
    for (auto it = entries->begin(); it != entries->end(); ++it) {
        const Json& entry = it.value();
        if (!entry.is_object() || isEvicted(entry))
            continue;
        const Json* file = json::at(entry, "file");
        const QString fileName = file && file->is_string() ? json::fromUtf8(file->get<std::string>()) : QString();
        const auto id = json::parseInteger(json::fromUtf8(it.key()));
        // An entry this mirror could not have written is not offered.
        if (!isMirrorFileName(fileName) || !id)
            continue;
        LocalCloudFile f;
        f.id = *id;
        const Json* name = json::at(entry, "name");
        f.name = name ? json::textOf(name) : json::fromUtf8(it.key());
        f.category = json::textOf(json::at(entry, "category"));
        if (const Json* year = json::at(entry, "year"); year && year->is_number())
            f.year = static_cast<int>(json::int_(year));
        f.extension = json::textOf(json::at(entry, "extension"));
        f.path = folder + u'/' + fileName;
        files.push_back(std::move(f));
    }
    // A missing year sorts as 0 and so lands last; the stable sort keeps the index order within
    // one year.
    std::stable_sort(files.begin(), files.end(), [](const LocalCloudFile& a, const LocalCloudFile& b) {
        return a.year.value_or(0) > b.year.value_or(0);
    });
    return files;
}

std::int64_t usedBytes(std::int64_t userId, const QString& root) { return usedBytesOrThrow(userFolder(userId, root)); }

std::optional<QByteArray> readLocal(const QString& path, const QString& root)
{
    const QString top = rootOr(root);
    const QFileInfo info(path);
    if (!isMirrorFileName(info.fileName()) || info.isSymLink() || !info.isFile())
        return std::nullopt;
    // Exactly root/user/dossier/file, links resolved: nothing else is ever read.
    const QString relative = QDir(top).relativeFilePath(info.absoluteFilePath());
    // "7/tok/12.pdf" has three parts, but so has "../x/12.pdf", so the count alone is not enough
    // and isInsideFolder must agree as well.
    if (relative.split(u'/').size() != 3 || !isInsideFolder(top, path))
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// Removes one dossier's folder with its index; the user's other dossiers stay. Errors are dropped,
// so the caller is not told of files left behind.
void purge(std::int64_t userId, const QString& token, const QString& root)
{
    std::error_code ec;
    fs::remove_all(pathOf(dossierFolder(userId, token, root)), ec);
}

// Covers every user under the root, not just the current one.
void purgeEverything(const QString& root)
{
    std::error_code ec;
    fs::remove_all(pathOf(rootOr(root)), ec);
}

namespace {
// A plain coroutine taking its folder by value: the frame owns the copy, whatever becomes of
// the callable that started it.
QCoro::Task<void> purgeTask(QString root)
{
    purgeEverything(root);
    co_return;
}
} // namespace

void purgeOnSignOut(ApiClient& api, const QString& root)
{
    // The callable runs after this function has returned, so it holds its own copy of root. An
    // empty root is resolved to the default only when the purge runs.
    api.setCloudMirrorPurge([root] { return purgeTask(root); });
}

} // namespace kv::cloudmirror
