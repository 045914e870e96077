// The kit's icons: every name the code draws is a glyph of the Material Icons font, and an icon
// fills its box, centred, in the colour of its role, in light and dark themes.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPainter>

#include <iterator>

#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "support/screen_theme.h"
#include "support/wait.h"
#include "theme/palette.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

// Draws icons into images and pixmaps and reads the pixels back to judge their colour, position
// and opacity. Themes are switched through the one shared ThemeHub, so tests that change the theme
// run on this fixture, which saves the palette before each test and restores it afterwards. The
// other tests draw in black or only look up names, and need no fixture. The pixel helpers do the
// measuring: one finds the bounds of what is drawn, the other counts solid pixels and reports
// their colour.
class IconTest : public ::testing::Test {
protected:
    void SetUp() override { before = ThemeHub::instance().palette(); }
    void TearDown() override { ThemeHub::instance().setPalette(before); }
    static void useTheme(const QString& id)
    {
        // Starts from the current palette and replaces only its roles, so whatever else the
        // palette holds stays as it was.
        Palette palette = ThemeHub::instance().palette();
        palette.roles = ThemeSpec::byId(id);
        ThemeHub::instance().setPalette(palette);
    }
    Palette before;
};

QImage blank(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    // A new QImage has undefined contents, and the helpers below would count leftover alpha as
    // drawing.
    image.fill(Qt::transparent);
    return image;
}

// The box of the pixels drawn at least half opaque.
QRect inkedBox(const QImage& image)
{
    // Starts empty; uniting with an empty rectangle gives the other one, so an image with no pixel
    // at alpha 128 or more yields an empty box. QRect's right and bottom are the last pixels
    // inside, not one past them.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) >= 128)
                box |= QRect(x, y, 1, 1);
    return box;
}

// Only fully opaque pixels count, because the blended edge pixels do not carry the exact colour.
// The colour is that of the last such pixel in row order and is left untouched when there is none,
// so callers set it to 0 first.
int opaquePixels(const QImage& image, QRgb* colour = nullptr)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) == 255) {
                ++count;
                if (colour)
                    *colour = image.pixel(x, y);
            }
    return count;
}

} // namespace

TEST(IconNames, EveryNameTheCodeDrawsIsInTheFont)
{
    for (const QStringView name : icon::all)
        EXPECT_NE(iconCodepoint(name), 0) << name.toString().toStdString();
    // Zero is the answer for an unknown name, which is what gives the check above its meaning.
    EXPECT_EQ(iconCodepoint(u"no_such_icon"), 0);
}

TEST(IconNames, TheFontLoads) { EXPECT_TRUE(iconFontLoaded()); }

TEST_F(IconTest, DrawsInTheRoleColourOfTheThemeInForce)
{
    struct Case {
        const char* theme;
        PaletteRole role;
    };
    // Ink is asked for in both themes, so a colour kept from the first theme would show up in the
    // second.
    const Case cases[] = {{"papier", PaletteRole::ink},     {"papier", PaletteRole::accent},
                          {"papier", PaletteRole::error},   {"encre", PaletteRole::ink},
                          {"encre", PaletteRole::inkMuted}, {"encre", PaletteRole::success}};
    for (const Case& c : cases) {
        useTheme(QString::fromLatin1(c.theme));
        QImage image = blank(48, 48);
        QPainter painter(&image);
        drawIcon(painter, QRectF(0, 0, 48, 48), icon::settings, c.role);
        // Ends the painting before the pixels are read.
        painter.end();
        QRgb colour = 0;
        // Out of 48 x 48 = 2304 pixels. This also ensures that the colour compared next was really
        // read from the drawing.
        EXPECT_GT(opaquePixels(image, &colour), 300) << c.theme;
        EXPECT_EQ(QColor(colour), roleColour(Palette::current(), c.role)) << c.theme;
    }
}

TEST(Icon, FillsTheShorterSideOfItsBoxCentred)
{
    // The outlined square spans units 3 to 21 of the font's 24-unit grid.
    struct Case {
        QRectF box;
        QRect drawn;
    };
    // The icon's side is the box's shorter side, here 48, so one font unit is 2 pixels and the
    // square covers 6 up to 42, the last pixel being 41. In the 48 x 80 box at (10, 20) the 32
    // spare pixels of height are halved: top = 20 + 16 + 6 = 42 and left = 10 + 6 = 16.
    const Case cases[] = {
        {QRectF(0, 0, 48, 48), QRect(QPoint(6, 6), QPoint(41, 41))},
        {QRectF(10, 20, 48, 80), QRect(QPoint(16, 42), QPoint(51, 77))},
        {QRectF(0, 0, 24, 24), QRect(QPoint(3, 3), QPoint(20, 20))},
    };
    for (const Case& c : cases) {
        QImage image = blank(80, 120);
        QPainter painter(&image);
        drawIcon(painter, c.box, u"check_box_outline_blank", Qt::black);
        painter.end();
        const QRect drawn = inkedBox(image);
        // One pixel of play on each edge, since smoothing may move the half-opaque boundary.
        EXPECT_LE(std::abs(drawn.left() - c.drawn.left()), 1) << drawn.left();
        EXPECT_LE(std::abs(drawn.top() - c.drawn.top()), 1) << drawn.top();
        EXPECT_LE(std::abs(drawn.right() - c.drawn.right()), 1) << drawn.right();
        EXPECT_LE(std::abs(drawn.bottom() - c.drawn.bottom()), 1) << drawn.bottom();
    }
}

