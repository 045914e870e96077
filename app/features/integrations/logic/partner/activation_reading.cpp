/*
 * Reads an invitation's activation record into what a panel shows: step, pill, hint, dated lines
 * and the actions on offer. Values go through small tolerant readers, so a missing key gives a
 * neutral value instead of an error. The same readers fill the starting values of the invitation
 * form, whose address is checked here as well.
 */
#include "features/integrations/logic/partner/activation_reading.h"

#include <QRegularExpression>

#include <cmath>

#include "l10n/strings.h"

namespace kv::partner {

using namespace Qt::StringLiterals;

namespace {

bool activationTrue(const Json& object, std::string_view key)
{
    const Json* value = json::at(object, key);
    // Only a JSON boolean counts: the text "true" or the number 1 reads as false, so an action is
    // never offered on a loose value.
    return value && value->is_boolean() && value->get<bool>();
}

QString activationText(const Json& object, std::string_view key)
{
    const Json* value = json::at(object, key);
    return json::absent(value) ? QString() : json::textOf(value);
}

bool present(const Json& object, std::string_view key) { return !json::absent(json::at(object, key)); }

} // namespace

CpTone activationTone(const QString& step)
{
    if (step == u"activated")
        return CpTone::ok;
    if (step == u"sent" || step == u"opened" || step == u"signup_started")
        return CpTone::info;
    if (step == u"expired" || step == u"revoked" || step == u"unavailable")
        return CpTone::warn;
    // Covers "none" and any step not named above.
    return CpTone::neutral;
}

ActivationReading readActivation(const Json& record, const QString& zone)
{
    ActivationReading out;
    out.available = activationTrue(record, "available");
    out.message = activationText(record, "message");
    out.step = activationText(record, "step");
    // Only an absent step becomes "none"; a step sent as empty text stays empty and gets no hint.
    if (out.step.isEmpty() && !present(record, "step"))
        out.step = u"none"_s;
    out.pill = present(record, "step_label") ? activationText(record, "step_label") : out.step;
    out.activated = activationTrue(record, "activated");
    if (out.activated)
        out.hintKey = u"rqa.activated_hint"_s;
    else if (out.step == u"none")
        out.hintKey = u"rqa.hint"_s;

    const Json* linkValue = json::at(record, "link");
    const bool hasLink = linkValue && linkValue->is_object();
    // An empty object stands in for a missing link, so the link lines below are simply left out.
    const Json link = hasLink ? *linkValue : Json::object();
    if (present(link, "sent_at"))
        out.lines << Strings::of(u"rqa.sent_on"_s, {{u"date"_s, cpDate(json::at(link, "sent_at"), zone)},
                                                    {u"who"_s, activationText(link, "sent_by")},
                                                    {u"email"_s, activationText(link, "sent_to")}});
    if (present(link, "opened_at"))
        out.lines << Strings::of(u"rqa.opened_on"_s, {{u"date"_s, cpDate(json::at(link, "opened_at"), zone)}});
    // Once activated, the line about the started signup gives way to the activation line.
    if (present(link, "signup_started_at") && !out.activated)
        out.lines << Strings::of(u"rqa.signup_on"_s, {{u"date"_s, cpDate(json::at(link, "signup_started_at"), zone)}});
    if (out.activated && present(record, "activated_at"))
        out.lines << Strings::of(u"rqa.activated_on"_s, {{u"date"_s, cpDate(json::at(record, "activated_at"), zone)},
                                                         {u"email"_s, activationText(record, "activated_by")}});
    // An expiry date is told only while the link is active.
    if (activationText(link, "state") == u"active" && present(link, "expires_at"))
        out.lines << Strings::of(u"rqa.expires_on"_s, {{u"date"_s, cpDate(json::at(link, "expires_at"), zone)}});

    // After activation neither sending nor revoking is offered, whatever the record's flags say.
    if (!out.activated) {
        if (activationTrue(record, "can_send"))
            out.sendKey = hasLink ? u"rqa.resend"_s : u"rqa.send"_s;
        out.canRevoke = activationTrue(record, "can_revoke");
    }
    return out;
}

Json unreadableActivation(const QString& message)
{
    // Shaped so that readActivation can take it: unavailable, with the message, step "none" and no
    // action.
    return Json{{"available", false}, {"reason", "error"}, {"message", message.toStdString()}};
}

InvitationStart invitationStart(const Json& record)
{
    InvitationStart out;
    out.email = activationText(record, "prefill_email");
    out.locale = present(record, "prefill_locale") ? activationText(record, "prefill_locale") : u"fr"_s;
    if (const Json* days = json::at(record, "link_days"); days && days->is_number()) {
        const double read = days->get<double>();
        // The range is checked before the cast, because converting NaN or a number too large for
        // an int is undefined. A fraction is cut, so 14.9 gives 14; a refused value leaves the
        // default.
        if (std::isfinite(read) && read >= 0 && read < 100000)
            out.linkDays = static_cast<int>(read);
    }
    return out;
}

std::optional<QString> invitationEmailError(const QString& email)
{
    const QString trimmed = email.trimmed();
    if (trimmed.isEmpty())
        return u"zorv.required"_s;
    static const QRegularExpression form(uR"(^[^@\s]+@[^@\s]+\.[^@\s]+$)"_s);
    if (!form.match(trimmed).hasMatch())
        return u"rqa.email_invalid"_s;
    return std::nullopt;
}

} // namespace kv::partner
