#pragma once
// A received picture shown large in a dialog: its name, a button that opens it outside and the
// picture fitted inside the window.
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

namespace kv {

QCoro::Task<void> showMessengerPicture(QWidget* context, QString name, QString url);

} // namespace kv
