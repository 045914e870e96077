#pragma once
// The appearance page's live samples: what a density, the contrast, the grid mode, the amount
// size and the content width look like on bookkeeping content, built from the newest state and
// the theme in force, so that each follows a change at once.
#include <QFont>
#include <QWidget>

#include "util/app_preferences.h"

namespace kv::appearance_previews {

// `base` in `family` when that family is installed; "system" and a family this machine lacks
// keep `base` (the entry then shows in the default font, the choice is stored all the same).
QFont fontFor(const QString& family, QFont base, bool mono);
// The family an entry of a font picker is written in: itself when installed, else none.
QString shownFamily(const QString& family, bool mono);
// The specimen under a font picker: one line in the chosen family at the picker's size, and
// for the interface's picker a line of letters, figures and accents in it.
QWidget* fontSpecimen(const QString& family, bool mono, QWidget* parent = nullptr);
// The title, text, figures and hint under the general text size's slider.
QWidget* fontSizeLines(QWidget* parent = nullptr);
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
