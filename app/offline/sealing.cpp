/*
 * Wraps OpenSSL's EVP calls for key derivation, message authentication, random bytes and
 * AES-256-GCM. Sealing and opening start in gcmContext, which checks the key size and loads key
 * and nonce; the caller then feeds the associated data, then the text, then finishes and handles
 * the tag. No state is kept between calls, so giving a new nonce to each seal under one key is the
 * caller's duty. The QByteArray functions allocate their results, while the pointer versions work
 * in the caller's buffers and report failure as false.
 */
#include "offline/sealing.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <climits>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace kv::sealing {

namespace {

// One overload per OpenSSL type lets the same deleter serve every unique_ptr here, so the objects
// are freed on early returns and exceptions too.
struct KdfFree {
    void operator()(EVP_KDF* kdf) const { EVP_KDF_free(kdf); }
    void operator()(EVP_KDF_CTX* ctx) const { EVP_KDF_CTX_free(ctx); }
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

// The non-const data() detaches a shared QByteArray first, so writing through this pointer cannot
// alter another copy of the bytes.
unsigned char* bytesOf(QByteArray& bytes) { return reinterpret_cast<unsigned char*>(bytes.data()); }
const unsigned char* bytesOf(const QByteArray& bytes)
{
    return reinterpret_cast<const unsigned char*>(bytes.constData());
}

// A cipher context set up for AES-256-GCM with the key and nonce (kNonceBytes at `nonce`),
// or none when the key does not fit (the callers treat that as a failed seal or tag).
std::unique_ptr<EVP_CIPHER_CTX, KdfFree> gcmContext(const QByteArray& key, const unsigned char* nonce, bool encrypt)
{
    if (key.size() != kKeyBytes)
        return nullptr;
    std::unique_ptr<EVP_CIPHER_CTX, KdfFree> ctx(EVP_CIPHER_CTX_new());
    // The order counts: the cipher is chosen first without a key, because the nonce length is set
    // on a context that already knows its cipher; key and nonce follow once that length stands.
    if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr, encrypt ? 1 : 0) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr) != 1
        || EVP_CipherInit_ex(ctx.get(), nullptr, nullptr, bytesOf(key), nonce, encrypt ? 1 : 0) != 1)
        return nullptr;
    return ctx;
}

std::unique_ptr<EVP_CIPHER_CTX, KdfFree> gcmContext(const QByteArray& key, const QByteArray& nonce, bool encrypt)
{
    // This overload can check the nonce's length; the pointer version has to rely on kNonceBytes
    // being readable.
    if (nonce.size() != kNonceBytes)
        return nullptr;
    return gcmContext(key, bytesOf(nonce), encrypt);
}

const unsigned char* ucharsOf(const char* p) { return reinterpret_cast<const unsigned char*>(p); }
unsigned char* ucharsOf(char* p) { return reinterpret_cast<unsigned char*>(p); }

} // namespace

// Throws std::runtime_error on any failure. HKDF over SHA-256 yields at most 255 blocks of 32
// bytes, so a length above 8160 fails as well.
QByteArray hkdfSha256(const QByteArray& key, const QByteArray& salt, const QByteArray& info, int length)
{
    std::unique_ptr<EVP_KDF, KdfFree> kdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr));
    if (!kdf)
        throw std::runtime_error("HKDF is not available");
    std::unique_ptr<EVP_KDF_CTX, KdfFree> ctx(EVP_KDF_CTX_new(kdf.get()));
    if (!ctx)
        throw std::runtime_error("HKDF context could not be made");
    char digest[] = "SHA256";
    // HMAC pads a short key with zeros, so an empty salt and 32 zero bytes extract alike;
    // passing the zeros leaves nothing to how the provider treats an empty parameter.
    QByteArray effectiveSalt = salt.isEmpty() ? QByteArray(32, '\0') : salt;
    // The parameter constructors take non-const pointers and keep them without copying the bytes,
    // so these copies must live until the derivation is done.
    QByteArray keyCopy = key;
    QByteArray infoCopy = info;
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, keyCopy.data(), size_t(keyCopy.size())),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, effectiveSalt.data(), size_t(effectiveSalt.size())),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, infoCopy.data(), size_t(infoCopy.size())),
        OSSL_PARAM_construct_end(),
    };
    QByteArray out(length, '\0');
    // The sign is tested before the cast to size_t, where a negative length would become a huge
    // one.
    if (length <= 0 || EVP_KDF_derive(ctx.get(), bytesOf(out), size_t(length), params) != 1)
        throw std::runtime_error("HKDF failed");
    return out;
}

QByteArray hmacSha256(const QByteArray& key, const QByteArray& data)
{
    QByteArray out(32, '\0');
    unsigned int outLength = 0;
    // HMAC of a zero-length key is defined; OpenSSL needs a non-null pointer for it.
    static const unsigned char kNoKey = 0;
    const unsigned char* keyBytes = key.isEmpty() ? &kNoKey : bytesOf(key);
    if (!HMAC(EVP_sha256(), keyBytes, key.size(), bytesOf(data), size_t(data.size()), bytesOf(out), &outLength)
        || outLength != 32)
        throw std::runtime_error("HMAC failed");
    return out;
}

