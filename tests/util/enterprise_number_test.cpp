/*
 * Feeds raw texts and a fallback country to EnterpriseNumber::parse and compares the country and
 * grouped number that come back. A second test takes parsed values on to their two text forms, one
 * for reading and one without separators. The cases share no state, so a row can be added without
 * touching the others.
 */
#include <gtest/gtest.h>

#include "util/enterprise_number.h"

using kv::EnterpriseNumber;

namespace {

TEST(EnterpriseNumber, ParsesAndGroups)
{
    // The fallback counts only when the raw text brings no country of its own: "BE 0123.456.789"
    // with "FR" stays BE. A fallback that is empty or cut short, such as "B", ends as BE.
    struct C {
        const char* raw;
        const char* fallback;
        const char* country;
        const char* number;
    } cases[] = {
        {"0123456789", "BE", "BE", "0123.456.789"},
        {"123456789", "BE", "BE", "0123.456.789"},
        {"BE 0123.456.789", "FR", "BE", "0123.456.789"},
        {"el094014201", "BE", "GR", "094014201"},
        {"FR12345678901", "BE", "FR", "12 345 678 901"},
        {"FR 123 456 789 00012", "BE", "FR", "123 456 789 00012"},
        {"732 829 320", "fr ", "FR", "732 829 320"},
        {"NL12345678", "BE", "NL", "1234 5678"},
        {"LU-1234/5678", "BE", "LU", "1234 5678"},
        {"LU: 1234 5678", "BE", "LU", "1234 5678"},
        {"BE (0)468.561.072", "BE", "BE", "0468.561.072"},
        {"DE123456789", "BE", "DE", "123 456 789"},
        {"ABC", "BE", "BE", "ABC"},
        {"12345", "B", "BE", "12345"},
        {"BE12_34", "", "BE", "12_34"},
        {"", "", "BE", ""},
    };
    for (const auto& c : cases) {
        const auto n = EnterpriseNumber::parse(QString::fromLatin1(c.raw), QString::fromLatin1(c.fallback));
        EXPECT_EQ(n.country, QString::fromLatin1(c.country)) << c.raw;
        EXPECT_EQ(n.number, QString::fromLatin1(c.number)) << c.raw;
    }
}

TEST(EnterpriseNumber, DisplayAndCompactForms)
{
    // Nine Belgian digits gain a leading zero before grouping, so 123456789 shows as 0123.456.789,
    // and compact() drops only the separators.
    const auto be = EnterpriseNumber::parse(QStringLiteral("123456789"), QStringLiteral("BE"));
    EXPECT_EQ(be.display(), QStringLiteral("BE 0123.456.789"));
    EXPECT_EQ(be.compact(), QStringLiteral("BE0123456789"));
    const auto empty = EnterpriseNumber::parse(QString(), QString());
    EXPECT_EQ(empty.display(), QStringLiteral("BE"));
    EXPECT_EQ(empty.compact(), QStringLiteral("BE"));
    // A text with no digits stays as typed once cleaning leaves nothing.
    EXPECT_EQ(EnterpriseNumber::parse(QStringLiteral(" - "), QStringLiteral("BE")).number, QStringLiteral("-"));
}

} // namespace
