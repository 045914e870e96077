/*
 * Makes and checks the service's tokens and password hashes on top of OpenSSL. randomHex and
 * sha256Hex return their bytes through toHex; hashPassword draws a salt, and verifyPassword
 * repeats the same derivation with the stored salt and compares in sameSecret. derivedToken uses
 * no randomness at all.
 */
#include "core/secrets.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <array>
#include <stdexcept>
#include <vector>

namespace kvts {

namespace {

// Enough to make the stored hashes worth nothing offline without slowing every test start.
constexpr int kPbkdf2Iterations = 10000;
constexpr std::size_t kHashBytes = 32;

std::string toHex(const unsigned char* data, std::size_t size)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        out.push_back(digits[data[i] >> 4]);
        out.push_back(digits[data[i] & 0x0f]);
    }
    return out;
}

// The salt goes in as its hex text, not decoded to bytes, so for a 16-byte salt 32 characters are
// used. Decoding it here would make stored hashes stop matching.
std::string pbkdf2Hex(std::string_view password, std::string_view saltHex)
{
    std::array<unsigned char, kHashBytes> out{};
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char*>(saltHex.data()), static_cast<int>(saltHex.size()),
                          kPbkdf2Iterations, EVP_sha256(), static_cast<int>(out.size()), out.data())
        != 1)
        throw std::runtime_error("password hashing failed");
    return toHex(out.data(), out.size());
}

} // namespace

std::string randomHex(std::size_t bytes)
{
    std::vector<unsigned char> buffer(bytes);
    if (RAND_bytes(buffer.data(), static_cast<int>(buffer.size())) != 1)
        throw std::runtime_error("no random bytes available");
    return toHex(buffer.data(), buffer.size());
}

std::string sha256Hex(std::string_view text)
{
    std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
    SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest.data());
    return toHex(digest.data(), digest.size());
}

PasswordHash hashPassword(std::string_view password)
{
    PasswordHash result;
    result.salt = randomHex(16);
    result.hash = pbkdf2Hex(password, result.salt);
    return result;
}

bool verifyPassword(std::string_view password, const PasswordHash& stored)
{
    // A record with an empty salt or hash is refused before the costly derivation.
    if (stored.salt.empty() || stored.hash.empty())
        return false;
    return sameSecret(pbkdf2Hex(password, stored.salt), stored.hash);
}

bool sameSecret(std::string_view a, std::string_view b)
{
    // CRYPTO_memcmp takes one length for both, so a shorter b would be read past its end.
    if (a.size() != b.size())
        return false;
    return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string derivedToken(std::string_view kind, long long id)
{
    // For firm 1 the text hashed is "kvts:firm:1"; changing its form changes the seeded tokens.
    std::string text = "kvts:";
    text.append(kind);
    text.push_back(':');
    text.append(std::to_string(id));
    return sha256Hex(text).substr(0, 20);
}

} // namespace kvts
