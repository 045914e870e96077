// The dossier's token: made from its text only on purpose, and usable wherever a text named the
// dossier before (keys of maps and sets, logs).
#include <gtest/gtest.h>

#include <QDebug>
#include <QHash>
#include <QSet>

#include <map>
#include <type_traits>
#include <unordered_set>

#include "models/dossier_token.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

// No other text turns into a dossier by itself, and the token never passes for a text.
static_assert(!std::is_convertible_v<QString, DossierToken>);
static_assert(!std::is_convertible_v<const char*, DossierToken>);
static_assert(!std::is_convertible_v<QStringView, DossierToken>);
static_assert(!std::is_convertible_v<DossierToken, QString>);
static_assert(std::is_constructible_v<DossierToken, QString>);

TEST(DossierToken, ComparesAndOrdersByItsExactText)
{
    EXPECT_EQ(DossierToken{u"ab"_s}, DossierToken{u"ab"_s});
    EXPECT_NE(DossierToken{u"ab"_s}, DossierToken{u"AB"_s});
    EXPECT_LT(DossierToken{u"AB"_s}, DossierToken{u"ab"_s});
    EXPECT_LT(DossierToken{u"a"_s}, DossierToken{u"ab"_s});
    EXPECT_TRUE(DossierToken{}.isEmpty());
    EXPECT_EQ(DossierToken{}, DossierToken{QString()});
    EXPECT_EQ(DossierToken{u"x"_s}.text(), u"x"_s);
}

TEST(DossierToken, KeysMapsAndSetsAsItsText)
{
    const DossierToken a{u"tok-a"_s};
    const DossierToken b{u"tok-b"_s};
    const DossierToken upper{u"TOK-A"_s};

    std::map<DossierToken, int> ordered{{b, 2}, {a, 1}, {upper, 3}};
    EXPECT_EQ(ordered.begin()->first, upper);
    EXPECT_EQ(ordered.at(DossierToken{u"tok-a"_s}), 1);

    QHash<DossierToken, int> hashed{{a, 1}, {b, 2}};
    EXPECT_EQ(hashed.value(DossierToken{u"tok-b"_s}), 2);
    EXPECT_FALSE(hashed.contains(upper));
    EXPECT_EQ(qHash(a, 7), qHash(a.text(), 7));

    const QSet<DossierToken> set{a, DossierToken{u"tok-a"_s}, b};
    EXPECT_EQ(set.size(), 2);
    const std::unordered_set<DossierToken> unordered{a, DossierToken{u"tok-a"_s}, upper};
    EXPECT_EQ(unordered.size(), 2u);
}

TEST(DossierToken, LogsShowItsTextAsTheTextDid)
{
    const QString text = u"AB \"12\""_s;
    QString asToken;
    QString asText;
    QDebug(&asToken) << DossierToken{text};
    QDebug(&asText) << text;
    EXPECT_EQ(asToken, asText);
    EXPECT_FALSE(asToken.isEmpty());
}

} // namespace
