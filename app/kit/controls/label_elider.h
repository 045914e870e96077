#pragma once
// One-line labels in rows that share their width with badges and buttons: cut with an
// ellipsis to the width they get rather than clipped mid-letter, the whole text as tooltip.
class QLabel;

namespace kv {

// Keeps `label`'s current text cut to its width from now on; the label owns what does it.
void elideToWidth(QLabel* label);

} // namespace kv
