// The select field's search folding, filtering, highlight moves and popup placement.
#include <gtest/gtest.h>

#include "kit/fields/select_field_model.h"

using namespace kv;

TEST(SelectModel, FoldingAndFiltering)
{
    EXPECT_EQ(selectfield::fold(QStringLiteral("École Primaire")), QStringLiteral("ecole primaire"));
    EXPECT_EQ(selectfield::fold(QStringLiteral("Œuvre")), QStringLiteral("œuvre"));
    EXPECT_EQ(selectfield::fold(QStringLiteral("Straße")), QStringLiteral("straße"));

    QList<SelectItem> items = {
        {QStringLiteral("a"), QStringLiteral("École primaire"), {}},
        {QStringLiteral("b"), QStringLiteral("œuvre"), {}},
        {QStringLiteral("be"), QString(), QString()}, // shown as a flag only: value searched
        {QStringLiteral("nl"), QStringLiteral("NL"), QStringLiteral("Pays-Bas")}, // explicit search label
        {QVariant(), QStringLiteral("Aucun"), {}},
    };
    SelectPanelModel m(items, QStringLiteral("zz"));
    EXPECT_EQ(m.highlight, -1);
    struct Case {
        const char* query;
        QList<int> want;
    };
    const Case cases[] = {
        {"ECOLE", {0}}, {"  école ", {0}},     {"oe", {}}, {"be", {2}},
        {"pays", {3}},  {"", {0, 1, 2, 3, 4}}, {"nl", {}}, // the search label replaces the shown text
    };
    for (const Case& c : cases) {
        m.setQuery(QString::fromUtf8(c.query));
        EXPECT_EQ(m.visible, c.want) << c.query;
        EXPECT_EQ(m.highlight, c.want.isEmpty() ? -1 : 0) << c.query;
    }
}

TEST(SelectModel, HighlightMovesWithoutWrapping)
{
    QList<SelectItem> items;
    for (int i = 0; i < 3; ++i)
        items.append({i, QString::number(i), {}});
    SelectPanelModel m(items, 1);
    EXPECT_EQ(m.highlight, 1);
    m.move(1);
    m.move(1);
    EXPECT_EQ(m.highlight, 2);
    m.move(-5);
    EXPECT_EQ(m.highlight, 0);
    SelectPanelModel none(items, 7);
    none.move(1);
    EXPECT_EQ(none.highlight, 0);
    EXPECT_EQ(selectfield::move(-1, 1, 0), -1);
}

TEST(SelectModel, PopupPlacement)
{
    const QSize window(1000, 700);
    // 20 items near the bottom, more room above: opens upwards, 6 above the field.
    auto up = selectfield::place(window, QRect(100, 600, 300, 36), 20, true);
    EXPECT_TRUE(up.upwards);
    EXPECT_EQ(up.rect.bottom() + 1, 600 - 6);
    EXPECT_EQ(up.rect.height(), 380);
    // 2 items with 100 points of room below: downwards, at least 120 high.
    auto down = selectfield::place(window, QRect(100, 550, 300, 36), 2, false);
    EXPECT_FALSE(down.upwards);
    EXPECT_EQ(down.maxHeight, 120);
    EXPECT_EQ(down.rect.top(), 586 + 6);
    // Narrow fields get 220; the right margin stays 8.
    auto narrow = selectfield::place(window, QRect(900, 100, 150, 36), 3, false);
    EXPECT_EQ(narrow.rect.width(), 220);
    EXPECT_EQ(narrow.rect.right() + 1, 1000 - 8);
}
