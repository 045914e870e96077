// The kit's label factory: a text from the service or the user is never read as markup, and
// each part of a look lands where the theme and the layouts read it, leaving the rest as QLabel
// has it.
#include <gtest/gtest.h>

#include <QLabel>
#include <QWidget>

#include <functional>
#include <memory>

#include "kit/controls/styled_label.h"
#include "theme/palette.h"
#include "theme/theme.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

TEST(StyledLabel, ATextThatLooksLikeMarkupIsShownAsItStands)
{
    const QString text = u"<b>Dupont</b> & <i>fils</i>"_s;
    for (QLabel* made : {styledLabel(text, TextStyle::bodyMedium), styledLabel(text, TextStyles::font(TextStyle::amount)),
                         textLabel(text)}) {
        std::unique_ptr<QLabel> label(made);
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        EXPECT_EQ(label->text(), text);
    }
}

// Each row: a look, and what the made label must show of it.
TEST(StyledLabel, EachPartOfALookIsAppliedAndNoOther)
{
    QWidget parent;
    const QColor red(0xb9, 0x1c, 0x1c);
    const struct {
        const char* what;
        LabelLook look;
        std::function<bool(const QLabel&)> holds;
    } cases[] = {
        {"nothing asked: QLabel's own",
         {},
         [](const QLabel& l) {
             return l.objectName().isEmpty() && !l.wordWrap() && l.property("kvTone").isNull()
                    && l.styleSheet().isEmpty() && l.textInteractionFlags() == QLabel().textInteractionFlags()
                    && l.maximumWidth() == QWIDGETSIZE_MAX && !l.parent();
         }},
        {"a name", {.name = u"partyName"_s}, [](const QLabel& l) { return l.objectName() == u"partyName"; }},
        {"wrapped", {.wrap = true}, [](const QLabel& l) { return l.wordWrap(); }},
        {"selectable", {.selectable = true},
         [](const QLabel& l) { return l.textInteractionFlags().testFlag(Qt::TextSelectableByMouse); }},
        {"a tone the theme draws", {.tone = TextTone::muted},
         [](const QLabel& l) { return l.property("kvTone").toString() == u"muted" && l.styleSheet().isEmpty(); }},
        {"a colour of its own", {.colour = red},
         [&](const QLabel& l) { return l.styleSheet().contains(red.name(), Qt::CaseInsensitive); }},
        {"a weight in place of the style's, at the style's size", {.weight = QFont::Bold},
         [](const QLabel& l) {
             return l.font().weight() == QFont::Bold
                    && l.font().pixelSize() == TextStyles::font(TextStyle::labelMedium).pixelSize();
         }},
        {"aligned", {.align = Qt::AlignRight | Qt::AlignVCenter},
         [](const QLabel& l) { return l.alignment() == (Qt::AlignRight | Qt::AlignVCenter); }},
        {"a fixed width", {.width = 120}, [](const QLabel& l) { return l.minimumWidth() == 120 && l.maximumWidth() == 120; }},
        {"a parent", {.parent = &parent}, [&](const QLabel& l) { return l.parent() == &parent; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QLabel* made = styledLabel(u"Dupont"_s, TextStyle::labelMedium, c.look);
        EXPECT_TRUE(c.holds(*made));
        EXPECT_EQ(made->font().pixelSize(), TextStyles::font(TextStyle::labelMedium).pixelSize());
        if (!made->parent())
            delete made;
    }
}

// A label in the inherited font keeps every part of it it did not ask for.
TEST(StyledLabel, TheInheritedFontKeepsItsSizeWhenOnlyTheWeightIsAsked)
{
    QWidget parent;
    QFont big = parent.font();
    big.setPixelSize(21);
    parent.setFont(big);
    QLabel* label = textLabel(u"Dupont"_s, {.weight = QFont::DemiBold, .parent = &parent});
    EXPECT_EQ(label->font().weight(), QFont::DemiBold);
    EXPECT_EQ(label->font().pixelSize(), 21);
}

} // namespace

// A kit label remembers the heights its text takes at the widths a layout asks about: each row
// changes what a wrapped label shows, after its heights were asked, and the label must answer
// the heights a plain QLabel given the same change answers.
TEST(StyledLabel, AWrappedLabelsHeightsFollowEveryChangeOfWhatItShows)
{
    const QString text = u"Les pièces du trimestre, le relevé de mars et les factures d'achat demandées hier"_s;
    const struct {
        const char* what;
        std::function<void(QLabel&)> change;
    } cases[] = {
        {"a longer text", [&](QLabel& l) { l.setText(text + u" et encore celles d'avril, de mai et de juin"_s); }},
        {"a larger font",
         [](QLabel& l) {
             QFont font = l.font();
             font.setPixelSize(font.pixelSize() > 0 ? font.pixelSize() + 9 : 24);
             l.setFont(font);
         }},
        {"no wrapping", [](QLabel& l) { l.setWordWrap(false); }},
        {"a margin", [](QLabel& l) { l.setMargin(14); }},
        {"an indent", [](QLabel& l) { l.setIndent(40); }},
        {"contents margins", [](QLabel& l) { l.setContentsMargins(30, 9, 30, 9); }},
        {"a frame",
         [](QLabel& l) {
             l.setFrameStyle(QFrame::Box | QFrame::Plain);
             l.setLineWidth(6);
         }},
        {"a style sheet's padding and font",
         [](QLabel& l) { l.setStyleSheet(u"QLabel { padding: 12px 30px; font-size: 22px; }"_s); }},
    };
    const int widths[] = {120, 240, 400};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<QLabel> kit(textLabel(text, {.wrap = true}));
        QLabel plain(text);
        plain.setTextFormat(Qt::PlainText);
        plain.setWordWrap(true);
        for (const int width : widths)
            ASSERT_EQ(kit->heightForWidth(width), plain.heightForWidth(width)) << "before, at " << width;
        c.change(*kit);
        c.change(plain);
        for (const int width : widths)
            EXPECT_EQ(kit->heightForWidth(width), plain.heightForWidth(width)) << "at " << width;
    }
}
