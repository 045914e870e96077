#include "panel_index/index_text.h"

#include <gtest/gtest.h>

namespace {

using namespace kv::panel_index;

TEST(IndexText, theQueryIsMadeOfTheFirstEightWordsAsPrefixPhrases)
{
    struct Case {
        QString typed;
        std::optional<QString> query;
    };
    const QString nfd = QStringLiteral("e\u0301te\u0301"); // "été" decomposed
    const Case cases[] = {
        {QStringLiteral("l'été 2024"), QStringLiteral("\"l\"* \"été\"* \"2024\"*")},
        {nfd, QStringLiteral("\"été\"*")},
        {QStringLiteral("un deux trois quatre cinq six sept huit neuf dix"),
         QStringLiteral("\"un\"* \"deux\"* \"trois\"* \"quatre\"* \"cinq\"* \"six\"* \"sept\"* \"huit\"*")},
        {QStringLiteral("F2024/0012"), QStringLiteral("\"F2024\"* \"0012\"*")},
        {QStringLiteral("a-b_c.d\"e"), QStringLiteral("\"a\"* \"b\"* \"c\"* \"d\"* \"e\"*")},
        {QStringLiteral(" ' - / . _ \" "), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        EXPECT_EQ(matchQuery(c.typed), c.query);
    }
}

TEST(IndexText, aNumberIsMadeSearchableByItsParts)
{
    struct Case {
        std::optional<QString> number, searchable;
    };
    const Case cases[] = {
        {QStringLiteral("F2024/0012"), QStringLiteral("F2024/0012 F2024 0012")},
        {QStringLiteral("2024-001"), QStringLiteral("2024-001 2024 001")},
        {QStringLiteral("ABC123"), QStringLiteral("ABC123")},
        {QStringLiteral("A -- B"), QStringLiteral("A -- B A B")},
        {std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number.value_or(QStringLiteral("(none)")).toStdString());
        EXPECT_EQ(searchable(c.number), c.searchable);
    }
}

} // namespace
