// Theme quick button and language flag: what the menu checks, what its entries do, the swatch,
// and the flags standing for the languages. With KV_SHOT_DIR set it also writes pictures of
// the menu and of standard widgets there for a look by eye.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTableView>
#include <QVBoxLayout>
#include <QWidgetAction>

#include "kit/controls/buttons.h"
#include "kit/controls/theme_quick_button.h"
#include "kit/icons/language_flag.h"
#include "support/screen_theme.h"
#include "theme/theme.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;

namespace {

// The preferences object is a singleton shared by the whole process, so the fixture lends it a
// store of its own for each test. The tests that expect "system" at the start depend on this: a
// theme picked in one test must not show up in the next.
class QuickButtonTest : public ::testing::Test {
protected:
    void SetUp() override { prefs.init(&store); }
    // The store dies with the fixture while the singleton lives on, so it is detached here, before
    // the store is destroyed.
    void TearDown() override { prefs.init(nullptr); }

    // Returns the menu's rows in display order, headers included, so the tests can address them by
    // index. Actions that are not widget actions are skipped. A widget action holding another kind
    // of widget would enter as null, and the callers dereference the entries unchecked. The
    // pointers are good only as long as the menu is.
    std::vector<kv::ThemeMenuRow*> rows(QMenu* menu)
    {
        std::vector<kv::ThemeMenuRow*> out;
        for (QAction* a : menu->actions())
            if (auto* wa = qobject_cast<QWidgetAction*>(a))
                out.push_back(qobject_cast<kv::ThemeMenuRow*>(wa->defaultWidget()));
        return out;
    }

