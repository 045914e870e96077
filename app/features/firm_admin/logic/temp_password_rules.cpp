/*
 * Works out the key menu's state, how a generated password is presented, and the text to copy. The
 * functions are stateless and take their wording from the string catalogue.
 */
#include "features/firm_admin/logic/temp_password_rules.h"

#include "l10n/strings.h"
#include "util/formats.h"

namespace kv::temp_password {

using namespace Qt::StringLiterals;

KeyMenu keyMenu(const FirmMember& member)
{
    KeyMenu menu;
    // A missing permission without a reason does not count as refused, so the tooltip stays plain.
    menu.refused = !member.passwordResetAllowed && member.passwordResetReason.has_value();
    menu.tooltip = Strings::of(u"mpw.menu"_s);
    if (menu.refused) {
        menu.reasonText = Strings::of(u"mpw.reason."_s + *member.passwordResetReason);
        menu.tooltip += u" · "_s + menu.reasonText;
    }
    return menu;
}

QString deliveryValue(Delivery delivery) { return delivery == Delivery::email ? u"email"_s : u"show"_s; }

Shown shownFor(Delivery delivery, const GeneratedMemberPassword& answer)
{
    if (!answer.password)
        return {};
    // An answer carrying a password opens the dialog; it reports a failed e-mail only if e-mail
    // was the chosen delivery and emailSent is false.
    return {true, delivery == Delivery::email && !answer.emailSent};
}

QString expiryText(const std::optional<QDateTime>& expiresAt, const QString& zone)
{
    return expiresAt ? dateTimeFormat(zone).format(*expiresAt) : QString();
}

QString copyAllText(const QString& email, const QString& password, const QString& webApp,
                    const std::optional<QDateTime>& expiresAt, const QString& zone)
{
    return Strings::of(
        u"mpw.copy_all_text"_s,
        {{u"email"_s, email}, {u"password"_s, password}, {u"url"_s, webApp}, {u"date"_s, expiryText(expiresAt, zone)}});
}

} // namespace kv::temp_password
