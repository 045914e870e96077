/*
 * Builds a release package in memory, describes it in a feed and signs that description with an
 * Ed25519 key. feed() calls package() for the bytes, measures and hashes them, signs the joined
 * fields and only then applies the tampered variants; package() applies those that concern the
 * archive's content. The bytes are rebuilt on each call, so a feed's digest fits a later download
 * only while variant, version and build stay the same. One mutex guards those three, the signer
 * and the stall flag; it is not recursive, so a method holding it must not call another that
 * locks.
 */
#include "account_security/update_feed.h"

#include <QString>
#include <QSysInfo>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/sha.h>

#include <zip.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <vector>

namespace kvts {

struct UpdateSigner::Key {
    EVP_PKEY* key = nullptr;
    ~Key() { EVP_PKEY_free(key); }
};

UpdateSigner::UpdateSigner() : m_key(std::make_unique<Key>())
{
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    if (!context || EVP_PKEY_keygen_init(context) != 1 || EVP_PKEY_keygen(context, &m_key->key) != 1) {
        EVP_PKEY_CTX_free(context);
        throw std::runtime_error("update signer: no key");
    }
    EVP_PKEY_CTX_free(context);
}

UpdateSigner::UpdateSigner(const std::string& file) : m_key(std::make_unique<Key>())
{
    std::FILE* in = std::fopen(file.c_str(), "rb");
    if (!in)
        throw std::runtime_error("update signer: cannot read " + file);
    m_key->key = PEM_read_PrivateKey(in, nullptr, nullptr, nullptr);
    std::fclose(in);
    // The type check matters because sign() and publicKey() rely on Ed25519 sizes, 64 and 32
    // bytes. When this throws, m_key is already built, so its destructor releases a key of another
    // type.
    if (!m_key->key || EVP_PKEY_get_id(m_key->key) != EVP_PKEY_ED25519)
        throw std::runtime_error("update signer: not an Ed25519 key: " + file);
}

UpdateSigner::~UpdateSigner() = default;

std::string UpdateSigner::publicKey() const
{
    std::string raw(32, '\0');
    std::size_t size = raw.size();
    EVP_PKEY_get_raw_public_key(m_key->key, reinterpret_cast<unsigned char*>(raw.data()), &size);
    return raw;
}

std::string UpdateSigner::sign(const std::string& message) const
{
    std::string signature(64, '\0');
    std::size_t size = signature.size();
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    // The digest argument is null because Ed25519 hashes internally; for the same reason the
    // message goes through the one-shot EVP_DigestSign and not through update calls.
    EVP_DigestSignInit(context, nullptr, nullptr, nullptr, m_key->key);
    EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &size,
                   reinterpret_cast<const unsigned char*>(message.data()), message.size());
    EVP_MD_CTX_free(context);
    return signature;
}

namespace {

std::string base64Of(const std::string& bytes)
{
    // Four characters for each started group of three bytes, plus one for the NUL that
    // EVP_EncodeBlock writes. A 64-byte signature gives 4 * 22 + 1 = 89, and the resize below cuts
    // it to the 88 characters returned.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::string sha256Hex(const std::string& bytes)
{
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    static const char* const kHex = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : digest) {
        hex += kHex[c >> 4];
        hex += kHex[c & 15];
    }
    return hex;
}

struct PackageEntry {
    std::string name;
    std::string bytes;
    unsigned mode = 0100644;
};

std::string zipOf(const std::vector<PackageEntry>& entries)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    // zip_close gives up the archive's reference to the buffer; this extra one keeps the written
    // bytes readable afterwards and is dropped by the last zip_source_free.
    zip_source_keep(buffer);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    zip_error_fini(&error);
    for (const PackageEntry& entry : entries) {
        // libzip reads the data only at zip_close, so it gets a heap copy that it frees itself
        // (the last argument, 1). The added byte keeps the request above zero for an empty entry.
        void* copy = std::malloc(entry.bytes.size() + 1);
        std::memcpy(copy, entry.bytes.data(), entry.bytes.size());
        zip_source_t* source = zip_source_buffer(archive, copy, entry.bytes.size(), 1);
        const zip_int64_t index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            continue;
        }
        // A fixed time: the feed signs the digest of the bytes the package route serves later.
        zip_file_set_mtime(archive, static_cast<zip_uint64_t>(index), 1767225600, 0);
        // The upper 16 bits of the external attributes hold the Unix mode, which carries both the
        // execute permission and the symbolic link type.
        zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                         entry.mode << 16);
    }
    zip_close(archive);
    zip_stat_t stat;
    zip_stat_init(&stat);
    std::string out;
    if (zip_source_stat(buffer, &stat) == 0 && zip_source_open(buffer) == 0) {
        out.resize(stat.size);
        zip_source_read(buffer, out.data(), stat.size);
        zip_source_close(buffer);
    }
    zip_source_free(buffer);
    return out;
}

} // namespace

