// The dashboard's key-figure cards in their rows, and the shrinking of their amounts. With
// KV_SHOT_DIR set it also writes a sheet of them in a light and a dark theme.
#include <gtest/gtest.h>

#include <QDir>
#include <QVBoxLayout>

#include "features/dashboard/ui/kpi_card.h"
#include "support/screen_theme.h"
#include "support/wait.h"
#include "theme/palette.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

class KpiCardTest : public ::testing::Test {
protected:
    void SetUp() override { before = ThemeHub::instance().palette(); }
    void TearDown() override { ThemeHub::instance().setPalette(before); }
    Palette before;
};

TEST_F(KpiCardTest, RowLaysOutRowsOfEqualCells)
{
    QList<QWidget*> cards;
    for (int i = 0; i < 5; ++i)
        cards.append(new KpiCard(u"Label %1"_s.arg(i), u"1 234,56"_s, i == 1 ? u"caption"_s : QString()));
    KpiRow row(cards, 200, 8, 3);
    row.resize(908, row.heightForWidth(908));
    row.show();
    kvtest::drainEvents();
    EXPECT_EQ(row.columns(), 3);
    EXPECT_EQ(cards[3]->width(), cards[0]->width());
    EXPECT_EQ(cards[4]->width(), cards[1]->width());
    EXPECT_EQ(cards[3]->y(), cards[0]->height() + 8);
    // Every cell of a row takes the height of the tallest (the one with a caption).
    EXPECT_EQ(cards[0]->height(), cards[1]->height());
    EXPECT_GT(cards[1]->height(), cards[3]->height());
    EXPECT_EQ(row.heightForWidth(908), cards[0]->height() + 8 + cards[3]->height());
}

TEST_F(KpiCardTest, ValueShrinksToFitInsteadOfBeingCut)
{
    const QString value = u"1 234 567 890,12 EUR"_s;
    const QFont wide = KpiCard::valueFontFor(value, 2000);
    EXPECT_EQ(wide.pixelSize(), 22);
    const QFont narrow = KpiCard::valueFontFor(value, 80);
    EXPECT_LT(narrow.pixelSize(), 22);
    EXPECT_LE(QFontMetrics(narrow).horizontalAdvance(value), 80);
}

// Pictures for a look by eye; not an assertion of pixels.
TEST_F(KpiCardTest, Pictures)
{
    const QString dir = shotDir();
    if (dir.isEmpty())
        GTEST_SKIP() << "KV_SHOT_DIR not set";
    QDir().mkpath(dir);
    for (const QString& theme : {u"papier"_s, u"encre"_s}) {
        Palette pal;
        pal.roles = ThemeSpec::byId(theme);
        ThemeHub::instance().setPalette(pal);
        QWidget host;
        paintAsScreen(host, pal);
        auto* layout = new QVBoxLayout(&host);
        QList<QWidget*> cards;
        cards.append(new KpiCard(u"Chiffre d'affaires"_s, u"128 430,00 €"_s, u"+12 % sur un an"_s));
        cards.append(new KpiCard(u"Charges"_s, u"84 112,35 €"_s, {}, pal.error()));
        cards.append(new KpiCard(u"Résultat"_s, u"44 317,65 €"_s, {}, pal.success()));
        cards.append(new KpiCard(u"TVA due"_s, u"9 120,00 €"_s));
        cards.append(new KpiCard(u"Trésorerie"_s, u"1 234 567 890,12 €"_s));
        layout->addWidget(new KpiRow(cards, 200, 8, 3));
        host.resize(760, 300);
        host.show();
        kvtest::drainEvents();
        EXPECT_TRUE(kvtest::savePicture(host.grab(), dir + u"/kpi-cards-"_s + theme + u".png"_s));
    }
}

} // namespace
