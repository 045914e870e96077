#pragma once
// The figure a year-end closing is confirmed on. The closing cannot be undone, so the result it
// quotes is the whole year's, read for the closing itself, and a result that could not be read
// is shown as unknown rather than as a zero nobody computed.
#include "util/decimal.h"
#include "util/formats.h"

#include <QDate>
#include <QString>

#include <optional>

namespace kv::dashboard {

// "-" when the statements could not be loaded.
QString closingResultText(const std::optional<Decimal>& result, NumberFormatStyle style, const QString& language);

} // namespace kv::dashboard
