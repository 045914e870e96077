#pragma once
// What the e-mail dialog decides without a widget: which third parties are offered as
// contacts, the checks made before anything is sent, where the service's refusal shows, and
// the sentence that reports a sent mail.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "models/json_read.h"
#include "models/third_party.h"

namespace kv {
class ApiException;
class UserTime;
} // namespace kv

namespace kv::sendmail {

// The fields a message can stand under.
inline const QString kTo = QStringLiteral("to");
inline const QString kCc = QStringLiteral("cc");
inline const QString kSubject = QStringLiteral("subject");
inline const QString kMessage = QStringLiteral("message");

// The messages of the form: per field (translated or the service's own text) and the general
// one under the form.
struct FormErrors {
    std::map<QString, QString> fields;
    std::optional<QString> general;
    // The copies field must be shown (it holds a message).
    bool openCc = false;

    QString field(const QString& name) const
    {
        const auto it = fields.find(name);
        return it == fields.end() ? QString() : it->second;
    }
};

// The parties with an e-mail address, the first of each address (trimmed, letter case
// ignored) in the service's order, sorted by name without regard to case.
std::vector<ThirdParty> contactsFrom(const std::vector<ThirdParty>& parties);

// The checks before sending. `pendingOk`: every typed piece was an address (an invalid one
// already shows its own message, so "to" is not also reported missing).
struct SendCheck {
    FormErrors errors;
    bool proceed = false;
};
SendCheck checkBeforeSending(const QStringList& to, bool pendingOk, const QString& message, bool hasDocuments,
                             bool hasExport);

// Where a refusal of the service shows: 403 as "mail.error_forbidden"; field keys up to their
// first "." ("to.1" is the "to" field), other keys and a refusal without field errors as the
// general message.
FormErrors serverErrors(const ApiException& failure);

// The sentence of a sent mail. A link's expiry is read as an instant (UTC when it names no
// zone) and written as a date in the user's zone (`time`; Brussels without one), with the
// date pattern and locale of `language`.
QString successText(const Json& answer, qsizetype toCount, const UserTime* time, const QString& language);

} // namespace kv::sendmail
