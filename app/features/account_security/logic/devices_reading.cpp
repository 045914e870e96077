/*
 * Turns the service's JSON answers into the plain values the devices page draws, keeping no state
 * between calls. The option, device and session readers each fill a fresh struct from one answer,
 * while the history helpers work on a single row at a time. Fields are reached through the
 * tolerant readers of kv::eventfields, so a missing one ends as an empty text, false or zero
 * instead of an error.
 */
#include "features/account_security/logic/devices_reading.h"

#include <QStringList>

#include "features/account_security/logic/event_fields.h"
#include "features/account_security/logic/session_labels.h"
#include "models/json_read.h"

namespace kv {

using namespace Qt::StringLiterals;
using namespace kv::json;
using namespace kv::eventfields;

DeviceOption deviceOption(const Json& answer)
{
    const Json& security = objectAt(answer, "security");
    DeviceOption option;
    option.enforced = holdsTrue(security, "enforced");
    option.enforcedBy = text(security, "enforced_by");
    // The firm's rule wins over the user's choice: enforced true with enabled false still shows
    // the switch on.
    option.value = option.enforced || holdsTrue(security, "enabled");
    option.effective = holdsTrue(security, "effective");
    option.trusted = intOrNull_(field(security, "trusted_devices")).value_or(0);
    // An unreadable count became 0 above, so an option in force then also reports having no
    // trusted device.
    option.noTrusted = option.effective && option.trusted == 0;
    option.asksCode = holdsTrue(security, "totp_enabled");
    const QString current = text(answer, "current_device_id");
    for (const Json& device : listAt(answer, "devices")) {
        // Without a current id nothing may match, or a device that also lacks an id would pass for
        // this computer. Both flags then stay false.
        if (current.isEmpty() || text(device, "id") != current)
            continue;
        const QString kind = text(device, "kind");
        option.trustButton = kind == u"app" && !holdsTrue(device, "trusted");
        option.browserNote = kind == u"browser";
        break;
    }
    return option;
}

// "app" gets the globe here, whereas sessionIcon would answer "devices" for it; the test must
// therefore come first.
QString deviceIcon(const QString& platform) { return platform == u"app" ? u"language"_s : sessionIcon(platform); }

std::vector<DeviceRow> deviceRows(const Json& answer)
{
    std::vector<DeviceRow> rows;
    for (const Json& device : listAt(answer, "devices")) {
        DeviceRow row;
        row.id = text(device, "id");
        row.name = !absent(field(device, "name")) ? text(device, "name") : text(device, "label");
        row.icon = deviceIcon(text(device, "platform"));
        row.country = text(device, "country_code");
        row.current = holdsTrue(device, "current");
        row.trusted = holdsTrue(device, "trusted");
        row.browser = text(device, "kind") == u"browser";
        row.subtitle = joinNonEmpty({loginPlace(device), text(device, "last_ip"), text(device, "last_seen_local")});
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<SessionRow> sessionRows(const Json& answer)
{
    std::vector<SessionRow> rows;
    for (const Json& session : listAt(answer, "sessions")) {
        SessionRow row;
        row.id = intOrNull_(field(session, "id")).value_or(0);
        row.current = holdsTrue(session, "current");
        row.lastUsed = text(session, "last_used_local");
        // The pointer leads into the temporary list being looped over, so the row takes its own
        // copy of the event.
        if (const Json* event = field(session, "signed_in"); event && event->is_object())
            row.signedIn = *event;
        row.title = row.signedIn ? sessionTitle(*row.signedIn, text(session, "name")) : text(session, "name");
        rows.push_back(std::move(row));
    }
    return rows;
}

QString historyIcon(const Json& row)
{
    const QString event = text(row, "event");
    if (event == u"login")
        return u"login"_s;
    if (event == u"approved")
        return u"check_circle"_s;
    if (event == u"denied" || event == u"login_failed")
        return u"gpp_bad"_s;
    if (event == u"expired")
        return u"timer_off"_s;
    return u"hourglass_empty"_s;
}

bool historyAlarm(const Json& row)
{
    const Json* success = field(row, "success");
    // A missing or non-boolean "success" raises no alarm; it takes an explicit false or the event
    // "denied".
    return text(row, "event") == u"denied" || (success && success->is_boolean() && !success->get<bool>());
}

QString historySubtitle(const Json& row)
{
    return joinNonEmpty({text(row, "time_local"), text(row, "device_label"), loginPlace(row), text(row, "ip")});
}

} // namespace kv
