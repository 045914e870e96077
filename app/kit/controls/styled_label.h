#pragma once
// A plain label in one of the theme's text styles, and the same with another weight: the
// small texts screens are made of.
#include <QFont>
#include <QString>

#include "theme/theme.h"

class QLabel;

namespace kv {

// Plain text (never read as markup), in `style`; without a parent until it is laid out.
QLabel* styledLabel(const QString& text, TextStyle style);
// `label` with its font's weight set to `weight`; answers it.
QLabel* weightedLabel(QLabel* label, QFont::Weight weight);

} // namespace kv
