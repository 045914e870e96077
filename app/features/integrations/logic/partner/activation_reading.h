#pragma once
// What the invitation group of a dossier linked to the sibling product shows of the service's
// activation record: its form, the step's pill, the dated lines, the buttons offered, and the
// send dialog's starting values and e-mail rule.
#include <QString>
#include <QStringList>

#include <optional>

#include "models/compliance_words.h"
#include "models/json_read.h"

namespace kv::partner {

// The tone of a step's pill.
CpTone activationTone(const QString& step);

struct ActivationReading {
    bool available = false;
    QString message; // the service's words (the unavailable row's sub text)
    QString step;    // "none" when absent
    QString pill;    // the service's label of the step, else the step
    bool activated = false;
    QString hintKey;   // "rqa.activated_hint", "rqa.hint" or empty
    QStringList lines; // sent, opened, account created, activated, valid until
    QString sendKey;   // "rqa.send", "rqa.resend", or empty when not offered
    bool canRevoke = false;
};

// The record as the group shows it; dates in `zone`.
ActivationReading readActivation(const Json& record, const QString& zone);
// The record that stands for a state that could not be read.
Json unreadableActivation(const QString& message);

struct InvitationStart {
    QString email;
    QString locale;
    int linkDays = 14;
};
InvitationStart invitationStart(const Json& record);

// The catalogue key of what is wrong with an address (trimmed first), none when it may be sent:
// exactly one "@", no blank, and a dot after it with a character on each side.
std::optional<QString> invitationEmailError(const QString& email);

} // namespace kv::partner
