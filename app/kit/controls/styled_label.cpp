#include "kit/controls/styled_label.h"

#include <QLabel>

#include "theme/style_sheet.h"

namespace kv {

namespace {

QLabel* finished(QLabel* label, const LabelLook& look)
{
    if (look.weight)
        weightedLabel(label, *look.weight);
    if (look.pixels) {
        QFont font = label->font();
        font.setPixelSize(*look.pixels);
        label->setFont(font);
    }
    if (look.wrap)
        label->setWordWrap(true);
    if (look.selectable)
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (look.align)
        label->setAlignment(look.align);
    if (look.width > 0)
        label->setFixedWidth(look.width);
    if (!look.name.isEmpty())
        label->setObjectName(look.name);
    if (look.tone)
        setTextTone(label, *look.tone);
    if (look.colour)
        setTextColour(label, *look.colour);
    return label;
}

} // namespace

QLabel* textLabel(const QString& text, const LabelLook& look)
{
    auto* label = new QLabel(text, look.parent);
    label->setTextFormat(Qt::PlainText);
    return finished(label, look);
}

QLabel* styledLabel(const QString& text, const QFont& font, const LabelLook& look)
{
    auto* label = new QLabel(text, look.parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return finished(label, look);
}

QLabel* styledLabel(const QString& text, TextStyle style, const LabelLook& look)
{
    return styledLabel(text, TextStyles::font(style), look);
}

QLabel* weightedLabel(QLabel* label, QFont::Weight weight)
{
    QFont font = label->font();
    font.setWeight(weight);
    label->setFont(font);
    return label;
}

} // namespace kv
