// What verifying and unpacking an update costs, in one run: a package of 10 MB and one of
// 100 MB (incompressible bytes in a few files, as a program's libraries are), each hashed
// with the installer's SHA-256 and placed by the installer (unpacked with its refusals,
// manifest read, renamed into versions/ and linked as current), against bare OpenSSL SHA-256
// and a bare libzip extraction of the same bytes. Each side runs twice; the better counts.
// Goals: 100 MB over 10 MB at most 11; the installer over the bare work at most 1.5.
//
//   bench_update_install_bench
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <openssl/evp.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "features/account_security/logic/update/update_installer.h"
#include "features/account_security/logic/update/update_signature.h"
#include "local_export/report/fingerprint.h"
#include "util/json_text.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kMiB = 1024 * 1024;

// A package of `megabytes` in files of at most 8 MB, with its manifest and program.
void makePackage(const QString& path, qint64 megabytes)
{
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    const auto add = [&](const std::string& name, const QByteArray& bytes, unsigned mode) {
        void* copy = std::malloc(static_cast<std::size_t>(bytes.size()) + 1);
        std::memcpy(copy, bytes.constData(), static_cast<std::size_t>(bytes.size()));
        zip_source_t* source = zip_source_buffer(archive, copy, static_cast<zip_uint64_t>(bytes.size()), 1);
        const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
        zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX, mode << 16);
    };
    Json manifest = Json::object();
    manifest["platform"] = update_signature::platform().toStdString();
    manifest["version"] = "2.1.5";
    manifest["build"] = 108;
    add("manifest.json", QByteArray::fromStdString(dumpJson(manifest)), 0100644);
    add("bin/kestravon", "#!/bin/sh\n", 0100755);
    qint64 left = megabytes * kMiB;
    for (int i = 0; left > 0; ++i) {
        const qint64 size = std::min<qint64>(left, 8 * kMiB);
        QByteArray bytes(size, Qt::Uninitialized);
        QRandomGenerator(static_cast<quint32>(i + 1))
            .fillRange(reinterpret_cast<quint32*>(bytes.data()), static_cast<qsizetype>(size / 4));
        add("lib/part" + std::to_string(i) + ".so", bytes, 0100644);
        left -= size;
    }
    zip_close(archive);
}

QString hashFile(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    Sha256 digest;
    QByteArray buffer(256 * 1024, Qt::Uninitialized);
    for (qint64 n; (n = file.read(buffer.data(), buffer.size())) > 0;)
        digest.update(std::string_view(buffer.constData(), static_cast<std::size_t>(n)));
    return digest.hex();
}

// The installer's work: hash, then place into a fresh per-user install running build 107.
double ours(const QString& package)
{
    QTemporaryDir home;
    const QString root = home.path() + u"/kestravon"_s;
    QDir().mkpath(root + u"/versions/107/bin"_s);
    QFile::link(u"versions/107"_s, root + u"/current"_s);
    const UpdateInstall install{
        .root = QDir(root).canonicalPath(),
        .running = QDir(root).canonicalPath() + u"/versions/107"_s,
        .manifest = {.platform = update_signature::platform(), .version = u"2.1.4"_s, .build = 107}};
    QElapsedTimer timer;
    timer.start();
    const QString digest = hashFile(package);
    const UpdateFailure placed = update_installer::place(
        package, install, {.platform = update_signature::platform(), .version = u"2.1.5"_s, .build = 108});
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    if (placed != UpdateFailure::none || digest.size() != 64)
        std::fprintf(stderr, "the installer failed\n");
    return ms;
}

// The same bytes through OpenSSL and libzip alone.
double bare(const QString& package)
{
    QTemporaryDir into;
    QElapsedTimer timer;
    timer.start();
    {
        FILE* in = std::fopen(QFile::encodeName(package).constData(), "rb");
        EVP_MD_CTX* context = EVP_MD_CTX_new();
        EVP_DigestInit_ex(context, EVP_sha256(), nullptr);
        std::vector<char> buffer(256 * 1024);
        for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), in)) > 0;)
            EVP_DigestUpdate(context, buffer.data(), n);
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_DigestFinal_ex(context, digest, &length);
        EVP_MD_CTX_free(context);
        std::fclose(in);
    }
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(package).constData(), ZIP_RDONLY, &code);
    std::vector<char> buffer(64 * 1024);
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        const QString target =
            into.path() + u'/' + QString::fromUtf8(zip_get_name(archive, static_cast<zip_uint64_t>(i), 0));
        QDir().mkpath(QFileInfo(target).path());
        FILE* out = std::fopen(QFile::encodeName(target).constData(), "wb");
        zip_file_t* entry = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        for (zip_int64_t n; (n = zip_fread(entry, buffer.data(), buffer.size())) > 0;)
            std::fwrite(buffer.data(), 1, static_cast<std::size_t>(n), out);
        zip_fclose(entry);
        std::fclose(out);
    }
    zip_discard(archive);
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir work;
    double oursAt[2] = {};
    double bareAt[2] = {};
    const qint64 sizes[2] = {10, 100};
    for (int s = 0; s < 2; ++s) {
        const QString package = work.path() + u"/package-"_s + QString::number(sizes[s]) + u".zip"_s;
        makePackage(package, sizes[s]);
        oursAt[s] = std::min(ours(package), ours(package));
        bareAt[s] = std::min(bare(package), bare(package));
        std::printf("%3lld MB: installer %.1f ms, bare %.1f ms, ratio %.2f\n", static_cast<long long>(sizes[s]),
                    oursAt[s], bareAt[s], oursAt[s] / bareAt[s]);
        QFile::remove(package);
    }
    const double growth = oursAt[1] / oursAt[0];
    std::printf("100 MB / 10 MB: %.2f (goal <= 11)\n", growth);
    std::printf("installer / bare at 100 MB: %.2f (goal <= 1.5)\n", oursAt[1] / bareAt[1]);
    return 0;
}
