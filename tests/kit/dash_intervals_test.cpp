// The dashes of a drop frame along one contour (the imports' pattern: 10 long every 17).
#include <gtest/gtest.h>

#include "kit/controls/dashed_outline.h"

using namespace kv;

namespace {

using Dashes = QList<DashInterval>;

// Feeds dashIntervals a table of contour lengths and offsets with a fixed 10-long dash every 17,
// and compares the returned intervals one by one within a small tolerance.
TEST(DashIntervals, DashesOfTenEverySeventeenCutToTheContour)
{
    // Offsets move the pattern backwards along the contour. With offset 5 the first dash has 5
    // left, and the next starts at 17 - 5 = 12. Offset 39 is 2 * 17 + 5 and begins the same way.
    // Offset 13 lies in the gap, so the first dash starts at 17 - 13 = 4.
    const struct {
        const char* what;
        double length;
        double offset;
        Dashes expected;
    } cases[] = {
        {"offset 0, the contour ends in a gap", 50, 0, {{0, 10}, {17, 27}, {34, 44}}},
        {"offset inside a dash: its tail opens the contour, the last dash is cut",
         50,
         5,
         {{0, 5}, {12, 22}, {29, 39}, {46, 50}}},
        {"offset inside a gap: the dash behind the start is left out", 40, 13, {{4, 14}, {21, 31}, {38, 40}}},
        {"offset of a whole period is offset 0", 40, 17, {{0, 10}, {17, 27}, {34, 40}}},
        {"offset beyond a period counts modulo the period", 40, 39, {{0, 5}, {12, 22}, {29, 39}}},
        {"a length that is not a multiple of 17 cuts the last dash", 40, 0, {{0, 10}, {17, 27}, {34, 40}}},
        {"a contour shorter than a dash", 6, 0, {{0, 6}}},
        {"a contour shorter than a dash, offset in a dash", 6, 8, {{0, 2}}},
        {"a contour shorter than a dash, offset in a gap", 6, 12, {{5, 6}}},
        {"a contour that lies wholly in a gap", 3, 13, {}},
        {"an empty contour", 0, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Dashes got = dashIntervals(c.length, c.offset, 10, 17);
        // Must stop the case on a mismatch, because the loop indexes both lists with one counter.
        ASSERT_EQ(got.size(), c.expected.size());
        for (qsizetype i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].from, c.expected[i].from, 1e-9) << "dash " << i;
            EXPECT_NEAR(got[i].to, c.expected[i].to, 1e-9) << "dash " << i;
        }
    }
}

} // namespace
