#pragma once
// The card of the user's own messenger picture, as the messenger provides it to the screens
// that show it (the account's security page).
#include <QString>

class QWidget;

namespace kv {

class ApiClient;

struct MessengerAvatarEntry {
    QWidget* (*card)(ApiClient& api, const QString& name, QWidget* parent);
};

} // namespace kv
