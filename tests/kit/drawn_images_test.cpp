// Pictures drawn once for every row: kept within their ceiling however many looks a list meets.
#include <gtest/gtest.h>

#include <QImage>

#include "kit/controls/drawn_images.h"

using kv::DrawnImages;

namespace {

QImage square(int side)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Keys from outside (a country code, a category's name) can be many: the kept pictures stay
// within the ceiling, the latest are drawn once, and a picture larger than the whole ceiling
// is still drawn, each time.
TEST(DrawnImages, KeptPicturesStayWithinTheirCeilingAndTheLatestAreDrawnOnce)
{
    constexpr std::size_t ceiling = 64u << 10;
    DrawnImages drawn(ceiling);
    int draws = 0;
    auto get = [&](const QString& key, int side) {
        return drawn.get(key, [&] {
            ++draws;
            return square(side);
        });
    };
    for (int i = 0; i < 500; ++i) {
        EXPECT_EQ(get(QString::number(i), 32).width(), 32); // 4 KiB each
        ASSERT_LE(drawn.keptBytes(), ceiling) << "after " << i + 1 << " looks";
    }
    EXPECT_EQ(drawn.count(), 16);
    draws = 0;
    get(QStringLiteral("499"), 32);
    EXPECT_EQ(draws, 0) << "the latest look was drawn again";
    get(QStringLiteral("0"), 32);
    EXPECT_EQ(draws, 1) << "the oldest look was kept past the ceiling";

    draws = 0;
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(get(QStringLiteral("huge"), 256).width(), 256); // 256 KiB
    EXPECT_EQ(draws, 2);
    EXPECT_LE(drawn.keptBytes(), ceiling);

    // An empty picture (a code without a flag) still counts, so empty keys are bounded too.
    for (int i = 0; i < 1000; ++i)
        drawn.get(QStringLiteral("none") + QString::number(i), [] { return QImage(); });
    EXPECT_LE(drawn.count(), 64);
}

} // namespace
