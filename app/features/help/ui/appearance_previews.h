#pragma once
// The appearance page's live samples: what a density, the contrast, the grid mode, the amount
// size and the content width look like on bookkeeping content, built from the newest state and
// the theme in force, so that each follows a change at once.
#include <QWidget>

#include "util/app_preferences.h"

namespace kv::appearance_previews {

// The debit, credit and balance lines under the amount size's slider.
QWidget* amountLines(const AppPreferencesState& state, QWidget* parent = nullptr);
// A specimen, a muted line and two bars, drawn in the theme in force (high contrast or not).
QWidget* contrast(QWidget* parent = nullptr);
// The share of the window the page's column takes.
QWidget* contentWidth(const AppPreferencesState& state, int windowWidth, QWidget* parent = nullptr);
// A small ledger at the rows' height of the density in force; `narrow` drops the account column.
QWidget* density(const AppPreferencesState& state, bool narrow, QWidget* parent = nullptr);
// The grid mode's rows at its density and font size.
QWidget* grid(const AppPreferencesState& state, QWidget* parent = nullptr);

} // namespace kv::appearance_previews
