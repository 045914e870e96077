#pragma once
// Tokens and password hashes of the test service.
//
// Session tokens and second-factor challenge tokens are random and kept only as
// SHA-256 digests; passwords only as salted PBKDF2 hashes. Nothing here is logged.
#include <string>
#include <string_view>

namespace kvts {

// `bytes` random bytes from the system's generator, as lower-case hex.
std::string randomHex(std::size_t bytes);

// SHA-256 of the text, as lower-case hex.
std::string sha256Hex(std::string_view text);

// The digest under which a bearer or challenge token is stored.
inline std::string tokenDigest(std::string_view token) { return sha256Hex(token); }

struct PasswordHash {
    std::string salt; // hex
    std::string hash; // hex
};

PasswordHash hashPassword(std::string_view password);
bool verifyPassword(std::string_view password, const PasswordHash& stored);

// Compares two texts in time that depends only on their lengths.
bool sameSecret(std::string_view a, std::string_view b);

// A deterministic public token: 20 hex characters derived from a kind and an id, so the
// seeded dossiers and firms keep their tokens from one run to the next.
std::string derivedToken(std::string_view kind, long long id);

} // namespace kvts
