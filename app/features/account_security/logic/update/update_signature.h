#pragma once
// Whether an offered package may be trusted: the address rule, the exact text the maker
// signs for each package and the Ed25519 check of that text (OpenSSL's, with the encodings
// that must be refused checked first, byte by byte).
#include <QByteArray>
#include <QList>
#include <QString>

namespace kv {

struct UpdateTrust;

namespace update_signature {

// The name of this platform in the feed and the signed text: "linux-" and the CPU the
// program was built for, so a package for another processor never matches.
QString platform();

// https (or loopback http where the trust allows it) on an allowed host, no user information,
// no port but the scheme's own.
bool isAllowedUrl(const QString& url, const UpdateTrust& trust);

// The seven lines the maker signs, joined by line feeds, the digest in lower case.
QByteArray signedText(const QByteArray& tag, const QString& platform, const QString& version, qint64 build,
                      const QString& url, qint64 size, const QString& sha256);

// RFC 8032 Ed25519 (pure): a 32-byte key, a 64-byte signature; S must lie below the group
// order and both points must be canonical encodings. Never throws.
bool verify(const QByteArray& publicKey, const QByteArray& message, const QByteArray& signature);

// Standard Base64 of the signature checked against each key in turn; bad Base64 is false.
bool verifyText(const QByteArray& text, const QString& signatureBase64, const QList<QByteArray>& keys);

} // namespace update_signature
} // namespace kv
