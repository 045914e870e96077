// The update's signature: RFC 8032's vectors through OpenSSL, the encodings refused before
// OpenSSL sees them, the address rule and the signed text.
#include <gtest/gtest.h>

#include "account_security/update_feed.h"
#include "features/account_security/logic/update/update_signature.h"
#include "features/account_security/logic/update/update_trust.h"

using namespace Qt::StringLiterals;
namespace sig = kv::update_signature;

namespace {

QByteArray hex(const char* text) { return QByteArray::fromHex(text); }
// Keys and signatures are raw bytes and may contain zeros, so the length is passed; as a C string
// they would end at the first zero.
QByteArray bytesOf(const std::string& s) { return QByteArray(s.data(), static_cast<qsizetype>(s.size())); }

// S + L, little-endian, on the 32 bytes of S (no overflow: S < L < 2^253).
QByteArray plusOrder(QByteArray signature)
{
    static const unsigned char order[32] = {0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7,
                                            0xa2, 0xde, 0xf9, 0xde, 0x14, 0,    0,    0,    0,    0,    0,
                                            0,    0,    0,    0,    0,    0,    0,    0,    0,    0x10};
    unsigned carry = 0;
    for (int i = 0; i < 32; ++i) {
        // S is the second half of the signature, hence 32 + i. The cast matters: a byte of 0x80 or
        // more in a signed char would enter the sum as a negative number. For example 0xff + 0xed
        // = 0x1ec leaves 0xec and carries 1.
        const unsigned sum = static_cast<unsigned char>(signature[32 + i]) + order[i] + carry;
        signature[32 + i] = static_cast<char>(sum & 0xff);
        carry = sum >> 8;
    }
    // The parameter is a copy, so the caller's good signature stays intact for the other rows.
    return signature;
}

// y = p = 2^255 - 19, sign bit clear: the smallest encoding that is not canonical.
const QByteArray kYIsP = hex("edffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f");

} // namespace

TEST(UpdateSignature, Rfc8032Vectors)
{
    struct Vector {
        const char* key;
        const char* message;
        const char* signature;
    };
    // The first message is empty, which verify must accept as a message of length zero and not
    // take for missing input.
    const Vector vectors[] = {
        {"d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
         "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bb"
         "e24655141438e7a100b"},
        {"3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
         "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302"
         "aeeb00d291612bb0c00"},
        {"fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
         "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f760984dc6594a7c15e9716ed"
         "28dc027beceea1ec40a"},
    };
    for (const Vector& v : vectors) {
        SCOPED_TRACE(v.key);
        EXPECT_TRUE(sig::verify(hex(v.key), hex(v.message), hex(v.signature)));
        // One byte more in the message is enough to fail, which shows that the message really
        // enters the check.
        EXPECT_FALSE(sig::verify(hex(v.key), hex(v.message) + 'x', hex(v.signature)));
    }
}

