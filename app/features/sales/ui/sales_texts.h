#pragma once
// Small helpers the sales screens share: amounts in the user's number format, captioned fields
// and the message bar.
#include <QColor>
#include <QString>
#include <QWidget>

#include "util/decimal.h"

class QLabel;

namespace kv::sales {

QString money(Decimal value);
// `field` under its caption, the box `width` wide when given, made inside `parent` when given.
QWidget* labelled(const QString& label, QWidget* field, int width = 0, QWidget* parent = nullptr);
// A short message at the bottom of `context`'s window: green for done, red for a failure.
void tell(QWidget* context, const QString& text, bool failure = false);

} // namespace kv::sales
