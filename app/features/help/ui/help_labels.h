#pragma once
// The help's labels: plain text (what they show may come from the documentation site),
// wrapped, in a font and a colour of the theme.
#include <QColor>
#include <QFont>
#include <QLabel>

#include "theme/style_sheet.h"

namespace kv {

inline QLabel* helpLabel(const QString& text, const QString& name, const QFont& font, const QColor& colour,
                         QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font);
    setTextColour(label, colour);
    return label;
}

} // namespace kv
