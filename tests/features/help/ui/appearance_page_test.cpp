// The appearance page: each control sets its preference at once and the page follows, its
// narrow forms, what resetting keeps, the font pickers' specimens, the moves of the theme
// cards and the grid editor, and pictures in both themes.
#include <QDir>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QTest>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include "features/help/ui/appearance_page.h"
#include "kit/controls/kv_switch.h"
#include "kit/controls/segmented_control.h"
#include "security/panel_bridge.h"
#include "support/kept_colours.h"
#include "support/screen_theme.h"
#include "support/wait.h"
#include "theme/theme.h"
#include "theme/theme_catalogue.h"
#include "util/app_preferences.h"
#include "util/method_channel.h"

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

// The theme grid's filter: light leaves the follow-system card and every dark theme out, dark
// every light one, and all of them again shows the follow-system card first.
TEST_F(AppearancePageTest, TheThemeFilterShowsTheThemesOfItsKind)
{
    open(1440);
    const auto shown = [this] {
        QStringList ids;
        for (const QWidget* card : page->findChildren<QWidget*>())
            if (card->objectName().startsWith(u"themeCard_"_s))
                ids << card->objectName().mid(10);
        return ids;
    };
    QStringList light;
    QStringList dark;
    for (const ThemeSpec& theme : themeCatalogue())
        (theme.dark ? dark : light) << theme.id;
    ASSERT_FALSE(light.isEmpty());
    ASSERT_FALSE(dark.isEmpty());
    const struct {
        const char* what;
        int filter;
        QStringList cards;
    } cases[] = {
        {"light", 1, light},
        {"dark", 2, dark},
        {"all", 0, QStringList{u"system"_s} + light + dark},
    };
    for (const auto& c : cases) {
        Q_EMIT find<SegmentedControl>(u"themeFilter"_s)->changeRequested(QVariant(c.filter));
        settle();
        QStringList cards = shown();
        if (c.filter == 0) {
            EXPECT_EQ(cards.value(0), u"system"_s);
        }
        QStringList expected = c.cards;
        cards.sort();
        expected.sort();
        EXPECT_EQ(cards, expected) << c.what;
    }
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

// Three pairs of sections stand side by side from 760 points of their place (not of the
// window), one above the other below.
TEST_F(AppearancePageTest, PairsStandSideBySideFromTheirPlacesWidth)
{
    open(1000);
    const int besidePlace = 1000 - find<QWidget>(u"appearanceColumn"_s)->width();
    struct Case {
        int place;
        bool side;
    };
    for (const Case& c : {Case{759, false}, Case{760, true}, Case{1200, true}}) {
        page->resize(c.place + besidePlace, 900);
        settle();
        ASSERT_EQ(find<QWidget>(u"appearanceColumn"_s)->width(), c.place)
            << besidePlace << " min " << find<QWidget>(u"appearanceColumn"_s)->minimumSizeHint().width() << " page "
            << page->width();
        const std::pair<const char16_t*, const char16_t*> pairs[] = {
            {u"section_appearance_ui_font", u"section_appearance_mono_font"},
            {u"section_appearance_motion", u"section_appearance_sidebar"},
            {u"section_ap2_content_width", u"section_ap2_number_format"}};
        for (const auto& [first, second] : pairs) {
            const QWidget* a = find<QWidget>(QString::fromUtf16(first));
            const QWidget* b = find<QWidget>(QString::fromUtf16(second));
            ASSERT_TRUE(a && b);
            const QPoint at = b->mapTo(a->parentWidget(), QPoint(0, 0));
            EXPECT_EQ(at.y() == a->y(), c.side) << c.place;
            EXPECT_EQ(at.x() > a->x(), c.side) << c.place;
        }
    }
}

// The grid mode's editor follows the grid mode: out of reach while it is off. Its sample's
// rows follow the grid density and the font size; every sample follows the number format.
TEST_F(AppearancePageTest, TheSamplesFollowTheirSettings)
{
    open(1300);
    EXPECT_FALSE(find<QWidget>(u"gridEditor"_s)->isEnabled());
    prefs().setGridMode(true);
    settle();
    EXPECT_TRUE(find<QWidget>(u"gridEditor"_s)->isEnabled());
    struct Case {
        GridDensity density;
        double fontScale, gridFontScale;
        int rows; // five rows of the sample and its frame
    };
    for (const Case& c : {Case{GridDensity::compact, 1.0, 0.85, 5 * 24}, Case{GridDensity::normal, 1.3, 1.3, 5 * 51}}) {
        prefs().setGridDensity(c.density);
        prefs().setFontScale(c.fontScale);
        prefs().setGridFontScale(c.gridFontScale);
        settle();
        EXPECT_EQ(find<QWidget>(u"gridPreview"_s)->height(), c.rows + 2) << c.rows;
    }
    prefs().setFontScale(1.0);
    const struct {
        NumberFormatStyle style;
        QString balance;
    } formats[] = {{NumberFormatStyle::anglo, u"4,140.20"_s}, {NumberFormatStyle::continental, u"4.140,20"_s}};
    for (const auto& f : formats) {
        prefs().setNumberFormat(f.style);
        settle();
        const QList<QLabel*> values = find<QWidget>(u"amountPreview"_s)->findChildren<QLabel*>(u"amountPreviewValue"_s);
        ASSERT_EQ(values.size(), 3);
        EXPECT_EQ(values.back()->text(), f.balance);
    }
}

// Each picker's specimen is written in the chosen family when this machine has it, else in the
// base font (the choice is stored all the same); the interface's adds a line of letters.
TEST_F(AppearancePageTest, TheFontSpecimensShowTheChoiceInItsOwnFamily)
{
    struct Case {
        const char* what;
        bool mono;
        QString family;
        bool installed;
    };
    for (const Case& c : {Case{"an installed interface font", false, u"Lato"_s, true},
                          Case{"a missing interface font", false, u"Source Sans 3"_s, false},
                          Case{"the system's", false, u"system"_s, false},
                          Case{"an installed monospaced font", true, u"Fira Code"_s, true},
                          Case{"a missing monospaced font", true, u"Roboto Mono"_s, false}}) {
        SCOPED_TRACE(c.what);
        if (c.mono)
            prefs().setMonoFontFamily(c.family);
        else
            prefs().setUiFontFamily(c.family);
        open(1440);
        EXPECT_EQ(c.mono ? prefs().current().monoFontFamily : prefs().current().uiFontFamily, c.family);
        QWidget* specimen = find<QWidget>(c.mono ? u"monoFontSpecimen"_s : u"uiFontSpecimen"_s);
        ASSERT_NE(specimen, nullptr);
        const QFont shown = specimen->findChild<QLabel*>(u"fontSpecimenText"_s)->font();
        const QString base = TextStyles::font(TextStyle::bodyMedium).family();
        EXPECT_EQ(shown.family(), c.installed ? c.family : base);
        EXPECT_EQ(shown.pixelSize(), c.mono ? 15 : 16);
        EXPECT_EQ(specimen->findChild<QLabel*>(u"fontSpecimenLetters"_s) != nullptr, !c.mono);
        delete page;
        page = nullptr;
        prefs().resetAll();
        prefs().setReduceMotion(true);
    }
}

// A change of the grid mode fades the grid editor to its new opacity, and a new choice of theme
// moves the chosen card's frame to its selected look; under reduced motion both at once.
TEST_F(AppearancePageTest, TheGridEditorAndTheChosenCardMoveToTheirNewLook)
{
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced motion" : "motion");
        useTheme(u"papier"_s, reduced);
        open(1440);
        prefs().setGridMode(true);
        settle();
        QWidget* editor = find<QWidget>(u"gridEditor"_s);
        ASSERT_NE(editor, nullptr);
        EXPECT_TRUE(editor->isEnabled());
        auto* fade = find<QVariantAnimation>(u"gridEditorFade"_s);
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(editor->graphicsEffect());
        ASSERT_NE(effect, nullptr);
        if (reduced) {
            EXPECT_EQ(fade, nullptr);
        } else {
            ASSERT_NE(fade, nullptr);
            EXPECT_LT(effect->opacity(), 1.0);
            ASSERT_TRUE(kvtest::runUntil([&] { return find<QVariantAnimation>(u"gridEditorFade"_s) == nullptr; }));
        }
        // Whole again: no effect left drawing it.
        EXPECT_FALSE(effect->isEnabled());

        QTest::mouseClick(find<QWidget>(u"themeCard_encre"_s), Qt::LeftButton);
        settle();
        QWidget* chosen = find<QWidget>(u"themeCard_encre"_s);
        ASSERT_NE(chosen, nullptr);
        const auto moving = [](QWidget* card) {
            auto* look = card->findChild<QVariantAnimation*>();
            return look && look->state() == QAbstractAnimation::Running;
        };
        EXPECT_EQ(moving(chosen), !reduced);
        EXPECT_FALSE(moving(find<QWidget>(u"themeCard_ocean"_s))) << "a card whose state stayed does not move";
        delete page;
        page = nullptr;
        prefs().resetAll();
        useTheme(u"papier"_s);
    }
}

