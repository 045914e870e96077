#pragma once
// The small questions of the security screens: a code or a PIN in one centred field, a phone
// number or a password in a labelled one. Each closes with the entry trimmed, or with nothing
// when cancelled or dismissed; Enter confirms.
#include <QString>
#include <QWidget>

#include <optional>

#include <QCoro/QCoroTask>

class QLineEdit;

namespace kv {

class AlertDialog;

struct SecurityQuestion {
    QString name;  // object name of the dialog
    QString title; // translated
    QString help;  // translated
    QString label; // the field's label (text questions), translated
    bool masked = false;
    bool code = false; // a code or a PIN: centred, large, digits keyboard
    // Digits only, at most 8 (a PIN).
    bool pin = false;
    Qt::InputMethodHints hints = Qt::ImhNone;
};

QCoro::Task<std::optional<QString>> askSecurityQuestion(QWidget* context, SecurityQuestion question);

// The buttons of a dialog that asks for one field: a text cancel button (`cancelName`) and a
// filled one (`confirmName`, `confirmText`) that closes with the field's text trimmed, as
// Enter in the field does; the keyboard starts in the field.
void addFieldAnswers(AlertDialog* dialog, QLineEdit* field, const QString& cancelName, const QString& confirmName,
                     const QString& confirmText);

// The password, and the authenticator's code when `asksCode` (sent even when empty), before a
// change of the account's device rules; none when cancelled or dismissed.
struct IdentityAnswer {
    QString password; // as typed
    std::optional<QString> code;
};
QCoro::Task<std::optional<IdentityAnswer>> askIdentity(QWidget* context, QString name, QString title, QString help,
                                                       bool asksCode);

// A neutral question with a cancel and a filled confirm button; true only when confirmed.
QCoro::Task<bool> confirmSecurityAction(QWidget* context, QString name, QString title, QString text,
                                        QString confirmLabel, QString icon);

// Snacks in the window of `context`: done (green), a failure (the plain colours), a store that
// would not keep what it was given (red).
void securityDone(QWidget* context, const QString& text);
void securityFailed(QWidget* context, const QString& text);
void securitySaveFailed(QWidget* context);

} // namespace kv