    kv::Preferences store;
    kv::AppPreferences& prefs = kv::AppPreferences::instance();
};

TEST_F(QuickButtonTest, MenuListsSystemLightDarkAndMore)
{
    kv::ThemeQuickButton button;
    QMenu* menu = button.buildMenu();
    const auto all = rows(menu);
    // 22 rows: "system" at 0, a header at 1, eight themes at 2 to 9, a header at 10, ten themes at
    // 11 to 20 and "_more" at 21. Adding a theme shifts the fixed indexes below as well as this
    // sum.
    ASSERT_EQ(all.size(), 1u + 1 + 8 + 1 + 10 + 1);
    EXPECT_EQ(all.front()->value(), u"system"_s);
    EXPECT_TRUE(all[1]->isHeader());
    EXPECT_EQ(all[2]->value(), u"papier"_s);
    EXPECT_EQ(all[2]->text(), u"Papier"_s);
    EXPECT_TRUE(all[10]->isHeader());
    EXPECT_EQ(all[11]->value(), u"encre"_s);
    EXPECT_EQ(all.back()->value(), u"_more"_s);
    EXPECT_GE(menu->minimumWidth(), 240);

    // "system" stored: only "follow system" is checked, though papier is what shows.
    EXPECT_TRUE(all.front()->checked());
    EXPECT_EQ(std::count_if(all.begin(), all.end(), [](auto* r) { return r->checked(); }), 1);
    delete menu;
}

TEST_F(QuickButtonTest, ChoosingSetsTheThemeAndMoreOnlyAsksForSettings)
{
    kv::ThemeQuickButton button;
    int more = 0;
    QObject::connect(&button, &kv::ThemeQuickButton::appearanceSettingsRequested, [&] { ++more; });
    button.choose(u"_more"_s);
    EXPECT_EQ(more, 1);
    EXPECT_EQ(prefs.current().themeId, u"system"_s);
    // The check on themeId would also pass if "system" had been written out; the missing key shows
    // that nothing was stored.
    EXPECT_FALSE(store.contains(u"kestravon.appearance.theme"_s));

    QMenu* menu = button.buildMenu();
    auto all = rows(menu);
    auto it = std::find_if(all.begin(), all.end(), [](auto* r) { return r->value() == u"aurore"_s; });
    ASSERT_NE(it, all.end());
    // Emitting the row's own signal stands in for a click, so this covers the wiring made by
    // buildMenu and not just choose().
    Q_EMIT(*it)->picked((*it)->value());
    EXPECT_EQ(prefs.current().themeId, u"aurore"_s);

    // The new choice is read from a freshly built menu, and the list is refilled because the
    // earlier pointers belong to the first one.
    QMenu* again = button.buildMenu();
    all = rows(again);
    EXPECT_FALSE(all.front()->checked());
    EXPECT_EQ(std::count_if(all.begin(), all.end(), [](auto* r) { return r->checked(); }), 1);
    delete again;
}

TEST(Swatch, PolaireIsWhiteAndBlueWithAGreyRim)
{
    QImage img(22, 22, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels; without this fill the corner check at the end would
    // mean nothing.
    img.fill(Qt::transparent);
    QPainter p(&img);
    kv::ThemeQuickButton::paintSwatch(p, QRectF(0, 0, 22, 22), kv::ThemeSpec::byId(u"polaire"_s));
    p.end();
    // The two samples lie on opposite sides of the centre (11, 11), one in each colour.
    EXPECT_EQ(img.pixelColor(6, 8), QColor(0xFF, 0xFF, 0xFF));
    EXPECT_EQ(img.pixelColor(15, 15), QColor(0x1D, 0x4E, 0xD8));
    const QColor rim = img.pixelColor(11, 0);
    // The swatch's blue has red 29 and blue 216, a gap of 187, so it fails this bound; the next
    // one rules out white, whose red is 255.
    EXPECT_LT(std::abs(rim.red() - rim.blue()), 24); // grey, not blue
    EXPECT_LT(rim.red(), 0xF0);
    EXPECT_EQ(img.pixelColor(0, 0).alpha(), 0); // a circle, corners stay clear
}

TEST(LanguageFlag, CountryOfALanguage)
{
    EXPECT_EQ(kv::LanguageFlag::countryFor(u"EN"_s), u"gb"_s);
    EXPECT_EQ(kv::LanguageFlag::countryFor(u"fr"_s), u"fr"_s);
    EXPECT_EQ(kv::LanguageFlag::countryFor(u"NL"_s), u"nl"_s);
    EXPECT_EQ(kv::LanguageFlag::countryFor(u"it"_s), u"it"_s);

    kv::LanguageFlag flag(u"EN"_s, 26);
    EXPECT_EQ(flag.country(), u"gb"_s);
    EXPECT_EQ(flag.size(), QSize(26, 17));
    // The grab can hold more pixels than 26 by 17 on a scaled display, so the middle is computed
    // from the image's own size.
    QImage img = flag.grab().toImage();
    // The Union Flag: red cross in the middle, blue in the corners' quarters.
    const QColor mid = img.pixelColor(img.width() / 2, img.height() / 2);
    EXPECT_GT(mid.red(), 150);
    EXPECT_LT(mid.blue(), 80);

    kv::LanguageFlag italy(u"it"_s, 18);
    QImage it = italy.grab().toImage();
    const QColor left = it.pixelColor(2, it.height() / 2);
    // Column 2 falls in the first of three bands, each 6 wide at width 18. White has equal green
    // and red, and red has less green, so only the green band passes.
    EXPECT_GT(left.green(), left.red()); // green band first
}

// Pictures for a look by eye; not an assertion of pixels.
TEST_F(QuickButtonTest, Shots)
{
    const QString dir = shotDir();
    if (dir.isEmpty())
        GTEST_SKIP() << "KV_SHOT_DIR not set";
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    QDir().mkpath(dir);
    for (const QString& id : {u"papier"_s, u"encre"_s}) {
        kv::AppPreferencesState state;
        state.themeId = id;
        // The preference is set along with the applied state, so that the menu built below checks
        // the theme being pictured.
        prefs.setThemeId(id);
        kv::applyTheme(*app, state, false);

        kv::ThemeQuickButton button;
        QMenu* menu = button.buildMenu();
        // The menu is never popped up, so it has to be given its size before the grab.
        menu->adjustSize();
        menu->ensurePolished();
        kvtest::savePicture(menu->grab(), dir + u"/theme-menu-%1.png"_s.arg(id));
        delete menu;

        QWidget window;
        window.setAutoFillBackground(true);
        window.resize(520, 420);
        auto* layout = new QVBoxLayout(&window);
        auto* row = new QHBoxLayout;
        auto* filled = new QPushButton(u"Enregistrer"_s);
        kv::setButtonVariant(filled, kv::ButtonVariant::Filled);
        auto* outlined = new QPushButton(u"Annuler"_s);
        auto* text = new QPushButton(u"Détails"_s);
        kv::setButtonVariant(text, kv::ButtonVariant::Text);
        auto* disabled = new QPushButton(u"Inactif"_s);
        disabled->setEnabled(false);
        row->addWidget(filled);
        row->addWidget(outlined);
        row->addWidget(text);
        row->addWidget(disabled);
        row->addWidget(new kv::ThemeQuickButton(20));
        row->addWidget(new kv::LanguageFlag(u"fr"_s, 22));
        row->addWidget(new kv::LanguageFlag(u"nl"_s, 22));
        row->addWidget(new kv::LanguageFlag(u"en"_s, 22));
        row->addWidget(new kv::LanguageFlag(u"de"_s, 22));
        // The row's widgets were created without a parent; joining the window's layout makes them
        // its children, so they are deleted with the window at the end of each pass.
        layout->addLayout(row);
        auto* edit = new QLineEdit;
        edit->setPlaceholderText(u"Rechercher un dossier"_s);
        layout->addWidget(edit);
        auto* filledEdit = new QLineEdit(u"BE0123.456.789"_s);
        layout->addWidget(filledEdit);
        auto* combo = new QComboBox;
        combo->addItems({u"Trimestriel"_s, u"Mensuel"_s});
        layout->addWidget(combo);
        auto* check = new QCheckBox(u"Garder hors ligne"_s);
        check->setChecked(true);
        layout->addWidget(check);
        layout->addWidget(new QCheckBox(u"Flou derrière les dialogues"_s));
        auto* tabs = new QTabBar;
        tabs->addTab(u"Écritures"_s);
        tabs->addTab(u"Documents"_s);
        tabs->addTab(u"TVA"_s);
        layout->addWidget(tabs);
        auto* table = new QTableView;
        // More rows than fit, so that the scroll bar shows.
        auto* model = new QStandardItemModel(12, 3, table);
        model->setHorizontalHeaderLabels({u"Date"_s, u"Libellé"_s, u"Montant"_s});
        for (int r = 0; r < 12; ++r)
            for (int c = 0; c < 3; ++c)
                model->setItem(r, c, new QStandardItem(c == 2 ? u"1 234,56"_s : u"Ligne %1"_s.arg(r + 1)));
        // A view does not take ownership of its model; the table was passed as the model's parent
        // for that reason.
        table->setModel(model);
        table->verticalHeader()->hide();
        layout->addWidget(table);
        window.show();
        // Pending events are handled before the grab, so that layout and styling have settled in
        // the picture.
        QCoreApplication::processEvents();
        kvtest::savePicture(window.grab(), dir + u"/theme-widgets-%1.png"_s.arg(id));
    }
    // The style sheet belongs to the application and would otherwise carry over to tests run later
    // in the same process.
    app->setStyleSheet(QString());
}

} // namespace
