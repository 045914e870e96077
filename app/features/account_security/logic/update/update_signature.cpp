#include "features/account_security/logic/update/update_signature.h"

#include <QHostAddress>
#include <QSysInfo>
#include <QUrl>

#include <openssl/evp.h>

#include <array>
#include <memory>

#include "features/account_security/logic/update/update_trust.h"

namespace kv::update_signature {

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype kKeyBytes = 32;
constexpr qsizetype kSignatureBytes = 64;

// The group order L = 2^252 + 27742317777372353535851937790883648493, little-endian.
constexpr std::array<unsigned char, 32> kOrder = {0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7,
                                                  0xa2, 0xde, 0xf9, 0xde, 0x14, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                  0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10};

// S < L, compared from the most significant byte.
bool scalarBelowOrder(const unsigned char* s)
{
    for (int i = 31; i >= 0; --i) {
        if (s[i] != kOrder[static_cast<std::size_t>(i)])
            return s[i] < kOrder[static_cast<std::size_t>(i)];
    }
    return false; // S == L
}

// The encoded y (the sign bit cleared) lies below p = 2^255 - 19: the only encodings at or
// above it are 0x7f ff .. ff followed by a low byte of 0xed or more.
bool canonicalPoint(const unsigned char* point)
{
    if ((point[31] & 0x7f) != 0x7f)
        return true;
    for (int i = 30; i >= 1; --i) {
        if (point[i] != 0xff)
            return true;
    }
    return point[0] < 0xed;
}

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct ContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

} // namespace

QString platform() { return u"linux-"_s + QSysInfo::buildCpuArchitecture(); }

bool isAllowedUrl(const QString& url, const UpdateTrust& trust)
{
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.isRelative())
        return false;
    if (!parsed.userInfo().isEmpty() || url.section(u"//"_s, 1).section(u'/', 0, 0).contains(u'@'))
        return false;
    const QString scheme = parsed.scheme().toLower();
    const QString host = parsed.host().toLower();
    if (scheme == u"https"_s)
        return trust.hosts.contains(host) && (parsed.port() == -1 || parsed.port() == 443);
    // The test service: plain http, its own port, on this machine only.
    if (trust.loopbackHttp && scheme == u"http"_s) {
        const QHostAddress address(host);
        return address.isLoopback() && trust.hosts.contains(host);
    }
    return false;
}

QByteArray signedText(const QByteArray& tag, const QString& platform, const QString& version, qint64 build,
                      const QString& url, qint64 size, const QString& sha256)
{
    QByteArray text = tag;
    for (const QString& line :
         {platform, version, QString::number(build), url, QString::number(size), sha256.toLower()})
        text += '\n' + line.toUtf8();
    return text;
}

bool verify(const QByteArray& publicKey, const QByteArray& message, const QByteArray& signature)
{
    if (publicKey.size() != kKeyBytes || signature.size() != kSignatureBytes)
        return false;
    const auto* key = reinterpret_cast<const unsigned char*>(publicKey.constData());
    const auto* sig = reinterpret_cast<const unsigned char*>(signature.constData());
    // Refused here whatever the library's version accepts: a scalar that would be reduced,
    // and a key or an R whose y is written at p or above.
    if (!scalarBelowOrder(sig + 32) || !canonicalPoint(key) || !canonicalPoint(sig))
        return false;
    const std::unique_ptr<EVP_PKEY, KeyFree> pkey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key, static_cast<size_t>(kKeyBytes)));
    if (!pkey)
        return false;
    const std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, pkey.get()) != 1)
        return false;
    return EVP_DigestVerify(context.get(), sig, static_cast<size_t>(kSignatureBytes),
                            reinterpret_cast<const unsigned char*>(message.constData()),
                            static_cast<size_t>(message.size()))
           == 1;
}

bool verifyText(const QByteArray& text, const QString& signatureBase64, const QList<QByteArray>& keys)
{
    const auto decoded =
        QByteArray::fromBase64Encoding(signatureBase64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || signatureBase64.isEmpty())
        return false;
    for (const QByteArray& key : keys) {
        if (verify(key, text, decoded.decoded))
            return true;
    }
    return false;
}

} // namespace kv::update_signature
