#pragma once
// How the file writers read a report cell as an amount and as a whole number (its text form
// is `textValueOf`). The texts "NaN" and "Infinity" (signed or not) and out-of-range texts such as
// "1e400" are unreadable, never non-finite values: no written cell can hold one. Whole
// numbers are written from their digits, never through a 64-bit cast, so a real number
// beyond the 64-bit range prints its own integer part.
#include <QString>

#include <functional>

#include "local_export/report/local_text.h"
#include "local_export/report/report.h"

namespace kv {

// Called by the writers between steps of their work (after a number of rows, a page, a
// sheet): the worker reports its progress there. Empty: nothing to call.
using WriterYield = std::function<void()>;
inline void pulse(const WriterYield& yield)
{
    if (yield)
        yield();
}

// An amount cell: a finite number as it is; a text read as a decimal number (point as the
// decimal mark, blanks around it, an exponent); 0 for anything unreadable, including the
// non-finite numbers and texts and the booleans.
double amountOf(const ReportValue& value);
double amountOf(const CellView& value);

// The digits of a cell's integer part. A number truncated toward zero; a text read as a whole
// number (sign and blanks allowed) and, when `decimalTexts` is set, then as a decimal number
// truncated ("12.7" 12). Anything unreadable gives "0".
QString wholeNumberText(const ReportValue& value, bool decimalTexts);
QString wholeNumberText(const CellView& value, bool decimalTexts);

} // namespace kv
