#pragma once
// The cabinet's records as the panes read and send them: the anti-money-laundering file (its
// identity, owners and risk answers), the engagement letters and the mandates. Bodies are built
// key by key in the service's order; what a form cannot read is refused, never dropped.
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

#include "models/json_read.h"
#include "util/tone.h"

namespace kv {

// ---- anti-money-laundering file ---------------------------------------------------------------

const QStringList& amlNaturalPersonKeys(); // the seven identity keys of a person
const QStringList& amlLegalEntityKeys();   // the four of a company
const QStringList& amlControlTypes();      // "shares", "votes", "other_control", "senior_manager"

// "client_kind" of "file", "legal_entity" when absent.
QString amlClientKind(const Json& answer);

struct AmlRelation {
    QString purpose;
    QString verificationMethod;
    QString startedOn;
    QString endedOn;
    QString uboProofDate;
};
// The identity save: the kind, exactly that kind's identity keys (trimmed, empty as null), the
// relationship's five values likewise, and "mark_verified" only when asked.
Json amlIdentityBody(const QString& kind, const QMap<QString, QString>& identity, const AmlRelation& relation,
                     bool verified);
// An owner already held, sent back: "name" always, the others only when not null.
Json amlOwnerPayload(const Json& owner);

struct OwnerForm {
    QString name;
    QString birthDate;
    QString nationality;
    QString percentage;
    QString controlType;
};
// The fields of the owner form that do not read: a nationality that is not two letters, a
// percentage that is no number ("," as the decimal point). Empty fields are left out and fine.
QStringList ownerFormFaults(const OwnerForm& form);
// The new owner, or none when the name is blank (nothing is sent). Only for a form without
// faults.
std::optional<Json> ownerFromForm(const OwnerForm& form);
// "25 % · <control> · FR": the parts the owner holds.
QString amlOwnerSubtitle(const Json& owner);

// The missing items, each by the part after its last "." ("fd.aml.missing.<part>", the part
// itself when the catalogues lack it); empty when nothing is missing.
QString amlMissingLine(const Json& answer);
// red for "high", amber for "medium", green for any other level.
Tone amlLevelTone(const QString& level);
// Every listed factor in order, yes exactly when "risk_answers" holds true for it.
std::vector<std::pair<QString, bool>> amlRiskAnswers(const Json& answer);

// ---- engagement letters -----------------------------------------------------------------------

const QStringList& letterFieldKeys();
struct LetterReading {
    Json body;                  // the fields not empty, in order; "notice_months" a whole number
    bool noticeInvalid = false; // typed but not a whole number: the form refuses
};
LetterReading letterBody(const QMap<QString, QString>& fields);
// The statuses a letter may move to from `status`, in the menu's order.
QStringList letterTargets(const QString& status);
// "since <date> · signed on <date>", the parts the letter holds.
QString letterSubtitle(const Json& letter, const QString& language, const QString& zone);

// ---- mandates ---------------------------------------------------------------------------------

const QStringList& mandateKinds();
const QStringList& mandateStatuses();
struct MandateTexts {
    QString startsOn;
    QString endsOn;
    QString reference;
    QString notes;
};
// A new mandate sends its kind, a change its status (never the kind); then the four texts,
// trimmed, empty as null.
Json mandateBody(bool isNew, const QString& kind, const QString& status, const MandateTexts& texts);
// "<status> · since <date> · until <date> · <reference>", the parts the mandate holds.
QString mandateSubtitle(const Json& mandate, const QString& language, const QString& zone);

} // namespace kv
