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
