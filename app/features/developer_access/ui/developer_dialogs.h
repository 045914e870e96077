#pragma once
// The dialogs developer access shares: the yes/no question, the snack under the window and the
// dialog that shows a secret the service gives once (a token, a signing secret), which neither
// a click outside nor Escape closes and whose copy keeps the secret out of clipboard histories.
#include <QString>

#include <exception>
#include <optional>

#include <qcoro/qcorotask.h>

class QWidget;
class QVariant;

namespace kv {

class WideAlertDialog;

// A neutral question with a cancel and a filled confirm button in the error colour.
QCoro::Task<bool> askDeveloperQuestion(QWidget* context, QString name, QString title, QString text, QString confirm);

// Opens `dialog` over `context`'s window; answers its result, none when dismissed.
QCoro::Task<std::optional<QVariant>> runDeveloperDialog(QWidget* context, WideAlertDialog* dialog, QString name,
                                                        bool dismissible);

// Shows `secret` once; completes when "I have copied the value" closes it.
QCoro::Task<void> showSecretOnce(QWidget* context, QString title, QString hint, QString secret);

// The HTTP status of a service failure, none for any other failure.
std::optional<int> failureStatus(std::exception_ptr failure);

// A message under the window; `error`: in the error colour.
void developerSnack(QWidget* context, const QString& text, bool error = false);

} // namespace kv
