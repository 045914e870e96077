/*
 * Pins the sealing primitives to published vectors, so a change in their output shows up as a byte
 * mismatch. Key derivation and the keyed hash are compared in one direction, while AES-GCM is both
 * sealed and opened from one shared table. The last row of that table is also the starting point
 * for the tampering test, which ties the two tests to the table's order. Random bytes have no
 * expected value, so they are checked for length and repetition.
 */
#include "offline/sealing.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

using namespace kv::sealing;

// QByteArray::fromHex skips characters that are not hex digits instead of failing, so a mistyped
// vector shows up only as a mismatch in the test using it.
QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

// The upper bound is left out: counting(0x00, 0x0d) gives 13 bytes, 0x00 to 0x0c.
QByteArray counting(int from, int to)
{
    QByteArray bytes;
    // The counter is an int because a bound may be 0x100, which a one-byte counter could never
    // reach.
    for (int b = from; b < to; ++b)
        bytes.append(char(b));
    return bytes;
}

struct HkdfCase {
    const char* name;
    QByteArray key;
    QByteArray salt;
    QByteArray info;
    // Bytes of output wanted, which must equal the size of `expected`. SHA-256 yields 32 bytes a
    // round, so 42 takes two rounds and 82 takes three, the last cut to 18.
    int length;
    QByteArray expected;
};

// The SHA-256 cases of RFC 5869 (A.1 to A.3); the third has neither salt nor info.
TEST(SealingTest, HkdfMatchesTheRfcCases)
{
    const HkdfCase cases[] = {
        {"basic", QByteArray(22, '\x0b'), counting(0x00, 0x0d), counting(0xf0, 0xfa), 42,
         hex("3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865")},
        {"long inputs", counting(0x00, 0x50), counting(0x60, 0xb0), counting(0xb0, 0x100), 82,
         hex("b11e398dc80327a1c8e7f78c596a49344f012eda2d4efad8a050cc4c19afa97c59045a99cac7827271cb41c65e590e09d"
             "a3275600c2f09b8367793a9aca3db71cc30c58179ec3e87c14c01d5c1f3434f1d87")},
        {"no salt or info",
         QByteArray(22, '\x0b'),
         {},
         {},
         42,
         hex("8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hkdfSha256(c.key, c.salt, c.info, c.length).toHex(), c.expected.toHex()) << c.name;
}

TEST(SealingTest, HmacMatchesTheRfcCase)
{
    // RFC 4231, test case 2.
    EXPECT_EQ(hmacSha256("Jefe", "what do ya want for nothing?").toHex(),
              QByteArray("5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"));
}

struct GcmCase {
    const char* name;
    QByteArray key;
    QByteArray nonce;
    QByteArray aad;
    QByteArray plain;
    QByteArray cipher;
    QByteArray tag;
};

// The 256-bit test cases 13 to 16 of the paper that defines GCM (McGrew and Viega).
std::vector<GcmCase> gcmCases()
{
    const QByteArray key = hex("feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308");
    const QByteArray nonce = hex("cafebabefacedbaddecaf888");
    // 64 bytes, four whole AES blocks. Case 16 keeps 60, so its last block has 12; GCM does not
    // pad, so the cipher text is cut at the same place.
    const QByteArray plain = hex("d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a72"
                                 "1c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b391aafd255");
    const QByteArray cipher = hex("522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa"
                                  "8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0abcc9f662898015ad");
    return {
        {"13: empty", QByteArray(32, '\0'), QByteArray(12, '\0'), {}, {}, {}, hex("530f8afbc74536b9a963b4f1c4cb738b")},
        {"14: one zero block",
         QByteArray(32, '\0'),
         QByteArray(12, '\0'),
         {},
         QByteArray(16, '\0'),
         hex("cea7403d4d606b6e074ec5d3baf39d18"),
         hex("d0d1c8a799996bf0265b98b5d48ab919")},
        {"15: four blocks", key, nonce, {}, plain, cipher, hex("b094dac5d93471bdec1a502270e3cc6c")},
        {"16: associated data, partial block", key, nonce, hex("feedfacedeadbeeffeedfacedeadbeefabaddad2"),
         plain.left(60), cipher.left(60), hex("76fc6ece0f4e1768cddf8853bb2d551b")},
    };
}

TEST(SealingTest, AesGcmMatchesThePaperCases)
{
    for (const auto& c : gcmCases()) {
        const auto sealed = aesGcmSeal(c.key, c.nonce, c.aad, c.plain);
        EXPECT_EQ(sealed.cipher.toHex(), c.cipher.toHex()) << c.name;
        EXPECT_EQ(sealed.tag.toHex(), c.tag.toHex()) << c.name;
        // Opens the table's cipher text and tag, not the ones just sealed, so an error shared by
        // both directions cannot cancel out. Case 13 opens to an empty value, which is still a
        // success.
        const auto opened = aesGcmOpen(c.key, c.nonce, c.aad, c.cipher, c.tag);
        ASSERT_TRUE(opened.has_value()) << c.name;
        EXPECT_EQ(opened->toHex(), c.plain.toHex()) << c.name;
    }
}

// Case 16 with one thing changed at a time: each must fail, never give other plain text.
TEST(SealingTest, AesGcmOpenFailsOnAnyChange)
{
    // Takes the last row, so case 16 must stay last. Its sizes (key 32, associated data 20, cipher
    // text 60, tag 16) keep the flipped positions below in range.
    const GcmCase good = gcmCases().back();
    // Takes its bytes by value, so `good` stays intact for the next row.
    auto flipped = [](QByteArray bytes, int at) {
        bytes[at] = char(bytes[at] ^ 0x01);
        return bytes;
    };
    struct Change {
        const char* name;
        QByteArray key, nonce, aad, cipher, tag;
    };
    // The short tag is a true prefix of the right one and 16 bytes is a valid AES key size, so
    // those two rows require the lengths themselves to be enforced.
    const Change changes[] = {
        {"key", flipped(good.key, 31), good.nonce, good.aad, good.cipher, good.tag},
        {"nonce", good.key, flipped(good.nonce, 0), good.aad, good.cipher, good.tag},
        {"associated data", good.key, good.nonce, flipped(good.aad, 19), good.cipher, good.tag},
        {"no associated data", good.key, good.nonce, {}, good.cipher, good.tag},
        {"cipher text", good.key, good.nonce, good.aad, flipped(good.cipher, 10), good.tag},
        {"cut cipher text", good.key, good.nonce, good.aad, good.cipher.left(59), good.tag},
        {"tag", good.key, good.nonce, good.aad, good.cipher, flipped(good.tag, 15)},
        {"short tag", good.key, good.nonce, good.aad, good.cipher, good.tag.left(12)},
        {"short key", good.key.left(16), good.nonce, good.aad, good.cipher, good.tag},
    };
    for (const auto& c : changes)
        EXPECT_FALSE(aesGcmOpen(c.key, c.nonce, c.aad, c.cipher, c.tag).has_value()) << c.name;
}

TEST(SealingTest, RandomBytesDifferEachTime)
{
    // A set drops duplicates, so 16 entries after 16 draws means none repeated. Reusing a nonce
    // under one key breaks GCM.
    QSet<QByteArray> seen;
    for (int i = 0; i < 16; ++i) {
        const QByteArray bytes = randomBytes(kNonceBytes);
        ASSERT_EQ(bytes.size(), kNonceBytes);
        seen.insert(bytes);
    }
    EXPECT_EQ(seen.size(), 16);
    EXPECT_TRUE(randomBytes(0).isEmpty());
}

} // namespace
