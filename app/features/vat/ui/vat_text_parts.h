#pragma once
// The small texts the VAT screens are made of: a plain label in a text style, its weight, the
// muted ink and an amount as the user's number format writes it.
#include <QColor>
#include <QFont>
#include <QString>

#include "theme/theme.h"
#include "util/decimal.h"

class QLabel;

namespace kv {

QColor vatMutedInk();
QLabel* vatLabel(const QString& text, TextStyle style);
QLabel* vatWeighted(QLabel* label, QFont::Weight weight);
QString vatAmountText(const Decimal& value, bool blankIfZero = false);

} // namespace kv