UpdateFeed::UpdateFeed() : m_signer(std::make_unique<UpdateSigner>()) {}
UpdateFeed::~UpdateFeed() = default;

std::string UpdateFeed::publicKey() const
{
    std::lock_guard lock(m_mutex);
    return m_signer->publicKey();
}

std::string UpdateFeed::platform() const { return "linux-" + QSysInfo::buildCpuArchitecture().toStdString(); }

void UpdateFeed::useKeyFile(const std::string& file)
{
    // Built before the lock is taken: an unreadable file throws here and leaves the present key in
    // use.
    auto signer = std::make_unique<UpdateSigner>(file);
    std::lock_guard lock(m_mutex);
    m_signer = std::move(signer);
}

void UpdateFeed::setVariant(Variant variant)
{
    std::lock_guard lock(m_mutex);
    m_variant = variant;
}

UpdateFeed::Variant UpdateFeed::variant() const
{
    std::lock_guard lock(m_mutex);
    return m_variant;
}

// The version ends up in the package's address, and the download route matches only digits and
// dots there. Both values change under one lock, so a reader never sees the new version with the
// old build.
void UpdateFeed::setRelease(std::string version, std::int64_t build)
{
    std::lock_guard lock(m_mutex);
    m_version = std::move(version);
    m_build = build;
}

std::string UpdateFeed::package() const
{
    Variant variant;
    std::string version;
    std::int64_t build;
    {
        std::lock_guard lock(m_mutex);
        variant = m_variant;
        version = m_version;
        build = m_build;
    }
    // With build 108 the manifest says 109 while the feed still offers 108.
    const std::int64_t manifestBuild = variant == Variant::otherManifest ? build + 1 : build;
    const nlohmann::ordered_json manifest = {{"platform", platform()}, {"version", version}, {"build", manifestBuild}};
    const std::string prefix = variant == Variant::nested ? "kestravon-" + version + "/" : "";
    // A program that only says which version it is, and leaves a mark beside itself that it
    // was started: enough to install and to start.
    std::vector<PackageEntry> entries = {
        {prefix + "manifest.json", manifest.dump(2) + "\n"},
        {prefix + "bin/kestravon",
         "#!/bin/sh\necho kestravon " + version + "\necho " + version + " > \"$(dirname \"$0\")/../started\"\n",
         0100755},
        {prefix + "lib/README", "The libraries of kestravon " + version + ".\n"},
    };
    if (variant == Variant::dotDotEntry)
        entries.push_back({"../x", "outside\n"});
    if (variant == Variant::absoluteEntry)
        entries.push_back({"/tmp/kestravon-update-x", "outside\n"});
    if (variant == Variant::linkEntry)
        entries.push_back({"lib/escape", "/tmp", 0120777});
    return zipOf(entries);
}