TEST_F(IconTest, QIconFollowsTheThemeAndFadesWhenDisabled)
{
    // Made once, before any theme is chosen, so the same QIcon has to pick up its colour each time
    // a pixmap is asked for.
    const QIcon icon = makeIcon(icon::search, PaletteRole::accent);
    for (const char* theme : {"papier", "encre"}) {
        useTheme(QString::fromLatin1(theme));
        QRgb colour = 0;
        const QImage normal = icon.pixmap(QSize(24, 24)).toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_GT(opaquePixels(normal, &colour), 20) << theme;
        EXPECT_EQ(QColor(colour), Palette::current().accent()) << theme;
        const QImage disabled =
            icon.pixmap(QSize(24, 24), QIcon::Disabled).toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(opaquePixels(disabled), 0) << theme;
        EXPECT_EQ(inkedBox(disabled).isEmpty(), true) << theme; // at most 38 % opaque
        // Counts the pixels that show the icon is faded and not missing: 38 % of 255 is about 97,
        // just above the 90 asked for and below the 128 that the box needs.
        int faint = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x)
                faint += qAlpha(disabled.pixel(x, y)) >= 90 ? 1 : 0;
        EXPECT_GT(faint, 20) << theme;
    }
}

// A label's icon drawn into its picture is drawn again in each theme chosen while the label
// lives, as the latest call asked for it: an icon replaced before the change does not come back.
TEST_F(IconTest, ALabelsIconIsDrawnAgainInEachThemeAsLastAskedFor)
{
    useTheme(u"papier"_s);
    QLabel label;
    setIconPixmap(&label, icon::search, PaletteRole::accent, 24);
    setIconPixmap(&label, icon::search, PaletteRole::error, 24);
    for (const char* theme : {"papier", "encre"}) {
        useTheme(QString::fromLatin1(theme));
        // Lets any work queued by the theme change run before the label's pixmap is read.
        kvtest::drainEvents();
        QRgb colour = 0;
        const QImage shown = label.pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_GT(opaquePixels(shown, &colour), 20) << theme;
        EXPECT_EQ(QColor(colour), Palette::current().error()) << theme;
    }
}

TEST(Icon, SharpOnHighDensityScreens)
{
    // The ratio is passed explicitly, so the result does not depend on the screen: 16 logical
    // pixels at 2.0 make 32 real ones.
    const QPixmap pixmap = makeIcon(icon::check, QColor(Qt::black)).pixmap(QSize(16, 16), 2.0);
    EXPECT_EQ(pixmap.size(), QSize(32, 32));
    EXPECT_EQ(pixmap.devicePixelRatio(), 2.0);
    EXPECT_GT(opaquePixels(pixmap.toImage().convertToFormat(QImage::Format_ARGB32)), 30);
}

#ifdef NDEBUG
// Builds with NDEBUG have no assertions, so an unknown name must leave the image untouched; the
// other branch expects the process to stop.
TEST(Icon, AnUnknownNameDrawsNothing)
{
    QImage image = blank(24, 24);
    QPainter painter(&image);
    drawIcon(painter, QRectF(0, 0, 24, 24), u"no_such_icon", Qt::black);
    painter.end();
    EXPECT_TRUE(inkedBox(image).isEmpty());
}
#else
TEST(IconDeathTest, AnUnknownNameIsAProgrammingError)
{
    // This style runs the test binary afresh for the child process instead of only forking, which
    // matters once other threads may exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            QImage image = blank(24, 24);
            QPainter painter(&image);
            drawIcon(painter, QRectF(0, 0, 24, 24), u"no_such_icon", Qt::black);
        },
        "icon name");
}
#endif

// With KV_SHOT_DIR set: every icon the code draws, at 24 and 48 pixels, in a light and a dark theme.
TEST_F(IconTest, Pictures)
{
    if (shotDir().isEmpty())
        GTEST_SKIP() << "KV_SHOT_DIR not set";
    QDir().mkpath(shotDir());
    const int count = int(std::size(icon::all));
    for (const char* theme : {"papier", "encre"}) {
        useTheme(QString::fromLatin1(theme));
        const Palette& pal = Palette::current();
        // Ten cells of 80 pixels per row, with the row count rounded up: 23 icons give (23 + 9) /
        // 10 = 3 rows.
        QImage sheet(10 * 80, ((count + 9) / 10) * 80, QImage::Format_ARGB32);
        sheet.fill(pal.background());
        QPainter painter(&sheet);
        for (int i = 0; i < count; ++i) {
            // Icon 23 lands in column 3 of row 2, at (240, 160).
            const QPointF at((i % 10) * 80, (i / 10) * 80);
            // Within a cell the large icon spans x 4 to 52 and the small one 54 to 78; the name
            // goes below both, from y 60.
            drawIcon(painter, QRectF(at + QPointF(4, 8), QSizeF(48, 48)), icon::all[i], PaletteRole::ink);
            drawIcon(painter, QRectF(at + QPointF(54, 8), QSizeF(24, 24)), icon::all[i], PaletteRole::accent);
            painter.setPen(pal.inkMuted());
            painter.setFont(QFont(painter.font().family(), 6));
            painter.drawText(QRectF(at + QPointF(0, 60), QSizeF(80, 16)), Qt::AlignCenter, icon::all[i].toString());
        }
        painter.end();
        kvtest::savePicture(sheet, shotDir() + u"/icons-"_s + QString::fromLatin1(theme) + u".png"_s);
    }
}
