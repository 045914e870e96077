// The bookkeeping views' widgets: journal chip colours. With KV_SHOT_DIR set it also writes a
// sheet of them in a light and a dark theme.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "kit/controls/journal_chip.h"
#include "kit/controls/small_controls.h"
#include "support/screen_theme.h"
#include "support/wait.h"
#include "theme/palette.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

// Covers the journal chip in two ways: a table checks the look computed from journal type and
// account number, with no widget built, and a picture case paints actual chips under two themes.
// The picture case replaces the shared palette, so the fixture keeps a copy beforehand and puts it
// back afterwards, even when the case is skipped or fails.
class BooksWidgetsTest : public ::testing::Test {
protected:
    void SetUp() override { before = ThemeHub::instance().palette(); }
    void TearDown() override { ThemeHub::instance().setPalette(before); }
    Palette before;
};

TEST(JournalChipLook, ColourByTypeAndBank)
{
    struct C {
        const char* type;
        const char* number;
        quint32 want;
        // Whether a bank brand is expected with the colour.
        bool badge;
    } cases[] = {
        {"purchase", nullptr, 0xFFB45309, false},
        {"purchase_credit_note", nullptr, 0xFFB45309, false},
        {"sale", nullptr, 0xFF15803D, false},
        {"sale_credit_note", nullptr, 0xFF15803D, false},
        {"financial", nullptr, 0xFF0369A1, false},
        {"financial", "XX00 0000 0000 0000", 0xFF0369A1, false}, // no bank brand matches
        {"miscellaneous", nullptr, 0xFF7C3AED, false},
        {"sale", "BE68 4301 2345 6789", 0xFF15803D, false}, // only financial journals take a bank
    };
    for (const auto& c : cases) {
        // A null number is passed as an absent optional. Converting it directly would give an
        // optional that holds an empty string, which is a different input.
        const auto look =
            JournalChip::lookFor(QString::fromUtf8(c.type),
                                 c.number ? std::optional(QString::fromUtf8(c.number)) : std::nullopt, std::nullopt);
        EXPECT_EQ(look.argb, c.want) << c.type << " " << (c.number ? c.number : "");
        EXPECT_EQ(look.brand.has_value(), c.badge) << c.type;
    }
    // The account number that changed nothing on a sale journal finds a brand on a financial one.
    // The colour is compared with the brand's own, not a literal, so the test holds if that
    // brand's colour changes.
    const auto kbc = JournalChip::lookFor(u"financial"_s, u"BE68 4301 2345 6789"_s, std::nullopt);
    ASSERT_TRUE(kbc.brand.has_value());
    EXPECT_EQ(kbc.argb, kbc.brand->argb());
}

// Pictures for a look by eye; not an assertion of pixels.
TEST_F(BooksWidgetsTest, Pictures)
{
    const QString dir = shotDir();
    if (dir.isEmpty())
        GTEST_SKIP() << "KV_SHOT_DIR not set";
    QDir().mkpath(dir);
    for (const QString& theme : {u"papier"_s, u"encre"_s}) {
        Palette pal;
        pal.roles = ThemeSpec::byId(theme);
        // Set before the chips are built, so they start out with the theme being pictured.
        ThemeHub::instance().setPalette(pal);
        // Lives for one turn of the loop and takes its layout and chips with it, so no widget
        // carries over to the next theme.
        QWidget host;
        paintAsScreen(host, pal);
        auto* layout = new QVBoxLayout(&host);
        auto* top = new QHBoxLayout;
        top->addWidget(new JournalChip(u"ACH"_s, u"purchase"_s));
        top->addWidget(new JournalChip(u"VEN"_s, u"sale"_s));
        top->addWidget(new JournalChip(u"KBC"_s, u"financial"_s, u"BE68 4301 2345 6789"_s));
        top->addWidget(new JournalChip(u"OD"_s, u"misc"_s));
        top->addStretch(1);
        layout->addLayout(top);
        layout->addStretch(1);
        host.resize(760, 80);
        host.show();
        kvtest::drainEvents();
        EXPECT_TRUE(kvtest::savePicture(host.grab(), dir + u"/books-"_s + theme + u".png"_s));
    }
}

} // namespace
