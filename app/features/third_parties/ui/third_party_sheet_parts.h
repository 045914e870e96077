#pragma once
// Small parts the sheet and its tabs share: a plain-text label, an amount as the user's number
// format writes it, and a question shown over a view and awaited.
#include <QString>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include "util/decimal.h"

class QFont;
class QLabel;
class QWidget;

namespace kv {

class AlertDialog;

QString partyAmount(const Decimal& value, bool blankIfZero = false);
// Shows `dialog` over `over`'s window and answers its result; none when there is no window (the
// dialog is then dropped) or it was dismissed.
QCoro::Task<QVariant> askOver(QWidget* over, AlertDialog* dialog);

} // namespace kv
