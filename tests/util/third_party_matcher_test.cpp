#include <gtest/gtest.h>

#include "util/third_party_matcher.h"

using namespace kv;
namespace M = kv::ThirdPartyMatcher;

namespace {

std::optional<QString> tpmText(const char* text)
{
    return text ? std::optional<QString>(QString::fromUtf8(text)) : std::nullopt;
}

MatchCandidate party(const char* vat, const char* enterprise, const char* iban, const char* name)
{
    return {tpmText(vat), tpmText(enterprise), tpmText(iban), tpmText(name)};
}

TEST(ThirdPartyMatcher, KeysInOrder)
{
    const QList<MatchCandidate> parties = {
        party(nullptr, nullptr, nullptr, "Dupont Construct"),                   // 0
        party("BE 0123.456.789", nullptr, "BE71 0961 2345 6769", "Other name"), // 1
        party(nullptr, "0987654321", nullptr, "Vertex"),                        // 2
        party(nullptr, nullptr, "BE68539007547034", "Atelier Lumière sprl"),    // 3
    };
    struct C {
        const char* what;
        const char* enterprise;
        QList<std::optional<QString>> ibans;
        const char* name;
        const char* vat;
        std::optional<ThirdPartyMatch> want;
    } cases[] = {
        {"vat with dots and spaces, before the name",
         nullptr,
         {},
         "Dupont Construct",
         "be0123456789",
         ThirdPartyMatch{1, QStringLiteral("vat")}},
        {"belgian vat finds an enterprise number",
         nullptr,
         {},
         nullptr,
         "BE0987654321",
         ThirdPartyMatch{2, QStringLiteral("vat")}},
        {"nine enterprise digits meet ten stored",
         "987654321",
         {},
         nullptr,
         nullptr,
         ThirdPartyMatch{2, QStringLiteral("enterprise")}},
        {"seven digits never match", "7654321", {}, nullptr, nullptr, std::nullopt},
        {"iban after absent entries",
         nullptr,
         {std::nullopt, tpmText("be68 5390 0754 7034")},
         nullptr,
         nullptr,
         ThirdPartyMatch{3, QStringLiteral("iban")}},
        {"fourteen-character iban ignored", nullptr, {tpmText("BE685390075470")}, nullptr, nullptr, std::nullopt},
        {"name up to accents and legal form",
         nullptr,
         {},
         "ATELIER LUMIERE",
         nullptr,
         ThirdPartyMatch{3, QStringLiteral("name")}},
        {"foreign digits stay foreign", "FR123456789", {}, nullptr, nullptr, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(M::find(parties, tpmText(c.enterprise), c.ibans, tpmText(c.name), tpmText(c.vat)), c.want) << c.what;
}

TEST(ThirdPartyMatcher, NameScores)
{
    EXPECT_DOUBLE_EQ(
        M::similarity(M::normalizeName(tpmText("Boulangerie Dupré SPRL")), M::normalizeName(tpmText("boulangerie dupre"))), 1.0);
    EXPECT_DOUBLE_EQ(M::similarity(M::normalizeName(tpmText("Comm.V Peeters")), M::normalizeName(tpmText("peeters"))), 1.0);
    EXPECT_EQ(M::normalizeName(tpmText("L'Été & Co, SA")), QStringLiteral("l ete co"));
    EXPECT_DOUBLE_EQ(M::similarity(QString(), QStringLiteral("a")), 0.0);
    EXPECT_DOUBLE_EQ(M::similarity(QStringLiteral("kitten"), QStringLiteral("sitting")), 1.0 - 3.0 / 7.0);

    // Ties keep the earlier candidate; two letters never match by name.
    const QList<MatchCandidate> twins = {party(nullptr, nullptr, nullptr, "Marchal SA"),
                                         party(nullptr, nullptr, nullptr, "Marchal NV")};
    EXPECT_EQ(M::find(twins, {}, {}, tpmText("marchal"), {}), (ThirdPartyMatch{0, QStringLiteral("name")}));
    const QList<MatchCandidate> shortName = {party(nullptr, nullptr, nullptr, "AB")};
    EXPECT_FALSE(M::find(shortName, {}, {}, tpmText("AB"), {}));

    // 0.84 does not reach the threshold; 0.85 does.
    const QString base = QStringLiteral("abcdefghijklmnopqrstuvwxy"); // 25 letters: 4 edits -> 0.84
    const QString four = QStringLiteral("abcdefghijklmnopqrstu1234");
    EXPECT_NEAR(M::similarity(base, four), 0.84, 1e-9);
    const QList<MatchCandidate> near = {MatchCandidate{{}, {}, {}, four}};
    EXPECT_FALSE(M::find(near, {}, {}, base, {}));
    const QString base20 = QStringLiteral("abcdefghijklmnopqrst"); // 20 letters: 3 edits -> 0.85
    const QList<MatchCandidate> close = {MatchCandidate{{}, {}, {}, QStringLiteral("abcdefghijklmnopq123")}};
    EXPECT_TRUE(M::find(close, {}, {}, base20, {}));
}

TEST(ThirdPartyMatcher, EnterpriseDigits)
{
    EXPECT_EQ(M::enterpriseDigits(tpmText("BE 123.456.789")), QStringLiteral("0123456789"));
    EXPECT_EQ(M::enterpriseDigits(tpmText("123456789")), QStringLiteral("0123456789"));
    EXPECT_EQ(M::enterpriseDigits(tpmText("NL123456789B01")), QStringLiteral("12345678901"));
    EXPECT_EQ(M::enterpriseDigits(tpmText("FR123456789")), QStringLiteral("123456789"));
    EXPECT_EQ(M::enterpriseDigits(std::nullopt), QString());
}

} // namespace
