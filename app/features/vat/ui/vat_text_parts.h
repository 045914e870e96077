#pragma once
// The small texts the VAT screens are made of (their labels are the kit's `styledLabel`): the
// muted ink and an amount as the user's number format writes it.
#include <QColor>
#include <QFont>
#include <QString>

#include "kit/controls/styled_label.h"
#include "theme/theme.h"
#include "util/decimal.h"

class QLabel;

namespace kv {

QColor vatMutedInk();
QString vatAmountText(const Decimal& value, bool blankIfZero = false);

} // namespace kv
