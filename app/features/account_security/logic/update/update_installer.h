#pragma once
// Installing an update into the per-user install the program runs from:
//
//     $XDG_DATA_HOME/kestravon/versions/<build>/   one self-contained copy (bin/, lib/ with an
//                                                  $ORIGIN rpath, manifest.json)
//     $XDG_DATA_HOME/kestravon/current             a link to versions/<build>
//
// A copy anywhere else (a system package, the build tree) is managed by someone else and is
// never replaced. The package is downloaded into a private folder inside the install root,
// checked against its signed size and digest, unpacked into a new folder (no absolute names,
// no "..", no links or special files, a fixed cap on the bytes written), and its manifest
// must name the signed platform, version and build, higher than the running one. Only then
// is the folder renamed into versions/ and a new link renamed over `current`. The running
// version stays beside the new one; older ones and every temporary folder go, whatever the
// outcome.
#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

#include <QCoro/QCoroTask>

#include "features/account_security/logic/update/update_feed.h"
#include "util/clock.h"

class QNetworkAccessManager;

namespace kv {

// What manifest.json of a copy says of it.
struct UpdateManifest {
    QString platform;
    QString version;
    qint64 build = 0;
};

// The per-user install the program runs from.
struct UpdateInstall {
    QString root;    // $XDG_DATA_HOME/kestravon, canonical
    QString running; // the versions/<build> folder of the running copy
    UpdateManifest manifest;
};

enum class UpdateFailure {
    none,
    download, // the network, an answer that is not 200 (a redirect among them)
    stalled,  // no bytes for the stall limit
    tooLong,  // more bytes than signed
    size,     // fewer bytes than signed
    digest,   // the SHA-256 differs from the signed one
    archive,  // an archive libzip cannot read, or an entry refused
    manifest, // no manifest at the top, or one naming another platform, version or build
    rollback, // not newer than the running copy
    placing,  // renaming into versions/ or over `current` failed
};

namespace update_installer {

// The manifest of a copy, or none when it is missing or unreadable.
std::optional<UpdateManifest> readManifest(const QString& copyFolder);

// The install `executable` belongs to when it is <dataHome>/kestravon/versions/<n>/bin/<name>
// with a manifest and a `current` link beside versions/; none for any other place.
std::optional<UpdateInstall> installOf(const QString& executable, const QString& dataHome);

// Unpacks `archive` into the existing folder `into` with the refusals above.
UpdateFailure unpack(const QString& archive, const QString& into);

// The caps of an unpacked package.
constexpr qint64 kMaxUnpackedBytes = qint64(2) * 1024 * 1024 * 1024;
constexpr qint64 kMaxEntries = 20000;
constexpr std::chrono::seconds kStallLimit{60};

struct Download {
    // The stall watch (tests drive it); the default is a Qt timer.
    TickerFactory ticker;
    // Bytes received and the total when known, for the progress bar.
    std::function<void(qint64 received, qint64 total)> progress;
};

// Downloads `package` to `file` (no redirects, stopped past the signed size, hashed while
// written) and compares size and digest.
QCoro::Task<UpdateFailure> download(QNetworkAccessManager& network, SignedPackage package, QString file,
                                    Download options);

// Unpacks `archive` into a new folder of `install.root`, checks its manifest against
// `expected` and places it as `current`. The temporary folders go on every outcome.
UpdateFailure place(const QString& archive, const UpdateInstall& install, const UpdateManifest& expected);

// The whole installation: a private download folder in the root, the download, the
// placement; nothing of it stays behind on failure.
QCoro::Task<UpdateFailure> install(QNetworkAccessManager& network, UpdateOffer offer, UpdateInstall install,
                                   QString platform, Download options);

// Removes every temporary folder of the root and every version but `keep` ones.
void tidy(const QString& root, const QStringList& keep);

} // namespace update_installer
} // namespace kv