// The menu-bar panel's section shows only once the host says it is supported and whether it is
// on; the switch then shows what the host answers, not what was asked.
TEST_F(AppearancePageTest, TheMenuBarSectionFollowsTheHost)
{
    ChannelMessenger messenger;
    MethodChannel host(&messenger, ChannelSide::Host, u"kestravon/panel"_s);
    std::map<QString, ChannelResult> answers;
    host.setMethodCallHandler(MethodChannel::SyncHandler([&](MethodCall call) {
        const auto it = answers.find(call.method);
        return it == answers.end() ? ChannelResult::notImplemented() : it->second;
    }));
    QxPanelBridge::instance().attach(&messenger);
    struct Case {
        std::optional<bool> supported, enabled;
        bool shown;
    };
    for (const Case& c : {Case{true, true, true}, Case{false, true, false}, Case{true, std::nullopt, false},
                          Case{std::nullopt, std::nullopt, false}}) {
        answers.clear();
        if (c.supported)
            answers[u"isSupported"_s] = ChannelResult::success(*c.supported);
        if (c.enabled)
            answers[u"getEnabled"_s] = ChannelResult::success(*c.enabled);
        open(1300);
        ASSERT_TRUE(kvtest::runUntil([&] { return !c.shown || page->panelEnabled().has_value(); }));
        settle();
        EXPECT_EQ(find<QWidget>(u"section_appearance_menubar"_s) != nullptr, c.shown);
        if (c.shown) {
            // The host keeps it on whatever was asked.
            answers[u"setEnabled"_s] = ChannelResult::success(true);
            QTest::mouseClick(find<KvSwitch>(u"menuBarPanel"_s), Qt::LeftButton);
            settle();
            ASSERT_TRUE(kvtest::runUntil([&] { return find<KvSwitch>(u"menuBarPanel"_s) != nullptr; }));
            EXPECT_TRUE(find<KvSwitch>(u"menuBarPanel"_s)->value());
        }
        delete page;
        page = nullptr;
    }
    QxPanelBridge::instance().attach(nullptr);
}

// A theme that comes without a change of the page's choices (the desktop's light or dark
// following) leaves no colour of the former theme on the page.
TEST_F(AppearancePageTest, AThemeComingFromOutsideLeavesNoColourOfTheFormerTheme)
{
    open(1440);
    const kv::Palette former = kv::Palette::current();
    useTheme(u"encre"_s);
    settle();
    EXPECT_EQ(kvtest::keptColours(page, former), QStringList());
    if (const QString dir = shotDir(); !dir.isEmpty()) {
        QDir().mkpath(dir);
        kvtest::savePicture(page->grab(), dir + u"/appearance-papier-then-encre.png"_s);
    }
    useTheme(u"papier"_s);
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
            kvtest::savePicture(page->grab(), shotDir() + u"/appearance_%1_%2.png"_s.arg(width).arg(theme));
            // The whole column, every section and sample, beyond what the window shows.
            QWidget* content = page->findChild<QWidget*>(u"appearanceContent"_s);
            ASSERT_NE(content, nullptr);
            kvtest::savePicture(content->grab(), shotDir() + u"/appearance_%1_%2_whole.png"_s.arg(width).arg(theme));
            delete page;
            page = nullptr;
        }
    }
}

} // namespace
