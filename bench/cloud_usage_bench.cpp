// The bytes a user's cloud mirror takes, measured over a 20,000-file mirror, against
// `find -type f -printf '%s\n'` on the same tree in the same run. Prints both totals (they must
// agree, the indexes aside) and the time ratio (goal: at most 1.5).
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>

#include "services/cloud_sync_io.h"

using namespace Qt::StringLiterals;

// Fills a temporary mirror with 20 dossiers of 1,000 files, has usedBytes and then find add up the
// same tree, and compares totals and times. The folders come from the cloudmirror path functions,
// so the tree lies where usedBytes looks for it. The exit code is 0 when the totals agree,
// whatever the time ratio, and 1 when they differ or the tree cannot be written.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir root;
    if (!root.isValid())
        return 1;
    constexpr std::int64_t kUser = 1;
    constexpr int kDossiers = 20;
    constexpr int kFilesPerDossier = 1000;
    for (int d = 0; d < kDossiers; ++d) {
        const QString folder = kv::cloudmirror::dossierFolder(kUser, u"dossier-"_s + QString::number(d), root.path());
        QDir().mkpath(folder);
        QFile index(folder + u"/index.json"_s);
        if (!index.open(QIODevice::WriteOnly))
            return 1;
        index.write(R"({"items": {}})");
        for (int i = 0; i < kFilesPerDossier; ++i) {
            QFile f(folder + u'/' + QString::number(i) + u".pdf"_s);
            if (!f.open(QIODevice::WriteOnly))
                return 1;
            // Sizes vary between 100 and 4,099 bytes (i = 1 gives 137). Each file closes at the
            // end of its pass, so its bytes are written out before anything is measured.
            f.write(QByteArray(100 + (i * 37) % 4000, 'x'));
        }
    }
    const QString userDir = kv::cloudmirror::userFolder(kUser, root.path());

    QElapsedTimer ours;
    ours.start();
    const std::int64_t used = kv::cloudmirror::usedBytes(kUser, root.path());
    const qint64 oursNs = ours.nsecsElapsed();

    QElapsedTimer theirs;
    theirs.start();
    QProcess find;
    // The arguments reach find without a shell, so "!" needs no quoting; it leaves out the index
    // files, which the totals do not count.
    find.start(u"find"_s, {userDir, u"-type"_s, u"f"_s, u"!"_s, u"-name"_s, u"index.json"_s, u"-printf"_s, u"%s\n"_s});
    // -1 waits without a time limit, in place of the default 30 seconds.
    find.waitForFinished(-1);
    std::int64_t found = 0;
    // The output ends in a newline, so the last piece is empty and skipped.
    for (const QByteArray& line : find.readAllStandardOutput().split('\n'))
        if (!line.isEmpty())
            found += line.toLongLong();
    // The clock stops after the sum, so starting the process and reading its lines count in find's
    // time.
    const qint64 theirsNs = theirs.nsecsElapsed();

    std::printf("files: %d\n", kDossiers * kFilesPerDossier);
    std::printf("usedBytes: %lld bytes in %.2f ms\n", static_cast<long long>(used), oursNs / 1e6);
    std::printf("find:      %lld bytes in %.2f ms\n", static_cast<long long>(found), theirsNs / 1e6);
    std::printf("totals %s\n", used == found ? "agree" : "DIFFER");
    std::printf("time ratio usedBytes/find: %.2f (goal <= 1.5)\n",
                theirsNs > 0 ? double(oursNs) / double(theirsNs) : 0.0);
    return used == found ? 0 : 1;
}
