#pragma once
// Text cells of the CSV files the application writes for people to open in a spreadsheet.
// Texts that come from outside (a party's name, a label typed on an invoice) must not run as a
// formula there: a spreadsheet reads a cell beginning with =, +, -, @, a tab or a carriage
// return as one, so such a text is written with a leading apostrophe, which the spreadsheet
// takes as "this is text" and does not show. Dates and amounts are written by their callers,
// unquoted and untouched.
#include <QString>

namespace kv {

// The text as a spreadsheet should take it: with a leading apostrophe when it would begin a
// formula, unchanged otherwise.
QString spreadsheetSafeText(const QString& text);

// The text as one CSV field: made safe as above, then between double quotes with every inner
// double quote doubled ("" for an empty text).
QString csvTextField(const QString& text);

} // namespace kv
