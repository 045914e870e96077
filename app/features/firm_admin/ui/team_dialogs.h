#pragma once
// The dialogs of the firm's team screen: the member form, a member's dossiers, a dossier's
// members, the questions before a change, the refusal, and the temporary password shown once.
// None of them talks to the service; each answers what the user chose.
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

#include <qcoro/qcorotask.h>

#include "kit/navigation/navigator.h"
#include "models/firm.h"
#include "models/json_read.h"
#include "util/clock.h"

class QWidget;

namespace kv {

// The body of the add or the edit (the member absent when adding), or none when cancelled.
QCoro::Task<std::optional<Json>> askMember(QWidget* context, Firm firm, std::optional<FirmMember> member);

struct MemberCompaniesChoice {
    QString role;
    QStringList tokens;
};
QCoro::Task<std::optional<MemberCompaniesChoice>> askMemberCompanies(QWidget* context, Firm firm, FirmMember member);
// The "members" list of the dossier's PUT, or none.
QCoro::Task<std::optional<Json>> askCompanyMembers(QWidget* context, Firm firm, FirmCompany company);

struct TeamQuestion {
    DialogTone tone = DialogTone::neutral;
    QString icon;
    QString title; // none when empty
    QString body;
    QString note; // small muted text under the body; none when empty
    QString action;
    QString actionIcon;
    QString name;
    int width = 0; // the card's content at most this wide; 0: the kit's
};
QCoro::Task<bool> askTeamQuestion(QWidget* context, TeamQuestion question);

// A danger-toned notice with one "common.close" button; completes when closed.
QCoro::Task<void> showTeamNotice(QWidget* context, QString title, QString message, QString name);

struct TemporaryPasswordView {
    FirmMember member;
    QString password;
    std::optional<QDateTime> expiresAt;
    bool emailFailed = false;
    QString webApp;
    QString zone;
    // The clipboard's 60 s; the real timers when none.
    DebounceFactory timers;
};
// Closes only through "mpw.done": no click outside, no Escape.
QCoro::Task<void> showTemporaryPassword(QWidget* context, TemporaryPasswordView view);

} // namespace kv
