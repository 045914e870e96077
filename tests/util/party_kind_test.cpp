/*
 * Runs a table of names and numbers through guessPartyKind and compares the kind, the reason key
 * and the explicit mark with the expected row. A second test pins down the name folding, which
 * decides how accented and lower-case names are matched.
 */
#include <gtest/gtest.h>

#include "util/party_kind.h"

using namespace kv;

namespace {

// Keeps a missing field (nullptr gives nullopt) apart from an empty one (""); the table has a row
// for both.
std::optional<QString> s(const char* text)
{
    return text ? std::optional<QString>(QString::fromUtf8(text)) : std::nullopt;
}

TEST(PartyKind, Rules)
{
    // The number rows mark the lower limits: a VAT number counts from 8 digits and an enterprise
    // number from 9, separators left out. So "1234567" with "12345678" is ignored and the name
    // decides.
    struct C {
        const char* name;
        const char* vat;
        const char* enterprise;
        bool natural;
        PartyKind kind;
        const char* reason;
    } cases[] = {
        {"Jean Dupont", "BE0123456789", nullptr, true, PartyKind::pro, "self_employed"},
        {"Jean Dupont", nullptr, nullptr, true, PartyKind::person, "marked"},
        {"Jean Dupont", "1234567", "12345678", false, PartyKind::person, "person_name"}, // too few digits
        {"Jean Dupont", "12345678", nullptr, false, PartyKind::pro, "number"},
        {"Jean Dupont", nullptr, "123.456.789", false, PartyKind::pro, "number"},
        {"Jean Dupont", nullptr, nullptr, false, PartyKind::person, "person_name"},
        {"jean dupont", nullptr, nullptr, false, PartyKind::person, "person_name"}, // folded to upper case
        {"Anne Marie De La Croix", nullptr, nullptr, false, PartyKind::pro, "unknown"},
        {"Dupont", nullptr, nullptr, false, PartyKind::pro, "unknown"},
        {"Seán O'Brien", nullptr, nullptr, false, PartyKind::person, "person_name"},
        {"Hélène D'Angelo-Rossi", nullptr, nullptr, false, PartyKind::person, "person_name"},
        {"Dupont SPRL", nullptr, nullptr, false, PartyKind::pro, "legal_form"},
        {"Dupont (S.A.)", nullptr, nullptr, false, PartyKind::person, "person_name"}, // S.A. falls apart
        {"Peeters/BVBA", nullptr, nullptr, false, PartyKind::pro, "legal_form"},
        {"Dupont & Fils", nullptr, nullptr, false, PartyKind::pro, "business_name"},
        {"Jean Dupont 2", nullptr, nullptr, false, PartyKind::pro, "business_name"},
        {"Quickmart Wavre", nullptr, nullptr, false, PartyKind::pro, "business_name"},
        {"Garages Martin", nullptr, nullptr, false, PartyKind::pro, "business_name"},
        {"Tom Kart", nullptr, nullptr, false, PartyKind::person, "person_name"}, // no keyword inside
        {"Marc Electricien", nullptr, nullptr, false, PartyKind::pro, "business_name"},
        {"Pierre Leblanc-Electricite", nullptr, nullptr, false, PartyKind::person, "person_name"},
        {"", nullptr, nullptr, false, PartyKind::pro, "unknown"},
        {nullptr, nullptr, nullptr, false, PartyKind::pro, "unknown"},
        {" . , ", nullptr, nullptr, false, PartyKind::pro, "unknown"},
    };
    for (const auto& c : cases) {
        // The arguments come in another order than the table's columns: enterprise number first,
        // then name, then VAT number.
        const auto g = guessPartyKind(s(c.enterprise), s(c.name), s(c.vat), c.natural);
        EXPECT_EQ(g.kind, c.kind) << (c.name ? c.name : "(none)");
        EXPECT_EQ(g.reasonKey, QStringLiteral("pk.reason.") + QString::fromLatin1(c.reason))
            << (c.name ? c.name : "(none)");
        // The mark is reported even when it does not decide: the first row is marked natural, yet
        // its VAT number makes it pro.
        EXPECT_EQ(g.explicitMark, c.natural) << (c.name ? c.name : "(none)");
    }
}

TEST(PartyKind, Fold)
{
    EXPECT_EQ(detail::foldName(QStringLiteral("Çà et là, Ýves Ñuñez")), QStringLiteral("CA ET LA, YVES NUNEZ"));
    // The ó becomes O, while Ł and ź are only upper-cased and keep their marks.
    EXPECT_EQ(detail::foldName(QStringLiteral("Łódź")), QStringLiteral("ŁODŹ")); // only the listed letters fold
}

} // namespace
