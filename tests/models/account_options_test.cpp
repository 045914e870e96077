// The options the account picker offers for what was typed.
#include <gtest/gtest.h>

#include "models/account_options.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

Account account(std::int64_t id, const QString& number, const QString& label)
{
    Account a;
    a.id = id;
    a.number = number;
    a.label = label;
    return a;
}

std::vector<Account> chart()
{
    std::vector<Account> accounts{
        account(1, u"400000"_s, u"Clients"_s),        account(2, u"440000"_s, u"Fournisseurs"_s),
        account(3, u"610000"_s, u"Loyers"_s),         account(4, u"612000"_s, u"Énergie"_s),
        account(5, u"700000"_s, u"Ventes 61 pays"_s), account(6, u"550061"_s, u"Banque"_s),
    };
    // Adds ids 100 to 399 with numbers 900000 to 900299 and one shared label, so a search on that
    // label matches far more accounts than the limit of thirty.
    for (int i = 0; i < 300; ++i)
        accounts.push_back(account(100 + i, u"9%1"_s.arg(i, 5, 10, QChar(u'0')), u"Compte de réserve"_s));
    return accounts;
}

TEST(AccountOptions, NumberPrefixOrLabelWordAtMostThirty)
{
    const auto accounts = chart();
    struct C {
        QString typed;
        std::vector<std::int64_t> ids;
    } cases[] = {
        // The number must begin with the text; a label may hold it anywhere.
        {u"61"_s, {3, 4, 5}}, {u"ÉNER"_s, {4}}, {u"loy"_s, {3}}, {u"55006"_s, {6}}, {u"0061"_s, {}}, {u"zz"_s, {}},
    };
    // For "61", 610000 and 612000 begin with it and the label "Ventes 61 pays" holds it, while
    // 550061 only ends with it and stays out. "0061" sits inside 550061 and 900061 but begins
    // neither, so nothing matches.
    for (const auto& c : cases) {
        std::vector<std::int64_t> got;
        for (const auto& a : accountOptions(accounts, c.typed))
            got.push_back(a.id);
        EXPECT_EQ(got, c.ids) << c.typed.toStdString();
    }
    // Empty text filters nothing out: the list is cut to thirty and still starts at the chart's
    // first account. The size is asserted first so that front() is never called on an empty list.
    const auto none = accountOptions(accounts, QString());
    ASSERT_EQ(none.size(), 30u);
    EXPECT_EQ(none.front().id, 1);
    EXPECT_EQ(accountOptions(accounts, u"compte"_s).size(), 30u);
    EXPECT_EQ(accountOptions(accounts, u"compte"_s).front().id, 100);
}

TEST(AccountOptions, FieldText)
{
    EXPECT_EQ(accountFieldText(account(1, u"604000"_s, u"Achats"_s)), u"604000  Achats"_s);
}

} // namespace
