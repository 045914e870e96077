#pragma once
// The cloud mirror: plain copies of a dossier's cloud documents on this computer, so the cloud
// archive can still list and open them without the service. Everything lives on disk, one
// folder per user and dossier with its "index.json"; nothing is kept in memory between calls.
//
//   <root>/<user id>/<safe dossier token>/index.json
//                                        /<id>.<ext>        one file per document
//                                        /<id>.<ext>.part   only while it downloads
//
// The root is the XDG data folder + "/kestravon_cloud". Folders are made 0700 and files 0600:
// they are the user's client documents. The index is read as untrusted: only file names of the
// form "<digits>.<a-z0-9, 1 to 8>" are ever opened or deleted, so an edited index cannot reach
// outside its folder. Runs of one dossier are serialised; a second waits for the first.
#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "models/json_read.h"
#include "util/clock.h"

namespace kv {

class ApiClient;

// One mirrored document as the offline list shows it.
struct LocalCloudFile {
    std::int64_t id = 0;
    QString name;
    QString category;
    std::optional<int> year;
    QString extension;
    QString path;
};

// What one run did.
struct CloudSyncReport {
    int downloaded = 0;
    int removed = 0; // entries the manifest no longer lists, plus files past their age
    int failed = 0;
    bool limitReached = false;
};

namespace cloudmirror {

// Budget when the manifest gives none: 5 GiB.
inline constexpr std::int64_t kDefaultMaxBytes = 5368709120LL;
// The index is written after every this many processed files, so an interrupted run loses little.
inline constexpr int kIndexEvery = 20;

QString defaultRoot();

struct Options {
    // Called with (done, total) files: once with (0, total) before the first download, then
    // after each file.
    std::function<void(int, int)> onProgress;
    Now now;      // the run's time stamp; the system clock when unset
    QString root; // defaultRoot() when empty
};

// The token as a folder name: every character outside A-Z a-z 0-9 _ - becomes "_"; when that
// changed anything (or the token is empty) "_" and 8 hex digits of the token's SHA-256 follow,
// so two tokens that differ only in such characters never share a folder.
QString safeToken(const QString& token);
// The manifest's "extension" lower-cased when it is 1 to 8 of a-z 0-9, else "bin".
QString cleanExtension(const Json* value);
// Whether an index "file" is a name this mirror could have written.
bool isMirrorFileName(const QString& name);

QString userFolder(std::int64_t userId, const QString& root = {});
QString dossierFolder(std::int64_t userId, const QString& token, const QString& root = {});

// One run: prune what the manifest dropped, evict by age, then fetch new and changed documents
// within the byte budget. Throws the client's failure when the manifest cannot be fetched and a
// std::runtime_error when the folder or the index cannot be written.
QCoro::Task<CloudSyncReport> syncCompany(ApiClient& api, std::int64_t userId, QString token, Options options = {});

// The dossier's mirrored files that are not evicted, newest year first (no year last).
std::vector<LocalCloudFile> localFiles(std::int64_t userId, const QString& token, const QString& root = {});
// Bytes of every plain file under the user's folder (symbolic links not followed), indexes aside.
std::int64_t usedBytes(std::int64_t userId, const QString& root = {});
// The bytes of a mirrored file; none unless `path` names a mirror file under the root.
std::optional<QByteArray> readLocal(const QString& path, const QString& root = {});
void purge(std::int64_t userId, const QString& token, const QString& root = {});
void purgeEverything(const QString& root = {});
// Makes every sign-out of `api` (logout, a replaced session, a deleted account) delete the whole
// mirror: the files belong to the person signing out and stay on no shared device after them.
void purgeOnSignOut(ApiClient& api, const QString& root = {});

} // namespace cloudmirror
} // namespace kv
