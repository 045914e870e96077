#pragma once
// The maker's update feed as the client reads it: GET /downloads/appcast.json offers one
// release (2.1.5, build 108 by default) whose package, a ZIP made at start from the service's
// own files, is served under /downloads/ and signed with an Ed25519 key. The key is made
// afresh in memory unless the service is given the test build's key file (--update-key),
// whose public half that build compiled in; no private key lives in the sources.
//
// Switches (setVariant, or POST /__control/update {"variant": "..."}) spoil one thing at a
// time, so that every test the client makes of a package can be seen to refuse it.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

namespace kvts {

class UpdateSigner {
public:
    UpdateSigner();                                 // a fresh key
    explicit UpdateSigner(const std::string& file); // a PEM private key; throws when unreadable
    ~UpdateSigner();
    UpdateSigner(const UpdateSigner&) = delete;
    UpdateSigner& operator=(const UpdateSigner&) = delete;

    std::string publicKey() const;                      // 32 raw bytes
    std::string sign(const std::string& message) const; // 64 bytes

private:
    struct Key;
    std::unique_ptr<Key> m_key;
};

class UpdateFeed {
public:
    enum class Variant {
        good,
        tamperedNotes,   // notes carrying markup (notes are not signed; shown as plain text)
        tamperedVersion, // the feed's version differs from the signed one
        tamperedUrl,     // the feed's address differs from the signed one
        otherHost,       // signed, on a host the client does not allow
        olderBuild,      // a signed release older than the client
        wrongSize,       // signed one byte shorter than the package
        wrongDigest,     // signed with another digest
        redirect,        // the package's address answers a redirect
        stall,           // the package's answer sends half and then nothing
        dotDotEntry,     // an entry "../x"
        absoluteEntry,   // an entry "/tmp/x"
        linkEntry,       // an entry that is a symbolic link
        otherManifest,   // the unpacked manifest names another build
        nested,          // everything one folder deeper
    };

    UpdateFeed();
    ~UpdateFeed();

    // The key the client must trust, the tag it signs under, the platform it offers.
    std::string publicKey() const;
    std::string tag() const { return "kestravon-update-v1"; }
    std::string platform() const;
    // Takes the service's key file instead of the fresh key.
    void useKeyFile(const std::string& file);

    void setVariant(Variant variant);
    Variant variant() const;
    // The release offered.
    void setRelease(std::string version, std::int64_t build);

    // The feed for a service reached at `root` ("http://127.0.0.1:<port>").
    nlohmann::ordered_json feed(const std::string& root) const;
    // The package's bytes.
    std::string package() const;

    static bool parseVariant(const std::string& name, Variant& variant);

    // The stalled answer waits here (at most two minutes) until the service stops.
    void waitWhileStalled();
    void releaseStalls();

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_releasing = false;
    std::unique_ptr<UpdateSigner> m_signer;
    Variant m_variant = Variant::good;
    std::string m_version = "2.1.5";
    std::int64_t m_build = 108;
};

} // namespace kvts
