/*
 * Downloads a package, unpacks it and switches the installation over to it. The root holds one
 * folder per build under "versions" and a link, "current", naming the active one. installOf
 * recognises such an installation and yields the UpdateInstall the rest works from. install then
 * runs download, which checks length and digest, place, which unpacks into a staging folder,
 * checks the manifest and moves folder and link, and lastly tidy. Failures come back as an
 * UpdateFailure, and until the link is replaced "current" names the copy it named before.
 */
#include "features/account_security/logic/update/update_installer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTemporaryDir>

#include <QCoro/QCoroNetworkReply>

#include <zip.h>

#include <sys/stat.h>

#include <memory>

#include "local_export/report/fingerprint.h"
#include "util/json_text.h"
#include "util/json_view.h"

namespace kv::update_installer {

using namespace Qt::StringLiterals;

namespace {

const QString kVersions = u"versions"_s;
const QString kCurrent = u"current"_s;
// Every temporary folder of the root starts with this, so a tidy finds what a crash left.
const QString kTemporaryPrefix = u".update-"_s;

// A name inside the archive that stays inside the folder it is unpacked in.
bool safeEntryName(const QString& name)
{
    // A leading "/" would make the name absolute, a backslash is a separator on some systems, and
    // a zero character would cut the name short in C calls.
    if (name.isEmpty() || name.startsWith(u'/') || name.contains(u'\\') || name.contains(QChar(0)))
        return false;
    // "lib/" splits into "lib" and a last empty piece, which passes. "lib/../x" is refused
    // although it would stay inside, so no path has to be resolved to judge a name.
    const QStringList parts = name.split(u'/');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& part = parts.at(i);
        // A trailing "/" names a folder; an empty piece elsewhere ("a//b") is refused.
        if (part.isEmpty() && i != parts.size() - 1)
            return false;
        if (part == u".."_s || part == u"."_s)
            return false;
    }
    return true;
}

struct ZipClose {
    // The archive is only read, so it is discarded: there are no changes to write back.
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct ZipFileClose {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

} // namespace

// Stops at the first entry that breaks a rule and leaves on disk what it wrote before it. The
// caller must therefore own `into` and remove it on failure; place passes a temporary folder for
// that.
UpdateFailure unpack(const QString& archivePath, const QString& into)
{
    int code = 0;
    const std::unique_ptr<zip_t, ZipClose> archive(
        zip_open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY, &code));
    if (!archive)
        return UpdateFailure::archive;
    const zip_int64_t entries = zip_get_num_entries(archive.get(), 0);
    // A negative count is an error and an empty archive holds no program; both are refused along
    // with one that has too many entries.
    if (entries <= 0 || entries > kMaxEntries)
        return UpdateFailure::archive;
    qint64 written = 0;
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    for (zip_int64_t i = 0; i < entries; ++i) {
        // With this flag libzip guesses the stored encoding and returns the name as UTF-8, which
        // fromUtf8 below expects.
        const char* rawName = zip_get_name(archive.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
        if (!rawName)
            return UpdateFailure::archive;
        const QString name = QString::fromUtf8(rawName);
        if (!safeEntryName(name))
            return UpdateFailure::archive;
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(archive.get(), static_cast<zip_uint64_t>(i), 0, &system, &attributes) != 0)
            return UpdateFailure::archive;
        const bool folder = name.endsWith(u'/');
        // The default, judged by the name alone, serves for archives not made on Unix and for
        // entries that carry no mode.
        mode_t mode = folder ? S_IFDIR | 0755 : S_IFREG | 0644;
        if (system == ZIP_OPSYS_UNIX) {
            // Unix archives keep the file mode in the upper 16 bits: 0x81ED0000 shifted by 16 is
            // 0x81ED, octal 100755, a regular file that may be executed.
            const auto unixMode = static_cast<mode_t>(attributes >> 16);
            if (unixMode != 0)
                mode = unixMode;
        }
        // Links could point anywhere; devices, pipes and sockets have no place in a program.
        if (folder ? !S_ISDIR(mode) : !S_ISREG(mode))
            return UpdateFailure::archive;
        const QString target = into + u'/' + name;
        if (folder) {
            if (!QDir().mkpath(target))
                return UpdateFailure::archive;
            continue;
        }
        // An archive need not list a folder before the files in it, so each file makes its own
        // parents.
        if (!QDir().mkpath(QFileInfo(target).path()))
            return UpdateFailure::archive;
        // A parent made a link meanwhile (never by us, but a folder a name crosses must be ours).
        if (QFileInfo(QFileInfo(target).path()).isSymLink())
            return UpdateFailure::archive;
        const std::unique_ptr<zip_file_t, ZipFileClose> source(
            zip_fopen_index(archive.get(), static_cast<zip_uint64_t>(i), 0));
        if (!source)
            return UpdateFailure::archive;
        QFile out(target);
        // NewOnly fails on an existing file instead of overwriting it, so an archive that lists
        // the same file twice is refused.
        if (out.exists() || !out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return UpdateFailure::archive;
        while (true) {
            const zip_int64_t n = zip_fread(source.get(), buffer.data(), static_cast<zip_uint64_t>(buffer.size()));
            if (n < 0)
                return UpdateFailure::archive;
            if (n == 0)
                break;
            // The bytes really written count, whatever sizes the archive declares.
            written += n;
            // `written` runs over all entries, so the limit holds for the whole archive. It is
            // tested before the write, so the chunk that crosses it never reaches the disk.
            if (written > kMaxUnpackedBytes || out.write(buffer.constData(), n) != n)
                return UpdateFailure::archive;
        }
        // Only the owner's execute bit is taken from the archive; setuid or group-write bits are
        // dropped. Modes 0755 and 0700 both end as 0755, and 0666 ends as 0644.
        const bool executable = (mode & S_IXUSR) != 0;
        out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                           | QFileDevice::ReadOther
                           | (executable ? QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther
                                         : QFileDevice::Permissions()));
        out.close();
    }
    return UpdateFailure::none;
}

namespace {

// All three fields must agree: the package's content has to name the same platform, version and
// build as the offer.
bool sameManifest(const UpdateManifest& a, const UpdateManifest& b)
{
    return a.platform == b.platform && a.version == b.version && a.build == b.build;
}

// A manifest's text and whole number, of either kind of value.
QString manifestText(const Json* v) { return json::fromUtf8(v->get_ref<const std::string&>()); }
QString manifestText(const JsonView& v) { return v.text(); }
qint64 manifestInteger(const Json* v) { return v->get<qint64>(); }
qint64 manifestInteger(const JsonView& v) { return v.int64(); }

} // namespace

std::optional<UpdateManifest> readManifest(const QString& copyFolder)
{
    QFile file(copyFolder + u"/manifest.json"_s);
    constexpr qint64 kMostBytes = 64 * 1024;
    // A link is refused so that the manifest read is the one lying in this folder, and the size is
    // tested before anything is loaded.
    if (QFileInfo(file.fileName()).isSymLink() || !file.open(QIODevice::ReadOnly) || file.size() > kMostBytes)
        return std::nullopt;
    const QByteArray text = file.read(kMostBytes);
    const auto read = [](const auto& manifest) -> std::optional<UpdateManifest> {
        if (!manifest.is_object())
            return std::nullopt;
        const auto platform = json::at(manifest, "platform");
        const auto version = json::at(manifest, "version");
        const auto build = json::at(manifest, "build");
        // The build must be a JSON integer: 41.0 or "41" is refused here, whereas the feed's
        // reader accepts and truncates a fraction.
        if (!platform || !platform->is_string() || !version || !version->is_string() || !build
            || !build->is_number_integer())
            return std::nullopt;
        return UpdateManifest{.platform = manifestText(platform), .version = manifestText(version),
                              .build = manifestInteger(build)};
    };
    // The outer optional is empty when the text was not read as JSON, the inner one when a field
    // is missing or of the wrong type; value_or folds both into nullopt.
    return readJsonText(std::string_view(text.constData(), static_cast<std::size_t>(text.size())), read, nullptr,
                        static_cast<std::size_t>(kMostBytes))
        .value_or(std::nullopt);
}

// Gives none unless the running program lies in a managed installation. With build 41, the program
// must resolve to versions/41/bin/<program> under the root, `current` must be a link, and the
// manifest in versions/41 must say 41.
std::optional<UpdateInstall> installOf(const QString& executable, const QString& dataHome)
{
    if (dataHome.isEmpty())
        return std::nullopt;
    // Resolving links on both sides lets a program started through `current` compare by its real
    // folder. A path that does not exist resolves to an empty text, refused just below.
    const QString root = QFileInfo(dataHome + u"/kestravon"_s).canonicalFilePath();
    const QString program = QFileInfo(executable).canonicalFilePath();
    if (root.isEmpty() || program.isEmpty())
        return std::nullopt;
    // <root>/versions/<n>/bin/<program>
    const QFileInfo bin(QFileInfo(program).path());
    const QFileInfo copy(bin.path());
    if (bin.fileName() != u"bin"_s || QFileInfo(copy.path()).filePath() != root + u'/' + kVersions)
        return std::nullopt;
    if (!QFileInfo(root + u'/' + kCurrent).isSymLink())
        return std::nullopt;
    std::optional<UpdateManifest> manifest = readManifest(copy.filePath());
    // The folder's name has to be its build number, because place names new folders by build and
    // tidy decides by folder name what stays.
    if (!manifest || QString::number(manifest->build) != copy.fileName())
        return std::nullopt;
    return UpdateInstall{.root = root, .running = copy.filePath(), .manifest = std::move(*manifest)};
}

// `file` must not exist yet, and after a failure it stays behind with whatever arrived, so the
// caller removes it; install keeps it in a temporary folder. The manager is held by reference and
// must outlive the task.
QCoro::Task<UpdateFailure> download(QNetworkAccessManager& network, SignedPackage package, QString file,
                                    Download options)
{
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        co_return UpdateFailure::download;
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QNetworkRequest request{QUrl(package.url)};
    // A redirect could lead anywhere the address rule did not allow.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    QPointer<QNetworkReply> reply = network.get(request);
    // Bounds the memory used when data comes in faster than it is written: a full buffer makes the
    // reply stop taking more.
    reply->setReadBufferSize(256 * 1024);
    const std::unique_ptr<Ticker> stall = options.ticker ? options.ticker() : qtTickers()();
    Sha256 digest;
    qint64 received = 0;
    UpdateFailure failure = UpdateFailure::none;
    QObject guard;
    // The first reason is kept. abort() itself ends the reply with an error, and the signals it
    // raises must not replace the reason for stopping.
    const auto fail = [&](UpdateFailure why) {
        if (failure == UpdateFailure::none)
            failure = why;
        if (reply)
            reply->abort();
    };
    // The ticker is started again with every chunk received, so the limit applies to silence and
    // not to the length of the whole download.
    QObject::connect(stall.get(), &Ticker::tick, &guard, [&] { fail(UpdateFailure::stalled); });
    QObject::connect(reply.data(), &QNetworkReply::metaDataChanged, &guard, [&] {
        // Testing the status as the headers arrive stops an error page or a redirect before its
        // body gets into the file.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status != 200)
            fail(UpdateFailure::download);
    });
    QObject::connect(reply.data(), &QNetworkReply::readyRead, &guard, [&] {
        if (failure != UpdateFailure::none)
            return;
        stall->start(kStallLimit);
        const QByteArray bytes = reply->readAll();
        // Stopped before any digest: a longer package is not the signed one.
        if (received + bytes.size() > package.size) {
            fail(UpdateFailure::tooLong);
            return;
        }
        // Each chunk is counted, hashed and written in the same step, so the digest covers the
        // same bytes, in the same order, as those sent to the file.
        received += bytes.size();
        digest.update(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        if (out.write(bytes) != bytes.size()) {
            fail(UpdateFailure::download);
            return;
        }
        if (options.progress)
            options.progress(received, package.size);
    });
    stall->start(kStallLimit);
    co_await qCoro(reply.data()).waitForFinished();
    stall->stop();
    QObject::disconnect(&guard, nullptr, nullptr, nullptr);
    const bool networkFailed = !reply || reply->error() != QNetworkReply::NoError;
    const int status = reply ? reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
    if (reply)
        reply->deleteLater();
    out.close();
    // Comes before the network's own error: an aborted reply reports one too, and a stalled or
    // overlong download would otherwise be returned as a plain download failure.
    if (failure != UpdateFailure::none)
        co_return UpdateFailure(failure);
    if (networkFailed || status != 200)
        co_return UpdateFailure::download;
    // The count shows a transfer that ended early; the size on disk shows bytes lost on the way to
    // the file, as on a full disk. Tested before the digest, which would fail as well but say
    // less.
    if (received != package.size || QFileInfo(file).size() != package.size)
        co_return UpdateFailure::size;
    if (digest.hex() != package.sha256)
        co_return UpdateFailure::digest;
    co_return UpdateFailure::none;
}

// Expects an archive that has already passed download's tests, as the digest is not computed again
// here. Nothing under "versions" changes until the unpacked copy has passed its own tests.
UpdateFailure place(const QString& archive, const UpdateInstall& install, const UpdateManifest& expected)
{
    // Staging lies inside the root so that the later rename stays within one file system and moves
    // the folder in one step. On an early return its destructor removes what was unpacked.
    QTemporaryDir staging(install.root + u'/' + kTemporaryPrefix + u"unpack-XXXXXX"_s);
    if (!staging.isValid())
        return UpdateFailure::placing;
    QFile::setPermissions(staging.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (const UpdateFailure unpacked = unpack(archive, staging.path()); unpacked != UpdateFailure::none)
        return unpacked;
    const std::optional<UpdateManifest> manifest = readManifest(staging.path());
    if (!manifest || !sameManifest(*manifest, expected) || !QFileInfo(staging.path() + u"/bin/kestravon"_s).isFile())
        return UpdateFailure::manifest;
    // The same build is refused as well as an older one: with 41 installed, only 42 and up pass.
    if (manifest->build <= install.manifest.build)
        return UpdateFailure::rollback;
    const QString versions = install.root + u'/' + kVersions;
    const QString target = versions + u'/' + QString::number(manifest->build);
    // Guards the removal just below, which must never hit the folder the program is running from.
    // A target that does not exist resolves to an empty path and so never matches.
    if (QFileInfo(target).canonicalFilePath() == install.running)
        return UpdateFailure::rollback;
    // What an earlier attempt left under that name was never made current; it goes.
    if (QFileInfo::exists(target) && !QDir(target).removeRecursively())
        return UpdateFailure::placing;
    // The folder was the owner's alone while it was being filled; once complete, other users may
    // read and run it.
    QFile::setPermissions(staging.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                              | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                              | QFileDevice::ExeOther);
    if (!QDir().rename(staging.path(), target))
        return UpdateFailure::placing;
    // The folder now belongs to "versions" under its new name, so the temporary object must give
    // up its cleanup.
    staging.setAutoRemove(false);
    // A new link renamed over the old one: `current` names one whole copy at every moment.
    const QString link = install.root + u'/' + kTemporaryPrefix + u"link"_s;
    // A link left by an interrupted attempt would make the creation below fail, as QFile::link
    // does not replace an existing name.
    QFile::remove(link);
    // The link's target is relative, such as versions/42, so it stays right if the root is moved.
    // The POSIX rename is called directly because QFile::rename refuses a name that exists, while
    // this one replaces it in a single step.
    if (!QFile::link(kVersions + u'/' + QString::number(manifest->build), link)
        || ::rename(QFile::encodeName(link).constData(), QFile::encodeName(install.root + u'/' + kCurrent).constData())
               != 0) {
        // Without the switch the new folder is not current, so both it and the spare link are
        // taken away again.
        QFile::remove(link);
        QDir(target).removeRecursively();
        return UpdateFailure::placing;
    }
    return UpdateFailure::none;
}

// `keep` holds folder names, such as "41", not paths. The running copy's name must be among them,
// since every other real folder under "versions" is deleted.
void tidy(const QString& root, const QStringList& keep)
{
    const QDir folder(root);
    for (const QFileInfo& entry :
         folder.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (!entry.fileName().startsWith(kTemporaryPrefix))
            continue;
        // A link is removed as a file; removing it recursively would empty the folder it points
        // to.
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.filePath()).removeRecursively();
        else
            QFile::remove(entry.filePath());
    }
    const QDir versions(root + u'/' + kVersions);
    for (const QFileInfo& entry : versions.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (keep.contains(entry.fileName()) || entry.isSymLink())
            continue;
        QDir(entry.filePath()).removeRecursively();
    }
}

// Whatever the outcome, tidy runs at the end and the running copy's folder is kept, because the
// program goes on running from it even after `current` names the new build.
QCoro::Task<UpdateFailure> install(QNetworkAccessManager& network, UpdateOffer offer, UpdateInstall install,
                                   QString platform, Download options)
{
    // This value stands if the download folder cannot be created, as neither step below then runs.
    UpdateFailure outcome = UpdateFailure::placing;
    {
        // The enclosing block ends this folder's life, and with it the downloaded archive, before
        // tidy goes through the root.
        QTemporaryDir downloads(install.root + u'/' + kTemporaryPrefix + u"download-XXXXXX"_s);
        if (downloads.isValid()) {
            const QString file = downloads.path() + u"/package.zip"_s;
            outcome = co_await download(network, offer.package, file, std::move(options));
            if (outcome == UpdateFailure::none)
                outcome = place(file, install,
                                UpdateManifest{.platform = platform, .version = offer.version, .build = offer.build});
        }
    }
    // After going from 41 to 42 both folders stay; 41 goes at a later tidy, once it is neither
    // running nor current.
    QStringList keep{QFileInfo(install.running).fileName()};
    if (outcome == UpdateFailure::none)
        keep.append(QString::number(offer.build));
    else {
        // A failed attempt keeps whatever `current` names, which may differ from the running copy.
        const QString current = QFileInfo(install.root + u'/' + kCurrent).canonicalFilePath();
        if (!current.isEmpty())
            keep.append(QFileInfo(current).fileName());
    }
    tidy(install.root, keep);
    co_return UpdateFailure(outcome);
}

} // namespace kv::update_installer
