#pragma once
// The keyboard cursor of a list: an index into its rows, -1 for none.
#include <algorithm>

namespace kv {

// The cursor after a step over `rowCount` rows: from nowhere (-1) both directions land on the
// first row, and the ends hold. Unchanged when there is no row.
inline int movedCursor(int cursor, int step, int rowCount)
{
    if (rowCount <= 0)
        return cursor;
    return std::clamp(cursor + step, 0, rowCount - 1);
}

} // namespace kv