TEST(UpdateSignature, RefusedEncodings)
{
    const kvts::UpdateSigner signer;
    const QByteArray key = bytesOf(signer.publicKey());
    const QByteArray message = "kestravon-update-v1\nlinux-x86_64";
    const QByteArray good = bytesOf(signer.sign(message.toStdString()));
    // The starting point has to verify, or the refusals below would prove nothing.
    ASSERT_TRUE(sig::verify(key, message, good));
    struct Case {
        const char* name;
        QByteArray key;
        QByteArray signature;
    };
    // The signature is R then S, 32 bytes each, so kYIsP + good.mid(32) replaces R and keeps S.
    // The 65-byte row holds a complete valid signature followed by a zero: the length is checked,
    // the surplus is not ignored.
    const Case cases[] = {
        {"S + L", key, plusOrder(good)},
        {"key y = p", kYIsP, good},
        {"R y = p", key, kYIsP + good.mid(32)},
        {"signature of 63 bytes", key, good.left(63)},
        {"signature of 65 bytes", key, good + '\0'},
        {"key of 31 bytes", key.left(31), good},
        {"empty", QByteArray(), QByteArray()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(sig::verify(c.key, message, c.signature));
    }
}

TEST(UpdateSignature, EitherKeyAndBadBase64)
{
    const kvts::UpdateSigner first;
    const kvts::UpdateSigner second;
    const QList<QByteArray> keys{bytesOf(first.publicKey()), bytesOf(second.publicKey())};
    const QByteArray text = "kestravon-update-v1\nline";
    const QString bySecond = QString::fromLatin1(bytesOf(second.sign(text.toStdString())).toBase64());
    EXPECT_TRUE(sig::verifyText(text, bySecond, keys));
    // The same text and signature fail once the second key is gone, so it was that key that
    // matched above.
    EXPECT_FALSE(sig::verifyText(text, bySecond, {keys.first()}));
    // Two characters are replaced and the length stays the same. A lenient decoder would skip the
    // "!!"; here the whole text is refused.
    EXPECT_FALSE(sig::verifyText(text, bySecond.left(20) + u"!!"_s + bySecond.mid(22), keys));
    EXPECT_FALSE(sig::verifyText(text, QString(), keys));
    // Text that does not decode is an ordinary refusal, like an empty signature.
    EXPECT_FALSE(sig::verifyText(text, u"not base64 at all"_s, keys));
}

TEST(UpdateSignature, AddressRule)
{
    kv::UpdateTrust trust;
    trust.hosts = {u"kestravon.example"_s, u"www.kestravon.example"_s};
    struct Case {
        QString url;
        bool allowed;
    };
    // The host must equal a listed one apart from case; a listed name at the start of a longer
    // host does not count. Port 443 is the default for https and passes, 8443 does not. Anything
    // before an @ is refused, even when it is empty, and so is an address without a scheme.
    const Case cases[] = {
        {u"https://kestravon.example/downloads/k.zip"_s, true},
        {u"https://www.kestravon.example/k.zip?x=1"_s, true},
        {u"https://KESTRAVON.example/k.zip"_s, true},
        {u"https://kestravon.example:443/k.zip"_s, true},
        {u"https://kestravon.example:8443/k.zip"_s, false},
        {u"http://kestravon.example/k.zip"_s, false},
        {u"https://other.example/k.zip"_s, false},
        {u"https://kestravon.example.other.example/k.zip"_s, false},
        {u"https://user@kestravon.example/k.zip"_s, false},
        {u"https://user:pw@kestravon.example/k.zip"_s, false},
        {u"https://@kestravon.example/k.zip"_s, false},
        {u"http://127.0.0.1:8080/k.zip"_s, false}, // loopback only where the test build allows it
        {u"kestravon.example/k.zip"_s, false},
        {u"https:// bad url"_s, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        EXPECT_EQ(sig::isAllowedUrl(c.url, trust), c.allowed);
    }
    trust.loopbackHttp = true;
    trust.hosts = {u"127.0.0.1"_s};
    // With loopbackHttp on, plain http and a free port are accepted, as a test server gets
    // whatever port it is given.
    EXPECT_TRUE(sig::isAllowedUrl(u"http://127.0.0.1:8080/k.zip"_s, trust));
    // Also a loopback address, but not in the list: the switch loosens the scheme and the port,
    // not the host.
    EXPECT_FALSE(sig::isAllowedUrl(u"http://127.0.0.2:8080/k.zip"_s, trust));
}

TEST(UpdateSignature, SignedTextTakesTheDigestInLowerCase)
{
    const QString digest = u"ABCDEF0123456789abcdef0123456789ABCDEF0123456789abcdef0123456789"_s;
    // The digest mixes both cases on purpose, so that lowering it changes some letters and leaves
    // others.
    const QByteArray upper = sig::signedText("kestravon-update-v1", u"linux-x86_64"_s, u"2.1.5"_s, 108,
                                             u"https://kestravon.example/k.zip"_s, 42, digest);
    EXPECT_EQ(upper, sig::signedText("kestravon-update-v1", u"linux-x86_64"_s, u"2.1.5"_s, 108,
                                     u"https://kestravon.example/k.zip"_s, 42, digest.toLower()));
    // Fixes the exact bytes: seven fields joined by line feeds, numbers in plain decimal, and no
    // line feed after the digest. Any change here makes existing signatures fail.
    EXPECT_EQ(upper, QByteArray("kestravon-update-v1\nlinux-x86_64\n2.1.5\n108\nhttps://kestravon.example/k.zip\n42\n")
                         + digest.toLower().toLatin1());
    EXPECT_TRUE(sig::platform().startsWith(u"linux-"_s));
}
