// The zones the picker keeps for what the user typed.
#include <gtest/gtest.h>

#include "features/compliance/logic/time_zone_filter.h"
#include "util/user_time.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// Runs zonesMatching over the full list from UserTime::available() and checks that letter case
// does not matter, that an empty query drops nothing, that an unknown word leaves nothing and that
// the zones kept are in ascending order.
TEST(TimeZoneFilter, CaseDoesNotMatterAndTheOrderStays)
{
    struct Case {
        QString query;
        QString kept;
        bool dropsOthers;
    };
    const Case cases[] = {
        {u"bru"_s, u"Europe/Brussels"_s, true},
        {u"PARIS"_s, u"Europe/Paris"_s, true},
        {u""_s, u"UTC"_s, false},
    };
    const QStringList& all = UserTime::available();
    for (const Case& c : cases) {
        const QStringList kept = zonesMatching(all, c.query);
        EXPECT_TRUE(kept.contains(c.kept)) << c.query.toStdString();
        // Both sides are booleans: "bru" must make the list shorter, the empty query must leave
        // its size as it was.
        EXPECT_EQ(kept.size() < all.size(), c.dropsOthers) << c.query.toStdString();
        QStringList sorted = kept;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(kept, sorted);
    }
    EXPECT_TRUE(zonesMatching(all, u"atlantis"_s).isEmpty());
}

} // namespace
