#pragma once
// The kit's label factory: a plain label (never read as markup) in one of the theme's text
// styles, a font of its own or the font it inherits, with what screens most often add to it (a
// name, wrapping, selection, a tone or colour, a weight, an alignment, a fixed width). The small texts
// screens are made of come from here, not from a helper of the screen's own.
#include <QColor>
#include <QFont>
#include <QString>

#include <optional>

#include "kit/controls/kit_style.h"
#include "theme/theme.h"

class QLabel;
class QWidget;

namespace kv {

// What a label has beyond its text and font; each part left unset keeps QLabel's own.
struct LabelLook {
    QString name; // its object name
    bool wrap = false;
    // Its text can be selected with the mouse (and copied).
    bool selectable = false;
    // Its text's colour: a tone the theme's style sheet draws (it follows theme changes), or a
    // colour of the label's own style sheet (it keeps the one it was given).
    std::optional<TextTone> tone;
    std::optional<QColor> colour;
    // The font's weight in place of the style's (or the inherited one's).
    std::optional<QFont::Weight> weight;
    // The font's size in pixels in place of the style's (or the inherited one's).
    std::optional<int> pixels;
    Qt::Alignment align = {};
    int width = 0; // a fixed width; 0: none
    QWidget* parent = nullptr;
};

// In `style`; without a parent until it is laid out, unless the look names one.
QLabel* styledLabel(const QString& text, TextStyle style, const LabelLook& look = {});
// In `font`.
QLabel* styledLabel(const QString& text, const QFont& font, const LabelLook& look = {});
// In the font it inherits from where it is laid out (its weight set when the look has one).
QLabel* textLabel(const QString& text, const LabelLook& look = {});
// `label` with its font's weight set to `weight`; answers it.
QLabel* weightedLabel(QLabel* label, QFont::Weight weight);

} // namespace kv