nlohmann::ordered_json UpdateFeed::feed(const std::string& root) const
{
    const std::string bytes = package();
    Variant variant;
    std::string version;
    std::int64_t build;
    {
        std::lock_guard lock(m_mutex);
        variant = m_variant;
        version = m_version;
        build = m_build;
    }
    if (variant == Variant::olderBuild) {
        version = "2.1.3";
        build = 106;
    }
    std::string url = root + "/downloads/kestravon-" + version + ".zip";
    if (variant == Variant::redirect)
        url = root + "/downloads/moved/kestravon-" + version + ".zip";
    if (variant == Variant::stall)
        url = root + "/downloads/slow/kestravon-" + version + ".zip";
    if (variant == Variant::otherHost) {
        const std::size_t at = root.find("127.0.0.1");
        url = (at == std::string::npos ? root : root.substr(0, at) + "127.0.0.2" + root.substr(at + 9))
              + "/downloads/kestravon-" + version + ".zip";
    }
    std::int64_t size = static_cast<std::int64_t>(bytes.size());
    // Size and digest are altered before signing, so the signature stays valid and only the
    // comparison with the downloaded bytes can fail.
    if (variant == Variant::wrongSize)
        size -= 1;
    std::string digest = sha256Hex(bytes);
    if (variant == Variant::wrongDigest)
        digest = sha256Hex(bytes + "x");
    // The signed message is seven lines without a final newline: tag, platform, version, build,
    // address, size and digest. A verifier must rebuild the same order and separators exactly.
    const std::string text = tag() + "\n" + platform() + "\n" + version + "\n" + std::to_string(build) + "\n" + url
                             + "\n" + std::to_string(size) + "\n" + digest;
    std::string signature;
    {
        std::lock_guard lock(m_mutex);
        signature = base64Of(m_signer->sign(text));
    }
    nlohmann::ordered_json notes = {{"fr", "Corrections et améliorations."},
                                    {"nl", "Correcties en verbeteringen."},
                                    {"en", "Fixes and improvements."},
                                    {"de", "Korrekturen und Verbesserungen."}};
    if (variant == Variant::tamperedNotes)
        notes = "<b>Urgent</b>: <a href=\"https://example.com\">install now</a>";
    // Changed after signing, so the feed's version no longer matches the signature; url was built
    // earlier and keeps the signed version.
    if (variant == Variant::tamperedVersion)
        version = "2.1.9";
    if (variant == Variant::tamperedUrl)
        url = root + "/downloads/other-" + version + ".zip";
    return {{"build", build},
            {"version", version},
            {"notes", notes},
            {"signatures",
             {{"macos", {{"url", url}, {"size", size}, {"sha256", digest}, {"signature", signature}}},
              {platform(), {{"url", url}, {"size", size}, {"sha256", digest}, {"signature", signature}}}}}};
}

void UpdateFeed::waitWhileStalled()
{
    std::unique_lock lock(m_mutex);
    m_releasing = false;
    // The wait drops the lock while it sleeps, so feed() and package() keep answering. Timeout and
    // release are not told apart, because the download route ends the transfer either way.
    m_released.wait_for(lock, std::chrono::minutes(2), [this] { return m_releasing; });
}

void UpdateFeed::releaseStalls()
{
    {
        // Set under the lock so that a waiter between its check and its sleep cannot miss the
        // change.
        std::lock_guard lock(m_mutex);
        m_releasing = true;
    }
    m_released.notify_all();
}

// The match is exact, and an unknown name leaves variant untouched. A new Variant needs a row here
// before the control route can select it.
bool UpdateFeed::parseVariant(const std::string& name, Variant& variant)
{
    static const std::pair<const char*, Variant> kNames[] = {
        {"good", Variant::good},
        {"tampered_notes", Variant::tamperedNotes},
        {"tampered_version", Variant::tamperedVersion},
        {"tampered_url", Variant::tamperedUrl},
        {"other_host", Variant::otherHost},
        {"older_build", Variant::olderBuild},
        {"wrong_size", Variant::wrongSize},
        {"wrong_digest", Variant::wrongDigest},
        {"redirect", Variant::redirect},
        {"stall", Variant::stall},
        {"dotdot_entry", Variant::dotDotEntry},
        {"absolute_entry", Variant::absoluteEntry},
        {"link_entry", Variant::linkEntry},
        {"other_manifest", Variant::otherManifest},
        {"nested", Variant::nested},
    };
    for (const auto& [text, value] : kNames) {
        if (name == text) {
            variant = value;
            return true;
        }
    }
    return false;
}

} // namespace kvts
