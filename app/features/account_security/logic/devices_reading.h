#pragma once
// How the devices page reads the service's answers: the new-device approval option, the
// devices, the sessions and the history rows, with the service's loose values (a boolean is
// true only when it holds true, a missing list is an empty one) settled once here.
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "util/json_text.h"

namespace kv {

struct DeviceOption {
    bool value = false;       // the switch: on when the firm imposes it, else the user's choice
    bool enforced = false;    // imposed by the firm: the switch cannot be moved
    QString enforcedBy;       // who imposes it
    bool effective = false;   // approval is in force
    std::int64_t trusted = 0; // trusted devices
    bool noTrusted = false;   // in force with no trusted device
    bool trustButton = false; // this computer is the application and not trusted yet
    bool browserNote = false; // this computer's entry is the web application
    bool asksCode = false;    // the identity question asks the authenticator's code too
};
DeviceOption deviceOption(const Json& answer);

struct DeviceRow {
    QString id;
    QString name;
    QString icon;
    QString country;  // for the flag (drawn only for two letters)
    QString subtitle; // place, address and last seen, the empty ones left out
    bool current = false;
    bool trusted = false;
    bool browser = false;
};
std::vector<DeviceRow> deviceRows(const Json& answer);

struct SessionRow {
    std::int64_t id = 0;
    QString title;
    bool current = false;
    std::optional<Json> signedIn; // the event that opened it, when it is an object
    QString lastUsed;             // "last_used_local", shown as sent
};
std::vector<SessionRow> sessionRows(const Json& answer);

// The icon of a device's "platform" (the globe for anything else).
QString deviceIcon(const QString& platform);
// The icon of a history row's "event", and whether it is painted in the warning red.
QString historyIcon(const Json& row);
bool historyAlarm(const Json& row);
// The history row's subtitle: time, device, place and address.
QString historySubtitle(const Json& row);

} // namespace kv
