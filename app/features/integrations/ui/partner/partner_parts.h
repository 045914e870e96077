#pragma once
// The pieces the sibling product's views share: a text in a style, a centred notice with its
// icon, a key-figure card, a section heading and the busy button of a request.
#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

#include "theme/theme.h"

class QLabel;
class QPushButton;

namespace kv::partner_ui {

// A centred column at most 480 wide: the icon (36, muted) over the text, centred and muted.
QWidget* notice(QStringView icon, const QString& message, QWidget* parent = nullptr);
// A card with its label, value on one line and an optional caption.
QWidget* kpi(const QString& label, const QString& value, const QString& caption = {}, QWidget* parent = nullptr);
// A rounded box of `colour` with a warning icon and the text, small.
QWidget* warningBox(const QString& name, const QString& message, const QColor& colour, QWidget* parent = nullptr);
// While busy the button's icon gives way to a small ring and it takes no press.
void showBusy(QPushButton* button, bool busy, const QIcon& icon);

} // namespace kv::partner_ui
