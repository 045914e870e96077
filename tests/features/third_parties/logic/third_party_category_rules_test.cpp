// The category field's names and the names the dialogs accept.
#include <gtest/gtest.h>

#include "features/third_parties/logic/third_party_category_rules.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// The current name takes its sorted place when the list lacks it, as Delta does between beta and
// Gamma, and adds nothing when it is there. Names that differ only in case both stay.
TEST(CategoryChoices, SortedWithoutCaseTheCurrentOneIncluded)
{
    const auto categories = ThirdPartyCategory::listFromJson(
        Json::parse(R"({"data":[{"name":"beta"},{"name":"Alpha"},{"name":"alpha"},{"name":"Gamma"}]})"));
    EXPECT_EQ(categoryChoices(categories, u"Delta"_s),
              (QStringList{u"Alpha"_s, u"alpha"_s, u"beta"_s, u"Delta"_s, u"Gamma"_s}));
    EXPECT_EQ(categoryChoices(categories, u"beta"_s).size(), 4);
    EXPECT_EQ(categoryChoices({}, QString()), QStringList());
    EXPECT_FALSE(categoryChoices(categories, u"x"_s).contains(kNewCategoryValue));
}

// A blank name gives no value, while one that is too long is cut to the limit, not refused.
TEST(CategoryChoices, TypedNames)
{
    EXPECT_EQ(categoryName(u"  Grossistes "_s), u"Grossistes"_s);
    EXPECT_FALSE(categoryName(u"   "_s).has_value());
    EXPECT_EQ(categoryName(QString(70, u'x'))->size(), kCategoryNameLimit);
}

} // namespace