QByteArray randomBytes(int count)
{
    QByteArray out(count, '\0');
    // A count of zero gives an empty array without asking the generator.
    if (count > 0 && RAND_bytes(bytesOf(out), count) != 1)
        throw std::runtime_error("the secure random source failed");
    return out;
}

SealedText aesGcmSeal(const QByteArray& key, const QByteArray& nonce, const QByteArray& aad, const QByteArray& plain)
{
    auto ctx = gcmContext(key, nonce, true);
    if (!ctx)
        throw std::runtime_error("AES-GCM: wrong key or nonce size");
    int length = 0;
    SealedText sealed{QByteArray(plain.size(), '\0'), QByteArray(kTagBytes, '\0')};
    // The chain stops at the first failing step. Associated data goes in with a null output, which
    // authenticates without encrypting, and must come before the text. The tag exists only after
    // the final step, so it is fetched last.
    bool ok = (aad.isEmpty() || EVP_EncryptUpdate(ctx.get(), nullptr, &length, bytesOf(aad), aad.size()) == 1)
              && (plain.isEmpty()
                  || EVP_EncryptUpdate(ctx.get(), bytesOf(sealed.cipher), &length, bytesOf(plain), plain.size()) == 1)
              && EVP_EncryptFinal_ex(ctx.get(), bytesOf(sealed.cipher) + plain.size(), &length) == 1
              && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes, sealed.tag.data()) == 1;
    if (!ok)
        throw std::runtime_error("AES-GCM sealing failed");
    return sealed;
}

std::optional<QByteArray> aesGcmOpen(const QByteArray& key, const QByteArray& nonce, const QByteArray& aad,
                                     const QByteArray& cipher, const QByteArray& tag)
{
    // OpenSSL would read kTagBytes whatever the array holds, so a tag of another size is turned
    // away first and counts as a mismatch.
    if (tag.size() != kTagBytes)
        return std::nullopt;
    auto ctx = gcmContext(key, nonce, false);
    if (!ctx)
        return std::nullopt;
    int length = 0;
    QByteArray plain(cipher.size(), '\0');
    QByteArray tagCopy = tag;
    // The tag has to be set before the final step, since that step compares it. Until then the
    // decrypted bytes are unverified, which is why `plain` is returned only after the whole chain
    // succeeds.
    bool ok = (aad.isEmpty() || EVP_DecryptUpdate(ctx.get(), nullptr, &length, bytesOf(aad), aad.size()) == 1)
              && (cipher.isEmpty()
                  || EVP_DecryptUpdate(ctx.get(), bytesOf(plain), &length, bytesOf(cipher), cipher.size()) == 1)
              && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, tagCopy.data()) == 1
              && EVP_DecryptFinal_ex(ctx.get(), bytesOf(plain) + cipher.size(), &length) == 1;
    if (!ok)
        return std::nullopt;
    return plain;
}

bool aesGcmSealInto(const QByteArray& key, const char* nonce, const QByteArray& aad, const char* plain, qsizetype size,
                    char* cipher, char* tag)
{
    auto ctx = gcmContext(key, ucharsOf(nonce), true);
    // The EVP update calls take an int length, hence the upper bound; a larger buffer would be cut
    // by the cast.
    if (!ctx || size < 0 || size > INT_MAX)
        return false;
    int length = 0;
    return (aad.isEmpty() || EVP_EncryptUpdate(ctx.get(), nullptr, &length, bytesOf(aad), aad.size()) == 1)
           && (size == 0 || EVP_EncryptUpdate(ctx.get(), ucharsOf(cipher), &length, ucharsOf(plain), int(size)) == 1)
           && EVP_EncryptFinal_ex(ctx.get(), ucharsOf(cipher) + size, &length) == 1
           && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes, tag) == 1;
}

bool aesGcmOpenInPlace(const QByteArray& key, const char* nonce, const QByteArray& aad, char* data, qsizetype size,
                       const char* tag)
{
    auto ctx = gcmContext(key, ucharsOf(nonce), false);
    if (!ctx || size < 0 || size > INT_MAX)
        return false;
    int length = 0;
    // The control call takes a non-const pointer, so it gets a local copy and the caller's tag
    // stays const.
    unsigned char tagCopy[kTagBytes];
    std::memcpy(tagCopy, tag, kTagBytes);
    return (aad.isEmpty() || EVP_DecryptUpdate(ctx.get(), nullptr, &length, bytesOf(aad), aad.size()) == 1)
           && (size == 0 || EVP_DecryptUpdate(ctx.get(), ucharsOf(data), &length, ucharsOf(data), int(size)) == 1)
           && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, tagCopy) == 1
           && EVP_DecryptFinal_ex(ctx.get(), ucharsOf(data) + size, &length) == 1;
}

} // namespace kv::sealing
