#pragma once
// A temporary password as the team screen hands it on: the key menu's state for a member, what
// the service's answer leads to, and the text the "copy all" button puts on the clipboard.
#include <QDateTime>
#include <QString>

#include <optional>

#include "models/firm.h"

namespace kv::temp_password {

struct KeyMenu {
    bool refused = false;
    QString tooltip;
    QString reasonText; // empty unless refused
};
KeyMenu keyMenu(const FirmMember& member);

enum class Delivery { show, email };
QString deliveryValue(Delivery delivery);

// After the answer: a snack alone (the service mailed it), or the dialog, in its e-mail-failed
// look when the e-mail could not be sent.
struct Shown {
    bool dialog = false;
    bool emailFailed = false;
};
Shown shownFor(Delivery delivery, const GeneratedMemberPassword& answer);

// "mpw.copy_all_text" with the member's e-mail, the password, the web application's address
// and the expiry (empty when unknown) in the user's zone.
QString copyAllText(const QString& email, const QString& password, const QString& webApp,
                    const std::optional<QDateTime>& expiresAt, const QString& zone);
QString expiryText(const std::optional<QDateTime>& expiresAt, const QString& zone);

} // namespace kv::temp_password
