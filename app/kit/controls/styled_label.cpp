#include "kit/controls/styled_label.h"

#include <QLabel>

namespace kv {

QLabel* styledLabel(const QString& text, TextStyle style)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(TextStyles::font(style));
    return label;
}

QLabel* weightedLabel(QLabel* label, QFont::Weight weight)
{
    QFont font = label->font();
    font.setWeight(weight);
    label->setFont(font);
    return label;
}

} // namespace kv
