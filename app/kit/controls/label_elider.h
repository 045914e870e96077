#pragma once
// One-line labels in rows that share their width with badges and buttons: cut with an
// ellipsis to the width they get rather than clipped mid-letter, the whole text as tooltip.
class QLabel;
class QString;

namespace kv {

// Keeps `label`'s current text cut to its width from now on; the label owns what does it.
void elideToWidth(QLabel* label);
// Gives a label kept cut to its width a new whole text (a plain setText would be taken as the
// cut text).
void setElidedText(QLabel* label, const QString& text);

} // namespace kv
