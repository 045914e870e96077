#pragma once
// The screens the root view shows, reached through factories so that the frame does not
// depend on the screens' layer. The screens register themselves at start-up; a screen
// that has not registered shows a plain page naming it.
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "models/json_read.h"

namespace kv {

class ApiClient;
class DeviceOwnerCheck;

class HomeScreens {
public:
    using Factory = std::function<QWidget*(ApiClient&)>;

    static HomeScreens& instance();

    // Home screens chosen by the root view.
    Factory login;
    Factory passwordChange;
    Factory companies;
    // The start animation; it is placed in front of the home screen and finishes itself
    // (it is deleted once done, or closes when it emits QObject::destroyed).
    Factory splash;
    // Screens the link handlers push.
    std::function<QWidget*(ApiClient&, QString ticket)> ssoScreen;
    std::function<QWidget*(ApiClient&, std::optional<QString> company, std::optional<QString> name)> messengerInbox;
    std::function<QWidget*(ApiClient&, QString company, std::optional<int> tab, std::optional<QString> search)> companyScreen;
    // The approval of another device's sign-in, pushed by the device session: the challenge's
    // token, the challenge as the poll delivered it (or none), and the device-owner check the
    // approval must pass.
    std::function<QWidget*(ApiClient&, QString token, std::optional<Json> challenge, DeviceOwnerCheck* ownerCheck)>
        approveLogin;

    // Builds a screen from its factory, or the placeholder page named `name` when none is set.
    static QWidget* build(const Factory& factory, ApiClient& api, const QString& name);
    // The plain page that stands for a screen not yet available.
    static QWidget* placeholder(const QString& name);
};

} // namespace kv
