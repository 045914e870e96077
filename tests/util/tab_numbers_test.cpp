#include <gtest/gtest.h>

#include <set>

#include "util/tab_numbers.h"

using kv::tabIdOfNumber;
using kv::tabNumberOf;

// The numbers stored and linked before tabs had ids: each names the tab it named then, and the
// table turns back the same way.
TEST(TabNumbers, EachOldNumberNamesItsTabBothWays)
{
    const struct {
        int number;
        const char* id;
    } cases[] = {
        {0, "entries"},      {1, "documents"},      {2, "bank"},           {3, "invoice"},         {4, "misc"},
        {5, "journals"},     {6, "fixed_assets"},   {7, "balance"},        {8, "annual_accounts"}, {9, "vat"},
        {10, "exports"},     {11, "third_parties"}, {12, "quality"},       {13, "history"},        {14, "integrations"},
        {15, "peppol"},      {16, "settings"},      {17, "dashboard"},     {18, "drafts"},         {19, "messenger"},
        {20, "cloud"},       {21, "audit"},         {22, "inventory"},     {23, "payroll"},        {24, "compliance"},
        {25, "obligations"}, {26, "cabinet"},       {27, "data_security"}, {28, "graph"}};
    std::set<QString> ids;
    for (const auto& c : cases) {
        EXPECT_EQ(tabIdOfNumber(c.number), QString::fromLatin1(c.id)) << c.number;
        EXPECT_EQ(tabNumberOf(QString::fromLatin1(c.id)), c.number) << c.id;
        ids.insert(QString::fromLatin1(c.id));
    }
    EXPECT_EQ(ids.size(), std::size(cases));
    for (int unknown : {-1, 29, 1000})
        EXPECT_EQ(tabIdOfNumber(unknown), std::nullopt) << unknown;
    EXPECT_EQ(tabNumberOf(QStringLiteral("no_such_tab")), std::nullopt);
}
