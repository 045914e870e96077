#pragma once
// The cryptography of the sealed store: keys derived from the one store key, one label per
// use, and AES-256-GCM with a fresh random 96-bit nonce per sealed unit. Never logs keys.
#include <QByteArray>

#include <optional>

namespace kv::sealing {

constexpr int kKeyBytes = 32;
constexpr int kNonceBytes = 12;
constexpr int kTagBytes = 16;

// HKDF-SHA256 (extract and expand); an empty salt counts as zeros.
QByteArray hkdfSha256(const QByteArray& key, const QByteArray& salt, const QByteArray& info, int length);
QByteArray hmacSha256(const QByteArray& key, const QByteArray& data);
// Bytes from the operating system's secure random source; throws when it has none.
QByteArray randomBytes(int count);

struct SealedText {
    QByteArray cipher; // as long as the plain text
    QByteArray tag;    // kTagBytes
};
SealedText aesGcmSeal(const QByteArray& key, const QByteArray& nonce, const QByteArray& aad, const QByteArray& plain);
// None when the tag does not match (wrong key, nonce, data or associated data).
std::optional<QByteArray> aesGcmOpen(const QByteArray& key, const QByteArray& nonce, const QByteArray& aad,
                                     const QByteArray& cipher, const QByteArray& tag);

// The same on memory the caller owns, for megabytes at a time without copies: seals `size`
// bytes of `plain` into `cipher` (which may be `plain`) and writes the tag; opens `data` in
// place and answers whether the tag matched (on a mismatch `data` holds garbage).
bool aesGcmSealInto(const QByteArray& key, const char* nonce, const QByteArray& aad, const char* plain, qsizetype size,
                    char* cipher, char* tag);
bool aesGcmOpenInPlace(const QByteArray& key, const char* nonce, const QByteArray& aad, char* data, qsizetype size,
                       const char* tag);

} // namespace kv::sealing
