// The appearance page: each control sets its preference at once and the page follows, its
// narrow forms, what resetting keeps, and pictures in both themes.
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include "features/help/ui/appearance_page.h"
#include "kit/controls/kv_switch.h"
#include "kit/controls/segmented_control.h"
#include "support/screen_theme.h"
#include "support/wait.h"
#include "util/app_preferences.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

class AppearancePageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        useTheme(u"papier"_s);
        prefs().resetAll();
        prefs().setReduceMotion(true);
    }
    void TearDown() override
    {
        delete page;
        prefs().resetAll();
    }
    static AppPreferences& prefs() { return AppPreferences::instance(); }

    void open(int width)
    {
        page = new AppearancePage(nullptr);
        page->resize(width, 900);
        page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page));
        settle();
    }
    void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    template <typename T>
    T* find(const QString& name) const
    {
        return page->findChild<T*>(name);
    }
    QPushButton* resetOf(const QString& section) const
    {
        QWidget* card = find<QWidget>(u"section_"_s + QString(section).replace(u'.', u'_'));
        return card ? card->findChild<QPushButton*>(u"reset"_s) : nullptr;
    }

    AppearancePage* page = nullptr;
};

TEST_F(AppearancePageTest, EachControlSetsItsPreferenceAndThePageFollows)
{
    open(1440);
    QPushButton* reset = resetOf(u"appearance.font_size"_s);
    ASSERT_TRUE(reset);
    EXPECT_FALSE(reset->isEnabled());           // at 100 %
    find<QSlider>(u"fontScale"_s)->setValue(5); // 0.85 + 5 steps
    settle();
    EXPECT_DOUBLE_EQ(prefs().current().fontScale, 1.1);
    EXPECT_EQ(find<QLabel>(u"fontScaleValue"_s)->text(), u"110 %"_s);
    reset = resetOf(u"appearance.font_size"_s);
    ASSERT_TRUE(reset->isEnabled());
    reset->click();
    settle();
    EXPECT_DOUBLE_EQ(prefs().current().fontScale, 1.0);

    Q_EMIT find<KvSwitch>(u"performance"_s)->toggleRequested(true);
    settle();
    EXPECT_TRUE(prefs().current().reduceMotion);
    EXPECT_FALSE(prefs().current().modalBlur);
    EXPECT_TRUE(find<KvSwitch>(u"performance"_s)->value());

    Q_EMIT find<SegmentedControl>(u"sidebar"_s)->changeRequested(QVariant(1));
    Q_EMIT find<SegmentedControl>(u"numberFormat"_s)->changeRequested(QVariant(int(NumberFormatStyle::anglo)));
    settle();
    EXPECT_EQ(prefs().current().sidebarCollapsed, true);
    EXPECT_TRUE(find<QLabel>(u"numberFormatPreview"_s)->text().contains(u"1,234,567.89"_s));
    Q_EMIT find<SegmentedControl>(u"sidebar"_s)->changeRequested(QVariant(0));
    settle();
    EXPECT_EQ(prefs().current().sidebarCollapsed, std::nullopt);

    find<QWidget>(u"themeCard_encre"_s)->findChild<QWidget*>(); // built
    QTest::mouseClick(find<QWidget>(u"themeCard_encre"_s), Qt::LeftButton);
    settle();
    EXPECT_EQ(prefs().current().themeId, u"encre"_s);
}

TEST_F(AppearancePageTest, ResettingEverythingKeepsTheTour)
{
    prefs().setTourState(TourState{TourStatus::later, 6, QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC)});
    prefs().setContentMaxWidth(ContentWidth::w1200);
    prefs().setNumberFormat(NumberFormatStyle::belgian);
    open(2000);
    EXPECT_EQ(find<QWidget>(u"appearanceColumn"_s)->width(), 1200);
    find<QPushButton>(u"appearanceResetAll"_s)->click();
    settle();
    EXPECT_EQ(prefs().current().contentMaxWidth, ContentWidth::unlimited);
    EXPECT_EQ(prefs().current().numberFormat, NumberFormatStyle::language);
    EXPECT_EQ(prefs().current().tourState.step, 6);
    EXPECT_EQ(prefs().current().tourState.status, TourStatus::later);
}

TEST_F(AppearancePageTest, NarrowWindowsShrinkTheResetButtonsAndStackControls)
{
    const struct {
        int width;
        bool labelled; // the reset button shows its text
    } cases[] = {{650, true}, {590, false}};
    for (const auto& c : cases) {
        open(c.width);
        QPushButton* reset = resetOf(u"appearance.font_size"_s);
        ASSERT_TRUE(reset) << c.width;
        EXPECT_EQ(!reset->text().isEmpty(), c.labelled) << c.width;
        const QWidget* filter = find<QWidget>(u"themeFilter"_s);
        const QWidget* card = find<QWidget>(u"section_appearance_theme"_s);
        // Under the title, as wide as the card's inside.
        EXPECT_GT(filter->mapTo(card, QPoint(0, 0)).y(), 40) << c.width;
        delete page;
        page = nullptr;
    }
}

TEST_F(AppearancePageTest, Pictures)
{
    if (shotDir().isEmpty())
        GTEST_SKIP() << "KV_SHOT_DIR not set";
    QDir().mkpath(shotDir());
    for (const QString& theme : {u"papier"_s, u"encre"_s}) {
        useTheme(theme);
        for (const int width : {1440, 650}) {
            open(width);
            page->resize(width, 1400);
            settle();
            page->grab().save(shotDir() + u"/appearance_%1_%2.png"_s.arg(width).arg(theme));
            delete page;
            page = nullptr;
        }
    }
}

} // namespace
