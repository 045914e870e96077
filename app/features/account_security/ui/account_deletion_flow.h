#pragma once
// Asking the service to delete the signed-in user's account: the deletion's status first (a
// request may already wait), then the dialog in which the user types the confirmation word,
// and what the service did: deleted at once (the client has already ended the session), or a
// request recorded. While the request runs the dialog holds its backdrop: its outcome is
// always told.
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include "util/json_text.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace kv {

class ApiClient;

struct AccountDeletionScope {
    bool demo = false;
    QString zone; // the user's time zone (empty: the system's)
};

QCoro::Task<void> showAccountDeletionFlow(QWidget* context, ApiClient& api, AccountDeletionScope scope);

} // namespace kv
